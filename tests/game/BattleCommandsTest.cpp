/*
 * Runs event commands inside a real battle and checks what they do to the enemies, the variables
 * and the current scene. The rig writes a small database, starts the battle with a script on the
 * field and lets a few frames pass. Tests then give lines to the battle scene's own interpreter,
 * run frames and read the result. Enemies are addressed by index from 0, although the troop's
 * slots count from 1.
 */
#include "game/BattleCommands.h"

#include "game/CommandRig.h"
#include "game/DataCommands.h"
#include "game/LGD_Monster.h"
#include "game/LGD_Scripter.h"
#include "game/MapCommands.h"
#include "scenes/LS_Battle.h"

#include <gtest/gtest.h>

namespace {

using commandrig::Line;
using commandrig::Script;

// A rig whose field has just started a battle against troop 1: two slimes of 50 HP.
struct TBattleRig {
    commandrig::TCommandRig rig{{.DataBase =
                                     [](TQorDataBase& db) {
                                         db.Players().FindOrAdd(1).Name = "Hero";
                                         db.Monsters().FindOrAdd(1).MaxHp = 50;
                                         TQorMonGroupItem& troop = db.MonGroups().FindOrAdd(1);
                                         // Both slots use monster 1, at X 60 and 120. In battle
                                         // they are members 0 and 1.
                                         for (int slot : {1, 2}) {
                                             TQorMonGroupMonsterItem& m =
                                                 troop.Members.FindOrAdd(slot);
                                             m.MonsterId = 1;
                                             m.X = 60 * slot;
                                             m.Y = 100;
                                         }
                                         db.System().PartyActors = {1};
                                     },
                                 .Map = {}}};
    TQorEventScriptList script;

    // The three frames give the battle time to start, and the tests assert that it has before they
    // use it.
    TBattleRig() {
        // Escape has its own case, defeat continues: every result returns to the map.
        rig.Run({Line(10710, {0, 1, 1, 2, 1, 0, 0, 1, 1})}, 3);
    }
    TQorBattleScene& Scene() {
        // The cast is unchecked: it holds only while the real battle scene sits under this number,
        // so the rig's StandInForScene must not replace it here.
        return static_cast<TQorBattleScene&>(*rig.Game().Scene(kSceneBattle));
    }
    // Lines on the battle's interpreter, then frames of the battle.
    void RunInBattle(const std::vector<TQorEventScriptLine>& lines, int frames = 3) {
        // Kept as a member so that the lines are still there when a script runs longer than the
        // frames of this call.
        script = Script(lines);
        Scene().Scripter().Start(0, script);
        rig.Frames(frames);
    }
};

TEST(BattleCommands, ChangeAndReadAnEnemysHp) {
    TBattleRig b;
    ASSERT_EQ(b.rig.System().Scene, kSceneBattle);
    ASSERT_TRUE(b.Scene().Started());
    // Judging by the cases, the second number chooses raising (0) or lowering (1), and the third
    // says whether the fourth is a plain amount (0) or a percentage (2). From 50 HP: 50 - 8 = 42,
    // 50 + 99 stops at 50, half of 50 leaves 25, and 50 - 999 stops at 1.
    const struct {
        const char* what;
        std::vector<int32_t> params; // of 13110
        int32_t hp;                  // of enemy 0 afterwards
    } cases[] = {
        {"lower by a constant", {0, 1, 0, 8, 0}, 42},
        {"raise by a constant, capped at the maximum", {0, 0, 0, 99, 0}, 50},
        {"lower by half the current HP", {0, 1, 2, 50, 0}, 25},
        {"lower without killing", {0, 1, 0, 999, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQorgMonsterItem& m = *b.Scene().Monsters().Member(0);
        // The cases share one battle, so without this the 42 HP of the first would carry over into
        // the next.
        m.FHp = 50;
        // Variable 1 reads the enemy's HP (operand 8), variable 2 its maximum.
        b.RunInBattle({Line(MapCode::kEnemyHp, c.params), Line(10220, {0, 1, 1, 0, 8, 0, 0}),
                       Line(10220, {0, 2, 2, 0, 8, 0, 2})});
        EXPECT_EQ(m.FHp, c.hp);
        EXPECT_EQ(b.rig.System().GetVariable(1), c.hp);
        EXPECT_EQ(b.rig.System().GetVariable(2), 50);
    }
}

TEST(BattleCommands, TheBattleBranchAsksTheTroopAndEndBattleLeavesIt) {
    TBattleRig b;
    ASSERT_TRUE(b.Scene().Started());
    b.Scene().Monsters().Member(1)->FHp = 0;
    // Kind 3: enemy p1 can act; the body sets variable 3 to 1 + the enemy's index.
    for (int32_t enemy : {0, 1}) {
        // The first body sets variable 3, the else body variable 4. Enemy 0 can act, so variable 3
        // becomes 1; enemy 1 has no HP, so variable 4 becomes 2. A wrong branch for enemy 1 would
        // leave 2 in variable 3.
        b.RunInBattle({Line(ScriptCode::kBattleBranch, {3, enemy}),
                       Line(10220, {0, 3, 3, 0, 0, 1 + enemy}, {}, 1), Line(0, {}, {}, 1),
                       Line(ScriptCode::kBattleBranchElse),
                       Line(10220, {0, 4, 4, 0, 0, 1 + enemy}, {}, 1), Line(0, {}, {}, 1)});
    }
    EXPECT_EQ(b.rig.System().GetVariable(3), 1) << "the living enemy can act";
    EXPECT_EQ(b.rig.System().GetVariable(4), 2) << "the beaten one cannot";
    // Leaving gets 40 frames instead of the usual 3, so that the field is back before the checks.
    b.RunInBattle({Line(MapCode::kEndBattle)}, 40);
    EXPECT_EQ(b.rig.System().Scene, kSceneField);
    EXPECT_FALSE(b.Scene().Started());
}

TEST(BattleCommands, ForcedFlightEmptiesTheTroopAndShowEnemyBringsOneBack) {
    TBattleRig b;
    ASSERT_TRUE(b.Scene().Started());
    TQorgMonster& troop = b.Scene().Monsters();
    // Aimed at enemy 1: that one leaves, while enemy 0 stays.
    b.RunInBattle({Line(MapCode::kForceFlee, {2, 1, 0})}, 1);
    EXPECT_TRUE(troop.Member(0)->FPresent);
    EXPECT_FALSE(troop.Member(1)->FPresent);
    EXPECT_EQ(b.Scene().EscapeChance(), 100);
    b.RunInBattle({Line(MapCode::kShowEnemy, {1})}, 1);
    EXPECT_TRUE(troop.Member(1)->FPresent);
}

} // namespace
