/*
 * Keeps the screen-wide effects of the game (colour tone, flash, shake, weather and one animation)
 * and draws the weather and the animation. The setters record targets and frame counts, each
 * Update moves the current values one step towards them, and the draw methods paint from the
 * result. Weather and animation share the shake offset and the scroll position FWeatherX,
 * FWeatherY, which the MapScrolled methods keep in sixteenths of a pixel. Palettes, fog opacities
 * and the animation's length are not stored, so after a load AfterLoad and ReloadAnimation must
 * rebuild them.
 */
#include "game/LGD_Screen.h"

#include "base/Helpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr char kAssertScreen[] = "LGD_Screen";

constexpr int kScreenWidth = 320;
constexpr int kWeatherWidth = 320 * 16; // the weather layer repeats every 320 x 160 pixels
constexpr int kWeatherHeight = 160 * 16;
constexpr int kDropParticles = 100;   // rain and snow use 1..100
constexpr int kFirstSandParticle = 3; // the sandstorm uses 3..255
constexpr int kRainLife = 12;
constexpr int kSnowLife = 30;
constexpr int kSandLife = 80;
constexpr int kSandAlpha = 180;
constexpr TRect kRainSource{0, 0, 6, 24};
constexpr TRect kSnowSource{0, 24, 2, 26};
constexpr TRect kFogTile{0, 0, 16, 16};
// Rows 16 and 17 of the fog sheet hold the sand grains, below the 16 x 16 fog tile.
constexpr int kGrainRow = 16;

// Opacities of the two fog layers by strength 0, 1, 2.
constexpr int kFogOpacity1[3] = {32, 64, 96};
constexpr int kFogOpacity2[3] = {64, 80, 160};

struct TRgb {
    uint8_t R, G, B;
};
constexpr TRgb kFogColors[3] = {{255, 255, 255}, {240, 240, 240}, {230, 230, 230}};
constexpr TRgb kSandColors[7] = {{240, 240, 180}, {230, 230, 170}, {220, 220, 160}, {255, 255, 240},
                                 {255, 255, 32},  {255, 180, 32},  {255, 32, 32}};

// Saved reals may hold anything: NaN becomes 0 and huge values stop far beyond any use, so the
// conversion is always defined. Halves round to even.
int RoundInt(double value) {
    if (!(value == value)) {
        return 0;
    }
    return static_cast<int>(std::nearbyint(std::clamp(value, -1e9, 1e9)));
}

int TruncInt(double value) {
    if (!(value == value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

// The % operator keeps the sign of the dividend, so a negative remainder is lifted into
// 0..range-1: -16 in a range of 5120 gives 5104. The 64-bit argument lets callers add or subtract
// before wrapping without overflow.
int Wrap(int64_t value, int64_t range) {
    const int64_t r = value % range;
    return static_cast<int>(r < 0 ? r + range : r);
}

// Strengths outside 0..2 take the nearest one where a table is indexed.
int StrengthIndex(int strength) {
    return std::clamp(strength, 0, 2);
}

// Strength as a factor of counts and opacities: far outside 0..2 it changes nothing more, and
// the products stay defined.
int StrengthFactor(int strength) {
    return std::clamp(strength, -1000, 1000);
}

} // namespace

// Draws the two small sheets in code, then calls Clear, which comes last because it may write the
// fog sheet's palette.
TQorgScreen::TQorgScreen() {
    FDropSheet.SetSize(6, 26);
    FDropSheet.SetTransparent(true);
    FDropSheet.SetPaletteEntry(1, 255, 255, 255);
    for (int row = 0; row < 24; ++row) {
        // The streak moves one column left every four rows, from column 5 in row 0 to column 0 in
        // row 23. This is the slope at which UpdateWeather moves the rain, 1 left and 4 down.
        FDropSheet.Row(row)[5 - row / 4] = 1;
    }
    for (int row = 24; row < 26; ++row) {
        FDropSheet.Row(row)[0] = FDropSheet.Row(row)[1] = 1;
    }
    FDropSheet.RebuildColors();

    FFogSheet.SetSize(16, 18);
    for (int row = 0; row < 16; ++row) {
        for (int x = 0; x < 16; ++x) {
            FFogSheet.Row(row)[x] = static_cast<uint8_t>(Random(3) + 1);
        }
    }
    for (int row = kGrainRow; row < kGrainRow + 2; ++row) {
        for (int x = 0; x < 4; ++x) {
            // The grains use colours 4..7, which only the sandstorm palette sets; fog sets 1..3.
            FFogSheet.Row(row)[x] = static_cast<uint8_t>(4 + x);
        }
    }
    FFogSheet.RebuildColors();
    Clear();
}

// The numbers identify the fields in the save, so changing one breaks existing saves. Tone values
// default to 100, the rest to 0 or false. Particles, fog counters and the animation's frame count
// are left out and are rebuilt or restarted instead.
void TQorgScreen::Describe(TCatalogDescriber& d) {
    d.Integer(1, "ToneRed", FToneRed, 100);
    d.Integer(2, "ToneGreen", FToneGreen, 100);
    d.Integer(3, "ToneBlue", FToneBlue, 100);
    d.Integer(4, "ToneGray", FToneGray, 100);
    d.Float(11, "CurRed", FCurRed, 100);
    d.Float(12, "CurGreen", FCurGreen, 100);
    d.Float(13, "CurBlue", FCurBlue, 100);
    d.Float(14, "CurGray", FCurGray, 100);
    d.Integer(15, "ToneFrames", FToneFrames, 0);
    d.Integer(20, "FlashMode", FFlashMode, 0);
    d.Integer(21, "FlashRed", FFlashRed, 0);
    d.Integer(22, "FlashGreen", FFlashGreen, 0);
    d.Integer(23, "FlashBlue", FFlashBlue, 0);
    d.Float(24, "FlashLevel", FFlashLevel, 0);
    d.Integer(25, "FlashFrames", FFlashFrames, 0);
    d.Integer(30, "ShakeMode", FShakeMode, 0);
    d.Integer(31, "ShakePower", FShakePower, 0);
    d.Integer(32, "ShakeSpeed", FShakeSpeed, 0);
    d.Integer(33, "ShakeX", FShakeX, 0);
    d.Integer(34, "ShakeY", FShakeY, 0);
    d.Integer(35, "ShakeFrames", FShakeFrames, 0);
    d.Integer(41, "WeatherX", FWeatherX, 0);
    d.Integer(42, "WeatherY", FWeatherY, 0);
    d.Integer(43, "AnimationId", FAnimationId, 0);
    d.Integer(44, "AnimationTarget", FAnimationTarget, 0);
    d.Integer(45, "AnimationFrame", FAnimationFrame, 0);
    d.Boolean(46, "AnimationActive", FAnimationActive, false);
    d.Boolean(47, "AnimationGlobal", FAnimationGlobal, false);
    d.Integer(48, "WeatherType", FWeatherType, 0);
    d.Integer(49, "WeatherStrength", FWeatherStrength, 0);
}

void TQorgScreen::Clear() {
    TCatalogBaseItem::Clear();
    FFlashSavedLevel = 0;
    FFlashSavedFrames = 0;
    FFogCounter1 = FFogCounter2 = 0;
    FAnimationFrames = 0;
    // Particles count from 1; slot 0 stays unused. The random lives stagger the first respawns, so
    // the drops do not all start together.
    for (int i = 1; i <= kWeatherParticles; ++i) {
        TWeatherParticle& p = FParticles[static_cast<size_t>(i)];
        p = TWeatherParticle{};
        p.Life = Random(40);
        p.X = Random(320);
        p.Y = Random(160);
    }
    ApplyWeatherColors();
}

// The palette and fog opacities follow from the loaded weather type and strength, so they are
// derived again here.
void TQorgScreen::AfterLoad() {
    ApplyWeatherColors();
}

void TQorgScreen::SetTone(int red, int green, int blue, int gray, int frames) {
    FToneRed = red;
    FToneGreen = green;
    FToneBlue = blue;
    FToneGray = gray;
    FToneFrames = frames;
    // Without a duration the tone applies at once; otherwise the current values stay and Update
    // moves them.
    if (frames <= 0) {
        FCurRed = red;
        FCurGreen = green;
        FCurBlue = blue;
        FCurGray = gray;
    }
}

void TQorgScreen::SetFlash(int red, int green, int blue, int level, int frames, int mode) {
    FFlashRed = red;
    FFlashGreen = green;
    FFlashBlue = blue;
    // The saved copies are what Update restores when a flash of mode 1 runs out.
    FFlashLevel = FFlashSavedLevel = level;
    FFlashFrames = FFlashSavedFrames = frames;
    FFlashMode = mode;
}

// The flash disappears at the next Update: with 0 frames left the whole level is subtracted, and
// mode 2 keeps it from restarting.
void TQorgScreen::StopFlash() {
    FFlashMode = 2;
    FFlashFrames = 0;
}

// Unlike StopFlash, this removes the flash at once, without waiting for an Update.
void TQorgScreen::EndFlash() {
    FFlashRed = FFlashGreen = FFlashBlue = 0;
    FFlashLevel = 0;
    FFlashFrames = 0;
    // A repeating flash would otherwise come back, in black, on the new map.
    if (FFlashMode == 1) {
        FFlashMode = 2;
    }
}

void TQorgScreen::SetShake(int power, int speed, int frames, int mode) {
    FShakePower = power;
    FShakeSpeed = speed;
    FShakeFrames = frames;
    FShakeMode = mode;
}

// The offset itself returns to 0 in the next UpdateShake.
void TQorgScreen::StopShake() {
    FShakeFrames = 0;
}

// The particles keep their state across a change of weather. A life longer than the new weather's
// maximum is counted down unseen, since DrawDrops skips it.
void TQorgScreen::SetWeather(int type, int strength) {
    FWeatherType = type;
    FWeatherStrength = strength;
    ApplyWeatherColors();
}

void TQorgScreen::ApplyWeatherColors() {
    if (FWeatherType != kWeatherFog && FWeatherType != kWeatherSandstorm) {
        return;
    }
    if (FWeatherType == kWeatherFog) {
        for (int i = 0; i < 3; ++i) {
            FFogSheet.SetPaletteEntry(i + 1, kFogColors[i].R, kFogColors[i].G, kFogColors[i].B);
        }
    } else {
        for (int i = 0; i < 7; ++i) {
            FFogSheet.SetPaletteEntry(i + 1, kSandColors[i].R, kSandColors[i].G, kSandColors[i].B);
        }
    }
    FFogSheet.RebuildColors();
    // Out-of-range strengths use the nearest table entry: strength 5 gives opacities 96 and 160.
    const int s = StrengthIndex(FWeatherStrength);
    FFogOpacity1 = kFogOpacity1[s];
    FFogOpacity2 = kFogOpacity2[s];
}

void TQorgScreen::ShowAnimation(int32_t animation, int32_t target, bool global) {
    FAnimationId = animation;
    FAnimationTarget = target;
    FAnimationGlobal = global;
    FAnimationFrame = 0;
    // With no host the length stays 0, and the first UpdateAnimation ends the animation.
    FAnimationFrames = 0;
    if (FAnimationHost) {
        FAnimationFrames = FAnimationHost->PrepareAnimation(animation);
        FAnimationHost->ResolveTarget(target);
    }
    FAnimationActive = true;
}

// Fetches the animation's length and target again but keeps FAnimationFrame, so the animation
// continues where it stood.
void TQorgScreen::ReloadAnimation() {
    if (!FAnimationActive || FAnimationId <= 0) {
        return;
    }
    FAnimationFrames = 0;
    if (FAnimationHost) {
        FAnimationFrames = FAnimationHost->PrepareAnimation(FAnimationId);
        FAnimationHost->ResolveTarget(FAnimationTarget);
    }
}

void TQorgScreen::Update() {
    // The counters drop before they are used as divisors below; the last step then divides by 1
    // and lands exactly on the target.
    if (FToneFrames > 0) {
        --FToneFrames;
    }
    if (FFlashFrames > 0) {
        --FFlashFrames;
    }
    if (FShakeFrames > 0) {
        --FShakeFrames;
    }

    // Frames below 0 (from the game's data or a save) count as 0: the divisor stays at least 1.
    const double b = std::max(FToneFrames, 0) + 1.0;
    // Dividing the remaining distance by the remaining steps gives a straight line: from 100 to
    // 200 in 4 frames the divisors 4, 3, 2, 1 give 125, 150, 175, 200. At 0 frames the value stays
    // on its target.
    FCurRed += (FToneRed - FCurRed) / b;
    FCurGreen += (FToneGreen - FCurGreen) / b;
    FCurBlue += (FToneBlue - FCurBlue) / b;
    FCurGray += (FToneGray - FCurGray) / b;

    // The level falls to 0 in the same way: 20 over 4 frames gives 15, 10, 5, 0. In mode 1 the
    // restart happens in the same Update, so that 0 is replaced by the full level before anything
    // is drawn.
    FFlashLevel -= FFlashLevel / (std::max(FFlashFrames, 0) + 1.0);
    if (FFlashFrames < 1 && FFlashMode == 1) {
        FFlashLevel = FFlashSavedLevel;
        FFlashFrames = FFlashSavedFrames;
    }

    // The animation comes after the flash has faded, so a flash it sets keeps its full level until
    // the next Update.
    UpdateShake();
    UpdateAnimation();
    UpdateWeather();
}

// The remaining frame count drives a sine swing, and the offset follows it by a limited step. Only
// X shakes; Y is held at 0.
void TQorgScreen::UpdateShake() {
    if (FShakeFrames <= 0) {
        FShakeX = FShakeY = 0;
        return;
    }
    // In 64 bits and masked: power and speed come from the game's data unchecked.
    const int64_t phase = int64_t{FShakeFrames} * (int64_t{FShakeSpeed} + 2) * 4;
    const double swing = SinTable()[static_cast<size_t>(phase & 0xFF)];
    const int64_t target = TruncInt(swing * (2.0 * FShakePower + 1));
    // A step below 1 (a negative power or speed) would make the offset run away instead of
    // following the swing.
    const int64_t step =
        std::clamp<int64_t>(int64_t{FShakePower} * FShakeSpeed / 4 + 1, 1, 1000000000);
    const int64_t x = FShakeX;
    // Moves towards the target by at most step pixels. Power 3 and speed 3 give 3 * 3 / 4 + 1 = 3,
    // so a steady target of 7 would be reached from 0 as 3, 6, 7.
    FShakeX = static_cast<int32_t>(std::max(x - step, std::min(x + step, target)));
    FShakeY = 0;
}

// Each animation frame lasts two counts. With 5 frames the counts 1..9 show frames 0..4, and count
// 10 ends the animation.
void TQorgScreen::UpdateAnimation() {
    if (!FAnimationActive) {
        return;
    }
    ++FAnimationFrame;
    if (!FAnimationHost || FAnimationFrame >= 2 * int64_t{FAnimationFrames}) {
        FAnimationActive = false;
        return;
    }
    const int frame = FAnimationFrame / 2;
    const TScreenFlash flash = FAnimationHost->ScreenFlash(frame);
    // With 0 frames the flash lasts until the next Update, which clears it before the next frame's
    // flash is set. It replaces any running flash, a repeating one included.
    SetFlash(flash.Red, flash.Green, flash.Blue, flash.Level, 0, 0);
    FAnimationHost->FlashTarget(frame);
    // Only the odd count of a frame plays its sounds, so they start once and not twice.
    if (FAnimationFrame % 2 == 1) {
        FAnimationHost->PlaySounds(frame);
    }
}

// Particles count down their life while moving, then wait at 0 for a random respawn. Fog has no
// case here because DrawFog advances its own counters.
void TQorgScreen::UpdateWeather() {
    switch (FWeatherType) {
    case kWeatherRain:
        // All 100 drops move whatever the strength; DrawDrops decides how many are shown, so a
        // stronger setting finds the others already in motion.
        for (int i = 1; i <= kDropParticles; ++i) {
            TWeatherParticle& p = FParticles[static_cast<size_t>(i)];
            if (p.Life > 0) {
                --p.Life;
                p.X -= 1;
                p.Y += 4;
            } else if (Random(10) == 0) {
                p.Life = kRainLife;
                p.X = Random(320);
                p.Y = Random(160);
            }
        }
        break;
    case kWeatherSnow:
        for (int i = 1; i <= kDropParticles; ++i) {
            TWeatherParticle& p = FParticles[static_cast<size_t>(i)];
            if (p.Life > 0) {
                --p.Life;
                p.X -= Random(2);
                p.Y += Random(2) + 2;
            } else if (Random(20) == 0) {
                p.Life = kSnowLife;
                p.X = Random(320);
                p.Y = Random(160);
            }
        }
        break;
    case kWeatherSandstorm:
        for (int i = kFirstSandParticle; i <= kWeatherParticles; ++i) {
            TWeatherParticle& p = FParticles[static_cast<size_t>(i)];
            if (p.Life > 0) {
                --p.Life;
                // The accumulators carry the fraction of a pixel from frame to frame.
                p.AccX += p.VelX;
                p.AccY += p.VelY;
                // Truncation keeps the remainder's sign, so both directions behave alike. A
                // velocity of 0.75 gives steps 0, 1, 1, 1: three pixels in four updates.
                const int dx = TruncInt(p.AccX), dy = TruncInt(p.AccY);
                p.X += dx;
                p.Y += dy;
                p.AccX -= dx;
                p.AccY -= dy;
                // Over 80 updates this goes from 180 to 340; DrawSand caps it at 255.
                p.Alpha += 2;
            } else if (Random(10) == 0) {
                // The two factors use separate random indexes, so they are not the sine and cosine
                // of one angle. Start offset and velocity share them, which makes a grain move
                // away from x = 160, the middle of the screen.
                const double c = CosTable()[static_cast<size_t>(Random(127) + 1)];
                const double s = SinTable()[static_cast<size_t>(Random(127) + 1)];
                const int r = Random(80) + 16;
                p.Life = kSandLife;
                p.X = TruncInt(r * c * 2) + 160;
                p.Y = TruncInt(r * s);
                p.Alpha = kSandAlpha;
                p.AccX = p.AccY = 0;
                p.VelX = c * 2;
                p.VelY = s * 2;
            }
        }
        break;
    default:
        break;
    }
}

void TQorgScreen::DrawWeather(TVantorBoard& board) {
    switch (FWeatherType) {
    case kWeatherRain:
        DrawDrops(board, kRainSource, kRainLife, StrengthFactor(FWeatherStrength) + 5);
        break;
    case kWeatherSnow:
        DrawDrops(board, kSnowSource, kSnowLife, StrengthFactor(FWeatherStrength) + 7);
        break;
    case kWeatherFog:
        DrawFog(board);
        break;
    case kWeatherSandstorm:
        // The fog must come first: it lies beneath the grains, and DrawSand relies on the screen
        // tone DrawFog has just applied to the shared sheet.
        DrawFog(board);
        DrawSand(board);
        break;
    default:
        break;
    }
}

void TQorgScreen::DrawDrops(TVantorBoard& board, TRect source, int maxLife, int opacityStep) {
    ApplyScreenTone(FDropSheet);
    const int wx = FWeatherX / 16, wy = FWeatherY / 16;
    // Strengths 0, 1 and 2 show 20, 60 and 100 drops; negative strengths show none.
    const int count = std::clamp(40 * StrengthFactor(FWeatherStrength) + 20, 0, kDropParticles);
    for (int i = 1; i <= count; ++i) {
        const TWeatherParticle& p = FParticles[static_cast<size_t>(i)];
        if (p.Life <= 0 || p.Life > maxLife) {
            continue;
        }
        // Drops fade as their life runs out: rain at strength 0 goes from 12 * 5 = 60 down to 5.
        FDropSheet.SetOpacity(p.Life * opacityStep);
        // The 320 x 160 layer is moved by the scroll position, so each drop is repeated one layer
        // width or height apart to fill the area that one copy would leave bare.
        for (int j = -1; j <= 2; ++j) {
            for (int k = -1; k <= 1; ++k) {
                board.DrawSheet(wx + kScreenWidth * k + p.X + FShakeX, wy + 160 * j + p.Y + FShakeY,
                                source, FDropSheet);
            }
        }
    }
}

// Draws two tiled layers that drift in opposite directions. The counters advance here, so the
// drift follows the number of draws, not of updates.
void TQorgScreen::DrawFog(TVantorBoard& board) {
    ApplyScreenTone(FFogSheet);
    ++FFogCounter1;
    ++FFogCounter2;
    const int m = TruncInt(SinTable()[static_cast<size_t>((FFogCounter1 / 32) % 256)] * 8);
    // The shifts wrap at 16, the tile's width, so the pattern repeats without a jump. The first
    // layer moves a pixel every 4 draws, the second every 8.
    const int shift1 = (FFogCounter1 / 4) % 16, shift2 = (FFogCounter2 / 8) % 16;
    FFogSheet.SetOpacity(FFogOpacity1);
    board.DrawTiled(16 * -16 + FShakeX + shift1, FShakeY, 36, 15, kFogTile, FFogSheet);
    FFogSheet.SetOpacity(FFogOpacity2);
    // The extra rows cover the vertical sway m of -8..8: even at -8 the tiles run from -268 to
    // 244, past the bottom of a 240-pixel screen.
    board.DrawTiled(FShakeX - shift2, 16 * -16 + FShakeY + m - 4, 21, 32, kFogTile, FFogSheet);
    // The counters only phase the drift; keeping them small keeps the arithmetic defined.
    FFogCounter1 %= 32 * 256;
    // Both moduli are whole numbers of periods: 8192 fits the sway and the 64-draw shift of the
    // first layer, 128 the shift of the second.
    FFogCounter2 %= 8 * 16;
}

void TQorgScreen::DrawSand(TVantorBoard& board) {
    // Strengths 0, 1 and 2 end at particle 127, 191 and 255. A strongly negative strength ends at
    // 2, and the loop draws nothing.
    const int last = std::clamp(64 * StrengthFactor(FWeatherStrength) + 127, kFirstSandParticle - 1,
                                kWeatherParticles);
    for (int i = kFirstSandParticle; i <= last; ++i) {
        const TWeatherParticle& p = FParticles[static_cast<size_t>(i)];
        FFogSheet.SetOpacity(std::min(255, p.Alpha));
        // Picks one of the four grain columns, 1 x 2 pixels each, by particle number, so a grain
        // keeps its colour.
        board.DrawSheet(p.X + FShakeX, p.Y + FShakeY, TRect::Bounds(i % 4, kGrainRow, 1, 2),
                        FFogSheet);
    }
}

void TQorgScreen::DrawAnimation(TVantorBoard& board) {
    if (!FAnimationActive || !FAnimationHost) {
        return;
    }
    const int frame = FAnimationFrame / 2;
    // A global animation is repeated over the screen like the weather and scrolls with it.
    if (FAnimationGlobal) {
        const int wx = FWeatherX / 16, wy = FWeatherY / 16;
        for (int i = -1; i <= 2; ++i) {
            for (int k = -1; k <= 1; ++k) {
                FAnimationHost->DrawFrame(board, frame, wx + kScreenWidth * k + FShakeX,
                                          wy + 160 * i + FShakeY);
            }
        }
    } else if (FAnimationHost->PlacedOnScreen()) {
        FAnimationHost->DrawFrame(board, frame, 160 + FShakeX, 120 + FShakeY);
    } else {
        const TPoint at = FAnimationHost->TargetPosition();
        const int position = FAnimationHost->VerticalPosition();
        // Position 0 raises the frame by 24 pixels, 1 by 12, and other values leave it at the
        // target's point.
        const int h = position == 0 ? 24 : (position == 1 ? 12 : 0);
        FAnimationHost->DrawFrame(board, frame, at.X + FShakeX, at.Y + FShakeY - h);
    }
}

// The layer moves against the scrolling and so seems fixed to the map. From 8, a scroll of 16
// wraps to 5112, which is pixel 319.
void TQorgScreen::MapScrolledRight(int d) {
    FWeatherX = Wrap(int64_t{FWeatherX} - d, kWeatherWidth);
}

void TQorgScreen::MapScrolledLeft(int d) {
    FWeatherX = Wrap(int64_t{FWeatherX} + d, kWeatherWidth);
}

void TQorgScreen::MapScrolledDown(int d) {
    FWeatherY = Wrap(int64_t{FWeatherY} - d, kWeatherHeight);
}

void TQorgScreen::MapScrolledUp(int d) {
    FWeatherY = Wrap(int64_t{FWeatherY} + d, kWeatherHeight);
}

TScreenTint TQorgScreen::Tint() const {
    return {RoundInt(FCurRed), RoundInt(FCurGreen), RoundInt(FCurBlue), RoundInt(FCurGray)};
}

TScreenFlash TQorgScreen::Flash() const {
    return {FFlashRed, FFlashGreen, FFlashBlue, RoundInt(FFlashLevel)};
}

// Gives a sheet the screen's current tone and flash, so weather takes the same colouring. It must
// run before the sheet is drawn, as both values can change with each Update.
void TQorgScreen::ApplyScreenTone(TVantorSheet& sheet) const {
    const TScreenTint tint = Tint();
    const TScreenFlash flash = Flash();
    sheet.ScreenTone().SetAll(tint.Red, tint.Green, tint.Blue, tint.Gray, flash.Red, flash.Green,
                              flash.Blue, flash.Level, true);
}

TWeatherParticle& TQorgScreen::Particle(int index) {
    if (index < 1 || index > kWeatherParticles) {
        throw std::runtime_error(kAssertScreen);
    }
    return FParticles[static_cast<size_t>(index)];
}
