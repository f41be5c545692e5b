/*
 * Checks how a monster record is read from and written to its chunked bytes, and how its rank
 * lookups, action texts and list errors behave. Tests build a record in memory or from literal
 * bytes, pass it through Save and Load, then compare single fields or the whole byte string. In
 * those bytes a chunk is an id, a length and a payload, and a zero id ends the record. Rank sets
 * add a rule of their own: a count and the stored bytes together decide which ids are covered.
 */
#include "data/LD_Monster.h"

#include "data/CatalogJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Taking the common base type lets one helper serve different record types. The result holds only
// chunks and not the record's own id, so a test that cares about the id passes it to the
// constructor again before loading.
TBytes Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

void Load(TCatalogBaseItem& record, const TBytes& bytes) {
    TCatalogReader reader(bytes, "test");
    record.LoadFromStream(reader);
}

TEST(TQorMonsterItem, WithoutActionsChunkHasOneBasicAttack) {
    TQorMonsterItem monster(1);
    // Three actions are present beforehand, so the count of 1 below shows that loading replaces
    // the old list instead of adding to it.
    monster.Actions.Fill(3);
    // Chunk 1 with length 3 carries the name and the last 0x00 ends the record. No actions chunk
    // follows, so the single action checked below comes from the defaults.
    Load(monster, {0x01, 0x03, 'B', 'a', 't', 0x00});
    EXPECT_EQ(monster.Name, "Bat");
    ASSERT_EQ(monster.Actions.Count(), 1);
    const TQorMonsterActItem& act = *monster.Actions.ItemAt(0);
    EXPECT_EQ(act.Id(), 1);
    EXPECT_EQ(act.ActionKind, TQorMonsterActItem::kBasic);
    EXPECT_EQ(act.BasicAction, TQorMonsterActItem::kAttack);
    EXPECT_EQ(act.ConditionType, 0);
    EXPECT_EQ(act.Rating, 50);
    EXPECT_EQ(monster.MaxHp, 10);
    EXPECT_EQ(monster.DropChance, 100);
    EXPECT_EQ(monster.CriticalRate, 30);
}

TEST(TQorMonsterItem, RanksOutsideTheSetsAreBForStatesAndCForAttributes) {
    TQorMonsterItem monster(1);
    monster.StateRankCount = 2;
    monster.StateRanks = {0, 4};
    monster.AttribRankCount = 2;
    monster.AttribRanks = {4, 0};
    // Ids start at 1, so id 2 reads the second byte: 4 for states, 0 for attributes. Ids 0, -1, 3
    // and 1000 fall outside the sets and get the fallback, 1 for states and 2 for attributes.
    const struct {
        int32_t id;
        int state, attrib;
    } cases[] = {{-1, 1, 2}, {0, 1, 2}, {1, 0, 4}, {2, 4, 0}, {3, 1, 2}, {1000, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        EXPECT_EQ(monster.StateRank(c.id), c.state);
        EXPECT_EQ(monster.AttribRank(c.id), c.attrib);
    }
}

TEST(TQorMonsterItem, SetCountAndStoredBytesThatDisagree) {
    // The count says how many ids the set covers; a count beyond the stored bytes covers
    // only those.
    const struct {
        // With count 1 and bytes {3, 4}, id 2 is not covered and gives 1 although a 4 is stored
        // for it. With count 5 the same id gives 4, and id 3 has no byte and gives 1.
        int32_t count;
        std::vector<uint8_t> ranks;
        int32_t id;
        int rank;
    } cases[] = {
        {1, {3, 4}, 2, 1}, {5, {3, 4}, 2, 4}, {5, {3, 4}, 3, 1}, {0, {3}, 1, 1}, {-2, {3}, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << ", id " << c.id);
        TQorMonsterItem monster(1);
        monster.StateRankCount = c.count;
        monster.StateRanks = c.ranks;
        EXPECT_EQ(monster.StateRank(c.id), c.rank);
        // Writing normalises the set without changing a rank.
        TQorMonsterItem loaded(1);
        Load(loaded, Save(monster));
        EXPECT_EQ(loaded.StateRank(c.id), c.rank);
        // The reloaded count must equal the number of bytes, even where the source had 5 or -2.
        EXPECT_EQ(loaded.StateRankCount, static_cast<int32_t>(loaded.StateRanks.size()));
    }
}

TEST(TQorMonsterItem, WritesSetsTrimmedAndTheActionList) {
    TQorMonsterItem monster(1);
    monster.StateRankCount = 4;
    monster.StateRanks = {0, 1, 1, 1}; // trailing B ranks are left off
    monster.AttribRankCount = 3;
    monster.AttribRanks = {2, 2, 2}; // all C: nothing left
    TQorMonsterActItem& act = monster.Actions.ItemById(1);
    act.ActionKind = TQorMonsterActItem::kSkill;
    act.SkillId = 7;
    act.ConditionType = 4;
    act.ConditionB = 50;
    act.Rating = 9;
    const TBytes bytes = Save(monster);
    // The actions length 0x15 is 21: one byte for the entry count, one for the entry id, six
    // chunks of three bytes and the entry's end mark. Adding or dropping an action chunk changes
    // this length too.
    const TBytes want{
        0x1F, 0x01, 0x01,       // StateRankCount 1
        0x20, 0x01, 0x00,       // StateRanks {0}
        0x22, 0x00,             // AttribRanks empty; its count 0 is left out
        0x2A, 0x15, 0x01, 0x01, // Actions: one entry, id 1
        0x01, 0x01, 0x01,       // ActionKind 1
        0x02, 0x01, 0x00,       // BasicAction 0
        0x03, 0x01, 0x07,       // SkillId 7
        0x05, 0x01, 0x04,       // ConditionType 4
        0x07, 0x01, 0x32,       // ConditionB 50
        0x0D, 0x01, 0x09,       // Rating 9
        0x00,                   // end of the action
        0x00,                   // end of the monster
    };
    EXPECT_EQ(bytes, want);
}

TEST(TQorMonsterItem, RoundTripsThroughBytesAndText) {
    TQorMonsterItem monster(4);
    monster.Name = "\xbd\xbd\xb6\xf3\xc0\xd3"; // 슬라임
    monster.BattlerName = "Slime";
    monster.BattlerHue = 120;
    monster.MaxHp = 300;
    monster.MaxSp = 0;
    monster.Attack = 55;
    monster.Agility = 999;
    monster.Translucent = true;
    monster.Exp = 12;
    monster.Gold = 40;
    monster.DropItemId = 3;
    monster.DropChance = 25;
    monster.CriticalEnabled = true;
    monster.CriticalRate = 8;
    monster.MissOften = true;
    monster.Flying = true;
    monster.StateRankCount = 3;
    monster.StateRanks = {4, 1, 0};
    monster.AttribRankCount = 2;
    monster.AttribRanks = {0, 3};
    // Action 1 is already in the list, so adding id 2 makes the count of 2 checked after loading.
    TQorMonsterActItem& second = monster.Actions.FindOrAdd(2);
    second.ActionKind = TQorMonsterActItem::kTransform;
    second.TransformId = 5;
    second.ConditionType = 1;
    second.ConditionSwitchId = 12;
    second.SwitchOnAfter = true;
    second.SwitchOnId = 3;
    second.SwitchOffAfter = true;
    second.SwitchOffId = 4;
    second.ConditionA = -1;
    const TBytes bytes = Save(monster);

    TQorMonsterItem loaded(4);
    Load(loaded, bytes);
    // Comparing saved bytes covers every field that gets written, without naming each one.
    EXPECT_EQ(Save(loaded), bytes);
    ASSERT_EQ(loaded.Actions.Count(), 2);
    EXPECT_EQ(loaded.Actions.ItemById(2).ConditionA, -1);
    EXPECT_EQ(loaded.StateRank(1), 4);
    EXPECT_EQ(loaded.AttribRank(2), 3);

    TQorMonsterItem rebuilt(4);
    RecordFromJson(rebuilt, RecordToJson(monster));
    EXPECT_EQ(Save(rebuilt), bytes);
}

TEST(TQorMonsterActItem, BasicActionTexts) {
    // Values 0, 7 and -1 have no text and must give an empty one, so the lookup has to check both
    // ends of its range.
    const struct {
        int action;
        const char* text;
    } cases[] = {{0, ""},
                 {1, kMsgBasicDoubleAttack},
                 {2, kMsgBasicDefend},
                 {3, kMsgBasicObserve},
                 {4, kMsgBasicChargeUp},
                 {5, kMsgBasicSelfDestruct},
                 {6, kMsgBasicEscape},
                 {7, ""},
                 {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action);
        EXPECT_EQ(TQorMonsterActItem::BasicActionText(c.action), c.text);
    }
}

TEST(TQorMonster, ItemByIdRaisesTheMonsterMessage) {
    TQorMonster list;
    list.Fill(1);
    try {
        list.ItemById(2);
        // FAIL leaves the test at once and is not caught below. An exception of another type would
        // also escape the handler and fail the test.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidMonster);
    }
}

} // namespace
