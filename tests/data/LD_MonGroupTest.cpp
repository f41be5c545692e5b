/*
 * Tests troops, their members, event pages and triggers as stored bytes, as JSON and through the
 * questions asked of them. Save and Load turn one record into bytes and back, and several tests
 * compare whole byte strings, so a change in chunk order or in a default shows up. A troop holds
 * pages, and a page holds a trigger and a script. Each of these is stored with its byte length in
 * front, so an edit to inner bytes means adjusting the lengths around them.
 */
#include "data/LD_MonGroup.h"

#include "data/CatalogJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Takes the base class so that troops, pages and triggers can share it.
TBytes Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

void Load(TCatalogBaseItem& record, const TBytes& bytes) {
    TCatalogReader reader(bytes, "test");
    record.LoadFromStream(reader);
}

TBytes Concat(std::initializer_list<TBytes> parts) {
    TBytes out;
    for (const TBytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Code 10110, indent 0, text "abc", parameters 1 and -1; then the closing line of code 0.
const TBytes kScript{0xCE, 0x7E, 0x00, 0x03, 'a',  'b',  'c',  0x02, 0x01,
                     0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00};

TEST(TQorMonGroupItem, UntouchedTroopHasOneSilentPageAndNoMembers) {
    TQorMonGroupItem troop(1);
    // Filled first to show that loading resets lists the data does not mention: two members become
    // none, and three pages become the one default page.
    troop.Members.Fill(2);
    troop.Pages.Fill(3);
    Load(troop, {0x01, 0x01, 'A', 0x00});
    EXPECT_EQ(troop.Name, "A");
    EXPECT_EQ(troop.Members.Count(), 0);
    ASSERT_EQ(troop.Pages.Count(), 1);
    const TQorBattleEventPageItem& page = troop.Pages.ItemById(1);
    EXPECT_EQ(page.Trigger.Flags, 0);
    ASSERT_EQ(page.Script.Count(), 1);
    EXPECT_EQ(page.Script.Line(0), TQorEventScriptLine{});

    // The page's size of 4 is left out; the trigger's flags and the script bytes are always
    // written.
    const TBytes page1{0x02, 0x05, 0x01, 0x02, 0x00, 0x00, 0x00, // Trigger
                       0x0C, 0x04, 0x00, 0x00, 0x00, 0x00,       // ScriptData
                       0x00};
    // The page list has 0x10 = 16 bytes: count 1, page id 1 and the 14 bytes of page1. The four
    // zeros of its script are one line: code, indent, text length and parameter count. An empty
    // name is left out, but an empty member list is written.
    const TBytes expected = Concat({{0x02, 0x01, 0x00}, // Members: none
                                    {0x05, 0x00},       // TerrainSet: empty
                                    {0x0B, 0x10, 0x01, 0x01},
                                    page1,
                                    {0x00}});
    EXPECT_EQ(Save(TQorMonGroupItem(1)), expected);
}

TEST(TQorBattleEventPageItem, ReadsTriggerAndScript) {
    // The flag word 08 00 has its low byte first and is 0x0008; chunk 6 holds TurnA. The script
    // has 0x12 = 18 bytes, 14 for the first line and 4 for the closing one. Its code CE 7E is 78 *
    // 128 + 126 = 10110.
    const TBytes stored = Concat({{0x02, 0x08, 0x01, 0x02, 0x08, 0x00, 0x06, 0x01, 0x02, 0x00},
                                  {0x0B, 0x01, 0x12},
                                  {0x0C, 0x12},
                                  kScript,
                                  {0x00}});
    TQorBattleEventPageItem page(1);
    Load(page, stored);
    EXPECT_TRUE(page.Trigger.Has(TQorBattleEventTrigger::kTurn));
    EXPECT_FALSE(page.Trigger.Has(TQorBattleEventTrigger::kSwitchA));
    EXPECT_EQ(page.Trigger.TurnA, 2);
    EXPECT_EQ(page.ScriptSize, 18);
    ASSERT_EQ(page.Script.Count(), 2);
    EXPECT_EQ(page.Script.Line(0).Code, 10110);
    EXPECT_EQ(page.Script.Line(0).Text, "abc");
    EXPECT_EQ(page.Script.Line(0).Param(1), -1);
    EXPECT_EQ(page.Script.Line(1).Code, 0);

    // Writing encodes the lines again: an edit reaches the bytes.
    EXPECT_EQ(Save(page), stored);
    page.Script.Line(0).Code = 10120;
    TQorBattleEventPageItem reloaded(1);
    Load(reloaded, Save(page));
    EXPECT_EQ(reloaded.Script.Line(0).Code, 10120);
}

TEST(TQorBattleEventTrigger, FlagsAreOneLittleEndianWordOrNothing) {
    // Bytes 01 02 give 0x0201. After a flags chunk of one or three bytes the switch still reads as
    // 5, so the skip follows the stored length. The last row has no switch chunk and keeps the
    // default of 1.
    const struct {
        TBytes stored;
        int flags;
        int32_t switchA;
    } cases[] = {
        {{0x01, 0x02, 0x01, 0x02, 0x02, 0x01, 0x05, 0x00}, 0x0201, 5},
        {{0x01, 0x01, 0x07, 0x02, 0x01, 0x05, 0x00}, 0, 5}, // a 1-byte chunk is skipped
        {{0x01, 0x03, 0x01, 0x00, 0x00, 0x02, 0x01, 0x05, 0x00}, 0, 5},
        {{0x01, 0x02, 0xFF, 0xFF, 0x00}, 0xFFFF, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags);
        TQorBattleEventTrigger trigger;
        Load(trigger, c.stored);
        // Flags is signed and holds FFFF as -1; the cast makes it 65535 again for the comparison.
        EXPECT_EQ(static_cast<uint16_t>(trigger.Flags), c.flags);
        EXPECT_EQ(trigger.SwitchAId, c.switchA);
        EXPECT_EQ(trigger.FatigueMax, 100);
        EXPECT_EQ(trigger.Has(TQorBattleEventTrigger::kSwitchA), (c.flags & 0x0001) != 0);
        EXPECT_EQ(trigger.Has(TQorBattleEventTrigger::kActorCommand), (c.flags & 0x0200) != 0);
    }
}

TEST(TQorMonGroupItem, TerrainOutsideTheSetIsAllowed) {
    // Terrains count from 1, and one is forbidden only if it lies within both the count and the
    // bytes and its byte is 0. With count 3 and {1, 0, 1}, that is terrain 2 alone. With count 1
    // and {1, 0}, terrain 2 is past the count; with count 4, terrain 3 has no byte; both are
    // allowed.
    const struct {
        int32_t count;
        std::vector<uint8_t> set;
        int32_t terrain;
        bool allowed;
    } cases[] = {{3, {1, 0, 1}, 1, true}, {3, {1, 0, 1}, 2, false}, {3, {1, 0, 1}, 5, true},
                 {3, {1, 0, 1}, 0, true}, {3, {1, 0, 1}, -4, true}, {1, {1, 0}, 2, true},
                 {4, {1, 0}, 2, false},   {4, {1, 0}, 3, true},     {0, {0}, 1, true},
                 {3, {1, 2, 1}, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << ", terrain " << c.terrain);
        TQorMonGroupItem troop(1);
        troop.TerrainSetCount = c.count;
        troop.TerrainSet = c.set;
        EXPECT_EQ(troop.TerrainAllowed(c.terrain), c.allowed);
        // Writing makes the count and the bytes agree without changing an answer.
        TQorMonGroupItem loaded(1);
        // With count 1 and {1, 0}, the zero past the count must not begin to forbid terrain 2 once
        // the lengths agree.
        Load(loaded, Save(troop));
        EXPECT_EQ(loaded.TerrainAllowed(c.terrain), c.allowed);
        EXPECT_EQ(loaded.TerrainSetCount, static_cast<int32_t>(loaded.TerrainSet.size()));
    }
}

TEST(TQorMonGroupItem, RoundTripsThroughBytesAndText) {
    TQorMonGroupItem troop(2);
    troop.Name = "\xb9\xe3\xb6\xf3"; // two CP949 characters
    TQorMonGroupMonsterItem& first = troop.Members.AddNext();
    first.MonsterId = 3;
    first.X = 120;
    first.Y = 96;
    TQorMonGroupMonsterItem& second = troop.Members.AddNext();
    second.MonsterId = 4;
    second.X = -8;
    second.Invisible = true;
    troop.AutoArrange = 1;
    troop.TerrainSetCount = 3;
    troop.TerrainSet = {0, 1, 0};
    troop.RandomAppearance = true;
    // A new troop already has page 1, so this is page 2.
    TQorBattleEventPageItem& page = troop.Pages.AddNext();
    page.Trigger.Flags = static_cast<int16_t>(TQorBattleEventTrigger::kEnemyHp |
                                              TQorBattleEventTrigger::kActorCommand);
    page.Trigger.EnemyIndex = 1;
    page.Trigger.EnemyHpMax = 50;
    page.Trigger.CommandActorId = 2;
    page.Trigger.CommandId = 3;
    // The default is 100, so this zero has to be stored to survive.
    page.Trigger.FatigueMax = 0;
    // Removes the line a new page starts with, since the script added below brings its own closing
    // line.
    page.Script.Clear();
    page.Script.Add({10110, 0, "hi", {7}});
    page.Script.Add({0, 0, "", {}});
    const TBytes bytes = Save(troop);

    TQorMonGroupItem loaded(2);
    Load(loaded, bytes);
    EXPECT_EQ(Save(loaded), bytes);
    ASSERT_EQ(loaded.Pages.Count(), 2);
    EXPECT_EQ(loaded.Pages.ItemById(2).Script, page.Script);
    EXPECT_EQ(loaded.Pages.ItemById(2).Trigger.FatigueMax, 0);
    EXPECT_EQ(loaded.Members.ItemById(2).X, -8);

    TQorMonGroupItem rebuilt(2);
    RecordFromJson(rebuilt, RecordToJson(troop));
    EXPECT_EQ(Save(rebuilt), bytes);
}

TEST(TQorMonGroup, ItemByIdRaisesTheTroopMessage) {
    TQorMonGroup list;
    // Only troop 1 exists, so asking for 2 must raise the error.
    list.Fill(1);
    try {
        list.ItemById(2);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidTroop);
    }
}

} // namespace
