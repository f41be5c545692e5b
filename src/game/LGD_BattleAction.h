#pragma once

#include "game/LGD_System.h"
#include "game/LGD_Unit.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TQorDataBase;
class TQorgMonster;
class TQorgPartyInfo;
class TQorgPlayerItem;
class TQorItemItem;
class TQorSkillItem;
class TQorSound;

// The SP kind of ApplyStatLoss and ApplyStatGain (the others are the battle stat kinds).
inline constexpr int kStatSp = 1;

// Actor poses the actions set (battle poses of the scene).
inline constexpr int32_t kPoseItem = 6;
inline constexpr int32_t kPoseDamage = 8;
inline constexpr int32_t kPoseDefend = 10;
inline constexpr int32_t kPoseChangeRow = 11;
inline constexpr int32_t kPoseEscapeFailed = 15;
inline constexpr int32_t kPoseNothing = 17;

// What the actions need of the battle scene: its message window, its frames, sounds, flashes,
// the actors' motions and the battle animations. Every method has a quiet default (no frames,
// no sound, poses and flashes written to the unit's fields), so the rules run without a screen;
// the scene overrides what it shows.
class TBattleActionHost {
public:
    virtual ~TBattleActionHost() = default;

    // The battle message window: text on line 0..3; opening the window if needed.
    virtual void ShowBattleLine(int /*line*/, std::string_view /*text*/) {}
    // Every effect first clears the window's lines below the current one.
    virtual void ClearBattleLinesBelow() {}
    virtual void CloseBattleMessage() {}
    // Whole battle frames without player input (the scene's Wait).
    virtual void Wait(int /*minFrames*/, int /*maxFrames*/) {}
    virtual void PlaySystemSound(TSoundKind /*kind*/) {}
    virtual void PlaySound(const TQorSound& /*sound*/) {}
    // The screen flash of a critical hit.
    virtual void FlashScreen(int /*red*/, int /*green*/, int /*blue*/, int /*strength*/,
                             int /*frames*/) {}
    // A white flash of one battler (a transformation).
    virtual void FlashUnit(TQorgUnitItem& unit, int /*strength*/, int frames) {
        unit.FFlashTimer = frames;
    }
    virtual void SetPose(TQorgUnitItem& unit, int32_t pose) { unit.FPose = pose; }
    // An actor hit by damage: remembers its pose, then takes pose 8.
    virtual void TakeDamagePose(TQorgPlayerItem& actor);
    // An actor's weapon motion toward its targets (the attacking hand is set); returns at the
    // moment it strikes.
    virtual void PerformAttackMotion(TQorgPlayerItem& /*actor*/,
                                     std::span<TQorgUnitItem* const> /*targets*/) {}
    // An actor's skill motion, after the skill's name was shown; returns at the moment it
    // strikes.
    virtual void PerformSkillMotion(TQorgPlayerItem& /*actor*/, const TQorSkillItem& /*skill*/,
                                    std::span<TQorgUnitItem* const> /*targets*/) {}
    // A battle animation on the targets (wholeSide: on their whole side); returns when it ended.
    virtual void PlayBattleAnimation(int32_t /*animation*/,
                                     std::span<TQorgUnitItem* const> /*targets*/,
                                     bool /*wholeSide*/) {}
    // A monster's attack animation on its targets; returns when it and the actor animations
    // ended.
    virtual void PlayMonsterAttack(TQorgUnitItem& /*monster*/,
                                   std::span<TQorgUnitItem* const> /*targets*/) {}
    // Until every running actor animation has ended.
    virtual void WaitActorAnimations() {}
    // An actor's escape command: the scene's roll; true when the party got away.
    virtual bool TryEscape() { return false; }
};

// One target's share of an action.
struct TBattleHit {
    TQorgUnitItem* Target = nullptr;
    bool Hit = false;
    bool Critical = false;
    int32_t HpLost = 0; // negative: HP gained
    int32_t SpLost = 0; // negative: SP gained
    bool Died = false;
    bool Revived = false;
};

// What an executor did, for the scene to show and for tests: the lines written to the battle
// message window in order, the battle animation played, and each target's result.
struct TBattleActionResult {
    std::vector<std::string> Lines;
    int32_t AnimationId = 0;
    std::vector<TBattleHit> Hits;
    bool Escaped = false;   // the party got away (an actor's escape)
    bool Reflected = false; // a skill came back from a reflecting target
};

// The unattributed damage of a normal attack before criticals and variance: attack against
// defence, the attacker's and the target's rows in the formation, the weapon's attributes.
int32_t AttackDamage(const TQorgUnitItem& attacker, const TQorgUnitItem& target, int formation = 0);
// The miss chance of a normal attack in percent (a real; 0 for a target that cannot act): the
// attacker's hit rate, the agility ratio, the target's evasion and the formation's rows. The
// attack hits when Random(10000) >= miss x 100. Not used for a target that avoids attacks.
double AttackMissChance(const TQorgUnitItem& attacker, const TQorgUnitItem& target,
                        int formation = 0);
// The critical chance of a normal attack in percent; 0 against a target that prevents criticals
// and between units of the same kind.
double AttackCriticalChance(const TQorgUnitItem& attacker, const TQorgUnitItem& target);
// The effect value of a skill from user on target: power, the user's and target's weighted
// stats, the skill's attributes, and the variance (draws Random when the variance is above 0).
// Also used by the menu.
int32_t SkillEffectValue(const TQorgUnitItem& user, const TQorSkillItem& skill,
                         const TQorgUnitItem& target);
int32_t SkillEffectValue(const TQorgUnitItem& user, int32_t skillId,
                         const TQorgUnitItem& target); // kMsgInvalidSkill
// The battle's rules for one running battle: the four executors and the effect primitives.
// Borrows the database, the system state, the party, the troop and the scene's host.
class TBattleActions {
public:
    TBattleActions(TQorDataBase& dataBase, TQorgSystem& system, TQorgPartyInfo& party,
                   TQorgMonster& monsters, TBattleActionHost& host);

    // The executors of a unit's pending action (FAction), run by the scene's StartAction.
    // Basic: attack, double attack, defend, observe, charge, self-destruct, escape, nothing,
    // change row.
    TBattleActionResult DoBasic(TQorgUnitItem& unit);
    TBattleActionResult DoSkill(TQorgUnitItem& unit);
    TBattleActionResult DoTransform(TQorgUnitItem& unit);
    TBattleActionResult DoItem(TQorgUnitItem& unit);
    // The executor for the action's kind; any other kind sets the unit idle. Then the action's
    // switches are turned on and off.
    TBattleActionResult Execute(TQorgUnitItem& unit);

    // The effect primitives. Each first clears the message lines below the current one, then
    // rolls Random(100) < chance and does nothing otherwise; true when it took effect.
    // Damage halved for a defending target and again with strong guard, at most 9999; negative
    // damage heals. popupTimer: the pop-up's timer for the number shown.
    bool ApplyDamage(TQorgUnitItem& target, int32_t damage, int32_t popupTimer, int chance,
                     int physicalRate);
    // n at most 9999; nothing on the dead or for 0.
    bool ApplyHeal(TQorgUnitItem& target, int32_t n, int chance = 100);
    // kind: kStatSp, kStatAttack .. kStatAgility; n at most 999; true when something changed.
    bool ApplyStatLoss(TQorgUnitItem& target, int kind, int32_t n, int chance = 100);
    bool ApplyStatGain(TQorgUnitItem& target, int kind, int32_t n, int chance = 100);
    // chance scaled by the state's rate for the target's rank and the target's armour guard.
    bool InflictState(TQorgUnitItem& target, int32_t state, int chance);
    bool CureState(TQorgUnitItem& target, int32_t state, int chance);

    int Formation() const;
    TBattleActionHost& Host() const { return FHost; }
    TQorgPartyInfo& Party() const { return FParty; }
    TQorgMonster& Monsters() const { return FMonsters; }

private:
    // HP, SP and life of a target when the executor first touched it.
    struct TBefore {
        int32_t Hp = 0;
        int32_t Sp = 0;
        bool Alive = false;
    };
    class TResultScope;

    std::vector<TQorgUnitItem*> Side(bool partySide) const;
    // The units an action aims at. One unit: when needAlive and it is dead (or the index lies
    // outside), the first alive unit of its side, none when nobody lives there.
    std::vector<TQorgUnitItem*> Targets(const TQorgUnitActItem& action, bool needAlive) const;
    void Attack(TQorgUnitItem& unit);
    void Strike(TQorgUnitItem& attacker, std::span<TQorgUnitItem* const> targets);
    void StrikeOne(TQorgUnitItem& attacker, TQorgUnitItem& target);
    void SelfDestruct(TQorgUnitItem& unit);
    void Escape(TQorgUnitItem& unit);
    // announce: the skill's own name, SP cost and motion (a skill used directly, or an item set
    // to use its skill's message); otherwise only the effect.
    void UseSkill(TQorgUnitItem& user, const TQorSkillItem& skill, bool announce);
    // The user's attack and spirit when no target of the skill can change them (the user is
    // not among the targets), so they are worked out once.
    struct TFixedUser {
        bool Known = false;
        int32_t Attack = 0;
        int32_t Spirit = 0;
    };
    bool SkillEffect(TQorgUnitItem& user, const TQorSkillItem& skill, TQorgUnitItem& target,
                     const TFixedUser& fixed);
    void UseMedicine(TQorgUnitItem& user, const TQorItemItem& item);
    bool ChangeStat(TQorgUnitItem& target, int kind, int32_t n, int chance, bool gain);
    void HealDirect(TQorgUnitItem& target, int64_t n);
    void NoteDeath(TQorgUnitItem& target, bool wasAlive);
    void Miss(TQorgUnitItem& target, bool evasionSound);
    void Say(int line, std::string_view text);
    TBattleHit* Note(TQorgUnitItem& target);
    void Settle();

    TQorDataBase& FDataBase;
    TQorgSystem& FSystem;
    TQorgPartyInfo& FParty;
    TQorgMonster& FMonsters;
    TBattleActionHost& FHost;
    TBattleActionResult* FResult = nullptr; // the executor's result being filled
    std::vector<TBefore> FBefore;           // beside FResult->Hits
};

// The automatic choice of an actor (auto battle, random-attack states): attack or the best
// skill by the scores of the auto battle. Called by TQorgPlayerItem::ChooseAutoAction.
void ChooseActorAutoAction(TQorgPlayerItem& actor, TQorgPartyInfo& party,
                           const TQorgMonster& monsters);
