/*
 * Checks how records and id-ordered lists turn into bytes and back. Each record class declares its
 * fields once in Describe, and clearing, saving, loading and Assign all work from that. A record
 * is a run of chunks, each an id, a length and a payload, closed by 00; a list is a count, then an
 * id and a record per item. Besides round trips, the tests fix what happens to odd input: chunks
 * that are skipped, lengths that are refused, and bytes that are kept beside the fields.
 */
#include "data/Catalog.h"

#include <array>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Only chunks with defaults: an untouched record is the single byte 00.
class TInner : public TCatalogBaseItem {
public:
    // Flag and Value have no initializers, so Clear gives them their first values. It is called
    // here because a virtual call made while the base is being constructed would not reach this
    // Describe.
    TInner() { Clear(); }
    void Describe(TCatalogDescriber& d) override {
        d.Boolean(1, "flag", Flag, false);
        d.Integer(3, "value", Value, 0);
        // The true lets an empty note be left out; TSample's name passes false and is written even
        // when empty.
        d.String(4, "note", Note, true);
    }
    bool Flag;
    int32_t Value;
    std::string Note;
};

class TChild : public TCatalogItem {
public:
    explicit TChild(int32_t id) : TCatalogItem(id) { Clear(); }
    // Level starts at 1, so a list item whose record is just 00 reads as level 1, not 0.
    void Describe(TCatalogDescriber& d) override { d.Integer(1, "level", Level, 1); }
    int32_t Level;
};

// One field of each kind.
class TSample : public TCatalogItem {
public:
    explicit TSample(int32_t id = 0) : TCatalogItem(id), Children(kMsgInvalidActor) { Clear(); }
    void Describe(TCatalogDescriber& d) override {
        d.String(1, "name", Name, false, "(OFF)");
        d.String(2, "note", Note, true);
        d.Integer(3, "number", Number, 100);
        d.Integer(4, "script_size", ScriptSize, 0, 4); // absent means 4, written unless 0
        d.Boolean(5, "flag", Flag, true);
        d.Float(6, "ratio", Ratio, 1.5);
        d.Byte(7, "kind", Kind, 2);
        // A fixed block has one valid length, here two 16-bit words or 4 bytes; a chunk of another
        // length leaves the words at zero. Dynamic blocks take their size from the chunk.
        d.Fixed(8, "words", Words);
        d.Dynamic(9, "values", Values);
        d.Dynamic(10, "blob", Blob);
        d.Record(11, "inner", Inner);
        d.Catalog(12, "children", Children);
    }
    std::string Name, Note;
    int32_t Number, ScriptSize;
    bool Flag;
    double Ratio;
    uint8_t Kind;
    std::array<int16_t, 2> Words;
    std::vector<int16_t> Values;
    std::vector<uint8_t> Blob;
    TInner Inner;
    TCatalogOf<TChild> Children;
};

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

void Load(TCatalogBaseItem& record, const TBytes& bytes, bool keepRaw = false) {
    TCatalogReader reader(bytes, "Test.lmu", keepRaw);
    record.LoadFromStream(reader);
    EXPECT_TRUE(reader.AtEnd());
}

void LoadList(TCatalog& list, const TBytes& bytes) {
    TCatalogReader reader(bytes, "Test.lmu");
    list.LoadFromStream(reader);
}

std::vector<int32_t> Ids(const TCatalog& list) {
    std::vector<int32_t> ids;
    for (int i = 0; i < list.Count(); ++i) {
        ids.push_back(list.ItemAt(i)->Id());
    }
    return ids;
}

// Each field of TSample gets a value away from its default, so a chunk lost in a round trip shows.
// Child 5 keeps its Clear values, to have an item with an empty record too.
void FillSample(TSample& s) {
    s.Name = "\xC7\xD1"; // 한
    s.Note = "n";
    s.Number = -1;
    s.ScriptSize = 8;
    s.Flag = false;
    s.Ratio = -0.25;
    s.Kind = 9;
    s.Words = {-2, 300};
    s.Values = {1, -1, 0x1234};
    s.Blob = {0xFF, 0x00};
    s.Inner.Value = 300;
    s.Inner.Note = "x";
    s.Children.FindOrAdd(2).Level = 7;
    s.Children.FindOrAdd(5);
}

TEST(TCatalogReader, CompressedIntegers) {
    // Seven bits go in each byte, highest group first, and 0x80 marks that more follow: 300 is 2 *
    // 128 + 44, hence 82 2C. The values 127/128 and 16383/16384 lie on both sides of an added
    // byte. Negative values go out as their unsigned 32-bit pattern, so -1 needs five bytes, with
    // only four bits left for the first: 8F.
    const struct {
        int32_t value;
        TBytes bytes;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {300, {0x82, 0x2C}},
        {16383, {0xFF, 0x7F}},
        {16384, {0x81, 0x80, 0x00}},
        {-1, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {INT_MIN, {0x88, 0x80, 0x80, 0x80, 0x00}},
        {INT_MAX, {0x87, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        TCatalogWriter writer;
        writer.WriteCompressedInteger(c.value);
        EXPECT_EQ(writer.Bytes(), c.bytes);
        TCatalogReader reader(c.bytes, "t");
        EXPECT_EQ(reader.ReadCompressedInteger(), c.value);
        EXPECT_TRUE(reader.AtEnd());

        TCatalogWriter counted;
        // The true puts the number's own byte count in front, as in an integer chunk: 300 becomes
        // 02 82 2C. At most five bytes follow, so the count fits in one.
        counted.WriteCompressedInteger(c.value, true);
        ASSERT_EQ(counted.Bytes().size(), c.bytes.size() + 1);
        EXPECT_EQ(counted.Bytes()[0], c.bytes.size());
    }
}

TEST(TCatalogReader, AcceptsLongAndPaddedIntegers) {
    // More than five groups are accepted. In the second case the leading 1 of six groups would
    // land at bit 35 and is lost, which leaves the 1 of the last group.
    const struct {
        TBytes bytes;
        int32_t value;
    } cases[] = {
        {{0x80, 0x80, 0x05}, 5},                   // leading zero groups
        {{0x81, 0x80, 0x80, 0x80, 0x80, 0x01}, 1}, // the top bits fall off modulo 2^32
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        TCatalogReader reader(c.bytes, "t");
        EXPECT_EQ(reader.ReadCompressedInteger(), c.value);
    }
}

TEST(TCatalogBaseItem, WritesTheExpectedBytes) {
    TInner inner;
    EXPECT_EQ(Save(inner), TBytes{0x00}); // all defaults, empty omitted note

    inner.Value = 300;
    EXPECT_EQ(Save(inner), (TBytes{0x03, 0x02, 0x82, 0x2C, 0x00}));

    TSample sample;
    // Always written: the name (even empty), the blocks, the record and the list; and
    // script_size, whose Clear value 4 is not the writer's default 0.
    sample.Name.clear();
    // Number, flag and ratio hold their defaults and leave nothing, while kind is written although
    // it holds its default 2. An empty nested record still costs its own 00 and an empty list its
    // count 0, so both chunks have length 1.
    EXPECT_EQ(Save(sample), (TBytes{0x01, 0x00,                   // name ""
                                    0x04, 0x01, 0x04,             // script_size
                                    0x07, 0x01, 0x02,             // kind
                                    0x08, 0x04, 0,    0,    0, 0, // words
                                    0x09, 0x00, 0x0A, 0x00,       // values, blob
                                    0x0B, 0x01, 0x00,             // inner
                                    0x0C, 0x01, 0x00,             // children: empty list
                                    0x00}));
}

TEST(TCatalogBaseItem, ReadsWhatItWrites) {
    TSample source;
    FillSample(source);
    const TBytes bytes = Save(source);

    TSample copy;
    Load(copy, bytes);
    EXPECT_EQ(copy.Name, source.Name);
    EXPECT_EQ(copy.Note, "n");
    EXPECT_EQ(copy.Number, -1);
    EXPECT_EQ(copy.ScriptSize, 8);
    EXPECT_FALSE(copy.Flag);
    EXPECT_EQ(copy.Ratio, -0.25);
    EXPECT_EQ(copy.Kind, 9);
    EXPECT_EQ(copy.Words, source.Words);
    EXPECT_EQ(copy.Values, source.Values);
    EXPECT_EQ(copy.Blob, source.Blob);
    EXPECT_EQ(copy.Inner.Value, 300);
    EXPECT_EQ(copy.Inner.Note, "x");
    EXPECT_EQ(Ids(copy.Children), (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(copy.Children.ItemById(2).Level, 7);
    EXPECT_EQ(Save(copy), bytes);
}

TEST(TCatalogBaseItem, LoadStartsFromTheClearValues) {
    TSample sample;
    FillSample(sample);
    // The target is filled first and the input has no chunks, so the values checked below can come
    // only from the clearing that LoadFromStream does before it reads.
    Load(sample, {0x00});
    EXPECT_EQ(sample.Name, "(OFF)");
    EXPECT_EQ(sample.Number, 100);
    EXPECT_EQ(sample.ScriptSize, 4);
    EXPECT_TRUE(sample.Flag);
    EXPECT_EQ(sample.Kind, 2);
    EXPECT_EQ(sample.Words, (std::array<int16_t, 2>{0, 0}));
    EXPECT_TRUE(sample.Values.empty());
    EXPECT_EQ(sample.Inner.Value, 0);
    EXPECT_EQ(sample.Children.Count(), 0);
}

TEST(TCatalogBaseItem, SkipsChunksThatDoNotFit) {
    // Each case carries a number 7, so a wrong step past the odd chunk shows at once. The last
    // case is not skipped: the 7 is taken and the two surplus bytes are passed over by the chunk's
    // length.
    const struct {
        const char* what;
        TBytes bytes;
    } cases[] = {
        {"boolean of length 2", {0x05, 0x02, 0x00, 0x00, 0x03, 0x01, 0x07, 0x00}},
        {"float of length 4", {0x06, 0x04, 1, 2, 3, 4, 0x03, 0x01, 0x07, 0x00}},
        {"fixed block of the wrong size", {0x08, 0x02, 1, 2, 0x03, 0x01, 0x07, 0x00}},
        {"byte of length 0", {0x07, 0x00, 0x03, 0x01, 0x07, 0x00}},
        {"unknown id between known ones",
         {0x02, 0x01, 'a', 0x2A, 0x03, 1, 2, 3, 0x03, 0x01, 0x07, 0x00}},
        {"integer with surplus bytes", {0x03, 0x03, 0x07, 0xEE, 0xEE, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSample sample;
        Load(sample, c.bytes);
        EXPECT_TRUE(sample.Flag);
        EXPECT_EQ(sample.Ratio, 1.5);
        EXPECT_EQ(sample.Kind, 2);
        EXPECT_EQ(sample.Words, (std::array<int16_t, 2>{0, 0}));
        EXPECT_EQ(sample.Number, 7); // the chunk after the skipped one is still found
    }
}

TEST(TCatalogBaseItem, KeepsUnknownChunksInIdOrder) {
    TInner inner;
    // Unknown 2 between flag and value, unknown 900 after note; an unknown at the end too.
    const TBytes bytes{0x01, 0x01, 0x01, 0x02, 0x02, 0xAB, 0xCD, 0x03,
                       0x01, 0x05, 0x87, 0x04, 0x01, 0x09, 0x00};
    // The id 900 takes two bytes, 87 04, since 7 * 128 + 4 = 900. On saving, the unknown chunks go
    // back between the known ones by id.
    Load(inner, bytes);
    EXPECT_TRUE(inner.Flag);
    EXPECT_EQ(inner.Value, 5);
    ASSERT_EQ(inner.UnknownChunks().size(), 2u);
    EXPECT_EQ(inner.UnknownChunks()[1].Id, 900);
    EXPECT_EQ(Save(inner), bytes);

    TInner copy;
    // Assign carries the unknown chunks along; Clear drops them with the fields, or the record
    // would not save as a single 00.
    copy.Assign(inner);
    EXPECT_EQ(Save(copy), bytes);
    copy.Clear();
    EXPECT_EQ(Save(copy), TBytes{0x00});
}

TEST(TCatalogBaseItem, NestedRecordIsRealignedToItsChunk) {
    // inner chunk of 5 bytes: "03 01 02 00" and one surplus byte; then number 7.
    const TBytes bytes{0x0B, 0x05, 0x03, 0x01, 0x02, 0x00, 0xEE, 0x03, 0x01, 0x07, 0x00};
    TSample sample;
    // The nested record ends at its 00, after four of the five bytes. Going on from there would
    // read EE 03 as one id, 110 * 128 + 3 = 14083, and number would be lost.
    Load(sample, bytes);
    EXPECT_EQ(sample.Inner.Value, 2);
    EXPECT_EQ(sample.Number, 7);
}

TEST(TCatalogBaseItem, FailsWithTheReadError) {
    TSample source;
    FillSample(source);
    const TBytes full = Save(source);
    // Every cut of a valid record runs out in the middle of something.
    for (size_t size = 0; size < full.size(); ++size) {
        SCOPED_TRACE(testing::Message() << "cut at " << size);
        // The last round removes only the closing 00, and that must fail too: the end of the data
        // does not stand in for the end of the record.
        const TBytes cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(size));
        TSample sample;
        TCatalogReader reader(cut, "Map0001.lmu");
        try {
            sample.LoadFromStream(reader);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Map0001.lmu: read error at byte ", 0), 0u)
                << e.what();
        }
    }
}

TEST(TCatalogBaseItem, RefusesLyingLengthsBeforeAllocating) {
    // The error comes where the lying number was read, before anything is reserved for it.
    const struct {
        const char* what;
        TBytes bytes;
        // Offset just after the last byte that was read. In the second case id, length and count
        // fill bytes 0 to 2, hence 3: two items need at least an id and a 00 each, 4 bytes, and
        // the chunk has 3 left. The chunk sets the limit, not the data: in the nested record case
        // byte 4 exists but lies outside chunk 11.
        size_t failsAt;
    } cases[] = {
        {"list count 0x7FFFFFFF", {0x0C, 0x08, 0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00}, 7},
        {"list count above the bytes left", {0x0C, 0x04, 0x02, 0x01, 0x00, 0x02, 0x00}, 3},
        // Negative as signed numbers: no empty list that skips the rest of the chunk.
        {"list count 2^31", {0x0C, 0x08, 0x88, 0x80, 0x80, 0x80, 0x00, 0x01, 0x00, 0x00}, 7},
        {"list count 2^32 - 1", {0x0C, 0x08, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x00}, 7},
        {"chunk length past the end", {0x0A, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}, 6},
        {"dynamic length past the end", {0x0A, 0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x01}, 6},
        {"nested record past its chunk", {0x0B, 0x02, 0x03, 0x01, 0x05, 0x00, 0x00}, 4},
        {"integer past its chunk", {0x03, 0x01, 0x81, 0x00, 0x00}, 3},
        {"nested record without its 00", {0x0B, 0x00, 0x00}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSample sample;
        TCatalogReader reader(c.bytes, "t");
        try {
            sample.LoadFromStream(reader);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "t: read error at byte " + std::to_string(c.failsAt));
        }
    }
    // A lying string length inside a custom encoding.
    const TBytes string{0x87, 0xFF, 0xFF, 0xFF, 0x7F, 'a'};
    TCatalogReader reader(string, "t");
    EXPECT_THROW(reader.ReadCountedString(), std::runtime_error);
}

TEST(TCatalog, LoadsListsInIdOrder) {
    const struct {
        const char* what;
        TBytes bytes;
        std::vector<int32_t> ids;
        // Level expected for id 2; 0 means no check, as ItemById would throw on the empty list. A
        // repeated id replaces the whole item: the second record is empty, so the level is 1
        // again, not the 4 read before.
        int32_t levelOf2;
    } cases[] = {
        {"empty", {0x00}, {}, 0},
        {"ids 3, 1, 2", {0x03, 0x03, 0x00, 0x01, 0x00, 0x02, 0x01, 0x01, 0x04, 0x00}, {1, 2, 3}, 4},
        {"repeated id: last wins", {0x02, 0x02, 0x01, 0x01, 0x04, 0x00, 0x02, 0x00}, {2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCatalogOf<TChild> list(kMsgInvalidActor);
        LoadList(list, c.bytes);
        EXPECT_EQ(Ids(list), c.ids);
        if (c.levelOf2 != 0) {
            EXPECT_EQ(list.ItemById(2).Level, c.levelOf2);
        }
    }
    TCatalogOf<TChild> empty(kMsgInvalidActor);
    EXPECT_EQ(SaveList(empty), TBytes{0x00});
}

TEST(TCatalog, FailedLoadLeavesTheListEmpty) {
    TCatalogOf<TChild> list(kMsgInvalidActor);
    list.Fill(3);
    // The count of 2 passes, item 1 is complete, and item 2 breaks off after the chunk id 01.
    // Neither the three items from before nor the finished item 1 may stay.
    EXPECT_THROW(LoadList(list, {0x02, 0x01, 0x00, 0x02, 0x01}), std::runtime_error);
    EXPECT_EQ(list.Count(), 0);
}

TEST(TCatalog, FindsAndAddsById) {
    TCatalogOf<TChild> list(kMsgInvalidSkill);
    list.FindOrAdd(5);
    list.FindOrAdd(2);
    list.FindOrAdd(9);
    // The item already there is given back, so the list stays at three. AddNext below goes one
    // past the highest id, 9 + 1, and does not fill a gap.
    list.FindOrAdd(2).Level = 3;
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 5, 9}));
    EXPECT_EQ(list.AddNext().Id(), 10);

    const struct {
        int32_t id;
        bool found;
    } cases[] = {{2, true}, {3, false}, {10, true}, {11, false}, {0, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        const TChild* item = list.Find(c.id);
        ASSERT_EQ(item != nullptr, c.found);
        if (item) {
            EXPECT_EQ(item->Id(), c.id);
        }
    }
    EXPECT_EQ(list.ItemById(2).Level, 3);
    try {
        list.ItemById(3);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidSkill);
    }
    EXPECT_EQ(list.ItemAt(4), nullptr);
    EXPECT_EQ(list.ItemAt(-1), nullptr);
    EXPECT_THROW(list.ItemAtChecked(4), std::runtime_error);
    EXPECT_EQ(list.ItemAtChecked(0).Id(), 2);

    // Dense ids take the fast path; a gap falls back to the search.
    TCatalogOf<TChild> dense(kMsgInvalidSkill);
    dense.Fill(4);
    // With ids 1 to 4, id 3 sits at index 2. Remove(1) renumbers the rest, so the rule holds
    // again, now for what id 4 held.
    EXPECT_EQ(dense.Find(3), dense.ItemAt(2));
    dense.Remove(1);
    EXPECT_EQ(dense.Find(3), dense.ItemAt(2));
}

TEST(TCatalog, RemoveKeepsIdsDense) {
    const struct {
        // Later items move down by one id: the level 44 of id 4 is found at id 3 after removing 1
        // or 3. Removing 4 leaves item 3 with its own level 1, and removing the absent 9 changes
        // nothing.
        int32_t remove;
        std::vector<int32_t> ids;
    } cases[] = {{1, {1, 2, 3}}, {3, {1, 2, 3}}, {4, {1, 2, 3}}, {9, {1, 2, 3, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "remove " << c.remove);
        TCatalogOf<TChild> list(kMsgInvalidSkill);
        list.Fill(4);
        list.ItemById(4).Level = 44;
        list.Remove(c.remove);
        EXPECT_EQ(Ids(list), c.ids);
        if (c.remove <= 4) {
            EXPECT_EQ(list.ItemById(3).Level, c.remove == 4 ? 1 : 44);
        }
    }
}

// A field in a heap object of its own: each record's chunk must land in its own object.
class THeapField : public TCatalogItem {
public:
    // Value must point to an integer before Clear runs, because Describe dereferences it; the
    // initializer list sees to that.
    explicit THeapField(int32_t id) : TCatalogItem(id), Value(std::make_unique<int32_t>()) {
        Clear();
    }
    void Describe(TCatalogDescriber& d) override { d.Integer(1, "value", *Value, 0); }
    std::unique_ptr<int32_t> Value;
};

// Defaults that depend on the record's id, as the knock-out state's do.
class TById : public TCatalogItem {
public:
    explicit TById(int32_t id) : TCatalogItem(id) { Clear(); }
    void Describe(TCatalogDescriber& d) override {
        // Announces that the description differs between objects. The Clear value depends on Id(),
        // so a description made for one record would be wrong for another: id 12 clears to 7, the
        // rest to 0.
        d.VariesByObject();
        d.Integer(1, "value", Value, 0, Id() == 12 ? 7 : 0);
    }
    int32_t Value;
};

TEST(TCatalog, RecordsOfAClassShareATableOnlyWhereThatIsSound) {
    // Twenty records, more than the class's first few that are described in full.
    TBytes heapList{20};
    // The braces above make heapList one byte of value 20, the list's count, not twenty zero
    // bytes. Each item adds its id, chunk 1 of length 1 and the closing 00; id + 100 reaches at
    // most 120, below 128, so it fits in one byte.
    for (uint8_t id = 1; id <= 20; ++id) {
        heapList.insert(heapList.end(), {id, 0x01, 0x01, static_cast<uint8_t>(id + 100), 0x00});
    }
    TCatalogOf<THeapField> heap;
    TCatalogReader heapReader(heapList, "test");
    heap.LoadFromStream(heapReader);
    ASSERT_EQ(heap.Count(), 20);
    for (int index = 0; index < 20; ++index) {
        // Item 1 must hold 101 and item 20 must hold 120. A place remembered from an earlier
        // record would collect the later values and leave the later records at 0.
        EXPECT_EQ(*heap.ItemAt(index)->Value, index + 101);
    }

    // Records without the chunk take their own Clear values.
    TBytes emptyList{20};
    for (uint8_t id = 1; id <= 20; ++id) {
        emptyList.insert(emptyList.end(), {id, 0x00});
    }
    TCatalogOf<TById> byId;
    TCatalogReader byIdReader(emptyList, "test");
    byId.LoadFromStream(byIdReader);
    ASSERT_EQ(byId.Count(), 20);
    for (int index = 0; index < 20; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(byId.ItemAt(index)->Value, index + 1 == 12 ? 7 : 0);
    }
}

TEST(TCatalogBaseItem, AssignCopiesTheWholeTree) {
    TSample source;
    FillSample(source);
    TSample copy;
    copy.Assign(source);
    EXPECT_EQ(Save(copy), Save(source));
    // Assigning to itself must change nothing; clearing the target before copying would empty the
    // source as well.
    copy.Assign(copy);
    EXPECT_EQ(Save(copy), Save(source));

    TCatalogOf<TChild> list(kMsgInvalidSkill);
    list.Assign(source.Children);
    EXPECT_EQ(SaveList(list), SaveList(source.Children));
    list.Assign(list);
    EXPECT_EQ(SaveList(list), SaveList(source.Children));
}

TEST(TCatalogBaseItem, KeepRawOnlyForRecordsTheWriterWouldChange) {
    const struct {
        const char* what;
        TBytes bytes;
        // True when saving the fields would give other bytes than were read. A written-out 0 would
        // be left out, the padded 80 05 would shrink to 05, chunk 1 would move before chunk 3, and
        // the two-byte boolean would vanish. Save then returns the kept bytes instead of the
        // fields.
        bool raw;
    } cases[] = {
        {"canonical", {0x03, 0x02, 0x82, 0x2C, 0x00}, false},
        {"default written out", {0x03, 0x01, 0x00, 0x00}, true},
        {"padded integer", {0x03, 0x02, 0x80, 0x05, 0x00}, true},
        {"chunks out of order", {0x03, 0x01, 0x05, 0x01, 0x01, 0x01, 0x00}, true},
        {"boolean of length 2", {0x01, 0x02, 0x01, 0x00, 0x00}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TInner inner;
        Load(inner, c.bytes, true);
        EXPECT_EQ(!inner.RawBytes().empty(), c.raw);
        EXPECT_EQ(Save(inner), c.bytes);
        TInner plain;
        Load(plain, c.bytes, false);
        EXPECT_TRUE(plain.RawBytes().empty());
    }
}

// A file's own chunk kind: a run of compressed integers.
class TNumbers : public TCatalogCustomChunk {
public:
    // The length is not needed: the reader reports AtEnd at the end of the chunk, not of the whole
    // data, so the loop stops there.
    void Read(TCatalogReader& reader, size_t) override {
        while (!reader.AtEnd()) {
            Values.push_back(reader.ReadCompressedInteger());
        }
    }
    void Write(TCatalogWriter& writer) const override {
        for (int32_t v : Values) {
            writer.WriteCompressedInteger(v);
        }
    }
    // An empty run counts as default and its chunk is left out, which lets a fresh TWithCustom
    // save as a single 00.
    bool IsDefault() const override { return Values.empty(); }
    void Clear() override { Values.clear(); }
    nlohmann::json ToJson() const override;
    void FromJson(const nlohmann::json&) override {}
    std::vector<int32_t> Values;
};
nlohmann::json TNumbers::ToJson() const {
    throw std::logic_error("not used");
}

class TWithCustom : public TCatalogBaseItem {
public:
    TWithCustom() { Clear(); }
    void Describe(TCatalogDescriber& d) override {
        d.Custom(2, "numbers", Numbers);
        d.Integer(3, "after", After, 0);
    }
    TNumbers Numbers;
    int32_t After;
};

TEST(TCatalogBaseItem, CustomChunksStayInsideTheirChunk) {
    TWithCustom record;
    EXPECT_EQ(Save(record), TBytes{0x00});
    // A custom reader that reads "to the end" stops at its chunk's end.
    const TBytes bytes{0x02, 0x03, 0x05, 0x81, 0x00, 0x03, 0x01, 0x09, 0x00};
    // The three payload bytes hold 5 and 81 00, which is 128. Reading on past them would add 3, 1,
    // 9 and 0 to Numbers and leave nothing for After.
    Load(record, bytes);
    EXPECT_EQ(record.Numbers.Values, (std::vector<int32_t>{5, 128}));
    EXPECT_EQ(record.After, 9);
    EXPECT_EQ(Save(record), bytes);
}

} // namespace
