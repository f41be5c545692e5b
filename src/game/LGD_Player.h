#pragma once

#include "data/Catalog.h"
#include "data/LD_Job.h"
#include "game/LGD_Unit.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TQorgMonster;
class TQorgPartyInfo;
class TQorgPlayer;
struct TBattleField;
class TQorItemItem;
class TQorJobItem;
class TQorPlayerItem;

// Stored instead of a name or title: the database's text applies.
inline constexpr char kDatabaseText[] = "\x01";
// "는" after the actor's name in the level-up line.
inline constexpr char kLevelUpParticle[] = "\xb4\xc2"; // 는

inline constexpr int kEquipmentSlotCount = 5; // weapon, shield, armour, helmet, accessory
inline constexpr int kActorCommandCount = 7;
inline constexpr int32_t kExpLimit = 9999999;

// A map graphic or a face: file name and cell.
struct TQorgGraphic {
    std::string Name;
    int32_t Index = 0;
    bool Transparent = false;
};

// One actor at run time.
class TQorgPlayerItem : public TQorgUnitItem {
public:
    TQorgPlayerItem(int32_t id, TQorgPlayer& owner);

    // The actor as the save file stores it.
    void Describe(TCatalogDescriber& d) override;
    // The stored fields to their defaults; the battle commands empty (-1), not 0.
    void Clear() override;
    // The stored counts cut the arrays read beside them; the command block is decoded.
    void AfterLoad() override;
    void BeforeSave() override;

    // New-game state from the database record.
    void Reset() override;
    const TQorPlayerItem& Record() const;
    // The class record whose curves and settings apply (FClassId above 0), else nullptr.
    const TQorJobItem* CurveClass() const;
    int32_t GetEffectiveClass() const;

    std::string GetName() const override;
    void SetName(std::string_view name);
    std::string GetTitle() const;
    void SetTitle(std::string_view title);
    TQorgGraphic GetCharSet() const;
    void SetCharSet(std::string_view name, int32_t index, bool transparent);
    TQorgGraphic GetFace() const;
    void SetFace(std::string_view name, int32_t index);

    // Experience and levels.
    int32_t Curve(int kind, int level) const;
    int32_t ExpForLevel(int32_t level) const;
    int32_t GetMaxLevel() const;
    int32_t ExpForNextLevel() const { return ExpForLevel(FLevel + 1); }
    void GainExp(int32_t n, bool showMessages);
    void LoseExp(int32_t n);
    void GainLevels(int32_t n, bool showMessages);
    void LoseLevels(int32_t n);
    // kind: kStatMaxHp .. kStatAgility.
    void ChangeBaseStat(int kind, int32_t n);
    void CutHpSp();

    // Skills, ascending without duplicates.
    void LearnSkill(int32_t id);
    void ForgetSkill(int32_t id);
    bool KnowsSkill(int32_t id) const;
    int32_t SkillAt(int index) const; // 0 outside the list
    int SkillCount() const { return static_cast<int>(FSkills.size()); }

    // Equipment. A slot outside 0..4 in CanEquip and SetEquipmentRaw is an assertion.
    bool IsUsableBy(const TQorItemItem& item) const;
    bool CanEquip(int slot, int32_t item) const;
    void SetEquipmentRaw(int slot, int32_t item);
    void ChangeEquipment(int slot, int32_t item);
    void Unequip(int slot) { ChangeEquipment(slot, 0); }
    int32_t EquipmentAt(int slot) const; // 0 outside 0..4
    int CountEquippable(int slot) const;
    int32_t NthEquippable(int slot, int n) const;

    // statRule 0 keep, 1 halve, 2 the class's level-1 values, 3 clear the bonuses;
    // skillRule 0 keep the old list, 1 the new class's, 2 both.
    void ChangeClass(int32_t classId, bool resetLevel, bool showMessages, int statRule,
                     int skillRule);

    int32_t GetBattleCommand(int index) const; // -1 above 5
    int BattleCommandCount() const;            // entries before the first below 1
    void ChangeBattleCommand(int32_t command, bool add);
    void SetBattlerAnimation(int32_t id) { FBattlerAnimation = id; }
    int32_t GetBattlerAnimation() const; // the database's when 0

    int32_t GetMaxHp() const override;
    int32_t GetMaxSp() const override;
    int32_t GetBaseAttack() const override;
    int32_t GetBaseDefense() const override;
    int32_t GetBaseSpirit() const override;
    int32_t GetBaseAgility() const override;
    int32_t GetHandAttack() const;
    int32_t GetHandAgility() const override;
    int GetAttributeRank(int32_t attribute) const override;
    int GetStateRank(int32_t state) const override;
    bool WeaponHasAttribute(int32_t attribute) const override;
    bool HandWeaponHasAttribute(int32_t attribute) const;
    int32_t GetWeaponStateChance(int32_t state) const override;
    int32_t HandWeaponStateChance(int32_t state) const;
    int32_t GetArmorStateGuard(int32_t state) const override;
    double GetCriticalChance() const override;
    int32_t GetHitRate() const override;
    bool HasStrongGuard() const override { return FStrongGuard; }
    bool HasFirstStrike() const override;
    bool HasDualAttack() const override;
    bool AttacksAll() const override;
    bool IgnoresEvasion() const override;
    bool PreventsCritical() const override;
    bool RaisesEvasion() const override;
    bool HalvesSpCost() const override;
    bool NoTerrainDamage() const override;
    int32_t GetWeaponSpCost() const override;
    int32_t RightWeaponAnimation() const;
    int32_t LeftWeaponAnimation() const;
    bool IsActor() const override { return true; }
    bool ChoosesOwnAction() const override { return false; }
    bool CanUseItem(int32_t item) const override;
    // Auto battle and random-attack states: attack or the best skill against the troop of the
    // running battle; with no troop attached the action only resets.
    void ChooseAutoAction() override;
    void FullRecover() override;

    TQorgPlayer& Owner() const { return FOwner; }

    std::string FName = kDatabaseText;
    std::string FTitle = kDatabaseText;
    std::string FCharSetName; // empty: the database's graphic
    int32_t FCharSetIndex = 0;
    int32_t FCharSetTransparency = 0; // 3 half transparent, else 0
    std::string FFaceName;            // empty: the database's face
    int32_t FFaceIndex = 0;
    int32_t FLevel = 1;
    int32_t FExp = 0;
    int32_t FMaxHpBonus = 0;
    int32_t FMaxSpBonus = 0;
    int32_t FAttackBonus = 0;
    int32_t FDefenseBonus = 0;
    int32_t FSpiritBonus = 0;
    int32_t FAgilityBonus = 0;
    std::vector<uint16_t> FSkills;
    std::array<uint16_t, kEquipmentSlotCount> FEquipment{};
    bool FTwoWeapons = false;
    bool FLockEquipment = false;
    bool FAutoBattle = false;
    bool FStrongGuard = false;
    int32_t FBattlerAnimation = 0; // 0: the database's
    bool FCommandsChanged = false;
    std::array<int32_t, kActorCommandCount> FBattleCommands{};
    std::vector<uint16_t> FSkillBackup;
    int FAttackingHand = 0; // 0 right, 1 left
    bool FClassChanged = false;

protected:
    bool EquipmentHoldsState(int32_t state) const override;

private:
    // The stored form beside the fields: element counts and the command block.
    int32_t FSkillCount = 0;
    int32_t FStateTurnCount = 0;
    TQorBattleCommandBytes FBattleCommandBytes{};

    const TQorItemItem* Equipped(int slot) const; // nullptr for an empty slot
    const TQorItemItem* HandWeapon(int hand) const;
    int32_t SumBase(int kind, int32_t bonus, int32_t TQorItemItem::*field, bool handOnly) const;
    bool IsTwoHanded(int32_t item) const;
    bool IsCursedTwoHanded(int32_t item) const;
    void ChangeEquipmentAt(int slot, int32_t item, bool forced);
    void AddEquipmentStates(const TQorItemItem& item);
    void LearnFrom(int fromLevel, int toLevel, bool levelOne, bool show);

    TQorgPlayer& FOwner;
};

// Every actor of the database at run time, with the same ids.
class TQorgPlayer : public TCatalogOf<TQorgPlayerItem> {
public:
    TQorgPlayer(TQorDataBase& dataBase, TQorgSystem& system, const TQorgHooks& hooks);
    ~TQorgPlayer() override;

    // One reset actor per database actor.
    void Reset();
    // After loading a save: creates and resets the actors it lacked.
    void AddMissing();
    // kMsgInvalidActor for an id the collection lacks.
    TQorgPlayerItem& Actor(int32_t id) const { return ItemById(id); }

    TQorDataBase& DataBase() const { return FDataBase; }
    TQorgSystem& System() const { return FSystem; }
    const TQorgHooks& Hooks() const { return FHooks; }
    // The party whose bag equipment goes to and comes from; set by the party itself.
    TQorgPartyInfo& Party() const;
    bool HasParty() const { return FParty != nullptr; }
    void AttachParty(TQorgPartyInfo* party) { FParty = party; }
    // The troop of the battles, which the actors' automatic choice looks at; set by the troop.
    TQorgMonster* Monsters() const { return FMonsters; }
    void AttachMonsters(TQorgMonster* monsters) { FMonsters = monsters; }
    // Places the party's members for a battle (PlaceActors of LGD_Monster).
    void PlaceActors(const TBattleField& field);

private:
    TQorDataBase& FDataBase;
    TQorgSystem& FSystem;
    const TQorgHooks& FHooks;
    TQorgPartyInfo* FParty = nullptr;
    TQorgMonster* FMonsters = nullptr;
};
