/*
 * Pins how a chip set record maps tile ids to entries of its terrain and passability arrays, and
 * how those arrays are stored. Save and Load pass one record through TCatalogWriter and
 * TCatalogReader, while AppendBlock builds chunks by hand where a test needs lengths the writer
 * would not produce. A stored record is a run of chunks (id, length, data) closed by a zero byte,
 * so {0x00} stands for a record with nothing but defaults. The last test covers the lookup error
 * of the table around the records.
 */
#include "data/LD_ChipSet.h"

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
    // The reader must stop exactly after the last byte, so a chunk stepped over by a wrong length
    // fails here even if the fields look right.
    EXPECT_TRUE(reader.AtEnd());
}

// A fixed chunk of `length` bytes, each `fill`, ids and lengths below 16384.
void AppendBlock(TBytes& out, uint8_t id, size_t length, uint8_t fill) {
    out.push_back(id);
    if (length >= 128) {
        out.push_back(static_cast<uint8_t>(0x80 | (length >> 7)));
    }
    // Lengths are stored in groups of 7 bits, highest first, with the top bit set while more
    // follow: 324 becomes 0x82 0x44, as 2 * 128 + 68.
    out.push_back(static_cast<uint8_t>(length & 0x7F));
    out.insert(out.end(), length, fill);
}

TEST(TQorChipSetItem, ArraysAbsentFromTheFileHoldTheirDefaults) {
    TQorChipSetItem chipSet(1);
    chipSet.Terrain.fill(7); // loading must reset what an earlier record left
    Load(chipSet, {0x00});
    for (int tileId : {0, 2999, 3000, 4999, 5000, 5143}) {
        SCOPED_TRACE(tileId);
        EXPECT_EQ(chipSet.TerrainOf(tileId), 1);
        EXPECT_EQ(chipSet.LowerPassOf(tileId), 15);
    }
    for (int tileId : {10000, 10001, 10143}) {
        SCOPED_TRACE(tileId);
        EXPECT_EQ(chipSet.UpperPassOf(tileId), tileId == 10000 ? 31 : 15);
    }
    EXPECT_EQ(Save(chipSet), TBytes{0x00});
}

TEST(TQorChipSetItem, TileIndexOfEachRange) {
    // Up to 2999 an index covers 1000 tiles, from 3000 and from 4000 on it covers 50, and from
    // 5000 on a tile has its own: 3999 gives 3 + 999 / 50 = 22, and 5143 gives 18 + 143 = 161.
    // From 10000 on the index restarts and stops at 143, while 9999 runs on to 5017, so the
    // accessors have to check the range.
    const struct {
        int tileId, index;
    } cases[] = {{0, 0},      {999, 0},     {1000, 1},  {2999, 2},    {3000, 3},    {3049, 3},
                 {3050, 4},   {3999, 22},   {4000, 6},  {4049, 6},    {4999, 25},   {5000, 18},
                 {5143, 161}, {9999, 5017}, {10000, 0}, {10143, 143}, {10200, 143}, {-1500, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tileId);
        EXPECT_EQ(TQorChipSetItem::TileIndex(c.tileId), c.index);
    }
}

TEST(TQorChipSetItem, EntriesOutsideTheArraysAreZero) {
    TQorChipSetItem chipSet(1);
    EXPECT_EQ(chipSet.TerrainOf(5144), 0);    // index 162
    EXPECT_EQ(chipSet.LowerPassOf(9999), 0);  // index 5017
    EXPECT_EQ(chipSet.LowerPassOf(-1500), 0); // index -1
    EXPECT_EQ(chipSet.UpperPassOf(5126), 0);  // index 144
    EXPECT_EQ(chipSet.UpperPassOf(5125), 15); // index 143
    EXPECT_EQ(chipSet.TerrainOf(5143), 1);    // index 161
}

TEST(TQorChipSetItem, ReadsTheArraysOnlyAtTheirExactLength) {
    const struct {
        size_t terrain, lower, upper;
        bool exact;
    } cases[] = {{324, 162, 144, true}, {323, 161, 145, false}, {162, 324, 143, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.terrain << " " << c.lower << " " << c.upper);
        TBytes bytes;
        // 324 bytes are 162 entries of two bytes; equal bytes keep the expected value independent
        // of byte order.
        AppendBlock(bytes, 0x03, c.terrain, 0x02); // terrain 0x0202 everywhere
        AppendBlock(bytes, 0x04, c.lower, 0x03);
        AppendBlock(bytes, 0x05, c.upper, 0x01);
        // Placed last to show that an array of the wrong length is stepped over whole and reading
        // goes on behind it.
        bytes.insert(bytes.end(), {0x0B, 0x01, 0x05, 0x00}); // WaterAnimation 5, end
        TQorChipSetItem chipSet(1);
        Load(chipSet, bytes);
        EXPECT_EQ(chipSet.TerrainOf(5000), c.exact ? 0x0202 : 1);
        EXPECT_EQ(chipSet.LowerPassOf(3000), c.exact ? 3 : 15);
        EXPECT_EQ(chipSet.UpperPassOf(10000), c.exact ? 1 : 31);
        EXPECT_EQ(chipSet.WaterAnimation, 5);
    }
}

TEST(TQorChipSetItem, WritesAnArrayOnlyWhenAnEntryDiffersFromItsDefault) {
    // The prefixes hold id, length and first entries: 0x81 0x10 is 144 bytes, then 31 (untouched),
    // 0 (the change) and 15. The first case expects the end byte at once: a change to upper entry
    // 0 alone does not get the array written.
    const struct {
        const char* change;
        void (*apply)(TQorChipSetItem&);
        TBytes prefix; // what the record starts with
    } cases[] = {
        {"first upper entry only", [](TQorChipSetItem& c) { c.UpperPassability[0] = 0; }, {0x00}},
        {"second upper entry",
         [](TQorChipSetItem& c) { c.UpperPassability[1] = 0; },
         {0x05, 0x81, 0x10, 0x1F, 0x00, 0x0F}},
        {"last terrain entry",
         [](TQorChipSetItem& c) { c.Terrain[161] = 2; },
         {0x03, 0x82, 0x44, 0x01, 0x00, 0x01, 0x00}},
        {"first lower entry",
         [](TQorChipSetItem& c) { c.LowerPassability[0] = 0; },
         {0x04, 0x81, 0x22, 0x00, 0x0F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        TQorChipSetItem chipSet(1);
        c.apply(chipSet);
        const TBytes bytes = Save(chipSet);
        ASSERT_GE(bytes.size(), c.prefix.size());
        EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(c.prefix.size())),
                  c.prefix);
    }
}

TEST(TQorChipSetItem, RoundTripsThroughBytesAndJson) {
    TQorChipSetItem chipSet(4);
    chipSet.Name = "\xb5\xb5\xbd\xc3"; // 도시
    chipSet.FileName = "town";
    // With -3 and 600, both the sign and the high byte of a terrain entry must survive.
    chipSet.Terrain[0] = -3;
    chipSet.Terrain[161] = 600;
    chipSet.LowerPassability[20] = 0;
    chipSet.UpperPassability[143] = 0x10;
    chipSet.WaterAnimation = 1;
    chipSet.WaterSpeed = 2;
    const TBytes bytes = Save(chipSet);

    TQorChipSetItem loaded(4);
    Load(loaded, bytes);
    EXPECT_EQ(loaded.TerrainOf(0), -3);
    EXPECT_EQ(loaded.TerrainOf(5143), 600);
    EXPECT_EQ(loaded.UpperPassOf(10143), 0x10);
    EXPECT_EQ(Save(loaded), bytes);

    TQorChipSetItem fromJson(4);
    RecordFromJson(fromJson, RecordToJson(loaded));
    EXPECT_EQ(Save(fromJson), bytes);
}

TEST(TQorChipSet, MissingIdRaisesTheTableMessage) {
    TQorChipSet list;
    list.Fill(2);
    EXPECT_EQ(list.ItemById(2).Id(), 2);
    try {
        list.ItemById(3);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidChipSet);
    }
}

} // namespace
