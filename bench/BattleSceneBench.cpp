// One battle frame, update and draw: four actors, eight monsters, an animation on the troop and
// the battle message window open.

#include "data/DataBaseObj.h"
#include "game/CommandRig.h"
#include "game/LGD_System.h"
#include "scenes/LS_Battle.h"
#include "support/Bmp8.h"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Sets up a small game in a command rig, brings it into battle through an event command and times
// the battle scene's Update and Draw directly. CrowdedBattle supplies the database; BM_BattleFrame
// adds the pictures the database names, then has the rig run the command and step frames until the
// scene reaches the wanted input state. The pictures must be written and the asset listing
// forgotten before the battle starts, or the scene would look them up in the old listing.
commandrig::TRigSetup CrowdedBattle() {
    return {.DataBase =
                [](TQorDataBase& db) {
                    for (int actor = 1; actor <= 4; ++actor) {
                        db.Players().FindOrAdd(actor).Name = "Hero";
                    }
                    db.System().PartyActors = {1, 2, 3, 4};
                    TQorMonsterItem& slime = db.Monsters().FindOrAdd(1);
                    slime.Name = "Slime";
                    slime.BattlerName = "slime";
                    slime.Agility = 1;
                    TQorMonGroupItem& troop = db.MonGroups().FindOrAdd(1);
                    troop.AutoArrange = 1;
                    for (int slot = 1; slot <= 8; ++slot) {
                        troop.Members.FindOrAdd(slot).MonsterId = 1;
                    }
                    TQorAnimationItem& burst = db.Animations().FindOrAdd(1);
                    burst.FileName = "burst";
                    // Cleared first so that the animation has exactly frames 1 to 10.
                    burst.Frames.Clear();
                    for (int f = 1; f <= 10; ++f) {
                        TQorAnimationCell& cells = burst.Frames.FindOrAdd(f).Cells;
                        cells.Fill(3);
                        for (int c = 0; c < 3; ++c) {
                            // Three cells side by side, at X -20, 0 and 20.
                            cells.ItemAt(c)->X = 20 * c - 20;
                            cells.ItemAt(c)->CellIndex = c;
                        }
                    }
                    burst.Timings.FindOrAdd(1).Frame = 2;
                    burst.Timings.FindOrAdd(1).FlashScope = 1;
                    burst.Timings.FindOrAdd(1).FlashPower = 20;
                },
            .Map = {}};
}

void BM_BattleFrame(benchmark::State& state) {
    commandrig::TCommandRig rig(CrowdedBattle());
    rig.Dir().Write("game/Monster/slime.bmp", Bmp8(48, 40, std::vector<uint8_t>(48 * 40, 5)));
    rig.Dir().Write("game/Battle/burst.bmp", Bmp8(480, 96, std::vector<uint8_t>(480 * 96, 7)));
    rig.Game().Assets().Forget();       // the folders were listed before the pictures came
    rig.System().BattleWaitMode = true; // the open command window holds the gauges
    rig.Run({commandrig::Line(10710, {0, 1, 1, 2, 1, 0, 0, 1, 1})}, 3);
    auto& scene = static_cast<TQorBattleScene&>(*rig.Game().Scene(kSceneBattle));
    // Stops waiting after 600 frames, so a battle that never reaches state 2 cannot hang the run;
    // the input_state counter shows which state was measured.
    for (int frame = 0; frame < 600 && scene.InputState() != 2; ++frame) {
        rig.Frames(1);
    }
    scene.ShowBattleLine(0, "Slime attacks!");
    for (auto _ : state) {
        // Restarting inside the timed loop keeps an animation on the troop however many iterations
        // run.
        if (!scene.AnimationsRunning()) {
            scene.ShowAnimationOnEnemies(1, -1, false); // again once the last one has ended
        }
        scene.Update();
        scene.Draw();
    }
    state.counters["input_state"] = scene.InputState();
}
BENCHMARK(BM_BattleFrame)->Unit(benchmark::kMicrosecond);

} // namespace
