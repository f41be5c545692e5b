#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    static constexpr TRect Bounds(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
};

// A 16-bit 5-6-5 drawing target. Rows are stored top first without gaps.
class TVantorBoard {
public:
    TVantorBoard() = default;
    TVantorBoard(int width, int height) { SetSize(width, height); }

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

private:
    int FWidth = 0, FHeight = 0;
    int FBrightness = 100;
    std::vector<uint16_t> FPixels;
};
