/*
 * Checks how one party member reacts to states, damage, skills, equipment and battle changes. A
 * test first fills in the states, skills or items it needs, then calls StartActor, which starts
 * the world and hands back actor 1, and finally calls the unit's methods and compares return
 * values and fields. Many of those methods return the change that really took place, so the
 * expected numbers show where a value was cut off. The unit belongs to the world object, which has
 * to outlive the reference.
 */
#include "game/LGD_Unit.h"

#include "game/ActorWorld.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Values for the system's Scene; the skill table also uses a plain 0, for the field.
constexpr uint8_t kMenu = 1, kBattle = 2;

// One actor with 100 HP and 50 SP at every level.
struct TUnitWorld : TActorWorld {
    // With flat curves the expected numbers do not depend on the level the actor starts at.
    TUnitWorld() : TActorWorld(1) {
        FlatCurve(1, kStatMaxHp, 100);
        FlatCurve(1, kStatMaxSp, 50);
    }
    TQorgPlayerItem& StartActor() {
        Start();
        return Run(1);
    }
};

// Death forces HP to 0 and blocks healing until the state is removed, which leaves 1 HP. Healing
// 500 from there reports 99, because only the part up to the maximum of 100 counts.
TEST(TQorgUnitItem, DeathStateAndHp) {
    TUnitWorld w;
    TQorgPlayerItem& unit = w.StartActor();
    ASSERT_EQ(unit.FHp, 100);
    unit.AddState(kStateDeath);
    EXPECT_EQ(unit.FHp, 0);
    EXPECT_FALSE(unit.IsAlive());
    EXPECT_EQ(unit.HealHp(50), 0);
    EXPECT_EQ(unit.FHp, 0);
    EXPECT_EQ(unit.GainSp(5), 0); // SP is full; dead units still change SP
    // Losses come back as negative changes, here 50 to 40 SP.
    EXPECT_EQ(unit.LoseSp(10), -10);
    unit.RemoveState(kStateDeath);
    EXPECT_EQ(unit.FHp, 1);
    EXPECT_EQ(unit.HealHp(500), 99);
}

TEST(TQorgUnitItem, HpDamageResultsAndPopups) {
    // The loss is cut to the HP at hand, or to one less when the hit may not kill: 60 damage on 40
    // HP takes 40 or 39. In these rows the popup timer is long where the damage fits and short
    // where it was cut.
    const struct {
        int32_t hp, n;
        bool mayKill;
        int32_t lost, hpAfter, timer;
        bool dead;
    } cases[] = {
        {100, 30, true, 30, 70, kPopupTimerLong, false},
        {40, 60, true, 40, 0, kPopupTimerShort, true},
        {40, 60, false, 39, 1, kPopupTimerShort, false},
        {0, 10, true, 0, 0, 0, false}, // already at 0: nothing happens
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hp " << c.hp << ", damage " << c.n);
        TUnitWorld w;
        TQorgPlayerItem& unit = w.StartActor();
        // Writing the field directly adds no death state, which is why the row starting at 0 HP
        // expects the unit not to count as dead.
        unit.FHp = c.hp;
        EXPECT_EQ(unit.DamageHp(c.n, c.mayKill), c.lost);
        EXPECT_EQ(unit.FHp, c.hpAfter);
        EXPECT_EQ(unit.FPopupTimer, c.timer);
        EXPECT_EQ(unit.HasState(kStateDeath), c.dead);
    }
    TUnitWorld w;
    TQorgPlayerItem& unit = w.StartActor();
    // The popup shows the 4 HP really lost, not the 50 asked for.
    unit.FHp = 5;
    EXPECT_EQ(unit.DamageHpNonLethal(50), 4);
    EXPECT_EQ(unit.FPopupValue, 4);
    EXPECT_EQ(unit.FHp, 1);
}

TEST(TQorgUnitItem, HigherPriorityStatesDriveOutLowerOnes) {
    TUnitWorld w;
    // A new state removes those whose priority is at least 10 lower: against 60, the 50 goes and
    // the 51 stays.
    w.State(2).Priority = 50;
    w.State(3).Priority = 51;
    w.State(4).Priority = 60;
    TQorgPlayerItem& unit = w.StartActor();
    unit.AddState(2);
    unit.AddState(3);
    unit.AddState(4);
    EXPECT_FALSE(unit.HasState(2));
    EXPECT_TRUE(unit.HasState(3));
    EXPECT_TRUE(unit.HasState(4));
    EXPECT_EQ(unit.TopState(), 4);
    w.State(3).Priority = 60; // equal priority: the higher id is on top
    EXPECT_EQ(unit.TopState(), 4);
    // The shown list has to be refreshed by this call; it runs from the top state downwards, with
    // 0 in the unused places.
    unit.UpdateShownStates();
    EXPECT_EQ(unit.FShownStates[0], 4);
    EXPECT_EQ(unit.FShownStates[1], 3);
    EXPECT_EQ(unit.FShownStates[2], 0);
    unit.AddState(kStateDeath); // priority 100 removes everything at 90 or below
    EXPECT_EQ(unit.TopState(), kStateDeath);
    EXPECT_FALSE(unit.HasState(4));
}

TEST(TQorgUnitItem, RestrictionsOfHeldStates) {
    // Restriction 1 stops the unit, and it counts as disabled for good only while the release
    // chance is 0; with 20 it may still recover. Restrictions 2 and 3 let it act, but out of the
    // player's control.
    const struct {
        uint8_t restriction;
        int32_t release;
        bool canAct, enemies, allies, controlled, forGood;
    } cases[] = {
        {0, 0, true, false, false, true, false},    {1, 0, false, false, false, false, true},
        {1, 20, false, false, false, false, false}, {2, 0, true, true, false, false, false},
        {3, 0, true, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "restriction " << int{c.restriction});
        TUnitWorld w;
        w.State(2).Restriction = c.restriction;
        w.State(2).ReleaseChance = c.release;
        TQorgPlayerItem& unit = w.StartActor();
        unit.AddState(2);
        EXPECT_EQ(unit.CanAct(), c.canAct);
        EXPECT_EQ(unit.AttacksEnemiesAtRandom(), c.enemies);
        EXPECT_EQ(unit.AttacksAlliesAtRandom(), c.allies);
        EXPECT_EQ(unit.IsUnderControl(), c.controlled);
        EXPECT_EQ(unit.IsDisabledForGood(), c.forGood);
    }
}

TEST(TQorgUnitItem, AStateThatStopsActionCancelsThePendingOneInBattle) {
    TUnitWorld w;
    w.State(2).Restriction = 1;
    TQorgPlayerItem& unit = w.StartActor();
    w.system.Scene = kBattle;
    // Kind 0 and the acting flag stand for an action under way, so that the cancelling shows as a
    // change.
    unit.FAction.Kind = 0;
    unit.FActing = true;
    unit.AddState(2);
    EXPECT_EQ(unit.FAction.Kind, kActionNone);
    EXPECT_FALSE(unit.FActing);
    // Death also wipes changes made during the battle: the 5 goes back to 0.
    unit.FBattleAttack = 5;
    unit.AddState(kStateDeath);
    EXPECT_EQ(unit.FBattleAttack, 0);
    EXPECT_EQ(unit.FGauge, 0);
}

TEST(TQorgUnitItem, SkillUsabilityByPlaceCostAndStates) {
    struct TCase {
        const char* what;
        uint8_t scene;
        uint8_t type, scope;
        bool affectHp;
        int32_t cost;
        bool restricted; // a held state limits skills of spirit influence 3 and more
        bool teleportOk;
        bool usable;
    };
    // Type 0 is an ordinary skill, 1 a teleport and 3 a switch. The cost of 51 is one more than
    // the 50 SP the unit has.
    const TCase cases[] = {
        {"menu heal", kMenu, 0, 3, true, 0, false, false, true},
        {"menu attack", kMenu, 0, 0, true, 0, false, false, false},
        {"menu ally, no effect", kMenu, 0, 3, false, 0, false, false, false},
        {"battle attack", kBattle, 0, 0, true, 0, false, false, true},
        {"on the field", 0, 0, 3, true, 0, false, false, false},
        {"too costly", kBattle, 0, 0, true, 51, false, false, false},
        {"restricted", kBattle, 0, 0, true, 0, true, false, false},
        {"teleport allowed", kMenu, 1, 0, false, 0, false, true, true},
        {"teleport refused", kMenu, 1, 0, false, 0, false, false, false},
        {"teleport in battle", kBattle, 1, 0, false, 0, false, true, false},
        {"switch in menu", kMenu, 3, 0, false, 0, false, false, true},
        {"switch in battle", kBattle, 3, 0, false, 0, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TUnitWorld w;
        TQorSkillItem& skill = w.Skill(2);
        skill.SkillType = c.type;
        skill.Scope = c.scope;
        skill.AffectHp = c.affectHp;
        skill.SpCost = c.cost;
        // The limit is set up for every row but counts only where the unit holds state 2.
        w.State(2).LimitSpiritSkills = true;
        w.State(2).SpiritSkillLimit = 3;
        // Capturing the row by reference works because the world is rebuilt inside the loop body
        // and goes before the row does.
        w.hooks.TeleportUsable = [&c] { return c.teleportOk; };
        TQorgPlayerItem& unit = w.StartActor();
        if (c.restricted) {
            unit.AddState(2);
        }
        w.system.Scene = c.scene;
        EXPECT_EQ(unit.CanUseSkill(2), c.usable);
    }
    TUnitWorld w;
    TQorgPlayerItem& unit = w.StartActor();
    // Id 0 is answered with false, while 11 raises an error.
    EXPECT_FALSE(unit.CanUseSkill(0));
    EXPECT_THROW(unit.CanUseSkill(11), std::runtime_error);
}

TEST(TQorgUnitItem, PhysicalSkillAttributesNeedTheWeapon) {
    TUnitWorld w;
    TQorSkillItem& slash = w.Skill(2);
    TActorWorld::SetFlag(slash.AttribSet, slash.AttribSetCount, 1);
    // Type 0 ties the attribute to weapons: the skill stays unusable until something equipped
    // carries attribute 1 too.
    w.db.Attribs().ItemById(1).AttribType = 0;
    TQorItemItem& sword = w.Item(1, 1);
    TActorWorld::SetFlag(sword.AttribSet, sword.AttribSetCount, 1);
    TQorgPlayerItem& unit = w.StartActor();
    w.system.Scene = kBattle;
    EXPECT_FALSE(unit.CanUseSkill(2));
    unit.SetEquipmentRaw(0, 1);
    EXPECT_TRUE(unit.CanUseSkill(2));
}

// A rate of 25 on 50 SP gives 12.5, cut to 12. Halving comes afterwards and rounds up, so 7
// becomes 4 and 12 becomes 6; halving the uncut 12.5 upwards would give 7.
TEST(TQorgUnitItem, SpCostByRateAndHalving) {
    TUnitWorld w;
    w.Skill(2).SpCost = 7;
    w.Skill(3).SpCostByRate = 1;
    w.Skill(3).SpCostRate = 25; // of 50 max SP
    TQorItemItem& charm = w.Item(1, 5);
    charm.HalfSpCost = true;
    TQorgPlayerItem& unit = w.StartActor();
    EXPECT_EQ(unit.SkillSpCost(2), 7);
    EXPECT_EQ(unit.SkillSpCost(3), 12);
    unit.SetEquipmentRaw(4, 1);
    EXPECT_EQ(unit.SkillSpCost(2), 4);
    EXPECT_EQ(unit.SkillSpCost(3), 6);
}

TEST(TQorgUnitItem, SkillUsefulnessOnATarget) {
    // A dead target gains only from a skill that treats the death state, and a living one from an
    // HP effect or the cure of a state it holds. A switch skill counts as useful regardless, a
    // teleport does not.
    const struct {
        const char* what;
        uint8_t type, scope;
        bool affectHp, statesHasDeath, targetDead, targetHoldsState;
        bool useful;
    } cases[] = {
        {"attack on the living", 0, 0, true, false, false, false, true},
        {"attack on the dead", 0, 1, true, false, true, false, false},
        {"heal on the living", 0, 3, true, false, false, false, true},
        {"heal on the dead", 0, 3, true, false, true, false, false},
        {"revive on the dead", 0, 3, false, true, true, false, true},
        {"cure of a held state", 0, 3, false, false, false, true, true},
        {"nothing to do", 0, 3, false, false, false, false, false},
        {"switch", 3, 0, false, false, true, false, true},
        {"teleport", 1, 2, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TUnitWorld w;
        TQorSkillItem& skill = w.Skill(2);
        skill.SkillType = c.type;
        skill.Scope = c.scope;
        skill.AffectHp = c.affectHp;
        // State 3 is in the skill's set in every row, so the cure row differs from the row with
        // nothing to do only in what the target holds.
        TActorWorld::SetFlag(skill.StateSet, skill.StateSetCount, 3);
        if (c.statesHasDeath) {
            TActorWorld::SetFlag(skill.StateSet, skill.StateSetCount, kStateDeath);
        }
        TQorgPlayerItem& unit = w.StartActor();
        if (c.targetDead) {
            unit.AddState(kStateDeath);
        }
        if (c.targetHoldsState) {
            unit.AddState(3);
        }
        // The unit is both the user and the target.
        EXPECT_EQ(unit.IsSkillUseful(2, unit), c.useful);
    }
}

TEST(TQorgUnitItem, BattleChangesAndAttributeShiftsStayInBounds) {
    TUnitWorld w;
    w.FlatCurve(1, kStatAttack, 7);
    // Ranks run from 0 for A to 4 for E, and attribute 1 takes the first entry.
    w.Actor(1).AttribRanks = {2, 4, 0};
    w.Actor(1).AttribRankCount = 3;
    TQorgPlayerItem& unit = w.StartActor();
    // The stat stays between half and double its base of 7. Raising by 100 therefore gives 7, up
    // to 14, and lowering by 100 gives -10, down to 4.
    EXPECT_EQ(unit.ChangeBattleStat(kStatAttack, 100), 7);
    EXPECT_EQ(unit.GetAttack(), 14);
    EXPECT_EQ(unit.LowerBattleStat(kStatAttack, 100), -10);
    EXPECT_EQ(unit.GetAttack(), 4); // half of 7, rounded up
    // Maximum HP is no stat that battle changes apply to, so nothing happens.
    EXPECT_EQ(unit.ChangeBattleStat(kStatMaxHp, 5), 0);

    EXPECT_TRUE(unit.RaiseAttributeRank(1));
    // An attribute may move one step from its own rank, so the second raise is refused.
    EXPECT_FALSE(unit.RaiseAttributeRank(1));
    EXPECT_EQ(unit.GetEffectiveAttributeRank(1), 3);
    EXPECT_FALSE(unit.RaiseAttributeRank(2)); // E cannot rise
    EXPECT_FALSE(unit.LowerAttributeRank(3)); // A cannot fall
    EXPECT_TRUE(unit.LowerAttributeRank(2));
    EXPECT_EQ(unit.GetEffectiveAttributeRank(2), 3);
    EXPECT_FALSE(unit.RaiseAttributeRank(9)); // no such attribute

    // Persistence 0 ends a state with the battle, 1 carries it over. Stat changes and attribute
    // shifts are dropped by the same EndBattle call.
    w.State(2).Persistence = 0;
    w.State(3).Persistence = 1;
    unit.AddState(2);
    unit.AddState(3);
    unit.EndBattle();
    EXPECT_EQ(unit.BattleStatChange(kStatAttack), 0);
    EXPECT_EQ(unit.AttributeShift(1), 0);
    EXPECT_FALSE(unit.HasState(2));
    EXPECT_TRUE(unit.HasState(3));
}

// Ids 0, 9 and -3 must neither raise an error nor leave a state behind. With none held, the top
// state is 0 and its name comes from the vocabulary's normal status text.
TEST(TQorgUnitItem, StateIdsOutsideTheTableAreIgnored) {
    TUnitWorld w;
    TQorgPlayerItem& unit = w.StartActor();
    unit.AddState(0);
    unit.AddState(9);
    unit.SetStateTurns(-3, 5);
    EXPECT_EQ(unit.GetStateTurns(9), 0);
    EXPECT_EQ(unit.TopState(), 0);
    w.db.Vocabulary().NormalStatusText = "OK";
    EXPECT_EQ(unit.TopStateName(), "OK");
}

} // namespace
