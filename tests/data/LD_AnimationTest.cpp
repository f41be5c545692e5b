/*
 * Tests how animation records are read, written, reloaded and turned into JSON, mostly by
 * comparing exact bytes. A record is a run of chunks, each an id, a length and a payload, closed
 * by a zero byte; a list is a count followed by an id and a record per item. Save and Load handle
 * a lone record, SaveList and LoadList a whole table. The table tests cover what a second load
 * keeps, when cells stay encoded and what a failed load leaves behind.
 */
#include "data/LD_Animation.h"

#include "data/CatalogJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// The id belongs to the list encoding, not to the record, so the result holds just the chunks and
// the closing zero.
TBytes Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

TBytes SaveList(const TCatalog& list) {
    TCatalogWriter writer;
    list.SaveToStream(writer);
    return writer.TakeBytes();
}

// The input must be used up exactly: a record that stops before its last byte would put whatever
// follows it in a list out of step.
void Load(TCatalogBaseItem& record, const TBytes& bytes) {
    TCatalogReader reader(bytes, "test");
    record.LoadFromStream(reader);
    EXPECT_TRUE(reader.AtEnd());
}

void LoadList(TCatalog& list, const TBytes& bytes) {
    TCatalogReader reader(bytes, "test");
    list.LoadFromStream(reader);
    EXPECT_TRUE(reader.AtEnd());
}

// A table of `count` animations named "a1", "a2", ...
TBytes TableBytes(int count) {
    TQorAnimation table;
    table.Fill(count);
    for (int index = 0; index < count; ++index) {
        table.ItemAt(index)->Name = "a" + std::to_string(index + 1);
    }
    return SaveList(table);
}

TEST(TQorAnimationItem, DefaultsAndTheirWriterForm) {
    TQorAnimationItem animation(1);
    // Values away from the defaults go in first, so the checks below pass only if loading an empty
    // record resets the fields.
    animation.Position = 0;
    animation.Frames.Fill(3);
    Load(animation, {0x00});
    EXPECT_EQ(animation.Position, 2);
    EXPECT_EQ(animation.Scope, 0);
    EXPECT_EQ(animation.Timings.Count(), 0);
    ASSERT_EQ(animation.Frames.Count(), 20);
    EXPECT_EQ(animation.Frames.ItemAt(19)->Id(), 20);
    EXPECT_EQ(animation.Frames.ItemAt(19)->Cells.Count(), 0);

    // Empty timings, scope and position bytes, then 20 frames of an empty cell list each.
    TBytes expected{0x06, 0x01, 0x00, 0x09, 0x01, 0x00, 0x0A, 0x01, 0x02, 0x0C, 101, 20};
    // Each frame takes five bytes: id, chunk 1, length 1, an empty count and the end byte. With
    // the frame count byte that makes 20 * 5 + 1 = 101, the length given above.
    for (uint8_t id = 1; id <= 20; ++id) {
        expected.insert(expected.end(), {id, 0x01, 0x01, 0x00, 0x00});
    }
    expected.push_back(0x00);
    EXPECT_EQ(Save(animation), expected);
}

TEST(TQorAnimationCellItem, ReadsTheStoredFieldsAndKeepsTheOthersDefault) {
    // Integers hold seven bits per byte, with the high bit set on each byte but the last: 0x81
    // 0x16 is 1 * 128 + 22 = 150. A negative number is stored as its 32-bit pattern, so -5 needs
    // five bytes.
    const TBytes bytes{0x01, 0x01, 0x00,                         // hidden
                       0x02, 0x01, 0x07,                         // CellIndex 7
                       0x03, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7B, // X -5
                       0x05, 0x02, 0x81, 0x16,                   // Zoom 150
                       0x0A, 0x01, 0x1E,                         // Transparency 30
                       0x00};
    TQorAnimationCellItem cell(1);
    Load(cell, bytes);
    EXPECT_FALSE(cell.Visible);
    EXPECT_EQ(cell.CellIndex, 7);
    EXPECT_EQ(cell.X, -5);
    EXPECT_EQ(cell.Y, 0);
    EXPECT_EQ(cell.Zoom, 150);
    EXPECT_EQ(cell.Red, 100);
    EXPECT_EQ(cell.Green, 100);
    EXPECT_EQ(cell.Blue, 100);
    EXPECT_EQ(cell.Saturation, 100);
    EXPECT_EQ(cell.Transparency, 30);
    EXPECT_EQ(Save(cell), bytes);
}

TEST(TQorAnimationTimingItem, ReadsTheStoredFieldsAndKeepsTheOthersDefault) {
    // The sound is a record nested in chunk 2: 6 bytes of name, 3 of volume and its own end byte
    // give the length 0x0A. The final zero ends the timing itself.
    const TBytes bytes{0x01, 0x01, 0x03,                               // Frame 3
                       0x02, 0x0A, 0x01, 0x04, 0x62, 0x6F, 0x6F, 0x6D, // Sound "boom",
                       0x03, 0x01, 0x50, 0x00,                         // volume 80
                       0x03, 0x01, 0x02,                               // flash the screen
                       0x07, 0x01, 0x0A,                               // FlashPower 10
                       0x08, 0x01, 0x01,                               // Shake 1
                       0x00};
    TQorAnimationTimingItem timing(1);
    Load(timing, bytes);
    EXPECT_EQ(timing.Frame, 3);
    EXPECT_EQ(timing.Sound.Name, "boom");
    EXPECT_EQ(timing.Sound.Volume, 80);
    EXPECT_EQ(timing.Sound.Tempo, 100);
    EXPECT_EQ(timing.FlashScope, 2);
    EXPECT_EQ(timing.FlashRed, 31);
    EXPECT_EQ(timing.FlashGreen, 31);
    EXPECT_EQ(timing.FlashBlue, 31);
    EXPECT_EQ(timing.FlashPower, 10);
    EXPECT_EQ(timing.Shake, 1);
}

TEST(TQorAnimationItem, RoundTripsThroughBytesAndJson) {
    TQorAnimationItem animation(7);
    animation.Name = "\xc8\xad\xbf\xb0"; // 화염
    animation.FileName = "fire";
    animation.LargeCells = true;
    animation.Scope = 1;
    animation.Position = 0;
    TQorAnimationTimingItem& timing = animation.Timings.FindOrAdd(2);
    timing.Frame = 4;
    timing.Sound.Name = "burn";
    timing.Sound.Volume = 80;
    timing.FlashScope = 1;
    timing.FlashRed = 0;
    timing.Shake = 1;
    // With 19 frames the list differs from the default 20, so a reader that merged stored frames
    // into the defaults would fail the count check.
    animation.Frames.Remove(20);
    TQorAnimationCellItem& cell = animation.Frames.ItemAt(0)->Cells.FindOrAdd(1);
    cell.Visible = false;
    cell.CellIndex = 12;
    cell.X = -40;
    cell.Y = 16;
    cell.Zoom = 200;
    cell.Red = 0;
    cell.Green = 50;
    cell.Blue = 150;
    cell.Saturation = 10;
    cell.Transparency = 75;
    const TBytes bytes = Save(animation);

    TQorAnimationItem loaded(7);
    Load(loaded, bytes);
    EXPECT_EQ(loaded.Frames.Count(), 19);
    EXPECT_EQ(loaded.Frames.ItemAt(0)->Cells.ItemById(1).Blue, 150);
    EXPECT_EQ(Save(loaded), bytes);

    TQorAnimationItem fromJson(7);
    RecordFromJson(fromJson, RecordToJson(loaded));
    EXPECT_EQ(Save(fromJson), bytes);
}

// A reload matches incoming records to the items in the table and leaves an item alone when its
// record has not changed. Pointers to such an item stay usable, but an unmarked edit to its fields
// also stays, even though the loaded data holds another value.
TEST(TQorAnimation, ReloadKeepsTheAnimationsOfBothLoadsWithoutParsingThem) {
    TQorAnimation table;
    LoadList(table, TableBytes(30));
    ASSERT_EQ(table.Count(), 30);
    TQorAnimationItem* first = table.ItemAt(0);
    EXPECT_FALSE(first->NeedsParse());
    // Only a parse would bring the stored name back.
    first->Name = "edited";

    LoadList(table, TableBytes(25));
    ASSERT_EQ(table.Count(), 25);
    EXPECT_EQ(table.ItemAt(0), first);
    EXPECT_EQ(first->Name, "edited");
    EXPECT_EQ(table.ItemAt(24)->Id(), 25);
    EXPECT_EQ(table.Find(26), nullptr);
    EXPECT_EQ(table.ItemAt(24)->Name, "a25");
}

TEST(TQorAnimation, ReloadParsesWhatChanged) {
    TQorAnimation source;
    source.Fill(3);
    source.ItemAt(1)->Name = "old";
    source.ItemAt(2)->Name = "third";
    TQorAnimation table;
    LoadList(table, SaveList(source));

    // A record of another length in the middle must not shift the records after it.
    source.ItemAt(1)->Name = "a longer name";
    // The new name takes 13 bytes instead of 3, so the third record starts 10 bytes later than it
    // did in the first load.
    source.ItemAt(1)->MarkChanged();
    LoadList(table, SaveList(source));
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.ItemAt(1)->Name, "a longer name");
    EXPECT_EQ(table.ItemAt(2)->Name, "third");
}

TEST(TQorAnimation, ReloadDropsAnimationsTheNewDataLacks) {
    TQorAnimation source;
    source.Fill(3);
    source.ItemAt(2)->Name = "kept id 3";
    TQorAnimation table;
    LoadList(table, SaveList(source));

    // Id 3 ends up at index 1, where id 2 was, so the reload cannot rely on position to tell which
    // animation a record belongs to.
    source.Remove(2);           // renumbers 3 to 2 ...
    source.ItemAt(1)->SetId(3); // ... and back: ids 1 and 3
    LoadList(table, SaveList(source));
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.ItemAt(0)->Id(), 1);
    EXPECT_EQ(table.ItemAt(1)->Id(), 3);
    EXPECT_EQ(table.ItemAt(1)->Name, "kept id 3");
}

// A loaded item that is not marked is written back from the bytes it came from, so unusual but
// readable input survives a save. The scope chunk here has length 2; its payload is passed over
// and Scope keeps its default 0.
TEST(TQorAnimation, WritesTheBytesItRead) {
    // An explicit empty name and a scope byte of the wrong length: not what the writer makes.
    const TBytes bytes{0x01, 0x02, 0x01, 0x00, 0x09, 0x02, 0x01, 0x01, 0x00};
    TQorAnimation table;
    LoadList(table, bytes);
    EXPECT_EQ(table.ItemAt(0)->Scope, 0);
    EXPECT_EQ(SaveList(table), bytes);

    // A changed item is written from its fields.
    table.ItemAt(0)->Scope = 1;
    table.ItemAt(0)->MarkChanged();
    TQorAnimationItem expected(2);
    expected.Scope = 1;
    TBytes rewritten{0x01, 0x02};
    const TBytes record = Save(expected);
    rewritten.insert(rewritten.end(), record.begin(), record.end());
    EXPECT_EQ(SaveList(table), rewritten);
}

// An animation whose first frame holds the given cell list bytes (the list encoding).
TBytes TableWithCells(const TBytes& cells) {
    TBytes frames{0x01, 0x01}; // frame 1, its chunk 1 ...
    // Lengths are cast to a single byte, which matches the integer encoding only below 128, so the
    // cell data passed in must stay short.
    frames.push_back(static_cast<uint8_t>(cells.size()));
    frames.insert(frames.end(), cells.begin(), cells.end());
    frames.push_back(0x00);
    // The added 1 counts the frame count byte that ends this line: 6 bytes of cells give 10 bytes
    // of frame and a chunk length of 11.
    TBytes bytes{0x01, 0x01, 0x0C, static_cast<uint8_t>(frames.size() + 1), 0x01};
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    bytes.push_back(0x00);
    return bytes;
}

TEST(TQorAnimation, CellsKeptAsBytesOutliveTheDataTheyWereReadFrom) {
    TQorAnimation source;
    source.Fill(2);
    for (int index = 0; index < 2; ++index) {
        TQorAnimationCell& cells = source.ItemAt(index)->Frames.ItemAt(3)->Cells;
        for (int32_t id = 1; id <= 3; ++id) {
            TQorAnimationCellItem& cell = cells.FindOrAdd(id);
            cell.X = -200 * id - index; // five-byte values
            cell.Zoom = 150;
            cell.Visible = id != 2;
        }
    }
    TBytes bytes = SaveList(source);
    const TBytes expected = bytes;
    TQorAnimation table;
    LoadList(table, bytes);
    std::fill(bytes.begin(), bytes.end(), 0xEE); // the file's buffer, gone
    bytes.clear();
    bytes.shrink_to_fit();

    TQorAnimationCell& cells = table.ItemAt(1)->Frames.ItemAt(3)->Cells;
    // Encoded has to be checked before the first lookup, because Find decodes the cells in place.
    // The save in between shows that the table can be written before any cell is looked up.
    EXPECT_TRUE(cells.Encoded());
    EXPECT_EQ(cells.Count(), 3);
    EXPECT_EQ(SaveList(table), expected);
    ASSERT_NE(cells.Find(3), nullptr);
    EXPECT_FALSE(cells.Encoded());
    // Item index 1 and cell id 3 give -200 * 3 - 1 = -601; the same cell in the item at index 0
    // holds -600.
    EXPECT_EQ(cells.Find(3)->X, -601);
    EXPECT_FALSE(cells.ItemById(2).Visible);
    EXPECT_EQ(cells.ItemById(1).Zoom, 150);
    EXPECT_EQ(cells.ItemById(1).Red, 100);
    EXPECT_EQ(SaveList(table), expected);

    // An edit to the decoded cells is written once the item is marked.
    cells.FindOrAdd(9).CellIndex = 4;
    table.ItemAt(1)->MarkChanged();
    TQorAnimation reloaded;
    LoadList(reloaded, SaveList(table));
    EXPECT_EQ(reloaded.ItemAt(1)->Frames.ItemAt(3)->Cells.ItemById(9).CellIndex, 4);
    EXPECT_EQ(reloaded.ItemAt(0)->Frames.ItemAt(3)->Cells.ItemById(3).X, -600);
}

// Cell lists that differ from the writer's own form are decoded during the load, so Encoded is
// already false, yet the unmarked table still saves the exact input. Decoding also sorts by id: in
// the first case id 2 is stored first, but index 0 holds id 1 with X 6. In the long integer case
// 0x80 0x07 is 0 * 128 + 7 = 7.
TEST(TQorAnimation, CellsInAnotherFormAreReadByTheRecordRules) {
    const struct {
        const char* what;
        TBytes cells;
        int count;
        int32_t firstId, firstX;
    } cases[] = {
        {"ids out of order",
         {0x02, 0x02, 0x03, 0x01, 0x05, 0x00, 0x01, 0x03, 0x01, 0x06, 0x00},
         2,
         1,
         6},
        {"a default written", {0x01, 0x01, 0x03, 0x01, 0x00, 0x00}, 1, 1, 0},
        {"a long integer", {0x01, 0x01, 0x03, 0x02, 0x80, 0x07, 0x00}, 1, 1, 7},
        {"an unknown chunk", {0x01, 0x01, 0x03, 0x01, 0x09, 0x0B, 0x01, 0x2A, 0x00}, 1, 1, 9},
        {"bytes after the list", {0x01, 0x01, 0x03, 0x01, 0x04, 0x00, 0x55}, 1, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TBytes bytes = TableWithCells(c.cells);
        TQorAnimation table;
        LoadList(table, bytes);
        const TQorAnimationCell& cells = table.ItemAt(0)->Frames.ItemAt(0)->Cells;
        EXPECT_FALSE(cells.Encoded());
        ASSERT_EQ(cells.Count(), c.count);
        EXPECT_EQ(cells.ItemAt(0)->Id(), c.firstId);
        EXPECT_EQ(cells.ItemAt(0)->X, c.firstX);
        EXPECT_EQ(SaveList(table), bytes);
    }

    // The unknown chunk stays with its cell, in the text form too.
    TQorAnimation table;
    LoadList(table, TableWithCells(cases[3].cells));
    const nlohmann::json json = RecordToJson(*table.ItemAt(0));
    // Unknown chunks are keyed by their id in decimal, so 0x0B becomes "11", and the payload is
    // hex text.
    EXPECT_EQ(json["Frames"][0]["Cells"][0]["__unknown"]["11"], "2a");
    TQorAnimationItem fromJson(1);
    RecordFromJson(fromJson, json);
    EXPECT_EQ(Save(fromJson), Save(*table.ItemAt(0)));
}

// The lengths around the cells are right, so the error lies in the cell list itself. It must
// surface during the load, even though well-formed cells can stay encoded; otherwise a later
// lookup would be the one to throw.
TEST(TQorAnimation, BrokenCellsFailTheLoad) {
    const TBytes cases[] = {
        {0x01, 0x01, 0x03, 0x05, 0x01, 0x00}, // a value that runs past its chunk
        {0x02, 0x01, 0x00},                   // the second cell is missing
        {0x01, 0x01, 0x01, 0x01},             // no end of record
    };
    for (const auto& cells : cases) {
        SCOPED_TRACE(cells.size());
        TQorAnimation table;
        const TBytes bytes = TableWithCells(cells);
        TCatalogReader reader(bytes, "test");
        EXPECT_THROW(table.LoadFromStream(reader), std::runtime_error);
        EXPECT_EQ(table.Count(), 0);
    }
}

TEST(TQorAnimation, BrokenDataLeavesTheTableEmpty) {
    TBytes truncated = TableBytes(3);
    truncated.resize(truncated.size() - 5);
    // The second case decodes to 7 * 2^28 + 2^28 - 1 = 2147483647 items. It must end in
    // runtime_error, which a failed allocation would not satisfy, as bad_alloc is a different
    // type.
    const TBytes cases[] = {
        truncated,
        {0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00}, // a count no data could hold
        {0x02, 0x01, 0x00},                         // the second item is missing
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        TQorAnimation table;
        // A good load fills the table first, so the count of 0 shows that the failed load also
        // removed the earlier animations.
        LoadList(table, TableBytes(2));
        TCatalogReader reader(bytes, "test");
        EXPECT_THROW(table.LoadFromStream(reader), std::runtime_error);
        EXPECT_EQ(table.Count(), 0);
    }
}

TEST(TQorAnimation, MissingIdRaisesTheTableMessage) {
    TQorAnimation table;
    table.Fill(1);
    try {
        table.ItemById(2);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidAnimation);
    }
}

} // namespace
