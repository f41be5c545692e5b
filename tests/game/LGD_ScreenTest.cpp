/*
 * Drives a TQorgScreen frame by frame and checks its tone, flash, shake, weather, map animation
 * and saved bytes. A test sets an effect, calls Update once per frame and then reads the state
 * back or draws it into a TVantorBoard whose pixels it inspects. Weather tests overwrite the
 * random particles with ones placed by hand, so what is drawn can be worked out exactly. Animation
 * tests plug in a fake host that records the calls it gets, and the save tests compare raw chunk
 * bytes or load them into a second screen.
 */
#include "game/LGD_Screen.h"

#include "base/Helpers.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Comparing the returned bytes of two records compares everything they store at once, which the
// round-trip test relies on.
TBytes Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.Bytes();
}

// Loads into a record the caller has already made, so a test can attach things such as an
// animation host before the saved state arrives.
void Load(TCatalogBaseItem& record, const TBytes& bytes) {
    TCatalogReader reader(bytes, "Save01.lsd");
    record.LoadFromStream(reader);
}

// Treats any nonzero pixel as drawn, which works because a new board starts out with zero pixels.
// The coordinates are not checked, so x and y must lie on the board.
bool Lit(const TVantorBoard& board, int x, int y) {
    return board.Row(y)[x] != 0;
}

// Red sits in the top five bits of a 16-bit pixel, so the result runs from 0 to 31; 0xF800 gives
// 31.
int Red5(uint16_t pixel) {
    return pixel >> 11;
}

// Every particle dead, so that only the ones a test places are drawn.
void KillAll(TQorgScreen& screen) {
    // Particle numbers start at 1. A value-initialised particle has Life 0, which the drawing
    // treats as not there.
    for (int i = 1; i <= kWeatherParticles; ++i) {
        screen.Particle(i) = TWeatherParticle{};
    }
}

// The tone starts at 100 and moves by the same share per frame: at update 30 of 60 red is 50,
// green 125 and blue 70. On the way a tiny rounding error is tolerated, but after the last frame
// the targets are compared exactly, so the final step has to land on them.
TEST(TQorgScreen, ToneMovesLinearlyAndArrivesOnTheLastFrame) {
    TQorgScreen screen;
    screen.SetTone(0, 150, 40, 100, 60);
    for (int k = 1; k <= 60; ++k) {
        SCOPED_TRACE(testing::Message() << "update " << k);
        screen.Update();
        EXPECT_EQ(screen.ToneFrames(), 60 - k);
        EXPECT_NEAR(screen.CurRed(), 100 - 100.0 * k / 60, 1e-9);
        EXPECT_NEAR(screen.CurGreen(), 100 + 50.0 * k / 60, 1e-9);
        EXPECT_NEAR(screen.CurBlue(), 100 - 60.0 * k / 60, 1e-9);
        EXPECT_EQ(screen.CurGray(), 100);
        // Tint holds whole numbers rounded from the fractional tone. At update 1 red is 98.33 and
        // the tint 98. Red moves in thirds here, so it never falls on a half and the rounding of
        // ties plays no part.
        EXPECT_EQ(screen.Tint().Red, static_cast<int>(std::nearbyint(100 - 100.0 * k / 60)));
    }
    EXPECT_EQ(screen.CurRed(), 0);
    EXPECT_EQ(screen.CurGreen(), 150);
    EXPECT_EQ(screen.CurBlue(), 40);
    // One update past the end must leave the tone where it arrived.
    screen.Update();
    EXPECT_EQ(screen.CurRed(), 0);
    EXPECT_EQ(screen.Tint().Green, 150);
}

// With no frames to spread over, the tone is in force before the first Update, as the tint read
// right after SetTone shows. The flash is gone after one update instead, and a negative frame
// count behaves like 0.
TEST(TQorgScreen, ToneAndFlashWithoutFramesAreReachedAtOnce) {
    for (const int frames : {0, -6}) { // below 0: data the editor would not write
        SCOPED_TRACE(testing::Message() << "frames " << frames);
        TQorgScreen screen;
        screen.SetTone(20, 30, 40, 0, frames);
        EXPECT_EQ(screen.Tint().Red, 20);
        EXPECT_EQ(screen.Tint().Gray, 0);
        screen.SetFlash(31, 0, 0, 20, frames, 0);
        screen.Update();
        EXPECT_EQ(screen.CurRed(), 20);
        EXPECT_EQ(screen.CurGreen(), 30);
        EXPECT_EQ(screen.FlashLevel(), 0);
    }
}

TEST(TQorgScreen, ToneReachesSheetsThroughTheirScreenControl) {
    TQorgScreen screen;
    screen.SetTone(50, 60, 70, 80, 0);
    // A flash without frames still holds its level of 20 until the next Update, so it can be
    // handed to the sheet here.
    screen.SetFlash(31, 10, 5, 20, 0, 0);
    TVantorSheet sheet;
    screen.ApplyScreenTone(sheet);
    const TVantorColorControl& c = sheet.ScreenTone();
    EXPECT_EQ(std::make_tuple(c.Red(), c.Green(), c.Blue(), c.Saturation()),
              std::make_tuple(50, 60, 70, 80));
    EXPECT_EQ(std::make_tuple(c.FlashRed(), c.FlashGreen(), c.FlashBlue(), c.FlashLevel()),
              std::make_tuple(31, 10, 5, 20));
    EXPECT_EQ(sheet.Tone().Red(), 100); // the sheet's own tone is left alone
}

// With mode 0 the flash fades once and stays dark, with mode 1 it starts again from full level.
// Eighteen updates cover three rounds of six frames, enough to see both the restart and its
// absence.
TEST(TQorgScreen, FlashFadesOverItsFramesOnceOrRepeating) {
    const struct {
        int mode;
        bool restarts;
    } cases[] = {{0, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        TQorgScreen screen;
        screen.SetFlash(31, 20, 10, 30, 6, c.mode);
        EXPECT_EQ(screen.Flash().Level, 30);
        for (int k = 1; k <= 18; ++k) {
            SCOPED_TRACE(testing::Message() << "update " << k);
            screen.Update();
            const int inCycle = k % 6;
            // A level of 30 over 6 frames loses 5 per update: 25, 20, 15, 10, 5.
            double expected = 30.0 * (6 - inCycle) / 6;
            // On updates 6, 12 and 18 the formula above gives 30, which is right only for the
            // repeating flash; the single one has reached 0.
            if (inCycle == 0) {
                expected = c.restarts ? 30 : 0;
            }
            if (!c.restarts && k > 6) {
                expected = 0;
            }
            EXPECT_NEAR(screen.FlashLevel(), expected, 1e-9);
        }
        // Only the level fades. The colour stays as it was set.
        EXPECT_EQ(screen.Flash().Red, 31);
    }
}

TEST(TQorgScreen, StoppingARepeatingFlashFadesItAtOnce) {
    TQorgScreen screen;
    screen.SetFlash(31, 31, 31, 31, 6, 1);
    screen.Update();
    screen.Update();
    // Two of six frames have passed, so the level is still about 20.7 here. The update after
    // StopFlash must take it to 0 directly instead of fading over the four frames left.
    screen.StopFlash();
    screen.Update();
    EXPECT_EQ(screen.FlashLevel(), 0);
    EXPECT_EQ(screen.FlashMode(), 2);
    // Twelve updates are two full rounds of the old flash, so a restart that was still pending
    // would show up.
    for (int k = 0; k < 12; ++k) {
        screen.Update();
        EXPECT_EQ(screen.FlashLevel(), 0);
    }
}

TEST(TQorgScreen, EndingTheFlashOnATransferKeepsARepeatingFlashFromComingBack) {
    TQorgScreen screen;
    screen.SetFlash(31, 31, 31, 31, 6, 1);
    screen.Update();
    // Unlike StopFlash, whose effect is checked after an Update, this clears colour and level at
    // once, so the first picture after a transfer carries no flash.
    screen.EndFlash();
    const TScreenFlash flash = screen.Flash();
    EXPECT_EQ(std::make_tuple(flash.Red, flash.Green, flash.Blue, flash.Level),
              std::make_tuple(0, 0, 0, 0));
    for (int k = 0; k < 12; ++k) {
        screen.Update();
        EXPECT_EQ(screen.FlashLevel(), 0);
    }
}

// Where the shake goes is not predicted, only bounded. Power 5 and speed 5 allow 25 div 4 + 1 = 7
// pixels per frame and a swing of at most 2 * 5 + 1 = 11. Movement is horizontal only, and the
// screen must be back at 0 when the frames run out.
TEST(TQorgScreen, ShakeMovesAtMostItsStepAndSettles) {
    const struct {
        int power, speed, frames;
        int64_t step; // power * speed div 4 + 1
    } cases[] = {
        {5, 5, 120, 7}, {1, 1, 60, 1},  {9, 9, 90, 21},
        {3, 0, 30, 1},  {2, -7, 40, 1}, // a speed the command never gives: a safe index, and a step
                                        // of 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "power " << c.power << ", speed " << c.speed);
        TQorgScreen screen;
        screen.SetShake(c.power, c.speed, c.frames, 0);
        int previous = 0, widest = 0;
        for (int k = 1; k <= c.frames; ++k) {
            screen.Update();
            if (screen.ShakeFrames() > 0) { // on the last frame it drops straight to 0
                EXPECT_LE(std::abs(screen.ShakeX() - previous), c.step);
            }
            EXPECT_LE(std::abs(screen.ShakeX()), 2 * c.power + 1);
            EXPECT_EQ(screen.ShakeY(), 0);
            // The widest swing is kept because a screen that never moved would pass all the other
            // bounds.
            widest = std::max(widest, std::abs(screen.ShakeX()));
            previous = screen.ShakeX();
        }
        EXPECT_EQ(screen.ShakeFrames(), 0);
        EXPECT_EQ(screen.ShakeX(), 0);
        EXPECT_GT(widest, 0);
    }
}

TEST(TQorgScreen, ContinuousShakeEndsAfter65535FramesAndStopEndsItAtOnce) {
    TQorgScreen screen;
    screen.SetShake(5, 5, 65535, 1);
    // Runs 65534 updates, leaving one frame. The continuous flag does not refill the counter, so
    // the next update ends the shake.
    for (int k = 1; k < 65535; ++k) {
        screen.Update();
    }
    EXPECT_EQ(screen.ShakeFrames(), 1);
    screen.Update();
    EXPECT_EQ(screen.ShakeFrames(), 0);
    EXPECT_EQ(screen.ShakeX(), 0);

    screen.SetShake(5, 5, 65535, 1);
    screen.Update();
    screen.Update();
    // Makes sure the screen is displaced before the stop, so that the 0 afterwards is a real
    // change.
    EXPECT_NE(screen.ShakeX(), 0);
    screen.StopShake();
    screen.Update();
    EXPECT_EQ(screen.ShakeX(), 0);
}

// Particle i of the first `count` placed on its own 8x24 cell of the top 72 rows, alive.
void PlaceDrops(TQorgScreen& screen, int count, int life) {
    for (int i = 1; i <= count; ++i) {
        TWeatherParticle& p = screen.Particle(i);
        p.Life = life;
        // Forty cells of 8 pixels fill the 320-pixel width, so particle 41 starts the next row at
        // x 0, y 24, and 100 particles need three rows.
        p.X = 8 * ((i - 1) % 40);
        p.Y = 24 * ((i - 1) / 40);
    }
}

// The drawn counts follow 20 + 40 * strength, held between 0 and 100: strength 1 gives 60,
// strength 7 stops at 100 and strength -3 comes out at 0.
TEST(TQorgScreen, RainAndSnowDrawTheirShareOfParticlesByStrength) {
    const struct {
        int type, strength, drawn;
    } cases[] = {
        {kWeatherRain, 0, 20},  {kWeatherRain, 1, 60}, {kWeatherRain, 2, 100},
        {kWeatherRain, 7, 100}, // beyond the strongest: all drops, and no more
        {kWeatherRain, -3, 0},  {kWeatherSnow, 0, 20}, {kWeatherSnow, 1, 60},
        {kWeatherSnow, 2, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", strength " << c.strength);
        TQorgScreen screen;
        screen.SetWeather(c.type, c.strength);
        KillAll(screen);
        // These are the highest lives at which each kind is still shown, 12 for rain and 30 for
        // snow.
        PlaceDrops(screen, 100, c.type == kWeatherRain ? 12 : 30);
        TVantorBoard board(320, 240);
        screen.DrawWeather(board);
        for (int i = 1; i <= 100; ++i) {
            const TWeatherParticle& p = screen.Particle(i);
            // The streak's first row is at x + 5, the flake's corner at x.
            const int x = c.type == kWeatherRain ? p.X + 5 : p.X;
            // The particles beyond the drawn share must leave their pixel dark. That is only a
            // fair check because the cells are far enough apart that no neighbour reaches into
            // them.
            ASSERT_EQ(Lit(board, x, p.Y), i <= c.drawn) << "particle " << i;
        }
    }
}

// A drop shows while its life is above 0 and not past its kind's limit, 12 for rain and 30 for
// snow. The cases sit on both sides of these edges, with a negative life as well.
TEST(TQorgScreen, DropsShowOnlyWithinTheirLifeWindow) {
    const struct {
        int type, life;
        bool shown;
    } cases[] = {
        {kWeatherRain, 0, false},  {kWeatherRain, 1, true},  {kWeatherRain, 12, true},
        {kWeatherRain, 13, false}, {kWeatherSnow, 30, true}, {kWeatherSnow, 31, false},
        {kWeatherSnow, -4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", life " << c.life);
        TQorgScreen screen;
        screen.SetWeather(c.type, 2);
        KillAll(screen);
        PlaceDrops(screen, 1, c.life);
        TVantorBoard board(320, 240);
        screen.DrawWeather(board);
        EXPECT_EQ(Lit(board, c.type == kWeatherRain ? 5 : 0, 0), c.shown);
    }
}

TEST(TQorgScreen, DropsRepeatAcrossTheScreenFromTheWeatherOffset) {
    TQorgScreen screen;
    screen.SetWeather(kWeatherRain, 2);
    KillAll(screen);
    TWeatherParticle& p = screen.Particle(1);
    p.Life = 12;
    p.X = 0;
    p.Y = 150;
    screen.MapScrolledLeft(50 * 16); // the layer moves right with the view moving left
    screen.MapScrolledUp(10 * 16);
    // Offsets count sixteenths of a pixel, so 800 is 50 pixels and 160 is 10. The drop at 0, 150
    // therefore lands at 50, 160, and its streak starts 5 pixels further right, at x 55.
    ASSERT_EQ(screen.WeatherX(), 800);
    ASSERT_EQ(screen.WeatherY(), 160);
    TVantorBoard board(320, 240);
    screen.DrawWeather(board);
    // 160 rows up (the copy above) and in place; the rows between stay clear.
    EXPECT_TRUE(Lit(board, 55, 0));
    EXPECT_TRUE(Lit(board, 55, 160));
    EXPECT_FALSE(Lit(board, 55, 100));
    // This is where the streak would be if the horizontal offset were ignored.
    EXPECT_FALSE(Lit(board, 5, 160));
}

// Grains begin at number 3, and the last one drawn is 127 + 64 * strength, capped at 255: strength
// 1 reaches 191 and strength 5 draws no more than strength 2.
TEST(TQorgScreen, SandstormDrawsItsGrainsByStrengthOverTheFog) {
    const struct {
        int strength, last; // grains 3 .. last
    } cases[] = {{0, 127}, {1, 191}, {2, 255}, {5, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "strength " << c.strength);
        TQorgScreen screen;
        screen.SetWeather(kWeatherSandstorm, c.strength);
        KillAll(screen);
        for (int i = 3; i <= kWeatherParticles; ++i) {
            TWeatherParticle& p = screen.Particle(i);
            p.Life = 40;
            p.Alpha = 300;
            // Eighty grains 4 pixels apart fill a row, so grain 83 stands at x 12, y 4. The gap
            // keeps a grain's two rows clear of the grains below it.
            p.X = 4 * (i % 80);
            p.Y = 4 * (i / 80);
        }
        TVantorBoard board(320, 240);
        screen.DrawWeather(board);
        for (int i = 3; i <= kWeatherParticles; ++i) {
            const TWeatherParticle& p = screen.Particle(i);
            // Every grain colour has full red; the fog under it is dimmer.
            ASSERT_EQ(Red5(board.Row(p.Y)[p.X]) == 31, i <= c.last) << "grain " << i;
            ASSERT_EQ(Red5(board.Row(p.Y + 1)[p.X]) == 31, i <= c.last) << "grain " << i;
        }
    }
}

TEST(TQorgScreen, FogCoversTheScreenAndTakesTheScreenTone) {
    TQorgScreen screen;
    screen.SetWeather(kWeatherFog, 2);
    EXPECT_EQ(screen.FogOpacity1(), 96);
    EXPECT_EQ(screen.FogOpacity2(), 160);
    TVantorBoard board(320, 240);
    for (int frame = 0; frame < 70; ++frame) { // the layers drift; no gap opens
        screen.DrawWeather(board);
    }
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_TRUE(Lit(board, x, y)) << x << ", " << y;
        }
    }
    // The tone is changed without setting the weather again, so the existing fog must pick it up.
    // A new board is needed because the first one still holds lit fog pixels.
    screen.SetTone(0, 0, 0, 100, 0);
    TVantorBoard dark(320, 240);
    screen.DrawWeather(dark);
    EXPECT_FALSE(Lit(dark, 100, 100));
}

// Strengths outside 0 to 2 use the nearest valid one: 9 gives the values of 2, and -1 those of 0.
// The sandstorm reads the same opacities as the fog.
TEST(TQorgScreen, FogLayerOpacitiesFollowTheStrength) {
    const struct {
        int type, strength, opacity1, opacity2;
    } cases[] = {
        {kWeatherFog, 0, 32, 64},  {kWeatherFog, 1, 64, 80},  {kWeatherSandstorm, 2, 96, 160},
        {kWeatherFog, 9, 96, 160}, {kWeatherFog, -1, 32, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", strength " << c.strength);
        TQorgScreen screen;
        screen.SetWeather(c.type, c.strength);
        EXPECT_EQ(screen.FogOpacity1(), c.opacity1);
        EXPECT_EQ(screen.FogOpacity2(), c.opacity2);
    }
}

// An unknown kind must pass through setting, updating and drawing without touching a pixel.
TEST(TQorgScreen, UnknownWeatherKindsDoNothing) {
    for (const int type : {-1, 5, 1000}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        TQorgScreen screen;
        screen.SetWeather(type, 2);
        screen.Update();
        TVantorBoard board(320, 240);
        screen.DrawWeather(board);
        for (const uint16_t pixel : board.Pixels()) {
            ASSERT_EQ(pixel, 0);
        }
    }
}

// Rain moves a fixed 1 left and 4 down per frame. Snow drifts at random, so only its range is
// checked: up to 1 left and 2 or 3 down.
TEST(TQorgScreen, ParticlesMoveAsTheirKindDoes) {
    SetRandomSeed(7);
    TQorgScreen rain;
    rain.SetWeather(kWeatherRain, 0);
    rain.Particle(1) = {5, 100, 50};
    rain.Update();
    EXPECT_EQ(std::make_tuple(rain.Particle(1).Life, rain.Particle(1).X, rain.Particle(1).Y),
              std::make_tuple(4, 99, 54));

    TQorgScreen snow;
    snow.SetWeather(kWeatherSnow, 0);
    snow.Particle(1) = {5, 100, 50};
    snow.Update();
    EXPECT_EQ(snow.Particle(1).Life, 4);
    EXPECT_GE(snow.Particle(1).X, 99);
    EXPECT_LE(snow.Particle(1).X, 100);
    EXPECT_GE(snow.Particle(1).Y, 52);
    EXPECT_LE(snow.Particle(1).Y, 53);

    // A grain keeps the fractions of its velocity: 0.5 and 1.25 a frame move 2 and 5 in four.
    TQorgScreen sand;
    sand.SetWeather(kWeatherSandstorm, 0);
    TWeatherParticle& grain = sand.Particle(3);
    // The first four values are life, x, y and alpha, the last two the velocity. Cutting off the
    // fractions in each frame would leave x at 100 and y at 54 instead of 102 and 55. Alpha gains
    // 2 per frame, from 180 to 188.
    grain = {10, 100, 50, 180, 0, 0, 0.5, 1.25};
    for (int k = 0; k < 4; ++k) {
        sand.Update();
    }
    EXPECT_EQ(std::make_tuple(grain.Life, grain.X, grain.Y, grain.Alpha),
              std::make_tuple(6, 102, 55, 188));
}

TEST(TQorgScreen, DeadParticlesAreRebornInTheirKindsShape) {
    SetRandomSeed(12345);
    TQorgScreen rain;
    rain.SetWeather(kWeatherRain, 2);
    KillAll(rain);
    // Rebirth is random, so many updates are run and only a count above 0 is required.
    for (int k = 0; k < 60; ++k) {
        rain.Update();
    }
    int reborn = 0;
    for (int i = 1; i <= 100; ++i) {
        const TWeatherParticle& p = rain.Particle(i);
        if (p.Life > 0) {
            ++reborn;
            EXPECT_LE(p.Life, 12);
            // Born in 0..319 x 0..159, then 1 left and 4 down per frame lived.
            const int lived = 12 - p.Life;
            // Undoes the movement to find the birthplace: a drop with life 9 has lived 3 frames,
            // so it began 3 to the right and 12 higher.
            EXPECT_GE(p.X + lived, 0);
            EXPECT_LT(p.X + lived, 320);
            EXPECT_GE(p.Y - 4 * lived, 0);
            EXPECT_LT(p.Y - 4 * lived, 160);
        }
    }
    EXPECT_GT(reborn, 0);

    TQorgScreen sand;
    sand.SetWeather(kWeatherSandstorm, 2);
    KillAll(sand);
    sand.Update();
    int born = 0;
    for (int i = 3; i <= kWeatherParticles; ++i) {
        const TWeatherParticle& p = sand.Particle(i);
        // Not every dead grain has to come back in a single update.
        if (p.Life == 0) {
            continue;
        }
        ++born;
        SCOPED_TRACE(testing::Message() << "grain " << i);
        EXPECT_EQ(p.Life, 80);
        EXPECT_EQ(p.Alpha, 180);
        EXPECT_EQ(p.AccX, 0);
        EXPECT_GT(p.VelY, 0); // thrown downward, fanning out from the top centre
        EXPECT_LE(p.VelY, 2);
        EXPECT_LT(std::abs(p.VelX), 2);
        // Some radius 16..95 puts the grain at (r cos 2 + 160, r sin).
        bool fits = false;
        // The radius is not stored, so the possible ones are tried in turn. For a velocity of 1
        // and 1.5, radius 20 gives x 20 + 160 = 180 and y 20 * 1.5 / 2 = 15. The casts cut off the
        // fraction, and the grain must fit one radius in both coordinates.
        for (int r = 16; r <= 95 && !fits; ++r) {
            fits = p.X == static_cast<int>(r * p.VelX) + 160 &&
                   p.Y == static_cast<int>(r * p.VelY / 2);
        }
        EXPECT_TRUE(fits) << p.X << ", " << p.Y;
    }
    EXPECT_GT(born, 0);
    EXPECT_EQ(sand.Particle(1).Life, 0); // the sand leaves particles 1 and 2 alone
    EXPECT_EQ(sand.Particle(2).Life, 0);
}

// The offsets wrap at 5120 across, 320 pixels in sixteenths, and at 2560 down, 160 pixels.
// Scrolling right by 16 from 0 gives 5104, and by 12000 gives 3 * 5120 - 12000 = 3360, so adding a
// single round would not be enough.
TEST(TQorgScreen, WeatherOffsetsWrapWithTheMapScroll) {
    const struct {
        int startX, startY;
        void (TQorgScreen::*scroll)(int);
        int d, x, y;
    } cases[] = {
        {0, 0, &TQorgScreen::MapScrolledRight, 16, 5104, 0},
        {5100, 0, &TQorgScreen::MapScrolledLeft, 40, 20, 0},
        {0, 0, &TQorgScreen::MapScrolledDown, 32, 0, 2528},
        {0, 2550, &TQorgScreen::MapScrolledUp, 20, 0, 10},
        {0, 0, &TQorgScreen::MapScrolledRight, 12000, 3360, 0}, // more than one round
        {0, 0, &TQorgScreen::MapScrolledDown, 6000, 0, 1680},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.d << " from " << c.startX << ", " << c.startY);
        TQorgScreen screen;
        // Scrolling left and up adds to the offsets, so from a fresh screen these two calls set
        // the starting point.
        screen.MapScrolledLeft(c.startX);
        screen.MapScrolledUp(c.startY);
        (screen.*c.scroll)(c.d);
        EXPECT_EQ(screen.WeatherX(), c.x);
        EXPECT_EQ(screen.WeatherY(), c.y);
    }
}

// Valid numbers run from 1 to 255; the edges on either side must throw rather than reach outside
// the array.
TEST(TQorgScreen, ParticleNumbersOutsideTheRangeAreRefused) {
    TQorgScreen screen;
    EXPECT_THROW(screen.Particle(0), std::runtime_error);
    EXPECT_THROW(screen.Particle(256), std::runtime_error);
    EXPECT_NO_THROW(screen.Particle(255));
}

// A chunk is a number, a length and its data, and a single 0 closes the record. Values at their
// default are left out, so a fresh screen saves just that 0.
TEST(TQorgScreen, SavesItsChunksUnderTheirNumbers) {
    TQorgScreen fresh;
    EXPECT_EQ(Save(fresh), (TBytes{0x00}));

    TQorgScreen weather;
    weather.SetWeather(kWeatherFog, 2);
    EXPECT_EQ(Save(weather), (TBytes{0x30, 0x01, 0x03, 0x31, 0x01, 0x02, 0x00}));

    TQorgScreen tone;
    // Only red differs from its default of 100. It is stored twice: as the target, 0x32 or 50, and
    // as the current value, the eight bytes of the double 50.0 with the lowest first.
    tone.SetTone(50, 100, 100, 100, 0);
    EXPECT_EQ(Save(tone),
              (TBytes{0x01, 0x01, 0x32, 0x0B, 0x08, 0, 0, 0, 0, 0, 0, 0x49, 0x40, 0x00}));

    TQorgScreen shake;
    // Power 3, speed 4 and 10 frames appear under 0x1F, 0x20 and 0x23. The flash set next has
    // level 0 and no frames, and neither is written.
    shake.SetShake(3, 4, 10, 1);
    shake.SetFlash(31, 0, 0, 0, 0, 1);
    EXPECT_EQ(Save(shake), (TBytes{0x14, 0x01, 0x01, 0x15, 0x01, 0x1F, 0x1E, 0x01, 0x01, 0x1F, 0x01,
                                   0x03, 0x20, 0x01, 0x04, 0x23, 0x01, 0x0A, 0x00}));
}

// Saves in the middle of running effects, so what has to survive is the progress and not only the
// settings. After 3 updates the flash level is 25 * 9 / 12 = 18.75, and the comparisons are exact,
// so fractions must not be rounded in the save.
TEST(TQorgScreen, ComesBackFromTheSaveAsItWas) {
    TQorgScreen screen;
    screen.SetTone(50, 60, 70, 80, 30);
    screen.SetFlash(31, 20, 10, 25, 12, 0);
    screen.SetShake(4, 6, 100, 1);
    for (int k = 0; k < 3; ++k) {
        screen.Update();
    }
    screen.SetWeather(kWeatherSandstorm, 1);
    screen.MapScrolledLeft(100);
    screen.MapScrolledDown(40);
    screen.ShowAnimation(9, 10001, true);
    const TBytes bytes = Save(screen);

    TQorgScreen loaded;
    Load(loaded, bytes);
    // Saving the loaded screen again must give the same bytes, which covers stored values that
    // have no check of their own below.
    EXPECT_EQ(Save(loaded), bytes);
    EXPECT_EQ(loaded.CurRed(), screen.CurRed());
    EXPECT_EQ(loaded.ToneFrames(), 27);
    EXPECT_EQ(loaded.FlashLevel(), screen.FlashLevel());
    EXPECT_EQ(loaded.ShakeX(), screen.ShakeX());
    EXPECT_EQ(loaded.ShakeFrames(), 97);
    EXPECT_EQ(loaded.WeatherX(), 100);
    EXPECT_EQ(loaded.WeatherY(), 2520);
    EXPECT_TRUE(loaded.AnimationActive());
    // The fog colours are not stored; loading applies them again.
    EXPECT_EQ(loaded.FogOpacity1(), 64);
    EXPECT_EQ(loaded.FogOpacity2(), 80);
}

// Stands in for the graphics behind a map animation. The frame number is built into the flash it
// returns and into its logs, so a test can tell which frame the screen asked for.
class TFakeAnimation : public TMapAnimationHost {
public:
    int PrepareAnimation(int32_t animation) override {
        Prepared.push_back(animation);
        return Frames;
    }
    void ResolveTarget(int32_t target) override { Resolved.push_back(target); }
    TScreenFlash ScreenFlash(int frame) override { return {frame, 2, 3, 10 + frame}; }
    void FlashTarget(int frame) override { TargetFlashes.push_back(frame); }
    void PlaySounds(int frame) override { Sounds.push_back(frame); }
    bool PlacedOnScreen() const override { return OnScreen; }
    int VerticalPosition() const override { return Vertical; }
    TPoint TargetPosition() const override { return Target; }
    void DrawFrame(TVantorBoard&, int frame, int x, int y) override {
        Draws.push_back({frame, x, y});
    }

    int Frames = 3;
    bool OnScreen = false;
    int Vertical = 2;
    TPoint Target{100, 80};
    std::vector<int32_t> Prepared, Resolved;
    std::vector<int> TargetFlashes, Sounds;
    std::vector<std::tuple<int, int, int>> Draws;
};

// The frame is the update count div 2: updates 1 to 5 show frames 0, 1, 1, 2, 2, and update 6
// reaches frame 3, which the host does not have, so the animation ends. Sounds play on counts 1, 3
// and 5, once for each frame.
TEST(TQorgScreen, MapAnimationShowsEachFrameTwiceThenEnds) {
    TFakeAnimation host;
    TQorgScreen screen;
    screen.SetAnimationHost(&host);
    screen.ShowAnimation(7, 10001, false);
    EXPECT_EQ(host.Prepared, (std::vector<int32_t>{7}));
    EXPECT_EQ(host.Resolved, (std::vector<int32_t>{10001}));
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(testing::Message() << "update " << k);
        screen.Update();
        ASSERT_TRUE(screen.AnimationActive());
        EXPECT_EQ(screen.Flash().Level, 10 + k / 2); // the frame's screen flash, at once
        EXPECT_EQ(screen.Flash().Red, k / 2);
    }
    screen.Update();
    EXPECT_FALSE(screen.AnimationActive());
    EXPECT_EQ(host.TargetFlashes, (std::vector<int>{0, 1, 1, 2, 2}));
    EXPECT_EQ(host.Sounds, (std::vector<int>{0, 1, 2})); // on odd counts only
    TVantorBoard board(32, 32);
    screen.DrawAnimation(board);
    EXPECT_TRUE(host.Draws.empty());
}

// Vertical 0 lifts the animation 24 rows above the target's 80, 1 lifts it 12 and 2 leaves it
// there. An animation placed on the screen uses the centre, 160, 120, and ignores the vertical
// setting. A global one is repeated in steps of 320 and 160 pixels, shifted by the weather offset.
TEST(TQorgScreen, MapAnimationStandsWhereItsPlacementSays) {
    const struct {
        bool global, onScreen;
        int vertical;
        std::vector<std::tuple<int, int>> at; // without the frame
    } cases[] = {
        {false, false, 0, {{100, 56}}},
        {false, false, 1, {{100, 68}}},
        {false, false, 2, {{100, 80}}},
        {false, true, 0, {{160, 120}}},
        {true,
         false,
         0,
         {{-310, -160},
          {10, -160},
          {330, -160},
          {-310, 0},
          {10, 0},
          {330, 0},
          {-310, 160},
          {10, 160},
          {330, 160},
          {-310, 320},
          {10, 320},
          {330, 320}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "global " << c.global << ", on screen " << c.onScreen
                                        << ", vertical " << c.vertical);
        TFakeAnimation host;
        host.OnScreen = c.onScreen;
        host.Vertical = c.vertical;
        TQorgScreen screen;
        screen.SetAnimationHost(&host);
        screen.MapScrolledLeft(160); // weather offset 10 pixels
        screen.ShowAnimation(1, 4, c.global);
        // Two updates bring the count to 2, which is frame 1, as the recorded draws must show.
        screen.Update();
        screen.Update();
        TVantorBoard board(32, 32);
        screen.DrawAnimation(board);
        std::vector<std::tuple<int, int>> at;
        for (const auto& [frame, x, y] : host.Draws) {
            EXPECT_EQ(frame, 1);
            at.emplace_back(x, y);
        }
        EXPECT_EQ(at, c.at);
    }
}

TEST(TQorgScreen, MapAnimationWithoutAGraphicEndsAtOnce) {
    TQorgScreen screen;
    screen.ShowAnimation(3, 10001, true);
    // Without a host there is no frame count, so the animation stays active until the first update
    // finds nothing to show.
    EXPECT_TRUE(screen.AnimationActive());
    screen.Update();
    EXPECT_FALSE(screen.AnimationActive());
    TVantorBoard board(32, 32);
    screen.DrawAnimation(board); // nothing to draw with, and no fault
}

// The screen that was saved had no host, so the animation and target numbers can only come from
// the saved record. Loading and ReloadAnimation together must prepare it exactly once.
TEST(TQorgScreen, LoadedAnimationIsPreparedAgain) {
    TQorgScreen saved;
    saved.ShowAnimation(5, 12, false);
    TFakeAnimation host;
    TQorgScreen loaded;
    loaded.SetAnimationHost(&host);
    Load(loaded, Save(saved));
    loaded.ReloadAnimation();
    EXPECT_EQ(host.Prepared, (std::vector<int32_t>{5}));
    EXPECT_EQ(host.Resolved, (std::vector<int32_t>{12}));

    TFakeAnimation idle;
    TQorgScreen quiet;
    quiet.SetAnimationHost(&idle);
    // With no animation running, a reload must not ask the host for one.
    quiet.ReloadAnimation();
    EXPECT_TRUE(idle.Prepared.empty());
}

} // namespace
