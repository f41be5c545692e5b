/*
 * Builds the menu scene together with the adapter through which it acts on the running game. The
 * adapter keeps only a reference to the game and looks up the system, party and map tree on each
 * call, so it holds no state of its own. The game must therefore outlive it.
 */
#include "app/MenuSceneHost.h"

#include "app/GameMain.h"
#include "scenes/LS_Menu.h"

namespace {

// The menu's view of the running game.
class TMenuSceneHost final : public TMenuHost {
public:
    explicit TMenuSceneHost(TFormQorGameMain& game) : FGame(game) {}

    void PlaySound(TSoundKind kind) override { FGame.System().PlaySound(kind); }
    void PlaySound(const TQorSound& sound) override { FGame.System().PlaySound(sound); }
    void FadeOutMusic(int ms) override { FGame.System().FadeOutMusic(ms); }
    void RefreshMapEvents() override { FGame.Objects().Events().RefreshAll(); }
    void RefreshPartyGraphic() override { FGame.Objects().Party().RefreshGraphic(); }
    void TeleportParty(const TQorgTeleportItem& target) override {
        TQorgTeleport::TeleportTo(target, FGame.Objects().Party(), FGame.MapTree());
    }
    std::string MapName(int32_t mapId) const override {
        const TQorMapTreeItem* entry = FGame.MapTree().Find(mapId);
        // An id that is not in the map tree gives an empty name.
        return entry ? entry->Name : std::string();
    }
    void FieldFadeIn(double step) override { FGame.FieldScene().FadeIn(step); }
    void OpenSaveScene() override {
        // The second flag marks a visit that began in the menu, and ClearSaveFromMenu takes it
        // back. Without a SaveScene both flags are skipped, yet the scene number still changes.
        if (TCommandSaveScene* save = FGame.Objects().CommandWorld().SaveScene) {
            save->SetSaving(true);
            save->SetFromMenu(true);
        }
        FGame.System().Scene = kSceneSaveFile;
    }
    void ClearSaveFromMenu() override {
        if (TCommandSaveScene* save = FGame.Objects().CommandWorld().SaveScene) {
            save->SetFromMenu(false);
        }
    }

private:
    TFormQorGameMain& FGame;
};

} // namespace

void InstallMenuScene(TFormQorGameMain& game) {
    TGameObjects& objects = game.Objects();
    // Gathered from the running game, so its objects must exist before this is called.
    const TMenuContext context{game.Draw(),         game.Input(),      game.Windows(),
                               game.System(),       game.DataBase(),   objects.Players(),
                               objects.PartyInfo(), objects.Teleport()};
    game.SetScene(kSceneMenu,
                  std::make_unique<TQorMenuScene>(context, std::make_unique<TMenuSceneHost>(game)));
}
