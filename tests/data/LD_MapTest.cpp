#include "data/LD_Map.h"

#include "data/CatalogJson.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A map file: the signature, then the record's chunks and its 00.
std::vector<uint8_t> MapFile(const std::vector<uint8_t>& chunks) {
    const std::string signature = "\x0aQorMapUnit";
    std::vector<uint8_t> bytes(signature.begin(), signature.end());
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    bytes.push_back(0);
    return bytes;
}

void AppendChunk(std::vector<uint8_t>& out, int id, const std::vector<uint8_t>& payload) {
    TCatalogWriter writer;
    writer.WriteCompressedInteger(id);
    writer.WriteCompressedInteger(static_cast<int32_t>(payload.size()));
    writer.WriteBytes(payload);
    out.insert(out.end(), writer.Bytes().begin(), writer.Bytes().end());
}

std::vector<uint8_t> Words(size_t count, uint16_t first) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) {
        const auto w = static_cast<uint16_t>(first + i);
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

// A map with every field away from its default, events with pages, scripts and routes.
void FillMap(TQorMap& map) {
    map.ChipSetId = 3;
    map.Resize(7, 5);
    map.ScrollType = 3;
    map.PanoramaEnabled = true;
    map.PanoramaName = "\xc7\xcf\xb4\xc3"; // 하늘
    map.PanoramaHScroll = true;
    map.PanoramaVScroll = true;
    map.PanoramaHAuto = true;
    map.PanoramaHSpeed = -4;
    map.PanoramaVAuto = true;
    map.PanoramaVSpeed = 8;
    map.GeneratorEnabled = true;
    map.GeneratorMode = 2;
    map.Generator2A = true;
    map.Generator2B = 1;
    map.Generator2F = 5;
    map.Generator30 = 6;
    map.Generator31 = 9;
    map.Generator32 = 3;
    map.GeneratorFlags[4] = false;
    map.GeneratorCells1[0] = 7;
    map.GeneratorCells2[17] = -1;
    map.GeneratorTiles[3] = 5000;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            map.LowerLayer.SetTile(x, y, 4000 + x + 10 * y);
            map.UpperLayer.SetTile(x, y, 10000 + x * y);
        }
    }
    for (int32_t id : {1, 2, 9}) {
        TQorEventItem& event = map.Events.FindOrAdd(id);
        event.Name = "EV" + std::to_string(id);
        event.X = id;
        event.Y = 4 - id % 5;
        TQorEventPageItem& page = event.Pages.FindOrAdd(2);
        page.CharSetName = "Chara" + std::to_string(id % 2);
        page.MoveRoute.Commands = {{.Code = 32, .Value = id}, {.Code = 0}};
        page.Script.Clear();
        page.Script.Add({.Code = 10110, .Indent = 0, .Text = "hi", .Params = {id, -id}});
        page.Script.Add();
    }
    map.SaveCount = 41;
}

} // namespace

TEST(TQorMap, SignatureAloneGivesTheDefaultMap) {
    TQorMap map;
    FillMap(map);
    map.LoadFromBytes(MapFile({}), "Map0001.lmu");
    EXPECT_EQ(map.ChipSetId, 1);
    EXPECT_EQ(map.Width, 20);
    EXPECT_EQ(map.Height, 15);
    EXPECT_EQ(map.Generator32, 2);
    EXPECT_TRUE(map.GeneratorFlags[4]);
    EXPECT_EQ(map.Events.Count(), 0);
    for (const TQorMapLayer* layer : {&map.LowerLayer, &map.UpperLayer}) {
        EXPECT_EQ(layer->Width(), 20);
        EXPECT_EQ(layer->Height(), 15);
        EXPECT_FALSE(layer->LoopX || layer->LoopY);
    }
    EXPECT_EQ(map.LowerLayer.TileAt(19, 14), 0);
    EXPECT_EQ(map.UpperLayer.TileAt(0, 0), 10000);
}

TEST(TQorMap, ClearedMapBytesFollowTheChunkTable) {
    TQorMap map;
    std::vector<uint8_t> expected;
    AppendChunk(expected, 11, {0});                      // ScrollType: fixed, always written
    AppendChunk(expected, 50, {2});                      // Generator32 2 is not the writer's 1
    AppendChunk(expected, 60, std::vector<uint8_t>(36)); // generator blocks
    AppendChunk(expected, 61, std::vector<uint8_t>(36));
    AppendChunk(expected, 62, std::vector<uint8_t>(36));
    AppendChunk(expected, 71, std::vector<uint8_t>(600)); // 20 x 15 lower tiles of 0
    std::vector<uint8_t> upper;
    for (int i = 0; i < 300; ++i) {
        upper.insert(upper.end(), {0x10, 0x27}); // 10000
    }
    AppendChunk(expected, 72, upper);
    AppendChunk(expected, 81, {0}); // no events
    EXPECT_EQ(map.SaveToBytes(), MapFile(expected));
}

TEST(TQorMap, LayerChunkIsTakenOnlyAtWidthTimesHeightWords) {
    const struct {
        size_t bytes;
        bool loaded;
    } cases[] = {{1200, true}, {1199, false}, {1201, false}, {1198, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes");
        std::vector<uint8_t> chunks;
        AppendChunk(chunks, 2, {30});
        AppendChunk(chunks, 3, {20});
        std::vector<uint8_t> tiles = Words(600, 1);
        tiles.resize(c.bytes);
        AppendChunk(chunks, 71, tiles);
        AppendChunk(chunks, 91, {7}); // a chunk after the layer is still read
        TQorMap map;
        map.LoadFromBytes(MapFile(chunks), "test");
        EXPECT_EQ(map.SaveCount, 7);
        EXPECT_EQ(map.LowerLayer.Width(), 30);
        EXPECT_EQ(map.LowerLayer.Height(), 20);
        EXPECT_EQ(map.LowerLayer.TileAt(0, 0), c.loaded ? 1 : 0);
        EXPECT_EQ(map.LowerLayer.TileAt(29, 19), c.loaded ? 600 : 0);
        EXPECT_EQ(map.UpperLayer.TileAt(29, 19), 10000);
    }
}

TEST(TQorMap, HugeSizeWithoutTilesAllocatesNothing) {
    std::vector<uint8_t> chunks;
    AppendChunk(chunks, 2, HexToBytes("87ffffff7f")); // 2147483647
    AppendChunk(chunks, 3, HexToBytes("87ffffff7f"));
    AppendChunk(chunks, 71, Words(4, 1));
    TQorMap map;
    map.LoadFromBytes(MapFile(chunks), "test");
    EXPECT_TRUE(map.LowerLayer.StoredTiles().empty());
    EXPECT_EQ(map.LowerLayer.TileAt(2000000000, 2000000000), 0);
    EXPECT_EQ(map.UpperLayer.TileAt(5, 5), 10000);
    EXPECT_EQ(map.LowerLayer.TileAt(-1, 0), -1);
}

TEST(TQorMap, TileAtWrapsOnTheLoopingAxes) {
    const struct {
        uint8_t scrollType;
        int x, y;
        int expected; // tiles are 1 + x + 30y
    } cases[] = {
        {2, -1, 0, 30},  {2, 0, -1, -1}, {2, 30, 1, 31}, {2, -61, 0, 30},
        {1, 0, -1, 571}, {1, -1, 0, -1}, {1, 0, 20, 1},  {3, -1, -1, 600},
        {3, 31, 41, 32}, {0, -1, 0, -1}, {0, 30, 0, -1}, {0, 29, 19, 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scroll " << int(c.scrollType) << " at " << c.x << "," << c.y);
        std::vector<uint8_t> chunks;
        AppendChunk(chunks, 2, {30});
        AppendChunk(chunks, 3, {20});
        AppendChunk(chunks, 11, {c.scrollType});
        AppendChunk(chunks, 71, Words(600, 1));
        TQorMap map;
        map.LoadFromBytes(MapFile(chunks), "test");
        EXPECT_EQ(map.LowerLayer.TileAt(c.x, c.y), c.expected);
    }
}

TEST(TQorMapLayer, ResizeKeepsTheOverlapAndFillsTheRest) {
    TQorMapLayer layer(10000);
    layer.SetTile(19, 14, 10005);
    layer.SetTile(1, 1, 10001);
    layer.SetTile(20, 0, 1); // outside: ignored
    layer.SetTile(-1, 0, 1);
    layer.Resize(3, 40);
    EXPECT_EQ(layer.TileAt(1, 1), 10001);
    EXPECT_EQ(layer.TileAt(2, 39), 10000);
    EXPECT_EQ(layer.TileAt(3, 0), -1);
    layer.Resize(25, 2);
    EXPECT_EQ(layer.TileAt(1, 1), 10001);
    EXPECT_EQ(layer.TileAt(24, 1), 10000);
    EXPECT_EQ(layer.StoredTiles().size(), 50u);
    layer.Reset();
    EXPECT_EQ(layer.Width(), 20);
    EXPECT_EQ(layer.TileAt(1, 1), 10000);

    // A layer that stores no array yet takes its first tile like any other.
    layer.Assign(4, 4, {});
    layer.SetTile(3, 3, 7);
    EXPECT_EQ(layer.TileAt(3, 3), 7);
    EXPECT_EQ(layer.TileAt(0, 0), 10000);
}

TEST(TQorMap, BadFilesFailAndLeaveTheMapCleared) {
    std::vector<uint8_t> wrongSignature = MapFile({});
    wrongSignature[10] = 'X';
    std::vector<uint8_t> unterminated = MapFile({});
    unterminated.pop_back();
    const std::vector<uint8_t> truncated = MapFile(HexToBytes("510a0201")); // events cut short
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message; // nullptr: any read error
    } cases[] = {
        {"wrong signature", wrongSignature, kMsgInvalidSignature},
        {"short signature", HexToBytes("09516f724d6170556e69"), kMsgInvalidSignature},
        {"empty file", {}, nullptr},
        {"chunk past the end", truncated, nullptr},
        {"no end marker", unterminated, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQorMap map;
        FillMap(map);
        try {
            map.LoadFromBytes(c.bytes, "Map0001.lmu");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        EXPECT_EQ(map.ChipSetId, 1);
        EXPECT_EQ(map.Events.Count(), 0);
        EXPECT_EQ(map.LowerLayer.Width(), 20);
    }
}

TEST(TQorMap, RoundTripsThroughBytesAndJson) {
    TQorMap map;
    FillMap(map);
    const auto bytes = map.SaveToBytes();

    TQorMap fromBytes;
    fromBytes.LoadFromBytes(bytes, "test");
    EXPECT_EQ(fromBytes.LowerLayer.TileAt(6, 4), 4046);
    EXPECT_TRUE(fromBytes.UpperLayer.LoopX && fromBytes.UpperLayer.LoopY);
    EXPECT_EQ(fromBytes.Events.ItemById(9).Pages.ItemById(2).Script.Line(0).Param(1), -9);
    EXPECT_EQ(fromBytes.SaveToBytes(), bytes);

    TQorMap fromJson;
    RecordFromJson(fromJson, RecordToJson(map));
    EXPECT_EQ(fromJson.SaveToBytes(), bytes);
}

TEST(TQorMap, FilesByIdCountRevisions) {
    TTempDir dir;
    TQorMap map;
    FillMap(map);
    EXPECT_EQ(TQorMap::MapFileName(7), "Map0007.lmu");
    EXPECT_EQ(TQorMap::MapFileName(12345), "Map12345.lmu");
    map.SaveToFile(dir.Str() + TQorMap::MapFileName(7));
    EXPECT_EQ(map.SaveCount, 42);

    TQorMap loaded;
    loaded.LoadMap(7, dir.Str());
    EXPECT_EQ(loaded.Id(), 7);
    EXPECT_EQ(loaded.SaveCount, 42);
    EXPECT_EQ(loaded.CharSetNames(), (std::vector<std::string>{"Chara1", "Chara0"}));
    EXPECT_THROW(loaded.LoadMap(8, dir.Str()), std::runtime_error);
}
