#pragma once

#include "data/Catalog.h"
#include "game/LGD_Panorama.h"
#include "gfx/VantorSheet.h"

#include <array>
#include <cstdint>

// Weather kinds and strengths as the event command gives them.
inline constexpr int kWeatherNone = 0;
inline constexpr int kWeatherRain = 1;
inline constexpr int kWeatherSnow = 2;
inline constexpr int kWeatherFog = 3;
inline constexpr int kWeatherSandstorm = 4;
inline constexpr int kWeatherParticles = 255; // numbered 1..255

// The screen's flash as sheets take it: colour 0..31 each, level rounded.
struct TScreenFlash {
    int Red = 0, Green = 0, Blue = 0, Level = 0;
};

// The screen's current tone, rounded, in percent (gray is the saturation).
struct TScreenTint {
    int Red = 100, Green = 100, Blue = 100, Gray = 100;
};

// One rain drop, snow flake or sand grain. The accumulators and velocities are the sand's.
struct TWeatherParticle {
    int32_t Life = 0; // frames left; 0 or less is dead
    int32_t X = 0, Y = 0;
    int32_t Alpha = 0;
    double AccX = 0, AccY = 0;
    double VelX = 0, VelY = 0;
};

// What the screen needs to play a battle animation on the map: the animation's graphic and the
// character it stands on. Supplied by the battle graphics; without one nothing is shown.
class TMapAnimationHost {
public:
    virtual ~TMapAnimationHost() = default;
    // Loads the animation's picture and frame tables; its frame count (0: nothing to play).
    virtual int PrepareAnimation(int32_t animation) = 0;
    // Finds the character: 10001 party, 10002..10004 the vehicles, else a map event id.
    virtual void ResolveTarget(int32_t target) = 0;
    // The screen flash of animation frame f (level 0 when the frame has none).
    virtual TScreenFlash ScreenFlash(int frame) = 0;
    // Gives the target character the frame's target flash (over 0 frames).
    virtual void FlashTarget(int frame) = 0;
    virtual void PlaySounds(int frame) = 0;
    // Whether the animation is placed on the screen rather than on its target.
    virtual bool PlacedOnScreen() const = 0;
    // Where it stands on the target: 0 top, 1 middle, 2 bottom.
    virtual int VerticalPosition() const = 0;
    // The target character's ScreenX and ScreenY.
    virtual TPoint TargetPosition() const = 0;
    virtual void DrawFrame(TVantorBoard& board, int frame, int x, int y) = 0;
};

// The field's screen-wide effects: the tone and its gradual change, the flash, the horizontal
// shake, the weather and a battle animation shown on the map. Updated once per frame; the field
// draws the weather, then the pictures, then the animation.
class TQorgScreen : public TCatalogBaseItem, public TMapScrollObserver {
public:
    // Builds the weather pictures (the fog's noise takes random colours) and clears.
    TQorgScreen();

    void Describe(TCatalogDescriber& d) override;
    // Defaults, and every particle scattered again.
    void Clear() override;
    // The fog colours of the loaded weather.
    void AfterLoad() override;

    // Borrowed; nullptr: animations end at once.
    void SetAnimationHost(TMapAnimationHost* host) { FAnimationHost = host; }

    // With 0 frames the tone is reached at once.
    void SetTone(int red, int green, int blue, int gray, int frames);
    // mode: 0 once, 1 repeating, 2 stopped.
    void SetFlash(int red, int green, int blue, int level, int frames, int mode);
    // The flash fades out on the next update and does not repeat.
    void StopFlash();
    // On a transfer to another map: no flash left, colour and level 0.
    void EndFlash();
    // mode: 0 once, 1 continuous (65535 frames).
    void SetShake(int power, int speed, int frames, int mode);
    void StopShake();
    void SetWeather(int type, int strength);
    // The fog palette and layer opacities of the current fog or sandstorm.
    void ApplyWeatherColors();
    void ShowAnimation(int32_t animation, int32_t target, bool global);
    // After loading a game: the graphic and the target again.
    void ReloadAnimation();
    void EndAnimation() { FAnimationActive = false; }

    void Update();
    void DrawWeather(TVantorBoard& board);
    void DrawAnimation(TVantorBoard& board);

    // The map follows: the weather layer keeps its place on the map. d in 1/16 pixel.
    void MapScrolledRight(int d) override;
    void MapScrolledLeft(int d) override;
    void MapScrolledDown(int d) override;
    void MapScrolledUp(int d) override;

    TScreenTint Tint() const;
    TScreenFlash Flash() const;
    // The current tone and flash into the sheet's screen colour control (chipsets, characters,
    // panorama, weather).
    void ApplyScreenTone(TVantorSheet& sheet) const;

    double CurRed() const { return FCurRed; }
    double CurGreen() const { return FCurGreen; }
    double CurBlue() const { return FCurBlue; }
    double CurGray() const { return FCurGray; }
    int32_t ToneFrames() const { return FToneFrames; }
    double FlashLevel() const { return FFlashLevel; }
    int32_t FlashFrames() const { return FFlashFrames; }
    int32_t FlashMode() const { return FFlashMode; }
    int32_t ShakeX() const { return FShakeX; }
    int32_t ShakeY() const { return FShakeY; }
    int32_t ShakeFrames() const { return FShakeFrames; }
    int32_t WeatherType() const { return FWeatherType; }
    int32_t WeatherStrength() const { return FWeatherStrength; }
    int32_t WeatherX() const { return FWeatherX; }
    int32_t WeatherY() const { return FWeatherY; }
    int FogOpacity1() const { return FFogOpacity1; }
    int FogOpacity2() const { return FFogOpacity2; }
    bool AnimationActive() const { return FAnimationActive; }
    int32_t AnimationFrame() const { return FAnimationFrame; }
    // index 1..255; others are an assertion naming the unit.
    TWeatherParticle& Particle(int index);

private:
    void UpdateShake();
    void UpdateAnimation();
    void UpdateWeather();
    void DrawDrops(TVantorBoard& board, TRect source, int maxLife, int opacityStep);
    void DrawFog(TVantorBoard& board);
    void DrawSand(TVantorBoard& board);

    int32_t FToneRed = 100, FToneGreen = 100, FToneBlue = 100, FToneGray = 100;
    double FCurRed = 100, FCurGreen = 100, FCurBlue = 100, FCurGray = 100;
    int32_t FToneFrames = 0;
    int32_t FFlashRed = 0, FFlashGreen = 0, FFlashBlue = 0;
    double FFlashLevel = 0;
    int32_t FFlashFrames = 0;
    int32_t FFlashMode = 0;
    int32_t FShakeMode = 0;
    int32_t FShakePower = 0, FShakeSpeed = 0;
    int32_t FShakeX = 0, FShakeY = 0;
    int32_t FShakeFrames = 0;
    int32_t FWeatherX = 0, FWeatherY = 0; // 1/16 pixel, 0..5119 and 0..2559
    int32_t FAnimationId = 0;
    int32_t FAnimationTarget = 0;
    int32_t FAnimationFrame = 0;
    bool FAnimationActive = false;
    bool FAnimationGlobal = false;
    int32_t FWeatherType = 0;
    int32_t FWeatherStrength = 0;

    // Not saved.
    double FFlashSavedLevel = 0;
    int32_t FFlashSavedFrames = 0;
    int FFogOpacity1 = 0, FFogOpacity2 = 0;
    int FFogCounter1 = 0, FFogCounter2 = 0;
    int FAnimationFrames = 0; // the prepared animation's frame count
    TMapAnimationHost* FAnimationHost = nullptr;
    std::array<TWeatherParticle, kWeatherParticles + 1> FParticles{}; // [0] unused
    TVantorSheet FDropSheet; // 6x26: the rain streak (rows 0..23), the snow flake at (0, 24)
    TVantorSheet FFogSheet;  // 16x18: noise tile, then the four sand grain colours
};
