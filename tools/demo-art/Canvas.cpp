/*
 * Implements a small paletted canvas and saves it as a PNG. A pixel is one byte, an index into the
 * canvas's palette, and index 0 counts as clear. Shapes and text reach the pixels through Put,
 * which clips to the canvas and turns a colour into an index, adding it to the palette when new;
 * copies within one canvas move raw indices instead. The PNG writer then stores palette and
 * indices as they are, so the order of palette entries must not change once pixels refer to them.
 */
#include "Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <zlib.h>

namespace {

// Seven rows of five columns per glyph, high bit of the five the left column.
struct TGlyph {
    char Code;
    std::array<uint8_t, 7> Rows;
};
// Letters are upper case only. Text leaves a blank cell for a character that has no entry here.
constexpr TGlyph kGlyphs[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {28, 18, 17, 17, 17, 18, 28}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'!', {4, 4, 4, 4, 4, 0, 4}},        {'.', {0, 0, 0, 0, 0, 12, 12}},
    {':', {0, 12, 12, 0, 12, 12, 0}},    {'-', {0, 0, 0, 31, 0, 0, 0}},
    {'\'', {4, 4, 8, 0, 0, 0, 0}},       {',', {0, 0, 0, 0, 12, 4, 8}},
};

const TGlyph* FindGlyph(char c) {
    for (const auto& g : kGlyphs) {
        if (g.Code == c) {
            return &g;
        }
    }
    return nullptr;
}

// PNG stores integers high byte first: 300 is appended as 0, 0, 1, 44.
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// The length field counts the data alone, while the checksum covers type and data, so start is
// taken after the length is written. The type must supply four characters.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uInt length = static_cast<uInt>(out.size() - start);
    PutBE32(out, static_cast<uint32_t>(crc32(0, out.data() + start, length)));
}

} // namespace

// Rounds down, and clamps so that percentages above 100 brighten without wrapping.
TRgb Shade(TRgb c, int percent) {
    auto f = [percent](int v) {
        return static_cast<uint8_t>(std::clamp(v * percent / 100, 0, 255));
    };
    return {f(c.R), f(c.G), f(c.B)};
}

// The weight t is in 256ths: 0 gives a, 256 gives b exactly. With 100, 200 and t = 64 the result
// is (100 * 192 + 200 * 64) / 256 = 125.
TRgb Mix(TRgb a, TRgb b, int t) {
    t = std::clamp(t, 0, 256);
    auto f = [t](int x, int y) { return static_cast<uint8_t>((x * (256 - t) + y * t) / 256); };
    return {f(a.R, b.R), f(a.G, b.G), f(a.B, b.B)};
}

// Gives a repeatable value from 0 to 255 for a position and seed. The arithmetic is unsigned
// because it relies on wrapping, which would be undefined for int.
int Hash(int x, int y, int seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h ^ (h >> 16)) & 0xFF);
}

TCanvas::TCanvas(int width, int height, TRgb keyColour)
    : FWidth(width), FHeight(height), FPalette{keyColour},
      FPixels(static_cast<size_t>(width) * height, 0) {}

// The search starts at 1, so a drawn colour equal to the key colour gets its own entry and does
// not turn clear.
uint8_t TCanvas::IndexOf(TRgb c) {
    for (size_t i = 1; i < FPalette.size(); ++i) {
        if (FPalette[i] == c) {
            return static_cast<uint8_t>(i);
        }
    }
    // A 257th entry would wrap to index 0. Colours already in a full palette were found above and
    // still work.
    if (FPalette.size() >= 256) {
        throw std::runtime_error("more than 255 colours in one picture");
    }
    FPalette.push_back(c);
    return static_cast<uint8_t>(FPalette.size() - 1);
}

// The colour is looked up only after the bounds test, so clipped pixels use up no palette entry.
void TCanvas::Put(int x, int y, TRgb c) {
    if (x >= 0 && y >= 0 && x < FWidth && y < FHeight) {
        FPixels[static_cast<size_t>(y) * FWidth + x] = IndexOf(c);
    }
}

void TCanvas::PutIndex(int x, int y, uint8_t index) {
    if (x >= 0 && y >= 0 && x < FWidth && y < FHeight) {
        FPixels[static_cast<size_t>(y) * FWidth + x] = index;
    }
}

// Outside the canvas everything reads as clear, which lets Blit and MirrorRect run over the edges.
uint8_t TCanvas::IndexAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) {
        return 0;
    }
    return FPixels[static_cast<size_t>(y) * FWidth + x];
}

void TCanvas::Fill(int x, int y, int w, int h, TRgb c) {
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            Put(i, j, c);
        }
    }
}

void TCanvas::Frame(int x, int y, int w, int h, TRgb c) {
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
}

// Bresenham's algorithm, both end points included. dy is kept negative so that one error term
// serves both axes: (0,0) to (2,1) paints (0,0), (1,1) and (2,1).
void TCanvas::Line(int x0, int y0, int x1, int y1, TRgb c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (true) {
        Put(x0, y0, c);
        if (x0 == x1 && y0 == y1) {
            break;
        }
        // Both tests must see the error from before this step; when both pass, the move is
        // diagonal.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Tests pixel centres, hence the 0.5: with w = 5 the third column lies exactly on the axis, and
// the shape is symmetric.
void TCanvas::Ellipse(int x, int y, int w, int h, TRgb c) {
    const double cx = x + w / 2.0, cy = y + h / 2.0, rx = w / 2.0, ry = h / 2.0;
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            const double u = (i + 0.5 - cx) / rx, v = (j + 0.5 - cy) / ry;
            if (u * u + v * v <= 1.0) {
                Put(i, j, c);
            }
        }
    }
}

// Source pixels outside the canvas leave their target untouched, whereas Blit treats them as
// clear.
void TCanvas::CopyRect(int x, int y, int sourceX, int sourceY, int w, int h, bool skipClear) {
    // Reading from a snapshot keeps overlapping source and target areas from feeding copied pixels
    // back in.
    const std::vector<uint8_t> copy = FPixels;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const int sx = sourceX + i, sy = sourceY + j;
            if (sx < 0 || sy < 0 || sx >= FWidth || sy >= FHeight) {
                continue;
            }
            const uint8_t index = copy[static_cast<size_t>(sy) * FWidth + sx];
            if (index != 0 || !skipClear) {
                PutIndex(x + i, y + j, index);
            }
        }
    }
}

// The two canvases number their colours differently, so pixels travel as colours and are indexed
// anew here. A clear source pixel erases the target, or leaves it alone with skipClear.
void TCanvas::Blit(int x, int y, const TCanvas& from, int sourceX, int sourceY, int w, int h,
                   bool skipClear) {
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const uint8_t index = from.IndexAt(sourceX + i, sourceY + j);
            if (index == 0) {
                if (!skipClear) {
                    Erase(x + i, y + j);
                }
            } else {
                Put(x + i, y + j, from.Palette()[index]);
            }
        }
    }
}

// Swaps columns in pairs from the outside in. An odd width keeps its middle column: with w = 5,
// columns 0 and 4 and columns 1 and 3 trade places.
void TCanvas::MirrorRect(int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j) {
        for (int i = 0; i < w / 2; ++i) {
            const uint8_t a = IndexAt(x + i, j), b = IndexAt(x + w - 1 - i, j);
            PutIndex(x + i, j, b);
            PutIndex(x + w - 1 - i, j, a);
        }
    }
}

// Recolours clear pixels that touch a painted one at a side, not at a corner. The rim is collected
// first and painted afterwards; painting during the scan would make new rim pixels count as
// neighbours and spread the rim.
void TCanvas::Outline(int x, int y, int w, int h, TRgb (*outline)(TRgb)) {
    std::vector<std::pair<int, TRgb>> rim;
    // Neighbours beyond the rectangle are ignored, so one cell of a sheet does not pick up a rim
    // from the next.
    auto inside = [&](int i, int j) { return i >= x && j >= y && i < x + w && j < y + h; };
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            if (!IsClear(i, j)) {
                continue;
            }
            constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            // The first painted neighbour decides the colour, in the order right, left, below,
            // above.
            for (const auto& s : kSteps) {
                const int ni = i + s[0], nj = j + s[1];
                if (inside(ni, nj) && !IsClear(ni, nj)) {
                    rim.emplace_back(j * FWidth + i, outline(At(ni, nj)));
                    break;
                }
            }
        }
    }
    for (const auto& [pos, colour] : rim) {
        Put(pos % FWidth, pos / FWidth, colour);
    }
}

void TCanvas::Text(int x, int y, std::string_view text, int scale, TRgb c) {
    for (char ch : text) {
        if (const TGlyph* g = FindGlyph(ch)) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    // Bit 16 is the left column, and each shift moves one column to the right.
                    if (g->Rows[row] & (16 >> col)) {
                        Fill(x + col * scale, y + row * scale, scale, scale, c);
                    }
                }
            }
        }
        // Five columns of glyph and one of gap, also for characters without a glyph.
        x += 6 * scale;
    }
}

// The gap after the last character is not counted: two characters at scale 2 take 24 - 2 = 22
// pixels.
int TCanvas::TextWidth(std::string_view text, int scale) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

// Assembles the file in memory before opening it, so a compression failure leaves an existing file
// untouched. No transparency chunk is written; clear pixels carry the key colour as palette entry
// 0.
void WritePalettedPng(const TCanvas& canvas, const std::filesystem::path& path) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBE32(header, static_cast<uint32_t>(canvas.Width()));
    PutBE32(header, static_cast<uint32_t>(canvas.Height()));
    header.insert(header.end(), {8, 3, 0, 0, 0}); // 8-bit palette, no interlace
    PutChunk(png, "IHDR", header);

    std::vector<uint8_t> palette;
    for (const TRgb& c : canvas.Palette()) {
        palette.insert(palette.end(), {c.R, c.G, c.B});
    }
    PutChunk(png, "PLTE", palette);

    // Every row with filter 0: paletted pixel art compresses well as it is.
    std::vector<uint8_t> raw;
    // The extra byte per row holds the filter type.
    raw.reserve(static_cast<size_t>(canvas.Width() + 1) * canvas.Height());
    for (int y = 0; y < canvas.Height(); ++y) {
        raw.push_back(0);
        const auto row = canvas.Pixels().begin() + static_cast<ptrdiff_t>(y) * canvas.Width();
        raw.insert(raw.end(), row, row + canvas.Width());
    }
    // This is the worst-case size. compress2 replaces it with the real length, to which the buffer
    // is cut below.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK) {
        throw std::runtime_error("cannot compress " + path.string());
    }
    packed.resize(packedSize);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});

    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers opening and
    // writing.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}
