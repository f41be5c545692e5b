/*
 * Tests the item and skill records together, since both rest on the same storage rules.
 * CheckChunkTable walks a table of chunk ids, names, kinds and defaults and proves each row alone,
 * so a swapped id or a wrong default is reported by field name. Sets, nested lists and sounds do
 * not fit such a row and have tests of their own. FillItem and FillSkill feed CheckRoundTrip,
 * which sends a record through bytes, JSON and Assign. The remaining tests pin the rules behind
 * the accessors, such as what an id outside a set means.
 */
#include "data/LD_Item.h"

#include "data/CatalogJson.h"
#include "data/LD_Skill.h"
#include "support/RecordBytes.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace record_bytes;
using nlohmann::json;

// Finds the needle as one unbroken run at any offset. It knows nothing of chunk borders, so
// needles should carry ids and lengths and not just data.
bool Contains(const TBytes& haystack, const TBytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// The kind decides how CheckChunkTable builds the payload and what it expects of a fresh record:
// Byte fields appear in the JSON even at their default, while the others are left out. Text rows
// have an empty default and ignore the Default column.
enum class TRowKind { Integer, Boolean, Byte, Text };

// One row of a record's chunk table as the file format gives it. Set counts are checked with
// their data elsewhere: a count alone is cut to its data when written.
struct TChunkRow {
    int Id;
    // Doubles as the key in the record's JSON form, so renaming a field there means changing the
    // row too.
    const char* Name;
    TRowKind Kind;
    int32_t Default; // integers and bytes; booleans 0 or 1
};

// Each row's chunk, stored alone with a value other than the default, lands in the named field
// and in no other; the default stored explicitly reads as a fresh record.
template <class TRecord> void CheckChunkTable(std::span<const TChunkRow> rows) {
    for (const TChunkRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // A new record for each row keeps the rows independent of one another.
        TRecord fresh;
        const json freshJson = RecordToJson(fresh);
        if (row.Kind == TRowKind::Byte) {
            // Fixed blocks are always written.
            EXPECT_EQ(freshJson.value(row.Name, json()), row.Default);
        } else {
            EXPECT_FALSE(freshJson.contains(row.Name)) << "a fresh record holds the default";
        }

        TBytes payload;
        json expected;
        switch (row.Kind) {
        case TRowKind::Integer:
            // Adding 5 stays clear of the default whatever its sign: 90 becomes 95 and -1 becomes
            // 4.
            payload = IntegerPayload(row.Default + 5);
            expected = row.Default + 5;
            break;
        case TRowKind::Boolean:
            // A boolean has only one other value, so the default is flipped.
            payload = {static_cast<uint8_t>(row.Default ? 0 : 1)};
            expected = row.Default == 0;
            break;
        case TRowKind::Byte:
            payload = {static_cast<uint8_t>(row.Default + 5)};
            expected = row.Default + 5;
            break;
        case TRowKind::Text:
            payload = {'a', 'b', 'c'};
            expected = "abc";
            break;
        }
        TRecord loaded;
        Load(loaded, OneChunk(row.Id, payload));
        json loadedJson = RecordToJson(loaded);
        // On a mutable object operator[] would insert a missing key as null, so its presence is
        // settled first. The assertion leaves this helper at once, which also skips the remaining
        // rows.
        ASSERT_TRUE(loadedJson.contains(row.Name));
        EXPECT_EQ(loadedJson[row.Name], expected);
        json rest = loadedJson;
        // With the tested key gone from both sides, what is left must match a fresh record; a
        // chunk that also touches a second field shows up here.
        rest.erase(row.Name);
        json freshRest = freshJson;
        freshRest.erase(row.Name);
        EXPECT_EQ(rest, freshRest);

        // Text rows are left out of this step, which covers only the kinds whose payload can be
        // built from Default.
        if (row.Kind != TRowKind::Text) {
            TRecord stored;
            Load(stored, OneChunk(row.Id, row.Kind == TRowKind::Integer
                                              ? IntegerPayload(row.Default)
                                              : TBytes{static_cast<uint8_t>(row.Default)}));
            // Equal bytes mean that an explicitly stored default is not remembered as something
            // special.
            EXPECT_EQ(Save(stored), Save(fresh));
        }
    }
}

TEST(TQorItemItem, ChunkTableMatchesTheFormat) {
    // The gaps at 61 to 66, 72 and 73 are the sets with their counts, and 70 is the list of weapon
    // animations; later tests cover them. The rows with a default other than 0 deserve care: an
    // absent chunk means 1 use, a hit rate of 90, id 1 for animation, skill and switch, true for
    // SwitchOnField and -1 for Reserved45.
    const TChunkRow rows[] = {
        {1, "Name", TRowKind::Text, 0},
        {2, "Description", TRowKind::Text, 0},
        {3, "ItemType", TRowKind::Byte, 0},
        {5, "Price", TRowKind::Integer, 0},
        {6, "Uses", TRowKind::Integer, 1},
        {11, "AttackBonus", TRowKind::Integer, 0},
        {12, "DefenseBonus", TRowKind::Integer, 0},
        {13, "SpiritBonus", TRowKind::Integer, 0},
        {14, "AgilityBonus", TRowKind::Integer, 0},
        {15, "TwoHanded", TRowKind::Byte, 0},
        {16, "SpCost", TRowKind::Integer, 0},
        {17, "HitRate", TRowKind::Integer, 90},
        {18, "CriticalBonus", TRowKind::Integer, 0},
        {20, "AnimationId", TRowKind::Integer, 1},
        {21, "Preemptive", TRowKind::Boolean, 0},
        {22, "DoubleAttack", TRowKind::Boolean, 0},
        {23, "AttackAll", TRowKind::Boolean, 0},
        {24, "IgnoreEvasion", TRowKind::Boolean, 0},
        {25, "PreventCritical", TRowKind::Boolean, 0},
        {26, "RaiseEvasion", TRowKind::Boolean, 0},
        {27, "HalfSpCost", TRowKind::Boolean, 0},
        {28, "NoTerrainDamage", TRowKind::Boolean, 0},
        {29, "Cursed", TRowKind::Boolean, 0},
        {31, "MedicineScope", TRowKind::Byte, 0},
        {32, "RecoverHpRate", TRowKind::Integer, 0},
        {33, "RecoverHp", TRowKind::Integer, 0},
        {34, "RecoverSpRate", TRowKind::Integer, 0},
        {35, "RecoverSp", TRowKind::Integer, 0},
        {37, "FieldOnly", TRowKind::Boolean, 0},
        {38, "DeadOnly", TRowKind::Boolean, 0},
        {41, "ParamRaise0", TRowKind::Integer, 0},
        {42, "ParamRaise1", TRowKind::Integer, 0},
        {43, "ParamRaise2", TRowKind::Integer, 0},
        {44, "ParamRaise3", TRowKind::Integer, 0},
        {45, "ParamRaise4", TRowKind::Integer, 0},
        {46, "ParamRaise5", TRowKind::Integer, 0},
        {51, "UseSkillMessage", TRowKind::Byte, 0},
        {53, "SkillId", TRowKind::Integer, 1},
        {55, "SwitchId", TRowKind::Integer, 1},
        {57, "SwitchOnField", TRowKind::Boolean, 1},
        {58, "SwitchInBattle", TRowKind::Boolean, 0},
        {67, "StateChance", TRowKind::Integer, 0},
        {68, "StateOnWearer", TRowKind::Integer, 0},
        {69, "Reserved45", TRowKind::Integer, -1},
        {71, "InvokesSkill", TRowKind::Boolean, 0},
        {75, "MissileKind", TRowKind::Integer, 0},
        {76, "MissileTarget", TRowKind::Integer, 0},
    };
    CheckChunkTable<TQorItemItem>(rows);
}

TEST(TQorSkillItem, ChunkTableMatchesTheFormat) {
    // Chunk 16 is the sound, 41 to 44 are the two sets with their counts, and 50 is the list of
    // battler animations, all tested further down. SpiritInfluence, Variance and HitRate start at
    // 3, 4 and 100, so a writer that dropped zeros instead of defaults would lose a 0 in them.
    const TChunkRow rows[] = {
        {1, "Name", TRowKind::Text, 0},
        {2, "Description", TRowKind::Text, 0},
        {3, "UseMessage1", TRowKind::Text, 0},
        {4, "UseMessage2", TRowKind::Text, 0},
        {7, "FailureKind", TRowKind::Integer, 0},
        {8, "SkillType", TRowKind::Byte, 0},
        {9, "SpCostByRate", TRowKind::Integer, 0},
        {10, "SpCostRate", TRowKind::Integer, 0},
        {11, "SpCost", TRowKind::Integer, 0},
        {12, "Scope", TRowKind::Byte, 0},
        {13, "SwitchId", TRowKind::Integer, 1},
        {14, "AnimationId", TRowKind::Integer, 1},
        {18, "FieldUse", TRowKind::Boolean, 1},
        {19, "BattleUse", TRowKind::Boolean, 0},
        {20, "InflictStates", TRowKind::Integer, 0},
        {21, "AttackInfluence", TRowKind::Integer, 0},
        {22, "SpiritInfluence", TRowKind::Integer, 3},
        {23, "Variance", TRowKind::Integer, 4},
        {24, "BasePower", TRowKind::Integer, 0},
        {25, "HitRate", TRowKind::Integer, 100},
        {31, "AffectHp", TRowKind::Boolean, 0},
        {32, "AffectSp", TRowKind::Boolean, 0},
        {33, "AffectAttack", TRowKind::Boolean, 0},
        {34, "AffectDefense", TRowKind::Boolean, 0},
        {35, "AffectSpirit", TRowKind::Boolean, 0},
        {36, "AffectAgility", TRowKind::Boolean, 0},
        {37, "Absorb", TRowKind::Boolean, 0},
        {38, "IgnoreDefense", TRowKind::Boolean, 0},
        {39, "Reserved27", TRowKind::Boolean, 0},
        {45, "AttribDefense", TRowKind::Boolean, 0},
        {49, "Reserved31", TRowKind::Integer, -1},
    };
    CheckChunkTable<TQorSkillItem>(rows);
}

TEST(TQorItemItem, SetsUseTheirOutOfRangeValues) {
    // Actor set 1, 0, 1; class set (from class 0) 0, 1; state and attribute sets 0, 1.
    const TBytes bytes{0x3D, 0x01, 0x03, 0x3E, 0x03, 0x01, 0x00, 0x01, 0x3F, 0x01,
                       0x02, 0x40, 0x02, 0x00, 0x01, 0x41, 0x01, 0x02, 0x42, 0x02,
                       0x00, 0x01, 0x48, 0x01, 0x02, 0x49, 0x02, 0x00, 0x01, 0x00};
    TQorItemItem item;
    Load(item, bytes);
    // Actors, states and attributes count from 1 and classes from 0. Id 2 therefore reads actor
    // entry 1 (0, refused), class entry 2 (outside, allowed) and state entry 1 (1, present). An id
    // outside a set means allowed for actors and classes but absent for states and attributes, and
    // negative ids follow the same rule.
    const struct {
        int32_t id;
        bool actor, classAllowed, state;
    } cases[] = {
        {0, true, false, false}, {1, true, true, false}, {2, false, true, true},
        {3, true, true, false},  {5, true, true, false}, {-7, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        EXPECT_EQ(item.ActorAllowed(c.id), c.actor);
        EXPECT_EQ(item.ClassAllowed(c.id), c.classAllowed);
        EXPECT_EQ(item.HasState(c.id), c.state);
        EXPECT_EQ(item.HasAttrib(c.id), c.state);
    }

    // A count past the data: the missing bytes are out of range, not read.
    TQorItemItem lying;
    // The actor count says 5 over a single byte, and the state count says 127 over no data at all.
    // Both the count and the real length must bound an access.
    Load(lying, {0x3D, 0x01, 0x05, 0x3E, 0x01, 0x00, 0x3F, 0x01, 0x7F, 0x00});
    EXPECT_FALSE(lying.ActorAllowed(1));
    EXPECT_TRUE(lying.ActorAllowed(2));
    EXPECT_FALSE(lying.HasState(1));
}

TEST(TQorItemItem, TypeAccessors) {
    // Types 1 to 5 map to slots 0 to 4, and all others, up to 255, give -1. Two-handed means
    // exactly 1 and only on a weapon: the value 2 does not count, and neither does 1 on types 0
    // and 2.
    const struct {
        uint8_t type, twoHanded;
        int slot;
        bool weapon, armour, twoHandedWeapon;
    } cases[] = {
        {0, 1, -1, false, false, false},   {1, 0, 0, true, false, false},
        {1, 1, 0, true, false, true},      {1, 2, 0, true, false, false},
        {2, 1, 1, false, true, false},     {5, 0, 4, false, true, false},
        {6, 0, -1, false, false, false},   {10, 0, -1, false, false, false},
        {255, 0, -1, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int{c.type} << ", two-handed " << int{c.twoHanded});
        TQorItemItem item;
        item.ItemType = c.type;
        item.TwoHanded = c.twoHanded;
        EXPECT_EQ(item.EquipSlot(), c.slot);
        EXPECT_EQ(item.IsWeapon(), c.weapon);
        EXPECT_EQ(item.IsArmour(), c.armour);
        EXPECT_EQ(item.IsTwoHandedWeapon(), c.twoHandedWeapon);
    }
}

TEST(TQorItemItem, HitRateMinusOneIsNinety) {
    for (const int32_t rate : {-1, 0, 90, 75, 100}) {
        SCOPED_TRACE(testing::Message() << "rate " << rate);
        TQorItemItem item;
        Load(item, OneChunk(17, IntegerPayload(rate)));
        // Only the accessor turns -1 into 90; the field keeps what was stored, and 0 stays a real
        // rate of 0.
        EXPECT_EQ(item.HitPercent(), rate == -1 ? 90 : rate);
    }
}

TEST(TQorItemItem, StateAndAttributeSetsAreCutOnWrite) {
    // The set is first cut to the limit, then its trailing zeros go: limit 2 leaves {1, 0} of {1,
    // 0, 1, 0, 0}, and that shrinks to {1}. Zeros in the middle stay, since they hold the place of
    // later entries.
    const struct {
        std::vector<uint8_t> set;
        int limit; // states and attributes in the database; -1 unknown
        std::vector<uint8_t> written;
    } cases[] = {
        {{1, 0, 1, 0, 0}, -1, {1, 0, 1}},
        {{1, 0, 1, 0, 0}, 3, {1, 0, 1}},
        {{1, 0, 1, 0, 0}, 2, {1}},
        {{0, 0}, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        // A named local, so that the limits are in force for both saves in this round.
        TQorSetLimitsScope limits({c.limit, c.limit});
        // The count chunk (left out when 0), then the data chunk.
        const auto chunks = [&](uint8_t countId) {
            TBytes bytes;
            if (!c.written.empty()) {
                bytes = {countId, 0x01, static_cast<uint8_t>(c.written.size())};
            }
            // The data chunk is expected even when the set is empty, then with length 0. For {1}
            // and count id 0x29 the whole run is 29 01 01 2A 01 01.
            bytes.push_back(static_cast<uint8_t>(countId + 1));
            bytes.push_back(static_cast<uint8_t>(c.written.size()));
            bytes.insert(bytes.end(), c.written.begin(), c.written.end());
            return bytes;
        };
        TQorSkillItem skill;
        skill.StateSet = skill.AttribSet = c.set;
        skill.StateSetCount = skill.AttribSetCount = static_cast<int32_t>(c.set.size());
        const TBytes skillBytes = Save(skill);
        EXPECT_TRUE(Contains(skillBytes, chunks(0x29)));
        EXPECT_TRUE(Contains(skillBytes, chunks(0x2B)));
        TQorSkillItem reread;
        Load(reread, skillBytes);
        EXPECT_EQ(reread.StateSet, c.written);
        // For the empty set the count chunk is absent, so this also checks that a missing count
        // reads as 0.
        EXPECT_EQ(reread.StateSetCount, static_cast<int32_t>(c.written.size()));

        TQorItemItem item;
        item.StateSet = item.AttribSet = c.set;
        item.StateSetCount = item.AttribSetCount = static_cast<int32_t>(c.set.size());
        item.ActorSet = {1, 0, 0};
        item.ActorSetCount = 3;
        const TBytes itemBytes = Save(item);
        EXPECT_TRUE(Contains(itemBytes, chunks(0x3F)));
        EXPECT_TRUE(Contains(itemBytes, chunks(0x41)));
        // The actor set is kept whole: its bytes past the end would read as allowed.
        EXPECT_TRUE(Contains(itemBytes, {0x3D, 0x01, 0x03, 0x3E, 0x03, 0x01, 0x00, 0x00}));
    }
}

TEST(TQorItemItem, BattleLookListsStartWithOneDefaultEntry) {
    TQorItemItem item;
    // Stops the test if the list is empty, as the next line dereferences its first entry.
    ASSERT_EQ(item.WeaponAnimations.Count(), 1);
    EXPECT_EQ(item.WeaponAnimations.ItemAt(0)->Id(), 1);
    TQorSkillItem skill;
    ASSERT_EQ(skill.BattlerAnimations.Count(), 1);

    // A stored list replaces the default entry; a record without one keeps it.
    TQorItemItem stored;
    // The list payload is a count of 2, then id 2 and id 4, each followed by the end mark of an
    // empty entry.
    Load(stored, {0x46, 0x05, 0x02, 0x02, 0x00, 0x04, 0x00, 0x00});
    EXPECT_EQ(stored.WeaponAnimations.Count(), 2);
    EXPECT_EQ(stored.WeaponAnimations.Find(1), nullptr);
    EXPECT_NE(stored.WeaponAnimations.Find(4), nullptr);
    // Loading into the same object again shows that the two old entries are cleared and the
    // default one is put back.
    Load(stored, {0x00});
    EXPECT_EQ(stored.WeaponAnimations.Count(), 1);

    TQorSkillItem storedSkill;
    // A stored count of 0 is not the same as an absent chunk: the list stays empty instead of
    // getting its default entry.
    Load(storedSkill, {0x32, 0x01, 0x00, 0x00});
    EXPECT_EQ(storedSkill.BattlerAnimations.Count(), 0);
}

TEST(TQorSkillItem, SoundAndSets) {
    // Chunk 16: a sound named "Bell" at volume 80; state set 0, 1.
    const TBytes bytes{0x10, 0x0A, 0x01, 0x04, 'B',  'e',  'l',  'l',  0x03,
                       0x01, 0x50, 0x00, 0x29, 0x01, 0x02, 0x2A, 0x02, 0x00,
                       0x01, 0x2B, 0x01, 0x01, 0x2C, 0x01, 0x01, 0x00};
    TQorSkillItem skill;
    Load(skill, bytes);
    EXPECT_EQ(skill.Sound.Name, "Bell");
    EXPECT_EQ(skill.Sound.Volume, 80);
    // State 1 reads entry 0 of {0, 1}, state 2 reads entry 1, and state 3 lies outside the set and
    // is absent.
    EXPECT_FALSE(skill.HasState(1));
    EXPECT_TRUE(skill.HasState(2));
    EXPECT_FALSE(skill.HasState(3));
    EXPECT_TRUE(skill.HasAttrib(1));
    EXPECT_FALSE(skill.HasAttrib(0));
}

TEST(TQorSkillItem, IsNormalAndPower) {
    for (const uint8_t type : {0, 1, 2, 3, 4, 200}) {
        TQorSkillItem skill;
        skill.SkillType = type;
        // Types 1 to 3 are the special ones, and any larger byte counts as normal just like 0.
        EXPECT_EQ(skill.IsNormal(), type == 0 || type >= 4) << "type " << int{type};
    }
    // Each product is divided on its own and rounded down before the sum: 312 / 20 = 15, 250 / 40
    // = 6, 328 / 40 = 8, 165 / 80 = 2. Adding up first and dividing later would give other
    // results. Defence is subtracted for scopes 0 and 1 but not for 3, nor when IgnoreDefense is
    // set.
    const struct {
        uint8_t scope;
        bool ignoreDefense;
        int32_t attack, spirit, defense, targetSpirit, power;
    } cases[] = {
        // 10 + 39 * 8 / 20 + 50 * 5 / 40 - (41 * 8 / 40 + 33 * 5 / 80) = 10 + 15 + 6 - (8 + 2)
        {0, false, 39, 50, 41, 33, 21}, {1, false, 39, 50, 41, 33, 21},
        {0, true, 39, 50, 41, 33, 31},  {3, false, 39, 50, 41, 33, 31},
        {0, false, 0, 0, 999, 999, 0}, // not below 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scope " << int{c.scope} << ", ignore defence "
                                        << c.ignoreDefense << ", attack " << c.attack);
        TQorSkillItem skill;
        skill.Scope = c.scope;
        skill.IgnoreDefense = c.ignoreDefense;
        skill.BasePower = 10;
        skill.AttackInfluence = 8;
        skill.SpiritInfluence = 5;
        EXPECT_EQ(skill.Power(c.attack, c.spirit, c.defense, c.targetSpirit), c.power);
    }
    TQorSkillItem huge;
    // The product of attack and influence is about 4.6e18, far beyond 32 bits, so the formula has
    // to work in a wider type and clamp the result to the largest int32_t.
    huge.BasePower = 2147483647;
    huge.AttackInfluence = 2147483647;
    EXPECT_EQ(huge.Power(2147483647, 0, 0, 0), 2147483647);
}

void FillItem(TQorItemItem& item) {
    item.Name = "\xb0\xcb"; // 검
    item.Description = "A sword";
    item.ItemType = 1;
    item.Price = 500;
    // Zero differs from the default of 1, so it must be written; SwitchOnField = false and
    // Reserved45 = 0 below test the same for their defaults of true and -1.
    item.Uses = 0;
    item.AttackBonus = 12;
    item.AgilityBonus = -2;
    item.TwoHanded = 1;
    item.HitRate = -1;
    item.AnimationId = 7;
    item.DoubleAttack = true;
    item.Cursed = true;
    item.MedicineScope = 1;
    item.RecoverSp = 30;
    item.ParamRaise = {1, 2, 3, 4, 5, 6};
    item.UseSkillMessage = 1;
    item.SkillId = 9;
    item.SwitchOnField = false;
    item.ActorSet = {1, 0, 1};
    item.ActorSetCount = 3;
    // The state and attribute sets end in 1, so the cut on saving takes nothing from them.
    item.StateSet = {0, 1};
    item.StateSetCount = 2;
    item.AttribSet = {1};
    item.AttribSetCount = 1;
    item.StateChance = 40;
    item.Reserved45 = 0;
    // Entry 1 is there by default, so the saved list holds two entries and not just this one.
    item.WeaponAnimations.FindOrAdd(3).WeaponIndex = 2;
    item.InvokesSkill = true;
    item.ClassSet = {0, 1};
    item.ClassSetCount = 2;
    item.MissileKind = 1;
    item.MissileTarget = 2;
}

void FillSkill(TQorSkillItem& skill) {
    skill.Name = "Fire";
    skill.UseMessage1 = "casts";
    skill.FailureKind = 3;
    skill.SkillType = 3;
    skill.SpCostByRate = 1;
    skill.SpCostRate = 10;
    skill.Scope = 4;
    skill.SwitchId = 12;
    skill.Sound.Name = "Fire1";
    // This flag is true by default, so false has to be written; SpiritInfluence = 0 below plays
    // the same part against its default of 3.
    skill.FieldUse = false;
    skill.InflictStates = 1;
    skill.SpiritInfluence = 0;
    skill.Variance = 10;
    skill.HitRate = 50;
    skill.AffectHp = true;
    skill.Absorb = true;
    skill.StateSet = {1};
    skill.StateSetCount = 1;
    skill.AttribSet = {0, 0, 1};
    skill.AttribSetCount = 3;
    skill.AttribDefense = true;
    skill.Reserved31 = 2;
    skill.BattlerAnimations.FindOrAdd(5).Pose = 7;
}

// Sends one filled record along three paths: bytes, JSON made from the reloaded record, and Assign
// from the source. Comparing saved bytes covers every field the writer emits, but a field it left
// out altogether would go unseen, which is why the callers also check single fields by name.
template <class TRecord> void CheckRoundTrip(void (*fill)(TRecord&)) {
    TRecord source;
    fill(source);
    const TBytes bytes = Save(source);
    TRecord loaded;
    Load(loaded, bytes);
    EXPECT_EQ(Save(loaded), bytes);
    TRecord fromJson;
    RecordFromJson(fromJson, RecordToJson(loaded));
    EXPECT_EQ(Save(fromJson), bytes);
    TRecord assigned;
    // Copies from the source and not from the reloaded record, so Assign is judged independently
    // of the reader.
    assigned.Assign(source);
    EXPECT_EQ(Save(assigned), bytes);
}

TEST(TQorItemItem, RoundTripsThroughBytesAndJson) {
    CheckRoundTrip<TQorItemItem>(FillItem);
    TQorItemItem item;
    FillItem(item);
    TQorItemItem loaded;
    Load(loaded, Save(item));
    // The stored rate is -1, which the accessor reports as 90.
    EXPECT_EQ(loaded.HitPercent(), 90);
    EXPECT_EQ(loaded.ParamRaise[5], 6);
    EXPECT_EQ(loaded.WeaponAnimations.ItemById(3).WeaponIndex, 2);
    // Class 0 reads the first entry, which is 0, since class ids count from 0.
    EXPECT_FALSE(loaded.ClassAllowed(0));
}

TEST(TQorSkillItem, RoundTripsThroughBytesAndJson) {
    CheckRoundTrip<TQorSkillItem>(FillSkill);
    TQorSkillItem skill;
    FillSkill(skill);
    TQorSkillItem loaded;
    Load(loaded, Save(skill));
    EXPECT_EQ(loaded.Sound.Name, "Fire1");
    // Attribute 3 is the third entry of {0, 0, 1}, the last one and the only one set.
    EXPECT_TRUE(loaded.HasAttrib(3));
    EXPECT_EQ(loaded.BattlerAnimations.ItemById(5).Pose, 7);
}

TEST(TQorItem, LookupsRaiseTheTableMessage) {
    TQorItem items;
    items.Fill(3);
    EXPECT_EQ(items.ItemById(3).Id(), 3);
    TQorSkill skills;
    skills.Fill(1);
    // std::function lets lookups on different lists and by different methods share one table.
    // ItemById(4) is one past the last id, while ItemAtChecked(3) is one past the last position,
    // because three items sit at 0 to 2.
    const struct {
        std::function<void()> lookup;
        const char* message;
    } cases[] = {
        {[&] { items.ItemById(4); }, kMsgInvalidItem},
        {[&] { items.ItemAtChecked(3); }, kMsgInvalidItem},
        {[&] { skills.ItemById(-1); }, kMsgInvalidSkill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.lookup();
            // Unlike FAIL, ADD_FAILURE does not return from the test, so the cases after a failing
            // one still run.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
