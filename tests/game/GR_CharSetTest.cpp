/*
 * Checks the character sheet cache from picture file to drawn pixel: Acquire loads a sheet from a
 * temporary folder and returns its index, DrawSprite takes that index, and the tests read the
 * board back. CharSheetPng gives each frame its own palette index and CodeAt turns a drawn pixel
 * back into it, so a test can tell which frame was copied. The fixture gives each test a new
 * folder, cache and board, with one picture, hero, ready to load.
 */
#include "game/GR_CharSet.h"

#include "engine/AssetLookup.h"
#include "gfx/PictureBuilders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kW = TQorCharSetGraphic::kSheetWidth;
constexpr int kH = TQorCharSetGraphic::kSheetHeight;
// White reads back through CodeAt as 2047, far above the largest frame code of 96, so an untouched
// pixel cannot pass for a drawn one.
constexpr uint16_t kBackground = 0xFFFF;

// Every pixel of a frame but its top-left one (index 0) holds 1 + character x 12 + facing x 3
// + frame, so a drawn pixel tells which frame it came from.
int FrameCode(int character, int facing, int frame) {
    return 1 + character * 12 + facing * 3 + frame;
}

// Palette index i shows as red i & 31, green i >> 5, blue 0.
std::string CharSheetPng(int width = kW, int height = kH) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Characters lie four to a row, each 72 x 128 with three frames across and four
            // facings down. Pixel (100, 170) belongs to character 4 + 1 = 5, facing 42 / 32 = 1,
            // frame 28 / 24 = 1, so it holds 65.
            const int character = (y / 128) * 4 + (x / 72) % 4;
            const int facing = (y % 128) / 32, frame = (x % 72) / 24;
            const bool corner = x % 24 == 0 && y % 32 == 0;
            pixels[static_cast<size_t>(y) * width + x] =
                corner ? 0 : static_cast<uint8_t>(FrameCode(character, facing, frame));
        }
    }
    pictures::TBytes palette;
    for (int i = 0; i < 256; ++i) {
        // The shifts put the values in the bits a 5-6-5 pixel keeps, so they survive the loss of
        // the low ones: index 66 becomes red 2, green 2, and CodeAt rebuilds 2 + 2 x 32 = 66.
        palette.insert(palette.end(), {static_cast<uint8_t>((i & 31) << 3),
                                       static_cast<uint8_t>((i >> 5) << 2), 0});
    }
    const auto png = pictures::MakePng(
        pictures::IhdrData(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8, 3),
        palette, pictures::PlainRows(pixels, static_cast<size_t>(width)));
    return {png.begin(), png.end()};
}

int CodeAt(const TVantorBoard& board, int x, int y) {
    const uint16_t pixel = board.Row(y)[x];
    return (pixel >> 11) | ((pixel >> 5) & 63) << 5;
}

int RedAt(const TVantorBoard& board, int x, int y) {
    return board.Row(y)[x] >> 11;
}

class TQorCharSetGraphicTest : public testing::Test {
protected:
    TQorCharSetGraphicTest() : FAssets(FDir.Str(), std::string{}), FCache(FAssets) {
        FDir.Write("CharSet/hero.png", CharSheetPng());
        FBoard.FillRect565(TRect::Bounds(0, 0, 100, 100), kBackground);
    }

    // Order matters: members are built in this order, FAssets from FDir's path and FCache from
    // FAssets, and torn down in reverse.
    TTempDir FDir;
    TAssetLookup FAssets;
    TQorCharSetGraphic FCache;
    TVantorBoard FBoard{100, 100};
};

TEST_F(TQorCharSetGraphicTest, DrawsTheFrameOfCharacterFacingAndPattern) {
    const int sheet = FCache.Acquire("hero");
    // Pattern 3 shows frame 1 again, so the four patterns step through frames 0, 1, 2, 1.
    const struct {
        int character, facing, pattern, frame;
    } cases[] = {{0, 0, 0, 0}, {0, 2, 1, 1}, {5, 1, 2, 2},
                 {7, 3, 3, 1}, {3, 2, 0, 0}, {4, 0, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << c.character << ", facing " << c.facing
                                        << ", pattern " << c.pattern);
        FBoard.FillRect565(TRect::Bounds(0, 0, 100, 100), kBackground);
        FCache.DrawSprite(FBoard, 50, 60, sheet, c.character, c.facing, c.pattern, 0);
        const int code = FrameCode(c.character, c.facing, c.frame);
        // The frame spans x 38..61 and y 28..59: bottom centre at (50, 60).
        EXPECT_EQ(CodeAt(FBoard, 39, 29), code);
        EXPECT_EQ(CodeAt(FBoard, 61, 59), code);
        EXPECT_EQ(FBoard.Row(29)[37], kBackground);
        EXPECT_EQ(FBoard.Row(29)[62], kBackground);
        EXPECT_EQ(FBoard.Row(27)[45], kBackground);
        EXPECT_EQ(FBoard.Row(60)[45], kBackground);
        EXPECT_EQ(FBoard.Row(28)[38], kBackground); // index 0 is transparent
    }
}

TEST_F(TQorCharSetGraphicTest, BushDepthDrawsTheBottomRowsAtHalfOpacity) {
    const int sheet = FCache.Acquire("hero");
    const int code = FrameCode(2, 1, 0); // red 28
    // Depth 1 fades the bottom 11 of 32 rows, depth 2 the bottom 16 and depth 3 the whole frame;
    // depths outside 0 to 3 draw nothing.
    const struct {
        int depth;
        int halfFrom; // first frame row at half opacity; 32 none; -1 nothing drawn
    } cases[] = {{0, 32}, {1, 21}, {2, 16}, {3, 0}, {4, -1}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bush depth " << c.depth);
        FBoard.Clear(); // black, so half opacity halves the red
        FCache.DrawSprite(FBoard, 50, 60, sheet, 2, 1, 0, c.depth);
        for (int row = 0; row < 32; ++row) {
            // Column 45 misses the transparent pixel at x 38, so row 0 can be checked too. Half of
            // red 28 is 14, and 12 to 16 leaves room for rounding.
            const int red = RedAt(FBoard, 45, 28 + row);
            if (c.halfFrom < 0) {
                EXPECT_EQ(red, 0) << "row " << row;
            } else if (row < c.halfFrom) {
                EXPECT_EQ(CodeAt(FBoard, 45, 28 + row), code) << "row " << row;
            } else {
                EXPECT_GE(red, 12) << "row " << row;
                EXPECT_LE(red, 16) << "row " << row;
            }
        }
    }
}

TEST_F(TQorCharSetGraphicTest, OpacityGreyModeAndColourKey) {
    const int sheet = FCache.Acquire("hero");
    FBoard.Clear();
    FCache.SetOpacityLevel(7); // 255 - 210
    FCache.DrawSprite(FBoard, 50, 60, sheet, 2, 1, 0, 0);
    // Red 28 x 45 / 255 is just under 5, so the sprite must be faint but not gone.
    EXPECT_LE(RedAt(FBoard, 45, 40), 6);
    EXPECT_GT(RedAt(FBoard, 45, 40), 0);

    // Settings stay in force for later draws, so the opacity is put back before grey mode is
    // tried.
    FCache.SetOpacityLevel(0);
    FCache.SetGreyMode(true);
    FCache.DrawSprite(FBoard, 50, 60, sheet, 2, 1, 0, 0);
    const uint16_t grey = FBoard.Row(40)[45];
    const int r = grey >> 11, g = (grey >> 5) & 63, b = grey & 31;
    EXPECT_GT(r, 0);
    EXPECT_EQ(b, r);
    // Green has six bits against five for red and blue, so an equal grey has twice the value
    // there.
    EXPECT_EQ(g, 2 * r);
    FCache.SetGreyMode(false);
    // The old colours coming back shows that grey mode leaves the cached sheet unchanged.
    FCache.DrawSprite(FBoard, 50, 60, sheet, 2, 1, 0, 0);
    EXPECT_EQ(CodeAt(FBoard, 45, 40), FrameCode(2, 1, 0));

    FBoard.FillRect565(TRect::Bounds(0, 0, 100, 100), kBackground);
    FCache.SetTransparent(false);
    FCache.DrawSprite(FBoard, 50, 60, sheet, 2, 1, 0, 0);
    EXPECT_EQ(FBoard.Row(28)[38], 0); // index 0 drawn in its colour, black
}

TEST_F(TQorCharSetGraphicTest, OutOfRangeCellsDrawNothing) {
    const int sheet = FCache.Acquire("hero");
    const struct {
        int sheet, character, facing, pattern;
    } cases[] = {{sheet, 8, 0, 0},  {sheet, -1, 0, 0}, {sheet, 0, 4, 0},
                 {sheet, 0, -1, 0}, {sheet, 0, 0, 4},  {sheet + 1, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sheet " << c.sheet << ", character " << c.character
                                        << ", facing " << c.facing << ", pattern " << c.pattern);
        FBoard.FillRect565(TRect::Bounds(0, 0, 100, 100), kBackground);
        FCache.DrawSprite(FBoard, 50, 60, c.sheet, c.character, c.facing, c.pattern, 0);
        for (const uint16_t pixel : FBoard.Pixels()) {
            ASSERT_EQ(pixel, kBackground);
        }
    }
}

TEST_F(TQorCharSetGraphicTest, AcquireLoadsOnceAndMarksInUse) {
    FDir.Write("CharSet/small.png", CharSheetPng(30, 40));
    EXPECT_EQ(FCache.IndexOf("hero"), -1);
    EXPECT_EQ(FCache.Acquire("hero"), 0);
    EXPECT_EQ(FCache.Acquire("small"), 1);
    FCache.MarkAllIdle();
    EXPECT_EQ(FCache.Acquire("hero"), 0);
    EXPECT_EQ(FCache.Count(), 2);
    EXPECT_TRUE(FCache.InUse(0));
    EXPECT_FALSE(FCache.InUse(1));
    // A smaller picture still gives a whole sheet, the rest index 0.
    const TVantorSheet& small = FCache.Sheet(1);
    EXPECT_EQ(small.Width(), kW);
    EXPECT_EQ(small.Height(), kH);
    EXPECT_EQ(small.Row(1)[1], FrameCode(0, 0, 0));
    EXPECT_EQ(small.Row(100)[100], 0);
    EXPECT_TRUE(small.Transparent());
}

TEST_F(TQorCharSetGraphicTest, MissingPictureRaisesAndCachesNothing) {
    FCache.Acquire("hero");
    EXPECT_THROW(FCache.Acquire("nobody"), std::runtime_error);
    EXPECT_EQ(FCache.Count(), 1);
    EXPECT_EQ(FCache.IndexOf("nobody"), -1);
    // EXPECT_THROW checks only the type, so the message is compared here by hand. Index 1 is the
    // first past the end, since the failed Acquire added nothing.
    try {
        FCache.Sheet(1);
        ADD_FAILURE() << "no error for a sheet outside the cache";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kAssertCharSet);
    }
    EXPECT_THROW(FCache.Sheet(-1), std::runtime_error);
}

TEST_F(TQorCharSetGraphicTest, PurgeKeepsTwentySheetsAndTheNewest) {
    const std::string tiny = CharSheetPng(8, 8);
    for (int i = 0; i < 25; ++i) {
        FDir.Write("CharSet/c" + std::to_string(i) + ".png", tiny);
    }
    const auto range = [](int from, int to) {
        std::vector<int> v;
        for (int i = from; i < to; ++i) {
            v.push_back(i);
        }
        return v;
    };
    // With 0 and 1 in use, the five dropped are the next oldest, 2 to 6, which leaves 2 + 18 = 20
    // sheets.
    std::vector<int> inUseSkipped{0, 1};
    for (const int i : range(7, 25)) {
        inUseSkipped.push_back(i);
    }
    // Purge drops the oldest idle sheets until twenty remain. In the last case 0 to 19 are in use
    // and 20 is the newest, so nothing can go and 21 stay.
    const struct {
        const char* what;
        int count;
        std::vector<int> inUse;
        std::vector<int> kept;
    } cases[] = {
        {"all idle", 25, {}, range(5, 25)},
        {"in use skipped", 25, {0, 1}, inUseSkipped},
        {"fewer than twenty", 10, {}, range(0, 10)},
        {"one over", 21, {}, range(1, 21)},
        {"the newest stays", 21, range(0, 20), range(0, 21)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FCache.Clear();
        for (int i = 0; i < c.count; ++i) {
            FCache.Acquire("c" + std::to_string(i));
        }
        // Everything is made idle before the chosen sheets are acquired again, so the in-use set
        // is exactly c.inUse, whatever the loading loop left.
        FCache.MarkAllIdle();
        for (const int i : c.inUse) {
            FCache.Acquire("c" + std::to_string(i));
        }
        FCache.Purge();
        std::vector<int> kept;
        for (int i = 0; i < FCache.Count(); ++i) {
            // The remaining sheets move up in their old order, so an index from before Purge may
            // name another sheet: with 25 idle ones, index 0 becomes c5.
            kept.push_back(std::stoi(FCache.Name(i).substr(1)));
        }
        EXPECT_EQ(kept, c.kept);
    }
}

} // namespace
