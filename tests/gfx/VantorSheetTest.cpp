/*
 * Tests palette sheets and the 5-6-5 boards they are drawn on. A sheet's pixels are indices; its
 * palette passes through its own tone, the screen tone and the brightness into a colour cache, and
 * drawing reads that cache, so a palette change shows only after a rebuild. The simpler tests draw
 * sheets whose colours tell which source pixel landed where and compare with tables. Later ones
 * draw noisy pictures and compare the board with slow reference routines that apply the drawing
 * rule pixel by pixel. Drawing hands the board's brightness to the sheet, so a draw may change the
 * sheet too.
 */
#include "gfx/VantorSheet.h"

#include "base/Helpers.h"
#include "gfx/PictureBuilders.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Takes channel values already cut to 5, 6 and 5 bits and does not mask them: r and b must stay
// within 0 to 31 and g within 0 to 63, or a channel runs into its neighbour.
constexpr uint16_t Rgb565(int r, int g, int b) {
    return static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// The defaults change nothing: factors of 100 percent and a flash of level 0. The field order
// matters, since the test tables fill it by position: {150} sets Red alone and leaves the others
// at their defaults.
struct TTone {
    int Red = 100, Green = 100, Blue = 100, Saturation = 100;
    int FlashRed = 0, FlashGreen = 0, FlashBlue = 0, FlashLevel = 0;
};

void Apply(TVantorColorControl& control, const TTone& t) {
    // The last argument, false, stores the values without rebuilding the cache, so the caller can
    // set both tones and the brightness and then rebuild once.
    control.SetAll(t.Red, t.Green, t.Blue, t.Saturation, t.FlashRed, t.FlashGreen, t.FlashBlue,
                   t.FlashLevel, false);
}

// A sheet whose index i has red i (so the cache holds i << 11) and pixel (x, y) = 1 + x + w*y.
TVantorSheet NumberedSheet(int w, int h) {
    TVantorSheet sheet;
    sheet.SetSize(w, h);
    for (int i = 0; i < 256; ++i) {
        // The cache keeps the top five of the eight red bits, so 8 * i comes back as i. Red
        // repeats after 32 entries and index 32 is black again, so a sheet needs at most 31 pixels
        // for each to have its own colour other than black.
        sheet.SetPaletteEntry(i, static_cast<uint8_t>(8 * (i % 32)), 0, 0);
    }
    sheet.RebuildColors();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            sheet.Row(y)[x] = static_cast<uint8_t>(1 + x + w * y);
        }
    }
    return sheet;
}

constexpr uint16_t kMarker = Rgb565(0, 0, 31); // never a colour of NumberedSheet

TVantorBoard MarkedBoard(int w, int h) {
    TVantorBoard board(w, h);
    board.FillRect565({0, 0, w, h}, kMarker);
    return board;
}

} // namespace

TEST(TVantorSheet, ColourPipelineFollowsToneFlashAndBrightness) {
    // Below 100 a factor scales a channel down, above 100 it moves it towards its maximum: red 200
    // is 25 in five bits, and 150 gives 25 + (31 - 25) / 2 = 28. The two tones add as offsets from
    // 100, so 150 and 150 make 200, while 0 and 0 clamp to 0. A flash of level 16 goes half way:
    // with red 31 it takes 25, 25, 6 to 28, 12, 3. Flash colours run to 31 and are doubled for
    // green, hence 62 under a full white flash.
    const struct {
        const char* name;
        uint8_t red, green, blue; // palette entry
        TTone tone, screenTone;
        int brightness;
        int r, g, b; // expected 5-6-5 channels
    } cases[] = {
        {"defaults", 200, 100, 50, {}, {}, 100, 25, 25, 6},
        {"white", 255, 255, 255, {}, {}, 100, 31, 63, 31},
        {"red 150", 200, 100, 50, {150}, {}, 100, 28, 25, 6},
        {"red factors add", 200, 100, 50, {150}, {150}, 100, 31, 25, 6},
        {"factor clamps at 0", 200, 100, 50, {0}, {0}, 100, 0, 25, 6},
        {"green 50", 200, 100, 50, {100, 50}, {}, 100, 25, 12, 6},
        {"grey", 200, 100, 50, {100, 100, 100, 0}, {}, 100, 15, 30, 15},
        {"half grey", 200, 100, 50, {100, 100, 100, 50}, {}, 100, 20, 27, 10},
        {"saturations add",
         200,
         100,
         50,
         {100, 100, 100, 50},
         {100, 100, 100, 50},
         100,
         15,
         30,
         15},
        {"saturation 200", 200, 100, 50, {100, 100, 100, 200}, {}, 100, 31, 15, 0},
        {"saturation clamps green", 255, 255, 255, {100, 100, 100, 150}, {}, 100, 31, 63, 31},
        {"half red flash", 200, 100, 50, {100, 100, 100, 100, 31, 0, 0, 16}, {}, 100, 28, 12, 3},
        {"full white flash",
         200,
         100,
         50,
         {100, 100, 100, 100, 31, 31, 31, 32},
         {},
         100,
         31,
         62,
         31},
        {"tone flash before screen flash",
         200,
         100,
         50,
         {100, 100, 100, 100, 0, 0, 0, 32},
         {100, 100, 100, 100, 31, 31, 31, 16},
         100,
         15,
         31,
         15},
        {"brightness 50", 200, 100, 50, {}, {}, 50, 12, 12, 3},
        {"brightness 0", 255, 255, 255, {}, {}, 0, 0, 0, 0},
        {"brightness 150", 200, 100, 50, {}, {}, 150, 28, 44, 18},
        {"brightness 200", 0, 0, 0, {}, {}, 200, 31, 63, 31},
        {"grey, then factor, then brightness", 200, 100, 50, {150, 100, 100, 0}, {}, 50, 11, 15, 7},
        {"flash level out of range stays in its channel",
         0,
         0,
         0,
         {100, 100, 100, 100, 31, 31, 31, 40},
         {},
         100,
         31,
         63,
         31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVantorSheet sheet;
        sheet.SetPaletteEntry(7, c.red, c.green, c.blue);
        Apply(sheet.Tone(), c.tone);
        Apply(sheet.ScreenTone(), c.screenTone);
        sheet.SetBrightness(c.brightness);
        // The order of the stages shows in the results. Grey 15, 30, 15 comes first, red 150 then
        // lifts 15 to 23, and brightness 50 halves that to 11, 15, 7. The sheet's own flash runs
        // before the screen's: it turns the colour black and the screen flash lifts it half way to
        // white, 15, 31, 15; the other way round it would end black.
        sheet.RebuildColors();
        EXPECT_EQ(sheet.Colors()[7], Rgb565(c.r, c.g, c.b));
    }
}

// White in the cache over black in the palette tells rebuilds apart: as long as Colors() gives
// 0xFFFF no rebuild has run, and 0 shows that one has. The saturation of 90 stored on the way is
// what makes the final SetDefault a change.
TEST(TVantorSheet, ColorControlRebuildsOnlyOnChangeWithUpdate) {
    TVantorSheet sheet;
    sheet.SetPaletteEntry(1, 255, 255, 255);
    sheet.RebuildColors();
    sheet.SetPaletteEntry(1, 0, 0, 0); // not rebuilt yet: the cache still says white

    sheet.Tone().SetTone(100, 100, 100, 100, true); // unchanged values: nothing happens
    EXPECT_EQ(sheet.Colors()[1], 0xFFFF);
    sheet.Tone().SetTone(100, 100, 100, 90, false); // stored, not rebuilt
    EXPECT_EQ(sheet.Tone().Saturation(), 90);
    EXPECT_EQ(sheet.Colors()[1], 0xFFFF);
    sheet.Tone().SetFlash(0, 0, 0, 0, true); // unchanged flash
    EXPECT_EQ(sheet.Colors()[1], 0xFFFF);
    sheet.ScreenTone().SetTone(100, 100, 100, 100, true);
    EXPECT_EQ(sheet.Colors()[1], 0xFFFF);
    sheet.Tone().SetDefault(true); // saturation back to 100: changed, so rebuilt
    EXPECT_EQ(sheet.Colors()[1], 0);
}

TEST(TVantorSheet, CopiesKeepTheirOwnColourControls) {
    TVantorSheet original = NumberedSheet(2, 2);
    // A control rebuilds the sheet it belongs to, so a copied control still tied to the original
    // would rebuild the wrong cache. The original must keep red 1 while the copy's entry goes
    // black.
    TVantorSheet copy(original);
    copy.SetPaletteEntry(1, 0, 0, 0);
    copy.Tone().SetTone(100, 100, 100, 50, true); // must rebuild the copy, not the original
    EXPECT_EQ(original.Colors()[1], Rgb565(1, 0, 0));
    EXPECT_EQ(copy.Colors()[1], 0);
    // The saturation of 50 moves along with the sheet, so SetDefault is a real change and rebuilds
    // the new owner's cache. Without that change the new white entry would not reach it.
    TVantorSheet moved(std::move(copy));
    moved.SetPaletteEntry(1, 255, 255, 255);
    moved.Tone().SetDefault(true);
    EXPECT_EQ(moved.Colors()[1], 0xFFFF);
    EXPECT_EQ(moved.Row(1)[1], 4);
}

TEST(TVantorSheet, RotateHueTurnsEntriesButNeverEntryZero) {
    const struct {
        int degrees;
        TPaletteEntry before, after;
    } cases[] = {
        {120, {255, 0, 0, 0}, {0, 255, 0, 0}},     {240, {255, 0, 0, 0}, {0, 0, 255, 0}},
        {-120, {255, 0, 0, 0}, {0, 0, 255, 0}},    {60, {255, 255, 0, 0}, {0, 255, 0, 0}},
        {180, {0, 255, 255, 0}, {255, 0, 0, 0}},   {90, {128, 128, 128, 0}, {128, 128, 128, 0}},
        {360, {255, 128, 0, 0}, {255, 128, 0, 0}}, {360, {40, 200, 90, 0}, {40, 200, 90, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.degrees << " degrees on (" << int{c.before.Red} << ", "
                     << int{c.before.Green} << ", " << int{c.before.Blue} << ")");
        TVantorSheet sheet;
        // Entry 0 is pure red, which each turn in the table but 360 would visibly change, so
        // finding it equal afterwards shows that it was passed over.
        sheet.SetPaletteEntry(0, 255, 0, 0);
        sheet.SetPaletteEntry(5, c.before.Red, c.before.Green, c.before.Blue);
        sheet.RotateHue(c.degrees);
        const TPaletteEntry& got = sheet.PaletteEntry(5);
        // One step of leeway covers the rounding of the turned colour. The cache is then checked
        // against the palette values actually stored, with no RebuildColors call here, since
        // RotateHue sees to it.
        EXPECT_NEAR(got.Red, c.after.Red, 1);
        EXPECT_NEAR(got.Green, c.after.Green, 1);
        EXPECT_NEAR(got.Blue, c.after.Blue, 1);
        EXPECT_EQ(sheet.PaletteEntry(0), (TPaletteEntry{255, 0, 0, 0}));
        EXPECT_EQ(sheet.Colors()[5], Rgb565(got.Red / 8, got.Green / 4, got.Blue / 8));
    }
}

TEST(TVantorSheet, RotateHueZeroOnlyRebuildsTheCache) {
    TVantorBitmap bitmap;
    bitmap.SetFormat(1, 1, 8);
    bitmap.Palette[3] = {10, 20, 30, 0};
    TVantorSheet sheet;
    sheet.LoadFromBitmap(bitmap);
    // Entry 4 is changed after the load, so the cache is stale until RotateHue(0) rebuilds it;
    // entry 3 shows that a turn by zero leaves the palette exact.
    sheet.SetPaletteEntry(4, 255, 255, 255);
    sheet.RotateHue(0);
    EXPECT_EQ(sheet.PaletteEntry(3), (TPaletteEntry{10, 20, 30, 0}));
    EXPECT_EQ(sheet.Colors()[4], 0xFFFF);
}

TEST(TVantorSheet, LoadFromBitmapTakesOnlyEightBitPictures) {
    TVantorBitmap rgb;
    rgb.SetFormat(2, 2, 24);
    TVantorSheet sheet;
    try {
        sheet.LoadFromBitmap(rgb);
        FAIL() << "24-bit picture accepted";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidGraphicFormat);
    }

    // The same refusal for a 24-bit PNG read from a file.
    const TTempDir dir;
    const pictures::TBytes pixels(2 * 2 * 3, 0x80);
    const auto png =
        pictures::MakePng(pictures::IhdrData(2, 2, 8, 2), {}, pictures::PlainRows(pixels, 6));
    // Built from iterators, not from a character pointer, because PNG bytes contain zeros that
    // would end the text early.
    const auto path = dir.Write("rgb.png", std::string(png.begin(), png.end()));
    EXPECT_THROW(sheet.LoadFromFile(path, true), EInvalidGraphic);
}

TEST(TVantorSheet, LoadFromBitmapCopiesFromTheOriginIntoTheSheet) {
    TVantorBitmap bitmap;
    bitmap.SetFormat(4, 3, 8);
    for (int i = 0; i < 12; ++i) {
        bitmap.Pixels[i] = static_cast<uint8_t>(i + 1);
    }
    bitmap.Palette[12] = {255, 255, 255, 0};
    // The bitmap rows are 1 2 3 4 / 5 6 7 8 / 9 10 11 12, and origin is the bitmap pixel that
    // lands at the sheet's top-left. Origin (2, 1) on a 3x2 sheet takes 7 8 and 11 12, and the
    // third column, past the bitmap, becomes 0. With auto size the 1x1 sheet takes the bitmap's
    // 4x3. The palette comes over even when no pixel does, as with origin (4, 0).
    const struct {
        bool autoSize;
        int sheetW, sheetH;
        TPoint origin;
        std::vector<uint8_t> expected; // the sheet's pixels afterwards
    } cases[] = {
        {true, 1, 1, {0, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {false, 2, 2, {0, 0}, {1, 2, 5, 6}},
        {false, 3, 2, {2, 1}, {7, 8, 0, 11, 12, 0}},
        {false, 2, 2, {-1, 0}, {0, 1, 0, 5}},
        {false, 2, 2, {4, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin.X << ", " << c.origin.Y);
        TVantorSheet sheet;
        sheet.SetAutoSize(c.autoSize);
        sheet.SetSize(c.sheetW, c.sheetH);
        sheet.LoadFromBitmap(bitmap, c.origin);
        const std::vector<uint8_t> got(sheet.Pixels().begin(), sheet.Pixels().end());
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(sheet.Colors()[12], 0xFFFF);
    }
}

TEST(TVantorSheet, FailedLoadsLeaveAClearedSheet) {
    const TTempDir dir;
    const std::string missing = (dir.Path() / "missing.png").string();
    const std::string broken = dir.Write("broken.bmp", "BM not a bitmap");
    for (const std::string& path : {missing, broken, std::string()}) {
        SCOPED_TRACE(path);
        // Starts from a sheet with pixels and colours so that clearing shows: a failed load must
        // not leave the old picture, palette or cache in place. The flag decides between silence
        // and an exception.
        TVantorSheet sheet = NumberedSheet(3, 3);
        sheet.LoadFromFile(path, false);
        EXPECT_TRUE(sheet.IsRectEmpty(sheet.BoundsRect()));
        EXPECT_EQ(sheet.PaletteEntry(1), TPaletteEntry{});
        EXPECT_EQ(sheet.Colors()[1], 0);
        if (!path.empty()) {
            EXPECT_THROW(sheet.LoadFromFile(path, true), std::runtime_error);
        }
    }
    TVantorSheet sheet = NumberedSheet(3, 3);
    const uint8_t junk[] = {1, 2, 3};
    sheet.LoadFromMemory(junk, false);
    EXPECT_TRUE(sheet.IsRectEmpty(sheet.BoundsRect()));
    EXPECT_THROW(sheet.LoadFromMemory(junk, true), EInvalidGraphic);
}

TEST(TVantorSheet, RectangleQueriesAndEdits) {
    TVantorSheet sheet = NumberedSheet(4, 2); // 1 2 3 4 / 5 6 7 8
    EXPECT_TRUE(sheet.IsRectFull(sheet.BoundsRect()));
    EXPECT_FALSE(sheet.IsRectEmpty({3, 1, 9, 9}));
    sheet.FillRect({-1, -1, 2, 1}, 0); // clipped: pixels (0, 0) and (1, 0)
    EXPECT_TRUE(sheet.IsRectEmpty({0, 0, 2, 1}));
    EXPECT_FALSE(sheet.IsRectFull({0, 0, 3, 1}));
    // A rectangle without pixels counts as empty and as full, since no pixel speaks against
    // either.
    EXPECT_TRUE(sheet.IsRectEmpty({2, 2, 2, 2}));
    EXPECT_TRUE(sheet.IsRectFull({2, 2, 2, 2}));

    sheet.MirrorHorizontal(); // 4 3 0 0 / 8 7 6 5
    EXPECT_EQ(sheet.Row(0)[0], 4);
    EXPECT_EQ(sheet.Row(1)[3], 5);

    sheet.FillRect({0, 0, 4, 2}, 9);
    EXPECT_TRUE(sheet.SameContent({0, 0, 2, 2}, {2, 0, 4, 2}));
    sheet.Row(1)[3] = 1;
    EXPECT_FALSE(sheet.SameContent({0, 0, 2, 2}, {2, 0, 4, 2}));
    EXPECT_FALSE(sheet.SameContent({0, 0, 2, 2}, {0, 0, 2, 1}));
    EXPECT_FALSE(sheet.SameContent({0, 0, 2, 2}, {3, 0, 5, 2})); // reaches outside
}

TEST(TVantorSheet, CopyFromTransparentSheetSkipsIndexZero) {
    TVantorSheet from = NumberedSheet(2, 1);
    from.Row(0)[0] = 0;
    TVantorSheet to;
    to.SetSize(3, 1);
    to.FillRect(to.BoundsRect(), 9);
    from.SetTransparent(true);
    // The source row 0 2 goes over 9 9 9 from column 1. The transparent copy skips the 0 and gives
    // 9 9 2; the opaque one further down writes it and gives 9 0 2.
    to.CopyFromSheet(1, 0, from.BoundsRect(), from);
    EXPECT_EQ(std::vector<uint8_t>(to.Pixels().begin(), to.Pixels().end()),
              (std::vector<uint8_t>{9, 9, 2}));
    from.SetTransparent(false);
    to.CopyFromSheet(1, 0, from.BoundsRect(), from);
    EXPECT_EQ(std::vector<uint8_t>(to.Pixels().begin(), to.Pixels().end()),
              (std::vector<uint8_t>{9, 0, 2}));
    to.CopyFromSheet(0, 0, {1, 0, 3, 1}, to); // onto itself, overlapping
    EXPECT_EQ(std::vector<uint8_t>(to.Pixels().begin(), to.Pixels().end()),
              (std::vector<uint8_t>{0, 2, 2}));
}

// Every rectangle copy clips the same way: first against the source, then the destination.
TEST(TVantorBoard, CopiesClipRectanglesPartlyOutside) {
    // Trimming the source's left or top edge moves the destination by the same amount. In "both",
    // source column -1 is cut, so x goes from -1 to 0, and of three rows starting at 4 a board of
    // height 5 takes one, which leaves {0, 4, 4, 5}.
    const struct {
        const char* name;
        int x, y;
        TRect source;
        TRect area;  // where the board changes
        TPoint from; // the sheet pixel drawn at the area's top-left
    } cases[] = {
        {"inside", 1, 1, {0, 0, 4, 3}, {1, 1, 5, 4}, {0, 0}},
        {"source before the sheet", 0, 0, {-1, -1, 3, 2}, {1, 1, 4, 3}, {0, 0}},
        {"source past the sheet", 0, 0, {2, 1, 6, 5}, {0, 0, 2, 2}, {2, 1}},
        {"destination before the board", -2, -1, {0, 0, 4, 3}, {0, 0, 2, 2}, {2, 1}},
        {"destination past the board", 4, 3, {0, 0, 4, 3}, {4, 3, 6, 5}, {0, 0}},
        {"both", -1, 4, {-1, 0, 4, 3}, {0, 4, 4, 5}, {0, 0}},
        {"beside the board", 6, 0, {0, 0, 4, 3}, {}, {}},
        {"beside the sheet", 0, 0, {4, 0, 8, 3}, {}, {}},
        {"empty source", 0, 0, {2, 2, 1, 1}, {}, {}},
    };
    // Each function brings its kind of copy to the same final board, so one table of areas serves
    // all three. CopyBoard needs a board as its source, so the sheet is first drawn on one of its
    // own size; the copy between sheets is drawn onto the board whole at the end.
    const std::function<void(TVantorBoard&, const TRect&, int, int, TVantorSheet&)> kinds[] = {
        [](TVantorBoard& board, const TRect& s, int x, int y, TVantorSheet& sheet) {
            board.DrawSheet(x, y, s, sheet);
        },
        [](TVantorBoard& board, const TRect& s, int x, int y, TVantorSheet& sheet) {
            TVantorBoard drawn(sheet.Width(), sheet.Height());
            drawn.DrawSheet(0, 0, sheet.BoundsRect(), sheet);
            board.CopyBoard(x, y, s, drawn);
        },
        [](TVantorBoard& board, const TRect& s, int x, int y, TVantorSheet& sheet) {
            TVantorSheet target = sheet;
            target.SetSize(board.Width(), board.Height());
            target.FillRect(target.BoundsRect(), 200); // index 200 stands for the marker
            // The sheet's own pixels use indices 1 to 12, so 200 is free. Full blue comes out
            // equal to kMarker, and pixels the copy did not reach look like untouched board.
            target.SetPaletteEntry(200, 0, 0, 255);
            target.RebuildColors();
            target.CopyFromSheet(x, y, s, sheet);
            board.DrawSheet(0, 0, target.BoundsRect(), target);
        },
    };
    const char* kindNames[] = {"DrawSheet", "CopyBoard", "CopyFromSheet"};
    for (int kind = 0; kind < 3; ++kind) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << kindNames[kind] << ": " << c.name);
            TVantorSheet sheet = NumberedSheet(4, 3);
            TVantorBoard board = MarkedBoard(6, 5);
            kinds[kind](board, c.source, c.x, c.y, sheet);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 6; ++x) {
                    const bool inArea = x >= c.area.Left && x < c.area.Right && y >= c.area.Top &&
                                        y < c.area.Bottom;
                    // Follows the numbering in NumberedSheet for a width of 4. In "destination
                    // before the board" the board's (0, 0) shows sheet pixel (2, 1), so 1 + 2 + 4
                    // * 1 = 7.
                    const int index =
                        1 + (c.from.X + x - c.area.Left) + 4 * (c.from.Y + y - c.area.Top);
                    const uint16_t expected = inArea ? Rgb565(index, 0, 0) : kMarker;
                    ASSERT_EQ(board.Row(y)[x], expected) << "at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(TVantorBoard, OpacityBlendsWithWeightsAddingTo257) {
    // The source weighs opacity + 1 and the board 256 - opacity, over 256, with the fraction
    // dropped. At 128, white over black gives 129 * 31 / 256 = 15 and 129 * 63 / 256 = 31. At 0
    // the source adds at most 63 / 256, which the division drops, so the board stays as it was; -5
    // leaves it alone too. From 255 up the source replaces the board's colour.
    const struct {
        int opacity;
        uint16_t source, dest, expected;
    } cases[] = {
        {255, 0xFFFF, 0, 0xFFFF},
        {300, 0xFFFF, 0, 0xFFFF},
        {254, 0xFFFF, 0, Rgb565(30, 62, 30)},
        {254, 0xFFFF, 0xFFFF, 0xFFFF},
        {240, 0xFFFF, Rgb565(30, 62, 30), 0xFFFF}, // 7951 / 256: a divisor of 257 gives 30
        {128, 0xFFFF, 0, Rgb565(15, 31, 15)},
        {128, 0, 0xFFFF, Rgb565(15, 31, 15)},
        {0, 0xFFFF, Rgb565(31, 0, 0), Rgb565(31, 0, 0)},
        {-5, 0xFFFF, Rgb565(0, 40, 7), Rgb565(0, 40, 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "opacity " << c.opacity << ", source " << c.source << ", dest " << c.dest);
        TVantorSheet sheet;
        sheet.SetSize(1, 1);
        sheet.Row(0)[0] = 1;
        sheet.SetPaletteEntry(1, c.source == 0 ? 0 : 255, c.source == 0 ? 0 : 255,
                              c.source == 0 ? 0 : 255);
        sheet.RebuildColors();
        sheet.SetOpacity(c.opacity);
        for (bool transparent : {false, true}) {
            sheet.SetTransparent(transparent);
            TVantorBoard board(1, 1);
            board.Row(0)[0] = c.dest;
            board.DrawSheet(0, 0, sheet.BoundsRect(), sheet);
            EXPECT_EQ(board.Row(0)[0], c.expected);
        }
    }
}

TEST(TVantorBoard, TransparentSheetsSkipIndexZero) {
    TVantorSheet sheet = NumberedSheet(2, 1);
    sheet.Row(0)[0] = 0;
    sheet.SetTransparent(true);
    // Skipping must hold for opaque and for blended drawing. At 128, index 2 over the blue marker
    // gives red 1 and blue 15, so the second pixel still differs from the marker.
    for (int opacity : {255, 128}) {
        SCOPED_TRACE(opacity);
        sheet.SetOpacity(opacity);
        TVantorBoard board = MarkedBoard(2, 1);
        board.DrawSheet(0, 0, sheet.BoundsRect(), sheet);
        board.StretchDraw({0, 0, 2, 1}, sheet, {0, 0, 1, 1}); // both from index 0: nothing
        EXPECT_EQ(board.Row(0)[0], kMarker);
        EXPECT_NE(board.Row(0)[1], kMarker);
    }
}

TEST(TVantorBoard, BoardBrightnessReachesEverySheetDrawn) {
    TVantorSheet sheet = NumberedSheet(2, 2);
    sheet.SetPaletteEntry(2, 0, 0, 0);
    sheet.RebuildColors();
    // 100 comes last: after the cache has gone fully black and fully white the exact colours must
    // return, which needs a rebuild from the palette and not from the cache's own values.
    for (int brightness : {0, 200, 100}) {
        SCOPED_TRACE(brightness);
        TVantorBoard board(2, 2);
        board.SetBrightness(brightness);
        board.DrawSheet(0, 0, sheet.BoundsRect(), sheet);
        EXPECT_EQ(sheet.Brightness(), brightness);
        for (int i = 0; i < 4; ++i) {
            const uint16_t pixel = board.Pixels()[i];
            if (brightness == 0) {
                EXPECT_EQ(pixel, 0);
            } else if (brightness == 200) {
                EXPECT_EQ(pixel, 0xFFFF);
            } else {
                EXPECT_EQ(pixel, i == 1 ? 0 : Rgb565(1 + i, 0, 0));
            }
        }
    }
}

TEST(TVantorBoard, FillRectColorFollowsBrightness) {
    // The colour is cut to 5-6-5, 255 128 8 to 31 32 1, and then scaled, so 50 gives 15 16 0.
    // Above 100 the channels move towards their maximum: at 150 red 0 becomes 15, green 32 becomes
    // 47 and blue stays 31.
    const struct {
        int brightness;
        uint8_t r, g, b;
        uint16_t expected;
    } cases[] = {
        {100, 255, 128, 8, Rgb565(31, 32, 1)},
        {50, 255, 128, 8, Rgb565(15, 16, 0)},
        {0, 255, 255, 255, 0},
        {150, 0, 128, 255, Rgb565(15, 47, 31)},
        {200, 0, 0, 0, 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brightness);
        TVantorBoard board(3, 3);
        board.SetBrightness(c.brightness);
        // Clips to columns 1 and 2 of rows 0 and 1; the last two checks look just outside, on the
        // left and below.
        board.FillRectColor({1, -4, 9, 2}, c.r, c.g, c.b);
        EXPECT_EQ(board.Row(0)[1], c.expected);
        EXPECT_EQ(board.Row(1)[2], c.expected);
        EXPECT_EQ(board.Row(0)[0], 0);
        EXPECT_EQ(board.Row(2)[1], 0);
    }
}

TEST(TVantorBoard, StretchDrawScalesByNearestNeighbour) {
    // The scale comes from the rectangles as given, before clipping. With source {0, 0, 2, 1} on a
    // 1x1 sheet, each source column still covers two of the four board columns, so a row is 1 1 0
    // 0 and not 1 1 1 1. In "halve", board column 1 reads source column 2, which is index 3.
    const struct {
        const char* name;
        int sheetW, sheetH;
        TRect dest, source;
        std::vector<int> expected; // indices on a 4x2 board, 0 where nothing is drawn
    } cases[] = {
        {"double", 2, 1, {0, 0, 4, 2}, {0, 0, 2, 1}, {1, 1, 2, 2, 1, 1, 2, 2}},
        {"halve", 4, 2, {0, 0, 2, 1}, {0, 0, 4, 2}, {1, 3, 0, 0, 0, 0, 0, 0}},
        {"source past the sheet", 1, 1, {0, 0, 4, 2}, {0, 0, 2, 1}, {1, 1, 0, 0, 1, 1, 0, 0}},
        {"source before the sheet", 1, 1, {0, 0, 4, 1}, {-1, 0, 1, 1}, {0, 0, 1, 1, 0, 0, 0, 0}},
        {"destination partly off the board",
         2,
         1,
         {-2, 0, 2, 2},
         {0, 0, 2, 1},
         {2, 2, 0, 0, 2, 2, 0, 0}},
        {"same size draws as is", 2, 2, {1, 0, 3, 2}, {0, 0, 2, 2}, {0, 1, 2, 0, 0, 3, 4, 0}},
        {"empty destination", 2, 2, {3, 0, 1, 2}, {0, 0, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVantorSheet sheet = NumberedSheet(c.sheetW, c.sheetH);
        TVantorBoard board(4, 2);
        board.StretchDraw(c.dest, sheet, c.source);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(board.Pixels()[i], Rgb565(c.expected[i], 0, 0)) << "pixel " << i;
        }
    }
}

TEST(TVantorBoard, DrawZoomedRoundsHalvesToEven) {
    TVantorSheet sheet = NumberedSheet(1, 1);
    // At zoom 1 the picture keeps its own width from the rounded left edge, cx - halfWidth. At
    // zoom 2 both edges, cx - halfWidth * zoom and cx + halfWidth * zoom, are rounded on their
    // own, so the drawn width can shrink to nothing.
    const struct {
        int cx;
        double halfWidth, zoom;
        int left, right; // drawn columns, right exclusive
    } cases[] = {
        {5, 1.5, 1.0, 4, 5},  // R(3.5) = 4
        {4, 1.5, 1.0, 2, 3},  // R(2.5) = 2
        {4, 0.5, 2.0, 3, 5},  // stretched to R(3) .. R(5)
        {4, 0.25, 2.0, 4, 4}, // R(3.5) = 4 .. R(4.5) = 4: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "cx " << c.cx << ", half width " << c.halfWidth << ", zoom " << c.zoom);
        TVantorBoard board(8, 1);
        board.DrawZoomed(c.cx, 0, sheet, sheet.BoundsRect(), c.halfWidth, 0.5, c.zoom);
        for (int x = 0; x < 8; ++x) {
            const bool drawn = x >= c.left && x < c.right;
            EXPECT_EQ(board.Row(0)[x], drawn ? Rgb565(1, 0, 0) : 0) << "column " << x;
        }
    }
}

TEST(TVantorBoard, DrawRotatedTurnsClockwiseAboutThePivot) {
    // Sheet pixel (u, v) of a 3x2 picture lands on the board where each case says.
    const struct {
        // A full turn is 256 steps, so 64 is a quarter. As y grows downwards, a quarter turn
        // clockwise sends the u axis down and the v axis left, and (u, v) goes to (10 - v, 10 +
        // u).
        uint8_t angle;
        double zoom;
        std::function<TPoint(int, int)> place; // (u, v) -> top-left of the pixel's cells
    } cases[] = {
        {0, 1.0,
         [](int u, int v) {
             return TPoint{10 + u, 10 + v};
         }},
        {64, 1.0,
         [](int u, int v) {
             return TPoint{10 - v, 10 + u};
         }},
        {128, 1.0,
         [](int u, int v) {
             return TPoint{10 - u, 10 - v};
         }},
        {192, 1.0,
         [](int u, int v) {
             return TPoint{10 + v, 10 - u};
         }},
        {0, 2.0,
         [](int u, int v) {
             return TPoint{10 + 2 * u, 10 + 2 * v};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "angle " << int{c.angle} << ", zoom " << c.zoom);
        TVantorSheet sheet = NumberedSheet(3, 2);
        TVantorBoard board = MarkedBoard(20, 20);
        // The pivot is the sheet's pixel (0, 0), placed at board (10, 10), so that pixel's cell
        // starts there at each angle and zoom in the table.
        board.DrawRotated(10, 10, sheet, sheet.BoundsRect(), 0, 0, c.angle, c.zoom);
        TVantorBoard expected = MarkedBoard(20, 20);
        const int cell = static_cast<int>(c.zoom);
        for (int v = 0; v < 2; ++v) {
            for (int u = 0; u < 3; ++u) {
                const TPoint p = c.place(u, v);
                expected.FillRect565(TRect::Bounds(p.X, p.Y, cell, cell),
                                     Rgb565(1 + u + 3 * v, 0, 0));
            }
        }
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                ASSERT_EQ(board.Row(y)[x], expected.Row(y)[x]) << "at " << x << ", " << y;
            }
        }
    }
}

TEST(TVantorBoard, DrawRotatedStaysInsideSheetAndBoard) {
    TVantorSheet sheet = NumberedSheet(4, 4);
    TVantorBoard board = MarkedBoard(8, 8);
    // A source rectangle reaching past the sheet, a pivot far off and angles all round: only
    // pixels of the sheet may appear, and nothing outside the board is touched.
    for (int angle = 0; angle < 256; angle += 7) {
        board.DrawRotated(4, 4, sheet, {-3, -3, 9, 9}, 2, 2, static_cast<uint8_t>(angle), 1.7);
        board.DrawRotated(-50, 300, sheet, {0, 0, 4, 4}, 1000, -1000, static_cast<uint8_t>(angle),
                          0.01);
    }
    board.DrawRotated(4, 4, sheet, sheet.BoundsRect(), 0, 0, 0, 0.0); // zoom 0 draws nothing
    for (uint16_t pixel : board.Pixels()) {
        // 0x7FF covers the green and blue bits. The sheet's indices 1 to 16 are pure red, so a
        // pixel it drew has those bits clear and the rest must still be the marker.
        EXPECT_TRUE(pixel == kMarker || (pixel & 0x7FF) == 0);
    }
}

namespace {

// A fixed stream of bytes for test pictures and boards.
struct TNoise {
    uint32_t Seed;
    uint32_t Next() {
        // The state runs on from call to call, so equal seeds give equal streams, which the tests
        // use to make twin boards and sheets. The shift drops the eight lowest bits, which repeat
        // soonest, and leaves 24.
        Seed = Seed * 1103515245u + 12345u;
        return Seed >> 8;
    }
};

// Varied colours in every channel, index 0 included; zeroShare of 256 pixels get index 0.
TVantorSheet NoisySheet(int w, int h, unsigned zeroShare, uint32_t seed) {
    TNoise noise{seed};
    TVantorSheet sheet;
    sheet.SetSize(w, h);
    for (int i = 0; i < 256; ++i) {
        sheet.SetPaletteEntry(i, static_cast<uint8_t>(noise.Next()),
                              static_cast<uint8_t>(noise.Next()),
                              static_cast<uint8_t>(noise.Next()));
    }
    sheet.SetPaletteEntry(1, 255, 255, 255);
    sheet.SetPaletteEntry(2, 0, 0, 0);
    sheet.RebuildColors();
    for (uint8_t& pixel : sheet.Pixels()) {
        // One number makes both choices: the low 8 bits decide about index 0, 48 times in 256 for
        // a zeroShare of 48, and the bits above pick 1 to 255. Adding 1 after the remainder keeps
        // index 0 out of that branch, so a zeroShare of 0 gives a sheet without holes.
        const uint32_t r = noise.Next();
        pixel = (r & 0xFF) < zeroShare ? 0 : static_cast<uint8_t>(1 + (r >> 8) % 255);
    }
    return sheet;
}

TVantorBoard NoisyBoard(int w, int h, uint32_t seed) {
    TNoise noise{seed};
    TVantorBoard board(w, h);
    for (uint16_t& pixel : board.Pixels()) {
        pixel = static_cast<uint16_t>(noise.Next());
    }
    return board;
}

// One pixel as the drawing rules put it, channel by channel.
void ReferencePut(uint16_t& dest, const TVantorSheet& sheet, uint8_t index) {
    if (sheet.Transparent() && index == 0) {
        return;
    }
    const uint16_t source = sheet.Colors()[index];
    if (sheet.Opacity() >= 255) {
        dest = source;
        return;
    }
    // The weights add to 257 while the divisor is 256, as in the opacity table above. The channels
    // are taken apart first, since a carry from one would spoil the next. The rule holds for
    // opacities from 0 up; the tests that use it pass nothing lower.
    const int t = sheet.Opacity() + 1, u = 256 - sheet.Opacity();
    const int r = (t * (source >> 11) + u * (dest >> 11)) / 256;
    const int g = (t * ((source >> 5) & 63) + u * ((dest >> 5) & 63)) / 256;
    const int b = (t * (source & 31) + u * (dest & 31)) / 256;
    dest = static_cast<uint16_t>(r << 11 | g << 5 | b);
}

// Rotated drawing done the slow, obvious way: every pixel of the bounding box is stepped in 16.16
// fixed point and tested against the source rectangle. Conversions to 16.16 round to the nearest
// step, and the box includes its far corner, as the board does.
void ReferenceDrawRotated(TVantorBoard& board, int cx, int cy, TVantorSheet& sheet, TRect s, int px,
                          int py, uint8_t angle, double zoom) {
    // Written as !(zoom > 0) so that NaN is turned away along with zero and negative zooms.
    if (!(zoom > 0) || s.Width() <= 0 || s.Height() <= 0) {
        return;
    }
    // The board's own drawing hands its brightness to the sheet. The reference must do the same,
    // or it would read a cache built for another brightness.
    sheet.SetBrightness(board.Brightness());
    const double sn = SinTable()[angle], cs = CosTable()[angle];
    const double w = s.Width(), h = s.Height();
    const int x0 = static_cast<int>(cx - zoom * (px * cs - py * sn));
    const int y0 = static_cast<int>(cy - zoom * (px * sn + py * cs));
    // The other corners build on values already cut to whole pixels, the far one on two of them.
    // Working each corner out afresh could move the box by a pixel, and with it which pixels are
    // tested at its edges.
    const int xs[4] = {x0, static_cast<int>(x0 + zoom * w * cs),
                       static_cast<int>(x0 - zoom * h * sn),
                       static_cast<int>(static_cast<int>(x0 - zoom * h * sn) + zoom * w * cs)};
    const int ys[4] = {y0, static_cast<int>(y0 + zoom * w * sn),
                       static_cast<int>(y0 + zoom * h * cs),
                       static_cast<int>(static_cast<int>(y0 + zoom * h * cs) + zoom * w * sn)};
    const int left = std::max(0, *std::min_element(xs, xs + 4));
    const int right = std::min(board.Width(), *std::max_element(xs, xs + 4) + 1);
    const int top = std::max(0, *std::min_element(ys, ys + 4));
    const int bottom = std::min(board.Height(), *std::max_element(ys, ys + 4) + 1);
    auto fixed = [](double value) { return std::llround(value * 65536.0); };
    // The source step for one board column. At angle 0 and zoom 2, du is 32768, half a source
    // pixel, so a source pixel fills two columns; at zoom 1 it is 65536.
    const int64_t du = fixed(cs / zoom), dv = fixed(-sn / zoom);
    for (int y = top; y < bottom; ++y) {
        const double rx = left - cx, ry = y - cy;
        // Turns the board offset back by the angle to find the source point of the row's first
        // column. rx starts from the clipped left edge, so a picture that begins off the board is
        // entered at the right place. Working this out anew for each row keeps the error of the
        // rounded steps from carrying over to the next.
        int64_t u = fixed((rx * cs + ry * sn) / zoom + px + s.Left);
        int64_t v = fixed((-rx * sn + ry * cs) / zoom + py + s.Top);
        for (int x = left; x < right; ++x, u += du, v += dv) {
            // The shift rounds down for negative values as well: -1 becomes -1 and not 0, so a
            // point just before the sheet is not taken for its first pixel. Division by 65536
            // would cut it to 0.
            const int64_t sx = u >> 16, sy = v >> 16;
            const bool inside = sx >= s.Left && sx < s.Right && sy >= s.Top && sy < s.Bottom;
            // Tested apart from the source rectangle because that may reach past the sheet, where
            // there is no pixel to read.
            const bool onSheet = sx >= 0 && sx < sheet.Width() && sy >= 0 && sy < sheet.Height();
            if (inside && onSheet) {
                ReferencePut(board.Row(y)[x], sheet, sheet.Row(static_cast<int>(sy))[sx]);
            }
        }
    }
}

// A failed ASSERT leaves only this function, not the test that called it; hence the
// HasFatalFailure checks in the callers, which end the test instead of reporting the same fault
// for each combination.
void ExpectSameBoards(const TVantorBoard& actual, const TVantorBoard& expected) {
    ASSERT_EQ(actual.Width(), expected.Width());
    for (int y = 0; y < actual.Height(); ++y) {
        for (int x = 0; x < actual.Width(); ++x) {
            ASSERT_EQ(actual.Row(y)[x], expected.Row(y)[x]) << "at " << x << ", " << y;
        }
    }
}

} // namespace

TEST(TVantorBoard, DrawRotatedMatchesThePerPixelRule) {
    // Exact turns (where the tables' tiny errors meet pixel edges), odd angles, zooms whose steps
    // are exact in 16.16 and ones that are not, pivots inside and far outside, pictures reaching
    // past every board edge and source rectangles reaching past the sheet.
    const uint8_t angles[] = {0, 1, 20, 32, 63, 64, 65, 100, 128, 160, 192, 224, 255};
    const double zooms[] = {0.37, 0.5, 1.0, 1.3, 2.0, 3.7};
    const struct {
        int cx, cy;
        TRect source;
        int px, py;
    } places[] = {
        {30, 22, {0, 0, 13, 9}, 6, 4},    // centred, whole sheet
        {0, 0, {0, 0, 13, 9}, 0, 0},      // pivot on the corner, the board's corner
        {58, 40, {2, 1, 11, 8}, 3, 5},    // part of the sheet, past the right and bottom
        {25, 3, {-4, -3, 17, 12}, 8, 6},  // source past the sheet on all sides, past the top
        {-6, 30, {5, 2, 6, 3}, -9, 14},   // one source pixel, pivot outside it
        {31, 20, {0, 0, 13, 9}, 40, -25}, // pivot far outside
    };
    const struct {
        int opacity;
        bool transparent;
        int brightness;
    } inks[] = {
        {255, false, 100}, {255, true, 100}, {254, false, 100}, {128, true, 100},
        {0, false, 100},   {77, true, 60},   {300, true, 140},
    };
    TVantorSheet sheet = NoisySheet(13, 9, 48, 7);
    // A noisy background matters where blending reads the board, and it shows stray writes that a
    // flat colour could hide.
    const TVantorBoard start = NoisyBoard(60, 44, 11);
    for (const auto& p : places) {
        for (const double zoom : zooms) {
            for (const uint8_t angle : angles) {
                for (const auto& ink : inks) {
                    SCOPED_TRACE(testing::Message()
                                 << "centre " << p.cx << "," << p.cy << ", source " << p.source.Left
                                 << "," << p.source.Top << "-" << p.source.Right << ","
                                 << p.source.Bottom << ", pivot " << p.px << "," << p.py
                                 << ", zoom " << zoom << ", angle " << int{angle} << ", opacity "
                                 << ink.opacity << ", transparent " << ink.transparent
                                 << ", brightness " << ink.brightness);
                    // One sheet is shared by all 3276 combinations, so both settings are written
                    // anew each time. The brightness reaches it through the boards when they draw.
                    sheet.SetOpacity(ink.opacity);
                    sheet.SetTransparent(ink.transparent);
                    TVantorBoard actual = start, expected = start;
                    actual.SetBrightness(ink.brightness);
                    expected.SetBrightness(ink.brightness);
                    actual.DrawRotated(p.cx, p.cy, sheet, p.source, p.px, p.py, angle, zoom);
                    ReferenceDrawRotated(expected, p.cx, p.cy, sheet, p.source, p.px, p.py, angle,
                                         zoom);
                    ExpectSameBoards(actual, expected);
                    if (HasFatalFailure()) {
                        return;
                    }
                }
            }
        }
    }
}

TEST(TVantorBoard, DrawRotatedHalvesMatchesDrawingEachHalfAlone) {
    // A picture's two halves: each sheet holds its own rows and the colour key elsewhere, so
    // drawing both over the whole source is the rule the one-pass draw must match. Angles on
    // both sides of a half turn make v shrink along a row, grow, or stand still.
    const uint8_t angles[] = {0, 1, 37, 64, 100, 128, 150, 192, 230, 255};
    const double zooms[] = {0.45, 1.0, 1.6, 3.1};
    const struct { int top, bottom; } opacities[] = {{255, 255}, {255, 90}, {40, 255}, {128, 200}};
    const TRect source{0, 0, 14, 11};
    // 11 / 2 = 5, so the upper half is rows 0 to 4 and the lower one rows 5 to 10. The pivot (7,
    // 5) lies on the seam, where a wrong choice of sheet would show.
    const int split = source.Height() / 2;
    TVantorSheet top = NoisySheet(14, 11, 30, 5);
    TVantorSheet bottom = top;
    top.FillRect({0, split, 14, 11}, 0);
    bottom.FillRect({0, 0, 14, split}, 0);
    top.SetTransparent(true);
    bottom.SetTransparent(true);
    const TVantorBoard start = NoisyBoard(60, 44, 3);
    for (const double zoom : zooms) {
        for (const uint8_t angle : angles) {
            for (const auto& o : opacities) {
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", angle " << int{angle}
                                                << ", opacities " << o.top << "/" << o.bottom);
                top.SetOpacity(o.top);
                bottom.SetOpacity(o.bottom);
                TVantorBoard actual = start, expected = start;
                actual.DrawRotatedHalves(29, 21, top, bottom, split, source, 7, split, angle, zoom);
                // A board pixel reads one source pixel, and of the two sheets only one can hold an
                // index other than zero there. So no pixel is blended twice, and the order of
                // these two draws does not matter.
                ReferenceDrawRotated(expected, 29, 21, top, source, 7, split, angle, zoom);
                ReferenceDrawRotated(expected, 29, 21, bottom, source, 7, split, angle, zoom);
                ExpectSameBoards(actual, expected);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(TVantorBoard, OpacityBlendMatchesThePerChannelRuleForEveryColour) {
    // Every 5-6-5 value once as a destination under varied sources, at weights from the extremes
    // to the middle, in runs of every length and alignment the loops may split.
    TVantorSheet sheet = NoisySheet(256, 256, 40, 3);
    TVantorBoard start(256, 256);
    for (int i = 0; i < 65536; ++i) {
        start.Pixels()[i] = static_cast<uint16_t>(i);
    }
    // All of these lie below 255, so each takes the blending path; 255 and above would copy the
    // source.
    for (const int opacity : {0, 1, 2, 63, 64, 127, 128, 129, 200, 253, 254}) {
        for (const bool transparent : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "opacity " << opacity << ", transparent " << transparent);
            sheet.SetOpacity(opacity);
            sheet.SetTransparent(transparent);
            TVantorBoard actual = start, expected = start;
            actual.DrawSheet(0, 0, sheet.BoundsRect(), sheet);
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x) {
                    ReferencePut(expected.Row(y)[x], sheet, sheet.Row(y)[x]);
                }
            }
            ExpectSameBoards(actual, expected);
            // Short runs at every offset: one row of widths 1 to 40 from column 1 to 40.
            TVantorBoard runs = start, runsExpected = start;
            for (int width = 1; width <= 40; ++width) {
                // Width n is drawn at column n of row n, so each run has a row to itself and the
                // furthest ends at column 79. Source and board columns are both n + x, which the
                // reference loop relies on.
                runs.DrawSheet(width, width, TRect::Bounds(width, 0, width, 1), sheet);
                for (int x = 0; x < width; ++x) {
                    ReferencePut(runsExpected.Row(width)[width + x], sheet,
                                 sheet.Row(0)[width + x]);
                }
            }
            ExpectSameBoards(runs, runsExpected);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST(TVantorBoard, DrawTiledPutsThePixelsOfEveryCopyDrawnAlone) {
    // The copies lie one tile apart and do not overlap, so drawing order does not matter even when
    // they are translucent. The step is the tile's stated size even where the sheet ends: {24, 24,
    // 40, 40} on a 32x32 sheet has only 8x8 pixels to give, yet the next copy starts 16 further
    // on.
    const struct {
        const char* what;
        int x, y, columns, rows;
        TRect tile;
        bool transparent;
        int opacity;
    } cases[] = {
        {"the screen covered, shifted", -37, -5, 6, 5, {3, 2, 19, 18}, false, 255},
        {"translucent with holes", -250, 3, 36, 15, {0, 0, 16, 16}, true, 90},
        {"partly off every edge", -9, -12, 9, 6, {4, 4, 17, 13}, true, 255},
        {"a tile cut by the sheet's edge", 5, 5, 3, 3, {24, 24, 40, 40}, false, 200},
        {"nothing on the board", 100, 300, 4, 4, {0, 0, 16, 16}, false, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TVantorSheet sheet = NoisySheet(32, 32, 40, 11);
        sheet.SetTransparent(c.transparent);
        sheet.SetOpacity(c.opacity);
        TVantorBoard tiled = NoisyBoard(80, 60, 5), alone = NoisyBoard(80, 60, 5);
        tiled.DrawTiled(c.x, c.y, c.columns, c.rows, c.tile, sheet);
        for (int j = 0; j < c.rows; ++j) {
            for (int i = 0; i < c.columns; ++i) {
                alone.DrawSheet(c.x + i * c.tile.Width(), c.y + j * c.tile.Height(), c.tile, sheet);
            }
        }
        EXPECT_TRUE(
            std::equal(tiled.Pixels().begin(), tiled.Pixels().end(), alone.Pixels().begin()));
    }
}

TEST(TVantorSheet, AdoptedColoursAreThoseItsOwnRebuildWouldGive) {
    TVantorSheet top = NoisySheet(8, 8, 0, 3);
    top.ScreenTone().SetAll(140, 60, 90, 30, 31, 0, 10, 12, true);
    top.Tone().SetAll(90, 110, 100, 100, 0, 0, 0, 0, true);
    top.SetBrightness(70);
    // With equal palettes a plain copy of the cache would pass. Seed 4 gives another palette,
    // where the adopted tones and brightness must be applied to the adopter's own entries.
    for (const bool samePalette : {true, false}) {
        SCOPED_TRACE(samePalette ? "a twin" : "another palette");
        TVantorSheet bottom = NoisySheet(8, 8, 0, samePalette ? 3 : 4);
        bottom.AdoptColors(top);
        TVantorSheet rebuilt = NoisySheet(8, 8, 0, samePalette ? 3 : 4);
        rebuilt.ScreenTone().SetAll(140, 60, 90, 30, 31, 0, 10, 12, false);
        rebuilt.Tone().SetAll(90, 110, 100, 100, 0, 0, 0, 0, false);
        rebuilt.SetBrightness(70);
        rebuilt.RebuildColors();
        EXPECT_EQ(bottom.Colors(), rebuilt.Colors());
        EXPECT_EQ(bottom.Brightness(), 70);
        // The adopted controls belong to the adopter: changing them rebuilds its own cache.
        bottom.ScreenTone().SetAll(100, 100, 100, 100, 0, 0, 0, 0, true);
        EXPECT_NE(bottom.Colors(), top.Colors());
    }
}

TEST(TVantorBoard, DrawWaverShiftsRowsBySineOfPhase) {
    // The phase counts 256 to a turn, so 64 is the sine's peak, where the shift equals the
    // amplitude, and 192 and -64 are its trough. A period of 1000 is so long against two rows that
    // both get the same shift; a period of 0 draws nothing.
    const struct {
        int phase, period;
        double amplitude;
        int shift; // of every row; 99: nothing drawn
    } cases[] = {
        {0, 1000, 0.0, 0},    {64, 1000, 2.0, 2}, {192, 1000, 2.0, -2},
        {-64, 1000, 2.0, -2}, {64, 0, 2.0, 99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << ", period " << c.period);
        TVantorSheet sheet = NumberedSheet(4, 2);
        TVantorBoard board = MarkedBoard(10, 4);
        board.DrawWaver(5, 2, sheet, sheet.BoundsRect(), 2, 1, 1.0, c.phase, c.period, c.amplitude);
        TVantorBoard expected = MarkedBoard(10, 4);
        if (c.shift != 99) {
            // cx 5 and cy 2 less the half sizes 2 and 1 put the unshifted picture at (3, 1).
            expected.DrawSheet(3 + c.shift, 1, sheet.BoundsRect(), sheet);
        }
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(board.Pixels()[i], expected.Pixels()[i]) << "pixel " << i;
        }
    }
}

TEST(TVantorBoard, DrawWaverZoomsAndClips) {
    TVantorSheet sheet = NumberedSheet(2, 2);
    TVantorBoard waved = MarkedBoard(6, 6), stretched = MarkedBoard(6, 6);
    // Zoom 2 with no wave equals the plain stretch, also when the picture leaves the board.
    for (int cx : {2, 0, 6}) {
        SCOPED_TRACE(cx);
        waved.DrawWaver(cx, 1, sheet, sheet.BoundsRect(), 1, 1, 2.0, 0, 5, 0.0);
        // Half sizes of 1 at zoom 2 reach 2 to each side, so about cy 1 the rows run from -1 to 3
        // and the first is off the board in each case. Both boards keep the earlier pictures, so
        // the comparison covers the draws added up so far.
        stretched.StretchDraw({cx - 2, -1, cx + 2, 3}, sheet, sheet.BoundsRect());
        for (int i = 0; i < 36; ++i) {
            ASSERT_EQ(waved.Pixels()[i], stretched.Pixels()[i]) << "pixel " << i;
        }
    }
}

TEST(TVantorBoard, DrawMaskSetsMaskedPixelsClipped) {
    // The mask rows are 1 0 0 and 1 1 0. Drawn one column to the left, the ones in column 0 are
    // lost and the one at (1, 1) lands on board (0, 1), which is pixel 3 of a board three wide.
    const uint8_t mask[] = {1, 0, 0, 1, 1, 0};
    TVantorBoard board(3, 2);
    board.DrawMask(-1, 0, mask, 3, 2, 0x1234); // column 0 of the mask is off the board
    EXPECT_EQ(std::vector<uint16_t>(board.Pixels().begin(), board.Pixels().end()),
              (std::vector<uint16_t>{0, 0, 0, 0x1234, 0, 0}));
    EXPECT_THROW(board.DrawMask(0, 0, std::span(mask, 5), 3, 2, 1), std::logic_error);
}

TEST(TVantorBoard, CopyBoardOntoItselfOverlapping) {
    TVantorBoard board(1, 4);
    for (int y = 0; y < 4; ++y) {
        board.Row(y)[0] = static_cast<uint16_t>(y + 1);
    }
    // Moving down must not read rows already written: copying from the top would spread the first
    // value, 1 1 1 1. The move up further down has the opposite need, where copying from the
    // bottom would give 3 3 3 3.
    board.CopyBoard(0, 1, {0, 0, 1, 3}, board);
    EXPECT_EQ(std::vector<uint16_t>(board.Pixels().begin(), board.Pixels().end()),
              (std::vector<uint16_t>{1, 1, 2, 3}));
    board.CopyBoard(0, 0, {0, 1, 1, 4}, board);
    EXPECT_EQ(std::vector<uint16_t>(board.Pixels().begin(), board.Pixels().end()),
              (std::vector<uint16_t>{1, 2, 3, 3}));
}
