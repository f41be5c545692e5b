/*
 * Builds the battle scene and the object through which it reaches the rest of the game: field
 * scripts, map events, party transfers and the debug scene. InstallBattleScene creates the host,
 * hands it to the scene, completes the host's command table with the battle commands and gives the
 * scene to the main window. The host keeps references into the game, so the game must outlive it.
 */
#include "app/BattleSceneHost.h"

#include "app/GameMain.h"
#include "engine/GameGlobals.h"
#include "game/BattleCommands.h"
#include "game/DataCommands.h"
#include "game/GR_Animation.h"
#include "game/MapCommands.h"
#include "scenes/LS_Battle.h"

#include <memory>

namespace {

// The battle's link to the main window and the objects it owns.
class TBattleSceneHostImpl final : public TBattleSceneHost {
public:
    // Only the data and map commands can be registered here. The battle commands need the scene,
    // which does not exist until it has been given this host.
    explicit TBattleSceneHostImpl(TFormQorGameMain& game)
        : FGame(game),
          FMapAnimation(
              game.DataBase(), &game.Assets(),
              [&game](const TQorSound& sound) { game.System().PlaySound(sound); },
              [&game](int32_t number) { return game.Objects().ScriptHost().Character(number); }) {
        TCommandWorld& world = game.Objects().CommandWorld();
        RegisterDataCommands(FCommands, world);
        RegisterMapCommands(FCommands, world);
        // The map's show-animation command draws with the battle's animation graphic.
        game.Objects().Screen().SetAnimationHost(&FMapAnimation);
    }
    // The screen holds a pointer to FMapAnimation, a member of this object, so it is withdrawn
    // before the member is destroyed.
    ~TBattleSceneHostImpl() override { FGame.Objects().Screen().SetAnimationHost(nullptr); }

    // Writable access for InstallBattleScene; the scene itself gets the const view from
    // BattleCommands.
    TQorgCommandTable& Table() { return FCommands; }

    const TQorgCommandTable& BattleCommands() override { return FCommands; }
    const TQorgHooks& Hooks() override { return FGame.Objects().Players().Hooks(); }
    TScriptHost& FieldScripts() override { return FGame.Objects().ScriptHost(); }
    // An empty result means an ordinary battle; the command line's values are passed on only in
    // battle test mode.
    std::optional<TBattleTestSetup> BattleTest() override {
        if (!GameGlobals().BattleTestMode) {
            return std::nullopt;
        }
        const TBattleTestArgs& a = FGame.BattleTestArgs();
        return TBattleTestSetup{a.Troop, a.Formation, a.Condition, a.Terrain};
    }
    void RefreshMapEvents() override { FGame.Objects().Events().RefreshAll(); }
    void TransferParty(int32_t mapId, int x, int y, int direction) override {
        FGame.FieldScene().RequestTransfer(mapId, x, y, direction);
    }
    // An id missing from the database is ignored before its script is asked for.
    void StartCommonEvent(int32_t id) override {
        TGameObjects& objects = FGame.Objects();
        if (!FGame.DataBase().CommonEvents().Find(id)) {
            return;
        }
        objects.Scripter().Start(0, objects.ScriptHost().CommonEventScript(id));
    }
    void ShowField(uint8_t transition) override {
        FGame.FieldScene().ShowScreen(transition);
        FGame.FieldScene().MarkStarted();
    }
    bool DebugKeyDown() override { return FGame.Draw().KeyHeld(TKey::F9); }
    // Runs the debug scene in a loop of its own inside the battle's call, and returns when that
    // scene changes system.Scene. Without a debug scene it does nothing.
    void RunDebugScene() override {
        TQorScene* debug = FGame.Scene(kSceneDebug);
        if (!debug) {
            return;
        }
        TQorgSystem& system = FGame.System();
        system.Scene = kSceneDebug;
        while (system.Scene == kSceneDebug) {
            FGame.Input().Poll();
            debug->Update();
            // When the lag reaches half the maximum, drawing is skipped while input and updates go
            // on, which lets the game catch up.
            if (FGame.Draw().GetLag() < FGame.Draw().MaxLag() / 2) {
                debug->Draw();
                FGame.Draw().Present();
            }
            FGame.Draw().WaitFrame();
        }
        // Whatever scene was chosen to leave the loop is overwritten, so play returns to the
        // battle.
        system.Scene = kSceneBattle;
    }

private:
    TFormQorGameMain& FGame;
    TQorMapAnimation FMapAnimation;
    TQorgCommandTable FCommands;
};

} // namespace

void InstallBattleScene(TFormQorGameMain& game) {
    TGameObjects& objects = game.Objects();
    auto host = std::make_unique<TBattleSceneHostImpl>(game);
    // Taken before host is moved into the scene, since the pointer is empty afterwards while the
    // table is still to be filled.
    TBattleSceneHostImpl& hostRef = *host;
    const TBattleContext context{game.Draw(),
                                 game.Input(),
                                 game.System(),
                                 game.DataBase(),
                                 &game.Assets(),
                                 objects.Players(),
                                 objects.PartyInfo(),
                                 objects.Screen(),
                                 objects.MessageWindow(),
                                 objects.MessagePool(),
                                 game.Windows(),
                                 objects.Battle(),
                                 GameGlobals().TestPlayMode};
    auto scene = std::make_unique<TQorBattleScene>(context, std::move(host));
    // Must come before SetScene, because the move there empties scene.
    RegisterBattleCommands(hostRef.Table(), objects.CommandWorld(), *scene);
    game.SetScene(kSceneBattle, std::move(scene));
}
