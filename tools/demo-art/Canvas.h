#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

struct TRgb {
    uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

// The colour scaled by percent (100 unchanged), each channel clamped.
TRgb Shade(TRgb c, int percent);
// a at t = 0 to b at t = 256.
TRgb Mix(TRgb a, TRgb b, int t);
// A fixed pseudo-random byte for a position and a seed, so textures repeat on every run.
int Hash(int x, int y, int seed);

// An 8-bit paletted picture drawn in RGB colours. Palette index 0 is kept for the transparent
// colour of sprites and is never handed out for a drawn colour, so "clear" stays recognisable
// even where a drawn colour looks the same.
class TCanvas {
public:
    TCanvas(int width, int height, TRgb keyColour = {0, 0, 0});

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    const std::vector<TRgb>& Palette() const { return FPalette; }
    const std::vector<uint8_t>& Pixels() const { return FPixels; }

    // The palette index of a colour, adding it; more than 255 colours throw.
    uint8_t IndexOf(TRgb c);
    // Outside the picture these do nothing (or read as clear).
    void Put(int x, int y, TRgb c);
    void PutIndex(int x, int y, uint8_t index);
    void Erase(int x, int y) { PutIndex(x, y, 0); }
    bool IsClear(int x, int y) const { return IndexAt(x, y) == 0; }
    uint8_t IndexAt(int x, int y) const;
    TRgb At(int x, int y) const { return FPalette[IndexAt(x, y)]; }

    void Fill(int x, int y, int w, int h, TRgb c);
    void Frame(int x, int y, int w, int h, TRgb c);
    void Line(int x0, int y0, int x1, int y1, TRgb c);
    // The ellipse inscribed in the w x h box.
    void Ellipse(int x, int y, int w, int h, TRgb c);
    // Copies indices (clear pixels too unless skipClear) from another region of this canvas.
    void CopyRect(int x, int y, int sourceX, int sourceY, int w, int h, bool skipClear = false);
    // Copies another canvas's pixels, mapping their colours into this palette.
    void Blit(int x, int y, const TCanvas& from, int sourceX, int sourceY, int w, int h,
              bool skipClear = true);
    // Mirrors a region left to right.
    void MirrorRect(int x, int y, int w, int h);
    // Gives every clear pixel that touches (four-way) a drawn pixel of the region the colour
    // outline(neighbour): sprites get a dark rim that follows their shape.
    void Outline(int x, int y, int w, int h, TRgb (*outline)(TRgb));

    // Text in the built-in 5 x 7 capitals and digits, each pixel a scale x scale block,
    // letters 6 x scale apart.
    void Text(int x, int y, std::string_view text, int scale, TRgb c);
    static int TextWidth(std::string_view text, int scale);

private:
    int FWidth, FHeight;
    std::vector<TRgb> FPalette;
    std::vector<uint8_t> FPixels;
};

// Writes the canvas as an 8-bit paletted PNG (colour type 3, its palette entries in order).
// Throws std::runtime_error naming the file when it cannot be written.
void WritePalettedPng(const TCanvas& canvas, const std::filesystem::path& path);
