#pragma once

#include "game/LGD_Screen.h"
#include "gfx/VantorSheet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TAssetLookup;
class TQorAnimationItem;
class TQorDataBase;
class TQorgCharacter;
class TQorSound;

// Cell sides of battle animation pictures and how many cells a picture row holds.
inline constexpr int kAnimationCellSize = 96;
inline constexpr int kAnimationLargeCellSize = 128;
inline constexpr int kAnimationCellColumns = 5;
// Frame tables reach this far past the last frame, so a late timing's decay has room.
inline constexpr int kAnimationTableSlack = 10;

// Shake codes of an animation frame.
inline constexpr int kShakeNone = 0;
inline constexpr int kShakeTarget = 1;
inline constexpr int kShakeScreen = 2;

// One flash of an animation frame; strength 0 is none.
struct TAnimationFlash {
    int Red = 0, Green = 0, Blue = 0, Strength = 0;
    bool operator==(const TAnimationFlash&) const = default;
};

// A database battle animation ready to draw: its picture with a mirrored twin, and per frame the
// target flash, the screen flash and the shake that its timings produce.
class TQorAnimationGraphic {
public:
    using TSoundSink = std::function<void(const TQorSound& sound)>;

    // assets: where pictures come from, nullptr loads none; sounds: where timing sounds go.
    TQorAnimationGraphic(TAssetLookup* assets, TSoundSink sounds);

    void Clear();
    // Loads the picture when its name changed (a missing picture raises the lookup's error) and,
    // unless noTimings, builds the frame tables.
    void SetAnimation(const TQorAnimationItem* record, bool mirrored, bool noTimings);
    const TQorAnimationItem* Record() const { return FRecord; }
    bool Mirrored() const { return FMirrored; }
    int FrameCount() const;
    int CellSize() const;
    const std::string& PictureName() const { return FPictureName; }
    int PictureLoads() const { return FPictureLoads; }

    // Cell cellIndex (list position) of frame, anchored at (x, y). tint: a battler's own tone
    // laid over the cell's, nullptr none.
    void DrawCell(TVantorBoard& board, int x, bool mirrored, bool withFlash, int cellIndex,
                  int frame, int y, const TVantorColorControl* tint = nullptr);
    void DrawFrame(TVantorBoard& board, int x, bool mirrored, int frame, int y);
    // Every timing sound of the frame (0-based).
    void PlaySounds(int frame);

    TAnimationFlash TargetFlash(int frame) const;
    TAnimationFlash ScreenFlash(int frame) const;
    int ShakeCode(int frame) const;
    // min(20, the last timing's frame), 0 without timings.
    int FlashFrameCount() const;

private:
    void LoadPicture(const std::string& name, bool large);
    void BuildTables();

    TAssetLookup* FAssets;
    TSoundSink FSounds;
    const TQorAnimationItem* FRecord = nullptr;
    std::string FPictureName;
    bool FPictureLarge = false;
    int FPictureLoads = 0;
    TVantorSheet FSheet;
    TVantorSheet FMirrorSheet; // every cell flipped in its own place
    std::vector<TAnimationFlash> FTargetFlashes;
    std::vector<TAnimationFlash> FScreenFlashes;
    std::vector<int> FShakes;
    bool FMirrored = false;
};

// A battle animation shown on the map (the screen's show-animation command): the graphic and the
// character it stands on.
class TQorMapAnimation final : public TMapAnimationHost {
public:
    // characters: the party, a vehicle or a map event by its number; nullptr when there is none.
    TQorMapAnimation(TQorDataBase& dataBase, TAssetLookup* assets,
                     TQorAnimationGraphic::TSoundSink sounds,
                     std::function<TQorgCharacter*(int32_t)> characters);

    int PrepareAnimation(int32_t animation) override;
    void ResolveTarget(int32_t target) override;
    TScreenFlash ScreenFlash(int frame) override;
    void FlashTarget(int frame) override;
    void PlaySounds(int frame) override { FGraphic.PlaySounds(frame); }
    bool PlacedOnScreen() const override;
    int VerticalPosition() const override;
    TPoint TargetPosition() const override;
    void DrawFrame(TVantorBoard& board, int frame, int x, int y) override {
        FGraphic.DrawFrame(board, x, false, frame, y);
    }

private:
    TQorDataBase& FDataBase;
    TQorAnimationGraphic FGraphic;
    std::function<TQorgCharacter*(int32_t)> FCharacters;
    TQorgCharacter* FTarget = nullptr;
};

// Plays one animation: two battle frames per animation frame, sounds on odd counts.
struct TAnimationPlayback {
    int Count = 0;
    int Length = 0; // counts until the end
    bool Active() const { return Count < Length; }
    int Frame() const { return Count / 2; }
    void Start(int frames) {
        Count = 0;
        Length = 2 * frames;
    }
    void Stop() { Count = Length = 0; }
};
