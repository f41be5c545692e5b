/*
 * Keeps the state of the player's actors: level and experience, skills, equipment, class, battle
 * commands and the stats that follow from them. Stored fields hold only what differs from the
 * database or was gained in play, so getters combine them with the database record or with the
 * class now held. Changes of level go through experience: level methods turn a target level into
 * points, and gaining or losing points then moves the level. Equipment changes trade items with
 * the party, which must be set first. Battle commands and list counts are converted just before
 * saving and just after loading.
 */
#include "game/LGD_Player.h"

#include "data/DataBaseObj.h"
#include "game/LGD_BattleAction.h"
#include "game/LGD_Monster.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_System.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>

namespace {

// Returned by ExpForLevel in place of any sum above kExpLimit. It has to stay greater than
// kExpLimit, because GetMaxLevel rejects a level by comparing its experience with that limit.
constexpr int32_t kExpCap = 10000000;
// Levels beyond any curve: an event's level change by a huge amount must not make the
// experience sum loop for billions of steps.
constexpr int32_t kLevelSearchLimit = 9999;
// The one stored transparency value that GetCharSet reads as transparent; every other value reads
// as opaque.
constexpr int32_t kTransparencyHalf = 3;
// An integer chunk the save file holds whatever its value.
constexpr int32_t kWriteAlways = std::numeric_limits<int32_t>::min();

// A stored count never lengthens its array: only bytes actually read count.
template <class T> int32_t ApplyCount(std::vector<T>& values, int32_t count) {
    // With 5 values read, a count of 3 leaves 3, a count of 9 leaves 5 and a negative count leaves
    // none. The returned size replaces the stored count, so the two agree afterwards.
    values.resize(std::min(values.size(), static_cast<size_t>(std::max(count, 0))));
    return static_cast<int32_t>(values.size());
}

// Callers add or subtract in 64 bits before calling, so a huge change from an event stops at lo or
// hi instead of overflowing.
int32_t Clamp32(int64_t v, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
}

// A product of two 32-bit integers as 32-bit arithmetic gives it (wrapping).
int32_t Mul32(int32_t a, int32_t b) {
    // Multiplying in 64 bits and keeping the low 32 avoids signed overflow, which C++ leaves
    // undefined. 70000 * 70000 = 4900000000 becomes 605032704.
    return static_cast<int32_t>(static_cast<uint32_t>(int64_t{a} * int64_t{b}));
}

// Used where a bad slot is a programming error (CanEquip, SetEquipmentRaw). EquipmentAt and
// ChangeEquipmentAt instead ignore such a slot.
[[noreturn]] void SlotAssertion() {
    throw std::logic_error("LGD_Player: equipment slot out of range");
}

} // namespace

TQorgPlayerItem::TQorgPlayerItem(int32_t id, TQorgPlayer& owner)
    : TQorgUnitItem(id, owner.DataBase(), owner.System(), owner.Hooks()), FOwner(owner) {
    // -1 marks an empty entry; 0 and up would be taken as a stored value.
    FBattleCommands.fill(-1);
}

// Ties each field to its chunk number in the save, so a number must keep its meaning or older
// saves load wrongly. Chunks 51, 80 and 81 hold derived copies: BeforeSave fills them and
// AfterLoad reads them back.
void TQorgPlayerItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", FName, false, kDatabaseText);
    d.String(2, "Title", FTitle, false, kDatabaseText);
    d.String(11, "CharSetName", FCharSetName, true);
    d.Integer(12, "CharSetIndex", FCharSetIndex, 0);
    d.Integer(13, "CharSetTransparency", FCharSetTransparency, 0);
    d.String(21, "FaceName", FFaceName, true);
    d.Integer(22, "FaceIndex", FFaceIndex, 0);
    d.Integer(31, "Level", FLevel, kWriteAlways, 1);
    d.Integer(32, "Exp", FExp, kWriteAlways, 0);
    d.Integer(33, "MaxHpBonus", FMaxHpBonus, kWriteAlways, 0);
    d.Integer(34, "MaxSpBonus", FMaxSpBonus, kWriteAlways, 0);
    d.Integer(41, "AttackBonus", FAttackBonus, 0);
    d.Integer(42, "DefenseBonus", FDefenseBonus, 0);
    d.Integer(43, "SpiritBonus", FSpiritBonus, 0);
    d.Integer(44, "AgilityBonus", FAgilityBonus, 0);
    d.Integer(51, "SkillCount", FSkillCount, kWriteAlways, 0);
    d.Dynamic(52, "Skills", FSkills);
    // Unsigned item ids; the block's bytes are the same read as signed words.
    d.Fixed(61, "Equipment",
            std::span<int16_t>(reinterpret_cast<int16_t*>(FEquipment.data()), FEquipment.size()));
    d.Integer(71, "Hp", FHp, kWriteAlways, 0);
    d.Integer(72, "Sp", FSp, kWriteAlways, 0);
    // The byte form is stored, not FBattleCommands itself; changing the list without BeforeSave
    // would save the old bytes.
    d.Fixed(80, "BattleCommands", FBattleCommandBytes);
    d.Integer(81, "StateTurnCount", FStateTurnCount, 0);
    d.Dynamic(82, "StateTurns", FStateTurns);
    d.Boolean(83, "CommandsChanged", FCommandsChanged, false);
    d.Integer(90, "ClassId", FClassId, -1);
    d.Integer(91, "Row", FRow, 0);
    d.Boolean(92, "TwoWeapons", FTwoWeapons, false);
    d.Boolean(93, "LockEquipment", FLockEquipment, false);
    d.Boolean(94, "AutoBattle", FAutoBattle, false);
    d.Boolean(95, "StrongGuard", FStrongGuard, false);
    d.Integer(96, "BattlerAnimation", FBattlerAnimation, 0);
}

void TQorgPlayerItem::Clear() {
    TQorgUnitItem::Clear();
    // A missing or misshapen command block must leave empty entries, not command 0.
    FBattleCommands.fill(-1);
    // AfterLoad decodes these bytes whether or not the chunk was in the save, so they must already
    // spell out the empty list.
    EncodeBattleCommands(FBattleCommands, FBattleCommandBytes);
}

// The counts are applied after both lists have been read, since trimming needs the number of
// values that really arrived.
void TQorgPlayerItem::AfterLoad() {
    TQorgUnitItem::AfterLoad();
    DecodeBattleCommands(FBattleCommandBytes, FBattleCommands);
    FSkillCount = ApplyCount(FSkills, FSkillCount);
    FStateTurnCount = ApplyCount(FStateTurns, FStateTurnCount);
}

void TQorgPlayerItem::BeforeSave() {
    TQorgUnitItem::BeforeSave();
    EncodeBattleCommands(FBattleCommands, FBattleCommandBytes);
    FSkillCount = static_cast<int32_t>(FSkills.size());
    FStateTurnCount = static_cast<int32_t>(FStateTurns.size());
}

const TQorPlayerItem& TQorgPlayerItem::Record() const {
    return DataBase().Players().ItemById(Id());
}

// Null for class 0 (no class) and for -1 (never changed), so in both cases growth, ranks and
// learned skills come from the actor's own record. Only a class given by ChangeClass replaces
// them.
const TQorJobItem* TQorgPlayerItem::CurveClass() const {
    if (FClassId <= 0) {
        return nullptr;
    }
    return &DataBase().Jobs().ItemById(FClassId);
}

// -1 means the class was never changed and the database's class applies; 0 is a real answer,
// meaning none. This serves the equipment permissions, while curves go by CurveClass.
int32_t TQorgPlayerItem::GetEffectiveClass() const {
    return FClassId == -1 ? Record().ClassId : FClassId;
}

void TQorgPlayerItem::Reset() {
    TQorgUnitItem::Reset();
    const TQorPlayerItem& record = Record();
    FName = kDatabaseText;
    FTitle = kDatabaseText;
    FCharSetName.clear();
    FCharSetIndex = 0;
    FCharSetTransparency = 0;
    FFaceName.clear();
    FFaceIndex = 0;
    FLevel = record.InitialLevel;
    // The level has to be set first: experience, HP and SP are all read from the curve at that
    // level. HP and SP can take the plain curve values because the bonuses are zeroed below.
    FExp = ExpForLevel(FLevel);
    FHp = Curve(kStatMaxHp, FLevel);
    FSp = Curve(kStatMaxSp, FLevel);
    // Set before the initial equipment is checked, because CanEquip accepts a second weapon in
    // slot 1 only with FTwoWeapons.
    FTwoWeapons = record.TwoWeapons;
    FLockEquipment = record.FixedEquipment;
    FAutoBattle = record.AutoBattle;
    FStrongGuard = record.SuperGuard;
    FMaxHpBonus = FMaxSpBonus = FAttackBonus = FDefenseBonus = FSpiritBonus = FAgilityBonus = 0;
    FSkills.clear();
    FSkillBackup.clear();
    FBattlerAnimation = 0;
    FCommandsChanged = false;
    FBattleCommands.fill(-1);
    FAttackingHand = 0;
    FClassChanged = false;
    for (int i = 0; i < record.Skills.Count(); ++i) {
        const TQorPlayerLearningItem& entry = *record.Skills.ItemAt(i);
        if (entry.Level <= FLevel) {
            LearnSkill(entry.SkillId);
        }
    }

    std::array<int32_t, kEquipmentSlotCount> initial{};
    for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
        initial[static_cast<size_t>(slot)] = record.InitialEquipmentAt(slot);
    }
    // Settled on the plain list before anything is worn, so the item dropped from slot 1 never
    // gets to add its states.
    if (initial[0] != 0 && initial[1] != 0 &&
        (IsTwoHanded(initial[0]) || IsTwoHanded(initial[1]))) {
        initial[1] = 0;
    }
    FEquipment.fill(0);
    for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
        const int32_t item = initial[static_cast<size_t>(slot)];
        if (item == 0 || !CanEquip(slot, item)) {
            continue;
        }
        // Written straight into the slot: starting equipment does not come out of the party's
        // items, as it would through ChangeEquipment.
        FEquipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(item);
        AddEquipmentStates(DataBase().Items().ItemById(item));
    }
}

// Names, titles and graphics: the stored marker stands for the database's value, so a game
// that never renamed an actor follows later changes of the database.

std::string TQorgPlayerItem::GetName() const {
    return FName == kDatabaseText ? Record().Name : FName;
}

void TQorgPlayerItem::SetName(std::string_view name) {
    // Giving back the database's own name stores the marker again, which undoes an earlier rename.
    FName = name == Record().Name ? std::string(kDatabaseText) : std::string(name);
}

std::string TQorgPlayerItem::GetTitle() const {
    return FTitle == kDatabaseText ? Record().Title : FTitle;
}

void TQorgPlayerItem::SetTitle(std::string_view title) {
    FTitle = title == Record().Title ? std::string(kDatabaseText) : std::string(title);
}

TQorgGraphic TQorgPlayerItem::GetCharSet() const {
    // An empty name stands for the database graphic; the stored index and transparency are then
    // ignored.
    if (FCharSetName.empty()) {
        const TQorPlayerItem& record = Record();
        return {record.CharSetName, record.CharIndex, record.Translucent};
    }
    return {FCharSetName, FCharSetIndex, FCharSetTransparency == kTransparencyHalf};
}

void TQorgPlayerItem::SetCharSet(std::string_view name, int32_t index, bool transparent) {
    const TQorPlayerItem& record = Record();
    // All three values must match before the override is dropped. A change of the index or
    // transparency alone still stores the full set, since GetCharSet takes either everything from
    // here or nothing.
    if (name == record.CharSetName && index == record.CharIndex &&
        transparent == record.Translucent) {
        FCharSetName.clear();
        FCharSetIndex = 0;
        FCharSetTransparency = 0;
        return;
    }
    FCharSetName = name;
    FCharSetIndex = index;
    FCharSetTransparency = transparent ? kTransparencyHalf : 0;
}

TQorgGraphic TQorgPlayerItem::GetFace() const {
    if (FFaceName.empty()) {
        const TQorPlayerItem& record = Record();
        return {record.FaceName, record.FaceIndex, false};
    }
    return {FFaceName, FFaceIndex, false};
}

void TQorgPlayerItem::SetFace(std::string_view name, int32_t index) {
    const TQorPlayerItem& record = Record();
    // As with the character graphic, the override is dropped only when both name and index match
    // the database.
    if (name == record.FaceName && index == record.FaceIndex) {
        FFaceName.clear();
        FFaceIndex = 0;
        return;
    }
    FFaceName = name;
    FFaceIndex = index;
}

// The raw value at a level, without bonuses or equipment; kind is one of the kStat constants.
int32_t TQorgPlayerItem::Curve(int kind, int level) const {
    if (const TQorJobItem* job = CurveClass()) {
        return job->ParamAt(kind, level);
    }
    return Record().ParamAt(kind, level);
}

// Total experience needed to reach a level: (level - 1) * (base + correction) plus inflation times
// 1 + 2 + ... + (level - 1). With base 30, inflation 20 and correction 5, level 3 needs 60 + 10 +
// 20 + 40 = 130. Levels below 2 need 0.
int32_t TQorgPlayerItem::ExpForLevel(int32_t level) const {
    if (level < 2) {
        return 0;
    }
    level = std::min(level, kLevelSearchLimit);
    int32_t base, inflation, correction;
    if (const TQorJobItem* job = CurveClass()) {
        base = job->ExpBase;
        inflation = job->ExpInflation;
        correction = job->ExpCorrection;
    } else {
        const TQorPlayerItem& record = Record();
        base = record.ExpBase;
        inflation = record.ExpInflation;
        correction = record.ExpCorrection;
    }
    // Each product wraps at 32 bits on its own, and only the sum is taken in double, so the terms
    // must not be merged into one multiplication.
    const double fixed = static_cast<double>(Mul32(level - 1, base)) +
                         static_cast<double>(Mul32(level - 1, correction));
    double sum = 0;
    double r = 0;
    for (int32_t k = 2; k <= level; ++k) {
        sum += Mul32(k - 1, inflation);
        r = std::trunc(fixed + sum);
        // Stops as soon as a running total passes the limit, which also keeps the final conversion
        // within range from above.
        if (r > kExpLimit) {
            return kExpCap;
        }
    }
    // Wrapped products can make the total negative; the lower bound keeps the conversion to 32
    // bits defined.
    return static_cast<int32_t>(std::max<double>(r, INT32_MIN));
}

// Searches down from the actor's own MaxLevel, even when a class supplies the curve, to the
// highest level whose experience fits under kExpLimit. Level 1 is the answer if none does.
int32_t TQorgPlayerItem::GetMaxLevel() const {
    for (int32_t level = std::min(Record().MaxLevel, kLevelSearchLimit); level >= 1; --level) {
        if (ExpForLevel(level) <= kExpLimit) {
            return level;
        }
    }
    return 1;
}

// Teaches the entries of levels above fromLevel up to and including toLevel: from 4 to 6 gives
// levels 5 and 6. levelOne adds the level 1 entries, which that range would miss after a class
// change.
void TQorgPlayerItem::LearnFrom(int fromLevel, int toLevel, bool levelOne, bool show) {
    const TQorJobItem* job = CurveClass();
    auto learn = [&](int32_t level, int32_t skill) {
        if (!((fromLevel < level && level <= toLevel) || (levelOne && level == 1))) {
            return;
        }
        LearnSkill(skill);
        // The message follows the entry, whether or not the skill was already known.
        if (show && Hooks().AddMessageLine) {
            Hooks().AddMessageLine(DataBase().Skills().ItemById(skill).Name +
                                   DataBase().Vocabulary().SkillLearnedText);
        }
    };
    if (job) {
        for (int i = 0; i < job->Skills.Count(); ++i) {
            learn(job->Skills.ItemAt(i)->Level, job->Skills.ItemAt(i)->SkillId);
        }
    } else {
        const TQorPlayerItem& record = Record();
        for (int i = 0; i < record.Skills.Count(); ++i) {
            learn(record.Skills.ItemAt(i)->Level, record.Skills.ItemAt(i)->SkillId);
        }
    }
}

void TQorgPlayerItem::GainExp(int32_t n, bool showMessages) {
    const int32_t oldLevel = FLevel;
    // The level is worked out again from the clamped total, so one large gain can raise it several
    // times.
    FExp = Clamp32(int64_t{FExp} + n, 0, kExpLimit);
    const int32_t maxLevel = GetMaxLevel();
    while (FLevel < maxLevel && FExp >= ExpForLevel(FLevel + 1)) {
        ++FLevel;
    }
    // During ChangeClass the flag lets the new class teach its skills even if the level did not
    // rise. One message names the final level, not each level passed.
    if (FLevel > oldLevel || FClassChanged) {
        const bool show = showMessages && Hooks().AddMessageLine;
        if (show) {
            const TQorVocabulary& words = DataBase().Vocabulary();
            Hooks().AddMessageLine(GetName() + kLevelUpParticle + words.LevelText + "\x01" +
                                   std::to_string(FLevel) + "\x01" + words.LevelUpText);
        }
        LearnFrom(oldLevel, FLevel, FClassChanged && FClassId > 0, show);
        if (show) {
            Hooks().AddMessageLine("");
        }
    }
    // Only cuts: a rise in the maximum does not refill HP or SP.
    CutHpSp();
}

// The level falls while the points no longer cover it, but never below 1. Skills learned on the
// way up are kept.
void TQorgPlayerItem::LoseExp(int32_t n) {
    FExp = Clamp32(int64_t{FExp} - n, 0, kExpLimit);
    while (FLevel > 1 && FExp < ExpForLevel(FLevel)) {
        --FLevel;
    }
    CutHpSp();
}

// Moves the points exactly to the target level's threshold. At level 5 with 700 points, where
// level 6 needs 1000, one level gains 300, so progress within the level is not carried over.
// GainExp still stops at GetMaxLevel.
void TQorgPlayerItem::GainLevels(int32_t n, bool showMessages) {
    const int32_t target = Clamp32(int64_t{FLevel} + n, INT32_MIN, INT32_MAX);
    GainExp(Clamp32(int64_t{ExpForLevel(target)} - FExp, INT32_MIN, INT32_MAX), showMessages);
}

// The points drop to the target level's threshold; a target of 1 or less has a threshold of 0, so
// all points go.
void TQorgPlayerItem::LoseLevels(int32_t n) {
    const int32_t target = Clamp32(int64_t{FLevel} - n, INT32_MIN, INT32_MAX);
    LoseExp(Clamp32(int64_t{FExp} - ExpForLevel(target), INT32_MIN, INT32_MAX));
}

void TQorgPlayerItem::CutHpSp() {
    FHp = std::min(FHp, GetMaxHp());
    FSp = std::min(FSp, GetMaxSp());
}

// These limits hold for the bonus alone. The resulting stat is clamped separately in GetMaxHp,
// GetMaxSp and SumBase, so a bonus may be larger than its visible effect.
void TQorgPlayerItem::ChangeBaseStat(int kind, int32_t n) {
    switch (kind) {
    case kStatMaxHp:
        FMaxHpBonus = Clamp32(int64_t{FMaxHpBonus} + n, -9999, 9999);
        break;
    case kStatMaxSp:
        FMaxSpBonus = Clamp32(int64_t{FMaxSpBonus} + n, -999, 999);
        break;
    case kStatAttack:
        FAttackBonus = Clamp32(int64_t{FAttackBonus} + n, -999, 999);
        break;
    case kStatDefense:
        FDefenseBonus = Clamp32(int64_t{FDefenseBonus} + n, -999, 999);
        break;
    case kStatSpirit:
        FSpiritBonus = Clamp32(int64_t{FSpiritBonus} + n, -999, 999);
        break;
    case kStatAgility:
        FAgilityBonus = Clamp32(int64_t{FAgilityBonus} + n, -999, 999);
        break;
    default:
        return;
    }
    // A lower maximum may leave the present HP or SP above it.
    CutHpSp();
}

// Keeps FSkills ascending and free of duplicates, which ForgetSkill and KnowsSkill need for their
// binary searches. Ids outside 1..65535 are ignored, since 0 means no skill and the list holds
// 16-bit values.
void TQorgPlayerItem::LearnSkill(int32_t id) {
    if (id < 1 || id > UINT16_MAX) {
        return;
    }
    const auto at = std::lower_bound(FSkills.begin(), FSkills.end(), id);
    if (at == FSkills.end() || *at != id) {
        FSkills.insert(at, static_cast<uint16_t>(id));
    }
}

void TQorgPlayerItem::ForgetSkill(int32_t id) {
    const auto at = std::lower_bound(FSkills.begin(), FSkills.end(), id);
    if (at != FSkills.end() && *at == id) {
        FSkills.erase(at);
    }
}

bool TQorgPlayerItem::KnowsSkill(int32_t id) const {
    return std::binary_search(FSkills.begin(), FSkills.end(), id);
}

// 0 past the end, a value LearnSkill never stores.
int32_t TQorgPlayerItem::SkillAt(int index) const {
    if (index < 0 || index >= SkillCount()) {
        return 0;
    }
    return FSkills[static_cast<size_t>(index)];
}

// Equipment.

const TQorItemItem* TQorgPlayerItem::Equipped(int slot) const {
    const int32_t id = EquipmentAt(slot);
    return id == 0 ? nullptr : &DataBase().Items().ItemById(id);
}

// Hand 0 is slot 0 and hand 1 is slot 1. Null also when slot 1 holds a shield, so callers can take
// a result as a weapon without testing it again.
const TQorItemItem* TQorgPlayerItem::HandWeapon(int hand) const {
    if (hand != 0 && hand != 1) {
        return nullptr;
    }
    const TQorItemItem* item = Equipped(hand);
    return item && item->IsWeapon() ? item : nullptr;
}

// 0 means either an empty slot or a slot out of range.
int32_t TQorgPlayerItem::EquipmentAt(int slot) const {
    if (slot < 0 || slot >= kEquipmentSlotCount) {
        return 0;
    }
    return FEquipment[static_cast<size_t>(slot)];
}

bool TQorgPlayerItem::IsTwoHanded(int32_t item) const {
    // Find allows for an id the database lacks, as a saved slot may hold; it then counts as not
    // two-handed.
    const TQorItemItem* record = item == 0 ? nullptr : DataBase().Items().Find(item);
    return record && record->IsTwoHandedWeapon();
}

bool TQorgPlayerItem::IsCursedTwoHanded(int32_t item) const {
    const TQorItemItem* record = item == 0 ? nullptr : DataBase().Items().Find(item);
    return record && record->IsTwoHandedWeapon() && record->Cursed;
}

// The database decides whether permission goes by class or by actor; the other list is not
// consulted.
bool TQorgPlayerItem::IsUsableBy(const TQorItemItem& item) const {
    if (DataBase().System().EquipByClass != 0) {
        return item.ClassAllowed(GetEffectiveClass());
    }
    return item.ActorAllowed(Id());
}

bool TQorgPlayerItem::CanEquip(int slot, int32_t item) const {
    if (slot < 0 || slot >= kEquipmentSlotCount) {
        SlotAssertion();
    }
    // Emptying a slot is allowed by this test; ChangeEquipmentAt depends on that to clear the
    // other hand.
    if (item == 0) {
        return true;
    }
    if (item < 0 || item > DataBase().Items().Count()) {
        return false;
    }
    const TQorItemItem* record = DataBase().Items().Find(item);
    if (!record || !IsUsableBy(*record)) {
        return false;
    }
    // Slot 0 takes type 1 and slot 1 takes type 2, or type 1 as well with FTwoWeapons. Further
    // slots take the type one above their number, so slot 2 takes type 3.
    switch (slot) {
    case 0:
        return record->ItemType == 1;
    case 1:
        return record->ItemType == 2 || (FTwoWeapons && record->ItemType == 1);
    default:
        return record->ItemType == slot + 1;
    }
}

// Sets the slot without asking CanEquip, trading with the party or touching states;
// ChangeEquipment does all three.
void TQorgPlayerItem::SetEquipmentRaw(int slot, int32_t item) {
    if (slot < 0 || slot >= kEquipmentSlotCount) {
        SlotAssertion();
    }
    FEquipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(Clamp32(item, 0, UINT16_MAX));
    // The item just written wins: a shield set in slot 1 empties slot 0 if that held a two-handed
    // weapon.
    if (slot <= 1 && FEquipment[0] != 0 && FEquipment[1] != 0 &&
        (IsTwoHanded(FEquipment[0]) || IsTwoHanded(FEquipment[1]))) {
        FEquipment[static_cast<size_t>(1 - slot)] = 0;
    }
}

// Only armour with StateOnWearer 1 gives its states to the wearer. Outside battle just the states
// with Persistence 1 are added; the others need the battle to be on.
void TQorgPlayerItem::AddEquipmentStates(const TQorItemItem& item) {
    if (!item.IsArmour() || item.StateOnWearer != 1) {
        return;
    }
    const TQorStatus& states = DataBase().Statuses();
    for (int i = 0; i < states.Count(); ++i) {
        const TQorStatusItem& s = *states.ItemAt(i);
        if (item.HasState(s.Id()) && (s.Persistence == 1 || InBattle())) {
            AddState(s.Id());
        }
    }
}

// Tests the same conditions as AddEquipmentStates, so the two must change together. Slot 0 is left
// out because it takes weapons only.
bool TQorgPlayerItem::EquipmentHoldsState(int32_t state) const {
    const TQorStatusItem* record = DataBase().Statuses().Find(state);
    if (!record || !(record->Persistence == 1 || InBattle())) {
        return false;
    }
    for (int slot = 1; slot < kEquipmentSlotCount; ++slot) {
        const TQorItemItem* item = Equipped(slot);
        if (item && item->IsArmour() && item->StateOnWearer == 1 && item->HasState(state)) {
            return true;
        }
    }
    return false;
}

void TQorgPlayerItem::ChangeEquipment(int slot, int32_t item) {
    ChangeEquipmentAt(slot, item, false);
}

// forced: the other hand emptied for a two-handed weapon. The cursed-weapon guard is not for
// that case: it would keep a shield beside the cursed two-handed weapon just put on.
void TQorgPlayerItem::ChangeEquipmentAt(int slot, int32_t item, bool forced) {
    if (slot < 0 || slot >= kEquipmentSlotCount) {
        return;
    }
    const int32_t old = FEquipment[static_cast<size_t>(slot)];
    // A refused or unchanged item skips the exchange but still reaches the two-handed check at the
    // end.
    if (CanEquip(slot, item) && item != old) {
        // A cursed two-handed weapon in the other hand cannot be forced off.
        if (!forced && ((slot == 0 && IsCursedTwoHanded(FEquipment[1])) ||
                        (slot == 1 && IsCursedTwoHanded(FEquipment[0])))) {
            return;
        }
        TQorgPartyInfo& party = Owner().Party();
        // The party gets id 0 here when the slot was empty, and in LoseItem when it is being
        // emptied, so both calls must accept 0.
        party.AddItem(old, 1);
        FEquipment[static_cast<size_t>(slot)] = static_cast<uint16_t>(item);
        party.LoseItem(item, 1);
        // The old piece's states go before the new piece's are added; in the other order a state
        // that both give would be lost. The slot already holds the new item, so
        // EquipmentHoldsState no longer counts the old one.
        if (const TQorItemItem* oldRecord = old == 0 ? nullptr : DataBase().Items().Find(old)) {
            if (oldRecord->IsArmour() && oldRecord->StateOnWearer == 1) {
                for (int32_t s = 1; s <= DataBase().Statuses().Count(); ++s) {
                    if (oldRecord->HasState(s)) {
                        RemoveState(s);
                    }
                }
            }
        }
        if (item != 0) {
            AddEquipmentStates(DataBase().Items().ItemById(item));
        }
    }
    if (slot <= 1 && FEquipment[0] != 0 && FEquipment[1] != 0 &&
        (IsTwoHanded(FEquipment[0]) || IsTwoHanded(FEquipment[1]))) {
        // The inner call leaves that slot at 0, so its own check fails and the recursion ends
        // after one step. The item removed goes back to the party.
        ChangeEquipmentAt(1 - slot, 0, true);
    }
}

// Starts at 1 for the choice of wearing nothing. If two carried items fit, the count is 3:
// NthEquippable gives the items for 0 and 1, and 0 for the last place.
int TQorgPlayerItem::CountEquippable(int slot) const {
    if (slot < 0 || slot >= kEquipmentSlotCount) {
        return 0;
    }
    const int type = slot == 1 && FTwoWeapons ? 1 : slot + 1;
    const TQorgPartyInfo& party = Owner().Party();
    int count = 1;
    for (int i = 0; i < party.ItemKindCount(); ++i) {
        const TQorItemItem& item = DataBase().Items().ItemById(party.ItemAt(i));
        if (item.ItemType == type && IsUsableBy(item)) {
            ++count;
        }
    }
    return count;
}

int32_t TQorgPlayerItem::NthEquippable(int slot, int n) const {
    if (slot < 0 || slot >= kEquipmentSlotCount || n < 0) {
        return 0;
    }
    const int type = slot == 1 && FTwoWeapons ? 1 : slot + 1;
    const TQorgPartyInfo& party = Owner().Party();
    for (int i = 0; i < party.ItemKindCount(); ++i) {
        const TQorItemItem& item = DataBase().Items().ItemById(party.ItemAt(i));
        // n goes down only for items that fit, because the tests before it stop the evaluation
        // early; reordering them would count other items too.
        if (item.ItemType == type && IsUsableBy(item) && n-- == 0) {
            return item.Id();
        }
    }
    return 0;
}

// Reads the old state, switches class, rebuilds the level on the new curve, then applies skillRule
// and statRule. The rules come last because rebuilding the level changes both the skills and the
// stats they work on.
void TQorgPlayerItem::ChangeClass(int32_t classId, bool resetLevel, bool showMessages, int statRule,
                                  int skillRule) {
    const TQorJobItem* job = classId > 0 ? &DataBase().Jobs().ItemById(classId) : nullptr;
    const int32_t oldClass = FClassId;
    const int32_t oldLevel = FLevel;
    FSkillBackup = FSkills;
    // Dropping the levels below cuts HP and SP to a low maximum, so the present values are kept
    // and put back at the end.
    const int32_t oldHp = FHp;
    const int32_t oldSp = FSp;
    // Read before FClassId changes, as the getters follow the class now held. The order must match
    // the kStat constants, since the loop below uses its index as the stat kind.
    const std::array<int32_t, 6> oldStats{GetMaxHp(),   GetMaxSp(),  GetAttack(),
                                          GetDefense(), GetSpirit(), GetAgility()};

    FClassId = classId;
    // Stays set until the end of the method, so that GainExp teaches the new class's skills, level
    // 1 entries included.
    FClassChanged = classId != oldClass;
    const TQorPlayerItem& record = Record();
    FTwoWeapons = job ? job->TwoWeapons : record.TwoWeapons;
    FLockEquipment = job ? job->FixedEquipment : record.FixedEquipment;
    FAutoBattle = job ? job->AutoBattle : record.AutoBattle;
    FStrongGuard = job ? job->SuperGuard : record.SuperGuard;
    FBattlerAnimation = job ? job->BattlerAnimationId : record.BattlerAnimationId;
    FBattleCommands = job ? job->BattleCommands : record.BattleCommands;
    FCommandsChanged = true;

    if (FClassChanged) {
        for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
            Unequip(slot);
        }
        FSkills.clear();
    }
    // From level 99 or below the target is at most 1, so experience goes to 0 and the climb starts
    // afresh on the new curve.
    LoseLevels(98);
    if (!resetLevel) {
        // Level 20 comes back as 1 + 19. From level 1 the gain is 0 levels, but the call still
        // teaches the level 1 skills.
        GainLevels(oldLevel - 1, showMessages && skillRule > 0 && FClassChanged);
    } else if (skillRule > 0 && FClassChanged && job) {
        // Without a climb GainExp is not called, so the level 1 skills are taught here; the range
        // from 1 to 1 is empty and levelOne does the work.
        LearnFrom(1, 1, true, showMessages && Hooks().AddMessageLine);
    }
    // Rule 0 puts the old list back whole, undoing what the climb taught. Rule 2 joins both lists,
    // with LearnSkill dropping duplicates. Rule 1 leaves the list as the steps above made it.
    if (skillRule == 0) {
        FSkills = FSkillBackup;
    } else if (skillRule == 2) {
        for (uint16_t id : FSkillBackup) {
            LearnSkill(id);
        }
    }

    std::array<int32_t*, 6> bonuses{&FMaxHpBonus,   &FMaxSpBonus,  &FAttackBonus,
                                    &FDefenseBonus, &FSpiritBonus, &FAgilityBonus};
    auto current = [&](int k) {
        switch (k) {
        case kStatMaxHp:
            return GetMaxHp();
        case kStatMaxSp:
            return GetMaxSp();
        case kStatAttack:
            return GetAttack();
        case kStatDefense:
            return GetDefense();
        case kStatSpirit:
            return GetSpirit();
        default:
            return GetAgility();
        }
    };
    for (int k = 0; k < 6; ++k) {
        int32_t& bonus = *bonuses[static_cast<size_t>(k)];
        const int32_t old = oldStats[static_cast<size_t>(k)];
        switch (statRule) {
        case 0:
            // Makes up the difference so the old value stays: with max HP 300 before and 200 now,
            // the bonus grows by 100.
            bonus += old - current(k);
            break;
        case 1:
            // Aims at half the old value: 300 before and 200 now changes the bonus by 150 - 200 =
            // -50.
            bonus += old / 2 - current(k);
            break;
        case 2:
            // Class 0 takes the actor's own level-1 values.
            bonus = Curve(k, 1) - Curve(k, FLevel);
            break;
        case 3:
            bonus = 0;
            break;
        default:
            break;
        }
    }
    // HP comes back as at least 1 and no higher than the new maximum.
    FHp = std::min(std::max(oldHp, 1), GetMaxHp());
    FSp = std::min(std::max(oldSp, 0), GetMaxSp());
    // Left set, it would make the next GainExp announce a level and teach skills without any level
    // gained.
    FClassChanged = false;
}

// Until the first change the database list is used directly; afterwards the actor's own list
// replaces it entirely. An index outside 0..5 reads as empty.
int32_t TQorgPlayerItem::GetBattleCommand(int index) const {
    if (index < 0 || index > 5) {
        return -1;
    }
    return FCommandsChanged ? FBattleCommands[static_cast<size_t>(index)]
                            : Record().BattleCommandAt(index);
}

// The first entry below 1 ends the list, so commands have to stand without gaps.
int TQorgPlayerItem::BattleCommandCount() const {
    int n = 0;
    while (n <= 5 && GetBattleCommand(n) >= 1) {
        ++n;
    }
    return n;
}

void TQorgPlayerItem::ChangeBattleCommand(int32_t command, bool add) {
    if (command > DataBase().Battle().Commands.Count()) {
        return;
    }
    // The first change copies the database list, so the commands not being changed are kept.
    if (!FCommandsChanged) {
        FBattleCommands = Record().BattleCommands;
        FCommandsChanged = true;
    }
    auto& list = FBattleCommands;
    if (add) {
        for (size_t i = 0; i <= 5; ++i) {
            if (list[i] == command) {
                return;
            }
            // Takes the first free entry and closes the list behind it with 0: 1, 2, -1, -1, -1,
            // -1 plus command 5 gives 1, 2, 5, 0, -1, -1. A full list stays as it is.
            if (list[i] < 1) {
                list[i] = command;
                if (i + 1 <= 5) {
                    list[i + 1] = 0;
                }
                return;
            }
        }
        return;
    }
    // Removing command 0 clears all the commands at once.
    if (command == 0) {
        std::fill(list.begin(), list.begin() + 6, -1);
        list[0] = 0;
        return;
    }
    for (size_t i = 0; i <= 5; ++i) {
        if (list[i] == command) {
            // Later entries move up one place so no gap forms, and the last becomes empty.
            for (size_t j = i; j <= 5; ++j) {
                list[j] = j + 1 <= 5 ? list[j + 1] : -1;
            }
            return;
        }
    }
}

int32_t TQorgPlayerItem::GetBattlerAnimation() const {
    return FBattlerAnimation != 0 ? FBattlerAnimation : Record().BattlerAnimationId;
}

// Stats.

int32_t TQorgPlayerItem::GetMaxHp() const {
    return Clamp32(int64_t{Curve(kStatMaxHp, FLevel)} + FMaxHpBonus, 1, 9999);
}

int32_t TQorgPlayerItem::GetMaxSp() const {
    return Clamp32(int64_t{Curve(kStatMaxSp, FLevel)} + FMaxSpBonus, 0, 999);
}

// Adds the curve, the bonus and the chosen field of each worn item, clamping only the total. Curve
// 50, bonus 10 and weapons of 20 and 30 give 110, or 80 when only hand 0 counts.
int32_t TQorgPlayerItem::SumBase(int kind, int32_t bonus, int32_t TQorItemItem::*field,
                                 bool handOnly) const {
    int64_t v = int64_t{Curve(kind, FLevel)} + bonus;
    for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
        const TQorItemItem* item = Equipped(slot);
        if (!item) {
            continue;
        }
        // With one hand attacking, the other hand's weapon does not count; shields do.
        if (handOnly && slot <= 1 && !item->IsArmour() &&
            !(slot == FAttackingHand && item->IsWeapon())) {
            continue;
        }
        v += item->*field;
    }
    return Clamp32(v, 1, 999);
}

int32_t TQorgPlayerItem::GetBaseAttack() const {
    return SumBase(kStatAttack, FAttackBonus, &TQorItemItem::AttackBonus, false);
}

int32_t TQorgPlayerItem::GetBaseDefense() const {
    return SumBase(kStatDefense, FDefenseBonus, &TQorItemItem::DefenseBonus, false);
}

int32_t TQorgPlayerItem::GetBaseSpirit() const {
    return SumBase(kStatSpirit, FSpiritBonus, &TQorItemItem::SpiritBonus, false);
}

int32_t TQorgPlayerItem::GetBaseAgility() const {
    return SumBase(kStatAgility, FAgilityBonus, &TQorItemItem::AgilityBonus, false);
}

int32_t TQorgPlayerItem::GetHandAttack() const {
    return SumBase(kStatAttack, FAttackBonus, &TQorItemItem::AttackBonus, true);
}

int32_t TQorgPlayerItem::GetHandAgility() const {
    return SumBase(kStatAgility, FAgilityBonus, &TQorItemItem::AgilityBonus, true);
}

int TQorgPlayerItem::GetAttributeRank(int32_t attribute) const {
    const TQorJobItem* job = CurveClass();
    int rank = job ? job->AttribRank(attribute) : Record().AttribRank(attribute);
    for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
        const TQorItemItem* item = Equipped(slot);
        if (item && !item->IsWeapon() && item->HasAttrib(attribute)) {
            ++rank; // once, however many pieces guard against it
            break;
        }
    }
    // The raised rank stays within 0..4.
    return std::clamp(rank, 0, 4);
}

int TQorgPlayerItem::GetStateRank(int32_t state) const {
    if (state <= 0) {
        return kDefaultRank;
    }
    const TQorJobItem* job = CurveClass();
    return job ? job->StateRank(state) : Record().StateRank(state);
}

bool TQorgPlayerItem::WeaponHasAttribute(int32_t attribute) const {
    for (int hand = 0; hand <= 1; ++hand) {
        const TQorItemItem* weapon = HandWeapon(hand);
        if (weapon && weapon->HasAttrib(attribute)) {
            return true;
        }
    }
    return false;
}

bool TQorgPlayerItem::HandWeaponHasAttribute(int32_t attribute) const {
    const TQorItemItem* weapon = HandWeapon(FAttackingHand);
    return weapon && weapon->HasAttrib(attribute);
}

// The better of the two hands, not their sum. Starting from 0 makes a negative chance count as
// none.
int32_t TQorgPlayerItem::GetWeaponStateChance(int32_t state) const {
    int32_t best = 0;
    for (int hand = 0; hand <= 1; ++hand) {
        const TQorItemItem* weapon = HandWeapon(hand);
        if (weapon && weapon->HasState(state)) {
            best = std::max(best, weapon->StateChance);
        }
    }
    return best;
}

int32_t TQorgPlayerItem::HandWeaponStateChance(int32_t state) const {
    const TQorItemItem* weapon = HandWeapon(FAttackingHand);
    return weapon && weapon->HasState(state) ? std::max(0, weapon->StateChance) : 0;
}

// StateOnWearer 0 means the armour's states are guarded against, where 1 means they are put on the
// wearer. Pieces of 30 and 50 guard at 50.
int32_t TQorgPlayerItem::GetArmorStateGuard(int32_t state) const {
    int32_t best = 0;
    for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
        const TQorItemItem* item = Equipped(slot);
        if (item && item->IsArmour() && item->StateOnWearer == 0 && item->HasState(state)) {
            best = std::max(best, item->StateChance);
        }
    }
    return best;
}

// In percent: a rate of 30 gives about 3.33. The attacking weapon's bonus is added even if the
// actor has no critical rate.
double TQorgPlayerItem::GetCriticalChance() const {
    const TQorPlayerItem& record = Record();
    // A one-in-0 rate means nothing; it gives no critical hits rather than a division by 0.
    double chance =
        record.CriticalEnabled && record.CriticalRate > 0 ? 100.0 / record.CriticalRate : 0.0;
    if (const TQorItemItem* weapon = HandWeapon(FAttackingHand)) {
        chance += weapon->CriticalBonus;
    }
    return chance;
}

int32_t TQorgPlayerItem::GetHitRate() const {
    const TQorItemItem* weapon = HandWeapon(FAttackingHand);
    // An empty hand hits at 90 percent.
    return weapon ? weapon->HitPercent() : 90;
}

namespace {

// Looks through all slots, in armour or in weapons but not both. Traits asked this way count from
// either hand, while those read through HandWeapon(FAttackingHand) belong to the attacking hand
// alone.
template <class F> bool AnyEquipped(const TQorgPlayerItem& actor, bool armour, F test) {
    for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
        const int32_t id = actor.EquipmentAt(slot);
        if (id == 0) {
            continue;
        }
        const TQorItemItem& item = actor.DataBase().Items().ItemById(id);
        if ((armour ? item.IsArmour() : item.IsWeapon()) && test(item)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool TQorgPlayerItem::HasFirstStrike() const {
    return AnyEquipped(*this, false, [](const TQorItemItem& i) { return i.Preemptive; });
}

bool TQorgPlayerItem::HasDualAttack() const {
    const TQorItemItem* weapon = HandWeapon(FAttackingHand);
    return weapon && weapon->DoubleAttack;
}

bool TQorgPlayerItem::AttacksAll() const {
    return AnyEquipped(*this, false, [](const TQorItemItem& i) { return i.AttackAll; });
}

bool TQorgPlayerItem::IgnoresEvasion() const {
    const TQorItemItem* weapon = HandWeapon(FAttackingHand);
    return weapon && weapon->IgnoreEvasion;
}

bool TQorgPlayerItem::PreventsCritical() const {
    return AnyEquipped(*this, true, [](const TQorItemItem& i) { return i.PreventCritical; });
}

bool TQorgPlayerItem::RaisesEvasion() const {
    return AnyEquipped(*this, true, [](const TQorItemItem& i) { return i.RaiseEvasion; });
}

bool TQorgPlayerItem::HalvesSpCost() const {
    return AnyEquipped(*this, true, [](const TQorItemItem& i) { return i.HalfSpCost; });
}

bool TQorgPlayerItem::NoTerrainDamage() const {
    return AnyEquipped(*this, true, [](const TQorItemItem& i) { return i.NoTerrainDamage; });
}

int32_t TQorgPlayerItem::GetWeaponSpCost() const {
    const TQorItemItem* weapon = HandWeapon(FAttackingHand);
    return weapon ? weapon->SpCost : 0;
}

int32_t TQorgPlayerItem::RightWeaponAnimation() const {
    if (const TQorItemItem* right = HandWeapon(0)) {
        return right->AnimationId;
    }
    // With slot 0 empty, a lone weapon in slot 1 takes the first animation. LeftWeaponAnimation
    // returns 0 in that case, so the weapon is not shown twice.
    if (FEquipment[0] == 0 && FTwoWeapons) {
        if (const TQorItemItem* left = HandWeapon(1)) {
            return left->AnimationId;
        }
    }
    return Record().UnarmedAnimationId;
}

int32_t TQorgPlayerItem::LeftWeaponAnimation() const {
    if (!FTwoWeapons || FEquipment[0] == 0 || FEquipment[1] == 0) {
        return 0;
    }
    const TQorItemItem* left = HandWeapon(1);
    return left ? left->AnimationId : 0;
}

bool TQorgPlayerItem::CanUseItem(int32_t item) const {
    if (item == 0) {
        return false;
    }
    const TQorItemItem& record = DataBase().Items().ItemById(item);
    // Type 6 items skip the permission check; other types must be usable by this actor.
    if (record.ItemType != 6 && !IsUsableBy(record)) {
        return false;
    }
    // HasParty is asked first because Party throws when none is set.
    return Owner().HasParty() && Owner().Party().CanUseItemNow(item);
}

void TQorgPlayerItem::FullRecover() {
    // The base recovery runs first, so the states that worn armour gives are in place at the end.
    TQorgUnitItem::FullRecover();
    for (int slot = 1; slot < kEquipmentSlotCount; ++slot) {
        const TQorItemItem* item = Equipped(slot);
        if (!item || !item->IsArmour() || item->StateOnWearer != 1) {
            continue;
        }
        for (int32_t s = 1; s <= DataBase().Statuses().Count(); ++s) {
            if (item->HasState(s)) {
                AddState(s);
            }
        }
    }
    if (Hooks().RefreshPose) {
        Hooks().RefreshPose(*this);
    }
}

// The collection.

TQorgPlayer::TQorgPlayer(TQorDataBase& dataBase, TQorgSystem& system, const TQorgHooks& hooks)
    : TCatalogOf<TQorgPlayerItem>(
          [this](int32_t id) -> std::unique_ptr<TCatalogItem> {
              return std::make_unique<TQorgPlayerItem>(id, *this);
          },
          kMsgInvalidActor),
      FDataBase(dataBase), FSystem(system), FHooks(hooks) {
    // Items are made here and not earlier: each one reads the database, system and hooks from this
    // object, and those members are set only after the base class is built.
    Reset();
}

TQorgPlayer::~TQorgPlayer() = default;

void TQorgPlayer::Reset() {
    Clear();
    for (int32_t id = 1; id <= FDataBase.Players().Count(); ++id) {
        FindOrAdd(id).Reset();
    }
}

// Actors already present keep their state; only database ids without an actor get a fresh one.
void TQorgPlayer::AddMissing() {
    for (int32_t id = 1; id <= FDataBase.Players().Count(); ++id) {
        if (!Find(id)) {
            FindOrAdd(id).Reset();
        }
    }
}

void TQorgPlayerItem::ChooseAutoAction() {
    // Choosing needs both the monsters and a party; without either the action is cleared, so no
    // earlier choice remains.
    if (FOwner.Monsters() && FOwner.HasParty()) {
        ChooseActorAutoAction(*this, FOwner.Party(), *FOwner.Monsters());
    } else {
        FAction.Reset();
    }
}

// The leading :: reaches the free function; the plain name would find this method again.
void TQorgPlayer::PlaceActors(const TBattleField& field) {
    ::PlaceActors(Party(), field);
}

TQorgPartyInfo& TQorgPlayer::Party() const {
    if (!FParty) {
        throw std::logic_error("LGD_Player: no party");
    }
    return *FParty;
}
