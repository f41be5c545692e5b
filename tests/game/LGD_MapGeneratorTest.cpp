#include "game/LGD_MapGenerator.h"

#include "base/Helpers.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "game/GR_ChipSet.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMapId = 4;
constexpr int kWidth = 30, kHeight = 20;
constexpr int kPartyX = 14, kPartyY = 9;

// A map of the open area with every floor variant and decoration; autotile fill (kind 6) and
// floor (kind 7) so that the chipset's links show in the edges.
class GenerateMapLayersTest : public testing::Test {
protected:
    GenerateMapLayersTest() : FAssets(FDir.Str(), std::string{}), FChipSet(FAssets) {
        FMap.SetId(kMapId);
        FMap.Resize(kWidth, kHeight);
        FMap.GeneratorEnabled = true;
        FMap.GeneratorMode = kGenerateOpen;
        FMap.GeneratorFlags = {false, false, true, true, true, true};
        const int16_t tiles[18] = {4000,  5010,  5016,  4050,  5021,  5022,  10001, 10002, 10003,
                                   10004, 10005, 10006, 10007, 10008, 10009, 10010, 10011, 10012};
        std::copy(std::begin(tiles), std::end(tiles), FMap.GeneratorTiles.begin());
        LoadChipSet(false);
    }

    // A chipset picture of one colour links every autotile to kind 6 (its marker tile shows
    // kind 6's first tile); a picture of distinct pixels links none.
    void LoadChipSet(bool uniform) {
        TVantorSheet sheet;
        sheet.SetSize(TQorChipSetGraphic::kSheetWidth, TQorChipSetGraphic::kSheetHeight);
        for (int y = 0; y < sheet.Height(); ++y) {
            for (int x = 0; x < sheet.Width(); ++x) {
                sheet.Row(y)[x] = static_cast<uint8_t>(uniform ? 1 : (x * 7 + y * 13) % 251 + 1);
            }
        }
        FChipSet.LoadFromSheet(sheet, uniform ? "uniform" : "distinct");
    }

    void Generate(uint32_t seed) {
        SetRandomSeed(seed);
        GenerateMapLayers(FMap, FTree, FChipSet, kPartyX, kPartyY);
    }

    int Lower(int x, int y) const { return FMap.LowerLayer.TileAt(x, y); }

    TTempDir FDir;
    TAssetLookup FAssets;
    TQorChipSetGraphic FChipSet;
    TQorMap FMap;
    TQorMapTree FTree;
};

} // namespace

TEST_F(GenerateMapLayersTest, EdgesFollowTheChipSetsAutoTileLinks) {
    FMap.GeneratorFlags[2] = FMap.GeneratorFlags[3] = false; // floor all of kind 7
    for (const bool uniform : {false, true}) {
        SCOPED_TRACE(uniform);
        LoadChipSet(uniform);
        ASSERT_EQ(FChipSet.LinkedAutoTile(7), uniform ? 6 : -1);
        Generate(1);
        // Column 0 is fill beside the open area (but where a point stands next to it). Linked,
        // the floor continues the fill, which then draws no edge towards it.
        int checked = 0;
        for (int y = 3; y < kHeight - 1; ++y) {
            const bool fillAround =
                Lower(0, y - 1) / 50 == 80 && Lower(0, y) / 50 == 80 && Lower(0, y + 1) / 50 == 80;
            if (fillAround && Lower(1, y) / 50 == 81) {
                ++checked;
                EXPECT_EQ(Lower(0, y), uniform ? 4000 : 4024) << y; // 24: the right side
                EXPECT_EQ(Lower(1, y) % 50 != 0, true) << y;        // the floor's left edge
            }
        }
        EXPECT_GT(checked, 0);
    }
}

TEST_F(GenerateMapLayersTest, SwitchedOffVariantsArePlainFloor) {
    for (const bool variants : {true, false}) {
        SCOPED_TRACE(variants);
        FMap.GeneratorFlags[2] = FMap.GeneratorFlags[3] = variants;
        Generate(2);
        int a = 0, b = 0;
        for (const uint16_t tile : FMap.LowerLayer.StoredTiles()) {
            a += tile == 5021 ? 1 : 0;
            b += tile == 5022 ? 1 : 0;
        }
        EXPECT_EQ(a > 0, variants);
        EXPECT_EQ(b > 0, variants);
    }
}

// Map set-up gives the upper pass the party's cell too, so a decoration never shuts it in.
TEST_F(GenerateMapLayersTest, NoDecorationCoversTheParty) {
    TQorEventItem& event = FMap.Events.FindOrAdd(1);
    event.X = 3;
    event.Y = 4;
    FTree.StartPosition.AirshipMapId = kMapId;
    FTree.StartPosition.AirshipX = 25;
    FTree.StartPosition.AirshipY = 15;
    int decorated = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        Generate(seed);
        const TQorMapLayer& upper = FMap.UpperLayer;
        EXPECT_EQ(upper.TileAt(kPartyX, kPartyY), 10000);
        EXPECT_EQ(upper.TileAt(3, 4), 10000);
        EXPECT_EQ(upper.TileAt(25, 15), 10000);
        for (const uint16_t tile : upper.StoredTiles()) {
            decorated += tile != 10000 ? 1 : 0;
        }
    }
    EXPECT_GT(decorated, 0);
}

TEST_F(GenerateMapLayersTest, EachSetUpMakesANewLayoutAndKeepsTheFileSettings) {
    FMap.GeneratorMode = kGenerateTunnels;
    FTree.StartPosition.BoatMapId = kMapId;
    FTree.StartPosition.BoatX = 27;
    FTree.StartPosition.BoatY = 3;
    Generate(3);
    const auto first = FMap.LowerLayer.StoredTiles();
    const std::vector<uint16_t> firstTiles(first.begin(), first.end());
    GenerateMapLayers(FMap, FTree, FChipSet, kPartyX, kPartyY); // the random numbers go on
    const auto second = FMap.LowerLayer.StoredTiles();
    EXPECT_NE(std::vector<uint16_t>(second.begin(), second.end()), firstTiles);
    for (const auto& [x, y] : {std::pair{kPartyX, kPartyY}, {27, 3}}) {
        const int tile = Lower(x, y);
        EXPECT_TRUE((tile >= 4050 && tile < 4100) || tile == 5021 || tile == 5022) << tile;
    }
    EXPECT_TRUE(FMap.GeneratorEnabled);
    EXPECT_EQ(FMap.GeneratorTiles[3], 4050);
}
