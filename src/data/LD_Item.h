#pragma once

#include "data/Catalog.h"
#include "data/LD_Battle.h"
#include "data/LD_Skill.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One item. ItemType: 0 ordinary, 1 weapon, 2 shield, 3 armour, 4 helmet, 5 accessory,
// 6 medicine, 7 book, 8 seed, 9 special, 10 switch.
class TQorItemItem : public TCatalogItem {
public:
    explicit TQorItemItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    void BeforeSave() override;

    // Equipment slot 0 to 4 of types 1 to 5; -1 for what is not worn.
    int EquipSlot() const { return ItemType >= 1 && ItemType <= 5 ? ItemType - 1 : -1; }
    bool IsWeapon() const { return ItemType == 1; }
    bool IsArmour() const { return ItemType >= 2 && ItemType <= 5; }
    bool IsTwoHandedWeapon() const { return IsWeapon() && TwoHanded == 1; }
    // The weapon's hit rate in percent: a stored -1 stands for 90.
    int32_t HitPercent() const { return HitRate == -1 ? 90 : HitRate; }
    // Ids beyond the actor and class sets are allowed; the class set starts at class 0 (none).
    bool ActorAllowed(int32_t actorId) const;
    bool ClassAllowed(int32_t classId) const;
    bool HasState(int32_t stateId) const;
    bool HasAttrib(int32_t attribId) const;

    std::string Name;
    std::string Description;
    uint8_t ItemType = 0;
    int32_t Price = 0;
    int32_t Uses = 1; // 0: never used up
    int32_t AttackBonus = 0;
    int32_t DefenseBonus = 0;
    int32_t SpiritBonus = 0;
    int32_t AgilityBonus = 0;
    uint8_t TwoHanded = 0;
    int32_t SpCost = 0;
    int32_t HitRate = 90; // see HitPercent
    int32_t CriticalBonus = 0;
    int32_t AnimationId = 1;
    bool Preemptive = false;
    bool DoubleAttack = false;
    bool AttackAll = false;
    bool IgnoreEvasion = false;
    bool PreventCritical = false;
    bool RaiseEvasion = false;
    bool HalfSpCost = false;
    bool NoTerrainDamage = false;
    bool Cursed = false;
    uint8_t MedicineScope = 0; // 0 one actor, 1 the whole party
    int32_t RecoverHpRate = 0;
    int32_t RecoverHp = 0;
    int32_t RecoverSpRate = 0;
    int32_t RecoverSp = 0;
    bool FieldOnly = false;
    bool DeadOnly = false;
    // Seeds: max HP, max SP, attack, defence, spirit, agility.
    std::array<int32_t, 6> ParamRaise{};
    uint8_t UseSkillMessage = 0;
    int32_t SkillId = 1;
    int32_t SwitchId = 1;
    bool SwitchOnField = true;
    bool SwitchInBattle = false;
    int32_t ActorSetCount = 0;
    std::vector<uint8_t> ActorSet;
    int32_t StateSetCount = 0;
    std::vector<uint8_t> StateSet;
    int32_t AttribSetCount = 0;
    std::vector<uint8_t> AttribSet;
    int32_t StateChance = 0;
    int32_t StateOnWearer = 0;
    int32_t Reserved45 = -1;
    TQorCBAData WeaponAnimations; // keyed by actor id
    bool InvokesSkill = false;
    int32_t ClassSetCount = 0;
    std::vector<uint8_t> ClassSet;
    int32_t MissileKind = 0;
    int32_t MissileTarget = 0;

private:
    TQorStoredSet FStoredStates, FStoredAttribs;
};

class TQorItem : public TCatalogOf<TQorItemItem> {
public:
    TQorItem() : TCatalogOf<TQorItemItem>(kMsgInvalidItem) {}
};
