#pragma once

#include "gfx/VantorSheet.h"

#include <cstdint>
#include <string>

class TAssetLookup;

// What follows the map's view: the panorama, the pictures and the screen effects. d is the
// distance in 1/16 pixel that the view actually moved.
class TMapScrollObserver {
public:
    virtual ~TMapScrollObserver() = default;
    virtual void MapScrolledRight(int d) = 0;
    virtual void MapScrolledLeft(int d) = 0;
    virtual void MapScrolledDown(int d) = 0;
    virtual void MapScrolledUp(int d) = 0;
};

// The picture behind the map. Its offsets are in 1/32 pixel: with parallax they move by the same
// number as the map's view (1/16 pixel), so the picture moves at half the map's speed; without
// parallax the picture is spread over the map, its edges showing at the map's edges.
class TQorgPanorama : public TMapScrollObserver {
public:
    explicit TQorgPanorama(TAssetLookup& assets);

    // The map passes transparent as false; fit is true on the field.
    void Configure(const std::string& name, bool enabled, int mapHeight, int mapWidth, int vSpeed,
                   int hSpeed, bool fit, bool transparent, bool vLoop, bool hLoop, bool vAuto,
                   bool hAuto, bool vScroll, bool hScroll);
    // The picture from the Panorama folder (a missing file raises the picture error), or a
    // blank 16x16 one when no name is set; nothing when not enabled. Then Refit.
    void Reload();
    // The same from the Frame folder.
    void ReloadFrame();
    // An enabled panorama of this picture, then Refit.
    void LoadFromPicture(const TVantorSheet& picture);

    // The map's view position (1/16 pixel), which the fitted offsets follow.
    void SetMapScroll(int scrollX, int scrollY) {
        FMapScrollX = scrollX;
        FMapScrollY = scrollY;
    }
    // Kept in 0 .. size x 32 - 1; 0 without a picture.
    void SetOffsetX(int64_t v);
    void SetOffsetY(int64_t v);

    void MapScrolledRight(int d) override;
    void MapScrolledLeft(int d) override;
    void MapScrolledDown(int d) override;
    void MapScrolledUp(int d) override;

    // Automatic scrolling, once per frame: speed s moves 2^|s| units a frame, negative speeds
    // toward the right and down.
    void Update();
    // The offsets of the axes that neither scroll with the map nor loop.
    void Refit();
    // The 16x16 piece behind the screen cell at (screenX, screenY), copied opaquely.
    void DrawCell(TVantorBoard& board, int screenX, int screenY, int shakeY, int shakeX);

    TVantorSheet& Sheet() { return FSheet; }
    const std::string& Name() const { return FName; }
    bool Enabled() const { return FEnabled; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int OffsetX() const { return FOffsetX; }
    int OffsetY() const { return FOffsetY; }

private:
    void LoadFrom(const char* folder);
    void FitAxis(bool scroll, bool loop, int mapTiles, int screenTiles, int size, int mapScroll,
                 bool horizontal);

    TAssetLookup& FAssets;
    TVantorSheet FSheet; // the picture plus a 16-pixel wrap margin right and below
    std::string FName;
    bool FEnabled = false;
    bool FHScroll = false, FVScroll = false;
    bool FHAuto = false, FVAuto = false;
    bool FHLoop = false, FVLoop = false;
    bool FFit = true;
    int32_t FHSpeed = 0, FVSpeed = 0;
    int32_t FMapWidth = 0, FMapHeight = 0; // tiles
    int32_t FWidth = 0, FHeight = 0;       // picture pixels
    int32_t FOffsetX = 0, FOffsetY = 0;    // 1/32 pixel
    int32_t FMapScrollX = 0, FMapScrollY = 0;
};
