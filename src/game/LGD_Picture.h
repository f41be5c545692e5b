#pragma once

#include "data/Catalog.h"
#include "game/LGD_Panorama.h"
#include "game/LGD_Screen.h"
#include "gfx/VantorSheet.h"

#include <cstdint>
#include <string>

class TAssetLookup;

// The unit named by a picture slot outside 1..50.
inline constexpr char kAssertPicture[] = "LGD_Picture";
inline constexpr int kPictureSlots = 50;

// Picture effects.
inline constexpr int kPictureEffectNone = 0;
inline constexpr int kPictureEffectRotation = 1;
inline constexpr int kPictureEffectWave = 2;

// The values of the show-picture command. Percentages throughout.
struct TPictureShow {
    std::string Name; // in the "Picture" folder
    double X = 0, Y = 0;
    bool ScrollsWithMap = false;
    int Zoom = 100;
    int Top = 0, Bottom = 0; // transparencies
    bool ColorKey = false;   // index 0 transparent, and the halves get their own transparency
    int Red = 100, Green = 100, Blue = 100, Gray = 100;
    int Effect = kPictureEffectNone;
    int Power = 0;
};

// The values of the move-picture command.
struct TPictureMove {
    double X = 0, Y = 0;
    int Frames = 0;
    int Zoom = 100;
    int Top = 0, Bottom = 0;
    int Red = 100, Green = 100, Blue = 100, Gray = 100;
    int Effect = kPictureEffectNone;
    int Power = 0;
};

// One picture slot: an image placed by its centre, whose position, zoom, transparencies, tone
// and effect power move toward their targets over the frames of a move.
class TQorgPictureItem : public TCatalogItem {
public:
    TQorgPictureItem(int32_t id, TAssetLookup& assets);

    void Describe(TCatalogDescriber& d) override;
    // The image of the loaded name.
    void AfterLoad() override { LoadImage(); }

    void Show(const TPictureShow& show);
    void MoveTo(const TPictureMove& move);
    void Erase();
    void Update();
    // Nothing without an image. shakeX, shakeY: the screen's shake offsets; the flash is the
    // screen's (the tone is the picture's own).
    void Draw(TVantorBoard& board, int shakeX, int shakeY, const TScreenFlash& flash);
    // Both sheets from the "Picture" folder; a missing or unreadable file leaves no image.
    void LoadImage();

    // The map's view moved by d (1/16 pixel): a picture that scrolls with the map follows.
    void MapScrolledRight(int d);
    void MapScrolledLeft(int d);
    void MapScrolledDown(int d);
    void MapScrolledUp(int d);

    const std::string& Name() const { return FName; }
    bool HasImage() const { return FTopSheet.Width() > 0 && FTopSheet.Height() > 0; }
    double X() const { return FX; }
    double Y() const { return FY; }
    double BaseX() const { return FBaseX; }
    double BaseY() const { return FBaseY; }
    double TargetX() const { return FTargetX; }
    double TargetY() const { return FTargetY; }
    double Zoom() const { return FZoom; }
    double TopTransparency() const { return FTopTransparency; }
    double BottomTransparency() const { return FBottomTransparency; }
    double Red() const { return FRed; }
    double Green() const { return FGreen; }
    double Blue() const { return FBlue; }
    double Gray() const { return FGray; }
    int32_t Effect() const { return FEffect; }
    double EffectPower() const { return FEffectPower; }
    int32_t TargetPower() const { return FTargetPower; }
    int32_t MoveFrames() const { return FMoveFrames; }
    double Angle() const { return FAngle; } // 256 per turn
    int32_t WavePhase() const { return FWavePhase; }

private:
    void Follow(double dx, double dy);

    TAssetLookup& FAssets;
    std::string FName;
    double FBaseX = 0, FBaseY = 0;
    double FX = 0, FY = 0;
    bool FScrollsWithMap = false;
    double FZoom = 100;
    double FTopTransparency = 0;
    bool FColorKey = false;
    double FRed = 100, FGreen = 100, FBlue = 100, FGray = 100;
    int32_t FEffect = 0;
    double FEffectPower = 0;
    double FBottomTransparency = 0;
    double FTargetX = 0, FTargetY = 0;
    int32_t FTargetZoom = 100;
    int32_t FTargetTop = 0, FTargetBottom = 0;
    int32_t FTargetRed = 100, FTargetGreen = 100, FTargetBlue = 100, FTargetGray = 100;
    int32_t FTargetPower = 0;
    int32_t FMoveFrames = 0;
    double FAngle = 0;
    int32_t FWavePhase = 0;
    // The image twice: with the colour key, the top sheet keeps the upper half and the bottom
    // sheet the lower one, so that each half has its own transparency.
    TVantorSheet FTopSheet;
    TVantorSheet FBottomSheet;
};

// The 50 picture slots, always all present. Higher slots are drawn over lower ones.
class TQorgPicture : public TCatalogOf<TQorgPictureItem>, public TMapScrollObserver {
public:
    explicit TQorgPicture(TAssetLookup& assets);

    // Slot 1..50 (not a list index); any other slot is an assertion naming the unit.
    TQorgPictureItem& ItemAt(int slot);
    // Every missing slot added; present slots keep their state.
    void Reset();

    void UpdateAll();
    void DrawAll(TVantorBoard& board, int shakeX, int shakeY, const TScreenFlash& flash);
    void EraseAll();

    void MapScrolledRight(int d) override;
    void MapScrolledLeft(int d) override;
    void MapScrolledDown(int d) override;
    void MapScrolledUp(int d) override;

    // The saved list: all 50 slots first, then the stored pictures (each loads its image).
    // Records of slots outside 1..50 are read past. On a failure the list is emptied and the
    // failure passed on.
    void LoadFromStream(TCatalogReader& reader) override;
};
