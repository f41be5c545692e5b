/*
 * Tests the party's shared state: its members, bag, gold, two timers, turn and step counts, and
 * the record it is saved as. The tests build a TActorWorld, set the database values a case needs,
 * call Start and then work on the world's party. Excess amounts are expected to be clamped or
 * ignored, while adding an unknown actor or item must throw. The tests at the end compare exact
 * saved bytes and then load damaged ones.
 */
#include "game/LGD_PartyInfo.h"

#include "game/ActorWorld.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint8_t kMenu = 1, kBattle = 2;

std::vector<int32_t> Members(const TQorgPartyInfo& party) {
    std::vector<int32_t> ids;
    for (int i = 0; i < party.MemberCount(); ++i) {
        ids.push_back(party.MemberId(i));
    }
    return ids;
}

TEST(TQorgPartyInfo, StartingPartySkipsUnknownActors) {
    TActorWorld w(5);
    // With five actors, 9 and 0 name nobody. They are dropped without an error and the list closes
    // up, so four entries give the members 3 and 1.
    w.db.System().PartyActors = {3, 9, 0, 1};
    w.db.System().PartyCount = 4;
    w.Start();
    w.party->Reset();
    EXPECT_EQ(Members(*w.party), (std::vector<int32_t>{3, 1}));
}

TEST(TQorgPartyInfo, MembersKeepOrderAndLimit) {
    TActorWorld w(6);
    w.Start();
    TQorgPartyInfo& party = *w.party;
    // The second 2 is a duplicate and changes nothing. After 1 and 5 the party has four members,
    // its limit, so 6 is dropped silently.
    for (int32_t actor : {2, 4, 2, 1, 5, 6}) {
        party.AddMember(actor);
    }
    EXPECT_EQ(Members(party), (std::vector<int32_t>{2, 4, 1, 5}));
    party.RemoveMember(4);
    EXPECT_EQ(Members(party), (std::vector<int32_t>{2, 1, 5}));
    party.RemoveMember(6); // not a member
    EXPECT_EQ(party.MemberCount(), 3);
    EXPECT_EQ(party.Member(3), nullptr);
    EXPECT_EQ(party.Member(-1), nullptr);
    EXPECT_EQ(party.Member(1)->Id(), 1);
    // Only three members are left, so a place is free: the error comes from 7 being no actor in
    // this world of six, not from a full party.
    EXPECT_THROW(party.AddMember(7), std::runtime_error);
}

TEST(TQorgPartyInfo, BagStaysSortedAndSaturates) {
    TActorWorld w(1);
    w.Start();
    TQorgPartyInfo& party = *w.party;
    // Item 5 would reach 3 + 98 = 101 and item 2 would reach 150, so both stop at 99. Item 0 and
    // counts of 0 or less add nothing, which leaves three kinds in id order: 2, 5, 9.
    party.AddItem(5, 3);
    party.AddItem(2, 150);
    party.AddItem(9, 1);
    party.AddItem(5, 98);
    party.AddItem(0, 4);
    party.AddItem(7, 0);
    party.AddItem(7, -3);
    ASSERT_EQ(party.ItemKindCount(), 3);
    EXPECT_EQ(party.ItemAt(0), 2);
    EXPECT_EQ(party.ItemAt(1), 5);
    EXPECT_EQ(party.ItemAt(2), 9);
    EXPECT_EQ(party.ItemCountAt(0), 99);
    EXPECT_EQ(party.ItemCount(5), 99);
    EXPECT_EQ(party.ItemAt(3), 0);
    party.LoseItem(9, 5);
    party.LoseItem(3, 1);
    party.LoseItem(2, -1);
    EXPECT_EQ(party.ItemKindCount(), 2);
    EXPECT_EQ(party.ItemCount(2), 99);
    try {
        party.AddItem(21, 1);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidItem);
    }
}

TEST(TQorgPartyInfo, UsesWearAnItemOutPieceByPiece) {
    // Three charges against three pieces. With 1 use, every charge takes a piece: 2, 1, 0. With 2
    // uses, the second charge takes a piece and the third only starts the next, leaving 2. An item
    // with 0 uses, or one that invokes a skill, does not wear out.
    const struct {
        int32_t uses;
        bool invokesSkill;
        int32_t countAfterThree;
    } cases[] = {{1, false, 0}, {2, false, 2}, {0, false, 3}, {1, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "uses " << c.uses << ", skill " << c.invokesSkill);
        TActorWorld w(1);
        w.Item(1, 6).Uses = c.uses;
        w.Item(1, 6).InvokesSkill = c.invokesSkill;
        w.Start();
        w.party->AddItem(1, 3);
        for (int i = 0; i < 3; ++i) {
            w.party->UseItemCharge(1);
        }
        EXPECT_EQ(w.party->ItemCount(1), c.countAfterThree);
    }
    TActorWorld w(1);
    w.Item(1, 6).Uses = 3;
    w.Start();
    w.party->AddItem(1, 2);
    // The first two charges are recorded as 2 uses of the opened piece. The third takes that piece
    // away and sets the recorded uses back to 0.
    w.party->UseItemCharge(1);
    w.party->UseItemCharge(1);
    EXPECT_EQ(w.party->ItemUses(1), 2);
    w.party->UseItemCharge(1);
    EXPECT_EQ(w.party->ItemCount(1), 1);
    EXPECT_EQ(w.party->ItemUses(1), 0); // a fresh piece
}

TEST(TQorgPartyInfo, EquippedItemsCountAsHeld) {
    TActorWorld w(2);
    w.Item(3, 4);
    w.Start();
    TQorgPartyInfo& party = *w.party;
    party.AddMember(1);
    w.Run(1).SetEquipmentRaw(3, 3);
    w.Run(2).SetEquipmentRaw(3, 3); // not in the party
    EXPECT_EQ(party.EquippedCount(3), 1);
    EXPECT_TRUE(party.HasItem(3));
    EXPECT_FALSE(party.HasItem(4));
}

TEST(TQorgPartyInfo, GoldStaysWithinItsLimits) {
    TActorWorld w(1);
    w.Start();
    TQorgPartyInfo& party = *w.party;
    party.GainGold(999000);
    party.GainGold(5000);
    EXPECT_EQ(party.Gold(), kGoldLimit);
    // The balance already stands at the limit, so a plain 32-bit sum with INT32_MAX would
    // overflow; the clamp has to work without relying on it.
    party.GainGold(INT32_MAX);
    EXPECT_EQ(party.Gold(), kGoldLimit);
    party.LoseGold(1000000);
    EXPECT_EQ(party.Gold(), 0);
    party.GainGold(10);
    party.LoseGold(INT32_MIN + 1); // a negative loss gains, still within the limit
    EXPECT_EQ(party.Gold(), kGoldLimit);
}

TEST(TQorgPartyInfo, TimersCountDownAndStopThemselves) {
    TActorWorld w(1);
    int refreshes = 0;
    w.hooks.RefreshMapEvents = [&refreshes] { ++refreshes; };
    w.Start();
    TQorgPartyInfo& party = *w.party;
    // SetTimer stores seconds * 60 + 59 frames, and TimerSeconds divides by 60 and cuts the rest.
    // A timer therefore reads 0 once it is below 60 frames, and that is also where it stops.
    party.SetTimer(1, 0);
    EXPECT_EQ(party.Timer(1).Frames, 59);
    EXPECT_EQ(party.TimerSeconds(1), 0);
    party.StartTimer(1, true, false);
    party.TickTimers();
    EXPECT_FALSE(party.Timer(1).Running);
    EXPECT_TRUE(party.Timer(1).Visible);

    party.SetTimer(2, 2);
    party.StartTimer(2, true, false);
    // 2 seconds are 179 frames, and sixty ticks bring them to 119, which reads as 1. The refresh
    // hook has run once in total, with timer 1's stop included.
    for (int i = 0; i < 60; ++i) {
        party.TickTimers();
    }
    EXPECT_EQ(party.TimerSeconds(2), 1);
    EXPECT_EQ(refreshes, 1);
    w.system.Scene = kBattle; // started without the battle flag: waits
    party.TickTimers();
    EXPECT_EQ(party.Timer(2).Frames, 119);
    w.system.Scene = 0;
    // The timer needs only 60 of these ticks to reach 59 and stop itself; the others must leave it
    // alone.
    for (int i = 0; i < 200; ++i) {
        party.TickTimers();
    }
    EXPECT_EQ(party.Timer(2).Frames, 59);
    EXPECT_FALSE(party.Timer(2).Running);

    party.SetTimer(1, 100000);
    EXPECT_EQ(party.Timer(1).Frames, kTimerFrameLimit);
    // -5 * 60 + 59 = -241, which is raised to 0.
    party.SetTimer(1, -5);
    EXPECT_EQ(party.Timer(1).Frames, 0);
    party.SetTimer(3, 10); // no third timer
    EXPECT_EQ(party.TimerSeconds(3), 0);
    party.StopTimer(2);
    EXPECT_FALSE(party.Timer(2).Visible);
}

TEST(TQorgPartyInfo, TurnConditions) {
    // A turn matches if it equals a * x + b for a whole x of 0 or more. 5 = 2 * 2 + 1 and 7 = 3 *
    // 1 + 4 match, but turn 1 against 3x + 4 would need x = -1. With a = 0 only turn b matches.
    const struct {
        int32_t turns, a, b;
        bool matches;
    } cases[] = {
        {3, 0, 3, true},  {4, 0, 3, false}, {5, 2, 1, true}, {6, 2, 1, false},
        {1, 3, 4, false}, {7, 3, 4, true},  {4, 3, 4, true},
    };
    TActorWorld w(1);
    w.Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "turn " << c.turns << ", " << c.a << "x+" << c.b);
        w.party->ResetTurns();
        for (int i = 0; i < c.turns; ++i) {
            w.party->CountTurn();
        }
        EXPECT_EQ(w.party->TurnMatches(c.a, c.b), c.matches);
    }
}

TEST(TQorgPartyInfo, ItemUseByPlace) {
    // In the menu, items of type 9 and weapons that invoke a skill depend on the skill's scope: 3
    // passes and 0 does not. In battle scope 0 passes as well. The medicine row also has scope 0
    // in the menu and still passes, because type 6 does not depend on the linked skill.
    struct TCase {
        const char* what;
        uint8_t scene, type;
        bool fieldOnly, invokesSkill;
        uint8_t skillScope;
        bool usable;
    };
    const TCase cases[] = {
        {"medicine in the menu", kMenu, 6, false, false, 0, true},
        {"medicine in battle", kBattle, 6, false, false, 0, true},
        {"map-only medicine in battle", kBattle, 6, true, false, 0, false},
        {"book in battle", kBattle, 7, false, false, 0, false},
        {"switch item in the menu", kMenu, 10, false, false, 0, true},
        {"switch item in battle", kBattle, 10, false, false, 0, false},
        {"weapon casting a heal in the menu", kMenu, 1, false, true, 3, true},
        {"weapon casting an attack in the menu", kMenu, 1, false, true, 0, false},
        {"weapon casting in battle", kBattle, 1, false, true, 0, true},
        {"special attack item in the menu", kMenu, 9, false, false, 0, false},
        {"special heal item in the menu", kMenu, 9, false, false, 3, true},
        {"special item in battle", kBattle, 9, false, false, 0, true},
        {"anything on the field", 0, 6, false, false, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TActorWorld w(1);
        TQorItemItem& item = w.Item(1, c.type);
        item.FieldOnly = c.fieldOnly;
        item.InvokesSkill = c.invokesSkill;
        item.SkillId = 2;
        w.Skill(2).Scope = c.skillScope;
        w.Skill(2).AffectHp = true;
        w.Start();
        w.party->AddMember(1);
        w.system.Scene = c.scene;
        EXPECT_EQ(w.party->CanUseItemNow(1), c.usable);
    }
}

TEST(TQorgPartyInfo, ExhaustionAndAveragesOfTheParty) {
    TActorWorld w(2);
    for (int a = 1; a <= 2; ++a) {
        w.FlatCurve(a, kStatMaxHp, 100);
        w.FlatCurve(a, kStatMaxSp, 30);
        w.FlatCurve(a, kStatAgility, static_cast<uint16_t>(a * 5));
    }
    w.Start();
    TQorgPartyInfo& party = *w.party;
    // With nobody to average over, exhaustion is 0 and the two averages are 1, so no division by
    // zero takes place.
    EXPECT_EQ(party.Exhaustion(), 0);
    EXPECT_EQ(party.AverageAgility(), 1);
    EXPECT_EQ(party.AverageLevel(), 1);
    party.AddMember(1);
    party.AddMember(2);
    EXPECT_EQ(party.Exhaustion(), 0);
    EXPECT_EQ(party.AverageAgility(), 7);
    // HP is now 50 of 200 = 0.25, which counts twice, and SP is 0 of 60. The sum gives 16.67, cut
    // to 16, hence 100 - 16 = 84.
    w.Run(1).FHp = 0;
    w.Run(2).FHp = 50;
    w.Run(1).FSp = 0;
    w.Run(2).FSp = 0;
    EXPECT_EQ(party.Exhaustion(), 84); // 100 - trunc((0.25 * 2 + 0) * 100 / 3)
    w.Run(1).FHp = 500;                // above the maximum: a broken invariant
    EXPECT_THROW(party.Exhaustion(), std::logic_error);
}

TEST(TQorgPartyInfo, StepsApplyStateEffects) {
    TActorWorld w(1);
    w.FlatCurve(1, kStatMaxHp, 100);
    TQorStatusItem& poison = w.State(2);
    poison.HpChangeType = 0;
    poison.HpFieldSteps = 2;
    poison.HpFieldChange = 60;
    int flashes = 0;
    w.hooks.StepDamageFlash = [&flashes] { ++flashes; };
    w.Start();
    w.party->AddMember(1);
    w.Run(1).AddState(2);
    // Counting goes first, so the effects see steps 1 to 6 and the interval of 2 hits on 2, 4 and
    // 6. HP goes from 100 to 40 and then to 1 instead of -20. The third hit changes nothing but
    // still flashes.
    for (int step = 0; step < 6; ++step) {
        w.party->CountStep();
        w.party->ApplyStepEffects();
    }
    EXPECT_EQ(w.Run(1).FHp, 1); // poison on the map never kills
    EXPECT_EQ(flashes, 3);
    EXPECT_EQ(w.party->FStepCount, 6);
}

// ---- the stored form

using record_bytes::TBytes;

using record_bytes::Record;

TEST(TQorgPartyInfo, StoredFormHoldsMembersBagGoldAndTimers) {
    TActorWorld w(3);
    w.Start();
    TQorgPartyInfo& party = *w.party;
    EXPECT_EQ(record_bytes::Save(party),
              Record({{1, {0x00}}, {2, {}}, {11, {0x00}}, {12, {}}, {13, {}}, {14, {}}}))
        << "an empty party still holds its counts and arrays";

    party.AddMember(3);
    party.AddMember(1);
    party.AddItem(5, 3);
    party.AddItem(12, 1);
    w.db.Items().ItemById(12).Uses = 2;
    party.UseItemCharge(12); // one use of the piece spent
    party.GainGold(300);
    party.SetTimer(2, 0); // 59 frames
    party.StartTimer(2, true, false);
    party.CountStep();
    // Ids are 16-bit values, low byte first, in party and bag order. Gold is a variable-length
    // number with seven bits a byte, high part first: 0x82 0x2C is 2 * 128 + 44 = 300. Timer 1 was
    // not touched, so nothing is written for it.
    EXPECT_EQ(record_bytes::Save(party), Record({
                                             {1, {0x02}},
                                             {2, {0x03, 0x00, 0x01, 0x00}},
                                             {11, {0x02}},
                                             {12, {0x05, 0x00, 0x0C, 0x00}},
                                             {13, {0x03, 0x01}},
                                             {14, {0x00, 0x01}},
                                             {21, {0x82, 0x2C}},
                                             {27, {0x3B}},
                                             {28, {0x01}},
                                             {29, {0x01}},
                                             {42, {0x01}},
                                         }));

    TActorWorld other(3);
    other.Start();
    // Saving the loaded party again must give the same bytes, which also covers fields that have
    // no check of their own here.
    record_bytes::Load(*other.party, record_bytes::Save(party));
    EXPECT_EQ(Members(*other.party), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(other.party->ItemCount(12), 1);
    EXPECT_EQ(other.party->ItemUses(12), 1);
    EXPECT_EQ(other.party->Gold(), 300);
    EXPECT_EQ(other.party->TimerSeconds(2), 0);
    EXPECT_TRUE(other.party->Timer(2).Visible);
    EXPECT_FALSE(other.party->Timer(1).Running);
    EXPECT_EQ(record_bytes::Save(*other.party), record_bytes::Save(party));
}

TEST(TQorgPartyInfo, DamagedStoredFormsKeepThePartyAndTheBagConsistent) {
    const TBytes sixMembers{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
    const TBytes threeIds{1, 0, 2, 0, 3, 0};
    // Where counts and arrays disagree, the smaller wins, and four members remain the limit. The
    // negative count is -1 and gives an empty party. Bag arrays of lengths 3, 2 and 3 leave two
    // kinds, a count of 9 over three entries leaves three, and a missing uses array leaves none.
    const struct {
        const char* what;
        TBytes bytes;
        std::vector<int32_t> members;
        int kinds;
    } cases[] = {
        {"six members", Record({{1, {0x06}}, {2, sixMembers}}), {1, 2, 3, 4}, 0},
        {"a member count below the stored ids", Record({{1, {0x01}}, {2, sixMembers}}), {1}, 0},
        {"a negative member count",
         Record({{1, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}, {2, sixMembers}}),
         {},
         0},
        {"bag arrays of three lengths",
         Record({{11, {0x03}}, {12, threeIds}, {13, {9, 9}}, {14, {0, 0, 0}}}),
         {},
         2},
        {"a bag count above the arrays",
         Record({{11, {0x09}}, {12, threeIds}, {13, {9, 9, 9}}, {14, {0, 0, 0}}}),
         {},
         3},
        {"no uses at all", Record({{11, {0x03}}, {12, threeIds}, {13, {9, 9, 9}}}), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TActorWorld w(6);
        w.Start();
        // Loading must replace this item; if it survived, the rows that expect 0 kinds would fail.
        w.party->AddItem(7, 1);
        record_bytes::Load(*w.party, c.bytes);
        EXPECT_EQ(Members(*w.party), c.members);
        ASSERT_EQ(w.party->ItemKindCount(), c.kinds);
        for (int i = 0; i < c.kinds; ++i) {
            EXPECT_EQ(w.party->ItemCountAt(i), 9);
            EXPECT_EQ(w.party->ItemUses(w.party->ItemAt(i)), 0);
        }
    }
}

} // namespace
