/*
 * Checks the battle formulas for damage, skill effect, miss and critical chance, then the actions
 * built on them: blows, skills, items, transformation and the automatic choice of an actor. A test
 * fills in database records, calls Begin to set up party and troop, sets a unit's FAction or
 * fields and calls the code. Where a result is random, some tests set a seed, draw the expected
 * numbers themselves, set the seed again and let the code draw, which makes the order of draws
 * part of the check. Others make the outcome certain or accept a range.
 */
#include "game/LGD_BattleAction.h"

#include "base/Helpers.h"
#include "game/ActorWorld.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int32_t kFire = 1;  // a physical attribute
constexpr int32_t kWater = 2; // a magical attribute

// Seeds spread over the whole range: small seeds give nearly the same first draws.
uint32_t Seed(uint32_t i) {
    // The multiplier is odd, so different i give different seeds. The product wraps modulo 2^32,
    // which is well defined for unsigned values.
    return i * 2654435761u;
}

// Two monsters (atk 100, def 40, spi 40, agi 50, 300 HP) against actors of atk, def, spi and
// agi 50 with 500 HP; attribute 1 physical, 2 magical.
struct TDuel : TBattleWorld {
    // AddMember puts monsters into the troop: Foe(0) is monster 1 and Foe(1) is monster 2. The
    // number of actors is given to Begin instead.
    TDuel() {
        AddMember(1);
        AddMember(2);
        db.Attribs().ItemById(kFire).AttribType = 0;
        db.Attribs().ItemById(kWater).AttribType = 1;
    }
    // Item type 1 belongs in equipment slot 0. The armour in these tests follows the same pattern:
    // type 3 in slot 2, type 4 in slot 3.
    TQorItemItem& Weapon(int id) {
        TQorItemItem& weapon = Item(id, 1);
        return weapon;
    }
};

TEST(AttackDamage, RowsFormationsAndAttributes) {
    // Monster attack 100 against actor defence 50: 50 - 12 = 38. Actor attack 50 against
    // monster defence 40: 25 - 10 = 15.
    const struct {
        const char* name;
        bool actorAttacks;
        // Formation 2 swaps the meaning of the rows. Under 3 a front actor is hit as if in the
        // back row, and under 4 a back actor as if in front. A back position takes 75%, so 38
        // becomes 28. An actor striking from the front deals 125%: 15 becomes 18, and 18 x 75% =
        // 13 when the monster counts as back.
        int formation;
        int actorRow;
        // Ranks 0 to 4 stand for A to E, worth 300, 200, 100, 50 and 0 percent here. The physical
        // and the magical rate are multiplied: 15 x 300% x 50% = 22.
        int monsterRankFire, monsterRankWater; // -1: the weapon lacks the attribute
        int32_t expected;
    } cases[] = {
        {"monster on front actor", false, 0, 0, -1, -1, 38},
        {"monster on back actor", false, 0, 1, -1, -1, 28},
        {"back attack, front actor", false, 2, 0, -1, -1, 28},
        {"back attack, back actor", false, 2, 1, -1, -1, 38},
        {"surrounding party", false, 3, 0, -1, -1, 28},
        {"surrounded party", false, 4, 1, -1, -1, 38},
        {"front actor strikes", true, 0, 0, -1, -1, 18},
        {"back actor strikes", true, 0, 1, -1, -1, 15},
        {"back attack: back actor strikes a front monster", true, 2, 1, -1, -1, 13},
        {"surrounding: bonus and reduction", true, 3, 0, -1, -1, 13},
        {"physical A only", true, 0, 1, 0, -1, 45},
        {"magical A only", true, 0, 1, -1, 0, 45},
        {"physical A, magical E", true, 0, 1, 0, 4, 0},
        {"physical A, magical D", true, 0, 1, 0, 3, 22},
        {"physical C, magical B", true, 0, 1, 2, 1, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDuel w;
        TQorItemItem& sword = w.Weapon(1);
        // Both start at rank C, which leaves damage as it is. Entry 0 belongs to attribute 1,
        // entry 1 to attribute 2.
        std::vector<uint8_t> ranks(2, 2);
        if (c.monsterRankFire >= 0) {
            TActorWorld::SetFlag(sword.AttribSet, sword.AttribSetCount, kFire);
            ranks[0] = static_cast<uint8_t>(c.monsterRankFire);
        }
        if (c.monsterRankWater >= 0) {
            TActorWorld::SetFlag(sword.AttribSet, sword.AttribSetCount, kWater);
            ranks[1] = static_cast<uint8_t>(c.monsterRankWater);
        }
        w.Monster(1).AttribRanks = ranks;
        w.Monster(1).AttribRankCount = 2;
        // Records are filled in before Begin; row and equipment belong to the actor that exists in
        // the battle and are set after it.
        w.Begin(1, {.Formation = c.formation});
        TQorgPlayerItem& actor = w.Ally();
        actor.SetEquipmentRaw(0, 1);
        actor.FBattleRow = c.actorRow;
        if (c.actorAttacks) {
            EXPECT_EQ(AttackDamage(actor, w.Foe(), c.formation), c.expected);
        } else {
            EXPECT_EQ(AttackDamage(w.Foe(), actor, c.formation), c.expected);
        }
    }
}

TEST(AttackDamage, NegativeRatesAndMonstersAmongThemselves) {
    TDuel w;
    TQorItemItem& sword = w.Weapon(1);
    TActorWorld::SetFlag(sword.AttribSet, sword.AttribSetCount, kFire);
    TActorWorld::SetFlag(sword.AttribSet, sword.AttribSetCount, kWater);
    // With one rate below 0 the smaller rate counts alone. Multiplying them would give -50%
    // instead of -100%. Fractions are cut towards zero, so -18 x 75% = -13.5 ends as -13.
    w.db.Attribs().ItemById(kFire).RateC = -100;
    w.db.Attribs().ItemById(kWater).RateC = 50;
    w.Begin(1, {.Formation = 3});
    TQorgPlayerItem& actor = w.Ally();
    actor.SetEquipmentRaw(0, 1);
    actor.FBattleRow = 1;
    // min(P, Q) when either is negative: 15 x 125% = 18, x -100% = -18, x 75% = -13.
    EXPECT_EQ(AttackDamage(actor, w.Foe(), 3), -13);
    // Rows never touch a monster hitting a monster: 50 - 10.
    EXPECT_EQ(AttackDamage(w.Foe(0), w.Foe(1), 3), 40);
    // Defence far above attack gives 0, not a negative value.
    w.Monster(2).Defense = 999;
    // The defence was changed after Begin and still counts, so it is read from the record. 50 / 2
    // - 999 / 4 lies far below 0 and is raised to 0.
    EXPECT_EQ(AttackDamage(actor, w.Foe(1), 0), 0);
}

TEST(SkillEffectValue, PowerStatsDefenceAndAttributes) {
    // User: actor with attack and spirit 50. Target: monster 1 (defence, spirit 40) or
    // monster 2 (defence 999).
    const struct {
        const char* name;
        // With attack 50 a physical rate of 10 adds 25, and defence 40 takes 10 away. A magical
        // rate of 20 does the same with spirit, so "all of them" is 10 + 15 + 15 = 40.
        int32_t power, physical, magical;
        // Scopes 0 and 1 subtract defence, scope 3 does not. The target is a monster in that case
        // too, so the skill's scope decides and not the side of the target.
        uint8_t scope;
        bool ignoreDefense;
        int target;
        // The rates multiply here as well: D with B gives 100 x 50% x 200% = 100, where the larger
        // rate alone would give 200.
        int fireRank, waterRank; // -1: not in the skill's set
        int32_t expected;
    } cases[] = {
        {"power only", 100, 0, 0, 0, false, 0, -1, -1, 100},
        {"physical rate less defence", 0, 10, 0, 0, false, 0, -1, -1, 15},
        {"magical rate less spirit", 0, 0, 20, 0, false, 0, -1, -1, 15},
        {"ignores defence", 0, 10, 0, 0, true, 0, -1, -1, 25},
        {"on an ally: no defence", 0, 10, 0, 3, false, 0, -1, -1, 25},
        {"all of them", 10, 10, 20, 1, false, 0, -1, -1, 40},
        {"defence beyond power", 0, 10, 0, 0, false, 1, -1, -1, 0},
        {"physical attribute A", 100, 0, 0, 0, false, 0, 0, -1, 300},
        {"both, magical C", 100, 0, 0, 0, false, 0, 0, 2, 300},
        {"magical E", 100, 0, 0, 0, false, 0, -1, 4, 0},
        {"physical D, magical B", 100, 0, 0, 3, false, 0, 3, 1, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDuel w;
        w.Monster(2).Defense = 999;
        TQorSkillItem& skill = w.Skill(1);
        skill.BasePower = c.power;
        skill.AttackInfluence = c.physical;
        skill.SpiritInfluence = c.magical;
        skill.Scope = c.scope;
        skill.IgnoreDefense = c.ignoreDefense;
        // Without variance the value is exact, so no seed is needed.
        skill.Variance = 0;
        std::vector<uint8_t> ranks(2, 2);
        if (c.fireRank >= 0) {
            TActorWorld::SetFlag(skill.AttribSet, skill.AttribSetCount, kFire);
            ranks[0] = static_cast<uint8_t>(c.fireRank);
        }
        if (c.waterRank >= 0) {
            TActorWorld::SetFlag(skill.AttribSet, skill.AttribSetCount, kWater);
            ranks[1] = static_cast<uint8_t>(c.waterRank);
        }
        w.Monster(1).AttribRanks = ranks;
        w.Monster(1).AttribRankCount = 2;
        w.Begin();
        EXPECT_EQ(SkillEffectValue(w.Ally(), skill, w.Foe(c.target)), c.expected);
        // The overload that takes an id has to find the same record and reach the same value.
        EXPECT_EQ(SkillEffectValue(w.Ally(), 1, w.Foe(c.target)), c.expected);
    }
}

TEST(SkillEffectValue, VarianceDrawsFromTheSeed) {
    TDuel w;
    TQorSkillItem& skill = w.Skill(1);
    skill.BasePower = 100;
    skill.SpiritInfluence = 0;
    skill.Variance = 4; // v = 40: 100 + Random(41) - 20
    w.Begin();
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        SetRandomSeed(Seed(seed));
        // Looks ahead at the draw the call will make once the seed is set back. With r from 0 to
        // 40 the value runs from 80 to 120.
        const int r = Random(41);
        SetRandomSeed(Seed(seed));
        EXPECT_EQ(SkillEffectValue(w.Ally(), skill, w.Foe()), 100 + r - 20);
    }
    // An id that the skill table lacks raises an error instead of giving 0.
    EXPECT_THROW(SkillEffectValue(w.Ally(), 99, w.Foe()), std::runtime_error);
}

TEST(SkillEffectValue, HugeValuesDoNotOverflow) {
    TDuel w;
    TQorSkillItem& skill = w.Skill(1);
    skill.BasePower = INT_MAX;
    skill.AttackInfluence = INT_MAX;
    skill.Variance = 10;
    TActorWorld::SetFlag(skill.AttribSet, skill.AttribSetCount, kFire);
    w.db.Attribs().ItemById(kFire).RateC = INT_MAX;
    w.Begin();
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        // Power, physical rate and attribute rate at INT_MAX go far beyond 32 bits together. A
        // wrapped result can come out negative, which is what the check looks for under several
        // variance draws.
        SetRandomSeed(Seed(seed));
        EXPECT_GE(SkillEffectValue(w.Ally(), skill, w.Foe()), 0);
    }
}

TEST(AttackMissChance, HitRateAgilityEvasionAndRows) {
    const struct {
        const char* name;
        bool actorAttacks;
        int formation;
        int actorRow;
        int actorAgility;
        bool missOften, raisesEvasion, cannotAct, halfHitRate, ignoresEvasion;
        // In percent. The base of 10 grows with the target's agility: 10 x (1 + (100 / 50 - 1) /
        // 2) = 15. Back row and raised evasion add 25 each, so 10 + 25 + 25 = 60. Halving the hit
        // rate turns 90 into 45 and the miss chance into 55. A target that cannot act brings it to
        // 0 in spite of both bonuses.
        double expected;
    } cases[] = {
        {"equal agility", false, 0, 0, 50, false, false, false, false, false, 10},
        {"target twice as fast", false, 0, 0, 100, false, false, false, false, false, 15},
        {"misses often", false, 0, 0, 50, true, false, false, false, false, 30},
        {"back row", false, 0, 1, 50, false, false, false, false, false, 35},
        {"raises evasion and back row", false, 1, 1, 50, false, true, false, false, false, 60},
        {"target cannot act", false, 0, 1, 50, false, true, true, false, false, 0},
        {"hit rate halved by a state", false, 4, 0, 50, false, false, false, true, false, 55},
        {"actor on a front monster in a back attack", true, 2, 0, 50, false, false, false, false,
         false, 35},
        {"actor ignoring evasion", true, 3, 0, 25, false, false, false, false, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDuel w;
        w.Monster(1).MissOften = c.missOften;
        w.FlatCurve(1, kStatAgility, static_cast<uint16_t>(c.actorAgility));
        // Restriction 1 keeps the holder from acting, and state 3 below halves the holder's own
        // hit rate.
        w.State(2).Restriction = 1;
        w.State(3).HitRate = 50;
        TQorItemItem& mail = w.Item(2, 3);
        mail.RaiseEvasion = true;
        w.Weapon(3).IgnoreEvasion = true;
        w.Begin(1, {.Formation = c.formation});
        TQorgPlayerItem& actor = w.Ally();
        actor.FBattleRow = c.actorRow;
        if (c.raisesEvasion) {
            actor.SetEquipmentRaw(2, 2);
        }
        if (c.ignoresEvasion) {
            // Agility 25 against 50 would raise the chance; the weapon's flag keeps it at 10.
            actor.SetEquipmentRaw(0, 3);
        }
        if (c.actorAttacks) {
            if (c.halfHitRate) {
                actor.AddState(3);
            }
            EXPECT_DOUBLE_EQ(AttackMissChance(actor, w.Foe(), c.formation), c.expected);
            continue;
        }
        if (c.cannotAct) {
            actor.AddState(2);
        }
        if (c.halfHitRate) {
            // This state goes on the attacker, whose hit rate it lowers, while the restricting
            // state above goes on the target.
            w.Foe().AddState(3);
        }
        EXPECT_DOUBLE_EQ(AttackMissChance(w.Foe(), actor, c.formation), c.expected);
    }
}

TEST(AttackCriticalChance, FromTheRecordAndNeverAmongTheSameKind) {
    TDuel w;
    w.Monster(1).CriticalEnabled = true;
    // A rate of 30 means one blow in 30, so the chance in percent is 100 / 30, about 3.33.
    w.Monster(1).CriticalRate = 30;
    w.Monster(2).CriticalEnabled = true;
    w.Monster(2).CriticalRate = 0; // a damaged record: no division by zero
    w.Item(2, 4).PreventCritical = true;
    w.Begin(2);
    EXPECT_NEAR(AttackCriticalChance(w.Foe(0), w.Ally(0)), 100.0 / 30, 1e-9);
    EXPECT_EQ(AttackCriticalChance(w.Foe(1), w.Ally(0)), 0);
    // The first monster has a critical rate, but a target of its own kind brings the chance to 0.
    EXPECT_EQ(AttackCriticalChance(w.Foe(0), w.Foe(1)), 0);
    // Item 2 is the type 4 armour from above; its flag cancels the chance for the wearer, while
    // Ally(0) without it is still exposed.
    w.Ally(1).SetEquipmentRaw(3, 2);
    EXPECT_EQ(AttackCriticalChance(w.Foe(0), w.Ally(1)), 0);
}

TEST(TBattleActions, NormalAttackDamageWithAFixedSeed) {
    // Monster attack 100 on actor defence 50: 38 before criticals, charge and variance.
    const struct {
        const char* name;
        bool charged;
        bool critical;
        // A charge doubles 38 to 76 and a critical hit triples it to 114. With both, the result
        // stays at 114 and not 228, although the charge is used up.
        int32_t base;
    } cases[] = {
        {"plain", false, false, 38},
        {"charged", true, false, 76},
        {"critical", false, true, 114},
        {"critical uses up the charge", true, true, 114},
    };
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            TDuel w;
            w.Monster(1).CriticalEnabled = c.critical;
            w.Monster(1).CriticalRate = 1; // 100 percent
            w.Begin();
            TQorgMonsterItem& monster = w.Foe();
            monster.FCharged = c.charged;
            monster.FAction = {
                .Kind = kActionBasic, .SubKind = kBasicAttack, .TargetKind = kTargetOneAlly};
            // The spread is taken from the damage after charge and critical. Base 38 gives v = 15,
            // so a plain hit costs between 38 - 7 and 38 + 8.
            const int32_t v = std::max(1, c.base * 4 / 10);
            SetRandomSeed(Seed(seed));
            // These draws repeat the order inside DoBasic: hit, critical, spread. The critical
            // roll is taken even for a monster without criticals; if it were skipped, the spread
            // would come from the wrong draw.
            const int hitRoll = Random(10000);
            Random(10000); // the critical roll
            const int spread = Random(v + 1);
            SetRandomSeed(Seed(seed));
            const TBattleActionResult result = w.actions->DoBasic(monster);
            ASSERT_EQ(result.Hits.size(), 1u);
            // The roll counts hundredths of a percent, so a chance of 10 means a roll below 1000.
            // A miss still leaves one entry in Hits, which is why its size is checked before this
            // branch.
            if (hitRoll < 1000) { // miss chance 10
                EXPECT_FALSE(result.Hits[0].Hit);
                EXPECT_EQ(w.Ally().FPopupText, w.db.Vocabulary().MissText);
                EXPECT_EQ(w.host.Count(TSoundKind::Evasion), 1);
                continue;
            }
            EXPECT_TRUE(result.Hits[0].Hit);
            EXPECT_EQ(result.Hits[0].Critical, c.critical);
            EXPECT_EQ(result.Hits[0].HpLost, c.base + spread - v / 2);
            EXPECT_FALSE(monster.FCharged);
            EXPECT_EQ(w.host.screenFlashes.size(), c.critical ? 1u : 0u);
            EXPECT_EQ(w.Ally().FPopupTimer, kPopupTimerNumber);
            EXPECT_EQ(w.Ally().FPose, kPoseDamage);
        }
    }
}

TEST(TBattleActions, AvoidingTargetsAlwaysMissAndHelplessOnesAreAlwaysHit) {
    TDuel w;
    w.State(2).EvadeAttacks = true;
    w.State(3).Restriction = 1;
    w.Begin(2);
    w.Ally(0).AddState(2);
    w.Ally(1).AddState(3);
    TQorgMonsterItem& monster = w.Foe();
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(Seed(seed));
        for (int target = 0; target < 2; ++target) {
            // HP is filled up before each blow. Otherwise a target could die during the 40 rounds,
            // and the attack would move on to the other one.
            w.Ally(target).FHp = 500;
            monster.FAction = {.Kind = kActionBasic,
                               .SubKind = kBasicAttack,
                               .TargetKind = kTargetOneAlly,
                               .TargetIndex = target};
            const TBattleActionResult result = w.actions->DoBasic(monster);
            ASSERT_EQ(result.Hits.size(), 1u);
            // Target 0 holds the evading state and target 1 the one that keeps it from acting, so
            // the outcome must not depend on the seed.
            EXPECT_EQ(result.Hits[0].Hit, target == 1) << "seed " << seed;
        }
    }
}

TEST(TBattleActions, ApplyDamageGuardsCapsAndWakes) {
    const struct {
        const char* name;
        int32_t damage;
        bool defends, strongGuard;
        int chance;
        // Read for a monster that does not defend. For a defending one the expected loss is worked
        // out below as the capped damage divided by 2.
        int32_t lost;
    } cases[] = {
        {"plain", 100, false, false, 100, 100},
        {"defending", 100, true, false, 100, 50},
        {"defending with strong guard: two truncating halvings", 103, true, true, 100, 25},
        {"strong guard alone does nothing", 100, false, true, 100, 100},
        {"capped per hit", 50000, false, false, 100, 9999},
        {"negative damage heals", -40, false, false, 100, -40},
        {"chance 0", 100, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDuel w;
        // HP far above the cap, so a hit of 9999 cannot kill the target and is not limited by the
        // HP it has left.
        w.Monster(1).MaxHp = 99999;
        w.Begin();
        TQorgMonsterItem& target = w.Foe();
        target.FHp = 50000;
        if (c.defends) {
            target.FAction = {.Kind = kActionBasic, .SubKind = kBasicDefend};
        }
        // Monsters have no strong guard of their own; an actor shows the halving instead.
        TQorgPlayerItem& actor = w.Ally();
        actor.FStrongGuard = c.strongGuard;
        actor.FHp = 400;
        actor.FAction = target.FAction;
        // At most 300, so that the actor survives with its 400 HP, and at least -99, so that a
        // heal stays below the 100 HP missing from its maximum of 500.
        const int32_t actorDamage = std::max(-99, std::min(c.damage, 300));
        // The last two arguments are the chance in percent and the physical rate. With chance 0
        // the call returns false and HP stays as it was.
        EXPECT_EQ(w.actions->ApplyDamage(target, c.damage, kPopupTimerNumber, c.chance, 0),
                  c.chance > 0);
        EXPECT_EQ(50000 - target.FHp, c.defends ? std::min(c.damage, 9999) / 2 : c.lost);
        w.actions->ApplyDamage(actor, actorDamage, kPopupTimerNumber, c.chance, 0);
        int32_t expected = c.chance > 0 ? actorDamage : 0;
        if (c.defends) {
            // Strong guard halves a second time, and only for a defender: 103 / 2 = 51, then 51 /
            // 2 = 25.
            expected = c.strongGuard ? actorDamage / 2 / 2 : actorDamage / 2;
        }
        EXPECT_EQ(400 - actor.FHp, std::max(expected, -100)); // the heal stops at max HP
    }
}

TEST(TBattleActions, DamageKillsAndMayReleaseStates) {
    TDuel w;
    w.State(2).DamageReleaseChance = 100;
    w.Begin(1);
    TQorgMonsterItem& monster = w.Foe();
    monster.AddState(2);
    w.actions->ApplyDamage(monster, 1, kPopupTimerNumber, 100, 0);
    EXPECT_TRUE(monster.HasState(2)); // physical rate 0: damage never wakes
    // The same blow with a physical rate of 10 lets the state's release chance of 100 take effect.
    w.actions->ApplyDamage(monster, 1, kPopupTimerNumber, 100, 10);
    EXPECT_FALSE(monster.HasState(2));
    EXPECT_EQ(monster.FBlinkTimer, kMonsterBlinkFrames);
    w.actions->ApplyDamage(monster, 5000, kPopupTimerNumber, 100, 10);
    EXPECT_FALSE(monster.IsAlive());
    EXPECT_EQ(monster.FFadeTimer, kMonsterFadeFrames);
    EXPECT_EQ(w.host.Count(TSoundKind::EnemyDeath), 1);
    // All three blows play the damage sound, the deadly one in addition to the death sound.
    EXPECT_EQ(w.host.Count(TSoundKind::EnemyDamage), 3);
}

TEST(TBattleActions, HealAndStatChangesAreCapped) {
    TDuel w;
    w.Begin(1);
    TQorgPlayerItem& actor = w.Ally();
    actor.FHp = 1;
    EXPECT_TRUE(w.actions->ApplyHeal(actor, 20000));
    EXPECT_EQ(actor.FHp, 500);
    // The result tells whether HP went up, so healing by 0 gives false, and so does healing a dead
    // target.
    EXPECT_FALSE(w.actions->ApplyHeal(actor, 0));
    actor.AddState(kStateDeath);
    EXPECT_FALSE(w.actions->ApplyHeal(actor, 100));
    EXPECT_EQ(actor.FHp, 0);
    TQorgMonsterItem& monster = w.Foe();
    monster.FSp = 100;
    EXPECT_TRUE(w.actions->ApplyStatLoss(monster, kStatSp, 30));
    EXPECT_EQ(monster.FSp, 70);
    EXPECT_TRUE(w.actions->ApplyStatGain(monster, kStatSp, 5000));
    EXPECT_EQ(monster.FSp, 100);
    EXPECT_FALSE(w.actions->ApplyStatGain(monster, kStatSp, 5)); // nothing changed
    EXPECT_TRUE(w.actions->ApplyStatGain(monster, kStatAttack, 5000));
    // FBattleAttack holds the change and not the total. A gain of 5000 is cut to the base value,
    // so attack reaches 200 from a base of 100.
    EXPECT_EQ(monster.FBattleAttack, monster.GetBaseAttack()); // at most double
    EXPECT_FALSE(w.actions->ApplyStatLoss(monster, 7, 10));    // no such stat
}

TEST(TBattleActions, InflictStateRollsChanceRankAndGuard) {
    const struct {
        const char* name;
        int chance;
        uint8_t rank; // of the target for state 2
        int guard;    // armour against state 2
    } cases[] = {
        {"certain", 100, 0, 0},   {"rank E never", 100, 4, 0}, {"rank C", 80, 2, 0},
        {"guard 50", 100, 0, 50}, {"all of them", 50, 1, 25},  {"full guard", 100, 0, 100},
    };
    for (const auto& c : cases) {
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            TDuel w;
            // Entry 0 is the rank for state 1 and entry 1 the rank for state 2, so c.rank applies
            // to the state under test.
            w.db.Players().ItemById(1).StateRanks = {1, c.rank};
            w.db.Players().ItemById(1).StateRankCount = 2;
            TQorItemItem& helmet = w.Item(2, 4);
            TActorWorld::SetFlag(helmet.StateSet, helmet.StateSetCount, 2);
            helmet.StateChance = c.guard;
            w.Begin(1);
            TQorgPlayerItem& actor = w.Ally();
            actor.SetEquipmentRaw(3, 2);
            // Confirms that the helmet counts before anything is rolled. Without it a failed setup
            // would look like a fault in the rolls.
            ASSERT_EQ(actor.GetArmorStateGuard(2), c.guard);
            const int rate = w.State(2).RateFor(actor.GetStateRank(2));
            SetRandomSeed(Seed(seed));
            const bool first = Random(100) < c.chance;
            // The chance enters both rolls. For "all of them" the first draw must be below 50 and
            // the second below 50 x rate x 75%, cut to a whole number after each division. A full
            // guard brings the second limit to 0, so no draw can pass.
            const bool second = Random(100) < c.chance * rate / 100 * (100 - c.guard) / 100;
            SetRandomSeed(Seed(seed));
            EXPECT_EQ(w.actions->InflictState(actor, 2, c.chance), first && second);
            EXPECT_EQ(actor.HasState(2), first && second);
        }
    }
}

TEST(TBattleActions, InflictingAHeldStateSucceedsAndCuringRemovesIt) {
    TDuel w;
    w.Begin(1);
    TQorgMonsterItem& monster = w.Foe();
    monster.AddState(2);
    // Trying to inflict a state that is already held reports success. Curing is different: it
    // returns false below once the state is gone.
    EXPECT_TRUE(w.actions->InflictState(monster, 2, 100));
    EXPECT_FALSE(w.actions->CureState(monster, 2, 0));
    EXPECT_TRUE(monster.HasState(2));
    EXPECT_TRUE(w.actions->CureState(monster, 2, 100));
    EXPECT_FALSE(monster.HasState(2));
    EXPECT_FALSE(w.actions->CureState(monster, 2, 100));
    EXPECT_FALSE(w.actions->InflictState(monster, 99, 100)); // a state the table lacks
    // Death by a state makes a monster fade out.
    w.Monster(1).StateRanks = {0};
    // One entry covers state 1 alone. It is rank A for death, so that the chance of 100 is not
    // reduced by a poor rank.
    w.Monster(1).StateRankCount = 1;
    EXPECT_TRUE(w.actions->InflictState(monster, kStateDeath, 100));
    EXPECT_EQ(monster.FFadeTimer, kMonsterFadeFrames);
}

// Skills.

struct TSkillDuel : TDuel {
    // Sets up a skill with a known result: its power alone, without stats or variance, on the HP
    // of one enemy. The returned reference lets a test change single fields afterwards.
    TQorSkillItem& Damage(int id, int32_t power) {
        TQorSkillItem& s = Skill(id);
        s.BasePower = power;
        s.AttackInfluence = 0;
        s.SpiritInfluence = 0;
        s.Variance = 0;
        s.AffectHp = true;
        s.Scope = 0;
        return s;
    }
    // Replaces the whole FAction, so nothing is left from an earlier use. Target kinds name a side
    // and not a relation to the user: kTargetOneAlly is a party member even when a monster acts.
    TBattleActionResult Use(TQorgUnitItem& user, int32_t skill, uint8_t kind, int index = 0) {
        user.FAction = {
            .Kind = kActionSkill, .Id = skill, .TargetKind = kind, .TargetIndex = index};
        return actions->DoSkill(user);
    }
};

TEST(TBattleActions, SkillDamageHealAndAbsorb) {
    TSkillDuel w;
    w.Damage(1, 120);
    w.Damage(2, 100).Scope = 3; // heal one ally
    w.Damage(3, 100).Absorb = true;
    TQorSkillItem& drain = w.Damage(4, 50);
    drain.Absorb = true;
    drain.AffectHp = false;
    drain.AffectSp = true;
    w.Skill(1).Name = "Bolt";
    w.Begin(2);
    TQorgPlayerItem& caster = w.Ally(0);

    TBattleActionResult r = w.Use(caster, 1, kTargetOneEnemy);
    EXPECT_EQ(r.Lines, std::vector<std::string>{"Bolt"});
    EXPECT_EQ(w.host.shown, std::vector<std::string>{"0:Bolt"});
    EXPECT_EQ(r.AnimationId, w.Skill(1).AnimationId);
    ASSERT_EQ(r.Hits.size(), 1u);
    EXPECT_EQ(r.Hits[0].Target, &w.Foe());
    EXPECT_EQ(r.Hits[0].HpLost, 120);

    w.Ally(1).FHp = 300;
    r = w.Use(caster, 2, kTargetOneAlly, 1);
    EXPECT_EQ(w.Ally(1).FHp, 400);

    caster.FHp = 100;
    w.Foe().FHp = 60; // absorbing stops at the target's HP
    // Power 100 meets 60 HP, so the caster gains 60 and ends at 160, not 200.
    r = w.Use(caster, 3, kTargetOneEnemy);
    EXPECT_FALSE(w.Foe().IsAlive());
    EXPECT_EQ(caster.FHp, 160);

    w.Foe(1).FSp = 30;
    caster.FSp = 10;
    // With AffectSp in place of AffectHp the drain works on SP and is again limited by what the
    // target has: 30 of the 50 points, giving 10 + 30 = 40.
    r = w.Use(caster, 4, kTargetOneEnemy, 1);
    EXPECT_EQ(w.Foe(1).FSp, 0);
    EXPECT_EQ(caster.FSp, 40);
}

TEST(TBattleActions, SkillOnADeadTargetMovesToTheFirstAliveOne) {
    TSkillDuel w;
    w.Damage(1, 10);
    w.Begin(1);
    w.Foe(0).AddState(kStateDeath);
    TBattleActionResult r = w.Use(w.Ally(), 1, kTargetOneEnemy, 0);
    ASSERT_EQ(r.Hits.size(), 1u);
    EXPECT_EQ(r.Hits[0].Target, &w.Foe(1));
    w.Foe(1).AddState(kStateDeath);
    r = w.Use(w.Ally(), 1, kTargetOneEnemy, 0);
    EXPECT_TRUE(r.Hits.empty());
    EXPECT_EQ(r.AnimationId, 0); // nobody to show it on
}

TEST(TBattleActions, SkillStatesInflictCureAndRevive) {
    const struct {
        const char* name;
        uint8_t scope;
        int32_t flag; // the state-effect flag reverses inflict and cure
        bool targetHasState, expectHeld;
    } cases[] = {
        {"offensive inflicts", 0, 0, false, true},
        {"offensive with the flag cures", 0, 1, true, false},
        {"ally cures", 3, 0, true, false},
        {"ally with the flag inflicts", 3, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSkillDuel w;
        TQorSkillItem& s = w.Damage(1, 0);
        s.AffectHp = false;
        s.Scope = c.scope;
        s.InflictStates = c.flag;
        TActorWorld::SetFlag(s.StateSet, s.StateSetCount, 2);
        // Rank A for state 2, so the inflicting cases do not fail because of the monster's rank.
        w.Monster(1).StateRanks = {1, 0};
        w.Monster(1).StateRankCount = 2;
        w.Begin(1);
        TQorgMonsterItem& monster = w.Foe();
        if (c.targetHasState) {
            monster.AddState(2);
        }
        // The target is the monster: an actor's enemy, or the monster's own ally.
        if (c.scope <= 1) {
            w.Use(w.Ally(), 1, kTargetOneEnemy, 0);
        } else {
            // kTargetOneEnemy means the monster side here as well, so with index 0 the monster
            // aims at itself.
            w.Use(monster, 1, kTargetOneEnemy, 0);
        }
        EXPECT_EQ(monster.HasState(2), c.expectHeld);
    }

    TSkillDuel w;
    TQorSkillItem& revive = w.Damage(1, 100);
    revive.Scope = 3;
    TActorWorld::SetFlag(revive.StateSet, revive.StateSetCount, kStateDeath);
    TQorSkillItem& raise = w.Damage(2, 50);
    raise.Scope = 3;
    // Without AffectHp a reviving skill takes its power as a percentage of max HP, so 50 restores
    // 250 of 500 HP and not 50 points.
    raise.AffectHp = false;
    TActorWorld::SetFlag(raise.StateSet, raise.StateSetCount, kStateDeath);
    w.Begin(2);
    w.Ally(1).AddState(kStateDeath);
    TBattleActionResult r = w.Use(w.Ally(0), 1, kTargetOneAlly, 1);
    EXPECT_EQ(w.Ally(1).FHp, 100); // revived at 1, then healed by 100 - 1
    ASSERT_EQ(r.Hits.size(), 1u);
    EXPECT_TRUE(r.Hits[0].Revived);
    w.Ally(1).AddState(kStateDeath);
    w.Use(w.Ally(0), 2, kTargetOneAlly, 1);
    EXPECT_EQ(w.Ally(1).FHp, 250); // 1 + 50% of 500 - 1
}

TEST(TBattleActions, AFailedSkillShowsTheMissWord) {
    TSkillDuel w;
    // With hit rate 0 the failure is certain and no seed is needed. FailureKind 3 makes the popup
    // show the vocabulary's miss text.
    w.Damage(1, 10).HitRate = 0;
    w.Skill(1).FailureKind = 3;
    w.db.Vocabulary().MissText = "Miss";
    w.Begin(1);
    w.Use(w.Ally(), 1, kTargetOneEnemy);
    EXPECT_EQ(w.Foe().FHp, 300);
    EXPECT_EQ(w.Foe().FPopupText, "Miss");
    EXPECT_EQ(w.Foe().FPopupTimer, kPopupTimerText);
    EXPECT_EQ(w.host.Count(TSoundKind::Evasion), 1);
}

TEST(TBattleActions, ReflectedSkillsHitTheMonsterSide) {
    TSkillDuel w;
    w.Damage(1, 50);
    w.Damage(2, 20).Scope = 1;
    w.State(2).ReflectSkills = true;
    w.Begin(2);
    w.Ally(0).AddState(2);
    TQorgMonsterItem& caster = w.Foe(0);
    TBattleActionResult r = w.Use(caster, 1, kTargetOneAlly, 0);
    EXPECT_TRUE(r.Reflected);
    EXPECT_EQ(caster.FHp, 250);
    EXPECT_EQ(w.Ally(0).FHp, 500);
    r = w.Use(caster, 2, kTargetAllAllies, 0);
    // Member 1 does not reflect and is still spared: one reflecting member among the targets sends
    // the whole skill back, and both monsters lose 20.
    EXPECT_EQ(caster.FHp, 230);
    EXPECT_EQ(w.Foe(1).FHp, 280);
    EXPECT_EQ(w.Ally(1).FHp, 500);
    // Aimed at a member that does not reflect, the effect stays on the party.
    r = w.Use(caster, 1, kTargetOneAlly, 1);
    EXPECT_FALSE(r.Reflected);
    EXPECT_EQ(w.Ally(1).FHp, 450);
}

TEST(TBattleActions, MonstersPaySpWhenTheirSkillStarts) {
    TSkillDuel w;
    w.Damage(1, 10).SpCost = 7;
    TQorSkillItem& flip = w.Skill(2);
    flip.SkillType = 3;
    flip.SwitchId = 4;
    w.Begin(1);
    w.Use(w.Foe(), 1, kTargetOneAlly);
    // 100 SP less the cost of 7.
    EXPECT_EQ(w.Foe().FSp, 93);
    // Skill type 3 turns on the switch named in its record and works without a target.
    w.Use(w.Ally(), 2, 0);
    EXPECT_EQ(w.system.GetSwitch(4), 1);
}

// Basic actions.

TEST(TBattleActions, BasicActionsOfMonstersAndActors) {
    TDuel w;
    w.Begin(2);
    TQorgMonsterItem& monster = w.Foe();
    // Runs through Execute and not DoBasic, because Execute also handles the switches stored in
    // the action, which the end of this test relies on.
    const auto act = [&](TQorgUnitItem& unit, uint8_t basic) {
        unit.FAction = {.Kind = kActionBasic, .SubKind = basic};
        return w.actions->Execute(unit);
    };
    TBattleActionResult r = act(monster, kBasicDefend);
    EXPECT_EQ(r.Lines, std::vector<std::string>{kMsgBasicDefend});
    act(monster, kBasicCharge);
    EXPECT_TRUE(monster.FCharged);
    r = act(monster, kBasicObserve);
    EXPECT_EQ(r.Lines, std::vector<std::string>{kMsgBasicObserve});
    act(w.Ally(), kBasicDefend);
    EXPECT_EQ(w.Ally().FPose, kPoseDefend);
    act(w.Ally(), kBasicNothing);
    EXPECT_EQ(w.Ally().FPose, kPoseNothing);
    act(w.Ally(), kBasicChangeRow);
    EXPECT_EQ(w.Ally().FBattleRow, 1);
    EXPECT_EQ(w.Ally().FPose, kPoseChangeRow);
    r = act(w.Ally(), kBasicEscape);
    EXPECT_FALSE(r.Escaped);
    // A failed escape rewrites the stored action, so the actor now counts as doing nothing.
    EXPECT_EQ(w.Ally().FAction.SubKind, kBasicNothing);
    EXPECT_EQ(w.Ally().FPose, kPoseEscapeFailed);
    // Whether the party gets away is decided by the host, so the second attempt succeeds with the
    // same actor and action.
    w.host.escapes = true;
    EXPECT_TRUE(act(w.Ally(), kBasicEscape).Escaped);
    // The action's switches after it.
    monster.FAction = {.Kind = kActionBasic, .SubKind = kBasicObserve};
    // The values have to be set after the assignment above, which replaces the whole action.
    monster.FAction.Values[kActionSwitchOn] = 3;
    monster.FAction.Values[kActionSwitchOff] = 5;
    w.system.SetSwitch(5, 1);
    w.actions->Execute(monster);
    EXPECT_EQ(w.system.GetSwitch(3), 1);
    EXPECT_EQ(w.system.GetSwitch(5), 0);
}

TEST(TBattleActions, MonstersFleeUnlessSurrounded) {
    for (int formation : {0, 3}) {
        SCOPED_TRACE(formation);
        TDuel w;
        w.db.Battle().PlacementMode = 1;
        w.Begin(2, {.Formation = formation});
        // Makes sure that Begin kept the requested formation; otherwise both rounds might test the
        // same case.
        ASSERT_EQ(w.monsters->Formation(), formation);
        TQorgMonsterItem& monster = w.Foe();
        monster.FAction = {.Kind = kActionBasic, .SubKind = kBasicEscape};
        const TBattleActionResult r = w.actions->DoBasic(monster);
        EXPECT_EQ(r.Lines, std::vector<std::string>{kMsgBasicEscape});
        // Under formation 3 the monster stays present, gets no leave timer and has its action
        // changed to doing nothing.
        EXPECT_EQ(monster.FPresent, formation == 3);
        EXPECT_EQ(monster.FLeaveTimer, formation != 3 ? kMonsterEscapeFrames : 0);
        EXPECT_EQ(monster.FAction.SubKind, formation != 3 ? kBasicEscape : kBasicNothing);
    }
}

TEST(TBattleActions, SelfDestructLeavesBeforeTheBlast) {
    // The plain world instead of TDuel: with a single monster in the troop, its leaving brings the
    // count of living ones to 0.
    TBattleWorld w;
    w.AddMember(1);
    w.Begin(2);
    TQorgMonsterItem& monster = w.Foe();
    monster.FAction = {
        .Kind = kActionBasic, .SubKind = kBasicSelfDestruct, .TargetKind = kTargetAllAllies};
    // A dead member among the targets. The blast passes it over, so one hit is expected although
    // the action names the whole party.
    w.Ally(1).AddState(kStateDeath);
    SetRandomSeed(7);
    const TBattleActionResult r = w.actions->DoBasic(monster);
    EXPECT_FALSE(monster.FPresent);
    EXPECT_EQ(w.monsters->AliveCount(), 0); // the troop is beaten once the blast is over
    EXPECT_EQ(monster.FLeaveTimer, kMonsterSelfDestructFrames);
    // 100 - 50 div 2 = 75 with the variance of attacks: v = 30.
    ASSERT_EQ(r.Hits.size(), 1u);
    EXPECT_GE(r.Hits[0].HpLost, 75 - 15);
    EXPECT_LE(r.Hits[0].HpLost, 75 + 15);
    EXPECT_EQ(w.Ally(1).FHp, 0);
}

TEST(TBattleActions, AttacksOnTheDeadMoveOnOrAreDropped) {
    TDuel w;
    w.Begin(2);
    TQorgMonsterItem& monster = w.Foe();
    w.Ally(0).AddState(kStateDeath);
    monster.FAction = {.Kind = kActionBasic,
                       .SubKind = kBasicAttack,
                       .TargetKind = kTargetOneAlly,
                       .TargetIndex = 0};
    // No seed is needed, as the entry in Hits names its target whether the blow lands or misses.
    TBattleActionResult r = w.actions->DoBasic(monster);
    ASSERT_EQ(r.Hits.size(), 1u);
    EXPECT_EQ(r.Hits[0].Target, &w.Ally(1));
    w.Ally(1).AddState(kStateDeath);
    r = w.actions->DoBasic(monster);
    EXPECT_TRUE(r.Hits.empty());
    monster.FAction.TargetIndex = 77; // outside the party
    EXPECT_TRUE(w.actions->DoBasic(monster).Hits.empty());
}

TEST(TBattleActions, DoubleAttackStrikesTwice) {
    TDuel w;
    w.Monster(1).Attack = 60; // 30 - 12 = 18 per hit, far below the actor's HP
    w.Begin(1);
    TQorgMonsterItem& monster = w.Foe();
    monster.FAction = {
        .Kind = kActionBasic, .SubKind = kBasicDoubleAttack, .TargetKind = kTargetOneAlly};
    w.State(2).Restriction = 1; // helpless: every strike hits
    w.Ally().AddState(2);
    SetRandomSeed(3);
    const TBattleActionResult r = w.actions->DoBasic(monster);
    EXPECT_EQ(r.Lines, std::vector<std::string>{kMsgBasicDoubleAttack});
    // Both strikes are added up in one entry. With v = 18 x 4 / 10 = 7 a strike costs 15 to 22 HP,
    // so the sum lies between 30 and 44.
    EXPECT_GE(r.Hits[0].HpLost, 2 * (18 - 3));
    EXPECT_LE(r.Hits[0].HpLost, 2 * (18 + 4));
}

// Transformation and items.

TEST(TBattleActions, TransformationKeepsHpAndSpWithinTheNewMaxima) {
    TDuel w;
    // Max HP is below the 250 the monster will have and max SP above its 60, so HP has to be cut
    // to 100 while SP stays.
    w.Monster(3).MaxHp = 100;
    w.Monster(3).MaxSp = 500;
    w.Monster(3).Name = "Dragon";
    w.Begin();
    TQorgMonsterItem& monster = w.Foe();
    monster.FHp = 250;
    monster.FSp = 60;
    monster.FAction = {.Kind = kActionTransform};
    monster.FAction.Values[kActionTransformId] = 3;
    w.actions->Execute(monster);
    EXPECT_EQ(monster.FMonsterId, 3);
    EXPECT_EQ(monster.GetName(), "Dragon");
    EXPECT_EQ(monster.FHp, 100);
    EXPECT_EQ(monster.FSp, 60);
    EXPECT_EQ(monster.FFlashTimer, 20);
    // The rest of the stored action is kept, so Execute tries to transform again, this time into a
    // monster that the table lacks.
    monster.FAction.Values[kActionTransformId] = 99;
    EXPECT_THROW(w.actions->Execute(monster), std::runtime_error);
}

TEST(TBattleActions, ItemsHealReviveAndSwitch) {
    TSkillDuel w;
    TQorItemItem& potion = w.Item(1, 6);
    potion.Name = "Potion";
    potion.RecoverHpRate = 10;
    potion.RecoverHp = 20; // 50 + 20 of 500
    potion.Uses = 1;
    TQorItemItem& feather = w.Item(2, 6);
    feather.DeadOnly = true;
    feather.RecoverHpRate = 0;
    feather.RecoverHp = 30;
    TActorWorld::SetFlag(feather.StateSet, feather.StateSetCount, kStateDeath);
    TQorItemItem& lever = w.Item(3, 10);
    lever.SwitchId = 6;
    TQorItemItem& rod = w.Item(4, 9);
    // Item type 9 casts the skill named here, and type 10 above turns on a switch.
    rod.SkillId = 1;
    w.Damage(1, 40).SpCost = 10;
    w.Begin(2);
    w.party->AddItem(1, 2);
    w.party->AddItem(2, 1);
    w.party->AddItem(3, 1);
    w.party->AddItem(4, 1);
    TQorgPlayerItem& user = w.Ally(0);
    const auto use = [&](int32_t item, uint8_t kind, int index) {
        user.FAction = {.Kind = kActionItem, .Id = item, .TargetKind = kind, .TargetIndex = index};
        return w.actions->Execute(user);
    };
    w.Ally(1).FHp = 100;
    TBattleActionResult r = use(1, kTargetOneAlly, 1);
    EXPECT_EQ(r.Lines, std::vector<std::string>{"Potion"});
    EXPECT_EQ(w.Ally(1).FHp, 170);
    // One of the two potions is used up, because Uses is 1.
    EXPECT_EQ(w.party->ItemCount(1), 1);
    EXPECT_EQ(user.FPose, kPoseItem);
    use(2, kTargetOneAlly, 1); // only revives: the living member is left alone
    EXPECT_EQ(w.Ally(1).FHp, 170);
    w.Ally(1).AddState(kStateDeath);
    use(2, kTargetOneAlly, 1);
    EXPECT_EQ(w.Ally(1).FHp, 30); // 1 + 30 - 1
    use(3, 0, 0);
    EXPECT_EQ(w.system.GetSwitch(6), 1);
    r = use(4, kTargetOneEnemy, 0); // the skill's effect only: no SP paid
    EXPECT_EQ(w.Foe().FHp, 260);
    EXPECT_EQ(user.FSp, 100);
}

// The automatic choice of actors.

TEST(ChooseActorAutoAction, AttacksTheMonsterItWouldHurtMost) {
    TDuel w;
    w.Begin(1);
    w.Foe(1).FHp = 10; // 15 damage finishes it: value 1.5
    // The other monster would lose about 15 of 300 HP, a far lower value, so the random part of
    // the choice must not tip it under any of these seeds.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetRandomSeed(Seed(seed));
        w.Ally().ChooseAutoAction();
        EXPECT_EQ(w.Ally().FAction.Kind, kActionBasic);
        EXPECT_EQ(w.Ally().FAction.TargetKind, kTargetOneEnemy);
        EXPECT_EQ(w.Ally().FAction.TargetIndex, 1);
    }
}

TEST(ChooseActorAutoAction, PrefersAStrongSkillAndHealsTheHurt) {
    TSkillDuel w;
    // Kills both monsters of 300 HP at once, which should outweigh a normal attack by far.
    w.Damage(1, 1000).Scope = 1;
    w.Begin(2);
    TQorgPlayerItem& actor = w.Ally(0);
    actor.LearnSkill(1);
    SetRandomSeed(5);
    actor.ChooseAutoAction();
    EXPECT_EQ(actor.FAction.Kind, kActionSkill);
    EXPECT_EQ(actor.FAction.Id, 1);
    EXPECT_EQ(actor.FAction.TargetKind, kTargetAllEnemies);

    actor.ForgetSkill(1);
    // The strong skill was forgotten first, so it cannot compete with this heal.
    w.Damage(2, 400).Scope = 3;
    actor.LearnSkill(2);
    // Member 1 lacks 450 HP and the caster none, so a heal has something to restore at index 1
    // alone.
    w.Ally(1).FHp = 50;
    w.Foe(0).AddState(kStateDeath); // nothing left to attack: the heal wins whatever the draw
    w.Foe(1).AddState(kStateDeath);
    SetRandomSeed(5);
    actor.ChooseAutoAction();
    EXPECT_EQ(actor.FAction.Kind, kActionSkill);
    EXPECT_EQ(actor.FAction.TargetKind, kTargetOneAlly);
    EXPECT_EQ(actor.FAction.TargetIndex, 1);

    // Random-attack and helpless states decide without scores.
    w.State(2).Restriction = 1;
    actor.AddState(2);
    // The heal is still known and member 1 is still hurt, yet a helpless actor gets no action.
    actor.ChooseAutoAction();
    EXPECT_EQ(actor.FAction.Kind, kActionNone);
}

} // namespace
