/*
 * Installs the name input scene as a single object that is both the scene and its own host. The
 * scene asks for a scene change through the host, which writes the number into the system state.
 */
#include "app/NameSceneHost.h"

#include "app/GameMain.h"
#include "scenes/LS_Name.h"

#include <memory>

namespace {

class TSystemNameHost : public TNameSceneHost {
public:
    explicit TSystemNameHost(TQorgSystem& system) : FSystem(system) {}
    // The cast keeps the low byte, so scene has to lie within 0 to 255.
    void SetScene(int scene) override { FSystem.Scene = static_cast<uint8_t>(scene); }

private:
    TQorgSystem& FSystem;
};

// The host is the first base, so it exists before the scene that borrows it.
class TInstalledNameScene final : private TSystemNameHost, public TQorNameScene {
public:
    explicit TInstalledNameScene(TFormQorGameMain& game)
        : TSystemNameHost(game.System()),
          TQorNameScene(game.Draw(), game.Input(), game.Windows(), game.Assets(),
                        game.Objects().Players(), game.Objects().CommandWorld().NameInput, *this) {}
};

} // namespace

void InstallNameScene(TFormQorGameMain& game) {
    game.SetScene(kSceneName, std::make_unique<TInstalledNameScene>(game));
}
