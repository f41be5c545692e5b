/*
 * Checks the scrolling background picture: loading it with a repeated margin, drawing one cell of
 * it, and moving it with the map or by itself. Most tests call Configure with the map size and
 * scroll settings, then load a generated picture, then set offsets or map scroll and read the
 * result. Offsets count 1/32 pixel of the picture and wrap at its size, while the map scroll
 * counts 1/16 pixel. Pixels carry their position as a palette index, so a test can tell which part
 * of the picture was drawn.
 */
#include "game/LGD_Panorama.h"

#include "engine/AssetLookup.h"
#include "gfx/PictureBuilders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

// Index i shows as red i & 31, green i >> 5.
void SetCodePalette(TVantorSheet& sheet) {
    for (int i = 0; i < 256; ++i) {
        // The two shifts put the parts of the index into the bits that survive conversion to 565
        // colour. Index 200 becomes red 8 << 3 and green 6 << 2, and IndexAt gets back 8 | 6 << 5
        // = 200.
        sheet.SetPaletteEntry(i, static_cast<uint8_t>((i & 31) << 3),
                              static_cast<uint8_t>((i >> 5) << 2), 0);
    }
    sheet.RebuildColors();
}

// Undoes the palette coding: the low five bits of the index come from red, the others from green.
// It works only on pixels drawn with the palette from SetCodePalette.
int IndexAt(const TVantorBoard& board, int x, int y) {
    const uint16_t pixel = board.Row(y)[x];
    return (pixel >> 11) | ((pixel >> 5) & 63) << 5;
}

// A picture whose pixel (x, y) is index (x + 7y) mod 251 + 1, so positions can be told apart.
int PixelCode(int x, int y) {
    // The code runs from 1 to 251, so it fits a byte and never equals 0, the index of a blank
    // picture. One step right adds 1 and one step down adds 7, so small errors along either axis
    // change it.
    return (x + 7 * y) % 251 + 1;
}

TVantorSheet MakePicture(int w, int h) {
    TVantorSheet sheet;
    sheet.SetSize(w, h);
    SetCodePalette(sheet);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            sheet.Row(y)[x] = static_cast<uint8_t>(PixelCode(x, y));
        }
    }
    return sheet;
}

// The default map of 20 by 15 tiles is 320 by 240 pixels, just as large as the board, so it leaves
// no room to scroll.
struct TSettings {
    int mapWidth = 20, mapHeight = 15;
    bool hScroll = false, vScroll = false;
    bool hAuto = false, vAuto = false;
    int hSpeed = 0, vSpeed = 0;
    bool hLoop = false, vLoop = false;
};

class TQorgPanoramaTest : public testing::Test {
protected:
    TQorgPanoramaTest() : FAssets(FDir.Str(), std::string{}), FPanorama(FAssets) {}

    // TQorgPanorama takes the vertical value before the horizontal one in each pair. The many
    // neighbouring bool parameters would let a swapped pair compile, so the tests name their
    // settings through TSettings.
    void Configure(const TSettings& s, const std::string& name = "sky") {
        FPanorama.Configure(name, true, s.mapHeight, s.mapWidth, s.vSpeed, s.hSpeed, true, false,
                            s.vLoop, s.hLoop, s.vAuto, s.hAuto, s.vScroll, s.hScroll);
    }

    // The order of these members matters: the asset lookup is built from the folder's path and the
    // panorama from the lookup, and members are constructed in the order they are declared.
    TTempDir FDir;
    TAssetLookup FAssets;
    TQorgPanorama FPanorama;
    TVantorBoard FBoard{320, 240};
};

// The margin is 16 pixels, one cell, on the right and at the bottom. A picture 10 wide gives a
// sheet 26 wide whose column 25 shows column 5, so the copy has to wrap more than once. The height
// differs from the width to expose swapped axes.
TEST_F(TQorgPanoramaTest, WrapMarginRepeatsThePictureSoEveryPieceIsWhole) {
    for (const int size : {40, 10}) { // 10: narrower than a piece
        SCOPED_TRACE(size);
        Configure({});
        FPanorama.LoadFromPicture(MakePicture(size, size + 3));
        const TVantorSheet& sheet = FPanorama.Sheet();
        ASSERT_EQ(sheet.Width(), size + 16);
        ASSERT_EQ(sheet.Height(), size + 3 + 16);
        for (int y = 0; y < sheet.Height(); ++y) {
            for (int x = 0; x < sheet.Width(); ++x) {
                ASSERT_EQ(sheet.Row(y)[x], PixelCode(x % size, y % (size + 3))) << x << ", " << y;
            }
        }
    }
}

// The source is the whole-pixel offset plus the screen position minus the shake, wrapped to the 64
// by 48 picture. An offset of 351 is 10 whole pixels, and at screen x 16 that gives 26. At screen
// x -10 it gives 54.
TEST_F(TQorgPanoramaTest, DrawsTheCellAtTheOffsetShakeAndScreenPosition) {
    Configure({.hScroll = true, .vScroll = true});
    FPanorama.LoadFromPicture(MakePicture(64, 48));
    const struct {
        int offsetX, offsetY, screenX, screenY, shakeX, shakeY;
        int sourceX, sourceY; // of the cell's top-left pixel
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {32 * 10 + 31, 0, 16, 0, 0, 0, 26, 0}, // offsets are 1/32 pixel, truncated
        {0, 32 * 5, 0, 32, 0, 0, 0, 37},
        {0, 0, -10, -9, 0, 0, 54, 39},          // partly left of and above the screen: wraps
        {0, 0, 16, 16, 3, -2, 13, 18},          // the picture moves with the shake
        {32 * 60, 32 * 40, 0, 0, 0, 0, 60, 40}, // the piece runs into the margin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offsetX << "," << c.offsetY << " at "
                                        << c.screenX << "," << c.screenY);
        FPanorama.SetOffsetX(c.offsetX);
        FPanorama.SetOffsetY(c.offsetY);
        FBoard.Clear();
        // DrawCell takes the vertical shake before the horizontal one, the reverse of the order of
        // the screen position.
        FPanorama.DrawCell(FBoard, c.screenX, c.screenY, c.shakeY, c.shakeX);
        // A pixel 13 columns and 12 rows into the cell, on the board in every case.
        const int dx = 13, dy = 12;
        EXPECT_EQ(IndexAt(FBoard, c.screenX + dx, c.screenY + dy),
                  PixelCode((c.sourceX + dx) % 64, (c.sourceY + dy) % 48));
    }
}

// The picture of 10 by 20 pixels has spans of 320 and 640 units. Negative values must wrap
// upwards, which the % operator alone does not do: -3205 + 11 * 320 = 315 across and -3205 + 6 *
// 640 = 635 down.
TEST_F(TQorgPanoramaTest, KeepsOffsetsInsideThePicture) {
    Configure({});
    FPanorama.LoadFromPicture(MakePicture(10, 20));
    const struct {
        int64_t v;
        int x, y;
    } cases[] = {{0, 0, 0}, {319, 319, 319}, {320, 0, 320}, {-1, 319, 639}, {-3205, 315, 635}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        FPanorama.SetOffsetX(c.v);
        FPanorama.SetOffsetY(c.v);
        EXPECT_EQ(FPanorama.OffsetX(), c.x);
        EXPECT_EQ(FPanorama.OffsetY(), c.y);
    }
}

// The offset is the map's progress times the picture's spare size. Half way across a 640-pixel map
// the view has moved 160 of 320 pixels, so a picture 480 wide moves 80 of its spare 160, which is
// 2560 units. The wide picture could move 480 but is held to the map's range of 160 pixels, or
// 5120 units.
TEST_F(TQorgPanoramaTest, FitsThePictureAcrossTheMapWithoutParallax) {
    const struct {
        const char* what;
        TSettings settings;
        int width, height, scrollX, scrollY;
        int offsetX, offsetY; // 1/32 pixel
    } cases[] = {
        {"screen-wide picture on a screen-sized map", {}, 320, 240, 0, 0, 0, 0},
        {"half way across", {.mapWidth = 40, .mapHeight = 30}, 480, 360, 2560, 1920, 2560, 1920},
        // The picture's right edge shows when the view reaches the map's right edge.
        {"at the far edge", {.mapWidth = 40, .mapHeight = 30}, 480, 360, 5120, 3840, 5120, 3840},
        // A picture wider than the map's range moves by the range only.
        {"wide picture", {.mapWidth = 30, .mapHeight = 15}, 800, 240, 2560, 0, 5120, 0},
        {"picture no wider than the screen", {.mapWidth = 40}, 320, 240, 5120, 0, 0, 0},
        {"parallax axes are not fitted",
         {.mapWidth = 40, .mapHeight = 30, .hScroll = true, .vLoop = true},
         480,
         360,
         2560,
         1920,
         2560,
         1920},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Configure(c.settings);
        FPanorama.SetMapScroll(c.scrollX, c.scrollY);
        FPanorama.LoadFromPicture(MakePicture(c.width, c.height));
        // Unfitted axes keep what they were given.
        if (c.settings.hScroll) {
            FPanorama.SetOffsetX(c.scrollX);
        }
        if (c.settings.vLoop) {
            FPanorama.SetOffsetY(c.scrollY);
        }
        FPanorama.Refit();
        EXPECT_EQ(FPanorama.OffsetX(), c.offsetX);
        EXPECT_EQ(FPanorama.OffsetY(), c.offsetY);
    }
}

// A map step is added to the offset as it is, and since the map counts 1/16 pixel and the picture
// 1/32, the picture moves half as far. Going left from 116 by 200 passes zero and wraps to 84
// units before the end.
TEST_F(TQorgPanoramaTest, FollowsTheMapAtHalfSpeedWithParallax) {
    Configure({.mapWidth = 40, .mapHeight = 30, .hScroll = true});
    FPanorama.LoadFromPicture(MakePicture(480, 360));
    FPanorama.SetOffsetX(100);
    FPanorama.MapScrolledRight(16); // one pixel of the map, half a pixel of the picture
    EXPECT_EQ(FPanorama.OffsetX(), 116);
    FPanorama.MapScrolledLeft(200);
    EXPECT_EQ(FPanorama.OffsetX(), 480 * 32 - 84);
    // The vertical axis without parallax refits to the map's view instead.
    FPanorama.SetMapScroll(0, 3840);
    FPanorama.MapScrolledDown(16);
    EXPECT_EQ(FPanorama.OffsetY(), 120 * 32);
}

// Each frame moves by 2 to the power of the speed's size, against its sign: -2 gives +4 and 3
// gives -8, while 0 stands still. The exponent stops at 24, because shifting by 1000 would be
// undefined.
TEST_F(TQorgPanoramaTest, ScrollsByItselfOnlyWithParallaxAndAutoOn) {
    const struct {
        TSettings settings;
        int dx, dy; // per frame, 1/32 pixel
    } cases[] = {
        {{.hScroll = true, .hAuto = true, .hSpeed = -2}, 4, 0},
        {{.hScroll = true, .hAuto = true, .hSpeed = 3}, -8, 0},
        {{.vScroll = true, .vAuto = true, .vSpeed = -1}, 0, 2},
        {{.vScroll = true, .vAuto = true, .vSpeed = 8}, 0, -256},
        {{.hScroll = false, .hAuto = true, .hSpeed = 2}, 0, 0},
        {{.hScroll = true, .hAuto = false, .hSpeed = 2}, 0, 0},
        {{.hScroll = true, .hAuto = true, .hSpeed = 0}, 0, 0},
        {{.hScroll = true, .hAuto = true, .hSpeed = 1000}, -(1 << 24), 0}, // a broken speed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settings.hSpeed << " / " << c.settings.vSpeed);
        Configure(c.settings);
        FPanorama.LoadFromPicture(MakePicture(1000, 1000));
        FPanorama.SetOffsetX(16000);
        FPanorama.SetOffsetY(16000);
        FPanorama.Update();
        FPanorama.Update();
        // The picture is 1000 pixels wide and high, so 32000 units. Adding the span after the
        // first remainder makes a negative one positive: with the speed of 1000 two frames give
        // -2432, which wraps to 29568.
        const int64_t span = 32000;
        EXPECT_EQ(FPanorama.OffsetX(), ((16000 + 2 * int64_t{c.dx}) % span + span) % span);
        EXPECT_EQ(FPanorama.OffsetY(), ((16000 + 2 * int64_t{c.dy}) % span + span) % span);
    }
}

// The two pictures lie in different folders, which shows where each load looks: Reload reads
// Panorama and ReloadFrame reads Frame. Border exists only as a frame, so a plain Reload of it has
// to throw.
TEST_F(TQorgPanoramaTest, ReloadsFromItsFolderOrBlank) {
    std::vector<uint8_t> pixels(24 * 8, 7);
    const auto png = pictures::MakePng(pictures::IhdrData(24, 8, 8, 3), pictures::TBytes(768, 0x40),
                                       pictures::PlainRows(pixels, 24));
    FDir.Write("Panorama/Sky.png", std::string(png.begin(), png.end()));
    FDir.Write("Frame/Border.png", std::string(png.begin(), png.end()));

    Configure({}, "Sky");
    FPanorama.Reload();
    EXPECT_EQ(FPanorama.Width(), 24);
    EXPECT_EQ(FPanorama.Sheet().Width(), 40);
    // Column 35 and row 20 lie past the 24 by 8 picture, so this reads the wrap margin of a loaded
    // file.
    EXPECT_EQ(FPanorama.Sheet().Row(20)[35], 7);

    Configure({}, "Border");
    FPanorama.ReloadFrame();
    EXPECT_EQ(FPanorama.Height(), 8);
    EXPECT_THROW(FPanorama.Reload(), std::runtime_error); // not in the Panorama folder

    // Enabled without a name: a blank 16x16 picture, drawn as index 0.
    Configure({}, "");
    FPanorama.Reload();
    EXPECT_EQ(FPanorama.Width(), 16);
    EXPECT_EQ(FPanorama.Sheet().Width(), 32);
    // White goes down first so that drawing can be seen: the blank picture overwrites it with 0,
    // and a disabled panorama leaves it standing.
    FBoard.FillRect565(TRect::Bounds(0, 0, 16, 16), 0xFFFF);
    FPanorama.DrawCell(FBoard, 0, 0, 0, 0);
    EXPECT_EQ(FBoard.Row(4)[4], 0);

    // Not enabled: nothing at all.
    FPanorama.Configure("Sky", false, 15, 20, 0, 0, true, false, false, false, false, false, false,
                        false);
    FPanorama.Reload();
    EXPECT_EQ(FPanorama.Width(), 0);
    FBoard.FillRect565(TRect::Bounds(0, 0, 16, 16), 0xFFFF);
    FPanorama.DrawCell(FBoard, 0, 0, 0, 0);
    EXPECT_EQ(FBoard.Row(4)[4], 0xFFFF);
}

} // namespace
