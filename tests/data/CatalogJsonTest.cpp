/*
 * Checks that catalog records survive a trip through JSON text with their bytes unchanged. TSample
 * declares one field of each kind the tests need, with TChild and TNumbers as nested parts, and
 * Describe supplies the field names and defaults. ThroughJson loads bytes, dumps and parses the
 * text, builds a fresh record and saves it. Where a plain save would give other bytes, the record
 * carries them as hex under "__raw". The remaining tests cover text, floats, missing keys,
 * malformed input and lists.
 */
#include "data/CatalogJson.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
using json = nlohmann::json;

class TChild : public TCatalogItem {
public:
    // The fields have no initializers of their own, so Clear must run before they are read.
    explicit TChild(int32_t id) : TCatalogItem(id) { Clear(); }
    void Describe(TCatalogDescriber& d) override {
        d.Integer(1, "level", Level, 1);
        d.String(2, "title", Title, true);
    }
    int32_t Level;
    std::string Title;
};

// A file's own chunk kind: a run of compressed integers.
class TNumbers : public TCatalogCustomChunk {
public:
    void Read(TCatalogReader& reader, size_t) override {
        // Ignores the size argument and reads until the reader reports its end. That end has to be
        // the chunk's, or the loop would swallow the chunks that follow.
        while (!reader.AtEnd()) {
            Values.push_back(reader.ReadCompressedInteger());
        }
    }
    void Write(TCatalogWriter& writer) const override {
        for (int32_t v : Values) {
            writer.WriteCompressedInteger(v);
        }
    }
    // An empty run counts as default, and its chunk is then left out of the saved record.
    bool IsDefault() const override { return Values.empty(); }
    void Clear() override { Values.clear(); }
    json ToJson() const override { return Values; }
    void FromJson(const json& j) override { Values = j.get<std::vector<int32_t>>(); }
    std::vector<int32_t> Values;
};

class TSample : public TCatalogBaseItem {
public:
    TSample() : Children(kMsgInvalidItem) { Clear(); }
    void Describe(TCatalogDescriber& d) override {
        d.String(1, "name", Name, false, "(OFF)");
        d.Integer(3, "number", Number, 100);
        // Two defaults on purpose: the writer leaves out 0, while Clear sets 4. A cleared record
        // therefore does write this chunk.
        d.Integer(4, "script_size", ScriptSize, 0, 4);
        d.Boolean(5, "flag", Flag, true);
        d.Float(6, "ratio", Ratio, 1.5);
        d.Byte(7, "kind", Kind);
        d.Fixed(8, "words", Words);
        d.Dynamic(9, "values", Values);
        d.Custom(10, "numbers", Numbers);
        d.Record(11, "child", Child);
        d.Catalog(12, "children", Children);
    }
    std::string Name;
    int32_t Number, ScriptSize;
    bool Flag;
    double Ratio;
    uint8_t Kind;
    std::array<int16_t, 2> Words;
    std::vector<uint16_t> Values;
    TNumbers Numbers;
    TChild Child{0};
    TCatalogOf<TChild> Children;
};

TBytes Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

// Load for the tool, dump to text, parse, build, save: the bytes must come back unchanged.
TBytes ThroughJson(const TBytes& bytes, json* dumped = nullptr) {
    TSample loaded;
    TCatalogReader reader(bytes, "Test.ldb", true);
    loaded.LoadFromStream(reader);
    // Going through dump and parse proves that the text itself, not just the object in memory,
    // holds everything.
    const json j = json::parse(RecordToJson(loaded).dump());
    if (dumped) {
        *dumped = j;
    }
    // A fresh record, so nothing of the loaded one can reach the saved bytes except through the
    // JSON.
    TSample built;
    RecordFromJson(built, j);
    return Save(built);
}

TEST(CatalogJson, RoundTripsEveryKind) {
    TSample s;
    s.Name = "\xC7\xD1\xB1\xDB"; // 한글
    s.Number = -7;
    s.ScriptSize = 12;
    s.Flag = false;
    s.Ratio = 0.1;
    s.Kind = 200;
    s.Words = {-32768, 32767};
    s.Values = {65535, 0};
    s.Numbers.Values = {1, -1};
    s.Child.Level = 3;
    s.Children.FindOrAdd(4).Title = "a";
    s.Children.FindOrAdd(9);
    const TBytes bytes = Save(s);

    json j;
    EXPECT_EQ(ThroughJson(bytes, &j), bytes);
    // The record stores the name as CP949 bytes; in JSON it is UTF-8 text.
    EXPECT_EQ(j["name"], "한글");
    EXPECT_EQ(j["number"], -7);
    EXPECT_EQ(j["flag"], false);
    EXPECT_EQ(j["ratio"], 0.1);
    EXPECT_EQ(j["kind"], 200);
    EXPECT_EQ(j["words"], json({-32768, 32767}));
    EXPECT_EQ(j["values"], json({65535, 0}));
    EXPECT_EQ(j["numbers"], json({1, -1}));
    // The empty title is left out, and a record nested directly in a field shows no id, unlike the
    // list items below.
    EXPECT_EQ(j["child"], json({{"level", 3}}));
    EXPECT_EQ(j["children"], json::parse(R"([{"id":4,"title":"a"},{"id":9}])"));
    EXPECT_FALSE(j.contains("__raw"));
}

TEST(CatalogJson, RebuildsRecordsTheWriterWouldChange) {
    // A chunk is its number, its length and its content, and a 0 ends the record. So 03 01 64 00
    // is field 3 with the value 100, its default, which the writer would have omitted. The
    // surplus, reordered or padded forms likewise read well but would be saved differently, so
    // they need the raw bytes.
    const struct {
        const char* what;
        TBytes bytes;
        bool raw; // the top record must carry its bytes
    } cases[] = {
        {"all defaults",
         {0x01, 0x00, 0x04, 0x01, 0x04, 0x07, 0x01, 0x00, 0x08, 0x04, 0,   0,
          0,    0,    0x09, 0x00, 0x0B, 0x01, 0x00, 0x0C, 0x01, 0x00, 0x00},
         false},
        {"nothing at all", {0x00}, true},
        {"default written out", {0x03, 0x01, 0x64, 0x00}, true},
        {"padded integer", {0x03, 0x02, 0x80, 0x05, 0x00}, true},
        {"boolean of length 2", {0x05, 0x02, 0x00, 0x00, 0x00}, true},
        {"nested record with surplus", {0x0B, 0x02, 0x00, 0xEE, 0x00}, true},
        {"list ids 3, 1", {0x0C, 0x05, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00}, true},
        {"list id repeated", {0x0C, 0x05, 0x02, 0x01, 0x00, 0x01, 0x00, 0x00}, true},
        {"odd byte in 16-bit data", {0x09, 0x03, 1, 2, 3, 0x00}, true},
        {"not CP949", {0x01, 0x02, 0xFF, 0x80, 0x00}, true}, // raw only for the missing chunks
        {"unknown chunks",
         {0x02, 0x01, 0xAA, 0x02, 0x01, 0xBB, 0x09, 0x00, 0x32, 0x00, 0x00},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json j;
        EXPECT_EQ(ThroughJson(c.bytes, &j), c.bytes);
        EXPECT_EQ(j.contains("__raw"), c.raw);
    }
}

TEST(CatalogJson, NestedRawStaysWithItsRecord) {
    // Canonical outside, a non-canonical list item inside: only the item keeps its bytes.
    TSample s;
    s.Children.FindOrAdd(1);
    TBytes bytes = Save(s);
    // The item's record 00 becomes "01 01 01 00" (level 1 written out): 3 more bytes.
    const TBytes item{0x01, 0x01, 0x01};
    // Chunk 12, length 3, one item, id 1; the item's closing 00 follows directly.
    const TBytes list{0x0C, 0x03, 0x01, 0x01};
    const auto at = std::search(bytes.begin(), bytes.end(), list.begin(), list.end());
    ASSERT_NE(at, bytes.end());
    // The length grows from 3 to 6 for the inserted bytes. It is set first because the insertion
    // may invalidate the iterator.
    at[1] = 0x06;
    bytes.insert(at + 4, item.begin(), item.end());
    json j;
    EXPECT_EQ(ThroughJson(bytes, &j), bytes);
    EXPECT_FALSE(j.contains("__raw"));
    // The item keeps its own bytes including the closing 00, while the outer record needs none.
    EXPECT_EQ(j["children"][0]["__raw"], "01010100");
}

TEST(CatalogJson, TextThatIsNotCp949GoesAsHex) {
    const struct {
        std::string bytes;
        bool plain;
    } cases[] = {{"abc", true},       {"\xC7\xD1", true}, {"", true},
                 {"\xFF\x80", false}, {"\xC7", false},    {std::string("a\0b", 3), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const json j = TextToJson(c.bytes);
        EXPECT_EQ(j.is_string(), c.plain);
        EXPECT_EQ(TextFromJson(json::parse(j.dump())), c.bytes);
    }
}

TEST(CatalogJson, FloatsThatJsonCannotHold) {
    for (const double value : {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), -0.0, 1e-310}) {
        SCOPED_TRACE(value);
        TSample s;
        s.Ratio = value;
        const TBytes bytes = Save(s);
        // Compares bytes, not values: NaN is unequal to itself, and -0.0 would pass as equal to
        // 0.0.
        EXPECT_EQ(ThroughJson(bytes), bytes);
    }
}

TEST(CatalogJson, MissingKeysTakeTheWritersDefaults) {
    TSample s;
    RecordFromJson(s, json::parse(R"({"number": 5})"));
    EXPECT_EQ(s.Number, 5);
    EXPECT_TRUE(s.Flag);
    EXPECT_EQ(s.Ratio, 1.5);
    EXPECT_EQ(s.Name, "(OFF)");
    // script_size is 4 after Clear but the writer leaves out 0: a dump without it meant 0.
    EXPECT_EQ(s.ScriptSize, 0);
}

TEST(CatalogJson, RefusesMalformedInput) {
    // Covers misspelled keys, wrong types, numbers one past their range, arrays of the wrong
    // length, bad hex and a list item without an id. The last two are raw records: one lacks its
    // closing 00, the other has bytes left after it.
    const char* cases[] = {
        R"([])",
        R"({"nmber": 5})",
        R"({"number": "5"})",
        R"({"number": 2147483648})",
        R"({"kind": 256})",
        R"({"words": [1]})",
        R"({"words": [1, 32768]})",
        R"({"values": [-1]})",
        R"({"name": {"hex": "abc"}})",
        R"({"name": {"hex": "zz"}})",
        R"({"children": [{"level": 2}]})",
        R"({"__unknown": {"x": "00"}})",
        R"({"__raw": "0300"})",
        R"({"__raw": "000000"})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TSample s;
        // Errors of the JSON library do not derive from std::runtime_error, so letting one escape
        // would fail the test.
        EXPECT_THROW(RecordFromJson(s, json::parse(text)), std::runtime_error);
    }
}

TEST(CatalogJson, ListsAreArraysWithIds) {
    TCatalogOf<TChild> list(kMsgInvalidItem);
    CatalogFromJson(list, json::parse(R"([{"id": 7, "level": 2}, {"id": 3}])"));
    ASSERT_EQ(list.Count(), 2);
    // Items are kept in order of id, not of input, so id 3 comes first here and in the output. Its
    // level is the default 1 and is omitted.
    EXPECT_EQ(list.ItemAt(0)->Id(), 3);
    EXPECT_EQ(list.ItemById(7).Level, 2);
    EXPECT_EQ(CatalogToJson(list), json::parse(R"([{"id": 3}, {"id": 7, "level": 2}])"));
}

} // namespace
