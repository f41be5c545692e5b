// Saving and loading a large game: 5,000 switches and variables, 50 pictures shown, 200 map
// events (half of them running parallel scripts) and four actors knowing every skill.

#include "game/CommandRig.h"
#include "game/DSaveData.h"
#include "game/LGD_Event.h"
#include "game/LGD_Scripter.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using commandrig::Line;
using commandrig::Script;
using commandrig::TCommandRig;
using commandrig::TRigSetup;

// The same count serves switches and variables, since one loop in TLargeGame sets both.
constexpr int kSwitches = 5000;
constexpr int kEvents = 200;
constexpr int kSkills = 300;

// Both parts are callbacks, so nothing is filled until the rig that receives the setup calls them.
TRigSetup LargeGame() {
    TRigSetup setup;
    setup.DataBase = [](TQorDataBase& db) {
        db.Players().Fill(4);
        db.System().PartyActors = {1, 2, 3, 4};
        db.System().PartyCount = 4;
        db.Skills().Fill(kSkills);
        db.Items().Fill(100);
        db.Statuses().Fill(20);
    };
    setup.Map = [](TQorMap& map, int) {
        map.Resize(20, 15);
        for (int id = 1; id <= kEvents; ++id) {
            TQorEventItem& event = map.Events.FindOrAdd(id);
            // Ids count from 1, so one is taken off before dividing. Id 21 lands at (0, 1) and id
            // 200 at (19, 9), which gives each event its own tile within the 20 by 15 map.
            event.X = (id - 1) % 20;
            event.Y = (id - 1) / 20;
            TQorEventPageItem& page = event.Pages.FindOrAdd(1);
            page.Trigger = id % 2 == 0 ? kTriggerParallel : kTriggerActionButton;
            page.Script = Script({Line(ScriptCode::kWait, {600}), Line(ScriptCode::kWait, {600})});
        }
    };
    return setup;
}

// Member order matters here: Save is initialized from Objects(), which reads Rig, so Rig has to be
// declared first. The clock handed to Save returns a constant.
struct TLargeGame {
    TLargeGame()
        : Save(
              Objects(), [] { return 45000.5; }, GameGlobals()) {
        TQorgSystem& system = Rig.System();
        for (int i = 1; i <= kSwitches; ++i) {
            // Odd switches are on and even ones off. The largest product below is 5000 * 7919 =
            // 39,595,000, well inside an int.
            system.SetSwitch(i, static_cast<uint8_t>(i % 2));
            system.SetVariable(i, i * 7919);
        }
        for (int slot = 1; slot <= kPictureSlots; ++slot) {
            TPictureShow show;
            show.Name = "Picture" + std::to_string(slot);
            show.X = slot * 3;
            Rig.Objects().Pictures().ItemAt(slot).Show(show);
        }
        for (int actor = 1; actor <= 4; ++actor) {
            for (int skill = 1; skill <= kSkills; ++skill) {
                Rig.Objects().Players().Actor(actor).LearnSkill(skill);
            }
        }
        Rig.Frames(3); // the parallel scripts start
        // Taken last, so the bytes hold everything set above and the scripts already started. The
        // load benchmark replays this snapshot.
        Bytes = Save.SaveToBytes();
    }

    TSaveObjects Objects() { return Rig.Objects().SaveObjects(); }

    TCommandRig Rig{LargeGame()};
    TQorgSaveData Save;
    std::vector<uint8_t> Bytes;
};

// Built on the first call and then shared by all three benchmarks, so they work on one live game.
// Each benchmark calls this before its timed loop, which keeps the costly setup out of the
// measurement.
TLargeGame& Game() {
    static TLargeGame game;
    return game;
}

void BM_SaveLargeGameToBytes(benchmark::State& state) {
    TLargeGame& game = Game();
    for (auto _ : state) {
        benchmark::DoNotOptimize(game.Save.SaveToBytes());
    }
    // The size comes from the snapshot made in the constructor, not from the saves timed above.
    state.counters["bytes"] = static_cast<double>(game.Bytes.size());
}
BENCHMARK(BM_SaveLargeGameToBytes)->Unit(benchmark::kMillisecond);

// With the temporary file, its flush to the disk and the rename.
void BM_SaveLargeGameToFile(benchmark::State& state) {
    TLargeGame& game = Game();
    // The path stays the same, so from the second iteration on each save meets the file left by
    // the one before.
    const std::string path = game.Rig.Dir().Str() + "Save01.lsd";
    for (auto _ : state) {
        benchmark::DoNotOptimize(game.Save.SaveFile(path));
    }
}
BENCHMARK(BM_SaveLargeGameToFile)->Unit(benchmark::kMillisecond);

// The whole load: the reset, the map file set up again, every section and its after-load step.
void BM_LoadLargeGame(benchmark::State& state) {
    TLargeGame& game = Game();
    for (auto _ : state) {
        // Loading puts the shared game back to the snapshot. Bytes itself is not reassigned, so
        // every iteration reads the same input.
        game.Save.LoadFromBytes(game.Bytes, "bench");
    }
}
BENCHMARK(BM_LoadLargeGame)->Unit(benchmark::kMillisecond);

} // namespace
