/*
 * Covers map events from the inside out: script lines, the page that holds them with its condition
 * and move route, the event with its pages, and the list of events. Most tests compare exact
 * bytes, written as hex, because the rules for leaving a chunk out differ from field to field.
 * FillPage gives the round trip tests a page in which a lost or mixed-up field shows. The central
 * rule is that the decoded lines are the truth and ScriptSize follows from them on saving, while
 * on loading ScriptSize limits how many lines are read.
 */
#include "data/LD_Event.h"

#include "data/CatalogJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

std::vector<uint8_t> Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

// Bytes left over behind the end mark do not fail a test here, as the reader's position is not
// examined afterwards.
void Load(TCatalogBaseItem& record, const std::vector<uint8_t>& bytes) {
    TCatalogReader reader(bytes, "test");
    record.LoadFromStream(reader);
}

TQorEventScriptLine MakeLine(int32_t code, int32_t indent, std::string text,
                             std::vector<int32_t> params) {
    // Designated initialisers must follow the order in which the members are declared: Code,
    // Indent, Text, Params.
    return {.Code = code, .Indent = indent, .Text = std::move(text), .Params = std::move(params)};
}

// A page with every field away from its default.
void FillPage(TQorEventPageItem& page) {
    page.Condition.Flags = TQorEventCondition::kSwitchA | TQorEventCondition::kActor;
    page.Condition.SwitchAId = 7;
    page.Condition.ActorId = 3;
    page.Condition.CompareOperator = 4;
    page.Condition.VariableValue = -3;
    page.CharSetName = "\xc1\xd6\xc0\xce\xb0\xf8"; // 주인공
    page.CharIndex = 5;
    page.Direction = 1;
    page.Pattern = 0;
    page.Translucent = 1;
    page.MoveType = 6;
    page.MoveFrequency = 8;
    page.Trigger = 3;
    page.Layer = 1;
    page.NoEventOverlap = 1;
    page.AnimationType = 4;
    page.MoveSpeed = 6;
    page.MoveRoute.Commands = {{.Code = kMoveSwitchOn, .Value = 2}, {.Code = 3}};
    page.MoveRoute.Repeat = false;
    // A new page already holds one empty line, which would otherwise stay in front of the lines
    // added here.
    page.Script.Clear();
    page.Script.Add(MakeLine(10110, 0, "\xbe\xc8\xb3\xe7", {1, -1})); // 안녕
    // The value 1 << 30 needs five bytes in groups of 7 bits, since four bytes carry only 28.
    page.Script.Add(MakeLine(12010, 1, "", {0, 5, 1 << 30}));
    page.Script.Add();
}

} // namespace

TEST(TQorEventScriptList, EncodesALineAsCodeIndentTextAndParams) {
    TQorEventScriptList script;
    script.Add(MakeLine(10110, 0, "abc", {1, -1}));
    // Split by field: code 10110 (78 * 128 + 126), indent 0, text with its length, parameter
    // count, 1, and -1 as 32 set bits in five bytes.
    const std::string expected = "ce7e"
                                 "00"
                                 "03616263"
                                 "02"
                                 "01"
                                 "8fffffff7f";
    EXPECT_EQ(BytesToHex(script.Encode()), expected);

    TQorEventScriptList decoded;
    decoded.Decode(HexToBytes(expected + "00000000"));
    ASSERT_EQ(decoded.Count(), 2);
    EXPECT_EQ(decoded.Line(0), script.Line(0));
    EXPECT_EQ(decoded.Line(1), TQorEventScriptLine{});
}

TEST(TQorEventScriptList, LinePastTheEndOfItsBytesIsAReadError) {
    const char* cases[] = {
        "000000",     // no parameter count
        "0000000201", // two parameters, one present
        "00000005"
        "01020304",         // five parameters, four bytes
        "00000300",         // text of three bytes, one left
        "0000008fffffff7f", // a negative parameter count
        "00000000"
        "ce", // a second line cut inside its code
    };
    for (const char* hex : cases) {
        SCOPED_TRACE(hex);
        TQorEventScriptList script;
        // A line present beforehand shows that a failed Decode keeps neither the old lines nor
        // those read before the error: in the last case the first line is complete and is dropped
        // too.
        script.Add();
        EXPECT_THROW(script.Decode(HexToBytes(hex)), std::runtime_error);
        EXPECT_EQ(script.Count(), 0);
    }
}

TEST(TQorEventScriptList, ParamsOutsideTheLineAreZeroAndIgnored) {
    TQorEventScriptLine line = MakeLine(1, 0, "", {4, 5});
    EXPECT_EQ(line.Param(1), 5);
    EXPECT_EQ(line.Param(5), 0);
    EXPECT_EQ(line.Param(-1), 0);
    // Writing beside the existing parameters does not grow the line; only SetParamCount does, and
    // it fills the new places with 0. A negative count is taken as 0.
    line.SetParam(2, 9);
    line.SetParam(-1, 9);
    EXPECT_EQ(line.Params, (std::vector<int32_t>{4, 5}));
    line.SetParamCount(3);
    EXPECT_EQ(line.Params, (std::vector<int32_t>{4, 5, 0}));
    line.SetParamCount(-2);
    EXPECT_EQ(line.ParamCount(), 0);

    TQorEventScriptList script;
    // Asking for a line that is not there is a logic_error, unlike broken data, which raises
    // runtime_error.
    EXPECT_THROW(script.Line(0), std::logic_error);
    script.Add(line);
    TQorEventScriptList copy;
    copy.CopyScriptFrom(script);
    EXPECT_EQ(copy, script);
}

TEST(TQorEventPageItem, ClearedPageBytesFollowTheChunkTable) {
    TQorEventPageItem page(1);
    ASSERT_EQ(page.Script.Count(), 1);
    EXPECT_EQ(page.Script.Line(0), TQorEventScriptLine{});
    // The condition chunk 0x02 has 7 bytes: flags (01 01 00), ActorId (07 01 01) and its own end
    // mark. The move route, chunk 0x29, has 3: an empty chunk 0x0C and the end mark. Nested
    // records thus count their closing zero in the outer length.
    EXPECT_EQ(BytesToHex(Save(page)), "0207010100070101" // condition: the flag byte and ActorId 1
                                      "00"
                                      "170102" // Direction 2
                                      "190100"
                                      "1f0100"
                                      "210100"
                                      "220100"
                                      "230100"
                                      "240100"
                                      "29030c0000"   // the empty move route
                                      "330104"       // ScriptSize 4 (the writer keeps all but 0)
                                      "340400000000" // one line of code 0
                                      "00");
}

TEST(TQorEventPageItem, ChunksLeftOutTakeTheirClearValues) {
    TQorEventPageItem page(1);
    // Start from a filled page, so that a field the load forgets to reset keeps a visible wrong
    // value.
    FillPage(page);
    Load(page, {0x00});
    EXPECT_EQ(page.Direction, 2);
    EXPECT_EQ(page.Pattern, 1);
    EXPECT_EQ(page.MoveFrequency, 3);
    EXPECT_EQ(page.MoveSpeed, 3);
    EXPECT_EQ(page.Condition.ActorId, 1);
    EXPECT_EQ(page.Condition.CompareOperator, 1);
    EXPECT_TRUE(page.MoveRoute.Repeat);
    EXPECT_TRUE(page.MoveRoute.Commands.empty());
    // No ScriptSize and no ScriptData: the empty script, one line of code 0.
    ASSERT_EQ(page.Script.Count(), 1);
    EXPECT_EQ(page.Script.Line(0).Code, 0);
}

TEST(TQorEventCondition, ActorIdZeroIsLeftOutAndReadsBackAsOne) {
    TQorEventCondition condition;
    // Here 0 is what the writer drops, not the default: the cleared page above stores ActorId 1
    // explicitly, while an absent chunk reads as 1. A condition holding 0 therefore does not
    // survive a save.
    condition.ActorId = 0;
    const auto bytes = Save(condition);
    EXPECT_EQ(BytesToHex(bytes), "01010000");
    Load(condition, bytes);
    EXPECT_EQ(condition.ActorId, 1);
}

TEST(TQorEventPageItem, ScriptSizeLimitsTheLinesRead) {
    // The limit is tested between lines, not within one: with size 1 the first line starts at 0
    // and is read whole, 4 bytes, and the next would start at 4 and is dropped. With size 0 not
    // even the first line is read, although its bytes are there.
    const struct {
        const char* record;
        int lines;
    } cases[] = {
        {"3301043408"
         "00000000"
         "0a000000"
         "00",
         1}, // the second line is past ScriptSize
        {"3301083408"
         "00000000"
         "0a000000"
         "00",
         2},
        {"3301203408"
         "00000000"
         "0a000000"
         "00",
         2}, // a size beyond the data: what is there
        {"34080000000000000000"
         "00",
         1},                         // no ScriptSize: 4
        {"33010034040000000000", 0}, // ScriptSize 0: no lines
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        TQorEventPageItem page(1);
        Load(page, HexToBytes(c.record));
        EXPECT_EQ(page.Script.Count(), c.lines);
    }
}

TEST(TQorEventPageItem, EmptyScriptSurvivesSaving) {
    // An empty script encodes to no bytes, so ScriptSize 0 is left out and reads back as 4
    // over an empty ScriptData: that must load as the same empty script, not fail.
    TQorEventPageItem page(1);
    // An empty ScriptData chunk gives no lines, whereas a record without that chunk gives one line
    // of code 0, so the two must stay distinct in the bytes.
    page.Script.Clear();
    const auto bytes = Save(page);
    TQorEventPageItem loaded(1);
    // The checks below mean nothing on a half-loaded page, so a throw ends the test here.
    ASSERT_NO_THROW(Load(loaded, bytes));
    EXPECT_EQ(loaded.Script.Count(), 0);
    EXPECT_EQ(Save(loaded), bytes);
}

TEST(TQorEventPageItem, BrokenScriptFailsTheLoad) {
    TQorEventPageItem page(1);
    // The script is 00 00 02: code 0, indent 0 and a text of two bytes with none left.
    EXPECT_THROW(Load(page, HexToBytes("330103340300000200")), std::runtime_error);
}

TEST(TQorEventPageItem, RoundTripsThroughBytesAndJson) {
    TQorEventPageItem page(3);
    FillPage(page);
    const auto bytes = Save(page);

    TQorEventPageItem fromBytes(3);
    Load(fromBytes, bytes);
    EXPECT_EQ(fromBytes.Script, page.Script);
    EXPECT_EQ(fromBytes.MoveRoute.Commands, page.MoveRoute.Commands);
    EXPECT_EQ(Save(fromBytes), bytes);

    TQorEventPageItem fromJson(3);
    // Built from the original page rather than the reloaded one, so an error in the byte path
    // cannot hide one in the JSON path.
    RecordFromJson(fromJson, RecordToJson(page));
    EXPECT_EQ(fromJson.Script, page.Script);
    EXPECT_EQ(Save(fromJson), bytes);
}

TEST(TQorEventPageItem, ReadsTheHandWrittenScriptForm) {
    // The lines decide ScriptSize: a stale or missing one does not matter.
    const auto j = nlohmann::json::parse(R"({
        "ScriptSize": 99,
        "ScriptData": [
            {"code": 10110, "indent": 0, "text": "안녕", "params": [1, -1]},
            {"code": 10, "indent": 1},
            {"code": 0}
        ]})");
    TQorEventPageItem page(1);
    RecordFromJson(page, j);
    ASSERT_EQ(page.Script.Count(), 3);
    // JSON text is UTF-8, while the record keeps the two-byte characters of its stored form, so
    // the import has to convert: two Hangul syllables become four bytes.
    EXPECT_EQ(page.Script.Line(0).Text, "\xbe\xc8\xb3\xe7");
    EXPECT_EQ(page.Script.Line(1).Indent, 1);
    // The first line takes 2 + 1 + 5 + 1 + 1 + 5 = 15 bytes, the other two 4 each, which makes 23
    // and replaces the 99.
    EXPECT_EQ(page.ScriptSize, 23);
    TQorEventPageItem loaded(1);
    Load(loaded, Save(page));
    EXPECT_EQ(loaded.Script, page.Script);

    const char* bad[] = {
        R"({"ScriptData": [{"indent": 0}]})",
        R"({"ScriptData": [{"code": 1, "param": [1]}]})",
        R"({"ScriptData": [{"code": 1, "params": [2147483648]}]})",
        R"({"ScriptData": [{"code": 1, "params": 5}]})",
        R"({"ScriptData": {"code": 1}})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The texts are valid JSON, so the error must come from reading the record: no code, an
        // unknown key, a number above the 32-bit range, and two values that are not arrays.
        // Exceptions of nlohmann::json do not derive from runtime_error and would not pass.
        EXPECT_THROW(RecordFromJson(page, nlohmann::json::parse(text)), std::runtime_error);
    }
}

TEST(TQorEventItem, EventWithoutPagesHasOneEmptyPage) {
    TQorEventItem event(4);
    // This page must be gone after the load, which leaves just page 1.
    event.Pages.FindOrAdd(2);
    Load(event, HexToBytes("0103616263"
                           "020105"
                           "00"));
    EXPECT_EQ(event.Name, "abc");
    EXPECT_EQ(event.X, 5);
    ASSERT_EQ(event.Pages.Count(), 1);
    const TQorEventPageItem& page = event.Pages.ItemById(1);
    ASSERT_EQ(page.Script.Count(), 1);
    EXPECT_EQ(page.Script.Line(0).Code, 0);
}

TEST(TQorEventItem, RoundTripsWithPagesThroughBytesAndJson) {
    TQorEventItem event(4);
    event.Name = "\xc0\xcc\xba\xa5\xc6\xae"; // 이벤트
    event.X = 12;
    event.Y = 499;
    FillPage(event.Pages.ItemById(1));
    // Ids 1 and 3 leave a gap, so ids must be stored with the pages and not derived from their
    // position.
    FillPage(event.Pages.FindOrAdd(3));
    // An extra line makes the two pages differ, so swapped pages would be noticed.
    event.Pages.ItemById(3).Script.Add(MakeLine(11410, 2, "x", {}));
    const auto bytes = Save(event);

    TQorEventItem fromBytes(4);
    Load(fromBytes, bytes);
    ASSERT_EQ(fromBytes.Pages.Count(), 2);
    EXPECT_EQ(fromBytes.Pages.ItemById(3).Script, event.Pages.ItemById(3).Script);
    EXPECT_EQ(Save(fromBytes), bytes);

    TQorEventItem fromJson(4);
    RecordFromJson(fromJson, RecordToJson(event));
    EXPECT_EQ(Save(fromJson), bytes);
}

TEST(TQorEvent, LookupsRaiseTheirMessages) {
    TQorEvent events;
    events.FindOrAdd(2);
    // The same address shows that ItemById returns the stored event itself, so changes made
    // through it stay in the list.
    EXPECT_EQ(&events.ItemById(2), events.Find(2));
    try {
        events.ItemById(1);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidEvent);
    }
    try {
        // Event 2 exists with only page 1, so this error comes from the page list and carries its
        // own message.
        events.ItemById(2).Pages.ItemById(2);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidEventPage);
    }
}
