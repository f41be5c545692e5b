#pragma once

#include "gfx/VantorBitmap.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// 그림 포맷이 부정합니다 ("the picture format is wrong"): a sheet takes only 8-bit pictures.
constexpr char kMsgInvalidGraphicFormat[] =
    "\xB1\xD7\xB8\xB2\x20\xC6\xF7\xB8\xCB\xC0\xCC\x20\xBA\xCE\xC1\xA4\xC7\xD5\xB4\xCF\xB4\xD9";

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    static constexpr TRect Bounds(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
};

struct TPoint {
    int X = 0, Y = 0;
};

class TVantorSheet;

// A tone and a flash applied to a sheet's palette. Owned by its sheet; a setter whose values
// all equal the current ones does nothing, otherwise it stores them and, when update is true,
// rebuilds the owner's colour cache.
class TVantorColorControl {
public:
    explicit TVantorColorControl(TVantorSheet& owner) : FOwner(&owner) {}

    void SetDefault(bool update);
    void SetTone(int red, int green, int blue, int saturation, bool update);
    void SetFlash(int red, int green, int blue, int level, bool update);
    void SetAll(int red, int green, int blue, int saturation, int flashRed, int flashGreen,
                int flashBlue, int flashLevel, bool update);

    int Red() const { return FRed; } // channel factors in percent
    int Green() const { return FGreen; }
    int Blue() const { return FBlue; }
    int Saturation() const { return FSaturation; } // below 100 toward grey
    int FlashRed() const { return FFlashRed; }     // 0..31 each
    int FlashGreen() const { return FFlashGreen; }
    int FlashBlue() const { return FFlashBlue; }
    int FlashLevel() const { return FFlashLevel; } // 0 none .. 32 flash colour only

private:
    friend class TVantorSheet;
    void Rebind(TVantorSheet& owner) { FOwner = &owner; }

    TVantorSheet* FOwner;
    int FRed = 100, FGreen = 100, FBlue = 100, FSaturation = 100;
    int FFlashRed = 0, FFlashGreen = 0, FFlashBlue = 0, FFlashLevel = 0;
};

// An 8-bit paletted picture. Its palette goes through the colour pipeline (Tone, ScreenTone,
// Brightness) once per change into a 256-entry cache of 5-6-5 colours, so drawing is one table
// lookup per pixel.
class TVantorSheet {
public:
    TVantorSheet();
    TVantorSheet(const TVantorSheet& other);
    TVantorSheet& operator=(const TVantorSheet& other);
    TVantorSheet(TVantorSheet&& other) noexcept;
    TVantorSheet& operator=(TVantorSheet&& other) noexcept;
    ~TVantorSheet() = default;

    // A different size gives zero pixels; the same size keeps them.
    void SetSize(int width, int height);
    // Pixels, palette and colour cache all 0.
    void Clear();
    void FreePixels();
    void RebuildColors();
    // Both colour controls, the brightness and the colour cache of a twin (a sheet with this
    // palette: parts of one picture), without working the cache out again; a twin with another
    // palette gets its cache rebuilt instead.
    void AdoptColors(const TVantorSheet& twin);
    // The cache is not rebuilt here, so a whole palette costs one rebuild.
    void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue);
    // Turns the hue of entries 1..255 and rebuilds the cache; 0 degrees only rebuilds.
    void RotateHue(int degrees);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TRect BoundsRect() const { return {0, 0, FWidth, FHeight}; }
    uint8_t* Row(int y) { return FPixels.data() + static_cast<size_t>(y) * FWidth; }
    const uint8_t* Row(int y) const { return FPixels.data() + static_cast<size_t>(y) * FWidth; }
    std::span<uint8_t> Pixels() { return FPixels; }
    std::span<const uint8_t> Pixels() const { return FPixels; }
    const TPaletteEntry& PaletteEntry(int index) const { return FPalette[index & 0xFF]; }
    const std::array<uint16_t, 256>& Colors() const { return FColors; }

    bool Transparent() const { return FTransparent; } // index 0 is not drawn
    void SetTransparent(bool transparent) { FTransparent = transparent; }
    int Opacity() const { return FOpacity; } // 255 or more is opaque
    void SetOpacity(int opacity) { FOpacity = opacity; }
    bool AutoSize() const { return FAutoSize; } // loading resizes the sheet to the picture
    void SetAutoSize(bool autoSize) { FAutoSize = autoSize; }
    TVantorColorControl& Tone() { return FTone; } // per-object tone or flash
    const TVantorColorControl& Tone() const { return FTone; }
    TVantorColorControl& ScreenTone() { return FScreenTone; } // the screen-wide tint
    const TVantorColorControl& ScreenTone() const { return FScreenTone; }
    // The brightness of the board the sheet was last drawn onto; drawing keeps it in step.
    int Brightness() const { return FBrightness; }
    void SetBrightness(int brightness);

    // Copies the 8-bit bitmap from origin to (0, 0) (resizing first when AutoSize) and takes its
    // palette. Other depths throw EInvalidGraphic(kMsgInvalidGraphicFormat).
    void LoadFromBitmap(const TVantorBitmap& bitmap, TPoint origin = {});
    // Clear, then load the picture, if path is not empty. Errors are passed on only when
    // raiseErrors is true; otherwise the sheet stays cleared.
    void LoadFromFile(const std::filesystem::path& path, TPoint origin, bool raiseErrors);
    void LoadFromFile(const std::filesystem::path& path, bool raiseErrors) {
        LoadFromFile(path, TPoint{}, raiseErrors);
    }
    // The same from picture bytes held in memory (pictures built into the program).
    void LoadFromMemory(std::span<const uint8_t> bytes, bool raiseErrors);

    void MirrorHorizontal();
    // Equal sizes and identical indices; a rectangle reaching outside the sheet never matches.
    bool SameContent(TRect a, TRect b) const;
    // All indices 0 / no index 0 within the part of rect inside the sheet.
    bool IsRectEmpty(TRect rect) const;
    bool IsRectFull(TRect rect) const;
    void FillRect(TRect rect, uint8_t index);
    // Clipped copy of indices; a Transparent source skips its index 0.
    void CopyFromSheet(int x, int y, TRect source, const TVantorSheet& from);

private:
    void CopyState(const TVantorSheet& other); // all but the pixels

    int FWidth = 0, FHeight = 0;
    std::vector<uint8_t> FPixels;
    std::array<TPaletteEntry, 256> FPalette{};
    std::array<uint16_t, 256> FColors{};
    bool FTransparent = false;
    int FOpacity = 255;
    bool FAutoSize = false;
    TVantorColorControl FTone{*this};
    TVantorColorControl FScreenTone{*this};
    int FBrightness = 100;
};

// A 16-bit 5-6-5 drawing target (red in the top 5 bits). Rows are stored top first without gaps.
class TVantorBoard {
public:
    TVantorBoard() = default;
    TVantorBoard(int width, int height) { SetSize(width, height); }

    // Resizes if different, then clears.
    void SetSize(int width, int height);
    void Clear();
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // 0 black, 100 unchanged, up to 200 toward white; applied to what is drawn onto the board.
    int Brightness() const { return FBrightness; }
    void SetBrightness(int brightness) { FBrightness = brightness; }
    int RowPitch() const { return FWidth; } // in pixels
    uint16_t* Row(int y) { return FPixels.data() + static_cast<size_t>(y) * FWidth; }
    const uint16_t* Row(int y) const { return FPixels.data() + static_cast<size_t>(y) * FWidth; }
    std::span<const uint16_t> Pixels() const { return FPixels; }
    std::span<uint16_t> Pixels() { return FPixels; }

    // Clipped copy of the source rectangle to (x, y).
    void CopyBoard(int x, int y, TRect source, const TVantorBoard& from);
    // Nearest-neighbour stretch of the source rectangle onto dest (clipped to this board).
    void StretchBoard(TRect dest, const TVantorBoard& from, TRect source);
    // 8-bit-per-channel colour, adjusted by the brightness, clipped.
    void FillRectColor(TRect rect, uint8_t red, uint8_t green, uint8_t blue);
    // A 5-6-5 colour as given (no brightness), clipped.
    void FillRect565(TRect rect, uint16_t colour);
    // Sets the pixels whose mask byte is not 0 (w x h bytes, rows top first) to colour, as given;
    // used for text glyphs. Clipped.
    void DrawMask(int x, int y, std::span<const uint8_t> mask, int w, int h, uint16_t colour);

    // The sheet's pixels through its colour cache, clipped; brightness, Transparent and Opacity
    // apply to all the draws below.
    void DrawSheet(int x, int y, TRect source, TVantorSheet& sheet);
    // Columns x rows copies of the tile side by side from (x, y): the same pixels as a
    // DrawSheet of each copy, drawn a whole row at a time.
    void DrawTiled(int x, int y, int columns, int rows, TRect tile, TVantorSheet& sheet);
    // Nearest-neighbour scaling of source onto dest.
    void StretchDraw(TRect dest, TVantorSheet& sheet, TRect source);
    // Centred on (cx, cy); halfWidth and halfHeight are half the unzoomed size.
    void DrawZoomed(int cx, int cy, TVantorSheet& sheet, TRect source, double halfWidth,
                    double halfHeight, double zoom);
    // The source point (source.Left + px, source.Top + py) lands on (cx, cy); angle in 256
    // steps a turn, clockwise on screen.
    void DrawRotated(int cx, int cy, TVantorSheet& sheet, TRect source, int px, int py,
                     uint8_t angle, double zoom);
    // Two sheets of one size turned as one picture, each with its own ink: source rows from
    // split down come from bottom, those above from top. The same pixels as DrawRotated of top
    // and then of bottom when each sheet's other part is its colour key, in one pass.
    void DrawRotatedHalves(int cx, int cy, TVantorSheet& top, TVantorSheet& bottom, int split,
                           TRect source, int px, int py, uint8_t angle, double zoom);
    // Zoomed and centred, each row shifted by a sine wave of the given phase, period (rows per
    // wave, as a divisor) and amplitude (pixels before zoom).
    void DrawWaver(int cx, int cy, TVantorSheet& sheet, TRect source, double halfWidth,
                   double halfHeight, double zoom, int phase, int period, double amplitude);

private:
    void SyncBrightness(TVantorSheet& sheet) const;
    void RotatedDraw(int cx, int cy, TVantorSheet& top, TVantorSheet* bottom, int split,
                     TRect source, int px, int py, uint8_t angle, double zoom);

    int FWidth = 0, FHeight = 0;
    int FBrightness = 100;
    std::vector<uint16_t> FPixels;
    std::vector<int> FColumnMap;    // scratch for the scaled draws, reused between calls
    std::vector<uint8_t> FTiledRow; // scratch for the tiled draws
    // Scratch for the turned draws: each sheet row's start, and each board row's run.
    struct TRotatedRow {
        int64_t U, V;    // 16.16 source position of the box's first column
        int Lo, Mid, Hi; // steps drawn: [Lo, Mid) from the first sheet, [Mid, Hi) the second
    };
    std::vector<const uint8_t*> FSheetRows;
    std::vector<TRotatedRow> FRotatedRows;
};
