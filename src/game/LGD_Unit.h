#pragma once

#include "data/Catalog.h"
#include "gfx/VantorSheet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TQorDataBase;
class TQorgSystem;
class TQorgUnitItem;
class TQorSkillItem;
class TQorStatusItem;

// What actors, monsters and the party ask of the parts of the game built on top of them. An
// empty function means "not connected": no message, no refresh, and the field conditions of
// teleport and escape skills answer false.
struct TQorgHooks {
    // One line for the message pool (level-ups, learned skills); CP949.
    std::function<void(std::string_view line)> AddMessageLine;
    // Teleport allowed, more than one teleport target registered and the party not in a vehicle.
    std::function<bool()> TeleportUsable;
    // Escape allowed, an escape target set and the party not in a vehicle.
    std::function<bool()> EscapeUsable;
    // The current map's events re-check their page conditions (a timer passed a whole second).
    std::function<void()> RefreshMapEvents;
    // The battle redraws an actor's pose after its states changed.
    std::function<void(TQorgUnitItem& unit)> RefreshPose;
    // The red screen flash of a state that costs HP or SP on a map step.
    std::function<void()> StepDamageFlash;
    // The file of a face graphic (folder "FaceSet"); "" when there is none.
    std::function<std::string(std::string_view name)> FindFaceFile;
};

// Pending battle action kinds.
inline constexpr uint8_t kActionBasic = 0;
inline constexpr uint8_t kActionSkill = 1;
inline constexpr uint8_t kActionTransform = 2;
inline constexpr uint8_t kActionItem = 3;
inline constexpr uint8_t kActionNone = 4;
inline constexpr uint8_t kActionKeep = 5; // automatic: chosen when the action starts

// Basic kinds of a basic action (TQorgUnitActItem::SubKind).
inline constexpr uint8_t kBasicAttack = 0;
inline constexpr uint8_t kBasicDoubleAttack = 1;
inline constexpr uint8_t kBasicDefend = 2;
inline constexpr uint8_t kBasicObserve = 3;
inline constexpr uint8_t kBasicCharge = 4;
inline constexpr uint8_t kBasicSelfDestruct = 5;
inline constexpr uint8_t kBasicEscape = 6;
inline constexpr uint8_t kBasicNothing = 7;
inline constexpr uint8_t kBasicChangeRow = 8;

// What TQorgUnitActItem::Values hold.
inline constexpr size_t kActionTransformId = 0; // the monster a transformation turns into
inline constexpr size_t kActionSwitchOn = 1;    // turned on after the action; 0 none
inline constexpr size_t kActionSwitchOff = 2;   // turned off after the action; 0 none

// Target kinds of an action.
inline constexpr uint8_t kTargetOneAlly = 1;
inline constexpr uint8_t kTargetAllAllies = 2;
inline constexpr uint8_t kTargetOneEnemy = 3;
inline constexpr uint8_t kTargetAllEnemies = 4;

// The pending battle action of a unit, filled and read by the battle.
struct TQorgUnitActItem {
    void Reset() { *this = TQorgUnitActItem{}; }

    uint8_t Kind = kActionNone;
    uint8_t SubKind = 0;
    int32_t Id = 0; // skill or item
    std::array<int32_t, 5> Values{};
    uint8_t TargetKind = 0;
    int32_t TargetIndex = 0;

    int32_t TransformId() const { return Values[kActionTransformId]; }
    int32_t SwitchOnId() const { return Values[kActionSwitchOn]; }
    int32_t SwitchOffId() const { return Values[kActionSwitchOff]; }
};

// Pop-up timers and colours (system colours) of HP changes.
inline constexpr int32_t kPopupTimerShort = 127;
inline constexpr int32_t kPopupTimerLong = 131;
inline constexpr int32_t kPopupColorDamage = 0;
inline constexpr int32_t kPopupColorHeal = 9;
// Pop-up timers of the battle's effects: a text such as the miss word, and a number.
inline constexpr int32_t kPopupTimerText = 223;
inline constexpr int32_t kPopupTimerNumber = 128;

// Battle stat kinds of ChangeBattleStat; 0 and 1 (max HP, max SP) exist only as actor bonuses.
inline constexpr int kStatMaxHp = 0;
inline constexpr int kStatMaxSp = 1;
inline constexpr int kStatAttack = 2;
inline constexpr int kStatDefense = 3;
inline constexpr int kStatSpirit = 4;
inline constexpr int kStatAgility = 5;

inline constexpr int32_t kStateDeath = 1;
inline constexpr int kShownStateCount = 5;

// What actors and monsters share: HP and SP, battle changes, attribute shifts, states and their
// restrictions, skill usability. Fields are public because the save file and the battle read
// and write them directly; the operations keep the rules.
class TQorgUnitItem : public TCatalogItem {
public:
    TQorgUnitItem(int32_t id, TQorDataBase& dataBase, TQorgSystem& system, const TQorgHooks& hooks);
    ~TQorgUnitItem() override;

    virtual void Reset();
    bool IsAlive() const { return FPresent && FHp > 0; }

    // Effective stats: base value plus battle change, then the state multipliers.
    int32_t GetAttack() const;
    int32_t GetDefense() const;
    int32_t GetSpirit() const;
    int32_t GetAgility() const;
    // The effective attack for another base value (an actor's attacking hand).
    int32_t EffectiveAttack(int32_t base) const;

    int32_t HealHp(int32_t n);                 // the HP gained
    int32_t DamageHp(int32_t n, bool mayKill); // the HP lost
    void DamageHpShown(int32_t n, bool mayKill);
    int32_t DamageHpNonLethal(int32_t n); // never below 1; the HP lost
    int32_t GainSp(int32_t n);            // the change made
    int32_t LoseSp(int32_t n);

    // kind: kStatAttack .. kStatAgility; the change actually made (0 for another kind).
    int32_t ChangeBattleStat(int kind, int32_t n);
    int32_t LowerBattleStat(int kind, int32_t n) { return ChangeBattleStat(kind, -n); }
    int32_t BattleStatChange(int kind) const;

    // Attribute ranks 0..4 (A..E) with the battle's shift of -1..+1.
    int AttributeShift(int32_t attribute) const;
    int GetEffectiveAttributeRank(int32_t attribute) const;
    bool LowerAttributeRank(int32_t attribute);
    bool RaiseAttributeRank(int32_t attribute);

    // Ids outside the state table read 0 and are ignored when written.
    int32_t GetStateTurns(int32_t state) const;
    void SetStateTurns(int32_t state, int32_t value);
    bool HasState(int32_t state) const { return GetStateTurns(state) > 0; }
    void AddState(int32_t state);
    void RemoveState(int32_t state);
    virtual void FullRecover();
    void EndBattle();

    int32_t TopState() const; // 0 when none held
    std::string TopStateName() const;
    int32_t TopStateColor() const;
    void UpdateShownStates();
    // The pop-up shows a text (the miss word) instead of a number until the next number.
    void ShowPopupText(std::string_view text, int32_t timer = kPopupTimerText);

    int32_t HitRateLimit() const;
    bool AvoidsAttacks() const;
    bool ReflectsMagic() const;
    bool EquipmentCursed() const;
    bool CanAct() const;
    bool AttacksEnemiesAtRandom() const;
    bool AttacksAlliesAtRandom() const;
    bool IsUnderControl() const;
    bool IsDisabledForGood() const;

    int32_t SkillSpCost(int32_t skill) const;
    bool IsSkillUseful(int32_t skill, const TQorgUnitItem& target) const;

    // The virtual operations that actors and monsters answer each in their own way.
    virtual std::string GetName() const = 0;
    virtual int32_t GetMaxHp() const = 0;
    virtual int32_t GetMaxSp() const = 0;
    virtual int32_t GetBaseAttack() const = 0;
    virtual int32_t GetBaseDefense() const = 0;
    virtual int32_t GetBaseSpirit() const = 0;
    virtual int32_t GetBaseAgility() const = 0;
    virtual int32_t GetHandAgility() const = 0; // counting only the attacking hand's weapon
    virtual int GetAttributeRank(int32_t attribute) const = 0;
    virtual int GetStateRank(int32_t state) const = 0;
    virtual bool WeaponHasAttribute(int32_t /*attribute*/) const { return false; }
    virtual int32_t GetWeaponStateChance(int32_t /*state*/) const { return 0; }
    virtual int32_t GetArmorStateGuard(int32_t /*state*/) const { return 0; }
    virtual double GetCriticalChance() const = 0; // percent
    virtual int32_t GetHitRate() const = 0;       // percent
    virtual bool HasStrongGuard() const { return false; }
    virtual bool HasFirstStrike() const { return false; }
    virtual bool HasDualAttack() const { return false; }
    virtual bool AttacksAll() const { return false; }
    virtual bool IgnoresEvasion() const { return false; }
    virtual bool PreventsCritical() const { return false; }
    virtual bool RaisesEvasion() const { return false; }
    virtual bool HalvesSpCost() const { return false; }
    virtual bool NoTerrainDamage() const { return false; }
    virtual int32_t GetWeaponSpCost() const { return 0; }
    virtual bool IsSameKind(const TQorgUnitItem& unit) const { return IsActor() == unit.IsActor(); }
    virtual bool IsActor() const = 0;
    virtual bool ChoosesOwnAction() const = 0;
    virtual bool CanUseItem(int32_t /*item*/) const { return false; }
    virtual bool CanUseSkill(int32_t skill) const;
    virtual void ChooseAutoAction() = 0;

    bool InBattle() const;
    bool InMenu() const;
    TQorDataBase& DataBase() const { return FDataBase; }
    TQorgSystem& System() const { return FSystem; }
    const TQorgHooks& Hooks() const { return FHooks; }

    // Saved and battle state, in the order the save file and the battle expect.
    bool FPresent = true;
    TQorgUnitActItem FAction;
    int32_t FHp = 0;
    int32_t FSp = 0;
    int32_t FBattleAttack = 0;
    int32_t FBattleDefense = 0;
    int32_t FBattleSpirit = 0;
    int32_t FBattleAgility = 0;
    std::vector<uint16_t> FAttributeShifts; // shift + 1 per attribute id (1 = none)
    std::vector<uint16_t> FStateTurns;      // per state id from 1; 0 = not held
    // Battle presentation.
    bool FActing = false;
    int32_t FGauge = 0;
    int32_t FFacing = 0;
    int32_t FAnimationFrame = 0;
    int32_t FPose = 0;
    TPoint FPosition;
    TPoint FHomePosition;
    TPoint FTargetPosition;
    int32_t FBattleRow = 0;
    int32_t FPopupTimer = 0; // frames the HP pop-up still shows; 0 off
    int32_t FPopupValue = 0;
    int32_t FPopupColor = 0;
    std::string FPopupText;   // shown instead of FPopupValue when not empty
    TVantorSheet FPopupSheet; // 64 x 16
    int32_t FShakeTimer = 0;
    int32_t FShakePower = 0;
    int32_t FFlashTimer = 0;
    int32_t FFlashColor = 0;
    int32_t FTurnCount = 0;
    int32_t FActionPhase = 0;
    int32_t FPoseBase = 0;
    std::array<int32_t, kShownStateCount> FShownStates{};
    int32_t FRow = 0;      // 0 front, 1 back
    int32_t FClassId = -1; // actors: -1 the actor's own curves and record class, 0 none
    bool FCharged = false; // set by the charge action, used up by the next normal attack

protected:
    // Actors: a state that worn equipment keeps on its wearer cannot be removed.
    virtual bool EquipmentHoldsState(int32_t /*state*/) const { return false; }
    void ShowPopup(int32_t value, int32_t colour, int32_t timer);
    void ClearBattleChanges();
    int StateCount() const;
    // The state record of a held state, nullptr when the table lacks it.
    const TQorStatusItem* HeldState(int32_t state) const;
    bool SkillUsableHere(const TQorSkillItem& skill) const;

private:
    void EnsureStateSlots();
    void EnsureAttributeSlots();

    TQorDataBase& FDataBase;
    TQorgSystem& FSystem;
    const TQorgHooks& FHooks;
};
