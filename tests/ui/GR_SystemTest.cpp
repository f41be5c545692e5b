/*
 * Checks that the system graphic loads a skin and draws windows, frames, cursors, text and timers
 * from the right places in it. PaintSkin gives the areas of a skin their own palette indices,
 * MakeBmp packs those pixels into a bitmap file, and TSkinRig writes the file to a temporary
 * directory before loading it. The tests draw onto a blank sheet or board and compare single
 * pixels, so an index read back names its source area. A change to the skin's layout has to be
 * made in the painter and in the index helpers together.
 */
#include "ui/GR_System.h"

#include "engine/AssetLookup.h"
#include "gfx/ImageFile.h"
#include "support/TempDir.h"
#include "ui/BuiltinResources.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The size is just large enough for PaintSkin: the tenth colour cell ends at x 159, and the second
// row of colour cells ends at y 79.
constexpr int kW = 160, kH = 80;

// Palette indices of the test skin, one per area so a pixel tells where it came from.
int BackgroundIndex(int x, int y) { // 8 x 8 blocks of 4 x 4 pixels
    // Runs from 30 to 93, below the frame's range. Pixel (20, 20) lies in block (5, 5) and gives
    // 30 + 5 + 40 = 75.
    return 30 + x / 4 + 8 * (y / 4);
}
int FramePieceIndex(int px, int py) { // piece (px, py) of the frame, 8 x 8 each
    // Runs from 100 to 115, with the bottom-right corner piece (3, 3) at 115.
    return 100 + px + 4 * py;
}
int CursorPieceIndex(int frame, int px, int py) {
    // Frame 0 uses 120 to 135 and frame 1 uses 140 to 155, so a pixel also tells which blink frame
    // was drawn.
    return 120 + 20 * frame + px + 4 * py;
}
constexpr int kBackgroundColourIndex = 7;
constexpr int kShadow = 9;
constexpr int kTextColourBase = 160; // colour k paints index 160 + k
constexpr int kTimerDigitBase = 200; // digit d is index 200 + d, the colon 215

std::vector<uint8_t> PaintSkin(int shadow) {
    std::vector<uint8_t> p(kW * kH, 0);
    // There is no bounds check here, so a caller has to keep x below kW and y below kH.
    auto at = [&](int x, int y) -> uint8_t& { return p[y * kW + x]; };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            at(x, y) = static_cast<uint8_t>(BackgroundIndex(x, y));
            at(32 + x, y) = static_cast<uint8_t>(FramePieceIndex(x / 8, y / 8));
            at(64 + x, y) = static_cast<uint8_t>(CursorPieceIndex(0, x / 8, y / 8));
            at(96 + x, y) = static_cast<uint8_t>(CursorPieceIndex(1, x / 8, y / 8));
        }
    }
    // This has to follow the loop above, which has just filled the same pixel with piece (0, 0).
    // BuildWindow is expected to show the background through it.
    at(32, 0) = 0; // a see-through pixel in the top-left frame corner
    // Single pixels at (0, 32) and (16, 32) carry the values that BackgroundColor() and
    // ShadowIndex() are checked against.
    at(0, 32) = kBackgroundColourIndex;
    at(16, 32) = static_cast<uint8_t>(shadow);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 80; ++x) {
            // x runs to 79, so x / 8 gives the digits 0 to 9 in cells 8 pixels wide, from skin x
            // 32 to 111.
            at(32 + x, 32 + y) = static_cast<uint8_t>(kTimerDigitBase + x / 8); // 200 + d
        }
        for (int x = 0; x < 8; ++x) {
            at(112 + x, 32 + y) = 215; // the colon
        }
    }
    for (int k = 0; k < 20; ++k) {
        // Twenty cells of 16 x 16 stand in two rows of ten. Colour 13 has its cell at (48, 64),
        // and its painted block starts at (50, 68); the rest of the cell stays 0.
        const int cx = 16 * (k % 10), cy = 48 + 16 * (k / 10);
        for (int i = 0; i < 12; ++i) {
            for (int j = 0; j < 12; ++j) {
                at(cx + 2 + j, cy + 4 + i) = static_cast<uint8_t>(kTextColourBase + k);
            }
        }
    }
    return p;
}

// An 8-bit bottom-up BMP; palette entry i is (i, 255 - i, i / 2), entry 0 black.
std::string MakeBmp(int width, int height, const std::vector<uint8_t>& pixels) {
    std::string out;
    // BMP fields are little-endian, so the low byte goes first; le32 keeps that order by writing
    // the low half before the high half.
    auto le16 = [&](uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    auto le32 = [&](uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    };
    // Each BMP row is padded to a multiple of 4 bytes: a width of 157 would give 160, while the
    // skin's 160 needs no padding.
    const int stride = (width + 3) & ~3;
    // The pixels start after the 14-byte file header, the 40-byte info header and 256 palette
    // entries of 4 bytes, at byte 1078.
    const uint32_t offset = 14 + 40 + 1024;
    out += "BM";
    le32(offset + stride * height);
    le32(0);
    le32(offset);
    le32(40);
    le32(width);
    le32(height);
    le16(1);
    le16(8);
    le32(0);
    le32(stride * height);
    le32(0);
    le32(0);
    le32(256);
    le32(0);
    for (int i = 0; i < 256; ++i) {
        // Entry 0 is a special case because the formula would make it (0, 255, 0) instead of
        // black.
        const uint8_t r = i == 0 ? 0 : i, g = i == 0 ? 0 : 255 - i, b = i / 2;
        // Palette entries are stored as blue, green, red and a zero byte.
        out += static_cast<char>(b);
        out += static_cast<char>(g);
        out += static_cast<char>(r);
        out += '\0';
    }
    // A positive height in the header means that the bottom row is stored first, hence the loop
    // from the last row up.
    for (int y = height - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(pixels.data()) + y * width, width);
        out.append(stride - width, '\0');
    }
    return out;
}

// The members are built in the order they are declared: the lookup needs the directory's path and
// the graphic needs the lookup, so they can't be reordered.
struct TSkinRig {
    TTempDir dir;
    TAssetLookup lookup{dir.Str(), dir.Str() + "rtp"};
    TQorSystemGraphic graphic{lookup};

    explicit TSkinRig(int shadow = kShadow) {
        // The file has to be on disk before Load looks for "skin" in the System folder.
        dir.Write("System/skin.bmp", MakeBmp(kW, kH, PaintSkin(shadow)));
        graphic.Load("skin", "", "");
    }
};

// The tests count on index 0 in each pixel of a new sheet, since they read 0 as "nothing drawn
// here".
TVantorSheet BlankSheet(int w, int h) {
    TVantorSheet sheet;
    sheet.SetSize(w, h);
    return sheet;
}

} // namespace

TEST(TQorSystemGraphic, LoadsTheSkinAndReadsItsSpecialPixels) {
    TSkinRig rig;
    // Skin pixel (40, 10) is 8 pixels into the frame area, which starts at x 32, so it belongs to
    // piece (1, 1).
    EXPECT_EQ(rig.graphic.System().Row(10)[40], FramePieceIndex(1, 1));
    // The colour follows from palette entry 7 in MakeBmp: 255 - 7 = 248 and 7 / 2 = 3.
    EXPECT_EQ(rig.graphic.BackgroundColor(), (TRgb{7, 248, 3}));
    EXPECT_EQ(rig.graphic.ShadowIndex(), kShadow);
}

TEST(TQorSystemGraphic, MissingFilesRaiseAndEmptyNamesClear) {
    TTempDir dir;
    TAssetLookup lookup(dir.Str(), dir.Str() + "rtp");
    TQorSystemGraphic graphic(lookup);
    // One name at a time is wrong while the others are empty, so each of the three arguments has
    // to raise by itself.
    EXPECT_THROW(graphic.Load("absent", "", ""), std::runtime_error);
    EXPECT_THROW(graphic.Load("", "absent", ""), std::runtime_error);
    EXPECT_THROW(graphic.Load("", "", "absent"), std::runtime_error);
    EXPECT_NO_THROW(graphic.Load("", "", ""));
    // With an empty name the system sheet keeps the full skin size but holds no pixels, so drawing
    // code can still address its areas.
    EXPECT_EQ(graphic.System().Width(), kW);
    EXPECT_TRUE(graphic.System().IsRectEmpty(graphic.System().BoundsRect()));
}

TEST(TQorSystemGraphic, BuildWindowStretchesOrTilesAndFramesOnTop) {
    TSkinRig rig;
    const struct {
        int w, h;
        bool tiled;
        int x, y; // an interior pixel, clear of the frame
    } cases[] = {{64, 48, false, 20, 20},
                 {72, 72, true, 40, 50},
                 {24, 100, false, 12, 50},
                 {300, 20, true, 150, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (c.tiled ? " tiled" : ""));
        rig.graphic.SetTiled(c.tiled);
        TVantorSheet sheet = BlankSheet(c.w, c.h);
        rig.graphic.BuildWindow(sheet, 0, 0, c.w, c.h);
        // Tiling repeats the 32 x 32 background, while stretching scales it to the window. In the
        // 64 x 48 case, pixel (20, 20) comes from (10, 13), index 56; in the tiled 72 x 72 case,
        // (40, 50) comes from (8, 18), index 64.
        const int sx = c.tiled ? c.x % 32 : c.x * 32 / c.w;
        const int sy = c.tiled ? c.y % 32 : c.y * 32 / c.h;
        EXPECT_EQ(sheet.Row(c.y)[c.x], BackgroundIndex(sx, sy));
        // Corners last; the corner's index-0 pixel lets the background show.
        EXPECT_EQ(sheet.Row(0)[0], BackgroundIndex(0, 0));
        EXPECT_EQ(sheet.Row(0)[1], FramePieceIndex(0, 0));
        EXPECT_EQ(sheet.Row(c.h - 1)[c.w - 1], FramePieceIndex(3, 3));
        EXPECT_EQ(sheet.Row(c.h - 8)[0], FramePieceIndex(0, 3));
    }
}

TEST(TQorSystemGraphic, FrameEdgesAlternateAndEndInTheCorners) {
    TSkinRig rig;
    const struct {
        int w;
        // Between the corners the edge alternates pieces 2 and 1, beginning with 2. Width 40 has
        // room for three of them; width 16 has room for the corners alone.
        std::vector<int> topRow; // frame piece column per x, from the left
    } cases[] = {
        {40, {0, 2, 1, 2, 3}}, // pieces 48, 40, 48 between the corners
        {20, {0, 2, 3}},       // the right corner covers the last piece from x 12
        {16, {0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.w);
        TVantorSheet sheet = BlankSheet(c.w, 24);
        rig.graphic.BuildFrame(sheet, 0, 0, c.w, 24);
        // Starts at 1 because pixel (0, 0) of the corner is see-through.
        for (int x = 1; x < c.w; ++x) {
            // The last 8 pixels belong to the right corner whatever the width. For width 20, x 11
            // is still in block 1, but x 12 already takes the last entry.
            const int block = x >= c.w - 8 ? static_cast<int>(c.topRow.size()) - 1 : x / 8;
            EXPECT_EQ(sheet.Row(0)[x], FramePieceIndex(c.topRow[block], 0)) << "x " << x;
        }
        EXPECT_EQ(sheet.Row(8)[0], FramePieceIndex(0, 2)); // left edge, k = 1: (32, 16)
        EXPECT_EQ(sheet.Row(8)[c.w - 1], FramePieceIndex(3, 2));
        // At width 16 the two side edges meet, so there is no inside pixel to look at.
        if (c.w >= 20) {
            EXPECT_EQ(sheet.Row(12)[9], 0) << "the frame leaves the inside alone";
        }
    }
    TVantorSheet tiny = BlankSheet(7, 7);
    rig.graphic.BuildWindow(tiny, 0, 0, 7, 7);
    EXPECT_EQ(tiny.Row(0)[1], BackgroundIndex(1 * 32 / 7, 0)) << "no frame below 8 pixels";
}

TEST(TQorSystemGraphic, CursorUsesItsFramesPiecesAndClipsToTheSheet) {
    TSkinRig rig;
    const struct {
        TRect rect;
        int frame;
    } cases[] = {{TRect::Bounds(4, 8, 40, 32), 0},
                 {TRect::Bounds(4, 8, 40, 32), 1},
                 {TRect::Bounds(-12, -20, 40, 32), 0},
                 {TRect::Bounds(40, 30, 40, 32), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.Left << "," << c.rect.Top << " f" << c.frame);
        TVantorSheet sheet = BlankSheet(64, 48);
        rig.graphic.DrawCursor(sheet, c.rect, c.frame);
        // dx and dy count from the cursor's corner. Points off the sheet are skipped, since
        // reading them would leave the row: for the rect at (40, 30), (16, 16) lands on (56, 46)
        // and is checked, while (39, 0) lands on x 79 and isn't.
        auto expect = [&](int dx, int dy, int px, int py) {
            const int x = c.rect.Left + dx, y = c.rect.Top + dy;
            if (x >= 0 && y >= 0 && x < 64 && y < 48) {
                EXPECT_EQ(sheet.Row(y)[x], CursorPieceIndex(c.frame, px, py))
                    << "at " << dx << "," << dy;
            }
        };
        expect(0, 0, 0, 0);
        expect(8, 0, 2, 0);   // m = 1: the odd piece
        expect(16, 0, 1, 0);  // m = 2
        expect(39, 0, 3, 0);  // corner
        expect(8, 8, 2, 2);   // interior k = 1, m = 1
        expect(16, 16, 1, 1); // interior k = 2, m = 2
        expect(0, 31, 0, 3);
    }
    TVantorSheet sheet = BlankSheet(32, 32);
    rig.graphic.DrawCursor(sheet, TRect::Bounds(0, 0, 7, 20), 0);
    EXPECT_TRUE(sheet.IsRectEmpty(sheet.BoundsRect())) << "narrower than 8: nothing";
}

TEST(TQorSystemGraphic, TextAdvancesByBytesWithNarrowSpacesAndExtraGlyphs) {
    TSkinRig rig;
    const struct {
        std::string text;
        // One byte advances by 6, a two-byte character or an extra glyph by 12, and the narrow
        // space by 3. The split literals are needed because a hex escape would swallow a following
        // "A" or "B" as another digit.
        int advance;
    } cases[] = {
        {"A", 6},
        {"\xB0\xA1", 12}, // 가
        {"A\x01"
         "B",
         15},        // a narrow space is 3 pixels
        {"$A", 12},  // one extra glyph
        {"$$", 6},   // one dollar sign
        {"$1", 12},  // "$" then "1"
        {"$", 6},    // "$" at the end
        {"\xB0", 6}, // a lead byte cut off at the end reads as a space
        {"\xB0\x20"
         "A",
         18},             // a lead byte without a trail byte, then two characters
        {"\x8C\x63", 12}, // a character outside KS X 1001
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "text of " << c.text.size() << " bytes");
        TVantorSheet sheet = BlankSheet(200, 16);
        // DrawText returns the x after the text, not its width, which is why the start of 10 is
        // added.
        EXPECT_EQ(rig.graphic.DrawText(sheet, 10, 0, 0, c.text), 10 + c.advance);
    }
}

TEST(TQorSystemGraphic, TextNeverReadsPastItsEnd) {
    TSkinRig rig;
    // The trail byte does lie in memory just after the view. Code that ignored the view's length
    // would find a whole character and return 12, not 6.
    const char bytes[] = "\xB0\xA1"; // 가, of which the view holds only the lead byte
    TVantorSheet sheet = BlankSheet(40, 16);
    EXPECT_EQ(rig.graphic.DrawText(sheet, 0, 0, 0, std::string_view(bytes, 1)), 6);
    EXPECT_TRUE(sheet.IsRectEmpty(sheet.BoundsRect()));
}

TEST(TQorSystemGraphic, GlyphPixelsTakeTheColourCellAndTheShadowSitsBelowRight) {
    const struct {
        // Colours outside 0 to 19 wrap around: 20 becomes 0 and -1 becomes 19.
        int colour, expected;
    } colours[] = {{0, 0}, {3, 3}, {9, 9}, {10, 10}, {19, 19}, {20, 0}, {-1, 19}};
    for (int shadow : {kShadow, 0}) {
        TSkinRig rig(shadow);
        for (const auto& c : colours) {
            SCOPED_TRACE(testing::Message() << "colour " << c.colour << " shadow " << shadow);
            TVantorSheet sheet = BlankSheet(40, 16);
            rig.graphic.DrawText(sheet, 0, 0, c.colour, "$A");
            // The key cap of "$A": outline from (1, 0) to (9, 0) and down the right at x 10.
            const TGlyph& glyph = rig.graphic.ExtraGlyph('A');
            // Bit n of a glyph row is column n. These checks pin down the glyph's shape first, so
            // that a changed picture fails here and not as a drawing error.
            ASSERT_TRUE(glyph.Rows[0] & (1u << 1));
            ASSERT_TRUE(glyph.Rows[1] & (1u << 10));
            ASSERT_FALSE(glyph.Rows[1] & (1u << 11));
            // Glyph row 0 lands on sheet row 2.
            EXPECT_EQ(sheet.Row(2)[1], kTextColourBase + c.expected);
            // Glyph pixel (10, 1) is drawn at (10, 3), and its shadow one pixel right and one
            // down, at (11, 4).
            EXPECT_EQ(sheet.Row(1 + 3)[10 + 1], shadow) << "shadow of (10, 1)";
            EXPECT_EQ(sheet.Row(0)[0], 0) << "nothing above the glyph";
        }
    }
}

TEST(TQorSystemGraphic, TextStopsSixPixelsBeforeTheEdgeExceptFullWidthStops) {
    TSkinRig rig;
    // Without these glyphs nothing would be drawn at any x, and the cases that expect pixels would
    // fail for the wrong reason.
    if (rig.graphic.Font().Glyph(0xA1A3).Empty() || rig.graphic.Font().Glyph(0xB0A1).Empty()) {
        GTEST_SKIP() << "no Korean font installed";
    }
    // Width 60: the limit is 48 for one byte and 42 for two.
    const struct {
        int x;
        std::string text;
        // The start must lie below width - advance - 6: 60 - 6 - 6 = 48 for one byte and 60 - 12 -
        // 6 = 42 for two. The full-width stops may also start exactly on 42, and "$A" counts as
        // two bytes.
        bool drawn;
    } cases[] = {
        {47, "A", true},         {48, "A", false},       {41, "\xB0\xA1", true},
        {42, "\xB0\xA1", false}, {42, "\xA1\xA3", true}, // 。 at exactly the limit
        {42, "\xA1\xA2", true},  {42, "\xA3\xAC", true}, {42, "\xA3\xAE", true},
        {43, "\xA1\xA3", false}, {42, "$A", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", " << c.text.size() << " bytes");
        TVantorSheet sheet = BlankSheet(60, 16);
        rig.graphic.DrawText(sheet, c.x, 0, 0, c.text);
        EXPECT_EQ(!sheet.IsRectEmpty(sheet.BoundsRect()), c.drawn);
    }
}

TEST(TQorSystemGraphic, TimerShowsMinutesAndSecondsWithABlinkingColon) {
    TSkinRig rig;
    const auto& colours = rig.graphic.System().Colors();
    const struct {
        int frames;
        int digits[4];
        // The colon shows in the second half of each 60-frame second. 45270 frames are 754 seconds
        // and 30 frames, which gives 12:34 with the colon; one frame less hides it.
        bool colon;
    } cases[] = {{(12 * 60 + 34) * 60 + 30, {1, 2, 3, 4}, true},
                 {(12 * 60 + 34) * 60 + 29, {1, 2, 3, 4}, false},
                 {59, {0, 0, 0, 0}, true},
                 {(5 * 60 + 7) * 60, {0, 5, 0, 7}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames");
        TVantorBoard board(80, 20);
        rig.graphic.DrawTimer(board, 10, 2, c.frames);
        // Cells are 8 pixels wide from x 10. The gap between 18 and 34 leaves 26 to 33 for the
        // colon, which x 29 samples.
        const int places[4] = {10, 18, 34, 42};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(board.Row(5)[places[i] + 3], colours[kTimerDigitBase + c.digits[i]]);
        }
        EXPECT_EQ(board.Row(5)[29], c.colon ? colours[215] : 0);
    }
}

TEST(TQorSystemGraphic, BuiltInPicturesDecode) {
    const TVantorBitmap glyphs = LoadImageMemory(BuiltinResource("EXFONT"));
    // 156 x 48 has room for 52 areas of 12 x 12, as many as there are letters below.
    EXPECT_EQ(glyphs.Width, 156);
    EXPECT_EQ(glyphs.Height, 48);
    EXPECT_EQ(glyphs.BitCount, 8);
    const TVantorBitmap logo = LoadImageMemory(BuiltinResource("LOGO1"));
    EXPECT_EQ(logo.Width, 320);
    EXPECT_EQ(logo.Height, 240);
    EXPECT_EQ(logo.BitCount, 8);
    // An unknown resource name gives an empty result and doesn't raise.
    EXPECT_TRUE(BuiltinResource("LOGO2").empty());

    // Every letter has a glyph of its own.
    TTempDir dir;
    TAssetLookup lookup(dir.Str(), dir.Str() + "rtp");
    // No Load call follows: the extra glyphs have to be there as soon as the graphic is built.
    TQorSystemGraphic graphic(lookup);
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (size_t i = 0; i < letters.size(); ++i) {
        EXPECT_FALSE(graphic.ExtraGlyph(letters[i]).Empty()) << letters[i];
        // Comparing with the earlier letters alone covers each pair once.
        for (size_t j = 0; j < i; ++j) {
            EXPECT_NE(graphic.ExtraGlyph(letters[i]).Rows, graphic.ExtraGlyph(letters[j]).Rows)
                << letters[i] << " and " << letters[j];
        }
    }
}
