/*
 * Checks how a chipset graphic turns tile numbers into 8x8 source cells and copies them to a
 * board. A generated sheet holds the column and row of its cells as pixel values, so a test can
 * draw a tile, read the pixels back and compare the recovered cells with hand-made tables. The
 * fixture loads that sheet and ties it to a record before a test body runs. The derived fixture
 * changes its own sheet and has to load it again before the change counts. The last tests compare
 * drawing with the board's own copy and load a PNG by name.
 */
#include "game/GR_ChipSet.h"

#include "engine/AssetLookup.h"
#include "gfx/PictureBuilders.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int kCellsX = TQorChipSetGraphic::kSheetWidth / 8;  // 60
constexpr int kCellsY = TQorChipSetGraphic::kSheetHeight / 8; // 32
// Above the largest column and row marks, 60 and 32, so filler cannot pass for a mark, and not
// index 0, which counts as a hole.
constexpr uint8_t kFill = 255;

// Palette index i shows as red i & 31, green i >> 5, so every index has its own 5-6-5 colour.
void SetCodePalette(TVantorSheet& sheet) {
    // Index 100 is 3 * 32 + 4, so it becomes red 4 and green 3. The shifts put these values into
    // the top bits that 5-6-5 keeps, so they survive the conversion.
    for (int i = 0; i < 256; ++i) {
        sheet.SetPaletteEntry(i, static_cast<uint8_t>((i & 31) << 3),
                              static_cast<uint8_t>((i >> 5) << 2), 0);
    }
    sheet.RebuildColors();
}

// Reverses SetCodePalette: red 4 and green 3 give 4 + 3 * 32 = 100. A black pixel reads as 0.
int IndexAt(const TVantorBoard& board, int x, int y) {
    const uint16_t pixel = board.Row(y)[x];
    return (pixel >> 11) | ((pixel >> 5) & 63) << 5;
}

// A chipset picture whose every 8x8 cell names itself: its first pixel is the cell's column + 1,
// its second the row + 1, the rest kFill. So any piece drawn shows where it came from.
TVantorSheet MakeCellSheet() {
    TVantorSheet sheet;
    sheet.SetSize(TQorChipSetGraphic::kSheetWidth, TQorChipSetGraphic::kSheetHeight);
    SetCodePalette(sheet);
    sheet.FillRect(sheet.BoundsRect(), kFill);
    for (int cy = 0; cy < kCellsY; ++cy) {
        for (int cx = 0; cx < kCellsX; ++cx) {
            // Marks start at 1 because index 0 is the transparent one; a mark of 0 would turn
            // column 0 and row 0 into holes.
            sheet.Row(cy * 8)[cx * 8] = static_cast<uint8_t>(cx + 1);
            sheet.Row(cy * 8)[cx * 8 + 1] = static_cast<uint8_t>(cy + 1);
        }
    }
    return sheet;
}

// The source cell of the 8x8 quarter drawn at (x, y).
TChipCell CellAt(const TVantorBoard& board, int x, int y) {
    // Marks 6 and 25 come back as cell (5, 24). A black pixel gives -1, which matches no cell.
    return {IndexAt(board, x, y) - 1, IndexAt(board, x + 1, y) - 1};
}

TChipQuad DrawnQuad(const TVantorBoard& board, int x, int y) {
    return {CellAt(board, x, y), CellAt(board, x + 8, y), CellAt(board, x, y + 8),
            CellAt(board, x + 8, y + 8)};
}

std::string Describe(const TChipQuad& q) {
    std::string s;
    for (const TChipCell& c : q) {
        s += "(" + std::to_string(c.X) + "," + std::to_string(c.Y) + ") ";
    }
    return s;
}

class TQorChipSetGraphicTest : public testing::Test {
protected:
    // The name given to LoadFromSheet must equal the record's FileName: for another name
    // SetChipSet would look for a picture file, and the temporary folder holds none.
    TQorChipSetGraphicTest() : FAssets(FDir.Str(), std::string{}), FGraphic(FAssets) {
        FRecord.FileName = "cells";
        FGraphic.LoadFromSheet(MakeCellSheet(), "cells");
        FGraphic.SetChipSet(FRecord); // the name is the one loaded: the sheet stays
    }

    // Clearing first keeps pixels of an earlier tile from being read as this one's. At (16, 16)
    // the 16x16 tile lies wholly inside the 48x48 board, so clipping plays no part.
    TChipQuad Draw(int tileNumber, int counter = 0) {
        FBoard.Clear();
        FGraphic.DrawTile(FBoard, 16, 16, counter, tileNumber);
        return DrawnQuad(FBoard, 16, 16);
    }

    // Members are built in this order and destroyed in reverse. FAssets needs the path from FDir,
    // FGraphic needs FAssets, and FRecord has to outlive FGraphic, which still reads it after
    // SetChipSet.
    TTempDir FDir;
    TAssetLookup FAssets;
    TQorChipSetItem FRecord{1};
    TQorChipSetGraphic FGraphic;
    TVantorBoard FBoard{48, 48};
};

TEST_F(TQorChipSetGraphicTest, ComposesAutoTilesFromTheirNeighbourhoods) {
    // Absolute cells worked out by hand from each kind's block and the pattern's row.
    const struct {
        // An autotile number is 4000 + kind * 50 + pattern, so 4117 is kind 2 with pattern 17. The
        // block of kind 2 starts at cell (0, 24) and is six cells wide, which makes {5, 24} its
        // top-right cell.
        int tile;
        const char* neighbourhood;
        TChipQuad cells;
    } cases[] = {
        {4000, "kind 0, alike on all sides", {{{2, 20}, {3, 20}, {2, 21}, {3, 21}}}},
        {4001, "kind 0, open top-left corner", {{{4, 16}, {3, 20}, {2, 21}, {3, 21}}}},
        {4015, "kind 0, all four corners open", {{{4, 16}, {5, 16}, {4, 17}, {5, 17}}}},
        {4117, "kind 2, left edge, open top-right", {{{0, 28}, {5, 24}, {0, 29}, {1, 29}}}},
        {4182, "kind 3, left and right edges", {{{6, 28}, {11, 28}, {6, 29}, {11, 29}}}},
        {4221, "kind 4, top edge with bottom-right open", {{{14, 2}, {15, 2}, {14, 3}, {17, 1}}}},
        {4374, "kind 7, right edge", {{{22, 12}, {23, 12}, {22, 13}, {23, 13}}}},
        {4439,
         "kind 8, bottom-right corner with open top-left",
         {{{16, 16}, {17, 22}, {16, 23}, {17, 23}}}},
        {4546, "kind 10, alone", {{{12, 26}, {17, 26}, {12, 31}, {17, 31}}}},
        {4599, "kind 11, pattern 49", {{{18, 24}, {19, 24}, {18, 25}, {19, 25}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tile << ": " << c.neighbourhood);
        EXPECT_EQ(Describe(Draw(c.tile)), Describe(c.cells));
        EXPECT_EQ(Describe(FGraphic.ComposeCells(c.tile, 0)), Describe(c.cells));
    }
}

TEST_F(TQorChipSetGraphicTest, ComposesWaterWithDeepWaterEdges) {
    const struct {
        // A water number is kind * 1000 + flags * 50 + pattern. The flags add 1 for top-left, 2
        // for top-right, 4 for bottom-left and 8 for bottom-right: 2433 is kind 2, flags 8,
        // pattern 33.
        int tile;
        TChipQuad cells;
    } cases[] = {
        {0, {{{0, 8}, {1, 8}, {0, 9}, {1, 9}}}},
        // Kind 1, edge flags 5: top-left and bottom-left become deep-water pieces.
        {1250, {{{0, 10}, {1, 8}, {0, 11}, {1, 9}}}},
        {750, {{{0, 10}, {1, 10}, {0, 11}, {1, 11}}}},  // kind 0, all four edges
        {2750, {{{0, 12}, {1, 12}, {0, 13}, {1, 13}}}}, // kind 2 has its own deep corners
        {2049, {{{0, 12}, {1, 12}, {0, 13}, {1, 13}}}},
        {1034, {{{6, 0}, {7, 4}, {6, 3}, {1, 9}}}},
        // Kind 2, edge flag 8: pattern 33 of its table with a deep bottom-right.
        {2433, {{{0, 4}, {1, 4}, {0, 5}, {1, 13}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        EXPECT_EQ(Describe(Draw(c.tile)), Describe(c.cells));
    }
}

TEST_F(TQorChipSetGraphicTest, AnimatesWaterByTheChipSetsOrderAndSpeed) {
    const struct {
        int animation, speed;
        // The counter is divided by 24, or by 12 at speeds 1 and 5, and the result picks a frame
        // from the cycle 0-1-2-1 or 0-1-2. In the last row 47 / 12 = 3 wraps to frame 0 and 48 /
        // 12 = 4 to frame 1.
        int counters[6];
        int frames[6];
    } cases[] = {
        {0, 0, {0, 24, 48, 72, 96, 23}, {0, 1, 2, 1, 0, 0}},  // back and forth, slow
        {1, 0, {0, 24, 48, 72, 96, 120}, {0, 1, 2, 0, 1, 2}}, // round, slow
        {0, 1, {0, 12, 24, 36, 48, 11}, {0, 1, 2, 1, 0, 0}},  // back and forth, fast
        {1, 5, {0, 12, 24, 36, 47, 48}, {0, 1, 2, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        // Changing the record is enough, without another SetChipSet, because the graphic reads
        // these fields when it draws.
        FRecord.WaterAnimation = c.animation;
        FRecord.WaterSpeed = c.speed;
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(testing::Message() << "animation " << c.animation << ", speed " << c.speed
                                            << ", counter " << c.counters[i]);
            // Every quarter moves by two cells (16 pixels) a frame.
            const int shift = 2 * c.frames[i];
            const TChipQuad expected = {{{shift, 10}, {1 + shift, 8}, {shift, 11}, {1 + shift, 9}}};
            EXPECT_EQ(Describe(Draw(1250, c.counters[i])), Describe(expected));
        }
    }
}

TEST_F(TQorChipSetGraphicTest, AnimatedTilesStepEverySixFramesWhateverTheWaterSpeed) {
    FRecord.WaterSpeed = 1;
    FRecord.WaterAnimation = 1;
    const struct {
        // Fifty numbers share one column of cells: 6 from 3000, 8 from 3050, 10 from 3100. The row
        // is 8 + 2 * (counter / 6 mod 4), so counter 18 gives row 14 and counter 24 is back at row
        // 8.
        int tile, counter;
        TChipCell topLeft;
    } cases[] = {
        {3000, 0, {6, 8}},   {3000, 5, {6, 8}},   {3000, 6, {6, 10}},
        {3049, 12, {6, 12}}, {3050, 18, {8, 14}}, {3100, 24, {10, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tile << " at " << c.counter);
        const TChipQuad drawn = Draw(c.tile, c.counter);
        EXPECT_EQ(Describe(drawn), Describe({{c.topLeft,
                                              {c.topLeft.X + 1, c.topLeft.Y},
                                              {c.topLeft.X, c.topLeft.Y + 1},
                                              {c.topLeft.X + 1, c.topLeft.Y + 1}}}));
    }
}

TEST_F(TQorChipSetGraphicTest, FindsLowerAndUpperChipsInTheirBlocks) {
    const struct {
        // Chips run six to a row. Lower chip 143 is number 47 after the 96 of the first block, so
        // it lies at column 36 + 2 * 5 and row 2 * 7. Upper chips start below it at row 16 and go
        // on at column 48 after 48 chips.
        int tile;
        TChipCell topLeft;
    } cases[] = {
        {5000, {24, 0}},  {5005, {34, 0}},   {5006, {24, 2}},   {5095, {34, 30}},
        {5096, {36, 0}},  {5143, {46, 14}},  {10000, {36, 16}}, {10047, {46, 30}},
        {10048, {48, 0}}, {10143, {58, 30}}, {10200, {58, 30}}, // clamped to the last chip
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tile);
        EXPECT_EQ(Draw(c.tile)[0], c.topLeft);
        EXPECT_EQ(Draw(c.tile)[3], (TChipCell{c.topLeft.X + 1, c.topLeft.Y + 1}));
    }
}

TEST_F(TQorChipSetGraphicTest, DrawsNothingFromTwentyThousand) {
    FBoard.Clear();
    FGraphic.DrawTile(FBoard, 16, 16, 0, 20000);
    // A copied cell would show a mark of at least 1 here.
    EXPECT_EQ(IndexAt(FBoard, 16, 16), 0);
}

TEST_F(TQorChipSetGraphicTest, RefusesTileNumbersTheChipSetCannotShow) {
    // These lie at the edges of the gaps between valid ranges: 3150 follows the last animated
    // tile, 4600 the last autotile and 5144 the last lower chip.
    for (const int tile : {-1, 3150, 3999, 4600, 4999, 5144, 9999}) {
        SCOPED_TRACE(tile);
        try {
            FGraphic.DrawTile(FBoard, 0, 0, 0, tile);
            ADD_FAILURE() << "drawn";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kAssertChipSet);
        }
    }
    // IsSolid stops at the lower chips, so it refuses 10000 although DrawTile accepts it.
    for (const int tile : {-1, 5144, 10000}) {
        SCOPED_TRACE(tile);
        EXPECT_THROW(FGraphic.IsSolid(tile), std::runtime_error);
    }
    TQorChipSetGraphic fresh(FAssets); // no record yet
    EXPECT_THROW(fresh.DrawTile(FBoard, 0, 0, 0, 5000), std::runtime_error);
}

// The analysis on a picture with chosen holes.
class TQorChipSetGraphicAnalysisTest : public TQorChipSetGraphicTest {
protected:
    // Has to follow the changes to FSheet, since the base constructor has already loaded an intact
    // sheet.
    void Load() {
        FGraphic.LoadFromSheet(FSheet, "cells");
        FGraphic.SetChipSet(FRecord);
    }
    void Hole(int x, int y) { FSheet.Row(y)[x] = 0; }

    TVantorSheet FSheet = MakeCellSheet();
};

TEST_F(TQorChipSetGraphicAnalysisTest, MarksSolidTilesByTheirWholeArea) {
    Hole(47, 127);  // the last pixel of the water's second block
    Hole(80, 127);  // the animated kind 5 column, last frame
    // Kind 14 is autotile 8, because three water and three animated kinds come first. Pattern 0
    // does not use the cell with this hole, yet 4400 is expected not to be solid: one hole counts
    // against the whole block.
    Hole(100, 135); // autotile kind 14, block at (96, 128)
    Hole(207, 15);  // lower chip 0 at (192, 0)
    Load();
    EXPECT_FALSE(FGraphic.IsSolid(0));
    EXPECT_FALSE(FGraphic.IsSolid(2999));
    EXPECT_TRUE(FGraphic.IsSolid(3000));
    EXPECT_FALSE(FGraphic.IsSolid(3100));
    EXPECT_TRUE(FGraphic.IsSolid(4000));
    EXPECT_FALSE(FGraphic.IsSolid(4400)); // kind 8 at (96, 128)
    EXPECT_TRUE(FGraphic.IsSolid(4450));
    EXPECT_FALSE(FGraphic.IsSolid(5000));
    EXPECT_TRUE(FGraphic.IsSolid(5001));
}

TEST_F(TQorChipSetGraphicAnalysisTest, SkipsEmptyChipsOnlyWhileTheColourKeyIsOn) {
    FSheet.FillRect(TRect::Bounds(192 + 16, 0, 16, 16), 0);   // lower chip 1
    FSheet.FillRect(TRect::Bounds(288 + 16, 128, 16, 16), 0); // upper chip 1
    Load();
    EXPECT_TRUE(FGraphic.Kind(19).Empty);
    EXPECT_TRUE(FGraphic.Upper(1).Empty);
    EXPECT_FALSE(FGraphic.Upper(0).Empty);
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key);
        FGraphic.SetTransparent(key);
        for (const int tile : {5001, 10001}) {
            // The palette has no blue, so white can only be a pixel that was left alone.
            FBoard.FillRect565(TRect::Bounds(0, 0, 48, 48), 0xFFFF);
            FGraphic.DrawTile(FBoard, 16, 16, 0, tile);
            // Drawn without the key: index 0 shows as its (black) colour.
            EXPECT_EQ(FBoard.Row(20)[20], key ? 0xFFFF : 0);
        }
    }
}

TEST_F(TQorChipSetGraphicAnalysisTest, LinksAnAutoTileToTheKindItsMarkerShows) {
    // Kind 7's marker tile (second tile of its top row) copies kind 10's first tile.
    FSheet.CopyFromSheet(48 + 16, 128, TRect::Bounds(96, 0, 16, 16), MakeCellSheet());
    Load();
    // Kinds 7 and 10 are autotiles 1 and 4, with blocks at pixels (48, 128) and (96, 0); the
    // marker lies 16 pixels to the right of the block's corner.
    EXPECT_EQ(FGraphic.LinkedAutoTile(7), 10);
    EXPECT_EQ(FGraphic.LinkedAutoTile(6), -1);
    EXPECT_EQ(FGraphic.LinkedAutoTile(2), -1);
    EXPECT_EQ(FGraphic.LinkedAutoTile(18), -1);
    EXPECT_EQ(FGraphic.LinkedAutoTile(-1), -1);
}

// What the board's own copy draws for the tile's source pieces.
void DrawReference(TQorChipSetGraphic& graphic, TVantorBoard& board, int tile, int x, int y) {
    TVantorSheet& sheet = graphic.Sheet();
    auto copy = [&](uint16_t pos, int dx, int dy, int size) {
        board.DrawSheet(x + dx, y + dy,
                        TRect::Bounds(ChipPosX(pos) * 8, ChipPosY(pos) * 8, size, size), sheet);
    };
    if (tile >= 10000) {
        copy(graphic.Upper(tile - 10000).SourcePos, 0, 0, 16);
    } else if (tile >= 5000) {
        // Lower chip 0 is kind 18, hence 5000 - 18.
        copy(graphic.Kind(tile - 4982).SourcePos, 0, 0, 16);
    } else if (tile >= 3000 && tile < 4000) {
        copy(graphic.Kind(3).SourcePos, 0, 0, 16); // counter 0: the first frame
    } else {
        const TChipQuad quad = graphic.ComposeCells(tile, 0);
        for (int q = 0; q < 4; ++q) {
            copy(ChipPos(quad[q].X, quad[q].Y), (q & 1) * 8, (q >> 1) * 8, 8);
        }
    }
}

TEST_F(TQorChipSetGraphicAnalysisTest, DrawsWhatTheBoardsOwnCopyDrawsAtEveryClipping) {
    const struct {
        // (-5, -3) and (41, 37) cut two sides off the tile, (47, 47) leaves one pixel, and (-16,
        // 0) and (48, 0) lie wholly outside.
        int x, y;
    } places[] = {{0, 0}, {-5, -3}, {41, 37}, {-15, 20}, {20, -15}, {47, 47}, {-16, 0}, {48, 0}};
    for (const bool holes : {false, true}) {
        FSheet = MakeCellSheet();
        if (holes) { // none of the tiles is solid, so the colour key is tested per pixel
            // A step of 7 is shorter than the 8 pixels of a cell's row, so no such row stays
            // without a hole.
            for (size_t i = 3; i < FSheet.Pixels().size(); i += 7) {
                FSheet.Pixels()[i] = 0;
            }
        }
        Load();
        for (const int opacityLevel : {0, 3}) {
            FGraphic.SetOpacityLevel(opacityLevel);
            for (const int tile : {5000, 5143, 10001, 4000, 4001, 1250, 3000}) {
                for (const auto& p : places) {
                    SCOPED_TRACE(testing::Message()
                                 << "holes " << holes << ", opacity level " << opacityLevel
                                 << ", tile " << tile << " at " << p.x << ", " << p.y);
                    TVantorBoard drawn(48, 48), expected(48, 48);
                    for (TVantorBoard* b : {&drawn, &expected}) {
                        for (int y = 0; y < 48; ++y) {
                            for (int x = 0; x < 48; ++x) {
                                // No two pixels are alike, so a misplaced pixel stands out. The
                                // largest value, 47047, fits 16 bits.
                                b->Row(y)[x] = static_cast<uint16_t>(x * 1000 + y);
                            }
                        }
                    }
                    FGraphic.DrawTile(drawn, p.x, p.y, 0, tile);
                    DrawReference(FGraphic, expected, tile, p.x, p.y);
                    const auto mismatch = std::mismatch(
                        drawn.Pixels().begin(), drawn.Pixels().end(), expected.Pixels().begin());
                    // Ends the test at the first of 224 combinations that differs. The message is
                    // built on failure alone, so the end iterator is not dereferenced.
                    ASSERT_TRUE(mismatch.first == drawn.Pixels().end())
                        << "first difference at pixel " << mismatch.first - drawn.Pixels().begin()
                        << ": " << *mismatch.first << " instead of " << *mismatch.second;
                }
            }
        }
    }
}

TEST(TQorChipSetGraphic, LoadsThePictureOnceByName) {
    TTempDir dir;
    TAssetLookup assets(dir.Str(), std::string{});
    // An 8-bit picture whose lower chip 0 is index 3 and everything else index 0.
    std::vector<uint8_t> pixels(480 * 256, 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 192; x < 208; ++x) {
            pixels[y * 480 + x] = 3;
        }
    }
    pictures::TBytes palette(768, 0);
    palette[9] = 255; // index 3 red
    const auto png = pictures::MakePng(pictures::IhdrData(480, 256, 8, 3), palette,
                                       pictures::PlainRows(pixels, 480));
    dir.Write("ChipSet/World.png", std::string(png.begin(), png.end()));

    TQorChipSetGraphic graphic(assets);
    TQorChipSetItem record(1);
    record.FileName = "World";
    graphic.SetChipSet(record);
    EXPECT_EQ(graphic.FileName(), "World");
    EXPECT_TRUE(graphic.Sheet().Transparent());
    EXPECT_TRUE(graphic.IsSolid(5000));
    EXPECT_TRUE(graphic.Kind(19).Empty);

    // The same name again does not read the file.
    std::filesystem::remove(dir.Path() / "ChipSet/World.png");
    // Reading the file again would throw, as the missing name does below.
    graphic.SetChipSet(record);
    EXPECT_TRUE(graphic.IsSolid(5000));

    record.FileName = "Missing";
    EXPECT_THROW(graphic.SetChipSet(record), std::runtime_error);
}

} // namespace
