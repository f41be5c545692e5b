#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// One 12 x 12 monochrome glyph: bit j of Rows[i] set means pixel (j, i) is ink.
struct TGlyph {
    std::array<uint16_t, 12> Rows{};
    bool Empty() const {
        for (uint16_t row : Rows) {
            if (row != 0) {
                return false;
            }
        }
        return true;
    }
};

// The 12-pixel text font of the windows, drawn without smoothing. A character is one CP949
// byte (code < 0x100) or a lead and a trail byte (lead << 8 | trail). Each glyph is rendered
// once per font choice and kept; later requests never reach FreeType.
//
// Single bytes come from a half-width face (6-pixel cells) in both choices. Double bytes: choice
// 0 (Gulim) takes the 12-pixel Gulim bitmaps for KS X 1001 characters and an outline Korean
// face at 12 pixels for what the bitmaps lack; any other choice (Gungseo) the Gungseo outline
// face. A missing face falls back to whatever monospace face fontconfig finds, with one line on
// stderr; with no face at all glyphs are blank.
class TQorFont {
public:
    TQorFont();
    ~TQorFont();
    TQorFont(const TQorFont&) = delete;
    TQorFont& operator=(const TQorFont&) = delete;

    void SetChoice(int choice);
    int Choice() const { return FChoice; }
    const TGlyph& Glyph(uint16_t code);
    // The faces in use for the current choice, for diagnostics ("" for none).
    std::string FaceFiles();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    int FChoice = 0;
};
