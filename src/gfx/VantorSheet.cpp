#include "gfx/VantorSheet.h"

#include <algorithm>

void TVantorBoard::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != FWidth || height != FHeight) {
        FWidth = width;
        FHeight = height;
        FPixels.assign(static_cast<size_t>(width) * height, 0);
    }
    Clear();
}

void TVantorBoard::Clear() { std::fill(FPixels.begin(), FPixels.end(), 0); }

void TVantorBoard::CopyBoard(int x, int y, TRect source, const TVantorBoard& from) {
    int sx = source.Left, sy = source.Top, w = source.Width(), h = source.Height();
    if (sx < 0) { w += sx; x -= sx; sx = 0; }
    if (sy < 0) { h += sy; y -= sy; sy = 0; }
    if (sx + w > from.FWidth) w = from.FWidth - sx;
    if (sy + h > from.FHeight) h = from.FHeight - sy;
    if (x < 0) { w += x; sx -= x; x = 0; }
    if (y < 0) { h += y; sy -= y; y = 0; }
    if (x + w > FWidth) w = FWidth - x;
    if (y + h > FHeight) h = FHeight - y;
    if (w <= 0 || h <= 0) {
        return;
    }
    for (int row = 0; row < h; ++row) {
        std::copy_n(from.Row(sy + row) + sx, w, Row(y + row) + x);
    }
}

void TVantorBoard::StretchBoard(TRect dest, const TVantorBoard& from, TRect source) {
    const int dw = dest.Width(), dh = dest.Height();
    const int sw = source.Width(), sh = source.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    for (int y = std::max(dest.Top, 0); y < std::min(dest.Bottom, FHeight); ++y) {
        const int srcY = source.Top + (y - dest.Top) * sh / dh;
        if (srcY < 0 || srcY >= from.FHeight) {
            continue;
        }
        const uint16_t* srcRow = from.Row(srcY);
        uint16_t* dstRow = Row(y);
        for (int x = std::max(dest.Left, 0); x < std::min(dest.Right, FWidth); ++x) {
            const int srcX = source.Left + (x - dest.Left) * sw / dw;
            if (srcX >= 0 && srcX < from.FWidth) {
                dstRow[x] = srcRow[srcX];
            }
        }
    }
}

void TVantorBoard::FillRectColor(TRect rect, uint8_t red, uint8_t green, uint8_t blue) {
    auto adjust = [this](int c) {
        if (FBrightness < 100) {
            return c * FBrightness / 100;
        }
        if (FBrightness > 100) {
            return c + (FBrightness - 100) * (255 - c) / 100;
        }
        return c;
    };
    const int r = std::clamp(adjust(red), 0, 255), g = std::clamp(adjust(green), 0, 255),
              b = std::clamp(adjust(blue), 0, 255);
    const auto colour = static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    const int left = std::max(rect.Left, 0), right = std::min(rect.Right, FWidth);
    for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, FHeight); ++y) {
        if (left < right) {
            std::fill(Row(y) + left, Row(y) + right, colour);
        }
    }
}
