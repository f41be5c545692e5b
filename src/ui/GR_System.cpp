/*
 * Holds the pictures that give the windows their look and draws from them: backgrounds, frames,
 * cursors, text, icons, gauges and numbers. Load fills the sheets, and the drawing methods cut
 * fixed cells out of them. Methods taking a board paint on the screen, while those taking a sheet
 * write palette indices taken from FSystem, so the target sheet needs a matching palette. Text
 * goes from DrawText, which splits the bytes into characters, to DrawGlyph, which colours each one
 * with a pattern from FSystem. Transparency and opacity are settings of the shared sheets and
 * carry over from one call to the next.
 */
#include "ui/GR_System.h"

#include "base/Helpers.h"
#include "engine/AssetLookup.h"
#include "ui/BuiltinResources.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr char kExFontResource[] = "EXFONT";

// 、 。 ， ． : the full-width marks that may still sit at the very right edge.
bool IsEdgePunctuation(uint16_t code) {
    return code == 0xA1A2 || code == 0xA1A3 || code == 0xA3AC || code == 0xA3AE;
}

bool IsLeadByte(uint8_t b) {
    return b >= 0x81 && b <= 0xFE;
}

bool IsTrailByte(uint8_t b) {
    // Trail bytes are letters or high bytes; the gaps between the ranges hold no characters.
    return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
}

bool IsLetter(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

int WrapColour(int colour) {
    // The remainder of a negative number is negative in C++, so the count is added and the
    // remainder taken again: -1 becomes the last colour.
    return ((colour % kTextColorCount) + kTextColorCount) % kTextColorCount;
}

void SetPixel(TVantorSheet& sheet, int x, int y, uint8_t index) {
    if (x >= 0 && y >= 0 && x < sheet.Width() && y < sheet.Height()) {
        sheet.Row(y)[x] = index;
    }
}

} // namespace

TQorSystemGraphic::TQorSystemGraphic(TAssetLookup& lookup) : FLookup(lookup) {
    // The sheets get their sizes here so that fixed rows, such as row 32 for the background
    // colour, can be read before Load.
    FSystem.SetSize(kSystemWidth, kSystemHeight);
    FExFont.SetSize(kExFontWidth, kExFontHeight);
    FSecond.SetSize(80, 96);
    FGauge.SetSize(80, 16);
    FFrame.SetSize(320, 240);
    FSecond.SetTransparent(true);
    FGauge.SetTransparent(true);
    FGauge.SetOpacity(96);
    FFrame.SetTransparent(true);
    FExFont.LoadFromMemory(BuiltinResource(kExFontResource), true);
    // Needs the picture loaded just above; afterwards the letters are served from FExtraGlyphs.
    BuildExtraGlyphs();
    SetFont(0);
}

void TQorSystemGraphic::Load(std::string_view systemName, std::string_view secondName,
                             std::string_view frameName) {
    FSystem.LoadFromFile(FLookup.FindAssetFile(systemName, "System", ImageExtensions()), true);
    const std::string second = FLookup.FindAssetFile(secondName, "System2", ImageExtensions());
    FSecond.LoadFromFile(second, true);
    // Takes the strip that begins at row 64 of the same picture, the row DrawGauge uses for kind
    // 2, into a sheet with its own lower opacity.
    FGauge.LoadFromFile(second, TPoint{0, 64}, true);
    FFrame.LoadFromFile(FLookup.FindAssetFile(frameName, "Frame", ImageExtensions()), true);
}

void TQorSystemGraphic::SetFont(int choice) {
    FFontChoice = choice;
    FFont.SetChoice(choice);
}

TRgb TQorSystemGraphic::BackgroundColor() const {
    // The pixel at column 0, row 32 names a palette entry, and that entry's colour is the
    // background.
    const TPaletteEntry& entry = FSystem.PaletteEntry(FSystem.Row(32)[0]);
    return {entry.Red, entry.Green, entry.Blue};
}

uint8_t TQorSystemGraphic::ShadowIndex() const {
    // Returns a palette index rather than a colour. DrawGlyph takes 0 to mean no shadow.
    return FSystem.Row(32)[16];
}

void TQorSystemGraphic::DrawUpArrow(TVantorBoard& board, int x, int y) {
    // The flag belongs to the shared sheet, so it is set again here rather than assumed from an
    // earlier call.
    FSystem.SetTransparent(true);
    board.DrawSheet(x, y, TRect::Bounds(40, 8, 16, 8), FSystem);
}

void TQorSystemGraphic::DrawDownArrow(TVantorBoard& board, int x, int y) {
    FSystem.SetTransparent(true);
    board.DrawSheet(x, y, TRect::Bounds(40, 16, 16, 8), FSystem);
}

void TQorSystemGraphic::DrawVehicleShadow(TVantorBoard& board, int x, int y, int strength) {
    FSystem.SetTransparent(true);
    // Two cells are laid over each other at a quarter of the strength: 255 gives opacity 63 for
    // each.
    FSystem.SetOpacity(strength / 4);
    board.DrawSheet(x, y, TRect::Bounds(128, 32, 16, 16), FSystem);
    board.DrawSheet(x, y, TRect::Bounds(144, 32, 16, 16), FSystem);
    // Full opacity has to come back, because the arrows, timer and icons are drawn from the same
    // sheet.
    FSystem.SetOpacity(255);
}

void TQorSystemGraphic::DrawTimer(TVantorBoard& board, int x, int y, int frames) {
    FSystem.SetTransparent(true);
    char text[32];
    // Counts 60 frames to the second: 5430 frames give "01:30".
    std::snprintf(text, sizeof(text), "%.2d:%.2d", frames / 3600, (frames / 60) % 60);
    // The digits sit at fixed places whatever the length; a negative count shows its digits.
    const int places[4] = {x, x + 8, x + 24, x + 32};
    int digit = 0;
    for (const char* c = text; *c != 0 && digit < 4; ++c) {
        if (*c >= '0' && *c <= '9') {
            board.DrawSheet(places[digit++], y, TRect::Bounds(32 + 8 * (*c - '0'), 32, 8, 16),
                            FSystem);
        }
    }
    // The colon blinks, showing in the second half of each second: 5430 leaves 30, so it is
    // visible. A negative count has no positive remainder and never shows it.
    if (frames % 60 >= 30) {
        board.DrawSheet(x + 16, y, TRect::Bounds(112, 32, 8, 16), FSystem);
    }
}

void TQorSystemGraphic::DrawIcon(TVantorBoard& board, int x, int y, int column, int row) {
    FSystem.SetTransparent(true);
    board.DrawSheet(x, y, TRect::Bounds(128 + 8 * column, 8 * row, 8, 8), FSystem);
}

void TQorSystemGraphic::DrawGaugeRow(TVantorBoard& board, int x, int y, TVantorSheet& sheet,
                                     int row, int fillWidth) {
    board.DrawSheet(x - 16, y, TRect::Bounds(0, row, 16, 16), sheet);
    // The middle cell is stretched from 16 to 25 pixels between the two end caps.
    board.StretchDraw(TRect::Bounds(x, y, 25, 16), sheet, TRect::Bounds(16, row, 16, 16));
    board.DrawSheet(x + 25, y, TRect::Bounds(32, row, 16, 16), sheet);
    if (fillWidth > 0) {
        // 25 is a full bar and takes its own cell. Larger widths are not cut here and would run
        // over the right cap, so callers keep to 25.
        const int cell = fillWidth < 25 ? 48 : 64;
        board.StretchDraw(TRect::Bounds(x, y, fillWidth, 16), sheet,
                          TRect::Bounds(cell, row, 16, 16));
    }
}

void TQorSystemGraphic::DrawGauge(TVantorBoard& board, int x, int y, int kind, int fillWidth) {
    // Kinds 0, 1 and 2 lie at rows 32, 48 and 64.
    DrawGaugeRow(board, x, y, FSecond, 32 + 16 * kind, fillWidth);
}

void TQorSystemGraphic::DrawTranslucentGauge(TVantorBoard& board, int x, int y, int fillWidth) {
    DrawGaugeRow(board, x, y, FGauge, 0, fillWidth);
}

void TQorSystemGraphic::DrawMarkerRow(TVantorBoard& board, int x, int y, int time, int row) {
    static constexpr int kFrames[4] = {0, 1, 2, 1};
    // Each picture lasts 20 time steps in the order 0, 1, 2, 1, so a round takes 80. Adding 4
    // keeps the index valid for a negative time.
    const int phase = ((time / 20) % 4 + 4) % 4;
    board.DrawSheet(x, y, TRect::Bounds(16 * kFrames[phase], row, 16, 16), FSecond);
}

void TQorSystemGraphic::DrawMarker(TVantorBoard& board, int x, int y, int time) {
    DrawMarkerRow(board, x, y, time, 0);
}

void TQorSystemGraphic::DrawMarker2(TVantorBoard& board, int x, int y, int time) {
    DrawMarkerRow(board, x, y, time, 16);
}

void TQorSystemGraphic::DrawNumber(TVantorBoard& board, int x, int y, int value) {
    const std::string text = std::to_string(value);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            // The place comes from the position in the text, so a minus sign leaves a gap: -12
            // draws its 1 at x + 8.
            board.DrawSheet(x + 8 * static_cast<int>(i), y,
                            TRect::Bounds(8 * (text[i] - '0'), 80, 8, 16), FSecond);
        }
    }
}

void TQorSystemGraphic::DrawFrame(TVantorBoard& board) {
    board.DrawSheet(0, 0, FFrame.BoundsRect(), FFrame);
}

void TQorSystemGraphic::BuildWindow(TVantorSheet& sheet, int x, int y, int width, int height) {
    BuildBackground(sheet, x, y, width, height);
    // Frame pieces are 8 pixels square, so a smaller window gets a background alone. The frame
    // goes on second, over the background's edge.
    if (width > 7 && height > 7) {
        BuildFrame(sheet, x, y, width, height);
    }
}

void TQorSystemGraphic::BuildBackground(TVantorSheet& sheet, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    // Limits the loops to the part that lies on the sheet. The counters still run from the
    // window's own corner, so the pattern does not shift when a window is cut off.
    const int left = std::max(0, -x), right = std::min(width, sheet.Width() - x);
    const int top = std::max(0, -y), bottom = std::min(height, sheet.Height() - y);
    for (int i = top; i < bottom; ++i) {
        // Tiled repeats the 32-pixel pattern; otherwise it is scaled to the window: with height
        // 64, row 63 reads source row 31. Since i stays below height, the result never reaches 32.
        const uint8_t* source = FSystem.Row(FTiled ? i % 32 : i * 32 / height);
        uint8_t* target = sheet.Row(y + i) + x;
        for (int j = left; j < right; ++j) {
            target[j] = source[FTiled ? j % 32 : j * 32 / width];
        }
    }
}

void TQorSystemGraphic::DrawPiece(TVantorSheet& sheet, int x, int y, int sourceX, int sourceY) {
    // Whether clear pixels are skipped depends on FSystem's flag, which BuildFrame and DrawCursor
    // set before they call this.
    sheet.CopyFromSheet(x, y, TRect::Bounds(sourceX, sourceY, 8, 8), FSystem);
}

void TQorSystemGraphic::BuildFrame(TVantorSheet& sheet, int x, int y, int width, int height) {
    if (width < 8 || height < 8) {
        return;
    }
    FSystem.SetTransparent(true);
    // Rounds up so that no gap is left: width 100 gives 11 pieces covering 8 to 95, and the right
    // corner starts at 92. The two edge pieces alternate along the side.
    for (int k = 1; k <= (width + 7) / 8 - 2; ++k) {
        const int piece = k % 2 == 1 ? 48 : 40;
        DrawPiece(sheet, x + 8 * k, y, piece, 0);
        DrawPiece(sheet, x + 8 * k, y + height - 8, piece, 24);
    }
    for (int k = 1; k <= (height + 7) / 8 - 2; ++k) {
        const int piece = k % 2 == 1 ? 16 : 8;
        DrawPiece(sheet, x, y + 8 * k, 32, piece);
        DrawPiece(sheet, x + width - 8, y + 8 * k, 56, piece);
    }
    // Corners go last, because they cover the ends of edge pieces that overrun when a side is not
    // a multiple of 8.
    DrawPiece(sheet, x, y, 32, 0);
    DrawPiece(sheet, x + width - 8, y, 56, 0);
    DrawPiece(sheet, x, y + height - 8, 32, 24);
    DrawPiece(sheet, x + width - 8, y + height - 8, 56, 24);
}

void TQorSystemGraphic::DrawCursor(TVantorSheet& sheet, TRect rect, int frame) {
    const int w = rect.Width(), h = rect.Height();
    if (w < 8 || h < 8) {
        return;
    }
    FSystem.SetTransparent(true);
    // The two cursor pictures are 32 pixels apart, and the lowest bit of frame picks one.
    const int cx = 64 + 32 * (frame & 1), cy = 0;
    const int x = rect.Left, y = rect.Top;
    // Counts the pieces between the corners, rounded up as in BuildFrame. A 60 x 16 cursor has 6
    // columns and 0 rows, so just its edges and corners are drawn.
    const int columns = (w + 7) / 8 - 2, rows = (h + 7) / 8 - 2;
    // Unlike a window frame, the cursor fills its inside too. Middle, edges and corners follow in
    // that order so that each covers the overrun of the one before.
    for (int k = 1; k <= rows; ++k) {
        for (int m = 1; m <= columns; ++m) {
            DrawPiece(sheet, x + 8 * m, y + 8 * k, cx + (m % 2 == 1 ? 16 : 8),
                      cy + (k % 2 == 1 ? 16 : 8));
        }
    }
    for (int m = 1; m <= columns; ++m) {
        const int piece = cx + (m % 2 == 1 ? 16 : 8);
        DrawPiece(sheet, x + 8 * m, y, piece, cy);
        DrawPiece(sheet, x + 8 * m, y + h - 8, piece, cy + 24);
    }
    for (int k = 1; k <= rows; ++k) {
        const int piece = cy + (k % 2 == 1 ? 16 : 8);
        DrawPiece(sheet, x, y + 8 * k, cx, piece);
        DrawPiece(sheet, x + w - 8, y + 8 * k, cx + 24, piece);
    }
    DrawPiece(sheet, x, y, cx, cy);
    DrawPiece(sheet, x + w - 8, y, cx + 24, cy);
    DrawPiece(sheet, x, y + h - 8, cx, cy + 24);
    DrawPiece(sheet, x + w - 8, y + h - 8, cx + 24, cy + 24);
}

void TQorSystemGraphic::BuildExtraGlyphs() {
    for (int n = 0; n < 52; ++n) {
        // "A".."M" row 0, "N".."Z" row 1, "a".."m" row 2, "n".."z" row 3.
        const int cellX = (n % 13) * 12, cellY = (n / 13) * 12;
        TGlyph& glyph = FExtraGlyphs[n];
        glyph = {};
        for (int i = 0; i < 12; ++i) {
            const uint8_t* row = FExFont.Row(cellY + i);
            for (int j = 0; j < 12; ++j) {
                const TPaletteEntry& colour = FExFont.PaletteEntry(row[cellX + j]);
                // Any colour but pure black is ink, whatever its palette index.
                if (colour.Red != 0 || colour.Green != 0 || colour.Blue != 0) {
                    glyph.Rows[i] |= static_cast<uint16_t>(1u << j);
                }
            }
        }
    }
}

const TGlyph& TQorSystemGraphic::ExtraGlyph(char letter) {
    const auto b = static_cast<uint8_t>(letter);
    // Capitals map to 0..25 and small letters to 26..51, the order BuildExtraGlyphs stores them
    // in. The clamp below keeps other bytes inside the array.
    const int n = b >= 'a' ? 26 + (b - 'a') : b - 'A';
    return FExtraGlyphs[Clamp(n, 0, 51)];
}

void TQorSystemGraphic::DrawGlyph(TVantorSheet& sheet, int x, int y, const TGlyph& glyph,
                                  int patternX, int patternY, uint8_t shadow) {
    // Ink lands in columns x .. x + 11 and rows y + 2 .. y + 13, the shadow one further.
    const bool inside =
        x >= 0 && y + 2 >= 0 && x + 13 <= sheet.Width() && y + 2 + 13 <= sheet.Height();
    // Rows must run from top to bottom: the shadow of one row falls on the line where the next
    // row's ink goes, and that ink has to cover it.
    for (int i = 0; i < 12; ++i) {
        const uint32_t bits = glyph.Rows[i];
        if (bits == 0) {
            continue;
        }
        // Each ink pixel takes the pattern pixel at its own place, so a colour can be a gradient
        // across the letter.
        const uint8_t* pattern = FSystem.Row(patternY + i) + patternX;
        // When glyph and shadow both fit, pixels are written without a bounds check; otherwise
        // each one goes through SetPixel.
        if (inside) {
            if (shadow != 0) {
                uint8_t* below = sheet.Row(y + i + 3) + x + 1;
                // Visits the ink pixels alone: ctz gives the lowest set bit and b &= b - 1 removes
                // it, so bits 101 yield columns 0 and 2. The loop ends at 0, for which ctz is
                // undefined.
                for (uint32_t b = bits; b != 0; b &= b - 1) {
                    below[__builtin_ctz(b)] = shadow;
                }
            }
            uint8_t* row = sheet.Row(y + i + 2) + x;
            for (uint32_t b = bits; b != 0; b &= b - 1) {
                const int j = __builtin_ctz(b);
                row[j] = pattern[j];
            }
        } else {
            for (uint32_t b = bits; b != 0; b &= b - 1) {
                const int j = __builtin_ctz(b);
                if (shadow != 0) {
                    SetPixel(sheet, x + j + 1, y + i + 3, shadow);
                }
                SetPixel(sheet, x + j, y + i + 2, pattern[j]);
            }
        }
    }
}

// Draws one line without wrapping and returns the x after the last character, so that a caller can
// go on from there.
int TQorSystemGraphic::DrawText(TVantorSheet& sheet, int x, int y, int colour,
                                std::string_view text) {
    const int k = WrapColour(colour);
    // The patterns form a grid of 16-pixel cells, ten to a row, and the glyph uses a 12 x 12 part
    // of one. Colour 13 gives patternX 50 and patternY 68.
    const int patternX = 16 * (k % 10) + 2, patternY = 48 + 16 * (k / 10) + 4;
    const uint8_t shadow = ShadowIndex();
    static const TGlyph kBlank{};
    size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<uint8_t>(text[pos]);
        if (b == static_cast<uint8_t>(kNarrowSpace)) {
            x += 3;
            ++pos;
            continue;
        }
        const TGlyph* glyph = &kBlank;
        int length = 1; // bytes of width: 6 pixels each
        uint16_t code = b;
        const bool hasNext = pos + 1 < text.size();
        const auto next = hasNext ? static_cast<uint8_t>(text[pos + 1]) : 0;
        // A dollar sign and a letter make one double-width extra glyph, and two dollar signs print
        // one. Before anything else it is an ordinary character and reaches the last branch.
        if (b == '$' && hasNext && IsLetter(next)) {
            glyph = &ExtraGlyph(static_cast<char>(next));
            length = 2;
            pos += 2;
        } else if (b == '$' && hasNext && next == '$') {
            glyph = &FFont.Glyph('$');
            pos += 2;
        } else if (IsLeadByte(b)) {
            if (hasNext && IsTrailByte(next)) {
                code = static_cast<uint16_t>(b << 8 | next);
                glyph = &FFont.Glyph(code);
                length = 2;
                pos += 2;
            } else {
                ++pos; // a lead byte without its trail byte shows as a space
            }
        } else {
            glyph = &FFont.Glyph(b);
            ++pos;
        }
        // On a sheet 320 wide a double-byte character is drawn while x is below 302; at exactly
        // 302 only the edge marks still are.
        const int limit = sheet.Width() - 6 * length - 6;
        if (x < limit || (x == limit && IsEdgePunctuation(code))) {
            DrawGlyph(sheet, x, y, *glyph, patternX, patternY, shadow);
        }
        // Advances even when the glyph was not drawn, so the returned x covers the whole text.
        x += 6 * length;
    }
    return x;
}
