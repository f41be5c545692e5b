#pragma once

#include "gfx/VantorSheet.h"
#include "ui/GR_Font.h"

#include <cstdint>
#include <string_view>

class TAssetLookup;

constexpr int kTextColorCount = 20;
// The byte that stands for a 3-pixel space in texts.
constexpr char kNarrowSpace = '\x01';

struct TRgb {
    uint8_t Red = 0, Green = 0, Blue = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

// The window skin chosen by the game (the "System" picture), the second system picture with
// battle gauges and numbers, the screen frame and the built-in extra glyphs, with the drawing
// primitives of windows and the 12-pixel text drawer.
//
// System picture layout (160 x 80): background (0, 0, 32 x 32); frame (32, 0, 32 x 32) with
// 8 x 8 corners and edge pieces; arrows (40, 8) and (40, 16), 16 x 8; cursor frames (64, 0) and
// (96, 0), 32 x 32; icons (128 + 8c, 8r); pixel (0, 32) the background colour, (16, 32) the text
// shadow index; timer digits (32 + 8d, 32), colon (112, 32), 8 x 16; vehicle shadow (128, 32)
// and (144, 32); text colour k in the 16 x 16 cell (16 (k mod 10), 48 + 16 ((k div 10) mod 2)),
// whose 12 x 12 pattern from (2, 4) colours the glyph pixels.
class TQorSystemGraphic {
public:
    static constexpr int kSystemWidth = 160, kSystemHeight = 80;
    static constexpr int kExFontWidth = 156, kExFontHeight = 48;

    // Loads the extra glyphs from the built-in picture (a broken one raises its error).
    explicit TQorSystemGraphic(TAssetLookup& lookup);

    // Bare names, looked up in the System, System2 and Frame folders; errors are raised.
    void Load(std::string_view systemName, std::string_view secondName, std::string_view frameName);
    bool Tiled() const { return FTiled; }
    void SetTiled(bool tiled) { FTiled = tiled; }
    int FontChoice() const { return FFontChoice; }
    void SetFont(int choice);

    TVantorSheet& System() { return FSystem; }
    const TVantorSheet& System() const { return FSystem; }
    TVantorSheet& Second() { return FSecond; }
    TVantorSheet& Frame() { return FFrame; }
    TVantorSheet& ExFont() { return FExFont; }
    TQorFont& Font() { return FFont; }

    // The colour of the system picture's palette entry at pixel (0, 32).
    TRgb BackgroundColor() const;
    // The palette index at pixel (16, 32); 0 means no shadow.
    uint8_t ShadowIndex() const;

    // Onto a board (the screen).
    void DrawUpArrow(TVantorBoard& board, int x, int y);
    void DrawDownArrow(TVantorBoard& board, int x, int y);
    void DrawVehicleShadow(TVantorBoard& board, int x, int y, int strength);
    // "mm:ss" of a frame count; the colon shows in the second half of each second.
    void DrawTimer(TVantorBoard& board, int x, int y, int frames);
    void DrawIcon(TVantorBoard& board, int x, int y, int column, int row);
    void DrawGauge(TVantorBoard& board, int x, int y, int kind, int fillWidth);
    void DrawTranslucentGauge(TVantorBoard& board, int x, int y, int fillWidth);
    void DrawMarker(TVantorBoard& board, int x, int y, int time);
    void DrawMarker2(TVantorBoard& board, int x, int y, int time);
    void DrawNumber(TVantorBoard& board, int x, int y, int value);
    void DrawFrame(TVantorBoard& board);

    // Into a sheet, in system picture indices; everything is clipped to the sheet.
    void BuildWindow(TVantorSheet& sheet, int x, int y, int width, int height);
    void BuildBackground(TVantorSheet& sheet, int x, int y, int width, int height);
    void BuildFrame(TVantorSheet& sheet, int x, int y, int width, int height);
    void DrawCursor(TVantorSheet& sheet, TRect rect, int frame);
    // CP949 text in colour 0..19 (others wrap); glyph pixels land 2 rows below y, the shadow
    // one pixel right and down of them. Returns x after the text.
    int DrawText(TVantorSheet& sheet, int x, int y, int colour, std::string_view text);

    // The glyph that "$" and a letter stand for; other bytes give the nearest letter's.
    const TGlyph& ExtraGlyph(char letter);

private:
    void DrawPiece(TVantorSheet& sheet, int x, int y, int sourceX, int sourceY);
    void DrawGlyph(TVantorSheet& sheet, int x, int y, const TGlyph& glyph, int patternX,
                   int patternY, uint8_t shadow);
    void DrawGaugeRow(TVantorBoard& board, int x, int y, TVantorSheet& sheet, int row,
                      int fillWidth);
    void DrawMarkerRow(TVantorBoard& board, int x, int y, int time, int row);
    void BuildExtraGlyphs();

    TAssetLookup& FLookup;
    TVantorSheet FSystem;
    TVantorSheet FExFont;
    TVantorSheet FSecond;
    TVantorSheet FGauge;
    TVantorSheet FFrame;
    TQorFont FFont;
    std::array<TGlyph, 52> FExtraGlyphs; // "A".."Z", then "a".."z"
    bool FTiled = false;
    int FFontChoice = 0;
};
