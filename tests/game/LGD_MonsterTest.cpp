/*
 * Checks how a battle opens for both sides, from placement tables to positions, facing and gauges,
 * and then how a monster picks its next action. A test fills the database records of a small
 * battle world, calls Begin to set up party and troop, and reads the outcome through Foe and Ally.
 * Later changes, such as a death or a switch, go between Begin and the choice. Random outcomes are
 * checked by seeding the shared generator, making the expected draws by hand and seeding it again
 * for the tested code, so the bound and order of those draws are part of what is tested.
 */
#include "game/LGD_Monster.h"

#include "base/Helpers.h"
#include "game/ActorWorld.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// Spreads the small loop counters over the 32-bit range, so that neighbouring test seeds differ in
// many bits. The product wraps modulo 2^32, which is well defined for unsigned values.
uint32_t Seed(uint32_t i) {
    return i * 2654435761u;
}

// The first argument is the number on a side, the second the index from 0: one alone gets the
// middle, 0.5, and the last of eight gets 1.0. A side of 0 or 9, an index equal to the count and a
// negative index all lie outside.
TEST(PlacementTables, EdgesAndRows) {
    EXPECT_DOUBLE_EQ(SpreadFraction(1, 0), 0.5);
    EXPECT_DOUBLE_EQ(SpreadFraction(8, 7), 1.0);
    EXPECT_DOUBLE_EQ(MonsterDepthFraction(8, 7), 0.98);
    EXPECT_DOUBLE_EQ(SurroundDepthFraction(4, 2), 1.0);
    EXPECT_DOUBLE_EQ(SurroundDepthFraction(6, 5), 0.0);
    EXPECT_EQ(MonsterColumnOffset(5, 3), 8);
    EXPECT_EQ(MonsterColumnOffset(6, 5), 0);
    EXPECT_EQ(SideSign(0), -1);
    EXPECT_EQ(SideSign(7), 1);
    // Outside the tables: 0, never a read past them.
    EXPECT_DOUBLE_EQ(SpreadFraction(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(SpreadFraction(9, 0), 0.0);
    EXPECT_DOUBLE_EQ(SpreadFraction(3, 3), 0.0);
    EXPECT_EQ(MonsterColumnOffset(2, -1), 0);
}

// Formation 3 needs automatic placement and at least two party members, or it becomes 1. Formation
// 4 needs automatic placement and at least two monsters, or it becomes 2. The other side may be a
// single one: 3 holds for a party of 2 against 1 monster, and 4 for a party of 1 against 2.
TEST(AdjustFormation, SurroundingNeedsAutomaticPlacementAndTwoOnTheSide) {
    const struct {
        int formation;
        bool automatic;
        int party, monsters, expected;
    } cases[] = {
        {3, false, 4, 4, 1}, {3, true, 1, 4, 1}, {3, true, 2, 1, 3},  {4, true, 4, 1, 2},
        {4, false, 4, 4, 2}, {4, true, 1, 2, 4}, {2, false, 0, 0, 2}, {0, true, 4, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "formation " << c.formation << ", party " << c.party
                                        << ", monsters " << c.monsters);
        EXPECT_EQ(AdjustFormation(c.formation, c.automatic, c.party, c.monsters), c.expected);
    }
}

using TXY = std::pair<int, int>;

// A pair has the comparison and printing that gtest needs to compare whole position lists and show
// them on failure.
TXY XY(TPoint p) {
    return {p.X, p.Y};
}

// A battle world whose troop has the given number of members, with monster ids counting from 1,
// all stored at (200, 100). Because they share one spot, any spread in Positions comes from the
// placement code or from a test that edits a member.
struct TTroopWorld : TBattleWorld {
    TTroopWorld(int members, bool automatic) {
        Troop().AutoArrange = automatic ? 1 : 0;
        for (int i = 0; i < members; ++i) {
            AddMember(i + 1, 200, 100);
        }
    }
    std::vector<TXY> Positions() const {
        std::vector<TXY> out;
        for (int i = 0; i < monsters->Count(); ++i) {
            out.push_back(XY(monsters->Member(i)->FPosition));
        }
        return out;
    }
};

// Depth fractions 0, 1 and 1/2 give the three rows, truncated: 112, 112 + 45.8 = 157 and 112 +
// 22.9 = 134. A back attack mirrors x across the 320-pixel screen, so 64 becomes 256 and 0 becomes
// 320, while y stays as it was.
TEST(TQorgMonster, AutomaticPlacementOnTheGrids) {
    // Monsters without pictures, so the half sizes are 0. Default grid: width 16, top 112,
    // sin(0.392) x 120 = 45.8; backdrop grid 2: 24, 132, sin(0.196) x 120 = 23.4.
    const struct {
        const char* name;
        int members;
        TBattleField field;
        bool terrain;
        std::vector<TXY> expected;
    } cases[] = {
        {"normal", 3, {}, false, {{64, 112}, {56, 157}, {0, 134}}},
        {"back attack", 3, {.Formation = 2}, false, {{256, 112}, {264, 157}, {320, 134}}},
        {"backdrop grid 2", 3, {.BackdropGrid = 2}, false, {{72, 132}, {60, 155}, {0, 143}}},
        {"terrain grid", 2, {.TerrainId = 1}, true, {{56, 100}, {0, 157}}},
        {"party surrounds", 2, {.Formation = 3}, false, {{144, 112}, {176, 157}}},
        {"party surrounded", 2, {.Formation = 4}, false, {{32, 134}, {304, 134}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTroopWorld w(c.members, true);
        w.db.Battle().PlacementMode = 1;
        // Every case gets this ground record, but only the case with TerrainId 1 uses it: its
        // first row lies at GridTop, 100, and not at 112.
        w.db.Grounds().Fill(1);
        TQorGroundItem& ground = w.db.Grounds().ItemById(1);
        ground.GridInclination = 32000;
        ground.GridTop = 100;
        ground.GridElongation = 500;
        // Two party members against two or three monsters meet the minimum for both surrounding
        // formations, so Formation must come back unchanged below.
        w.Begin(2, c.field);
        EXPECT_EQ(w.Positions(), c.expected);
        EXPECT_EQ(w.monsters->Formation(), c.field.Formation);
        EXPECT_EQ(w.Foe().FHomePosition.X, w.Foe().FPosition.X);
    }
}

// The stored x of 200 is mirrored to 320 - 200 = 120 in the back attack and kept in the normal
// formation. The stored y values 300 and -5 are pulled to the limits 230 and 0.
TEST(TQorgMonster, StoredPositionsMirroredInABackAttackAndKeptOnScreen) {
    TTroopWorld w(3, false);
    w.Troop().Members.ItemById(2).Y = 300;
    w.Troop().Members.ItemById(3).Y = -5;
    w.Begin(1, {.Formation = 2});
    EXPECT_EQ(w.Positions(), (std::vector<TXY>{{120, 100}, {120, 230}, {120, 0}}));
    TTroopWorld normal(1, false);
    normal.Begin();
    EXPECT_EQ(normal.Positions(), (std::vector<TXY>{{200, 100}}));
}

// A normal start gives half a gauge. The monsters start empty when the party has the advantage
// (first strike, formations 1 and 3) and full in formations 2 and 4. Only formation 4 makes the
// two visible monsters face different ways, since they stand on both sides of the party.
TEST(TQorgMonster, FacingAndStartingGauges) {
    const struct {
        TBattleField field;
        int32_t facing0, facing1, gauge;
    } cases[] = {
        {{}, kFacingLeft, kFacingLeft, kGaugeFull / 2},
        {{.FirstStrike = true}, kFacingLeft, kFacingLeft, 0},
        {{.Formation = 1}, kFacingRight, kFacingRight, 0},
        {{.Formation = 2}, kFacingRight, kFacingRight, kGaugeFull},
        {{.Formation = 3}, kFacingRight, kFacingRight, 0},
        {{.Formation = 4}, kFacingRight, kFacingLeft, kGaugeFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "formation " << c.field.Formation);
        TTroopWorld w(3, true);
        w.db.Battle().PlacementMode = 1;
        // The third monster is hidden so that the full-gauge cases show that a starting gauge goes
        // only to members who are present.
        w.Troop().Members.ItemById(3).Invisible = true;
        w.Begin(2, c.field);
        EXPECT_EQ(w.Foe(0).FFacing, c.facing0);
        EXPECT_EQ(w.Foe(1).FFacing, c.facing1);
        EXPECT_EQ(w.Foe(0).FGauge, c.gauge);
        EXPECT_EQ(w.Foe(2).FGauge, 0); // hidden
    }
}

// With RandomAppearance a visible member after the first present one appears when Random(15) is
// below 9, which is 9 chances in 15. The hidden member and the guaranteed one must not draw at
// all, because an extra draw would shift the results of members 3 and 4.
TEST(TQorgMonster, HiddenAndRandomMembers) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        TTroopWorld w(4, true);
        w.Troop().RandomAppearance = true;
        w.Troop().Members.ItemById(1).Invisible = true;
        SetRandomSeed(Seed(seed));
        // Member 2 is the first present one and appears without a roll.
        const bool third = Random(15) < 9;
        const bool fourth = Random(15) < 9;
        // Going back to the same seed lets Begin repeat the two draws just made by hand, member 3
        // before member 4. The comparison also needs Begin to draw nothing else before them.
        SetRandomSeed(Seed(seed));
        w.Begin();
        EXPECT_FALSE(w.Foe(0).FPresent);
        EXPECT_TRUE(w.Foe(1).FPresent);
        EXPECT_EQ(w.Foe(2).FPresent, third);
        EXPECT_EQ(w.Foe(3).FPresent, fourth);
        // A member who is not present is still set up in full, with its id and HP, and keeps its
        // index, so the indices of the others do not move.
        EXPECT_EQ(w.Foe(0).Id(), 1);
        EXPECT_EQ(w.Foe(0).FHp, 300);
    }
}

// Start is used here so that the test can build its own TQorgMonster and call Setup directly.
// Troop 5 does not exist, and troop 1 exists but has a member with the unknown monster id 99, so
// the two calls must fail with different messages.
TEST(TQorgMonster, IdsTheDatabaseLacksAndEmptyTroops) {
    TTroopWorld w(1, true);
    w.AddMember(99);
    w.Start();
    TQorgMonster monsters(w.db, w.system, *w.party, w.hooks, nullptr);
    TBattleField field;
    try {
        monsters.Setup(5, field);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidTroop);
    }
    try {
        monsters.Setup(1, field);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidMonster);
    }
    // The same object is set up again after two failed calls, so an exception must not leave it
    // unusable. An empty troop is no error: the counts are 0 and FirstAlive answers -1 as its mark
    // for nobody.
    monsters.Setup(2, field); // no members
    EXPECT_EQ(monsters.Count(), 0);
    EXPECT_EQ(monsters.AliveCount(), 0);
    EXPECT_EQ(monsters.FirstAlive(), -1);
    EXPECT_EQ(w.players->Monsters(), &monsters);
}

// A critical rate of 20 means one hit in 20, hence 5.0 percent, and without CriticalEnabled the
// chance is 0. MissOften lowers the hit rate from 90 to 70.
TEST(TQorgMonsterItem, AnswersFromTheRecord) {
    TTroopWorld w(2, true);
    w.Monster(1).CriticalEnabled = true;
    w.Monster(1).CriticalRate = 20;
    w.Monster(2).MissOften = true;
    w.Monster(2).StateRanks = {1, 4};
    w.Monster(2).StateRankCount = 2;
    w.Monster(2).AttribRanks = {0};
    w.Monster(2).AttribRankCount = 1;
    w.Begin();
    EXPECT_EQ(w.Foe(0).GetName(), "Monster1");
    EXPECT_DOUBLE_EQ(w.Foe(0).GetCriticalChance(), 5.0);
    EXPECT_EQ(w.Foe(1).GetCriticalChance(), 0);
    EXPECT_EQ(w.Foe(0).GetHitRate(), 90);
    EXPECT_EQ(w.Foe(1).GetHitRate(), 70);
    // Ids count from 1 and the rank arrays from 0, so state 2 reads the second entry, 4. An id
    // beyond the stored count gets a default, and the defaults differ: 1 for states, 2 for
    // attributes.
    EXPECT_EQ(w.Foe(1).GetStateRank(2), 4);
    EXPECT_EQ(w.Foe(1).GetStateRank(3), 1);
    EXPECT_EQ(w.Foe(1).GetAttributeRank(1), 0);
    EXPECT_EQ(w.Foe(1).GetAttributeRank(2), 2);
    EXPECT_FALSE(w.Foe(0).IsActor());
    EXPECT_TRUE(w.Foe(0).ChoosesOwnAction());
    EXPECT_EQ(w.Foe(0).GetAgility(), 50);
}

// Actors.

TEST(PlaceActors, AutomaticGridFormationsAndRows) {
    // Being in the back row adds 24 to x, so 262 becomes 286. In the back attack x is 296 minus
    // the normal value, 256 giving 40. When the party surrounds, members 0 and 2 cross over to 320
    // minus their normal x, 256 giving 64, and the four share two depths, 88 and 133, in pairs.
    // When it is surrounded, all stand at x 148 and only the depth varies.
    const struct {
        const char* name;
        int formation;
        int backRowMember; // -1 none
        std::vector<TXY> expected;
    } cases[] = {
        {"normal", 0, -1, {{256, 88}, {262, 103}, {267, 118}, {272, 133}}},
        {"one in the back row", 0, 1, {{256, 88}, {286, 103}, {267, 118}, {272, 133}}},
        {"back attack", 2, -1, {{40, 88}, {34, 103}, {29, 118}, {24, 133}}},
        {"party surrounds", 3, -1, {{64, 88}, {262, 88}, {53, 133}, {272, 133}}},
        {"party surrounded", 4, -1, {{148, 88}, {148, 103}, {148, 118}, {148, 133}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTroopWorld w(2, true);
        w.db.Battle().PlacementMode = 1;
        w.Begin(4, {.Formation = c.formation});
        if (c.backRowMember >= 0) {
            w.Ally(c.backRowMember).FRow = 1;
        }
        PlaceActors(*w.party, {.Formation = c.formation});
        std::vector<TXY> positions;
        for (int i = 0; i < 4; ++i) {
            positions.push_back(XY(w.Ally(i).FPosition));
            EXPECT_EQ(w.Ally(i).FHomePosition.Y, w.Ally(i).FPosition.Y);
        }
        EXPECT_EQ(positions, c.expected);
    }
}

// The front row stands 24 nearer the monsters than the back row, 196 against 220. In the back
// attack the same member lands at 320 - 220 - 24 = 76. The small BattleX of the second member runs
// into the lower limit of 24.
TEST(PlaceActors, StoredPositionsAndTheFrontRowFallback) {
    TTroopWorld w(1, false);
    w.Actor(2).BattleX = 10;
    w.Begin(3);
    w.Ally(2).FRow = 1;
    w.players->PlaceActors({});
    EXPECT_EQ(XY(w.Ally(0).FPosition), TXY(196, 120));
    EXPECT_EQ(XY(w.Ally(1).FPosition), TXY(24, 120)); // never left of 24
    EXPECT_EQ(XY(w.Ally(2).FPosition), TXY(220, 120));
    PlaceActors(*w.party, {.Formation = 2});
    EXPECT_EQ(XY(w.Ally(0).FPosition), TXY(76, 120));

    // Nobody in the front row who can ever act: everybody moves up.
    w.State(2).Restriction = 1;
    // The state must both stop its bearer from acting and have no chance to wear off, otherwise
    // member 0 would still count for the front row. Members 1 and 2 are in the back row by now.
    // The move changes FBattleRow, the row for this battle, and leaves the player's choice in FRow
    // alone.
    w.State(2).ReleaseChance = 0;
    w.Ally(0).AddState(2);
    w.Ally(1).FRow = 1;
    PlaceActors(*w.party, {});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.Ally(i).FBattleRow, 0);
        EXPECT_EQ(w.Ally(i).FRow, i == 0 ? 0 : 1); // the stored row stays
    }
}

// This is the counterpart of the monsters' gauges: where they start full the party starts at 0,
// and the other way round. The preemptive weapon fills the gauge in a normal battle but cannot
// undo a back attack, where it stays 0.
TEST(PlaceActors, StartingGauges) {
    const struct {
        TBattleField field;
        bool firstStrikeWeapon;
        int32_t gauge;
    } cases[] = {
        {{}, false, kGaugeFull / 2},  {{.FirstStrike = true}, false, kGaugeFull},
        {{}, true, kGaugeFull},       {{.Formation = 1}, false, kGaugeFull},
        {{.Formation = 2}, true, 0},  {{.Formation = 3}, false, kGaugeFull},
        {{.Formation = 4}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "formation " << c.field.Formation);
        TTroopWorld w(1, false);
        w.Item(1, 1).Preemptive = true;
        w.Begin(2);
        if (c.firstStrikeWeapon) {
            // The weapon goes on before the PlaceActors call below, which is where the equipment
            // affects the starting gauge.
            w.Ally(0).SetEquipmentRaw(0, 1);
        }
        PlaceActors(*w.party, c.field);
        EXPECT_EQ(w.Ally(0).FGauge, c.gauge);
    }
}

// The monsters' own choice.

struct TChoiceWorld : TTroopWorld {
    // Clearing the actions of monster 1 leaves only those a test adds, so the expected odds can be
    // worked out exactly. Actions have to be added before Begin and the first choice.
    TChoiceWorld() : TTroopWorld(2, true) { Monster(1).Actions.Clear(); }
    TQorMonsterActItem& Act(uint8_t basic, int32_t rating) {
        TQorMonsterActItem& a = Monster(1).Actions.AddNext();
        a.ActionKind = TQorMonsterActItem::kBasic;
        a.BasicAction = basic;
        a.Rating = rating;
        return a;
    }
    TQorMonsterActItem& SkillAct(int32_t skill, int32_t rating) {
        TQorMonsterActItem& a = Act(0, rating);
        a.ActionKind = TQorMonsterActItem::kSkill;
        a.SkillId = skill;
        return a;
    }
    // Runs one choice for the first monster and gives back the basic action, or 99 for a skill, a
    // transformation or no action. Tests that must tell those apart read FAction themselves.
    uint8_t Choose() {
        Foe().ChooseAutoAction();
        return Foe().FAction.Kind == kActionBasic ? Foe().FAction.SubKind : 99;
    }
};

// The weight is 10 minus the distance to the best rating, and 0 from a distance of 10 on. A rating
// of 0 is left out separately: in the last case it is only 3 below the best and would otherwise
// weigh 7.
TEST(TQorgMonsterItem, RatingsWithinNineOfTheBestAreDrawnByWeight) {
    const struct {
        const char* name;
        std::vector<int32_t> ratings; // observe, defend, charge
        std::vector<int> weights;
    } cases[] = {
        {"best weighs 10, 5 below weighs 5, 10 below never", {50, 45, 40}, {10, 5, 0}},
        {"equal ratings, equal chances", {50, 50, 50}, {10, 10, 10}},
        {"a zero rating never", {0, 3, 1}, {0, 10, 8}},
    };
    const uint8_t kinds[] = {kBasicObserve, kBasicDefend, kBasicCharge};
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            TChoiceWorld w;
            for (size_t i = 0; i < 3; ++i) {
                w.Act(kinds[i], c.ratings[i]);
            }
            w.Begin(1);
            int sum = 0;
            for (int weight : c.weights) {
                sum += weight;
            }
            // Seeding comes after Begin, so draws made during setup do not matter. The expected
            // draw uses the sum of the weights as its bound, and the choice must do the same to
            // agree.
            SetRandomSeed(Seed(seed));
            int r = Random(sum);
            size_t expected = 0;
            // Walks the weights until the draw falls inside one. With weights 10, 5 and 0 a draw
            // of 12 passes the first, leaves 2 and picks the second. An entry of weight 0 is
            // always stepped over, and r below the sum keeps the index inside the list.
            while (r >= c.weights[expected]) {
                r -= c.weights[expected++];
            }
            SetRandomSeed(Seed(seed));
            EXPECT_EQ(w.Choose(), kinds[expected]);
        }
    }
}

// With ratings 100 and 1 the observe action lies 99 below the best and weighs nothing once defend
// is allowed, so the result is certain in both directions. For the counted conditions both bounds
// belong to the range: 1 to 1 holds with exactly one monster left. The level and fatigue cases
// leave the party untouched and vary only the bounds.
TEST(TQorgMonsterItem, ConditionsOfTheActionPattern) {
    // Observe (rating 1) always; defend (rating 100) under the condition: defend whenever the
    // condition holds, observe otherwise.
    const struct {
        const char* name;
        uint8_t type;
        int32_t a, b;
        bool holds;
    } cases[] = {
        {"switch on", 1, 0, 0, true},        {"switch off", 1, 0, 0, false},
        {"turn 2", 2, 0, 2, true},           {"turn 3 of 2", 2, 0, 3, false},
        {"one monster left", 3, 1, 1, true}, {"two monsters left", 3, 1, 1, false},
        {"HP at most half", 4, 0, 50, true}, {"HP full", 4, 0, 50, false},
        {"SP above 60", 5, 60, 100, true},   {"SP at half", 5, 60, 100, false},
        {"party level 1", 6, 1, 1, true},    {"party level 2 or more", 6, 2, 99, false},
        {"fresh party", 7, 0, 0, true},      {"tired party", 7, 10, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChoiceWorld w;
        w.Act(kBasicObserve, 1);
        TQorMonsterActItem& guarded = w.Act(kBasicDefend, 100);
        guarded.ConditionType = c.type;
        guarded.ConditionA = c.a;
        guarded.ConditionB = c.b;
        guarded.ConditionSwitchId = 3;
        w.Begin(1);
        // The turn condition is checked against this counter, so B = 2 holds and B = 3 does not.
        // The changes below likewise follow Begin, because they alter the running battle and not
        // the database.
        w.party->FBattleTurns = 2;
        const std::string name = c.name;
        if (name == "switch on") {
            w.system.SetSwitch(3, 1);
        }
        if (name == "one monster left") {
            w.Foe(1).AddState(kStateDeath);
        }
        if (name == "HP at most half") {
            w.Foe().FHp = 100;
        }
        if (name == "SP at half") {
            w.Foe().FSp = 50;
        }
        for (uint32_t seed = 1; seed <= 5; ++seed) {
            SetRandomSeed(Seed(seed));
            EXPECT_EQ(w.Choose(), c.holds ? kBasicDefend : kBasicObserve);
        }
    }
}

// Actions that cannot be used have to drop out before the best rating is found. If the unpayable
// skill at 80 still counted, the cure at 60 would be 20 below it and could never be drawn. Target
// kinds are named from the party's side, so a monster curing itself has kTargetOneEnemy with its
// own index.
TEST(TQorgMonsterItem, NothingWhenEveryConditionFailsOrTheSkillIsOfNoUse) {
    TChoiceWorld w;
    TQorMonsterActItem& act = w.Act(kBasicDefend, 50);
    act.ConditionType = 1;
    act.ConditionSwitchId = 5;
    TQorSkillItem& cure = w.Skill(1);
    cure.Scope = 2;
    TActorWorld::SetFlag(cure.StateSet, cure.StateSetCount, 2);
    TQorSkillItem& costly = w.Skill(2);
    costly.SpCost = 500;
    w.SkillAct(1, 60);
    w.SkillAct(2, 80);
    w.Begin(1);
    // The costly skill cannot be paid, the cure is of no use without the state, the defend's
    // switch is off.
    w.Foe().ChooseAutoAction();
    EXPECT_EQ(w.Foe().FAction.Kind, kActionNone);
    w.Foe().AddState(2);
    w.Foe().ChooseAutoAction();
    EXPECT_EQ(w.Foe().FAction.Kind, kActionSkill);
    EXPECT_EQ(w.Foe().FAction.Id, 1);
    EXPECT_EQ(w.Foe().FAction.TargetKind, kTargetOneEnemy);
    EXPECT_EQ(w.Foe().FAction.TargetIndex, 0);
}

// With members 0 and 2 dead, the target must be 1 for every seed. The switch ids of the pattern
// entry travel with the chosen action, and with no target left the index falls back to 0.
TEST(TQorgMonsterItem, TargetsSwitchesAndTransformations) {
    TChoiceWorld w;
    TQorMonsterActItem& attack = w.Act(kBasicAttack, 50);
    attack.SwitchOnAfter = true;
    attack.SwitchOnId = 7;
    attack.SwitchOffAfter = true;
    attack.SwitchOffId = 8;
    w.Begin(3);
    w.Ally(0).AddState(kStateDeath);
    w.Ally(2).AddState(kStateDeath);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SetRandomSeed(Seed(seed));
        w.Foe().ChooseAutoAction();
        EXPECT_EQ(w.Foe().FAction.TargetKind, kTargetOneAlly);
        EXPECT_EQ(w.Foe().FAction.TargetIndex, 1); // the one alive
    }
    EXPECT_EQ(w.Foe().FAction.SwitchOnId(), 7);
    EXPECT_EQ(w.Foe().FAction.SwitchOffId(), 8);

    // Nobody alive: the draw does not loop for ever.
    w.Ally(1).AddState(kStateDeath);
    w.Foe().ChooseAutoAction();
    EXPECT_EQ(w.Foe().FAction.TargetIndex, 0);

    TChoiceWorld t;
    TQorMonsterActItem& change = t.Act(0, 50);
    change.ActionKind = TQorMonsterActItem::kTransform;
    change.TransformId = 4;
    t.Begin(1);
    t.Foe().ChooseAutoAction();
    EXPECT_EQ(t.Foe().FAction.Kind, kActionTransform);
    EXPECT_EQ(t.Foe().FAction.TransformId(), 4);
    // A charged monster attacks whatever its pattern says.
    t.Foe().FCharged = true;
    t.Foe().ChooseAutoAction();
    EXPECT_EQ(t.Foe().FAction.Kind, kActionBasic);
    EXPECT_EQ(t.Foe().FAction.SubKind, kBasicAttack);
}

// A skill that lifts the death state needs a dead monster as its target, so at first it drops out
// and observe is left alone.
TEST(TQorgMonsterItem, ARevivingSkillLooksForTheFallen) {
    TChoiceWorld w;
    TQorSkillItem& revive = w.Skill(1);
    revive.Scope = 3;
    TActorWorld::SetFlag(revive.StateSet, revive.StateSetCount, kStateDeath);
    w.SkillAct(1, 50);
    w.Act(kBasicObserve, 50);
    w.Begin(1);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SetRandomSeed(Seed(seed));
        EXPECT_EQ(w.Choose(), kBasicObserve); // nobody to revive
    }
    w.Foe(1).AddState(kStateDeath);
    int revived = 0;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SetRandomSeed(Seed(seed));
        if (w.Choose() == 99) {
            ++revived;
            EXPECT_EQ(w.Foe().FAction.TargetKind, kTargetOneEnemy);
            EXPECT_EQ(w.Foe().FAction.TargetIndex, 1);
        }
    }
    // Both actions are rated 50 and weigh the same, so which of the ten seeds give the skill is
    // left open and one is enough.
    EXPECT_GT(revived, 0);
}

} // namespace
