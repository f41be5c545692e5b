/*
 * Checks how a running actor derives its level, stats, equipment, skills, commands and names from
 * database records, and how it is saved and loaded. Each test builds its own TActorWorld, fills in
 * records through it, calls Start, and then works on the running actor that Run returns. Records
 * that shape the starting actor, such as its equipment or class, have to be set before Start. Run
 * hands back the same actor each time, so changes build up within a test. Equipment changes also
 * move items in the world's shared party bag, and reported messages collect in its list of lines.
 */
#include "game/LGD_Player.h"

#include "game/ActorWorld.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Item types run one ahead of the slots that take them: slot 0 holds type 1, slot 3 type 4. Slot 4
// takes type 5, which has no constant here and is written as a plain 5.
constexpr uint8_t kWeapon = 1, kShield = 2, kArmour = 3, kHelmet = 4;

TEST(TQorgPlayerItem, ExperienceCurveMatchesHandWorkedValues) {
    // The total for a level is (level - 1) * (base + correction) + inflation * (1 + 2 + ... +
    // (level - 1)), so level 1 costs nothing and level 3 at 300/300 costs 2 * 300 + 300 * 3 =
    // 1500. Level 82 at 3000/3000 would come to 10206000 and is reported as 10000000 instead.
    const struct {
        int32_t base, inflation, correction, level, exp;
    } cases[] = {
        {300, 300, 0, 0, 0},           {300, 300, 0, 1, 0}, {300, 300, 0, 2, 600},
        {300, 300, 0, 3, 1500},        {10, 20, 5, 4, 165}, // 3 * (10 + 5) + 20 * (1 + 2 + 3)
        {3000, 3000, 0, 81, 9960000},                       // 80 * 3000 + 3000 * 3240
        {3000, 3000, 0, 82, 10000000},                      // past 9999999: the cap
        {0, 0, 0, 2000000000, 0}, // a huge level neither hangs nor overflows
        {100, -50, 0, 3, 50},     // 2 * 100 - 50 - 100
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << "/" << c.inflation << "/" << c.correction
                                        << " level " << c.level);
        TActorWorld w(1);
        w.Actor(1).ExpBase = c.base;
        w.Actor(1).ExpInflation = c.inflation;
        w.Actor(1).ExpCorrection = c.correction;
        w.Start();
        EXPECT_EQ(w.Run(1).ExpForLevel(c.level), c.exp);
    }
}

TEST(TQorgPlayerItem, ExperienceFollowsTheClassCurveOnlyWithAClass) {
    TActorWorld w(1);
    w.db.Jobs().ItemById(1).ExpBase = 1000;
    w.db.Jobs().ItemById(1).ExpInflation = 0;
    w.Actor(1).ClassId = 1; // the record's class does not change the curve
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    // FClassId is still -1 here, so the actor's own curve applies, with 300 for both base and
    // inflation: 300 + 300 * 1 = 600. The class curve would give 1000 + 0 * 1 = 1000, as seen once
    // FClassId is 1.
    EXPECT_EQ(actor.ExpForLevel(2), 600);
    actor.FClassId = 1;
    EXPECT_EQ(actor.ExpForLevel(2), 1000);
}

TEST(TQorgPlayerItem, LevelStopsAtTheReachableMaximumButExperienceGoesOn) {
    TActorWorld w(1);
    w.Actor(1).ExpBase = 3000;
    w.Actor(1).ExpInflation = 3000;
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    // Level 81 needs 9960000 points, while level 82 is priced at the capped 10000000, more than an
    // actor can hold. The maximum level thus follows from the curve.
    EXPECT_EQ(actor.GetMaxLevel(), 81);
    actor.GainExp(kExpLimit, false);
    EXPECT_EQ(actor.FLevel, 81);
    EXPECT_EQ(actor.FExp, kExpLimit);
    actor.GainExp(1000, false);
    EXPECT_EQ(actor.FExp, kExpLimit);
    // Losing experience works the level out again downwards, so giving up all of it drops the
    // actor from 81 straight to 1.
    actor.LoseExp(kExpLimit);
    EXPECT_EQ(actor.FExp, 0);
    EXPECT_EQ(actor.FLevel, 1);
}

TEST(TQorgPlayerItem, LevelUpLearnsSkillsAndReportsThem) {
    TActorWorld w(1);
    w.db.Vocabulary().LevelText = "Lv";
    w.db.Vocabulary().LevelUpText = "up!";
    w.db.Vocabulary().SkillLearnedText = " learned";
    w.Skill(2).Name = "Fire";
    w.Skill(3).Name = "Ice";
    auto& learn = w.Actor(1).Skills;
    learn.AddNext().SkillId = 2;
    learn.ItemAt(0)->Level = 3;
    learn.AddNext().SkillId = 3;
    learn.ItemAt(1)->Level = 5;
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    EXPECT_EQ(actor.SkillCount(), 0);

    // Going from level 1 to 3 passes the entry for skill 2 (level 3) but not the one for skill 3
    // (level 5).
    actor.GainLevels(2, true);
    EXPECT_EQ(actor.FLevel, 3);
    EXPECT_TRUE(actor.KnowsSkill(2));
    EXPECT_FALSE(actor.KnowsSkill(3));
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows:
    // joined up, \x013 would be read as one escape and the level digit would be lost. One level
    // line covers both levels gained, then comes a line for each skill learned, then an empty
    // line.
    const std::vector<std::string> expected{"Actor1\xb4\xc2Lv\x01"
                                            "3\x01up!",
                                            "Fire learned", ""};
    EXPECT_EQ(w.lines, expected);

    actor.LoseLevels(2);
    EXPECT_EQ(actor.FLevel, 1);
    EXPECT_TRUE(actor.KnowsSkill(2)); // losing levels forgets nothing
    w.lines.clear();
    // A gain that leaves the level unchanged reports nothing, even with messages switched on.
    actor.GainExp(0, true);
    EXPECT_TRUE(w.lines.empty());
}

TEST(TQorgPlayerItem, StatsAddEquipmentAndFollowStateMultipliers) {
    TActorWorld w(1);
    w.FlatCurve(1, kStatAttack, 50);
    w.FlatCurve(1, kStatSpirit, 40);
    w.Item(1, kWeapon).AttackBonus = 10;
    w.Actor(1).InitialEquipment[0] = 1;
    // State 2 halves and state 3 doubles attack and spirit; state 4 doubles only spirit.
    for (int s : {2, 3}) {
        w.State(s).AffectAttack = true;
        w.State(s).AffectSpirit = true;
        // ParamEffect 0 halves and 1 doubles, but only the stats whose Affect flag is set on that
        // state.
        w.State(s).ParamEffect = s == 2 ? 0 : 1;
    }
    w.State(4).AffectSpirit = true;
    w.State(4).ParamEffect = 1;
    w.Start();
    // Attack starts from 50 + 10 for the weapon, spirit from 40. Multipliers of the same kind do
    // not stack: states 3 and 4 both double spirit, yet it becomes 80, not 160. With {4, 2} the
    // order of setting does not matter: state 2 has the lower id, so spirit is halved to 20.
    const struct {
        std::vector<int> states;
        int32_t attack, spirit;
    } cases[] = {
        {{}, 60, 40},      {{2}, 30, 20},
        {{3}, 120, 80},    {{2, 3}, 60, 20}, // attack: the two cancel; spirit: the lower id decides
        {{3, 4}, 120, 80}, {{4, 2}, 30, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "states held: " << c.states.size());
        TQorgPlayerItem& actor = w.Run(1);
        // The actor is shared by all rows, so the states of the previous row must be cleared or
        // they would mix with this one's.
        actor.FStateTurns.assign(8, 0);
        for (int s : c.states) {
            actor.SetStateTurns(s, 1);
        }
        // The base value counts equipment but ignores states, so it stays 60 in every row.
        EXPECT_EQ(actor.GetBaseAttack(), 60);
        EXPECT_EQ(actor.GetAttack(), c.attack);
        EXPECT_EQ(actor.GetSpirit(), c.spirit);
    }
}

TEST(TQorgPlayerItem, BaseStatsAndBonusesAreClamped) {
    TActorWorld w(1);
    w.FlatCurve(1, kStatMaxHp, 9000);
    w.FlatCurve(1, kStatAttack, 990);
    w.Item(1, kWeapon).AttackBonus = 50;
    w.Actor(1).InitialEquipment[0] = 1;
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    // 990 + 50 = 1040 is cut to 999.
    EXPECT_EQ(actor.GetBaseAttack(), 999);
    actor.ChangeBaseStat(kStatMaxHp, 5000);
    EXPECT_EQ(actor.GetMaxHp(), 9999);
    // The bonus has its own limit, apart from that of the total: 5000 - 30000 goes past -9999 and
    // is held there. The maximum is then 9000 - 9999 = -999, which is raised to 1 so that an actor
    // never has a maximum of zero or less.
    actor.ChangeBaseStat(kStatMaxHp, -30000);
    EXPECT_EQ(actor.FMaxHpBonus, -9999);
    EXPECT_EQ(actor.GetMaxHp(), 1);
    EXPECT_EQ(actor.FHp, 1); // cut to the new maximum
    actor.ChangeBaseStat(kStatAttack, -5000);
    EXPECT_EQ(actor.FAttackBonus, -999);
}

TEST(TQorgPlayerItem, EquipPermissionByActorOrByClass) {
    // Only one of the two sets is consulted, as EquipByClass selects. Actor 2 is refused by the
    // actor set but allowed by class 2; actor 1 is the other way round once its class is 1. An id
    // past the end of a set counts as allowed, so a short set does not lock out later actors or
    // classes.
    const struct {
        bool byClass;
        int actor;
        int32_t classId; // FClassId; -1 takes the record's class 2
        bool allowed;
    } cases[] = {
        {false, 1, -1, true}, {false, 2, -1, false}, {false, 3, -1, true}, // 3 beyond the set
        {true, 2, -1, true},  {true, 1, 1, false},   {true, 1, 0, true},
        {true, 1, 3, true}, // class 3 beyond the set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "by class " << c.byClass << ", actor " << c.actor
                                        << ", class " << c.classId);
        TActorWorld w(3);
        TQorItemItem& sword = w.Item(1, kWeapon);
        TActorWorld::SetFlag(sword.ActorSet, sword.ActorSetCount, 1, 1);
        TActorWorld::SetFlag(sword.ActorSet, sword.ActorSetCount, 2, 0);
        // Class set: byte 0 no class, byte 1 class 1 (refused), byte 2 class 2.
        sword.ClassSet = {1, 0, 1};
        sword.ClassSetCount = 3;
        w.db.System().EquipByClass = c.byClass ? 1 : 0;
        for (int a = 1; a <= 3; ++a) {
            w.Actor(a).ClassId = 2;
        }
        w.Start();
        TQorgPlayerItem& actor = w.Run(c.actor);
        // -1 falls back to the record's class, while 0 really means no class and reads byte 0 of
        // the set. The two must not be confused.
        actor.FClassId = c.classId;
        EXPECT_EQ(actor.CanEquip(0, 1), c.allowed);
        // Item 0 stands for an empty slot and is accepted whatever the permissions say.
        EXPECT_TRUE(actor.CanEquip(0, 0));
    }
}

TEST(TQorgPlayerItem, EquipSlotsTakeOnlyTheirTypes) {
    TActorWorld w(1);
    w.Item(1, kWeapon);
    w.Item(2, kShield);
    w.Item(3, kArmour);
    w.Item(4, kHelmet);
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    EXPECT_TRUE(actor.CanEquip(0, 1));
    EXPECT_FALSE(actor.CanEquip(0, 2));
    EXPECT_TRUE(actor.CanEquip(1, 2));
    EXPECT_FALSE(actor.CanEquip(1, 1));
    EXPECT_TRUE(actor.CanEquip(2, 3));
    EXPECT_TRUE(actor.CanEquip(3, 4));
    EXPECT_FALSE(actor.CanEquip(4, 4));
    EXPECT_FALSE(actor.CanEquip(0, 21)); // beyond the item table
    // Two-weapon fighting is a flag on the running actor, read at each check, and it opens slot 1
    // to weapons.
    actor.FTwoWeapons = true;
    EXPECT_TRUE(actor.CanEquip(1, 1));
    // A slot number outside 0 to 4 is a caller's mistake and throws, whereas an unsuitable or
    // unknown item merely gives false.
    EXPECT_THROW(actor.CanEquip(5, 1), std::logic_error);
    EXPECT_THROW(actor.SetEquipmentRaw(-1, 1), std::logic_error);
}

TEST(TQorgPlayerItem, TwoHandedWeaponsFreeTheOtherHand) {
    TActorWorld w(1);
    w.Item(1, kWeapon).TwoHanded = 1;
    w.Item(2, kShield);
    w.Item(3, kWeapon).TwoHanded = 1;
    w.Item(3, kWeapon).Cursed = true;
    w.Item(4, kShield);
    w.Actor(1).InitialEquipment = {1, 2, 0, 0, 0}; // the shield is dropped at the start
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    TQorgPartyInfo& party = *w.party;
    EXPECT_EQ(actor.EquipmentAt(0), 1);
    EXPECT_EQ(actor.EquipmentAt(1), 0);
    // A shield dropped at the start is not handed to the party: the bag stays empty.
    EXPECT_EQ(party.ItemCount(2), 0);

    // ChangeEquipment swaps with the bag. Emptying the slot puts the sword there, and wearing the
    // shield takes it out, hence the counts of 1 and 0 below.
    actor.ChangeEquipment(0, 0);
    party.AddItem(2, 1);
    actor.ChangeEquipment(1, 2);
    EXPECT_EQ(party.ItemCount(1), 1);
    EXPECT_EQ(party.ItemCount(2), 0);

    // The two-handed sword sends the shield back to the bag.
    actor.ChangeEquipment(0, 1);
    EXPECT_EQ(actor.EquipmentAt(0), 1);
    EXPECT_EQ(actor.EquipmentAt(1), 0);
    EXPECT_EQ(party.ItemCount(2), 1);
    EXPECT_EQ(party.ItemCount(1), 0);

    // A cursed two-handed sword does the same, and then keeps the other hand empty.
    actor.ChangeEquipment(0, 0);
    actor.ChangeEquipment(1, 2);
    party.AddItem(3, 1);
    actor.ChangeEquipment(0, 3);
    EXPECT_EQ(actor.EquipmentAt(0), 3);
    EXPECT_EQ(actor.EquipmentAt(1), 0);
    EXPECT_EQ(party.ItemCount(2), 1);
    party.AddItem(4, 1);
    // The refused shield stays in the bag. The cursed weapon cannot be taken off to make room, so
    // slot 1 has to remain empty.
    actor.ChangeEquipment(1, 4);
    EXPECT_EQ(actor.EquipmentAt(1), 0);
    EXPECT_EQ(party.ItemCount(4), 1);

    // Raw setting empties the other hand without touching the bag.
    actor.SetEquipmentRaw(0, 0);
    actor.SetEquipmentRaw(1, 2);
    actor.SetEquipmentRaw(0, 1);
    EXPECT_EQ(actor.EquipmentAt(1), 0);
    EXPECT_EQ(party.ItemCount(2), 1);
}

TEST(TQorgPlayerItem, DualWieldersListWeaponsForTheLeftHand) {
    TActorWorld w(1);
    w.Item(1, kWeapon).AnimationId = 7;
    w.Item(2, kWeapon).AnimationId = 8;
    w.Item(3, kShield);
    w.Actor(1).TwoWeapons = true;
    w.Actor(1).UnarmedAnimationId = 5;
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    TQorgPartyInfo& party = *w.party;
    for (int item : {1, 2, 3}) {
        party.AddItem(item, 1);
    }
    // The shield in the bag is not offered, because for this actor slot 1 takes weapons only.
    EXPECT_EQ(actor.CountEquippable(1), 3); // the empty entry and the two weapons
    // Positions count from 0: item 1 is at 0, item 2 at 1, and the empty entry comes last at 2.
    EXPECT_EQ(actor.NthEquippable(1, 1), 2);
    EXPECT_EQ(actor.NthEquippable(1, 2), 0);
    // With both hands empty the unarmed animation is used.
    EXPECT_EQ(actor.RightWeaponAnimation(), 5);
    actor.ChangeEquipment(1, 2);
    EXPECT_EQ(actor.RightWeaponAnimation(), 8); // the empty right hand lends the left
    // The left side reports 0 while its weapon is lent to the right; otherwise animation 8 would
    // be given for both hands.
    EXPECT_EQ(actor.LeftWeaponAnimation(), 0);
    actor.ChangeEquipment(0, 1);
    EXPECT_EQ(actor.RightWeaponAnimation(), 7);
    EXPECT_EQ(actor.LeftWeaponAnimation(), 8);
}

TEST(TQorgPlayerItem, ArmourStatesStayWhileWorn) {
    TActorWorld w(1);
    TQorItemItem& ring = w.Item(1, 5);
    ring.StateOnWearer = 1;
    // The ring's state set names state 3, and StateOnWearer makes the ring put that state on
    // whoever wears it.
    TActorWorld::SetFlag(ring.StateSet, ring.StateSetCount, 3);
    w.State(3).Persistence = 1;
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    w.party->AddItem(1, 1);
    actor.ChangeEquipment(4, 1);
    EXPECT_TRUE(actor.HasState(3));
    // Removal has no lasting effect while the ring is worn, and neither does a full recovery. Only
    // taking the ring off ends the state.
    actor.RemoveState(3);
    EXPECT_TRUE(actor.HasState(3));
    actor.FullRecover();
    EXPECT_TRUE(actor.HasState(3));
    actor.Unequip(4);
    EXPECT_FALSE(actor.HasState(3));
    EXPECT_EQ(w.party->ItemCount(1), 1);
}

TEST(TQorgPlayerItem, ClassChangeKeepsStatsAndSkillsWhenAsked) {
    TActorWorld w(1);
    w.FlatCurve(1, kStatMaxHp, 200);
    w.FlatCurve(1, kStatAttack, 30);
    TQorJobItem& mage = w.db.Jobs().ItemById(2);
    for (int level = 1; level <= kParamLevels; ++level) {
        // Class parameters lie in one flat array, a run of kParamLevels values per stat, with
        // level 1 at offset 0. Maximum HP is 50 + level here, so 55 at level 5.
        mage.Parameters[static_cast<size_t>(kStatMaxHp * kParamLevels + level - 1)] =
            static_cast<uint16_t>(50 + level);
        mage.Parameters[static_cast<size_t>(kStatAttack * kParamLevels + level - 1)] = 10;
    }
    mage.Skills.AddNext().SkillId = 5; // level 1
    mage.Skills.AddNext().SkillId = 6;
    mage.Skills.ItemAt(1)->Level = 3;
    mage.TwoWeapons = true;
    w.Actor(1).Skills.AddNext().SkillId = 1;
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    actor.GainLevels(4, false);
    ASSERT_EQ(actor.FLevel, 5);
    const int32_t hp = actor.FHp;

    // With 0 for both of the last two arguments, stats and skills stay as they were: maximum HP
    // remains 200 although the new class's curve gives 55 at this level. The two-weapon flag does
    // come from the class.
    actor.ChangeClass(2, false, false, 0, 0);
    EXPECT_EQ(actor.FClassId, 2);
    EXPECT_EQ(actor.FLevel, 5);
    EXPECT_EQ(actor.GetMaxHp(), 200);
    EXPECT_EQ(actor.GetAttack(), 30);
    EXPECT_EQ(actor.FHp, hp);
    EXPECT_TRUE(actor.FTwoWeapons);
    EXPECT_TRUE(actor.FCommandsChanged);
    EXPECT_FALSE(actor.FClassChanged);
    EXPECT_EQ(actor.SkillCount(), 1);
    EXPECT_TRUE(actor.KnowsSkill(1));

    // The actor already belongs to class 2, so it passes through class 3 to enter class 2 anew
    // with other arguments.
    actor.ChangeClass(3, false, false, 3, 2);
    actor.ChangeClass(2, false, false, 3, 1);
    EXPECT_EQ(actor.SkillCount(), 2); // the new class's skills only, level-1 included
    EXPECT_TRUE(actor.KnowsSkill(5));
    EXPECT_TRUE(actor.KnowsSkill(6));
    // Now the class's own figure shows, 50 + 5, with nothing left of the 200 kept earlier. Skill 1
    // is gone as well, since only skills 5 and 6 make up the count of 2.
    EXPECT_EQ(actor.GetMaxHp(), 55);
    // An id beyond the class table is reported as a runtime error, unlike a bad slot number, which
    // is a logic error.
    EXPECT_THROW(actor.ChangeClass(9, false, false, 0, 0), std::runtime_error);
}

TEST(TQorgPlayerItem, BattleCommandsAddAndRemove) {
    TActorWorld w(1);
    w.db.Battle().Commands.Fill(6);
    w.Actor(1).BattleCommands = {1, 2, 3, -1, -1, -1, -1};
    w.Start();
    // Adding a command fills the first free place and puts a 0 behind it; adding one already
    // present changes nothing. Removing closes the gap, so {1, 2, 3} without 2 reads {1, 3}.
    // Removing 0 clears the whole list and leaves a single 0.
    const struct {
        int32_t command;
        bool add;
        std::array<int32_t, 6> expected;
    } cases[] = {
        {4, true, {1, 2, 3, 4, 0, -1}},     {2, true, {1, 2, 3, -1, -1, -1}},
        {2, false, {1, 3, -1, -1, -1, -1}}, {0, false, {0, -1, -1, -1, -1, -1}},
        {7, true, {1, 2, 3, -1, -1, -1}}, // beyond the database's commands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.add ? "add " : "remove ") << c.command);
        TQorgPlayerItem& actor = w.Run(1);
        // While this flag is false the commands come from the actor's record, so each row starts
        // again from 1, 2, 3. Without the reset the second row would still find the 4 added by the
        // first.
        actor.FCommandsChanged = false;
        actor.ChangeBattleCommand(c.command, c.add);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(actor.GetBattleCommand(i), c.expected[static_cast<size_t>(i)]) << i;
        }
        // Only six commands can be read although seven are stored; an index past them gives -1.
        EXPECT_EQ(actor.GetBattleCommand(6), -1);
    }
}

TEST(TQorgPlayerItem, NamesAndGraphicsFollowTheDatabaseUntilChanged) {
    TActorWorld w(1);
    w.Actor(1).CharSetName = "Hero";
    w.Actor(1).CharIndex = 2;
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    // Setting the name the record already has stores a marker instead of the text, so the later
    // change to the record shows through. A different name is stored as itself and hides the
    // record from then on.
    actor.SetName("Actor1");
    EXPECT_EQ(actor.FName, kDatabaseText);
    w.Actor(1).Name = "Renamed";
    EXPECT_EQ(actor.GetName(), "Renamed");
    actor.SetName("Mine");
    w.Actor(1).Name = "Again";
    EXPECT_EQ(actor.GetName(), "Mine");

    actor.SetCharSet("Hero", 2, true);
    EXPECT_EQ(actor.FCharSetTransparency, 3);
    // All three values now match the record, so the stored override is dropped and the index 2
    // read below comes from the database. With transparency set, as above, one value differs and
    // the override is kept.
    actor.SetCharSet("Hero", 2, false);
    EXPECT_TRUE(actor.FCharSetName.empty());
    EXPECT_EQ(actor.GetCharSet().Index, 2);
}

TEST(TQorgPlayer, LooksUpOnlyDatabaseActors) {
    TActorWorld w(2);
    w.Start();
    EXPECT_EQ(w.players->Count(), 2);
    // The exception is caught by hand because its message is checked as well as its type.
    try {
        w.players->Actor(3);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidActor);
    }
    w.players->Remove(2);
    // AddMissing creates again the actor just removed, bringing the count back to 2.
    w.players->AddMissing();
    EXPECT_EQ(w.players->Count(), 2);
}

// ---- the stored form

using record_bytes::TBytes;

using record_bytes::Record;

TEST(TQorgPlayerItem, StoredFormAlwaysHoldsItsFixedChunksAndLeavesDefaultsOut) {
    TActorWorld w(1);
    w.Start();
    TQorgPlayerItem& actor = w.Run(1);
    actor.FHp = 300;
    actor.FSp = 5;
    // Numbers are written in groups of seven bits, highest first, with the top bit set on all but
    // the last byte: 300 = 2 * 128 + 44 gives 0x82, 0x2C. Equipment takes two bytes per slot and
    // commands four bytes each, whence the sizes 10 and 28.
    const TBytes expected = Record({
        {1, {0x01}},         // name: the database's
        {2, {0x01}},         // title
        {31, {0x01}},        // level
        {32, {0x00}},        // experience, written also when 0
        {33, {0x00}},        // max HP bonus
        {34, {0x00}},        // max SP bonus
        {51, {0x00}},        // skill count
        {52, {}},            // no skills
        {61, TBytes(10, 0)}, // five empty slots
        {71, {0x82, 0x2C}},  // HP 300
        {72, {0x05}},
        {80, TBytes(28, 0xFF)}, // seven empty commands (-1)
        {82, {}},               // no state counters; their count 0 is left out
    });                         // class -1, row 0 and the flags are left out
    EXPECT_EQ(record_bytes::Save(actor), expected);
}

TEST(TQorgPlayerItem, StoredActorComesBackWithEveryField) {
    const auto change = [](TQorgPlayerItem& a) {
        a.SetName("Zed");
        a.SetTitle("");
        a.SetCharSet("Hero2", 3, true);
        a.SetFace("Face2", 5);
        a.FLevel = 7;
        a.FExp = 1234;
        a.FMaxHpBonus = -20;
        a.FAgilityBonus = 9;
        a.LearnSkill(9);
        a.LearnSkill(4);
        a.FEquipment = {3, 0, 0, 40000, 12}; // 40000: the words are unsigned
        a.FHp = 77;
        a.FSp = 0;
        a.FBattleCommands = {1, 5, 0, -1, -1, -1, -1};
        a.FCommandsChanged = true;
        a.SetStateTurns(3, 2);
        // 0 differs from the default -1, so the class must be written here; leaving it out would
        // bring the actor back with its record's class.
        a.FClassId = 0;
        a.FRow = 1;
        a.FTwoWeapons = true;
        a.FStrongGuard = true;
        a.FBattlerAnimation = 6;
    };
    TActorWorld w(2);
    w.Start();
    change(w.Run(2));
    const TBytes bytes = record_bytes::Save(w.Run(2));

    // Loading goes into a separate world, so a value that was not stored cannot survive from the
    // first actor.
    TActorWorld other(2);
    other.Start();
    TQorgPlayerItem& b = other.Run(2);
    record_bytes::Load(b, bytes);
    EXPECT_EQ(b.GetName(), "Zed");
    EXPECT_EQ(b.GetTitle(), "");
    EXPECT_EQ(b.GetCharSet().Name, "Hero2");
    EXPECT_TRUE(b.GetCharSet().Transparent);
    EXPECT_EQ(b.GetFace().Index, 5);
    EXPECT_EQ(b.FLevel, 7);
    EXPECT_EQ(b.FExp, 1234);
    EXPECT_EQ(b.FMaxHpBonus, -20);
    EXPECT_EQ(b.FAgilityBonus, 9);
    // Skills are kept in ascending order, whatever order they were learned in: 9 then 4 becomes
    // {4, 9}.
    EXPECT_EQ(b.FSkills, (std::vector<uint16_t>{4, 9}));
    // Read as a signed 16-bit word this would come back as 40000 - 65536 = -25536.
    EXPECT_EQ(b.EquipmentAt(3), 40000);
    EXPECT_EQ(b.EquipmentAt(4), 12);
    EXPECT_EQ(b.FHp, 77);
    EXPECT_EQ(b.GetBattleCommand(1), 5);
    // Counting stops at the 0 in third place, leaving commands 1 and 5.
    EXPECT_EQ(b.BattleCommandCount(), 2);
    EXPECT_EQ(b.GetStateTurns(3), 2);
    EXPECT_EQ(b.FClassId, 0);
    EXPECT_EQ(b.FRow, 1);
    EXPECT_TRUE(b.FTwoWeapons);
    EXPECT_FALSE(b.FAutoBattle);
    EXPECT_TRUE(b.FStrongGuard);
    EXPECT_EQ(b.FBattlerAnimation, 6);
    // Saving again must give the same bytes, which also covers stored fields not compared one by
    // one above.
    EXPECT_EQ(record_bytes::Save(b), bytes);
}

TEST(TQorgPlayerItem, DamagedStoredFormsLoadWithoutGrowingAnything) {
    // Skill ids are 16-bit words, low byte first: 4 and 9.
    const TBytes twoSkills{0x04, 0x00, 0x09, 0x00};
    // The number of skills loaded is the smaller of the count chunk and what the data holds: a
    // count of 5 over two ids gives two, a count of 1 gives one, and no count gives none. A
    // command block is taken only at its full 28 bytes; a shorter one leaves the commands at -1
    // and does not stop a later whole one from being read.
    const struct {
        const char* what;
        TBytes bytes;
        std::vector<uint16_t> skills;
        int32_t command0;
        const char* name;
    } cases[] = {
        {"a count above the stored skills",
         Record({{51, {0x05}}, {52, twoSkills}}),
         {4, 9},
         -1,
         "Actor1"},
        {"a count below them", Record({{51, {0x01}}, {52, twoSkills}}), {4}, -1, "Actor1"},
        {"no count", Record({{52, twoSkills}}), {}, -1, "Actor1"},
        {"a command block one byte short", Record({{80, TBytes(27, 0)}}), {}, -1, "Actor1"},
        {"a short block, then a whole one",
         Record({{80, {2, 0, 0, 0}}, {80, TBytes(28, 0)}}),
         {},
         0,
         "Actor1"},
        {"an empty name", Record({{1, {}}}), {}, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TActorWorld w(1);
        w.Start();
        TQorgPlayerItem& actor = w.Run(1);
        // These changes must not survive the load. Fields absent from the stored form go back to
        // their defaults, which is why the name reads Actor1 again instead of Old.
        actor.LearnSkill(2);
        actor.SetName("Old");
        record_bytes::Load(actor, c.bytes);
        EXPECT_EQ(actor.FSkills, c.skills);
        EXPECT_EQ(actor.FBattleCommands[0], c.command0);
        EXPECT_EQ(actor.GetName(), c.name);
        EXPECT_EQ(actor.FClassId, -1);
    }
}

} // namespace
