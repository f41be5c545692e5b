/*
 * Checks the stored form of a common event, its defaults and the way its trigger decides how it
 * starts. kTwoLines is the shared script sample: CommonEventBytes wraps it in a whole record, and
 * the trigger test decodes it directly. The script exists as a size and a byte chunk on disk and
 * as decoded lines in memory, and the tests hold that saving encodes the lines afresh.
 */
#include "data/LD_CmnEvent.h"

#include "data/CatalogJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

void Load(TCatalogBaseItem& record, const TBytes& bytes) {
    TCatalogReader reader(bytes, "test");
    record.LoadFromStream(reader);
    EXPECT_TRUE(reader.AtEnd());
}

// Code 10110, indent 0, text "abc", parameters 1 and -1; then the closing line of code 0.
const TBytes kTwoLines{0xCE, 0x7E, 0x00, 0x03, 0x61, 0x62, 0x63, 0x02, 0x01,
                       0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00};

TBytes CommonEventBytes() {
    TBytes bytes{0x01, 0x02, 0x68, 0x69, // Name "hi"
                 0x0B, 0x01, 0x03,       // Trigger 3
                 0x0C, 0x01, 0x01,       // SwitchCondition
                 0x0D, 0x01, 0x07,       // SwitchId 7
                 0x15, 0x01, 0x12,       // ScriptSize 18
                 0x16, 0x12};            // ScriptData
    // These 18 bytes begin at offset 18 of the record, so the first parameter, 8 bytes into the
    // script, sits at 26.
    for (const uint8_t b : kTwoLines) {
        bytes.push_back(b);
    }
    bytes.push_back(0x00);
    return bytes;
}

TEST(TQorCommonEventItem, DefaultsAndTheirWriterForm) {
    TQorCommonEventItem event(1);
    // Moved away from the default of 5, so the load has to reset it.
    event.Trigger = 3;
    Load(event, {0x00});
    EXPECT_EQ(event.Trigger, 5);
    EXPECT_FALSE(event.SwitchCondition);
    EXPECT_EQ(event.SwitchId, 1);
    EXPECT_EQ(event.ScriptSize, 4);
    ASSERT_EQ(event.Script.Count(), 1);
    EXPECT_EQ(event.Script.Line(0), TQorEventScriptLine{});
    // The trigger byte and the script bytes are always written; a size of 4 is not.
    EXPECT_EQ(Save(event), (TBytes{0x0B, 0x01, 0x05, 0x16, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(TQorCommonEventItem, ReadsAndRewritesAStoredEvent) {
    const TBytes bytes = CommonEventBytes();
    TQorCommonEventItem event(2);
    Load(event, bytes);
    EXPECT_EQ(event.Name, "hi");
    EXPECT_EQ(event.Trigger, 3);
    EXPECT_TRUE(event.SwitchCondition);
    EXPECT_EQ(event.SwitchId, 7);
    ASSERT_EQ(event.Script.Count(), 2);
    const TQorEventScriptLine& line = event.Script.Line(0);
    // Stored as 0xCE 0x7E, which is 78 * 128 + 126.
    EXPECT_EQ(line.Code, 10110);
    EXPECT_EQ(line.Text, "abc");
    // The -1 is stored as its full 32 bits, which take five bytes in groups of 7.
    EXPECT_EQ(line.Params, (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(Save(event), bytes);

    // The decoded lines are what counts: a change to them is written.
    event.Script.Line(0).SetParam(0, 2);
    TBytes changed = bytes;
    // The value 2 takes one byte just as 1 did, so ScriptSize and the other bytes stay as they
    // were.
    changed[26] = 0x02; // the first parameter
    EXPECT_EQ(Save(event), changed);
}

TEST(TQorCommonEventItem, TriggerDecidesHowTheEventStarts) {
    const struct {
        uint8_t trigger;
        bool twoLines, starts, parallel;
    } cases[] = {{3, true, true, false},  {3, false, false, false}, {4, false, false, true},
                 {5, true, false, false}, {0, true, false, false},  {9, true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.trigger) << (c.twoLines ? " two lines" : ""));
        TQorCommonEventItem event(1);
        event.Trigger = c.trigger;
        if (c.twoLines) {
            // Trigger 3 starts the event only when the script holds more than the single empty
            // line a new event has; trigger 4 runs in parallel even with that line alone.
            event.Script.Decode(kTwoLines);
        }
        EXPECT_EQ(event.StartsByItself(), c.starts);
        EXPECT_EQ(event.RunsInParallel(), c.parallel);
    }
}

TEST(TQorCommonEventItem, ScriptRunningPastItsBytesFailsTheLoad) {
    // Size 3 over a line that needs 4 bytes; then a line whose text runs past the data.
    const TBytes cases[] = {
        {0x15, 0x01, 0x03, 0x16, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00},
        {0x15, 0x01, 0x04, 0x16, 0x04, 0x01, 0x00, 0x05, 0x61, 0x00},
    };
    for (const auto& bytes : cases) {
        TQorCommonEventItem event(1);
        // The reader is built outside the assertion, so only an exception from the load itself can
        // satisfy it.
        TCatalogReader reader(bytes, "test");
        EXPECT_THROW(event.LoadFromStream(reader), std::runtime_error);
    }
}

TEST(TQorCommonEventItem, RoundTripsThroughJson) {
    const TBytes bytes = CommonEventBytes();
    TQorCommonEventItem event(2);
    Load(event, bytes);
    const nlohmann::json json = RecordToJson(event);
    // The script appears in JSON as an array of line objects, not as raw bytes. The object is
    // const, so operator[] cannot add a missing key here.
    EXPECT_EQ(json["ScriptData"][0]["code"], 10110);
    TQorCommonEventItem fromJson(2);
    RecordFromJson(fromJson, json);
    EXPECT_EQ(Save(fromJson), bytes);
}

TEST(TQorCommonEvent, MissingIdRaisesTheTableMessage) {
    TQorCommonEvent list;
    list.Fill(1);
    EXPECT_EQ(list.ItemById(1).Trigger, 5);
    try {
        list.ItemById(2);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidCommonEvent);
    }
}

} // namespace
