/*
 * Checks the battle scene at two levels. Gauge speed and drawing order are tested as plain
 * function calls on literal values, while window layout and turn flow run in a rig that plays a
 * script line and then hands over the live scene. Both rig tests build their game from the same
 * small database setup, and they confirm that the scene has started before reading its windows or
 * queues.
 */
#include "scenes/LS_Battle.h"

#include "game/CommandRig.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"

#include <gtest/gtest.h>

namespace {

using commandrig::Line;

TEST(TQorBattleScene, GaugesFillByTheShareOfAgility) {
    const struct {
        int32_t total, agility, step;
    } cases[] = {
        {100, 49, 1500},     // 300000 div (10000 div 50)
        {100, 9, 300},       // 300000 div (10000 div 10)
        {200, 1, 30},        // 300000 div (20000 div 2)
        {300, 2, 30},        // 30000 div 3 truncates to 10000
        {0, 10, kGaugeFull}, // nobody present: a full gauge at once, no division by 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " " << c.agility);
        EXPECT_EQ(GaugeStep(c.total, c.agility), c.step);
    }
}

// The two entries at 120 arrive with index 0 ahead of index 2, so a stable sort on that value
// alone would give 3, 1, 0, 2 and fail here.
TEST(TQorBattleScene, BattlersDrawTopToBottomAndHigherIndexFirstOnATie) {
    std::vector<TOrder> orders{{0, 120, 1}, {1, 100, 0}, {2, 120, 0}, {3, 90, 1}};
    SortOrders(orders);
    std::vector<int> indexes;
    for (const TOrder& o : orders) {
        indexes.push_back(o.Index);
    }
    EXPECT_EQ(indexes, (std::vector<int>{3, 1, 2, 0}));
}

// Troop 1: one slime that never gets a turn; the hero's agility fills its gauge first.
commandrig::TRigSetup BattleGame(int layout, int small) {
    // The lambda captures both arguments by value because it is returned inside the setup and
    // outlives this call.
    return {.DataBase =
                [layout, small](TQorDataBase& db) {
                    db.Players().FindOrAdd(1).Name = "Hero";
                    db.Monsters().FindOrAdd(1).MaxHp = 50;
                    db.Monsters().FindOrAdd(1).Agility = 1;
                    db.MonGroups().FindOrAdd(1).Members.FindOrAdd(1).MonsterId = 1;
                    db.System().PartyActors = {1};
                    db.Battle().WindowLayout = layout;
                    db.Battle().SmallWindows = small;
                },
            .Map = {}};
}

TEST(TQorBattleScene, EachLayoutOpensItsWindowsWhereItsPlayersExpectThem) {
    const struct {
        int layout, small;
        bool partyCommand; // the traditional layout skips fight / auto / escape
        TRect command, status;
    } cases[] = {
        {0, 0, false, {}, TRect::Bounds(112, 160, 208, 80)},
        {1, 0, true, TRect::Bounds(0, 160, 80, 76), TRect::Bounds(76, 160, 244, 80)},
        {2, 0, true, TRect::Bounds(0, 160, 80, 76), TRect::Bounds(0, 160, 244, 80)},
        {1, 1, true, TRect::Bounds(0, 172, 68, 76), TRect::Bounds(76, 172, 244, 68)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " small " << c.small);
        commandrig::TCommandRig rig(BattleGame(c.layout, c.small));
        rig.Run({Line(10710, {0, 1, 1, 2, 1, 0, 0, 1, 1})}, 3);
        auto& scene = static_cast<TQorBattleScene&>(*rig.Game().Scene(kSceneBattle));
        ASSERT_TRUE(scene.Started());
        // Left, top, width, height.
        const auto rect = [](const TQorWindow& w) {
            return std::vector<int>{w.X(), w.Y(), w.Width(), w.Height()};
        };
        const auto bounds = [](TRect r) {
            return std::vector<int>{r.Left, r.Top, r.Width(), r.Height()};
        };
        // Input state 0 goes with an open party command window; without one the scene is already
        // in state 1. In that case the window does not exist, so its rectangle is compared only
        // under the check below.
        EXPECT_EQ(scene.InputState(), c.partyCommand ? 0 : 1);
        EXPECT_EQ(scene.PartyCommandWindow().Exists(), c.partyCommand);
        if (c.partyCommand) {
            EXPECT_EQ(rect(scene.PartyCommandWindow()), bounds(c.command));
            EXPECT_EQ(scene.PartyCommandWindow().ItemCount(), 3);
        }
        EXPECT_EQ(rect(scene.StatusWindow()), bounds(c.status));
    }
}

TEST(TQorBattleScene, AFullGaugeQueuesTheMemberAndItsChoiceQueuesTheAction) {
    commandrig::TCommandRig rig(BattleGame(0, 0));
    rig.Run({Line(10710, {0, 1, 1, 2, 1, 0, 0, 1, 1})}, 3);
    auto& scene = static_cast<TQorBattleScene&>(*rig.Game().Scene(kSceneBattle));
    ASSERT_TRUE(scene.Started());
    TQorgPlayerItem& hero = *rig.Objects().PartyInfo().Member(0);
    // The frame limit turns a gauge that never fills into a failed assertion below instead of an
    // endless loop.
    for (int frame = 0; frame < 600 && scene.InputState() != 2; ++frame) {
        rig.Frames(1);
    }
    ASSERT_EQ(scene.InputState(), 2) << "the hero's commands opened";
    EXPECT_EQ(hero.FGauge, kGaugeFull);
    EXPECT_EQ(scene.ReadyQueue()[0], 0);
    EXPECT_EQ(scene.ActorCommandWindow().PartyIndex(), 0);
    // The action has to be in place before ActorChosen, which frees the member's ready slot,
    // empties the gauge and queues the member.
    hero.FAction.Reset();
    hero.FAction.Kind = kActionBasic;
    hero.FAction.SubKind = kBasicDefend;
    scene.ActorChosen(0);
    // A slot holds a party index, so 0 means the first member and -1 marks it as free.
    EXPECT_EQ(scene.ReadyQueue()[0], -1);
    EXPECT_EQ(hero.FGauge, 0);
    // The size is asserted first because calling front on an empty queue is undefined. The entry
    // is then compared by address: the queue refers to the party member itself.
    ASSERT_EQ(scene.ActionQueue().size(), 1u);
    EXPECT_EQ(scene.ActionQueue().front(), &hero);
    EXPECT_EQ(rig.Objects().PartyInfo().FBattleTurns, 1);
}

} // namespace
