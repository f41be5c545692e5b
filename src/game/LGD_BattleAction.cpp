/*
 * Carries out the action a battler has chosen and picks an action for an actor who fights on its
 * own. Execute branches on FAction.Kind to a Do method, which opens a TResultScope so that Note,
 * Say and Settle have a result to write into. The Do methods find units through Targets or Side
 * and change them mostly through the Apply, InflictState and CureState primitives, which roll
 * their own chance. The host is told along the way what to show, play and wait for. Free functions
 * work out damage, hit and effect values without changing any unit, so ChooseActorAutoAction
 * weighs its options with the formulas that the real action uses.
 */
#include "game/LGD_BattleAction.h"

#include "base/Helpers.h"
#include "data/DataBaseObj.h"
#include "game/LGD_Monster.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Limit of one application of damage or healing, not of the formulas: a critical or a spread may
// go above it until ApplyDamage or ApplyHeal cuts it.
constexpr int32_t kDamageCap = 9999;
constexpr int32_t kStatCap = 999;
constexpr int64_t kAttackVariance = 4;  // tenths of the damage
constexpr int kAttackPhysicalRate = 10; // damage always may wake a normal attack's target
constexpr int kRowEvasionBonus = 25;
constexpr int kRowDamageBonus = 125;    // percent
constexpr int kRowDamageReduction = 75; // percent
constexpr int kCriticalFactor = 3;
constexpr int kChargeFactor = 2;
constexpr int kCriticalFlashStrength = 20;
constexpr int kCriticalFlashFrames = 8;
constexpr int kCriticalFlashLevel = 28;
constexpr int kTransformFlashStrength = 31;
constexpr int kTransformFlashFrames = 20;
constexpr uint8_t kItemMedicine = 6;
constexpr uint8_t kItemSpecial = 9;
constexpr uint8_t kItemSwitch = 10;
constexpr uint8_t kSkillSwitch = 3;
// A skill with this failure kind sets its hit chance against the target's agility when aimed at
// enemies, and plays the evasion sound when nothing of it takes effect.
constexpr int32_t kFailureEvadable = 3;

// Saturates instead of wrapping, so a huge product of damage and rates keeps its sign.
int32_t ToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// value + Random(v + 1) - v div 2 with v = max(1, value x tenths div 10).
int32_t Spread(int32_t value, int64_t tenths) {
    // With value 50 and 4 tenths, v is 20 and the result runs from 40 to 60. A value of 1 still
    // gets v = 1 and gives 1 or 2. The upper limit keeps v + 1 within int for Random.
    const int64_t v =
        std::min<int64_t>(std::max<int64_t>(1, int64_t{value} * tenths / 10), INT_MAX - 1);
    return ToInt32(int64_t{value} + Random(static_cast<int>(v + 1)) - v / 2);
}

// The highest physical (P) and magical (Q) rates for the target's ranks of the attributes in a
// set (a count and a byte per id), combined as attacks and skills do.
struct TAttributeRates {
    // The two flags tell "no attribute of this type" from a rate of 0, and let the first rate
    // stand as it is. Starting from a maximum of 0 would lose a set whose rates are all negative.
    bool Physical = false;
    bool Magical = false;
    int64_t P = 0;
    int64_t Q = 0;

    void Add(const TQorgUnitItem& target, const TQorAttribItem& a) {
        const int64_t rate = a.RateFor(target.GetEffectiveAttributeRank(a.Id()));
        if (a.AttribType == 0) {
            P = Physical ? std::max(P, rate) : rate;
            Physical = true;
        } else if (a.AttribType == 1) {
            Q = Magical ? std::max(Q, rate) : rate;
            Magical = true;
        }
    }
    void AddSet(const TQorgUnitItem& target, const std::vector<uint8_t>& set, int32_t count) {
        const TQorAttrib& attribs = target.DataBase().Attribs();
        // The count is held between 0 and the vector's size, so a record whose count and bytes
        // disagree cannot read past the end. Byte i belongs to attribute id i + 1, and ids without
        // a record are passed over.
        const size_t n = std::min(set.size(), static_cast<size_t>(std::max(count, 0)));
        for (size_t i = 0; i < n; ++i) {
            if (set[i] == 0) {
                continue;
            }
            if (const TQorAttribItem* a = attribs.Find(static_cast<int32_t>(i + 1))) {
                Add(target, *a);
            }
        }
    }
    int32_t Apply(int32_t base) const {
        // Two rates of 0 or more multiply: base 100 with P 150 and Q 50 gives 150, then 75. If
        // either is negative the lower one is used alone, because multiplying two negative rates
        // would turn healing back into damage. P 150 with Q -50 gives -50.
        if (Physical && Magical) {
            if (P >= 0 && Q >= 0) {
                return ToInt32(Q * ToInt32(int64_t{base} * P / 100) / 100);
            }
            return ToInt32(int64_t{base} * std::min(P, Q) / 100);
        }
        if (Physical) {
            return ToInt32(int64_t{base} * P / 100);
        }
        if (Magical) {
            return ToInt32(int64_t{base} * Q / 100);
        }
        return base;
    }
};

const TQorgPlayerItem* AsActor(const TQorgUnitItem& unit) {
    return dynamic_cast<const TQorgPlayerItem*>(&unit);
}

TQorgPlayerItem* AsActor(TQorgUnitItem& unit) {
    return dynamic_cast<TQorgPlayerItem*>(&unit);
}

TQorgMonsterItem* AsMonster(TQorgUnitItem& unit) {
    return dynamic_cast<TQorgMonsterItem*>(&unit);
}

// Monsters stand in the front row.
int RowOf(const TQorgUnitItem& unit) {
    return unit.IsActor() ? unit.FBattleRow : 0;
}

// The row a formation exposes to attacks: less damage taken, more attacks evaded.
bool GuardedRow(int formation, int row) {
    // The first test relies on the numeric order of the formation constants. A back attack swaps
    // the roles of the rows and a surround exposes both. Since RowOf puts monsters in row 0, a
    // monster counts as guarded in those last two formations.
    return (formation <= kFormationInitiative && row == 1) ||
           (formation == kFormationBackAttack && row == 0) || formation == kFormationSurround;
}

// The row from which a formation lets an actor strike harder.
bool StrikingRow(int formation, int row) {
    return (formation <= kFormationInitiative && row == 0) ||
           (formation == kFormationBackAttack && row == 1) || formation == kFormationSurround;
}

bool Defending(const TQorgUnitItem& unit) {
    return unit.FAction.Kind == kActionBasic && unit.FAction.SubKind == kBasicDefend;
}

// Damage halved for a defender, halved again with strong guard; each halving truncates.
int64_t Guarded(const TQorgUnitItem& target, int64_t damage) {
    // Negative damage, which ends up as healing, is halved as well. Division goes towards zero, so
    // 7 becomes 3 and then 1.
    if (Defending(target)) {
        damage /= 2;
        if (target.HasStrongGuard()) {
            damage /= 2;
        }
    }
    return damage;
}

// The evasion factor of the attacker's and target's agility.
double AgilityFactor(const TQorgUnitItem& attacker, const TQorgUnitItem& target) {
    // The result multiplies a miss chance. A target with agility 100 against an attacker with 50
    // gives 1.5, the reverse gives 0.75, and equal values give 1.
    const double t = target.GetAgility();
    const double a = attacker.GetAgility();
    // Both checks guard the division: with an agility below 1 the ratio is dropped and the
    // target's agility counts by itself, so 100 gives a factor of 50.5.
    if (attacker.GetHandAgility() >= 1 && a >= 1) {
        return (t / a - 1) * 0.5 + 1;
    }
    return (t - 1) * 0.5 + 1;
}

} // namespace

void TBattleActionHost::TakeDamagePose(TQorgPlayerItem& actor) {
    actor.FPose = kPoseDamage;
}

namespace {

// What a normal attack brings whatever its target: the attack value and, for an actor, the
// weapon of the attacking hand.
struct TAttacker {
    // The attack value and weapon are looked up once here, so one TAttacker can be measured
    // against many targets. It keeps a reference to the unit, which must outlive it, and does not
    // notice later changes of attack or equipment.
    explicit TAttacker(const TQorgUnitItem& unit) : Unit(unit), Actor(AsActor(unit)) {
        Attack = Actor ? Actor->EffectiveAttack(Actor->GetHandAttack()) : unit.GetAttack();
        if (Actor) {
            const TQorItemItem* item =
                Actor->DataBase().Items().Find(Actor->EquipmentAt(Actor->FAttackingHand));
            // An empty hand, or one holding something other than a weapon, leaves Weapon null, and
            // DamageOn then applies no attribute rates for an actor.
            Weapon = item && item->IsWeapon() ? item : nullptr;
        }
    }

    int32_t DamageOn(const TQorgUnitItem& target, int formation) const {
        // Each division truncates on its own: attack 100 against defense 60 gives 50 - 15 = 35,
        // and 43 from a striking row. The floor of 0 means that a negative result can come only
        // from the attribute rates applied below.
        int64_t b = std::max<int64_t>(0, Attack / 2 - target.GetDefense() / 4);
        if (Actor && StrikingRow(formation, RowOf(Unit))) {
            b = b * kRowDamageBonus / 100;
        }
        TAttributeRates rates;
        if (Weapon) {
            rates.AddSet(target, Weapon->AttribSet, Weapon->AttribSetCount);
        } else if (!Actor) {
            // A monster has no weapon record, so each attribute is asked of the unit itself.
            const TQorAttrib& attribs = target.DataBase().Attribs();
            for (int i = 0; i < attribs.Count(); ++i) {
                if (Unit.WeaponHasAttribute(attribs.ItemAt(i)->Id())) {
                    rates.Add(target, *attribs.ItemAt(i));
                }
            }
        }
        int32_t d = rates.Apply(ToInt32(b));
        // Rows count only when an actor is on at least one side; a monster hitting a monster skips
        // this. In a surround both row rules apply to an actor's attack, so 100 becomes 125 and
        // then 93.
        if ((Actor || target.IsActor()) && GuardedRow(formation, RowOf(target))) {
            d = ToInt32(int64_t{d} * kRowDamageReduction / 100);
        }
        return d;
    }

    const TQorgUnitItem& Unit;
    const TQorgPlayerItem* Actor;
    int32_t Attack = 0;
    const TQorItemItem* Weapon = nullptr;
};

} // namespace

// The value before critical, charge and variance, which StrikeOne adds, so the same arguments give
// the same number while the units stay unchanged.
int32_t AttackDamage(const TQorgUnitItem& attacker, const TQorgUnitItem& target, int formation) {
    return TAttacker(attacker).DamageOn(target, formation);
}

double AttackMissChance(const TQorgUnitItem& attacker, const TQorgUnitItem& target, int formation) {
    // A percentage that is not held to 0..100. A hit rate of 90 with a limit of 100 gives 10; an
    // agility factor of 1.5 makes it 15, raised evasion 40 and a guarded row 65. The bonuses are
    // added after the multiplication, so agility does not scale them.
    double miss =
        100.0 - static_cast<double>(int64_t{attacker.GetHitRate()} * attacker.HitRateLimit() / 100);
    if (!attacker.IgnoresEvasion()) {
        miss *= AgilityFactor(attacker, target);
        if (target.RaisesEvasion()) {
            miss += kRowEvasionBonus;
        }
        // A monster's attack knows rows only on actors; an actor's sees monsters in front.
        if ((attacker.IsActor() || target.IsActor()) && GuardedRow(formation, RowOf(target))) {
            miss += kRowEvasionBonus;
        }
    }
    // A target unable to act cannot evade, whatever was added above.
    return target.CanAct() ? miss : 0;
}

double AttackCriticalChance(const TQorgUnitItem& attacker, const TQorgUnitItem& target) {
    if (target.PreventsCritical() || attacker.IsSameKind(target)) {
        return 0;
    }
    return attacker.GetCriticalChance();
}

namespace {

// The skill effect value with the user's attack and spirit known (0 where the skill's influence
// is 0, which adds nothing then).
int32_t EffectValueFrom(int32_t userAttack, int32_t userSpirit, const TQorSkillItem& skill,
                        const TQorgUnitItem& target) {
    // Scopes 0 and 1 are the ones aimed at enemies. The target's defense and spirit are asked for
    // only where they can lower the result, so a skill for allies is never weakened by their
    // defenses.
    const bool defended = skill.Scope <= 1 && !skill.IgnoreDefense;
    const int32_t power = skill.Power(
        userAttack, userSpirit, defended && skill.AttackInfluence != 0 ? target.GetDefense() : 0,
        defended && skill.SpiritInfluence != 0 ? target.GetSpirit() : 0);
    TAttributeRates rates;
    rates.AddSet(target, skill.AttribSet, skill.AttribSetCount);
    int32_t result = rates.Apply(power);
    // Zero and negative results skip the variance. Spread uses a width of at least 1, so a 0 could
    // otherwise turn into 1.
    if (result > 0 && skill.Variance > 0) {
        result = Spread(result, skill.Variance);
    }
    return result;
}

// The user's half of the skill formula, kept apart so that a skill with many targets, or the
// automatic choice, works it out once for all of them.
struct TUserStats {
    TUserStats(const TQorgUnitItem& user, const TQorSkillItem& skill)
        : Attack(skill.AttackInfluence != 0 ? user.GetAttack() : 0),
          Spirit(skill.SpiritInfluence != 0 ? user.GetSpirit() : 0) {}
    int32_t Attack;
    int32_t Spirit;
};

} // namespace

int32_t SkillEffectValue(const TQorgUnitItem& user, const TQorSkillItem& skill,
                         const TQorgUnitItem& target) {
    // Stats whose influence is 0 add nothing and are not worked out.
    const TUserStats stats(user, skill);
    return EffectValueFrom(stats.Attack, stats.Spirit, skill, target);
}

int32_t SkillEffectValue(const TQorgUnitItem& user, int32_t skillId, const TQorgUnitItem& target) {
    return SkillEffectValue(user, user.DataBase().Skills().ItemById(skillId), target);
}

// Executors.

class TBattleActions::TResultScope {
public:
    // Takes over the owner's current result and its list of earlier values, so a scope opened
    // inside another gives the outer one back untouched. The result passed in must outlive the
    // scope, since the destructor writes into it.
    TResultScope(TBattleActions& owner, TBattleActionResult& result)
        : FOwner(owner), FSaved(owner.FResult), FSavedBefore(std::move(owner.FBefore)) {
        owner.FResult = &result;
        // A moved-from vector has no guaranteed content, so it is emptied explicitly; Note depends
        // on FBefore and Hits starting level.
        owner.FBefore.clear();
    }
    ~TResultScope() {
        // Settle has to come before the restoring below, because it reads FResult and FBefore of
        // this scope.
        FOwner.Settle();
        FOwner.FResult = FSaved;
        FOwner.FBefore = std::move(FSavedBefore);
    }
    TResultScope(const TResultScope&) = delete;
    TResultScope& operator=(const TResultScope&) = delete;

private:
    TBattleActions& FOwner;
    TBattleActionResult* FSaved;
    std::vector<TBefore> FSavedBefore;
};

TBattleActions::TBattleActions(TQorDataBase& dataBase, TQorgSystem& system, TQorgPartyInfo& party,
                               TQorgMonster& monsters, TBattleActionHost& host)
    : FDataBase(dataBase), FSystem(system), FParty(party), FMonsters(monsters), FHost(host) {}

int TBattleActions::Formation() const {
    return FMonsters.Formation();
}

// Dead units are included, as are monsters that have left, so callers check each unit before
// acting on it.
std::vector<TQorgUnitItem*> TBattleActions::Side(bool partySide) const {
    std::vector<TQorgUnitItem*> units;
    if (partySide) {
        units.reserve(static_cast<size_t>(FParty.MemberCount()));
        for (int i = 0; i < FParty.MemberCount(); ++i) {
            if (TQorgPlayerItem* actor = FParty.Member(i)) {
                units.push_back(actor);
            }
        }
    } else {
        units.reserve(static_cast<size_t>(FMonsters.Count()));
        for (int i = 0; i < FMonsters.Count(); ++i) {
            units.push_back(FMonsters.Member(i));
        }
    }
    return units;
}

std::vector<TQorgUnitItem*> TBattleActions::Targets(const TQorgUnitActItem& action,
                                                    bool needAlive) const {
    // Allies and enemies are meant from the party's point of view whoever acts: a monster hitting
    // the party uses the ally kinds. The range tests rely on the order of the target constants,
    // with the ally kinds first.
    const uint8_t kind = action.TargetKind;
    if (kind < kTargetOneAlly || kind > kTargetAllEnemies) {
        return {};
    }
    std::vector<TQorgUnitItem*> side = Side(kind <= kTargetAllAllies);
    // A whole side is returned with its dead, even when needAlive is set; Strike and SkillEffect
    // pass over those they cannot use.
    if (kind == kTargetAllAllies || kind == kTargetAllEnemies) {
        return side;
    }
    const int index = action.TargetIndex;
    if (index >= 0 && index < static_cast<int>(side.size())) {
        TQorgUnitItem* unit = side[static_cast<size_t>(index)];
        if (!needAlive || unit->IsAlive()) {
            return {unit};
        }
    }
    // Without needAlive the chosen index is binding and a bad one gives no target. With it, a
    // target that fell before this turn is replaced by the first living unit of the same side.
    if (!needAlive) {
        return {};
    }
    for (TQorgUnitItem* unit : side) {
        if (unit->IsAlive()) {
            return {unit};
        }
    }
    return {};
}

// Has to be called before a unit is changed, because the first call stores the HP, SP and life
// that Settle compares with. Later calls find the same entry, so one hit covers everything the
// action does to that unit. The pointer is valid only until Hits grows, and is null outside a
// result scope.
TBattleHit* TBattleActions::Note(TQorgUnitItem& target) {
    if (!FResult) {
        return nullptr;
    }
    for (TBattleHit& hit : FResult->Hits) {
        if (hit.Target == &target) {
            return &hit;
        }
    }
    FResult->Hits.push_back(TBattleHit{.Target = &target});
    // Kept in step with Hits: entry i of both lists belongs to the same unit.
    FBefore.push_back(TBefore{.Hp = target.FHp, .Sp = target.FSp, .Alive = target.IsAlive()});
    return &FResult->Hits.back();
}

void TBattleActions::Settle() {
    if (!FResult) {
        return;
    }
    for (size_t i = 0; i < FResult->Hits.size() && i < FBefore.size(); ++i) {
        TBattleHit& hit = FResult->Hits[i];
        const TBefore& before = FBefore[i];
        // Net change over the whole action: 120 HP down to 80 gives 40, and 80 up to 120 gives
        // -40. A change in either direction marks the unit as hit.
        hit.HpLost = ToInt32(int64_t{before.Hp} - hit.Target->FHp);
        hit.SpLost = ToInt32(int64_t{before.Sp} - hit.Target->FSp);
        hit.Died = before.Alive && !hit.Target->IsAlive();
        hit.Revived = !before.Alive && hit.Target->IsAlive();
        hit.Hit = hit.Hit || hit.HpLost != 0 || hit.SpLost != 0;
    }
}

void TBattleActions::Say(int line, std::string_view text) {
    FHost.ShowBattleLine(line, text);
    if (FResult) {
        FResult->Lines.emplace_back(text);
    }
}

void TBattleActions::Miss(TQorgUnitItem& target, bool evasionSound) {
    if (evasionSound) {
        FHost.PlaySystemSound(TSoundKind::Evasion);
    }
    target.ShowPopupText(FDataBase.Vocabulary().MissText);
}

// The caller must read wasAlive before changing the target. It keeps a monster that was already
// dead from sounding and fading a second time. Actors get no effect here.
void TBattleActions::NoteDeath(TQorgUnitItem& target, bool wasAlive) {
    if (!wasAlive || target.FHp > 0) {
        return;
    }
    if (TQorgMonsterItem* monster = AsMonster(target)) {
        FHost.PlaySystemSound(TSoundKind::EnemyDeath);
        monster->FFadeTimer = kMonsterFadeFrames;
    }
}

// Healing without a roll, for HP drained by an absorbing skill or added after a revival. It does
// not call Note, so callers do that first. An amount of 0 or less does nothing.
void TBattleActions::HealDirect(TQorgUnitItem& target, int64_t n) {
    if (n > 0) {
        target.HealHp(ToInt32(std::min<int64_t>(n, kDamageCap)));
    }
}

// Primitives.

bool TBattleActions::ApplyDamage(TQorgUnitItem& target, int32_t damage, int32_t popupTimer,
                                 int chance, int physicalRate) {
    FHost.ClearBattleLinesBelow();
    // Random(100) gives 0 to 99, so a chance of 100 or more passes every time and one of 0 or less
    // fails. This roll is the only way to return false: a dead target or zero damage still returns
    // true.
    if (Random(100) >= chance) {
        return false;
    }
    Note(target);
    // Guarding comes before the cap: 12000 against a defender does 6000, while capping first would
    // leave 4999.
    const int64_t d = std::clamp<int64_t>(Guarded(target, damage), -kDamageCap, kDamageCap);
    // A monster blinks and sounds whatever the amount, while an actor reacts only to damage above
    // 0.
    if (TQorgMonsterItem* monster = AsMonster(target)) {
        FHost.PlaySystemSound(TSoundKind::EnemyDamage);
        monster->FBlinkTimer = kMonsterBlinkFrames;
    } else if (TQorgPlayerItem* actor = AsActor(target); actor && d > 0) {
        FHost.TakeDamagePose(*actor);
        FHost.PlaySystemSound(TSoundKind::ActorDamage);
    }
    const bool wasAlive = target.FHp > 0;
    // Zero still goes through DamageHp and sets the popup timer. Negative damage, from an
    // attribute with a negative rate, heals a target that is alive. A dead one is left as it is in
    // both branches.
    if (d >= 0) {
        if (wasAlive) {
            target.DamageHp(static_cast<int32_t>(d), true);
            target.FPopupTimer = popupTimer;
        }
    } else if (target.IsAlive()) {
        target.HealHp(static_cast<int32_t>(-d));
    }
    NoteDeath(target, wasAlive);
    // The rate is in tenths: 10 passes every time, as Random(10) stops at 9, and 3 passes three
    // times in ten. After that each state the target has rolls separately against its own release
    // chance. Slot i of FStateTurns belongs to state id i + 1.
    if (target.IsAlive() && Random(10) < physicalRate) {
        const TQorStatus& states = FDataBase.Statuses();
        for (size_t i = 0; i < target.FStateTurns.size(); ++i) {
            if (target.FStateTurns[i] == 0) {
                continue;
            }
            const TQorStatusItem* state = states.Find(static_cast<int32_t>(i + 1));
            if (state && Random(100) < state->DamageReleaseChance) {
                target.RemoveState(state->Id());
            }
        }
    }
    return true;
}

bool TBattleActions::ApplyHeal(TQorgUnitItem& target, int32_t n, int chance) {
    FHost.ClearBattleLinesBelow();
    if (Random(100) >= chance) {
        return false;
    }
    n = std::min(n, kDamageCap);
    // The dead are refused here, so the callers that revive a unit add its HP afterwards through
    // HealDirect. A living target at full HP still counts as healed.
    if (!target.IsAlive() || n <= 0) {
        return false;
    }
    Note(target);
    target.HealHp(n);
    return true;
}

bool TBattleActions::ApplyStatLoss(TQorgUnitItem& target, int kind, int32_t n, int chance) {
    return ChangeStat(target, kind, n, chance, false);
}

bool TBattleActions::ApplyStatGain(TQorgUnitItem& target, int kind, int32_t n, int chance) {
    return ChangeStat(target, kind, n, chance, true);
}

bool TBattleActions::ChangeStat(TQorgUnitItem& target, int kind, int32_t n, int chance, bool gain) {
    FHost.ClearBattleLinesBelow();
    if (Random(100) >= chance) {
        return false;
    }
    // A negative value becomes 0, so a loss cannot turn into a gain or the other way round. The
    // result tells whether the unit reported a change, not whether the roll passed, so a stat that
    // cannot move further counts as a failure.
    n = std::clamp(n, 0, kStatCap);
    Note(target);
    if (kind == kStatSp) {
        return (gain ? target.GainSp(n) : target.LoseSp(n)) != 0;
    }
    if (kind >= kStatAttack && kind <= kStatAgility) {
        return target.ChangeBattleStat(kind, gain ? n : -n) != 0;
    }
    return false;
}

bool TBattleActions::InflictState(TQorgUnitItem& target, int32_t state, int chance) {
    FHost.ClearBattleLinesBelow();
    if (Random(100) >= chance) {
        return false;
    }
    // A state the target already has counts as success and changes nothing, which keeps a skill
    // from showing a miss for it.
    if (target.HasState(state)) {
        return true;
    }
    const TQorStatusItem* record = FDataBase.Statuses().Find(state);
    if (!record) {
        return false;
    }
    Note(target);
    // The chance enters this second roll as well as the first. With chance 80, a rank rate of 50
    // and a guard of 25, the first roll passes 80 times in 100 and the second compares with 80 x
    // 50 / 100 = 40, then 40 x 75 / 100 = 30.
    const int64_t scaled = int64_t{chance} * record->RateFor(target.GetStateRank(state)) / 100;
    const int64_t guard = target.GetArmorStateGuard(state);
    const bool wasAlive = target.FHp > 0;
    if (Random(100) < scaled * (100 - guard) / 100) {
        target.AddState(state);
    }
    // A state can itself be what kills the target, so the death effects are checked here as they
    // are after damage.
    NoteDeath(target, wasAlive);
    return target.HasState(state);
}

bool TBattleActions::CureState(TQorgUnitItem& target, int32_t state, int chance) {
    FHost.ClearBattleLinesBelow();
    if (Random(100) >= chance) {
        return false;
    }
    // Unlike inflicting, curing a state that is absent is a failure. Removing the death state can
    // bring a unit back, which callers notice by comparing IsAlive before and after.
    if (!target.HasState(state)) {
        return false;
    }
    Note(target);
    target.RemoveState(state);
    return !target.HasState(state);
}

// Basic actions.

TBattleActionResult TBattleActions::Execute(TQorgUnitItem& unit) {
    TBattleActionResult result;
    switch (unit.FAction.Kind) {
    case kActionBasic:
        result = DoBasic(unit);
        break;
    case kActionSkill:
        result = DoSkill(unit);
        break;
    case kActionTransform:
        result = DoTransform(unit);
        break;
    case kActionItem:
        result = DoItem(unit);
        break;
    default:
        unit.FActing = false;
        break;
    }
    // The switches are set after the action and for every kind of it, whether or not it had an
    // effect. On comes before off, so an id named in both ends up off.
    if (unit.FAction.SwitchOnId() > 0) {
        FSystem.SetSwitch(unit.FAction.SwitchOnId(), 1);
    }
    if (unit.FAction.SwitchOffId() > 0) {
        FSystem.SetSwitch(unit.FAction.SwitchOffId(), 0);
    }
    return result;
}

TBattleActionResult TBattleActions::DoBasic(TQorgUnitItem& unit) {
    TBattleActionResult result;
    TResultScope scope(*this, result);
    // Copied first because Escape rewrites SubKind on failure, and the branch and message below
    // must go by the original choice.
    const uint8_t kind = unit.FAction.SubKind;
    TQorgPlayerItem* actor = AsActor(unit);
    // Only monsters announce basic actions. The range relies on the order of the basic action
    // constants, and the same flag closes the message at the end, so nothing is closed that was
    // not opened.
    const bool announced = !actor && kind >= kBasicDoubleAttack && kind <= kBasicEscape;
    if (announced) {
        Say(0, TQorMonsterActItem::BasicActionText(kind));
        if (kind != kBasicDoubleAttack) {
            FHost.Wait(20, 30);
        }
    }
    switch (kind) {
    case kBasicAttack:
    case kBasicDoubleAttack:
        Attack(unit);
        break;
    case kBasicDefend:
        if (actor) {
            FHost.SetPose(unit, kPoseDefend);
        }
        break;
    case kBasicCharge:
        // The charge lasts until StrikeOne lands a hit; a miss does not use it up.
        unit.FCharged = true;
        break;
    case kBasicSelfDestruct:
        SelfDestruct(unit);
        break;
    case kBasicEscape:
        Escape(unit);
        break;
    case kBasicNothing:
        if (actor) {
            FHost.SetPose(unit, kPoseNothing);
        }
        break;
    case kBasicChangeRow:
        if (actor) {
            FHost.SetPose(unit, kPoseChangeRow);
            actor->FBattleRow = actor->FBattleRow == 0 ? 1 : 0;
        }
        break;
    default: // observe, and kinds the rules do not know
        break;
    }
    if (announced) {
        FHost.CloseBattleMessage();
    }
    return result;
}

void TBattleActions::Attack(TQorgUnitItem& unit) {
    std::vector<TQorgUnitItem*> targets = Targets(unit.FAction, true);
    if (targets.empty()) {
        return;
    }
    Strike(unit, targets);
    // The second strike keeps the targets of the first, so it does not move on to another unit
    // when its target falls. It is dropped when none of them is alive or when the attacker's
    // action has been cleared in the meantime.
    if (unit.FAction.SubKind != kBasicDoubleAttack && !unit.HasDualAttack()) {
        return;
    }
    const bool anyAlive = std::any_of(targets.begin(), targets.end(),
                                      [](const TQorgUnitItem* t) { return t->IsAlive(); });
    if (anyAlive && unit.FAction.Kind != kActionNone) {
        FHost.WaitActorAnimations();
        Strike(unit, targets);
    }
}

void TBattleActions::Strike(TQorgUnitItem& attacker, std::span<TQorgUnitItem* const> targets) {
    if (TQorgPlayerItem* actor = AsActor(attacker)) {
        FHost.PerformAttackMotion(*actor, targets);
        // The weapon's SP cost is paid once per strike however many targets there are, so a double
        // attack pays twice. Halving rounds up: 5 becomes 3, and 1 stays 1.
        int64_t cost = actor->GetWeaponSpCost();
        if (actor->HalvesSpCost()) {
            cost = (cost + 1) / 2;
        }
        if (cost > 0) {
            actor->LoseSp(ToInt32(cost));
        }
    } else {
        FHost.PlayMonsterAttack(attacker, targets);
    }
    for (TQorgUnitItem* target : targets) {
        if (target->IsAlive()) {
            StrikeOne(attacker, *target);
        }
    }
}

void TBattleActions::StrikeOne(TQorgUnitItem& attacker, TQorgUnitItem& target) {
    // Noted before the hit roll, so a target that evades is also listed in the result, with
    // nothing lost.
    TBattleHit* hit = Note(target);
    // The percentage is compared in hundredths: 12.5 means 1250 of 10000 rolls miss. A chance of 0
    // or less always hits, and one of 100 or more always misses.
    const bool hits = !target.AvoidsAttacks() &&
                      Random(10000) >= AttackMissChance(attacker, target, Formation()) * 100;
    if (!hits) {
        Miss(target, true);
        return;
    }
    const double critical = AttackCriticalChance(attacker, target);
    const bool isCritical = critical * 100 > Random(10000);
    if (isCritical) {
        FHost.FlashScreen(kCriticalFlashLevel, kCriticalFlashLevel, kCriticalFlashLevel,
                          kCriticalFlashStrength, kCriticalFlashFrames);
    }
    int64_t d = AttackDamage(attacker, target, Formation());
    // A critical takes the place of the charge, so the two are not multiplied, yet the charge is
    // used up either way. With several targets only the first one hit feels it. The variance comes
    // last: 40 tripled to 120 spreads over 96 to 144.
    if (isCritical) {
        d *= kCriticalFactor;
    } else if (attacker.FCharged) {
        d *= kChargeFactor;
    }
    attacker.FCharged = false;
    int32_t damage = ToInt32(d);
    if (damage > 0) {
        damage = Spread(damage, kAttackVariance);
    }
    if (hit) {
        hit->Hit = true;
        hit->Critical = hit->Critical || isCritical;
    }
    // The hit is already decided, so the chance is 100.
    ApplyDamage(target, damage, kPopupTimerNumber, 100, kAttackPhysicalRate);
    if (!target.IsAlive()) {
        return;
    }
    // The weapon's states: inflicted, or cured by a weapon whose state-effect flag is set.
    const TQorgPlayerItem* actor = AsActor(attacker);
    const TQorItemItem* weapon = nullptr;
    if (actor) {
        weapon = FDataBase.Items().Find(actor->EquipmentAt(actor->FAttackingHand));
        // An actor without a weapon in the attacking hand passes on no states. For a monster the
        // weapon stays null, which below means inflicting.
        if (!weapon || !weapon->IsWeapon()) {
            return;
        }
    }
    const bool cures = weapon && weapon->StateOnWearer == 1;
    const int32_t stateCount = FDataBase.Statuses().Count();
    for (int32_t s = 1; s <= stateCount; ++s) {
        const int32_t chance =
            actor ? actor->HandWeaponStateChance(s) : attacker.GetWeaponStateChance(s);
        if (chance <= 0) {
            continue;
        }
        // A state is inflicted only where it is absent and cured only where it is present, so the
        // other pairs cost no roll.
        if (!cures && !target.HasState(s)) {
            InflictState(target, s, chance);
        } else if (cures && target.HasState(s)) {
            CureState(target, s, chance);
        }
    }
}

void TBattleActions::SelfDestruct(TQorgUnitItem& unit) {
    TQorgMonsterItem* monster = AsMonster(unit);
    if (!monster) {
        return;
    }
    // The monster leaves first, so that a troop of one ends in victory after the blast.
    monster->FPresent = false;
    FHost.PlaySystemSound(TSoundKind::EnemyDeath);
    monster->FLeaveTimer = kMonsterSelfDestructFrames;
    // The blast hits the living party whatever target the action names, with no evasion, row or
    // attribute rules. Attack 200 against defense 100 gives 150, spread over 120 to 180.
    for (TQorgUnitItem* target : Side(true)) {
        if (!target->IsAlive()) {
            continue;
        }
        int32_t d = std::max(0, monster->GetAttack() - target->GetDefense() / 2);
        if (d > 0) {
            d = Spread(d, kAttackVariance);
        }
        ApplyDamage(*target, d, kPopupTimerNumber, 100, kAttackPhysicalRate);
    }
}

void TBattleActions::Escape(TQorgUnitItem& unit) {
    if (TQorgMonsterItem* monster = AsMonster(unit)) {
        // A monster escapes without a roll except when the formation is a surround. SubKind then
        // becomes "nothing", so the unit's action no longer reads as an escape.
        if (Formation() == kFormationSurround) {
            unit.FAction.SubKind = kBasicNothing;
            return;
        }
        FHost.PlaySystemSound(TSoundKind::Escape);
        monster->FPresent = false;
        monster->FLeaveTimer = kMonsterEscapeFrames;
        return;
    }
    // For an actor the host decides whether the escape succeeds, and success is recorded in the
    // result instead of on the unit.
    if (FHost.TryEscape()) {
        if (FResult) {
            FResult->Escaped = true;
        }
        return;
    }
    unit.FAction.SubKind = kBasicNothing;
    FHost.SetPose(unit, kPoseEscapeFailed);
}

// Skills.

TBattleActionResult TBattleActions::DoSkill(TQorgUnitItem& unit) {
    TBattleActionResult result;
    TResultScope scope(*this, result);
    UseSkill(unit, FDataBase.Skills().ItemById(unit.FAction.Id), true);
    return result;
}

void TBattleActions::UseSkill(TQorgUnitItem& user, const TQorSkillItem& skill, bool announce) {
    const bool offensive = skill.Scope <= 1;
    // A dead target may be kept only by a skill for allies that names the death state; other
    // skills move on to somebody alive.
    const bool needAlive = offensive || !skill.HasState(kStateDeath);
    std::vector<TQorgUnitItem*> targets;
    if (skill.IsNormal()) {
        targets = Targets(user.FAction, needAlive);
    }
    // Besides the message, announce decides whether the motion is played and the SP paid, so an
    // item that uses a skill without its message costs the user no SP. The SP goes even if no
    // target turns out to be left.
    if (announce) {
        Say(0, skill.Name);
        FHost.Wait(20, 30);
        FHost.CloseBattleMessage();
        if (TQorgPlayerItem* actor = AsActor(user)) {
            FHost.PerformSkillMotion(*actor, skill, targets);
        }
        user.LoseSp(user.SkillSpCost(skill.Id()));
    }
    if (skill.SkillType == kSkillSwitch) {
        FHost.PlaySound(skill.Sound);
        FSystem.SetSwitch(skill.SwitchId, 1);
        return;
    }
    if (!skill.IsNormal() || targets.empty()) {
        return;
    }
    const bool wholeSide = skill.Scope == 1 || skill.Scope == 4;
    FHost.PlayBattleAnimation(skill.AnimationId, targets, wholeSide);
    if (FResult) {
        FResult->AnimationId = skill.AnimationId;
    }
    const uint8_t kind = user.FAction.TargetKind;
    // Only monsters' skills against the party can be reflected, and the member at TargetIndex
    // decides. A skill for one target then falls on its caster, one for all on the whole troop.
    // The animation has already played on the first targets and plays again on the new ones.
    if (!user.IsActor() && (kind == kTargetOneAlly || kind == kTargetAllAllies)) {
        TQorgPlayerItem* aimed = FParty.Member(user.FAction.TargetIndex);
        if (aimed && aimed->ReflectsMagic()) {
            if (kind == kTargetOneAlly) {
                targets = {&user};
            } else {
                targets = Side(false);
            }
            if (FResult) {
                FResult->Reflected = true;
            }
            FHost.PlayBattleAnimation(skill.AnimationId, targets, wholeSide);
        }
    }
    TFixedUser fixed;
    // A user outside the target list cannot have its attack or spirit changed by effects on the
    // targets, so they are read once. If it is among them, SkillEffect reads them afresh for each
    // target, because an earlier effect may have altered them.
    if (std::find(targets.begin(), targets.end(), &user) == targets.end()) {
        const TUserStats stats(user, skill);
        fixed = {.Known = true, .Attack = stats.Attack, .Spirit = stats.Spirit};
    }
    if (FResult) {
        FResult->Hits.reserve(targets.size());
        FBefore.reserve(targets.size());
    }
    for (TQorgUnitItem* target : targets) {
        SkillEffect(user, skill, *target, fixed);
    }
}

// Applies one skill to one target and returns whether anything took effect. The effect value is
// worked out once, before any change, and serves HP, SP, stats and revival alike, while each part
// makes its own roll against the same chance.
bool TBattleActions::SkillEffect(TQorgUnitItem& user, const TQorSkillItem& skill,
                                 TQorgUnitItem& target, const TFixedUser& fixed) {
    if (!target.FPresent) {
        return false;
    }
    const bool offensive = skill.Scope <= 1;
    if (offensive ? !target.IsAlive() : !target.IsAlive() && !skill.HasState(kStateDeath)) {
        return false;
    }
    Note(target);
    const int32_t e = fixed.Known ? EffectValueFrom(fixed.Attack, fixed.Spirit, skill, target)
                                  : SkillEffectValue(user, skill, target);
    int chance = skill.HitRate;
    // The agility rule of normal attacks, but without the row bonus. A hit rate of 80 with a limit
    // of 100 misses 20, an agility factor of 1.5 makes that 30, and the chance becomes 70. The
    // clamp keeps the conversion to int within range.
    if (skill.FailureKind == kFailureEvadable && offensive) {
        double miss = 100.0 - static_cast<double>(int64_t{chance} * user.HitRateLimit() / 100);
        if (!user.IgnoresEvasion()) {
            miss *= AgilityFactor(user, target);
            if (target.RaisesEvasion()) {
                miss += kRowEvasionBonus;
            }
        }
        if (!target.CanAct()) {
            miss = 0;
        }
        chance = static_cast<int>(std::clamp(100.0 - std::nearbyint(miss), -1e6, 1e6));
    }
    // In the lines below the call stands to the left of "|| any" on purpose: the other way round,
    // one success would keep the remaining effects from being carried out.
    bool any = false;
    const int statKinds[] = {kStatAttack, kStatDefense, kStatSpirit, kStatAgility};
    const bool statFlags[] = {skill.AffectAttack, skill.AffectDefense, skill.AffectSpirit,
                              skill.AffectAgility};
    const int32_t attribCount = FDataBase.Attribs().Count();
    if (!offensive) {
        if (skill.AffectHp) {
            any = ApplyHeal(target, e, chance) || any;
        }
        if (skill.AffectSp) {
            any = ApplyStatGain(target, kStatSp, e, chance) || any;
        }
        for (size_t i = 0; i < 4; ++i) {
            if (statFlags[i]) {
                any = ApplyStatGain(target, statKinds[i], e, chance) || any;
            }
        }
        if (skill.AttribDefense) {
            for (int32_t a = 1; a <= attribCount; ++a) {
                if (skill.HasAttrib(a) && Random(100) < chance) {
                    any = target.RaiseAttributeRank(a) || any;
                }
            }
        }
    } else {
        // Tells whether the HP or SP part landed. If the skill has such a part and it failed, the
        // stat and attribute losses are skipped; a skill without one goes straight to them. States
        // are tried in either case.
        bool hpSpHit = false;
        if (skill.AffectHp) {
            if (skill.Absorb) {
                FHost.ClearBattleLinesBelow();
                if (Random(100) < chance) {
                    // The drain is limited to the HP the target has, so an effect of 300 on a
                    // target with 120 HP moves 120. A negative effect drains 0 and does not heal
                    // the target.
                    const int64_t d = std::clamp<int64_t>(
                        std::min<int64_t>(Guarded(target, e), kDamageCap), 0, target.FHp);
                    target.DamageHp(static_cast<int32_t>(d), true);
                    // The target was found alive at the top of this method, so true is the right
                    // earlier state here.
                    NoteDeath(target, true);
                    // The user is not necessarily a target, so it is noted now, before its HP
                    // changes.
                    Note(user);
                    HealDirect(user, d);
                    hpSpHit = true;
                }
            } else {
                // The skill's attack influence serves as the physical rate, so a skill with an
                // influence of 0 does not release states through damage.
                hpSpHit = ApplyDamage(target, e, kPopupTimerNumber, chance, skill.AttackInfluence);
            }
        }
        if (skill.AffectSp) {
            if (skill.Absorb) {
                FHost.ClearBattleLinesBelow();
                if (Random(100) < chance) {
                    const int32_t d = std::clamp(std::min(e, kStatCap), 0, target.FSp);
                    target.LoseSp(d);
                    Note(user);
                    user.GainSp(d);
                    hpSpHit = true;
                }
            } else {
                hpSpHit = ApplyStatLoss(target, kStatSp, e, chance) || hpSpHit;
            }
        }
        any = hpSpHit;
        if (hpSpHit || (!skill.AffectHp && !skill.AffectSp)) {
            for (size_t i = 0; i < 4; ++i) {
                if (statFlags[i]) {
                    any = ApplyStatLoss(target, statKinds[i], e, chance) || any;
                }
            }
            if (skill.AttribDefense) {
                for (int32_t a = 1; a <= attribCount; ++a) {
                    if (skill.HasAttrib(a) && Random(100) < chance) {
                        any = target.LowerAttributeRank(a) || any;
                    }
                }
            }
        }
    }
    // Skills aimed at enemies inflict their states and the others cure them, unless the
    // skill's state-effect flag turns this round.
    const bool inflict = offensive != (skill.InflictStates != 0);
    const int32_t stateCount = FDataBase.Statuses().Count();
    for (int32_t s = 1; s <= stateCount; ++s) {
        if (!skill.HasState(s)) {
            continue;
        }
        if (inflict) {
            any = InflictState(target, s, chance) || any;
            continue;
        }
        const bool wasDead = !target.IsAlive();
        if (CureState(target, s, chance)) {
            any = true;
            if (wasDead && target.IsAlive()) {
                // The effect is read as HP if the skill restores HP, otherwise as a percentage of
                // maximum HP. An effect of 50 on a maximum of 300 adds 149 to what the cure
                // leaves. ApplyHeal refused the dead target earlier, so the HP is not given twice.
                HealDirect(target, skill.AffectHp ? int64_t{e} - 1
                                                  : int64_t{e} * target.GetMaxHp() / 100 - 1);
            }
        }
    }
    if (!any) {
        Miss(target, skill.FailureKind == kFailureEvadable);
    }
    return any;
}

// Transformation and items.

TBattleActionResult TBattleActions::DoTransform(TQorgUnitItem& unit) {
    TBattleActionResult result;
    TResultScope scope(*this, result);
    if (TQorgMonsterItem* monster = AsMonster(unit)) {
        monster->TransformInto(unit.FAction.TransformId());
        FHost.FlashUnit(unit, kTransformFlashStrength, kTransformFlashFrames);
    }
    return result;
}

TBattleActionResult TBattleActions::DoItem(TQorgUnitItem& unit) {
    TBattleActionResult result;
    TResultScope scope(*this, result);
    const TQorItemItem& item = FDataBase.Items().ItemById(unit.FAction.Id);
    // The charge is spent before the effect is known, so an item that helps nobody is used up too.
    FParty.UseItemCharge(item.Id());
    if (unit.IsActor()) {
        FHost.SetPose(unit, kPoseItem);
    }
    const bool skillMessage = item.UseSkillMessage != 0;
    // A special item that shows its skill's message leaves its own name out, so that only the
    // skill is announced. The flag also guards the closing call at the end.
    const bool named = !(item.ItemType == kItemSpecial && skillMessage);
    if (named) {
        Say(0, item.Name);
        FHost.Wait(10, 40);
    }
    if ((item.ItemType >= 1 && item.ItemType <= 5) || item.ItemType == kItemSpecial) {
        UseSkill(unit, FDataBase.Skills().ItemById(item.SkillId), skillMessage);
    } else if (item.ItemType == kItemMedicine) {
        UseMedicine(unit, item);
    } else if (item.ItemType == kItemSwitch) {
        FHost.PlaySystemSound(TSoundKind::Item);
        FSystem.SetSwitch(item.SwitchId, 1);
    }
    if (named) {
        FHost.CloseBattleMessage();
    }
    return result;
}

void TBattleActions::UseMedicine(TQorgUnitItem& user, const TQorItemItem& item) {
    FHost.PlaySystemSound(TSoundKind::Item);
    const std::vector<TQorgUnitItem*> targets = Targets(user.FAction, false);
    const int32_t stateCount = FDataBase.Statuses().Count();
    for (TQorgUnitItem* target : targets) {
        const TQorgPlayerItem* actor = AsActor(*target);
        // A target that is passed over is not noted and gets no miss text.
        if ((item.DeadOnly && target->IsAlive()) || (actor && !actor->IsUsableBy(item))) {
            continue;
        }
        Note(*target);
        // The percentage and the fixed points add up: a maximum of 400 with a rate of 25 and 50
        // points gives 150.
        const int64_t hp = int64_t{target->GetMaxHp()} * item.RecoverHpRate / 100 + item.RecoverHp;
        const int64_t sp = int64_t{target->GetMaxSp()} * item.RecoverSpRate / 100 + item.RecoverSp;
        ApplyHeal(*target, ToInt32(hp), 100);
        ApplyStatGain(*target, kStatSp, ToInt32(sp), 100);
        // Read after the heal and before the cures. A dead target got no HP from ApplyHeal, so
        // once the cures bring it back it receives the amount less one here; a living target was
        // healed above and is not healed twice.
        const bool wasDead = !target->IsAlive();
        for (int32_t s = 1; s <= stateCount; ++s) {
            if (item.HasState(s)) {
                CureState(*target, s, 100);
            }
        }
        if (wasDead && target->IsAlive()) {
            HealDirect(*target, hp - 1);
        }
    }
}

// The automatic choice of an actor.

namespace {

// How much a skill would do to one target, for the auto battle's comparison.
double SkillTargetValue(const TQorgPlayerItem& actor, const TQorSkillItem& skill,
                        const TUserStats& stats, const TQorgUnitItem& target,
                        bool firstAliveMonster) {
    const bool ally = skill.Scope > 1;
    double v = 0;
    if (ally) {
        if (target.IsAlive()) {
            const int32_t maxHp = target.GetMaxHp();
            if (!skill.AffectHp || maxHp <= 0) {
                return 0;
            }
            // The share of maximum HP that would really be restored: an effect of 100 on 150 of
            // 200 HP counts as 50 / 200 = 0.25.
            v = static_cast<double>(
                    std::min<int64_t>(EffectValueFrom(stats.Attack, stats.Spirit, skill, target),
                                      int64_t{maxHp} - target.FHp)) /
                maxHp;
        } else {
            // A heal is worth 1 at most, while a revival starts at 1: a base power of 500 gives
            // 1.5. A dead ally is worth nothing to other skills.
            v = skill.HasState(kStateDeath) ? skill.BasePower / 1000.0 + 1 : 0;
        }
    } else {
        if (!target.IsAlive() || !skill.AffectHp) {
            return 0;
        }
        // The share of the target's remaining HP, cut at 1, so overkill earns nothing extra.
        // Exactly 1 means a kill and is raised to 1.5.
        v = static_cast<double>(
                std::min(EffectValueFrom(stats.Attack, stats.Spirit, skill, target), target.FHp)) /
            target.FHp;
        if (v == 1) {
            v = 1.5;
        }
    }
    const int32_t maxSp = actor.GetMaxSp();
    if (maxSp > 0) {
        const int64_t cost = skill.SpCostByRate != 0 ? int64_t{maxSp} * skill.SpCostRate / 100
                                                     : int64_t{skill.SpCost};
        // The cost weighs in as a share of maximum SP: 20 of 100 takes off 0.05 against enemies
        // and 0.025 for allies. The floor of 0 keeps a dear skill from scoring below a useless
        // one.
        v -= static_cast<double>(cost) / maxSp * (ally ? 0.125 : 0.25);
        v = std::max(v, 0.0);
    }
    if (!ally && firstAliveMonster) {
        // Favours the first living monster: a value of 0.5 becomes 1.25, and even 0 becomes 0.5.
        v = v * 1.5 + 0.5;
    }
    return v;
}

struct TChoice {
    double Score = 0;
    int Best = 0; // the target with the best value, the first on ties
};

// The best (or, with sum, the total) of the values; Best the first index with the highest.
template <class Value> TChoice Over(int count, bool sum, Value value) {
    TChoice choice;
    double best = 0;
    double total = 0;
    for (int i = 0; i < count; ++i) {
        const double v = value(i);
        total += v;
        // The first value is taken whatever it is, so a list of only negative values still yields
        // its highest. Best is set for a sum too, but means nothing for a skill that hits
        // everybody.
        if (i == 0 || v > best) {
            best = v;
            choice.Best = i;
        }
    }
    choice.Score = count == 0 ? 0 : (sum ? total : best);
    return choice;
}

int PartyIndexOf(const TQorgPartyInfo& party, const TQorgUnitItem& unit) {
    for (int i = 0; i < party.MemberCount(); ++i) {
        if (party.Member(i) == &unit) {
            return i;
        }
    }
    return 0;
}

} // namespace

// Fills in the actor's action without carrying it out. Being unable to act comes first, then
// attacking enemies at random, then allies; only an actor free of these compares its skills with a
// normal attack.
void ChooseActorAutoAction(TQorgPlayerItem& actor, TQorgPartyInfo& party,
                           const TQorgMonster& monsters) {
    TQorgUnitActItem& action = actor.FAction;
    action.Reset();
    if (!actor.CanAct()) {
        return;
    }
    if (actor.AttacksEnemiesAtRandom()) {
        action.Kind = kActionBasic;
        action.SubKind = kBasicAttack;
        action.TargetKind = kTargetOneEnemy;
        // The random index may fall on a dead unit, here and for allies below; Targets turns to
        // the first living one when the attack is carried out.
        action.TargetIndex = Random(monsters.Count());
        return;
    }
    if (actor.AttacksAlliesAtRandom()) {
        action.Kind = kActionBasic;
        action.SubKind = kBasicAttack;
        action.TargetKind = kTargetOneAlly;
        action.TargetIndex = Random(party.MemberCount());
        return;
    }
    const int troop = monsters.Count();
    const int members = party.MemberCount();
    const int firstAlive = monsters.FirstAlive();
    const TQorSkill& skills = actor.DataBase().Skills();

    double bestSkillScore = 0;
    int32_t bestSkill = 0;
    TChoice bestChoice;
    for (int i = 0; i < actor.SkillCount(); ++i) {
        const int32_t id = actor.SkillAt(i);
        const TQorSkillItem* skill = skills.Find(id);
        if (!skill || !skill->IsNormal() || !actor.CanUseSkill(id)) {
            continue;
        }
        // The actor's stats do not change while it chooses.
        const TUserStats stats(actor, *skill);
        const auto onMonster = [&](int m) {
            return SkillTargetValue(actor, *skill, stats, *monsters.Member(m), m == firstAlive);
        };
        const auto onMember = [&](int m) {
            return SkillTargetValue(actor, *skill, stats, *party.Member(m), false);
        };
        TChoice choice;
        switch (skill->Scope) {
        case 0:
        case 1:
            // A skill against one enemy scores its best target, one against all the sum over the
            // troop. The scopes for allies below follow the same rule.
            choice = Over(troop, skill->Scope == 1, onMonster);
            break;
        case 2:
            choice.Score = SkillTargetValue(actor, *skill, stats, actor, false);
            break;
        default:
            choice = Over(members, skill->Scope == 4, onMember);
            break;
        }
        if (choice.Score > 0) {
            // Adds 0 to 0.99 once per skill, so the choice varies between turns. A skill that
            // would achieve nothing gets no such luck.
            choice.Score += Random(100) / 100.0;
        }
        // An id of 0 stands for "none yet", so the first usable skill is taken even with a score
        // of 0. On ties the earlier skill stays.
        if (bestSkill == 0 || choice.Score > bestSkillScore) {
            bestSkillScore = choice.Score;
            bestSkill = id;
            bestChoice = choice;
        }
    }

    const int formation = monsters.Formation();
    const TAttacker attacker(actor); // the actor's attack does not change while it chooses
    const TChoice attack = Over(troop, false, [&](int m) {
        const TQorgMonsterItem& monster = *monsters.Member(m);
        if (!monster.IsAlive()) {
            return 0.0;
        }
        double v =
            static_cast<double>(std::min(attacker.DamageOn(monster, formation), monster.FHp)) /
            monster.FHp;
        if (v == 1) {
            v = 1.5;
        }
        if (m == firstAlive) {
            v = v * 1.5 + 0.5;
        }
        // The luck is rolled per monster here. A kill on the first living monster counts 1.5 x 1.5
        // + 0.5 = 2.75, then 2.75 x 1.5 = 4.125 plus up to 0.99; a kill on another one 2.25 plus
        // the same luck.
        return v > 0 ? Random(100) / 100.0 + v * 1.5 : v;
    });

    // The skill has to score strictly higher, so on a tie, or without a usable skill, the actor
    // attacks.
    if (bestSkill != 0 && bestSkillScore > attack.Score) {
        const TQorSkillItem& skill = skills.ItemById(bestSkill);
        action.Kind = kActionSkill;
        action.Id = bestSkill;
        switch (skill.Scope) {
        case 0:
            action.TargetKind = kTargetOneEnemy;
            action.TargetIndex = bestChoice.Best;
            break;
        case 1:
            action.TargetKind = kTargetAllEnemies;
            break;
        case 2:
            action.TargetKind = kTargetOneAlly;
            action.TargetIndex = PartyIndexOf(party, actor);
            break;
        case 3:
            action.TargetKind = kTargetOneAlly;
            action.TargetIndex = bestChoice.Best;
            break;
        default:
            action.TargetKind = kTargetAllAllies;
            break;
        }
        return;
    }
    action.Kind = kActionBasic;
    action.SubKind = kBasicAttack;
    if (actor.AttacksAll()) {
        // The target was scored for a single attack, but with a weapon that hits all the index is
        // not needed and stays as Reset left it.
        action.TargetKind = kTargetAllEnemies;
    } else {
        action.TargetKind = kTargetOneEnemy;
        action.TargetIndex = attack.Best;
    }
}
