/*
 * Holds the picture behind the map and hands it out in 16x16 pieces. Loading copies the picture
 * into a sheet with a repeated margin. Scrolling axes then add the map's movement and the
 * automatic steps to their offsets, while axes that neither scroll nor loop are fitted to the
 * map's view position. DrawCell turns the offsets into a source rectangle. Configure comes before
 * Reload or ReloadFrame, because both work from the stored name and flag.
 */
#include "game/LGD_Panorama.h"

#include "engine/AssetLookup.h"
#include "gfx/ImageFile.h"

#include <algorithm>

namespace {

constexpr int kMargin = 16;        // wrap margin, one cell
constexpr int kBlankSize = 16;     // an enabled panorama without a picture
constexpr int kMaxSpeedShift = 24; // 2^24 units a frame is already far beyond any picture

// The % operator keeps the sign of the dividend, so a negative remainder is lifted by one divisor:
// -1 with divisor 640 gives 639.
int64_t Mod(int64_t value, int64_t divisor) {
    const int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

// The sign only picks the direction in Update: speeds -3 and 3 both give 8 units, a quarter pixel
// a frame.
int AutoStep(int speed) {
    return 1 << std::min(speed < 0 ? -speed : speed, kMaxSpeedShift);
}

} // namespace

TQorgPanorama::TQorgPanorama(TAssetLookup& assets) : FAssets(assets) {}

void TQorgPanorama::Configure(const std::string& name, bool enabled, int mapHeight, int mapWidth,
                              int vSpeed, int hSpeed, bool fit, bool transparent, bool vLoop,
                              bool hLoop, bool vAuto, bool hAuto, bool vScroll, bool hScroll) {
    FName = name;
    FEnabled = enabled;
    FMapHeight = mapHeight;
    FMapWidth = mapWidth;
    FVSpeed = vSpeed;
    FHSpeed = hSpeed;
    FFit = fit;
    FSheet.SetTransparent(transparent);
    FVLoop = vLoop;
    FHLoop = hLoop;
    FVAuto = vAuto;
    FHAuto = hAuto;
    FVScroll = vScroll;
    FHScroll = hScroll;
}

void TQorgPanorama::Reload() {
    LoadFrom("Panorama");
}

void TQorgPanorama::ReloadFrame() {
    LoadFrom("Frame");
}

void TQorgPanorama::LoadFrom(const char* folder) {
    if (!FEnabled) {
        FWidth = FHeight = 0;
        FSheet.FreePixels();
    } else if (!FName.empty()) {
        const TVantorBitmap bitmap =
            LoadImageFile(FAssets.FindAssetFile(FName, folder, ImageExtensions()));
        TVantorSheet picture;
        picture.SetAutoSize(true);
        picture.LoadFromBitmap(bitmap);
        LoadFromPicture(picture);
        return;
    } else {
        FWidth = FHeight = kBlankSize;
        FSheet.SetSize(kBlankSize + kMargin, kBlankSize + kMargin);
        FSheet.Clear();
    }
    Refit();
}

void TQorgPanorama::LoadFromPicture(const TVantorSheet& picture) {
    FEnabled = true;
    FWidth = picture.Width();
    FHeight = picture.Height();
    FSheet.Clear();
    FSheet.SetSize(FWidth + kMargin, FHeight + kMargin);
    for (int i = 0; i < 256; ++i) {
        const TPaletteEntry& e = picture.PaletteEntry(i);
        FSheet.SetPaletteEntry(i, e.Red, e.Green, e.Blue);
    }
    FSheet.RebuildColors();
    // Every pixel of the margin repeats the picture from its other edge, so a 16x16 piece read
    // at any offset inside the picture is one copy (also for pictures under 16 pixels).
    if (FWidth > 0 && FHeight > 0) {
        for (int y = 0; y < FHeight + kMargin; ++y) {
            const uint8_t* from = picture.Row(y % FHeight);
            uint8_t* to = FSheet.Row(y);
            for (int x = 0; x < FWidth + kMargin; ++x) {
                to[x] = from[x % FWidth];
            }
        }
    }
    Refit();
}

// Without a picture the divisor would be 0, so that case is answered before the modulo.
void TQorgPanorama::SetOffsetX(int64_t v) {
    FOffsetX = FWidth > 0 ? static_cast<int32_t>(Mod(v, int64_t{FWidth} * 32)) : 0;
}

void TQorgPanorama::SetOffsetY(int64_t v) {
    FOffsetY = FHeight > 0 ? static_cast<int32_t>(Mod(v, int64_t{FHeight} * 32)) : 0;
}

// An axis without parallax is refitted from the position last given to SetMapScroll, so that
// position must be updated before this call.
void TQorgPanorama::MapScrolledRight(int d) {
    if (FHScroll) {
        SetOffsetX(int64_t{FOffsetX} + d);
    } else {
        Refit();
    }
}

void TQorgPanorama::MapScrolledLeft(int d) {
    if (FHScroll) {
        SetOffsetX(int64_t{FOffsetX} - d);
    } else {
        Refit();
    }
}

void TQorgPanorama::MapScrolledDown(int d) {
    if (FVScroll) {
        SetOffsetY(int64_t{FOffsetY} + d);
    } else {
        Refit();
    }
}

void TQorgPanorama::MapScrolledUp(int d) {
    if (FVScroll) {
        SetOffsetY(int64_t{FOffsetY} - d);
    } else {
        Refit();
    }
}

// Both flags are needed: without FHScroll or FVScroll the MapScrolled methods would refit and
// ignore the step.
void TQorgPanorama::Update() {
    if (FHScroll && FHAuto) {
        if (FHSpeed < 0) {
            MapScrolledRight(AutoStep(FHSpeed));
        } else if (FHSpeed > 0) {
            MapScrolledLeft(AutoStep(FHSpeed));
        }
    }
    if (FVScroll && FVAuto) {
        if (FVSpeed < 0) {
            MapScrolledDown(AutoStep(FVSpeed));
        } else if (FVSpeed > 0) {
            MapScrolledUp(AutoStep(FVSpeed));
        }
    }
}

void TQorgPanorama::FitAxis(bool scroll, bool loop, int mapTiles, int screenTiles, int size,
                            int mapScroll, bool horizontal) {
    if (scroll || loop) {
        return;
    }
    const int64_t range = (int64_t{mapTiles} - screenTiles) * 16;
    // The picture travels at most its excess over the screen while the view travels range pixels.
    // A 40-tile map, a 20-tile screen and a 480-pixel picture give range 320 and fitted 160. At
    // the far end mapScroll is 5120, so the offset is 160 * 5120 * 2 / 320 = 5120, or 160 pixels;
    // the factor 2 turns 1/16 into 1/32 pixel.
    const int64_t fitted = std::min<int64_t>(range, std::max(0, size - screenTiles * 16));
    const int64_t offset = range != 0 && FFit ? fitted * mapScroll * 2 / range : 0;
    if (horizontal) {
        SetOffsetX(offset);
    } else {
        SetOffsetY(offset);
    }
}

void TQorgPanorama::Refit() {
    FitAxis(FHScroll, FHLoop, FMapWidth, 20, FWidth, FMapScrollX, true);
    FitAxis(FVScroll, FVLoop, FMapHeight, 15, FHeight, FMapScrollY, false);
}

void TQorgPanorama::DrawCell(TVantorBoard& board, int screenX, int screenY, int shakeY,
                             int shakeX) {
    if (!FEnabled || FWidth < 1 || FHeight < 1) {
        return;
    }
    // The start lies in 0 .. FWidth - 1, so the piece ends at column FWidth + 14 at most, inside
    // the margin.
    const auto sx =
        static_cast<int>(Mod(int64_t{FOffsetX} / 32 + FWidth + screenX - shakeX, FWidth));
    const auto sy =
        static_cast<int>(Mod(int64_t{FOffsetY} / 32 + FHeight + screenY - shakeY, FHeight));
    board.DrawSheet(screenX, screenY, TRect::Bounds(sx, sy, 16, 16), FSheet);
}
