/*
 * Connects the debug scene to the running game. One object holds both the scene and the two things
 * it borrows: an adapter that forwards its requests to the system and event objects, and its
 * positions. Installing puts that object into the main window's scene table; opening looks it up
 * there, sets where it returns to and makes it the current scene.
 */
#include "app/DebugSceneHost.h"

#include "app/GameMain.h"
#include "scenes/LS_Debug.h"

#include <memory>
#include <stdexcept>

namespace {

class TSystemDebugHost final : public TDebugSceneHost {
public:
    TSystemDebugHost(TQorgSystem& system, TGameObjects& objects)
        : FSystem(system), FObjects(objects) {}
    // The number is cut to eight bits, so 256 would arrive as 0; it has to stay within 0 to 255.
    void SetScene(int scene) override { FSystem.Scene = static_cast<uint8_t>(scene); }
    uint8_t GetSwitch(int id) const override { return FSystem.GetSwitch(id); }
    void SetSwitch(int id, uint8_t value) override { FSystem.SetSwitch(id, value); }
    int32_t GetVariable(int id) const override { return FSystem.GetVariable(id); }
    void SetVariable(int id, int32_t value) override { FSystem.SetVariable(id, value); }
    void RefreshMapEvents() override { FObjects.Events().RefreshAll(); }

private:
    TQorgSystem& FSystem;
    TGameObjects& FObjects;
};

// The host and the positions are bases, so they exist before the scene that borrows them; the
// positions live as long as the scene, which the main window keeps for the whole run.
struct TDebugHostHolder {
    TSystemDebugHost Host;
    TDebugPositions Memory;
};

class TInstalledDebugScene final : private TDebugHostHolder, public TQorDebugScene {
public:
    explicit TInstalledDebugScene(TFormQorGameMain& game)
        : TDebugHostHolder{TSystemDebugHost(game.System(), game.Objects()), {}},
          TQorDebugScene(game.Draw(), game.Input(), game.Windows(), game.DataBase(), Host, Memory) {
    }
};

} // namespace

void InstallDebugScene(TFormQorGameMain& game) {
    game.SetScene(kSceneDebug, std::make_unique<TInstalledDebugScene>(game));
}

TQorScene& OpenDebugScene(TFormQorGameMain& game, int returnScene) {
    // An empty slot and a scene of another type both give null here, so InstallDebugScene must
    // have run first.
    auto* scene = dynamic_cast<TQorDebugScene*>(game.Scene(kSceneDebug));
    if (!scene) {
        throw std::logic_error("LS_Debug");
    }
    scene->SetReturnScene(returnScene);
    game.System().Scene = kSceneDebug;
    return *scene;
}
