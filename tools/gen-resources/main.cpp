// Draws the program's built-in pictures and writes them as a C++ source file: "EXFONT", the
// extra glyphs (an 8-bit BMP, 156 x 48, 12 x 12 cells: "A".."M", "N".."Z", "a".."m", "n".."z"),
// and "LOGO1", the start-up logo (an XYZ picture, 320 x 240). Standard library and zlib only.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using TBytes = std::vector<uint8_t>;

// Channels are in the order MakeLogo writes them to the palette, and the brace lists rely on it.
struct TRgb {
    uint8_t R, G, B;
};

// A 5 x 7 capital alphabet of our own, one string of 7 rows per letter.
constexpr const char* kLetters[26][7] = {
    {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, // A
    {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}, // B
    {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}, // C
    {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}, // D
    {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}, // E
    {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}, // F
    {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}, // G
    {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}, // H
    {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}, // I
    {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}, // J
    {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}, // K
    {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}, // L
    {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}, // M
    {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}, // N
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}, // O
    {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}, // P
    {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}, // Q
    {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}, // R
    {".####", "#....", "#....", ".###.", "....#", "....#", "####."}, // S
    {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}, // T
    {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}, // U
    {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}, // V
    {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}, // W
    {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}, // X
    {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}, // Y
    {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}, // Z
};

// Characters other than capitals, and coordinates outside 5 x 7, count as blank, so callers need
// no check of their own. The table is indexed row first: for 'L', x 0 and y 3 is ink, x 1 and y 3
// is not.
bool LetterPixel(char letter, int x, int y) {
    const int n = letter - 'A';
    return n >= 0 && n < 26 && x >= 0 && x < 5 && y >= 0 && y < 7 && kLetters[n][y][x] == '#';
}

// Writes the low 16 bits only, low byte first: 320 becomes 0x40, 0x01.
void PutLE16(TBytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Low half first, which makes the result little-endian whatever machine runs the tool.
void PutLE32(TBytes& out, uint32_t v) {
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, v >> 16);
}

// --- EXFONT ---

constexpr int kCell = 12;

// A 12 x 12 cell: capitals are key caps (an outlined rounded square around the letter), small
// letters the same cap filled, with the letter cut out of it.
void DrawExtraGlyph(std::vector<uint8_t>& pixels, int width, int cellX, int cellY, char letter,
                    bool filled) {
    // cellX and cellY are pixel positions, not cell numbers. Nothing is clipped, so the whole cell
    // must lie inside the picture.
    auto set = [&](int x, int y, uint8_t v) { pixels[(cellY + y) * width + cellX + x] = v; };
    // The cap covers 0..10 only; column 11 and row 11 stay blank and separate neighbouring cells.
    for (int y = 0; y <= 10; ++y) {
        for (int x = 0; x <= 10; ++x) {
            const bool corner = (x == 0 || x == 10) && (y == 0 || y == 10);
            const bool edge = x == 0 || x == 10 || y == 0 || y == 10;
            // Leaving out the four corner pixels is what rounds the cap.
            if (corner) {
                continue;
            }
            if (filled || edge) {
                set(x, y, 1);
            }
        }
    }
    // The letter takes columns 3..7 and rows 2..8, which centres it in the 11 x 11 cap. It must be
    // drawn after the cap, because in a filled cell it works by setting pixels back to 0.
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 5; ++x) {
            if (LetterPixel(letter, x, y)) {
                set(3 + x, 2 + y, filled ? 0 : 1);
            }
        }
    }
}

TBytes MakeExFont() {
    constexpr int width = 13 * kCell, height = 4 * kCell;
    std::vector<uint8_t> pixels(width * height, 0);
    // Two rows of 13 for the outlined alphabet, then two for the filled one. For example, n = 27
    // gives 'B' in column 1 of row 2, filled.
    for (int n = 0; n < 52; ++n) {
        const char letter = static_cast<char>('A' + n % 26);
        DrawExtraGlyph(pixels, width, (n % 13) * kCell, (n / 13) * kCell, letter, n >= 26);
    }
    // An 8-bit bottom-up BMP; 156 bytes a row needs no padding.
    TBytes out;
    // File header, info header and palette: 14 + 40 + 1024 = 1078 bytes before the first pixel.
    const uint32_t paletteBytes = 256 * 4, dataOffset = 14 + 40 + paletteBytes;
    out.push_back('B');
    out.push_back('M');
    // Size of the whole file: 1078 + 7488 = 8566 bytes.
    PutLE32(out, dataOffset + width * height);
    // The two reserved 16-bit fields, written as one zero.
    PutLE32(out, 0);
    PutLE32(out, dataOffset);
    // The info header starts here, with its own size as its first field.
    PutLE32(out, 40);
    PutLE32(out, width);
    // A positive height declares the rows bottom-up, so it has to agree with the order of the
    // pixel loop below.
    PutLE32(out, height);
    // One plane, 8 bits per pixel, then 0 for no compression.
    PutLE16(out, 1);
    PutLE16(out, 8);
    PutLE32(out, 0);
    PutLE32(out, width * height);
    // Horizontal and vertical resolution, in pixels per metre.
    PutLE32(out, 2835);
    PutLE32(out, 2835);
    // 256 palette entries follow; the 0 after it means that all of them count as important.
    PutLE32(out, 256);
    PutLE32(out, 0);
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = i == 1 ? 255 : 0; // 0 black (no ink), 1 white (ink)
        // BMP stores blue, green, red and a reserved byte; with three equal channels the order
        // makes no difference here.
        out.insert(out.end(), {v, v, v, 0});
    }
    for (int y = height - 1; y >= 0; --y) {
        out.insert(out.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
    }
    return out;
}

// --- LOGO1 ---

constexpr int kLogoWidth = 320, kLogoHeight = 240;
// These constants share out one 256-entry palette, so their ranges must not overlap: sky 1..120,
// faces 130..136, lights 140..146, shades 150..156, shadow 160, stars 161..168, subtitle 170,
// horizon 171..202.
constexpr int kSkyFirst = 1, kSkyCount = 120; // sky gradient, top to bottom
constexpr int kFaceFirst = 130;               // block faces per font row, then lights, shades
constexpr int kLightFirst = 140;
constexpr int kShadeFirst = 150;
constexpr int kShadow = 160;
constexpr int kStarFirst = 161, kStarCount = 8;
constexpr int kSubtitle = 170;
constexpr int kHorizonFirst = 171, kHorizonCount = 32;

// Moves from a at t = 0 to b at t = n in integer steps; n must not be 0. Mix(6, 34, 40, 80) is 6 +
// 28 * 40 / 80 = 20.
uint8_t Mix(int a, int b, int t, int n) {
    return static_cast<uint8_t>(a + (b - a) * t / n);
}

TRgb Blend(TRgb a, TRgb b, int t, int n) {
    return {Mix(a.R, b.R, t, n), Mix(a.G, b.G, t, n), Mix(a.B, b.B, t, n)};
}

// A word in the 5 x 7 letters, each font pixel a block of the given size with a lit top-left
// and a shaded bottom-right edge.
void DrawBlockWord(std::vector<uint8_t>& pixels, const std::string& word, int x0, int y0, int block,
                   int gap, bool shadow) {
    for (size_t n = 0; n < word.size(); ++n) {
        // Each letter advances by six font columns, five of ink and one of space; at block 12 that
        // is 72 pixels.
        const int letterX = x0 + static_cast<int>(n) * (6 * block);
        for (int fy = 0; fy < 7; ++fy) {
            for (int fx = 0; fx < 5; ++fx) {
                if (!LetterPixel(word[n], fx, fy)) {
                    continue;
                }
                const int bx = letterX + fx * block, by = y0 + fy * block;
                // The gap is taken off the right and bottom of each block, so what was drawn
                // before shows through as a thin seam.
                for (int y = 0; y < block - gap; ++y) {
                    for (int x = 0; x < block - gap; ++x) {
                        const int px = bx + x, py = by + y;
                        // Clips block by block, pixel by pixel, so a word may hang over the edge
                        // of the logo.
                        if (px < 0 || py < 0 || px >= kLogoWidth || py >= kLogoHeight) {
                            continue;
                        }
                        uint8_t index = kShadow;
                        if (!shadow) {
                            // At block 12 the edge is 2 pixels: of the 11 drawn columns, 0..1 are
                            // lit and 9..10 shaded. A block smaller than 6 gets no edge at all.
                            const int edge = block / 6;
                            // Tested before the shade, so the top-right and bottom-left corners
                            // come out lit.
                            if (x < edge || y < edge) {
                                index = static_cast<uint8_t>(kLightFirst + fy);
                            } else if (x >= block - gap - edge || y >= block - gap - edge) {
                                index = static_cast<uint8_t>(kShadeFirst + fy);
                            } else {
                                // The colour follows the font row, which makes the gradient run
                                // down the whole word.
                                index = static_cast<uint8_t>(kFaceFirst + fy);
                            }
                        }
                        pixels[py * kLogoWidth + px] = index;
                    }
                }
            }
        }
    }
}

TBytes MakeLogo() {
    // Entries that are not assigned below stay black.
    std::array<TRgb, 256> palette{};
    const TRgb skyTop{6, 8, 28}, skyMiddle{34, 26, 78}, skyBottom{120, 58, 92};
    for (int i = 0; i < kSkyCount; ++i) {
        // The first 80 entries run from skyTop to skyMiddle and the other 40 on towards skyBottom.
        // Entry 80 is exactly skyMiddle; the last one stops a step short of skyBottom.
        palette[kSkyFirst + i] =
            i < kSkyCount * 2 / 3
                ? Blend(skyTop, skyMiddle, i, kSkyCount * 2 / 3)
                : Blend(skyMiddle, skyBottom, i - kSkyCount * 2 / 3, kSkyCount - kSkyCount * 2 / 3);
    }
    const TRgb goldTop{255, 230, 140}, goldBottom{214, 112, 40};
    for (int r = 0; r < 7; ++r) {
        // Divides by 6 for 7 rows, so that the last row reaches goldBottom exactly.
        const TRgb face = Blend(goldTop, goldBottom, r, 6);
        palette[kFaceFirst + r] = face;
        // Lights and shades lie halfway between the row's face colour and a pale or dark tone, so
        // they follow the gradient.
        palette[kLightFirst + r] = Blend(face, TRgb{255, 255, 240}, 1, 2);
        palette[kShadeFirst + r] = Blend(face, TRgb{60, 20, 10}, 1, 2);
    }
    palette[kShadow] = {12, 6, 24};
    for (int i = 0; i < kStarCount; ++i) {
        // Grey runs from 90 to 251; the bluish lift of 20 would pass 255 on the last star, hence
        // the limit.
        const uint8_t v = static_cast<uint8_t>(90 + i * 23);
        palette[kStarFirst + i] = {v, v, static_cast<uint8_t>(std::min(255, v + 20))};
    }
    palette[kSubtitle] = {230, 220, 255};
    for (int i = 0; i < kHorizonCount; ++i) {
        // Bright in the middle of the line, fading out to both sides.
        palette[kHorizonFirst + i] = Blend(TRgb{120, 58, 92}, TRgb{255, 200, 150}, i, 31);
    }

    std::vector<uint8_t> pixels(kLogoWidth * kLogoHeight);
    for (int y = 0; y < kLogoHeight; ++y) {
        // 240 rows share 120 colours, two rows to each; row 239 gets index 120, the last of the
        // sky range.
        const uint8_t sky = static_cast<uint8_t>(kSkyFirst + y * kSkyCount / kLogoHeight);
        for (int x = 0; x < kLogoWidth; ++x) {
            pixels[y * kLogoWidth + x] = sky;
        }
    }
    // Stars from a fixed sequence, so every build draws the same sky.
    uint32_t seed = 0x2545F491u;
    auto next = [&seed](uint32_t n) {
        // Relies on unsigned wrap-around. The result is 0..n-1, taken from the upper bits because
        // the low ones repeat quickly.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % n);
    };
    for (int i = 0; i < 140; ++i) {
        // Stars stay in the top 150 rows. Each takes three draws in a fixed order, x, y and
        // brightness, so changing the order or adding a draw changes the whole sky.
        const int x = next(kLogoWidth), y = next(150);
        pixels[y * kLogoWidth + x] = static_cast<uint8_t>(kStarFirst + next(kStarCount));
    }
    // "ORV" in blocks of 12 pixels: 3 letters of 6 columns less the last gap column.
    constexpr int block = 12, wordWidth = (3 * 6 - 1) * block;
    // The word is 17 * 12 = 204 pixels wide, which puts x0 at 58.
    const int x0 = (kLogoWidth - wordWidth) / 2, y0 = 44;
    // The shadow, 5 pixels right and down, has to come first so that the lit word covers it.
    DrawBlockWord(pixels, "ORV", x0 + 5, y0 + 5, block, 1, true);
    DrawBlockWord(pixels, "ORV", x0, y0, block, 1, false);
    // A horizon line under the word, and "PLAYER" below it in small blocks.
    const int lineY = y0 + 7 * block + 18;
    for (int x = 40; x < kLogoWidth - 40; ++x) {
        // Distance from the nearer end of the line: 0 at x = 40 and x = 279, 119 at both middle
        // pixels.
        const int d = x < kLogoWidth / 2 ? x - 40 : kLogoWidth - 41 - x;
        // The colour climbs one step every 3 pixels and stays at the brightest from d = 93 on.
        pixels[lineY * kLogoWidth + x] =
            static_cast<uint8_t>(kHorizonFirst + std::min(kHorizonCount - 1, d / 3));
    }
    constexpr int small = 2;
    const std::string subtitle = "PLAYER";
    // Six letters less the last gap column: 35 * 2 = 70 pixels, so the text starts at x = 125.
    const int subtitleWidth = (static_cast<int>(subtitle.size()) * 6 - 1) * small;
    const int subtitleX = (kLogoWidth - subtitleWidth) / 2, subtitleY = lineY + 12;
    for (size_t n = 0; n < subtitle.size(); ++n) {
        for (int fy = 0; fy < 7; ++fy) {
            for (int fx = 0; fx < 5; ++fx) {
                if (LetterPixel(subtitle[n], fx, fy)) {
                    for (int y = 0; y < small; ++y) {
                        for (int x = 0; x < small; ++x) {
                            const int px =
                                subtitleX + static_cast<int>(n) * 6 * small + fx * small + x;
                            // No clipping here: text, scale and position must keep the subtitle
                            // inside the logo.
                            pixels[(subtitleY + fy * small + y) * kLogoWidth + px] = kSubtitle;
                        }
                    }
                }
            }
        }
    }

    TBytes raw;
    // The data to compress is 768 palette bytes followed by 76800 pixel indices, row by row from
    // the top.
    for (const TRgb& c : palette) {
        raw.insert(raw.end(), {c.R, c.G, c.B});
    }
    raw.insert(raw.end(), pixels.begin(), pixels.end());
    // compressBound gives the worst-case size. compress2 takes size as the room available and
    // replaces it with the length used, which is why packed is cut down afterwards.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    TBytes packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        // An empty result marks the failure that main tests for; a finished picture has at least
        // its header.
        return {};
    }
    packed.resize(size);
    // The signature, width and height stay uncompressed in front of the zlib data.
    TBytes out{'X', 'Y', 'Z', '1'};
    PutLE16(out, kLogoWidth);
    PutLE16(out, kLogoHeight);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

void WriteArray(std::ofstream& out, const char* name, const TBytes& bytes) {
    out << "const uint8_t " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast makes the stream print a number; a plain uint8_t would come out as a character.
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ",";
    }
    out << "\n};\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen-resources OUTPUT.cpp\n");
        return 2;
    }
    // Both pictures are made before the output is opened, so a failed compression leaves an
    // existing file untouched.
    const TBytes exFont = MakeExFont();
    const TBytes logo = MakeLogo();
    if (logo.empty()) {
        std::fprintf(stderr, "gen-resources: compression failed\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Built-in pictures, written by gen-resources.\n"
           "#include \"ui/BuiltinResources.h\"\n\n"
           "namespace {\n";
    // The array names must match those returned by the function text written below.
    WriteArray(out, "kExFont", exFont);
    WriteArray(out, "kLogo1", logo);
    out << "} // namespace\n\n"
           "std::span<const uint8_t> BuiltinResource(std::string_view name) {\n"
           "    if (name == \"EXFONT\") {\n"
           "        return kExFont;\n"
           "    }\n"
           "    if (name == \"LOGO1\") {\n"
           "        return kLogo1;\n"
           "    }\n"
           "    return {};\n"
           "}\n";
    // Closing flushes the buffer, so the test that follows also catches errors that only show up
    // then, such as a full disk.
    out.close();
    if (!out) {
        std::fprintf(stderr, "gen-resources: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
