// One frame of the main menu, update and draw: the main screen with four members, and the
// equipment screen while its item list previews a weapon every frame.
#include "engine/MultiInput.h"
#include "game/ActorWorld.h"
#include "game/LGD_Teleport.h"
#include "scenes/LS_Menu.h"
#include "ui/GR_System.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Times one frame, input poll through update and draw, on two menu screens. A rig sets up a small
// game world, fills the party and opens the menu; the benchmarks then either stay on the main
// screen or tap keys through to the equipment list before the timed loop starts. The host given to
// the menu ignores every request and returns a fixed map name, so the figures hold no sound, save
// or teleport work.
class TQuietMenuHost final : public TMenuHost {
public:
    void PlaySound(TSoundKind) override {}
    void PlaySound(const TQorSound&) override {}
    void FadeOutMusic(int) override {}
    void RefreshMapEvents() override {}
    void RefreshPartyGraphic() override {}
    void TeleportParty(const TQorgTeleportItem&) override {}
    std::string MapName(int32_t) const override { return "Town"; }
    void FieldFadeIn(double) override {}
    void OpenSaveScene() override {}
    void ClearSaveFromMenu() override {}
};

struct TMenuBenchGame : TActorWorld {
    TMultiInput input{draw};
    TQorSystemGraphic graphic{assets};
    TQorgTeleport teleport;
    TWindowContext windows{graphic, input, draw.Board(), system.WindowHost()};
    // Declared last so that it is destroyed first, while the input, graphic, teleport and window
    // context it was built with still exist. It is null until the end of the constructor.
    std::unique_ptr<TQorMenuScene> menu;

    TMenuBenchGame() : TActorWorld(4, 12, 6, 6) {
        draw.SetFrameRate(60);
        draw.SetMaxLag(20);
        draw.ResetTiming();
        graphic.System().SetSize(160, 80);
        db.System().MenuCommands = {1, 2, 3, 4, 5, 6, 7, 8};
        // The count is stored apart from the list above, so change both together.
        db.System().MenuCommandCount = 8;
        db.Vocabulary().HpShortText = "HP";
        db.Vocabulary().SpShortText = "SP";
        for (int a = 1; a <= 4; ++a) {
            FlatCurve(a, 0, 500);
            FlatCurve(a, 1, 80);
            FlatCurve(a, 2, 30);
        }
        for (int w = 1; w <= 8; ++w) {
            // Bonuses run from 5 for the first weapon to 40 for the eighth, so no two weapons are
            // equal in a preview.
            Item(w, 1).AttackBonus = 5 * w;
            Item(w, 1).Name = "Blade" + std::to_string(w);
        }
        Start();
        for (int a = 1; a <= 4; ++a) {
            party->AddMember(a);
        }
        for (int w = 1; w <= 8; ++w) {
            party->AddItem(w, 3);
        }
        system.Scene = kSceneMenu;
        menu = std::make_unique<TQorMenuScene>(
            TMenuContext{draw, input, windows, system, db, *players, *party, teleport},
            std::make_unique<TQuietMenuHost>());
        menu->Update(); // opens
    }

    // A tap, then a frame of nothing, so that the next tap of the same key presses again.
    void Press(TKey key) {
        TDeviceState& d = platform.Devices();
        d.PressedSince.set(KeyIndex(key));
        d.Held.set(KeyIndex(key));
        input.Poll();
        // Cleared only after the first poll has seen the key down; the second poll then sees it
        // up.
        d.Held.reset();
        menu->Update();
        input.Poll();
        menu->Update();
    }
};

void MainScreenFrame(benchmark::State& state) {
    TMenuBenchGame game;
    for (auto _ : state) {
        game.input.Poll();
        game.menu->Update();
        game.menu->Draw();
        benchmark::DoNotOptimize(game.draw.Board().Row(0));
    }
}
BENCHMARK(MainScreenFrame);

void EquipmentPreviewFrame(benchmark::State& state) {
    TMenuBenchGame game;
    for (TKey key : {TKey::Down, TKey::Down, TKey::Enter, TKey::Enter, TKey::Enter}) {
        game.Press(key); // equipment of the first member, its weapon list active
    }
    // Without this check a change to the menu's layout would let the key sequence end elsewhere,
    // and the loop would time the wrong screen.
    if (!game.menu->EquipListActive()) {
        state.SkipWithError(("the equipment list did not open, screen " +
                             std::to_string(static_cast<int>(game.menu->Screen())))
                                .c_str());
        return;
    }
    for (auto _ : state) {
        // Reset inside the loop because no key is pressed there to move the list cursor.
        game.menu->EquipWindow().FPreviewCursor = -1; // a new preview every frame
        game.input.Poll();
        game.menu->Update();
        game.menu->Draw();
        benchmark::DoNotOptimize(game.draw.Board().Row(0));
    }
}
BENCHMARK(EquipmentPreviewFrame);

} // namespace
