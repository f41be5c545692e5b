/*
 * Tests the binary and JSON form of a tile map record, its two tile layers with looping, resizing
 * and auto-tiling, and the random layout generator that fills those layers. The first half builds
 * map files byte by byte from chunks, loads them and compares fields or saved bytes, with one
 * filled map serving as input for the reset, round-trip and file tests. The second half runs the
 * generator from fixed seeds through a fixture that holds map, tree and settings, and checks rules
 * of the result such as connected floor and matching edges instead of exact layouts. Settings left
 * in the fixture carry over to the next run within a test, so loops set what they vary before they
 * generate.
 */
#include "data/LD_Map.h"

#include "base/Helpers.h"
#include "data/CatalogJson.h"
#include "data/LD_MapTree.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <utility>

namespace {

// A map file: the signature, then the record's chunks and its 00.
std::vector<uint8_t> MapFile(const std::vector<uint8_t>& chunks) {
    // The leading 0x0a is the length of the ten characters after it, so the signature takes 11
    // bytes and its last character sits at index 10. The tests that spoil a signature rely on both
    // facts.
    const std::string signature = "\x0aQorMapUnit";
    std::vector<uint8_t> bytes(signature.begin(), signature.end());
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    bytes.push_back(0);
    return bytes;
}

// Each chunk is its id, the payload's length in bytes, then the payload, with both numbers as
// compressed integers. Chunks land in the file in the order of the calls, which matters where a
// test compares whole files.
void AppendChunk(std::vector<uint8_t>& out, int id, const std::vector<uint8_t>& payload) {
    TCatalogWriter writer;
    writer.WriteCompressedInteger(id);
    writer.WriteCompressedInteger(static_cast<int32_t>(payload.size()));
    writer.WriteBytes(payload);
    out.insert(out.end(), writer.Bytes().begin(), writer.Bytes().end());
}

// Consecutive 16-bit values, low byte first, the way a layer chunk stores its tiles. Words(600, 1)
// gives 1200 bytes that start 01 00 02 00 and end 58 02, which is 600.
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
    // The round-trip test compares saved bytes, so a field can show up as lost only when its value
    // here differs from the default. A new map field needs a line here too, or the test says
    // nothing about it.
    map.ChipSetId = 3;
    // The size has to be set before the tiles below, because SetTile ignores cells outside the
    // layer.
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
            // Both formulas make a misplaced tile visible: the lower cell (6, 4) holds 4000 + 6 +
            // 40 = 4046, which the round-trip test looks up after loading.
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
        // Events 1, 2 and 9 get Chara1, Chara0 and Chara1. The repeated name lets the file test
        // check that CharSetNames lists a name once, in order of first use.
        page.CharSetName = "Chara" + std::to_string(id % 2);
        page.MoveRoute.Commands = {{.Code = 32, .Value = id}, {.Code = 0}};
        // Emptying the script first makes the 10110 line number 0, where the round-trip test looks
        // for parameter -9 of event 9. The Add without arguments then puts a default line after
        // it.
        page.Script.Clear();
        page.Script.Add({.Code = 10110, .Indent = 0, .Text = "hi", .Params = {id, -id}});
        page.Script.Add();
    }
    // SaveToFile raises this to 42, while SaveToBytes leaves it alone; otherwise the second save
    // in the round-trip test would give different bytes.
    map.SaveCount = 41;
}

} // namespace

TEST(TQorMap, SignatureAloneGivesTheDefaultMap) {
    TQorMap map;
    // Loading into a filled map shows that the load resets fields the file does not mention. On a
    // fresh map the checks below would pass even if nothing were reset.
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
    // An untouched map writes few chunks: a field equal to the writer's default is left out, and
    // the rest follow in ascending id order. The whole file is compared, so an extra, missing or
    // reordered chunk fails the test.
    TQorMap map;
    std::vector<uint8_t> expected;
    AppendChunk(expected, 11, {0});                      // ScrollType: fixed, always written
    AppendChunk(expected, 50, {2});                      // Generator32 2 is not the writer's 1
    AppendChunk(expected, 60, std::vector<uint8_t>(36)); // generator blocks
    AppendChunk(expected, 61, std::vector<uint8_t>(36));
    AppendChunk(expected, 62, std::vector<uint8_t>(36));
    // 300 cells at two bytes each make 600 bytes. A cleared layer is still written in full, as a
    // layer chunk counts only at its exact size.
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
    // A 30 x 20 layer needs 600 words, so 1200 bytes. The other sizes are one byte short, one byte
    // long, one whole tile short and empty; each leaves the layer at its fill tile instead of
    // loading a part.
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
        // Cuts the 1200 bytes to the case's length or pads them with zeros, so the first tiles are
        // valid data even in the cases that must be refused.
        tiles.resize(c.bytes);
        AppendChunk(chunks, 71, tiles);
        AppendChunk(chunks, 91, {7}); // a chunk after the layer is still read
        TQorMap map;
        map.LoadFromBytes(MapFile(chunks), "test");
        EXPECT_EQ(map.SaveCount, 7);
        EXPECT_EQ(map.LowerLayer.Width(), 30);
        EXPECT_EQ(map.LowerLayer.Height(), 20);
        EXPECT_EQ(map.LowerLayer.TileAt(0, 0), c.loaded ? 1 : 0);
        // The last cell is 1 + 29 + 30 * 19 = 600, so this also proves that the rows are read with
        // the width from chunk 2.
        EXPECT_EQ(map.LowerLayer.TileAt(29, 19), c.loaded ? 600 : 0);
        EXPECT_EQ(map.UpperLayer.TileAt(29, 19), 10000);
    }
}

TEST(TQorMap, HugeSizeWithoutTilesAllocatesNothing) {
    std::vector<uint8_t> chunks;
    // The payload is a compressed integer itself: seven bits per byte, highest group first, with
    // the top bit set on all but the last byte. That gives 7 * 2^28 + 268435455 = 2147483647.
    AppendChunk(chunks, 2, HexToBytes("87ffffff7f")); // 2147483647
    AppendChunk(chunks, 3, HexToBytes("87ffffff7f"));
    AppendChunk(chunks, 71, Words(4, 1));
    TQorMap map;
    map.LoadFromBytes(MapFile(chunks), "test");
    // The layer keeps its claimed size without an array behind it. A cell inside that size then
    // reads as the layer's fill tile, 0 below and 10000 above, while a cell outside still reads as
    // -1.
    EXPECT_TRUE(map.LowerLayer.StoredTiles().empty());
    EXPECT_EQ(map.LowerLayer.TileAt(2000000000, 2000000000), 0);
    EXPECT_EQ(map.UpperLayer.TileAt(5, 5), 10000);
    EXPECT_EQ(map.LowerLayer.TileAt(-1, 0), -1);
}

TEST(TQorMap, TileAtWrapsOnTheLoopingAxes) {
    // Scroll type 1 loops the rows, 2 the columns, 3 both and 0 neither; off a non-looping axis
    // the answer is -1. Wrapping must also hold for negatives more than one map away: x = -61 on
    // 30 columns is column 29, so tile 30. With type 3, (31, 41) becomes (1, 1), tile 32.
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
    // The argument is the fill tile: it stands in every cell of a new layer, in cells gained by
    // Resize and in all cells after Reset. A new layer is 20 x 15, so (19, 14) is its last cell
    // and (20, 0) is just outside.
    TQorMapLayer layer(10000);
    layer.SetTile(19, 14, 10005);
    layer.SetTile(1, 1, 10001);
    layer.SetTile(20, 0, 1); // outside: ignored
    layer.SetTile(-1, 0, 1);
    // Fewer columns and more rows at once: the rows must be moved to the new width, not just cut
    // or extended at the end of the array. (1, 1) lies in the overlap and keeps its tile, (2, 39)
    // is new and gets the fill.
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
    // Index 10 is the last character of the signature, so a comparison that stops one short would
    // let this file through.
    wrongSignature[10] = 'X';
    std::vector<uint8_t> unterminated = MapFile({});
    unterminated.pop_back();
    // The chunk header names id 81 and a length of 10, but only two payload bytes and the end
    // marker follow, so the reader runs out of data inside the chunk.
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
        // An error of another type than std::runtime_error is not caught here and fails the test
        // through the framework.
        try {
            map.LoadFromBytes(c.bytes, "Map0001.lmu");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        // The map was filled beforehand with chipset 3, three events and width 7, so these values
        // show that a failed load leaves neither the old content nor a half-read new one.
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
    // Comparing the saved bytes covers all written fields at once, including those the lines above
    // don't look up one by one.
    EXPECT_EQ(fromBytes.SaveToBytes(), bytes);

    TQorMap fromJson;
    RecordFromJson(fromJson, RecordToJson(map));
    EXPECT_EQ(fromJson.SaveToBytes(), bytes);
}

TEST(TQorMap, FilesByIdCountRevisions) {
    TTempDir dir;
    TQorMap map;
    FillMap(map);
    // The id is padded to four digits but never cut, so five-digit ids keep all their digits.
    EXPECT_EQ(TQorMap::MapFileName(7), "Map0007.lmu");
    EXPECT_EQ(TQorMap::MapFileName(12345), "Map12345.lmu");
    map.SaveToFile(dir.Str() + TQorMap::MapFileName(7));
    EXPECT_EQ(map.SaveCount, 42);

    TQorMap loaded;
    loaded.LoadMap(7, dir.Str());
    EXPECT_EQ(loaded.Id(), 7);
    // The count is raised before the bytes are written: the file itself holds 42, not only the map
    // in memory.
    EXPECT_EQ(loaded.SaveCount, 42);
    EXPECT_EQ(loaded.CharSetNames(), (std::vector<std::string>{"Chara1", "Chara0"}));
    EXPECT_THROW(loaded.LoadMap(8, dir.Str()), std::runtime_error);
}

// ---- the auto-tiling pen and the random map generator

namespace {

TQorMapLayer FilledLayer(int width, int height, uint16_t tile) {
    TQorMapLayer layer(0);
    layer.Assign(
        width, height,
        std::vector<uint16_t>(static_cast<size_t>(width) * static_cast<size_t>(height), tile));
    return layer;
}

// Each cell is drawn again with the tile it already holds, so its kind stays and its edges are
// worked out anew. Mask 255 takes in all eight neighbours.
void AutoTileAll(TQorMapLayer& layer) {
    for (int y = 0; y < layer.Height(); ++y) {
        for (int x = 0; x < layer.Width(); ++x) {
            layer.AutoTileCell(x, y, layer.TileAt(x, y), 255);
        }
    }
}

// Returns a copy, so a test can keep the tiles of one run and compare them after the layer has
// been generated again.
std::vector<uint16_t> Tiles(const TQorMapLayer& layer) {
    const auto tiles = layer.StoredTiles();
    return {tiles.begin(), tiles.end()};
}

} // namespace

TEST(TQorMapLayer, AutoTileCellDrawsEdgesTowardsNeighboursOfAnotherKind) {
    struct TCell {
        int X, Y, Tile;
    };
    // Autotile kinds from 4000 on span 50 tiles each, and the offset in the span is the edge
    // pattern: 4050 with a different left neighbour becomes 4050 + 16 = 4066. The mask picks the
    // edge bits to work out again; with mask 0, 4066 keeps its left edge although all its
    // neighbours are alike. Link 7 for kind 6 spares 4050 an edge beside 4000, while 4000 beside
    // 4050 still gets one, 4016.
    const struct {
        const char* name;
        uint16_t fill;
        std::vector<TCell> cells; // set around the 3x3 fill
        bool loopX;
        int x, y, tile, mask;
        int link6; // the kind that continues kind 6, or -1
        int expected;
    } cases[] = {
        {"left differs", 4050, {{0, 1, 4000}}, false, 1, 1, 4050, 255, -1, 4066},
        {"up-left corner only", 4050, {{0, 0, 4000}}, false, 1, 1, 4050, 255, -1, 4051},
        {"left and right", 4050, {{0, 1, 4000}, {2, 1, 4000}}, false, 1, 1, 4050, 255, -1, 4082},
        {"all eight", 4000, {}, false, 1, 1, 4050, 255, -1, 4096},
        {"water under an autotile", 0, {{1, 0, 4000}}, false, 1, 1, 0, 255, -1, 20},
        {"animated among water", 0, {}, false, 1, 1, 3000, 255, -1, 3000},
        {"water beside animated", 3050, {}, false, 1, 1, 1000, 255, -1, 1000},
        {"a kind that continues this one", 4050, {{0, 1, 4000}}, false, 1, 1, 4050, 255, 7, 4050},
        {"continuing is one way", 4000, {{0, 1, 4050}}, false, 1, 1, 4000, 255, 7, 4016},
        {"shallow water in deep water", 2000, {}, false, 1, 1, 1000, 255, -1, 1750},
        {"deep water at the layer's corner", 2000, {}, false, 0, 0, 2000, 255, -1, 2050},
        {"pattern 49 is pattern 0", 4050, {{0, 1, 4000}}, false, 1, 1, 4099, 0, -1, 4050},
        {"bits outside the mask stay", 4050, {}, false, 1, 1, 4066, 0, -1, 4066},
        {"pattern 49 redrawn in full", 4050, {{0, 1, 4000}}, false, 1, 1, 4099, 255, -1, 4066},
        {"neighbour across the loop", 4050, {{2, 1, 4000}}, true, 0, 1, 4050, 255, -1, 4066},
        {"no neighbour past the edge", 4050, {{2, 1, 4000}}, false, 0, 1, 4050, 255, -1, 4050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQorMapLayer layer = FilledLayer(3, 3, c.fill);
        for (const TCell& cell : c.cells) {
            layer.SetTile(cell.X, cell.Y, cell.Tile);
        }
        layer.LoopX = c.loopX;
        // The link has to be in place before the cell is drawn, since it decides which neighbours
        // count as the same kind.
        layer.LinkedAutoTiles[6] = c.link6;
        layer.AutoTileCell(c.x, c.y, c.tile, c.mask);
        EXPECT_EQ(layer.TileAt(c.x, c.y), c.expected);
    }
    TQorMapLayer layer = FilledLayer(3, 3, 4050);
    // In a row-by-row array of width 3, a write to (3, 1) without a range check would land on (0,
    // 2). Comparing the whole layer catches that.
    layer.AutoTileCell(3, 1, 4000, 255); // outside: nothing is written
    layer.AutoTileCell(1, -1, 4000, 255);
    EXPECT_EQ(Tiles(layer), std::vector<uint16_t>(9, 4050));
}

// The generator writes the final kinds and auto-tiles once instead of painting cell by cell;
// both must end alike from any layer whose edges already agree.
TEST(TQorMapLayer, PaintingCellByCellEndsAsAutoTilingTheFinalKindsOnce) {
    const uint16_t pens[] = {4000, 4050, 4099, 4100, 0, 1049, 2000, 3000, 3060, 5010, 10001};
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        SetRandomSeed(seed);
        TQorMapLayer painted = FilledLayer(7, 6, pens[seed % 5]);
        // Four seeds in a row go through all four combinations of looping: seed 1 loops neither
        // axis, 2 both, 3 the rows and 4 the columns.
        painted.LoopX = seed % 2 == 0;
        painted.LoopY = seed % 4 >= 2;
        painted.LinkedAutoTiles[6] = 7;
        painted.LinkedAutoTiles[8] = 6;
        // Brings the edges into agreement before the copy is taken. PaintTile redraws only around
        // the painted cell, so wrong edges elsewhere would stay in one layer and be mended in the
        // other by the final pass.
        AutoTileAll(painted);
        TQorMapLayer written = painted;
        for (int i = 0; i < 30; ++i) {
            const int x = Random(7), y = Random(6);
            painted.PenTile = pens[Random(static_cast<int>(std::size(pens)))];
            painted.PaintTile(x, y);
            // SetTile stores the pen's tile as it is, without touching edges. Where a cell is hit
            // twice, the later pen wins in both layers, so the final kinds match.
            written.SetTile(x, y, painted.PenTile);
        }
        AutoTileAll(written);
        EXPECT_EQ(Tiles(painted), Tiles(written));
    }
}

namespace {

// T0 fill, T1 and T2 walls, T3 floor with its variants T4 and T5, three decorations.
constexpr std::array<uint16_t, 18> kGeneratorTiles{4000,  5010,  5016,  4050,  4100,  5020,
                                                   10001, 10002, 10003, 10004, 10005, 10006,
                                                   10007, 10008, 10009, 10010, 10011, 10012};
constexpr int32_t kGeneratedMapId = 3;

// Autotiles are matched by range because auto-tiling changes the pattern: 4050 to 4099 is T3 and
// 4100 to 4149 is T4. T5 is a plain tile without patterns and is matched exactly.
bool IsFloor(int tile) {
    return (tile >= 4050 && tile < 4150) || tile == 5020; // T3, T4 (autotiles) or T5
}

// The 4-connected floor areas of the lower layer: an area number for every cell, -1 off the
// floor, and the count.
std::pair<std::vector<int>, int> FloorAreas(const TQorMapLayer& layer) {
    const int width = layer.Width(), height = layer.Height();
    std::vector<int> area(static_cast<size_t>(width * height), -1);
    int count = 0;
    for (int start = 0; start < width * height; ++start) {
        if (area[static_cast<size_t>(start)] >= 0 ||
            !IsFloor(layer.TileAt(start % width, start / width))) {
            continue;
        }
        std::vector<int> open{start};
        // Cells are marked when they are put on the stack, not when taken off, so no cell enters
        // twice. The search stops at the layer's borders and doesn't follow looping.
        area[static_cast<size_t>(start)] = count;
        while (!open.empty()) {
            const int cell = open.back();
            open.pop_back();
            const int x = cell % width, y = cell / width;
            for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || nx >= width || ny < 0 || ny >= height) {
                    continue;
                }
                int& mark = area[static_cast<size_t>(nx + ny * width)];
                if (mark < 0 && IsFloor(layer.TileAt(nx, ny))) {
                    mark = count;
                    open.push_back(nx + ny * width);
                }
            }
        }
        ++count;
    }
    // Cells off the floor all carry -1 and so compare equal to each other. Callers have to make
    // sure one of the cells is floor before they take equal numbers as connected.
    return {std::move(area), count};
}

struct TCellXY {
    int X, Y;
};

// A 40 x 30 map with three events (one on the left edge, one on the bottom edge), the boat
// starting on it and the ship elsewhere; the party stands at (12, 14).
class TQorMapLayerGenerateTest : public testing::Test {
protected:
    TQorMapLayerGenerateTest() {
        FMap.SetId(kGeneratedMapId);
        FMap.Resize(40, 30);
        AddEvent(1, 0, 5);
        AddEvent(2, 20, 29);
        AddEvent(3, 7, 7);
        FTree.StartPosition.BoatMapId = kGeneratedMapId;
        FTree.StartPosition.BoatX = 33;
        FTree.StartPosition.BoatY = 22;
        FTree.StartPosition.ShipMapId = kGeneratedMapId + 1;
        FTree.StartPosition.ShipX = 2;
        FTree.StartPosition.ShipY = 2;
        // The generator needs the map's id to tell which vehicles start here: the boat is on map 3
        // and its cell is kept, the ship is on map 4 and its cell (2, 2) is not among the kept
        // ones.
        FSettings.MapId = kGeneratedMapId;
    }

    void AddEvent(int32_t id, int x, int y) {
        TQorEventItem& e = FMap.Events.FindOrAdd(id);
        e.X = x;
        e.Y = y;
    }

    // Upper layer first, as map set-up does; the upper pass is given no start cell.
    void Generate(int mode, uint32_t seed, std::array<uint16_t, 18> tiles = kGeneratorTiles) {
        // Seeding once makes both passes draw from one sequence, the upper layer first. Swapping
        // the two calls or adding a draw between them would change the layouts that belong to a
        // seed.
        SetRandomSeed(seed);
        FMap.UpperLayer.Generate(true, mode, -1, -1, FMap.Events, FTree, tiles, FSettings);
        FMap.LowerLayer.Generate(false, mode, FPartyX, FPartyY, FMap.Events, FTree, tiles,
                                 FSettings);
    }

    static bool IsKept(int x, int y) {
        return std::ranges::any_of(kKept, [&](TCellXY c) { return c.X == x && c.Y == y; });
    }

    // The events on the edge and one in from it, the third event, the party and the boat.
    static constexpr TCellXY kKept[] = {{0, 5}, {1, 5},   {20, 29}, {20, 28},
                                        {7, 7}, {12, 14}, {33, 22}};
    static constexpr int kPartyX = 12, kPartyY = 14;
    // What Generate passes on, so a test can move the party. The constants and the kept cell (12,
    // 14) stay put, and a test that moves the party has to skip that cell.
    int FPartyX = kPartyX, FPartyY = kPartyY;

    TQorMap FMap;
    TQorMapTree FTree;
    TMapGeneratorSettings FSettings;
};

} // namespace

TEST_F(TQorMapLayerGenerateTest, KeepsItsCellsFloorAndJoinedInEveryMode) {
    const struct {
        const char* name;
        int mode;
        std::array<bool, 6> flags;
        int32_t generator30;
    } cases[] = {
        {"tunnels", kGenerateTunnels, {}, 0},
        {"tunnels, widened, no outer ring", kGenerateTunnels, {true, true}, 1},
        {"rooms", kGenerateRooms, {}, 0},
        {"rooms, no outer ring, two wall rows", kGenerateRooms, {true, true, true, true}, 0},
        {"maze", kGenerateMaze, {}, 0},
        {"maze, dense, two wall rows", kGenerateMaze, {true, true, true, true, true, true}, 2},
        {"open", kGenerateOpen, {}, 0},
        {"open, every flag", kGenerateOpen, {true, true, true, true, true, true}, 1},
    };
    for (const auto& c : cases) {
        FSettings.Flags = c.flags;
        FSettings.Generator30 = c.generator30;
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            Generate(c.mode, seed);
            const TQorMapLayer& lower = FMap.LowerLayer;
            for (const TCellXY& cell : kKept) {
                EXPECT_TRUE(IsFloor(lower.TileAt(cell.X, cell.Y))) << cell.X << "," << cell.Y;
            }
            // The party gets floor on its own cell and on all eight cells around it, not just a
            // single passable cell.
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    EXPECT_TRUE(IsFloor(lower.TileAt(kPartyX + dx, kPartyY + dy)));
                }
            }
            // Every kept cell can be walked to from the party's.
            const auto [area, count] = FloorAreas(lower);
            for (const TCellXY& cell : kKept) {
                // Equal area numbers mean a connected walk, given that the kept cells were found
                // to be floor above; two walls would also be equal, at -1.
                EXPECT_EQ(area[static_cast<size_t>(cell.X + cell.Y * 40)],
                          area[static_cast<size_t>(kPartyX + kPartyY * 40)]);
            }
            if (c.flags[0]) { // no floor on the outer ring but where an event stands
                for (int y = 0; y < 30; ++y) {
                    for (int x = 0; x < 40; ++x) {
                        const bool ring = x == 0 || y == 0 || x == 39 || y == 29;
                        // Both sides are false off the ring, so this compares ring cells alone.
                        // Floor is allowed, and required, at just (0, 5) and (20, 29), where
                        // events stand on the edge.
                        EXPECT_EQ(ring && IsFloor(lower.TileAt(x, y)), ring && IsKept(x, y))
                            << x << "," << y;
                    }
                }
            }
            // The edges agree with the neighbours: auto-tiling again changes nothing.
            TQorMapLayer again = lower;
            AutoTileAll(again);
            EXPECT_EQ(Tiles(again), Tiles(lower));
            // Decorations only in the open area, never on an event's or a vehicle's cell.
            const TQorMapLayer& upper = FMap.UpperLayer;
            // Indexes 0 to 3 are the two edge events with the cells next to them, and 6 is the
            // boat. The party's cell is left out because the upper pass gets -1, -1 and can't know
            // it.
            for (const TCellXY& cell : {kKept[0], kKept[1], kKept[2], kKept[3], kKept[6]}) {
                EXPECT_EQ(upper.TileAt(cell.X, cell.Y), 10000);
            }
            if (c.mode != kGenerateOpen) {
                EXPECT_EQ(Tiles(upper), std::vector<uint16_t>(40 * 30, 10000));
            }
        }
    }
}

// A party arriving on the map's edge, where the outer ring stays free of floor, is joined to
// the passages through the cell next to it instead of being walled in.
TEST_F(TQorMapLayerGenerateTest, JoinsThePartyOnTheEdgeToThePassages) {
    FSettings.Flags = {true};
    for (const TCellXY party : {TCellXY{0, 16}, {39, 3}, {25, 0}}) {
        FPartyX = party.X;
        FPartyY = party.Y;
        for (const int mode : {kGenerateTunnels, kGenerateRooms, kGenerateMaze, kGenerateOpen}) {
            for (uint32_t seed = 1; seed <= 25; ++seed) {
                SCOPED_TRACE(testing::Message()
                             << party.X << "," << party.Y << " mode " << mode << " seed " << seed);
                Generate(mode, seed);
                const auto areas = FloorAreas(FMap.LowerLayer);
                const auto& area = areas.first;
                const auto areaAt = [&](int x, int y) {
                    return area[static_cast<size_t>(x + y * 40)];
                };
                // Stops the test if the party has no floor. Without this, a party and an event
                // both walled in would have area -1 and pass as joined.
                ASSERT_GE(areaAt(party.X, party.Y), 0);
                for (const TCellXY& cell : kKept) {
                    if (cell.X != kPartyX || cell.Y != kPartyY) { // the party stands elsewhere
                        EXPECT_EQ(areaAt(cell.X, cell.Y), areaAt(party.X, party.Y));
                    }
                }
            }
        }
    }
}

TEST_F(TQorMapLayerGenerateTest, RepeatsItsLayoutForTheSameSeed) {
    for (const int mode : {kGenerateTunnels, kGenerateRooms, kGenerateMaze, kGenerateOpen}) {
        SCOPED_TRACE(mode);
        Generate(mode, 77);
        const std::vector<uint16_t> lower = Tiles(FMap.LowerLayer);
        const std::vector<uint16_t> upper = Tiles(FMap.UpperLayer);
        // A run with another seed in between proves that the seed matters, and that the repeat of
        // 77 is really generated instead of being left over or shaped by the stored tiles.
        Generate(mode, 78);
        EXPECT_NE(Tiles(FMap.LowerLayer), lower);
        Generate(mode, 77);
        EXPECT_EQ(Tiles(FMap.LowerLayer), lower);
        EXPECT_EQ(Tiles(FMap.UpperLayer), upper);
    }
}

TEST_F(TQorMapLayerGenerateTest, OpenAreaIsFloorBelowItsWallRows) {
    // The event at (0, 5) would put floor into column 0, where this test expects nothing but fill.
    FMap.Events.Clear();
    for (const bool twoWallRows : {false, true}) {
        SCOPED_TRACE(twoWallRows);
        FSettings.Flags = {false, twoWallRows};
        Generate(kGenerateOpen, 9);
        const TQorMapLayer& lower = FMap.LowerLayer;
        // The first floor row. With one wall row, row 0 is the wall face 5010; with two, row 0 is
        // 5016 and row 1 the face, so the face always stands right above the floor.
        const int top = twoWallRows ? 2 : 1;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                const int tile = lower.TileAt(x, y);
                if (x == 0) {
                    // Dividing by 50 drops the edge pattern: 4000 to 4049 all give 80.
                    EXPECT_EQ(tile / 50, 4000 / 50); // fill
                } else if (y >= top) {
                    EXPECT_TRUE(IsFloor(tile));
                } else {
                    EXPECT_EQ(tile, y == top - 1 ? 5010 : 5016); // wall face, second wall row
                }
            }
        }
    }
}

// With no passages cut, floor lies only around the points: two events above one another in
// column 5 leave a gap that is either walled or, when too narrow for the walls, floor.
TEST_F(TQorMapLayerGenerateTest, FillsGapsTooNarrowForTheWallsWithFloor) {
    // Each event has floor one cell around it, so events at rows 3 and 7 leave just row 5 free.
    // Walls need a row of fill plus one or two wall rows: a gap of 1 is too small for one wall row
    // and a gap of 2 for two, and both become floor. At rows 3 and 9 the gap 5 to 7 holds fill,
    // 5016 and 5010.
    const struct {
        bool twoWallRows;
        int lowerEventY;
        std::vector<std::pair<int, int>> column; // (y, tile) in column 5; 0: floor
    } cases[] = {
        {false, 7, {{5, 0}}},
        {true, 8, {{5, 0}, {6, 0}}},
        {false, 8, {{5, 4000}, {6, 5010}}},
        {true, 9, {{5, 4000}, {6, 5016}, {7, 5010}}},
    };
    FTree.StartPosition.ShipMapId = kGeneratedMapId; // vehicles and party away from column 5
    FTree.StartPosition.ShipX = FTree.StartPosition.AirshipX = 33;
    FTree.StartPosition.ShipY = FTree.StartPosition.AirshipY = 22;
    FTree.StartPosition.AirshipMapId = kGeneratedMapId;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.twoWallRows << ", " << c.lowerEventY);
        FMap.Events.Clear();
        AddEvent(1, 5, 3);
        AddEvent(2, 5, c.lowerEventY);
        FSettings.Flags = {false, c.twoWallRows};
        // Mode 9 is none of the generator's modes, so no passage can cross column 5 and the gap
        // depends on the two events alone.
        Generate(9, 3);
        for (const auto& [y, tile] : c.column) {
            SCOPED_TRACE(y);
            if (tile == 0) {
                EXPECT_TRUE(IsFloor(FMap.LowerLayer.TileAt(5, y)));
            } else {
                const int found = FMap.LowerLayer.TileAt(5, y);
                // Wall tiles are plain and must match exactly; the fill is an autotile whose edges
                // depend on its surroundings, so only its kind is compared.
                EXPECT_EQ(tile >= 5000 ? found : found / 50, tile >= 5000 ? tile : tile / 50);
            }
        }
    }
}

// A decoration's empty corner may overlap another decoration but leaves it whole; switched
// off decorations are never placed.
TEST_F(TQorMapLayerGenerateTest, DecorationsStayWhole) {
    std::array<uint16_t, 18> tiles = kGeneratorTiles;
    // Entries 6 to 9 are the first decoration's 2 x 2 tiles, row by row. Blanking 7 and 9 leaves
    // 10001 above 10003, a pair that is easy to check for damage.
    tiles[7] = tiles[9] = 10000; // decoration 1: left column only
    for (const bool others : {false, true}) {
        // The last two flags switch the second and third decoration on. With both off, any tile
        // other than this pair and the empty 10000 is an error.
        FSettings.Flags = {false, false, false, false, others, others};
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(testing::Message() << others << ", seed " << seed);
            Generate(kGenerateOpen, seed, tiles);
            const TQorMapLayer& upper = FMap.UpperLayer;
            int placed = 0;
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 40; ++x) {
                    const int tile = upper.TileAt(x, y);
                    if (tile == 10001) {
                        ++placed;
                        // TileAt gives -1 below the last row, so this also fails for a decoration
                        // cut off by the map's bottom edge.
                        EXPECT_EQ(upper.TileAt(x, y + 1), 10003);
                    } else if (tile == 10003) {
                        EXPECT_EQ(upper.TileAt(x, y - 1), 10001);
                    } else if (!others) {
                        EXPECT_EQ(tile, 10000);
                    }
                }
            }
            // Without at least one decoration the checks above would pass with nothing tested.
            EXPECT_GT(placed, 0);
        }
    }
}

TEST_F(TQorMapLayerGenerateTest, BadSettingsGiveALayoutOrKeepTheStoredTiles) {
    const struct {
        const char* name;
        int width, height, mode;
        std::array<uint16_t, 18> tiles;
        int32_t roomWidth, roomHeight;
        bool kept;                // the stored tiles stay
        int minFloor, maxFloor;   // floor cells
        std::vector<int> allowed; // the only tiles in the layer; empty: not checked
    } cases[] = {
        {"narrower than 3", 2, 30, kGenerateTunnels, kGeneratorTiles, 4, 2, true, 0, 0, {}},
        {"lower than 4", 40, 3, kGenerateRooms, kGeneratorTiles, 4, 2, true, 0, 0, {}},
        // No passages: floor only at the eight points and around them.
        {"mode out of range", 40, 30, 7, kGeneratorTiles, 4, 2, false, 9, 8 * 9, {}},
        {"mode negative", 40, 30, -1, kGeneratorTiles, 4, 2, false, 9, 8 * 9, {}},
        {"rooms larger than the map",
         40,
         30,
         kGenerateRooms,
         kGeneratorTiles,
         1000,
         1000,
         false,
         40 * 30,
         40 * 30,
         {}},
        {"rooms of negative size",
         40,
         30,
         kGenerateRooms,
         kGeneratorTiles,
         -1000,
         -7,
         false,
         9,
         40 * 30,
         {}},
        {"rooms at the integer limits",
         40,
         30,
         kGenerateRooms,
         kGeneratorTiles,
         INT32_MIN,
         INT32_MAX,
         false,
         9,
         40 * 30,
         {}},
        // Floor tile 0 is no floor: the walks never meet it and must still end.
        {"maze on floor tile 0",
         40,
         30,
         kGenerateMaze,
         {4000, 5010, 5016},
         4,
         2,
         false,
         0,
         0,
         {4000}},
        {"tiles past the chipset",
         40,
         30,
         kGenerateTunnels,
         {65535, 5010, 5016, 30000, 30000},
         4,
         2,
         false,
         0,
         0,
         {65535, 30000, 5010}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FMap.Resize(c.width, c.height);
        // A tile that differs from the rest of the layer marks it, so the comparison for the kept
        // cases can tell untouched tiles from a layer that was cleared or filled.
        FMap.LowerLayer.SetTile(0, 0, 5099);
        // Both are set in every case, since the fixture would otherwise carry the extreme room
        // sizes over to the next one.
        FSettings.Generator31 = c.roomWidth;
        FSettings.Generator32 = c.roomHeight;
        const std::vector<uint16_t> before = Tiles(FMap.LowerLayer);
        Generate(c.mode, 5, c.tiles);
        if (c.kept) {
            EXPECT_EQ(Tiles(FMap.LowerLayer), before);
            continue;
        }
        int floor = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const int tile = FMap.LowerLayer.TileAt(x, y);
                floor += IsFloor(tile) ? 1 : 0;
                if (!c.allowed.empty()) {
                    EXPECT_NE(std::ranges::find(c.allowed, tile), c.allowed.end()) << tile;
                }
            }
        }
        EXPECT_GE(floor, c.minFloor);
        EXPECT_LE(floor, c.maxFloor);
        // With a floor tile of 0 or 30000, IsFloor can't recognise the generated floor, so the
        // kept cells are checked only when T3 is 4050.
        if (c.tiles[3] == 4050) {
            for (const TCellXY& cell : kKept) {
                EXPECT_TRUE(IsFloor(FMap.LowerLayer.TileAt(cell.X, cell.Y)));
            }
        }
    }
    // A file claiming a huge generated map without its tiles still costs nothing.
    TQorMapLayer huge(0);
    // 900 million cells at two bytes would take 1.8 GB. The generator must leave a layer without
    // stored tiles as it is instead of allocating them.
    huge.Assign(30000, 30000, {});
    huge.Generate(false, kGenerateOpen, 5, 5, FMap.Events, FTree, kGeneratorTiles, FSettings);
    EXPECT_TRUE(huge.StoredTiles().empty());
}
