/*
 * Tests the fifty picture slots: showing, moving, effects, following the map's scroll, drawing and
 * saving. The fixture writes three 4x4 pictures to a temporary folder. A test fills a slot through
 * TPictureShow, changes it through TPictureMove and advances it with Update or UpdateAll, since
 * MoveTo only sets targets for values that change over time. Results are read either from the
 * slot's getters or as pixels on a small green board, where red, blue and green tell the picture's
 * halves and the background apart.
 */
#include "game/LGD_Picture.h"

#include "engine/AssetLookup.h"
#include "gfx/PictureBuilders.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

constexpr uint16_t kRed = 0xF800;
constexpr uint16_t kBlue = 0x001F;
constexpr uint16_t kGreen = 0x07E0; // the board's background in the pixel checks

// Palette: 1 red, 2 blue (0 black).
TBytes Palette() {
    TBytes palette(768, 0);
    // Three bytes make an entry, so index 3 is the red of entry 1 and index 8 the blue of entry 2.
    // 248 is 31 * 8, which becomes the full 31 of a five-bit channel and thus exactly kRed or
    // kBlue.
    palette[3] = 248;
    palette[8] = 248;
    return palette;
}

// The board's blend of a colour drawn with opacity (0..254) over another.
uint16_t Blend(uint16_t source, uint16_t dest, int opacity) {
    // The two weights add up to 257, yet a channel can't overflow: 63 * 257 / 256 is still 63. For
    // blue over green at opacity 128 the weights are 129 and 128, so blue is 31 * 129 / 256 = 15
    // and green 63 * 128 / 256 = 31.
    const unsigned t = static_cast<unsigned>(opacity) + 1, u = 256 - static_cast<unsigned>(opacity);
    const auto channel = [&](int shift, unsigned mask) {
        // The division comes before the shift, so the fraction is cut off inside the channel and
        // can't spill into the one below.
        return (((source >> shift) & mask) * t + ((dest >> shift) & mask) * u) / 256 << shift;
    };
    return static_cast<uint16_t>(channel(11, 31) | channel(5, 63) | channel(0, 31));
}

class TQorgPictureTest : public testing::Test {
protected:
    TQorgPictureTest() : FAssets(FDir.Str(), std::string{}), FPictures(FAssets) {
        // "box": the top half red, the bottom half blue, a 0 in two corners.
        const TBytes box{0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 0};
        FDir.Write("Picture/box.xyz", ToString(pictures::MakeXyz(4, 4, Palette(), box)));
        // "sides": the left half red, the right half blue.
        const TBytes sides{1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2};
        FDir.Write("Picture/sides.xyz", ToString(pictures::MakeXyz(4, 4, Palette(), sides)));
        const TBytes blue(16, 2);
        FDir.Write("Picture/blue.xyz", ToString(pictures::MakeXyz(4, 4, Palette(), blue)));
    }

    static std::string ToString(const TBytes& bytes) { return {bytes.begin(), bytes.end()}; }

    // The position is the picture's centre: a 4x4 picture at the default (8, 8) covers columns and
    // rows 6 to 9.
    static TPictureShow Picture(const std::string& name, double x = 8, double y = 8) {
        TPictureShow show;
        show.Name = name;
        show.X = x;
        show.Y = y;
        return show;
    }

    // A 16x16 green board with everything drawn on it.
    TVantorBoard Drawn(const TScreenFlash& flash = {}) {
        TVantorBoard board(16, 16);
        board.FillRect565({0, 0, 16, 16}, kGreen);
        FPictures.DrawAll(board, 0, 0, flash);
        return board;
    }

    TBytes Save() const {
        TCatalogWriter writer;
        FPictures.SaveToStream(writer);
        return writer.Bytes();
    }

    TTempDir FDir;
    TAssetLookup FAssets;
    TQorgPicture FPictures;
};

TEST_F(TQorgPictureTest, MovesEveryValueLinearlyToItsTarget) {
    TQorgPictureItem& item = FPictures.ItemAt(4);
    item.Show(Picture("box", 10, 20));
    TPictureMove move;
    move.X = 70;
    move.Y = 80;
    move.Frames = 6;
    move.Zoom = 40;
    move.Top = 60;
    move.Bottom = 30;
    move.Red = 0;
    move.Gray = 50;
    item.MoveTo(move);
    // Two updates more than the move has frames, to show that nothing overshoots. At update 3 half
    // the way is done: X is 40, zoom 70 and red 50. Green was not given in the move and stays at
    // 100.
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE(testing::Message() << "update " << k);
        FPictures.UpdateAll();
        const double f = std::min(k, 6) / 6.0;
        EXPECT_EQ(item.MoveFrames(), std::max(6 - k, 0));
        EXPECT_NEAR(item.X(), 10 + 60 * f, 1e-9);
        EXPECT_NEAR(item.Y(), 20 + 60 * f, 1e-9);
        EXPECT_NEAR(item.Zoom(), 100 - 60 * f, 1e-9);
        EXPECT_NEAR(item.TopTransparency(), 60 * f, 1e-9);
        EXPECT_NEAR(item.BottomTransparency(), 30 * f, 1e-9);
        EXPECT_NEAR(item.Red(), 100 - 100 * f, 1e-9);
        EXPECT_NEAR(item.Gray(), 100 - 50 * f, 1e-9);
        EXPECT_EQ(item.Green(), 100);
    }
    // Compared exactly, unlike the steps above: the last frame must land on the target without any
    // rounding error left over.
    EXPECT_EQ(item.X(), 70);
    EXPECT_EQ(item.Red(), 0);
}

TEST_F(TQorgPictureTest, AMoveWithoutFramesArrivesOnTheNextUpdate) {
    for (const int frames : {0, -6}) { // below 0: data the editor would not write
        SCOPED_TRACE(testing::Message() << "frames " << frames);
        TQorgPictureItem& item = FPictures.ItemAt(1);
        item.Show(Picture("box", 10, 20));
        TPictureMove move;
        move.X = 30;
        move.Y = 40;
        move.Frames = frames;
        move.Zoom = 50;
        item.MoveTo(move);
        item.Update();
        EXPECT_EQ(item.X(), 30);
        EXPECT_EQ(item.Y(), 40);
        EXPECT_EQ(item.Zoom(), 50);
    }
}

TEST_F(TQorgPictureTest, APictureOnTheMapKeepsWhatAnEarlierMoveHasNotCovered) {
    // After two of four frames X is 150, with 50 still to go to 200. On the map that rest is added
    // to the new target, 100 + 50 = 150; off the map the target is plainly 100. Y had nothing left
    // to cover, so its target is 50 in both cases.
    const struct {
        bool scrolls;
        double targetX, targetY;
    } cases[] = {{true, 150, 50}, {false, 100, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scrolls with the map " << c.scrolls);
        TQorgPictureItem& item = FPictures.ItemAt(1);
        TPictureShow show = Picture("box", 100, 100);
        show.ScrollsWithMap = c.scrolls;
        item.Show(show);
        TPictureMove move;
        move.X = 200;
        move.Y = 100;
        move.Frames = 4;
        item.MoveTo(move);
        item.Update();
        item.Update();
        ASSERT_EQ(item.X(), 150);
        move.X = 100;
        move.Y = 50;
        move.Frames = 0;
        item.MoveTo(move);
        EXPECT_EQ(item.TargetX(), c.targetX);
        EXPECT_EQ(item.TargetY(), c.targetY);
        EXPECT_EQ(item.BaseX(), c.scrolls ? 150 : 100);
        item.Update();
        EXPECT_EQ(item.X(), c.targetX);
    }
}

TEST_F(TQorgPictureTest, PicturesOnTheMapFollowItsScroll) {
    TPictureShow onMap = Picture("box", 100, 100);
    onMap.ScrollsWithMap = true;
    FPictures.ItemAt(1).Show(onMap);
    FPictures.ItemAt(2).Show(Picture("box", 100, 100));
    // The rows build on each other and must stay in this order. 16 scroll units are one pixel, and
    // the picture moves against the scroll: 32 right gives 100 - 2 = 98, 8 down gives 99.5, 64
    // left gives 98 + 4 = 102, 24 up gives 101. Base and target shift along, so a move in progress
    // would not drift.
    const struct {
        void (TQorgPicture::*scroll)(int);
        int d;
        double x, y; // of the picture on the map afterwards
    } cases[] = {
        {&TQorgPicture::MapScrolledRight, 32, 98, 100},
        {&TQorgPicture::MapScrolledDown, 8, 98, 99.5},
        {&TQorgPicture::MapScrolledLeft, 64, 102, 99.5},
        {&TQorgPicture::MapScrolledUp, 24, 102, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.d);
        (FPictures.*c.scroll)(c.d);
        const TQorgPictureItem& item = FPictures.ItemAt(1);
        EXPECT_EQ(item.X(), c.x);
        EXPECT_EQ(item.Y(), c.y);
        EXPECT_EQ(item.BaseX(), c.x);
        EXPECT_EQ(item.TargetY(), c.y);
        EXPECT_EQ(FPictures.ItemAt(2).X(), 100);
        EXPECT_EQ(FPictures.ItemAt(2).Y(), 100);
    }
}

TEST_F(TQorgPictureTest, RotationToldToStopFinishesItsTurnAtTheStartingAngle) {
    // Five updates at power 8 give the angle 40. Without frames, (256 - 40) / 8 = 27 updates
    // complete the turn. With 60 frames, update 27 also reaches the start, but 33 frames are left,
    // so another turn of 32 follows and ends at 59.
    const struct {
        int moveFrames;
        int stopsAfter; // updates after the move until the angle is back at 0
    } cases[] = {
        {0, 27},  // from 40 in steps of 8 to 256
        {60, 59}, // a turn takes 32 frames, so it keeps turning while more than 32 are left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "move frames " << c.moveFrames);
        TQorgPictureItem& item = FPictures.ItemAt(1);
        TPictureShow show = Picture("box");
        show.Effect = kPictureEffectRotation;
        show.Power = 8;
        item.Show(show);
        for (int k = 0; k < 5; ++k) {
            item.Update();
        }
        ASSERT_EQ(item.Angle(), 40);
        TPictureMove move;
        move.X = 8;
        move.Y = 8;
        move.Frames = c.moveFrames;
        item.MoveTo(move);
        // The effect already reads as none while the picture is still turning; the remaining turn
        // is followed through Angle alone.
        EXPECT_EQ(item.Effect(), kPictureEffectNone);
        int stoppedAt = 0;
        for (int k = 1; k <= 120; ++k) {
            item.Update();
            if (item.Angle() == 0 && stoppedAt == 0) {
                stoppedAt = k;
            }
            // Once back at 0 the angle must stay there, up to update 120.
            if (stoppedAt != 0) {
                EXPECT_EQ(item.Angle(), 0) << "update " << k;
            }
        }
        EXPECT_EQ(stoppedAt, c.stopsAfter);
    }
}

TEST_F(TQorgPictureTest, EffectPowerMovesOrChangesAsTheMoveSays) {
    TQorgPictureItem& item = FPictures.ItemAt(1);
    TPictureShow show = Picture("box");
    show.Effect = kPictureEffectRotation;
    show.Power = 8;
    item.Show(show);
    TPictureMove move;
    move.Frames = 4;
    move.Effect = kPictureEffectRotation;
    move.Power = 16;
    item.MoveTo(move);
    double angle = 0;
    // The power grows by (16 - 8) / 4 = 2 an update and changes before it is applied, so the steps
    // are 10, 12, 14 and 16 and the angle ends at 52.
    for (int k = 1; k <= 4; ++k) {
        item.Update();
        angle += 8 + 2 * k;
        EXPECT_EQ(item.EffectPower(), 8 + 2 * k);
        EXPECT_EQ(item.Angle(), angle);
    }

    // A different effect replaces the rotation at once, at the given power.
    move.Effect = kPictureEffectWave;
    move.Power = 3;
    item.MoveTo(move);
    EXPECT_EQ(item.Effect(), kPictureEffectWave);
    EXPECT_EQ(item.EffectPower(), 3);

    // The wave told to stop dies down over the move; its phase keeps running.
    move.Effect = kPictureEffectNone;
    move.Frames = 3;
    item.MoveTo(move);
    // Unlike a rotation, a stopped wave keeps its effect and loses its power evenly: 2, 1, 0,
    // while the phase goes on by 8 an update.
    EXPECT_EQ(item.TargetPower(), 0);
    for (int k = 1; k <= 3; ++k) {
        item.Update();
        EXPECT_EQ(item.EffectPower(), 3 - k);
        EXPECT_EQ(item.WavePhase(), 8 * k);
    }
    EXPECT_EQ(item.Effect(), kPictureEffectWave);

    // A picture shown without effect has no power, whatever the command gave.
    show.Effect = kPictureEffectNone;
    show.Power = 9;
    item.Show(show);
    EXPECT_EQ(item.EffectPower(), 0);
}

TEST_F(TQorgPictureTest, DrawsWithItsToneTransparenciesAndTheScreenFlash) {
    // Pixels: (7, 6) upper half (red), (7, 9) lower half (blue), (6, 6) and (9, 9) index 0.
    const struct {
        const char* name;
        bool colorKey;
        int top, bottom, red;
        TScreenFlash flash;
        uint16_t upper, lower, corner;
    } cases[] = {
        {"opaque", false, 0, 70, 100, {}, kRed, kBlue, 0x0000},
        {"half transparent, toned",
         false,
         50,
         0,
         50,
         {},
         Blend(15 << 11, kGreen, 128),
         Blend(kBlue, kGreen, 128),
         Blend(0, kGreen, 128)},
        // 13 percent: 221.85, rounded to 222 (not cut to 221)
        {"colour key, lower half", true, 0, 13, 100, {}, kRed, Blend(kBlue, kGreen, 222), kGreen},
        {"colour key, upper half gone", true, 100, 0, 100, {}, kGreen, kBlue, kGreen},
        {"flash",
         false,
         0,
         0,
         100,
         {31, 31, 31, 16},
         (31 << 11) | (31 << 5) | 15,
         (15 << 11) | (31 << 5) | 31,
         (15 << 11) | (31 << 5) | 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPictureShow show = Picture("box");
        show.ColorKey = c.colorKey;
        show.Top = c.top;
        show.Bottom = c.bottom;
        show.Red = c.red;
        FPictures.ItemAt(5).Show(show);
        // Of the rows only the last passes a flash. It mixes about half white into the picture:
        // channels at 0 rise to 15, 31 and 15, while a full red or blue stays at 31.
        const TVantorBoard board = Drawn(c.flash);
        EXPECT_EQ(board.Row(6)[7], c.upper);
        EXPECT_EQ(board.Row(9)[7], c.lower);
        EXPECT_EQ(board.Row(6)[6], c.corner);
        EXPECT_EQ(board.Row(9)[9], c.corner);
        EXPECT_EQ(board.Row(5)[7], kGreen); // the picture is 4x4 around (8, 8)
        EXPECT_EQ(board.Row(10)[7], kGreen);
    }
}

TEST_F(TQorgPictureTest, DrawsRotatedZoomedAndShaken) {
    // A full turn is 256, so power 64 turns the picture a quarter at each update, and two updates
    // make a half turn. Zoom 200 makes it 8x8 around (8, 8), columns 4 to 11, with 3 and 12 still
    // background. A shake of 3 moves the columns 6 to 9 to 9 to 12.
    const struct {
        const char* name;
        int effect, power, updates, zoom, shakeX;
        std::vector<std::tuple<int, int, uint16_t>> pixels;
    } cases[] = {
        {"upright", kPictureEffectNone, 0, 0, 100, 0, {{6, 7, kRed}, {9, 7, kBlue}}},
        // A quarter turn clockwise puts the left half on top.
        {"quarter turn",
         kPictureEffectRotation,
         64,
         1,
         100,
         0,
         {{7, 6, kRed}, {9, 6, kRed}, {7, 9, kBlue}, {10, 9, kBlue}}},
        {"half turn", kPictureEffectRotation, 64, 2, 100, 0, {{7, 7, kBlue}, {10, 7, kRed}}},
        {"double size",
         kPictureEffectNone,
         0,
         0,
         200,
         0,
         {{4, 4, kRed}, {11, 11, kBlue}, {3, 4, kGreen}, {12, 11, kGreen}}},
        {"shaken", kPictureEffectNone, 0, 0, 100, 3, {{9, 7, kRed}, {12, 7, kBlue}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPictureShow show = Picture("sides");
        show.Effect = c.effect;
        show.Power = c.power;
        show.Zoom = c.zoom;
        TQorgPictureItem& item = FPictures.ItemAt(1);
        item.Show(show);
        for (int k = 0; k < c.updates; ++k) {
            item.Update();
        }
        TVantorBoard board(16, 16);
        board.FillRect565({0, 0, 16, 16}, kGreen);
        FPictures.DrawAll(board, c.shakeX, 0, {});
        for (const auto& [x, y, colour] : c.pixels) {
            EXPECT_EQ(board.Row(y)[x], colour) << x << ", " << y;
        }
    }
}

TEST_F(TQorgPictureTest, ColourKeyHalvesTurnWithThePicture) {
    // A quarter turn clockwise carries the upper half (red) to the right, the lower to the left.
    const struct {
        int bottom;
        uint16_t left; // where the lower half lands
    } cases[] = {{0, kBlue}, {100, kGreen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bottom transparency " << c.bottom);
        TPictureShow show = Picture("box");
        show.ColorKey = true;
        show.Bottom = c.bottom;
        show.Effect = kPictureEffectRotation;
        show.Power = 64;
        TQorgPictureItem& item = FPictures.ItemAt(1);
        item.Show(show);
        item.Update();
        const TVantorBoard board = Drawn();
        // The turned picture covers columns 7 to 10, one further right than the upright one, hence
        // the lower half at 7 and 8 and the upper at 9 and 10.
        for (const int y : {7, 8}) {
            EXPECT_EQ(board.Row(y)[7], c.left) << y;
            EXPECT_EQ(board.Row(y)[8], c.left) << y;
            EXPECT_EQ(board.Row(y)[9], kRed) << y;
            EXPECT_EQ(board.Row(y)[10], kRed) << y;
        }
    }
}

TEST_F(TQorgPictureTest, HigherSlotsCoverLowerOnes) {
    FPictures.ItemAt(2).Show(Picture("box"));
    FPictures.ItemAt(9).Show(Picture("blue"));
    EXPECT_EQ(Drawn().Row(6)[7], kBlue);
    // Erasing the upper slot brings the lower one back, since the board is drawn afresh from the
    // slots for every check.
    FPictures.ItemAt(9).Erase();
    EXPECT_EQ(Drawn().Row(6)[7], kRed);
    FPictures.EraseAll();
    EXPECT_EQ(Drawn().Row(6)[7], kGreen);
    EXPECT_TRUE(FPictures.ItemAt(2).Name().empty());
}

TEST_F(TQorgPictureTest, AMissingPictureFileShowsNothing) {
    TQorgPictureItem& item = FPictures.ItemAt(3);
    item.Show(Picture("box"));
    ASSERT_TRUE(item.HasImage());
    // Shown again with a name that has no file: no error, and nothing left of the old image.
    EXPECT_NO_THROW(item.Show(Picture("nowhere")));
    EXPECT_FALSE(item.HasImage());
    EXPECT_EQ(item.Name(), "nowhere");
    const TVantorBoard board = Drawn();
    for (const uint16_t pixel : board.Pixels()) {
        ASSERT_EQ(pixel, kGreen);
    }
}

TEST_F(TQorgPictureTest, SlotsOutsideOneToFiftyAreAnInternalError) {
    // Slots count from 1, so 0 is as wrong as 51. ItemAt throws for them, while Find, used further
    // down, returns null for an unknown id.
    for (const int slot : {0, 51, -1, 1000}) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        try {
            FPictures.ItemAt(slot);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "LGD_Picture");
        }
    }
    EXPECT_EQ(FPictures.ItemAt(1).Id(), 1);
    EXPECT_EQ(FPictures.ItemAt(50).Id(), 50);
    EXPECT_EQ(FPictures.Count(), 50);
}

TEST_F(TQorgPictureTest, SavesAllFiftySlotsAndLoadsTheirImagesBack) {
    // The braces make a list of one byte with the value 50, not fifty bytes. It is the slot count;
    // each empty slot then adds its id and a closing 0, which makes 1 + 50 * 2 = 101 bytes.
    TBytes empty{50};
    for (uint8_t id = 1; id <= 50; ++id) {
        empty.push_back(id);
        empty.push_back(0);
    }
    EXPECT_EQ(Save(), empty);

    TPictureShow show = Picture("box", 7.5, 8);
    show.ColorKey = true;
    show.Bottom = 40;
    show.Red = 60;
    FPictures.ItemAt(3).Show(show);
    TPictureMove move;
    move.X = 20;
    move.Frames = 10;
    move.Effect = kPictureEffectWave;
    move.Power = 2;
    FPictures.ItemAt(3).MoveTo(move);
    // One of ten frames has run, so the record is taken in the middle of a move, with fractional
    // positions and a wave still gaining power.
    FPictures.UpdateAll();
    const TBytes bytes = Save();
    const TVantorBoard before = Drawn();

    TQorgPicture loaded(FAssets);
    TCatalogReader reader(bytes, "Save01.lsd");
    loaded.LoadFromStream(reader);
    EXPECT_EQ(loaded.Count(), 50);
    TCatalogWriter again;
    loaded.SaveToStream(again);
    // The same bytes after loading show that no value was lost or rounded. The pixel comparison
    // below adds that the image was found again by its name.
    EXPECT_EQ(again.Bytes(), bytes);
    EXPECT_TRUE(loaded.ItemAt(3).HasImage());
    TVantorBoard after(16, 16);
    after.FillRect565({0, 0, 16, 16}, kGreen);
    loaded.DrawAll(after, 0, 0, {});
    EXPECT_TRUE(std::ranges::equal(after.Pixels(), before.Pixels()));
}

TEST_F(TQorgPictureTest, StoredRecordsOfOtherSlotsAreReadPast) {
    // The id is written separately in front of the record, so one item can supply all three. Slot
    // 2 comes after 77, so it only loads correctly if the unknown record is read to its end, and
    // the list must not grow past 50.
    TQorgPictureItem stored(0, FAssets);
    stored.Show(Picture("box"));
    TCatalogWriter writer;
    writer.WriteCompressedInteger(3);
    for (const int32_t id : {77, 2, 0}) {
        writer.WriteCompressedInteger(id);
        stored.SaveToStream(writer);
    }
    TCatalogReader reader(writer.Bytes(), "Save01.lsd");
    FPictures.LoadFromStream(reader);
    EXPECT_EQ(FPictures.Count(), 50);
    EXPECT_EQ(FPictures.Find(77), nullptr);
    EXPECT_EQ(FPictures.Find(0), nullptr);
    EXPECT_EQ(FPictures.ItemAt(2).Name(), "box");
    EXPECT_TRUE(FPictures.ItemAt(2).HasImage());
}

TEST_F(TQorgPictureTest, SavedNonsenseValuesUpdateAndDrawSafely) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each row writes a save with one slot by hand: name, effect, then one real number as a length
    // of 8 and its raw bytes, then the closing 0. Copying the bytes keeps NaN and the infinities
    // as they are.
    const struct {
        int chunk; // a real of the picture record
        double value;
        int32_t effect;
    } cases[] = {
        {4, nan, 0},   {5, 1e300, 0}, {7, inf, 0},    {7, -50, 0},    {7, 1e-300, 1},
        {52, nan, 1},  {52, 1e18, 0}, {52, -inf, 1},  {16, 1e300, 2}, {16, nan, 0},
        {16, -1e9, 0}, {11, inf, 0},  {8, -1e300, 0}, {7, 1e6, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "chunk " << c.chunk << " = " << c.value);
        TCatalogWriter writer;
        writer.WriteCompressedInteger(1);
        writer.WriteCompressedInteger(1); // slot 1
        writer.WriteCompressedInteger(1); // name
        writer.WriteCountedString("box");
        writer.WriteCompressedInteger(15); // effect
        writer.WriteCompressedInteger(c.effect, true);
        writer.WriteCompressedInteger(c.chunk);
        writer.WriteCompressedInteger(8);
        uint8_t raw[8];
        std::memcpy(raw, &c.value, 8);
        writer.WriteBytes(raw);
        writer.WriteByte(0);
        TCatalogReader reader(writer.Bytes(), "Save01.lsd");
        FPictures.LoadFromStream(reader);
        ASSERT_TRUE(FPictures.ItemAt(1).HasImage());
        // There is nothing to compare here: the check is that updating and drawing get through
        // these values. The image asserted above makes sure that drawing really has something to
        // work on.
        for (int k = 0; k < 3; ++k) {
            FPictures.UpdateAll();
            Drawn();
        }
    }
}

TEST_F(TQorgPictureTest, ABrokenSaveEmptiesTheListAndIsReported) {
    FPictures.ItemAt(2).Show(Picture("box"));
    TBytes bytes = Save();
    // The bytes are the count 50, slot 1 with its closing 0, slot 2, then the name chunk's id and
    // length 3 and the letters b and o. The reader is promised a third letter that isn't there.
    const TBytes cut(bytes.begin(), bytes.begin() + 8); // inside picture 2's name chunk
    TQorgPicture loaded(FAssets);
    TCatalogReader reader(cut, "Save01.lsd");
    EXPECT_THROW(loaded.LoadFromStream(reader), std::runtime_error);
    // A failed load leaves no slots at all rather than a half-filled list. Reset has to rebuild
    // the fifty empty ones before ItemAt can be used again.
    EXPECT_EQ(loaded.Count(), 0);
    loaded.Reset();
    EXPECT_EQ(loaded.Count(), 50);
    EXPECT_FALSE(loaded.ItemAt(2).HasImage());
}

} // namespace
