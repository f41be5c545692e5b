/*
 * Draws map tiles from a chipset picture, with the tile number's range deciding between water,
 * animated tiles, autotiles, lower chips and upper chips. Analyse runs after a picture is put in
 * place and notes where each kind lies and whether it is empty or full; DrawTile uses this to skip
 * empty chips and to copy full ones without a transparency test. Water and autotiles are put
 * together from four 8-pixel quarters found in tables, the rest are copied as one 16-pixel piece.
 * SetChipSet has to come before DrawTile and keeps only a pointer, so the item must outlive its
 * use. The version counter rises when the chipset or picture changes.
 */
#include "game/GR_ChipSet.h"

#include "data/LD_Map.h"
#include "engine/AssetLookup.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

constexpr int kCell = 8; // pixels of one source cell

// Autotile kinds 6..17: the top-left of their 48x64 blocks, in 8-pixel units.
constexpr TChipCell kAutoTileBases[12] = {{0, 16}, {6, 16}, {0, 24},  {6, 24},  {12, 0},  {18, 0},
                                          {12, 8}, {18, 8}, {12, 16}, {18, 16}, {12, 24}, {18, 24}};
// Animated kinds 3..5: the top of their columns of four 16x16 frames, in 8-pixel units.
constexpr TChipCell kAnimatedBases[3] = {{6, 8}, {8, 8}, {10, 8}};

// The deep-water corner pieces that edge flags put in place of each quarter.
constexpr TChipCell kDeepWaterCells[3][4] = {{{0, 10}, {1, 10}, {0, 11}, {1, 11}},
                                             {{0, 10}, {1, 10}, {0, 11}, {1, 11}},
                                             {{0, 12}, {1, 12}, {0, 13}, {1, 13}}};

// Composition tables, one row per pattern (n mod 50): the four quarters' cells relative to the
// kind's base.
constexpr TChipCell kAutoTileCells[kPatternCount][4] = {
    {{2, 4}, {3, 4}, {2, 5}, {3, 5}}, // 0
    {{4, 0}, {3, 4}, {2, 5}, {3, 5}}, // 1
    {{2, 4}, {5, 0}, {2, 5}, {3, 5}}, // 2
    {{4, 0}, {5, 0}, {2, 5}, {3, 5}}, // 3
    {{2, 4}, {3, 4}, {2, 5}, {5, 1}}, // 4
    {{4, 0}, {3, 4}, {2, 5}, {5, 1}}, // 5
    {{2, 4}, {5, 0}, {2, 5}, {5, 1}}, // 6
    {{4, 0}, {5, 0}, {2, 5}, {5, 1}}, // 7
    {{2, 4}, {3, 4}, {4, 1}, {3, 5}}, // 8
    {{4, 0}, {3, 4}, {4, 1}, {3, 5}}, // 9
    {{2, 4}, {5, 0}, {4, 1}, {3, 5}}, // 10
    {{4, 0}, {5, 0}, {4, 1}, {3, 5}}, // 11
    {{2, 4}, {3, 4}, {4, 1}, {5, 1}}, // 12
    {{4, 0}, {3, 4}, {4, 1}, {5, 1}}, // 13
    {{2, 4}, {5, 0}, {4, 1}, {5, 1}}, // 14
    {{4, 0}, {5, 0}, {4, 1}, {5, 1}}, // 15
    {{0, 4}, {1, 4}, {0, 5}, {1, 5}}, // 16
    {{0, 4}, {5, 0}, {0, 5}, {1, 5}}, // 17
    {{0, 4}, {1, 4}, {0, 5}, {5, 1}}, // 18
    {{0, 4}, {5, 0}, {0, 5}, {5, 1}}, // 19
    {{2, 2}, {3, 2}, {2, 3}, {3, 3}}, // 20
    {{2, 2}, {3, 2}, {2, 3}, {5, 1}}, // 21
    {{2, 2}, {3, 2}, {4, 1}, {3, 3}}, // 22
    {{2, 2}, {3, 2}, {4, 1}, {5, 1}}, // 23
    {{4, 4}, {5, 4}, {4, 5}, {5, 5}}, // 24
    {{4, 4}, {5, 4}, {4, 1}, {5, 5}}, // 25
    {{4, 0}, {5, 4}, {4, 5}, {5, 5}}, // 26
    {{4, 0}, {5, 4}, {4, 1}, {5, 5}}, // 27
    {{2, 6}, {3, 6}, {2, 7}, {3, 7}}, // 28
    {{4, 0}, {3, 6}, {2, 7}, {3, 7}}, // 29
    {{2, 6}, {5, 0}, {2, 7}, {3, 7}}, // 30
    {{4, 0}, {5, 0}, {2, 7}, {3, 7}}, // 31
    {{0, 4}, {5, 4}, {0, 5}, {5, 5}}, // 32
    {{2, 2}, {3, 2}, {2, 7}, {3, 7}}, // 33
    {{0, 2}, {1, 2}, {0, 3}, {1, 3}}, // 34
    {{0, 2}, {1, 2}, {0, 3}, {5, 1}}, // 35
    {{4, 2}, {5, 2}, {4, 3}, {5, 3}}, // 36
    {{4, 2}, {5, 2}, {4, 1}, {5, 3}}, // 37
    {{4, 6}, {5, 6}, {4, 7}, {5, 7}}, // 38
    {{4, 0}, {5, 6}, {4, 7}, {5, 7}}, // 39
    {{0, 6}, {1, 6}, {0, 7}, {1, 7}}, // 40
    {{0, 6}, {5, 0}, {0, 7}, {1, 7}}, // 41
    {{0, 2}, {5, 2}, {0, 3}, {5, 3}}, // 42
    {{0, 2}, {1, 2}, {0, 7}, {1, 7}}, // 43
    {{0, 6}, {5, 6}, {0, 7}, {5, 7}}, // 44
    {{4, 2}, {5, 2}, {4, 7}, {5, 7}}, // 45
    {{0, 2}, {5, 2}, {0, 7}, {5, 7}}, // 46
    {{2, 4}, {3, 4}, {2, 5}, {3, 5}}, // 47
    {{2, 4}, {3, 4}, {2, 5}, {3, 5}}, // 48
    {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, // 49
};

// Indexed by water kind, pattern and quarter, the quarters in the order top left, top right,
// bottom left, bottom right. The cells are those of the first animation frame; ComposeCells moves
// them right for the others. Kind 1 shares its inner cells with kind 0 but takes its borders from
// columns 6 and 7, while kind 2 has kind 0's borders around inner cells from rows 14 and 15.
constexpr TChipCell kWaterCells[3][kPatternCount][4] = {
    {
        // kind 0
        {{0, 8}, {1, 8}, {0, 9}, {1, 9}}, // 0
        {{0, 6}, {1, 8}, {0, 9}, {1, 9}}, // 1
        {{0, 8}, {1, 6}, {0, 9}, {1, 9}}, // 2
        {{0, 6}, {1, 6}, {0, 9}, {1, 9}}, // 3
        {{0, 8}, {1, 8}, {0, 9}, {1, 7}}, // 4
        {{0, 6}, {1, 8}, {0, 9}, {1, 7}}, // 5
        {{0, 8}, {1, 6}, {0, 9}, {1, 7}}, // 6
        {{0, 6}, {1, 6}, {0, 9}, {1, 7}}, // 7
        {{0, 8}, {1, 8}, {0, 7}, {1, 9}}, // 8
        {{0, 6}, {1, 8}, {0, 7}, {1, 9}}, // 9
        {{0, 8}, {1, 6}, {0, 7}, {1, 9}}, // 10
        {{0, 6}, {1, 6}, {0, 7}, {1, 9}}, // 11
        {{0, 8}, {1, 8}, {0, 7}, {1, 7}}, // 12
        {{0, 6}, {1, 8}, {0, 7}, {1, 7}}, // 13
        {{0, 8}, {1, 6}, {0, 7}, {1, 7}}, // 14
        {{0, 6}, {1, 6}, {0, 7}, {1, 7}}, // 15
        {{0, 2}, {1, 8}, {0, 3}, {1, 9}}, // 16
        {{0, 2}, {1, 6}, {0, 3}, {1, 9}}, // 17
        {{0, 2}, {1, 8}, {0, 3}, {1, 7}}, // 18
        {{0, 2}, {1, 6}, {0, 3}, {1, 7}}, // 19
        {{0, 4}, {1, 4}, {0, 9}, {1, 9}}, // 20
        {{0, 4}, {1, 4}, {0, 9}, {1, 7}}, // 21
        {{0, 4}, {1, 4}, {0, 7}, {1, 9}}, // 22
        {{0, 4}, {1, 4}, {0, 7}, {1, 7}}, // 23
        {{0, 8}, {1, 2}, {0, 9}, {1, 3}}, // 24
        {{0, 8}, {1, 2}, {0, 7}, {1, 3}}, // 25
        {{0, 6}, {1, 2}, {0, 9}, {1, 3}}, // 26
        {{0, 6}, {1, 2}, {0, 7}, {1, 3}}, // 27
        {{0, 8}, {1, 8}, {0, 5}, {1, 5}}, // 28
        {{0, 6}, {1, 8}, {0, 5}, {1, 5}}, // 29
        {{0, 8}, {1, 6}, {0, 5}, {1, 5}}, // 30
        {{0, 6}, {1, 6}, {0, 5}, {1, 5}}, // 31
        {{0, 2}, {1, 2}, {0, 3}, {1, 3}}, // 32
        {{0, 4}, {1, 4}, {0, 5}, {1, 5}}, // 33
        {{0, 0}, {1, 4}, {0, 3}, {1, 9}}, // 34
        {{0, 0}, {1, 4}, {0, 3}, {1, 7}}, // 35
        {{0, 4}, {1, 0}, {0, 9}, {1, 3}}, // 36
        {{0, 4}, {1, 0}, {0, 7}, {1, 3}}, // 37
        {{0, 8}, {1, 2}, {0, 5}, {1, 1}}, // 38
        {{0, 6}, {1, 2}, {0, 5}, {1, 1}}, // 39
        {{0, 2}, {1, 8}, {0, 1}, {1, 5}}, // 40
        {{0, 2}, {1, 6}, {0, 1}, {1, 5}}, // 41
        {{0, 0}, {1, 0}, {0, 3}, {1, 3}}, // 42
        {{0, 0}, {1, 4}, {0, 1}, {1, 5}}, // 43
        {{0, 2}, {1, 2}, {0, 1}, {1, 1}}, // 44
        {{0, 4}, {1, 0}, {0, 5}, {1, 1}}, // 45
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, // 46
        {{0, 8}, {1, 8}, {0, 9}, {1, 9}}, // 47
        {{0, 8}, {1, 8}, {0, 9}, {1, 9}}, // 48
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, // 49
    },
    {
        // kind 1
        {{0, 8}, {1, 8}, {0, 9}, {1, 9}}, // 0
        {{6, 6}, {1, 8}, {0, 9}, {1, 9}}, // 1
        {{0, 8}, {7, 6}, {0, 9}, {1, 9}}, // 2
        {{6, 6}, {7, 6}, {0, 9}, {1, 9}}, // 3
        {{0, 8}, {1, 8}, {0, 9}, {7, 7}}, // 4
        {{6, 6}, {1, 8}, {0, 9}, {7, 7}}, // 5
        {{0, 8}, {7, 6}, {0, 9}, {7, 7}}, // 6
        {{6, 6}, {7, 6}, {0, 9}, {7, 7}}, // 7
        {{0, 8}, {1, 8}, {6, 7}, {1, 9}}, // 8
        {{6, 6}, {1, 8}, {6, 7}, {1, 9}}, // 9
        {{0, 8}, {7, 6}, {6, 7}, {1, 9}}, // 10
        {{6, 6}, {7, 6}, {6, 7}, {1, 9}}, // 11
        {{0, 8}, {1, 8}, {6, 7}, {7, 7}}, // 12
        {{6, 6}, {1, 8}, {6, 7}, {7, 7}}, // 13
        {{0, 8}, {7, 6}, {6, 7}, {7, 7}}, // 14
        {{6, 6}, {7, 6}, {6, 7}, {7, 7}}, // 15
        {{6, 2}, {1, 8}, {6, 3}, {1, 9}}, // 16
        {{6, 2}, {7, 6}, {6, 3}, {1, 9}}, // 17
        {{6, 2}, {1, 8}, {6, 3}, {7, 7}}, // 18
        {{6, 2}, {7, 6}, {6, 3}, {7, 7}}, // 19
        {{6, 4}, {7, 4}, {0, 9}, {1, 9}}, // 20
        {{6, 4}, {7, 4}, {0, 9}, {7, 7}}, // 21
        {{6, 4}, {7, 4}, {6, 7}, {1, 9}}, // 22
        {{6, 4}, {7, 4}, {6, 7}, {7, 7}}, // 23
        {{0, 8}, {7, 2}, {0, 9}, {7, 3}}, // 24
        {{0, 8}, {7, 2}, {6, 7}, {7, 3}}, // 25
        {{6, 6}, {7, 2}, {0, 9}, {7, 3}}, // 26
        {{6, 6}, {7, 2}, {6, 7}, {7, 3}}, // 27
        {{0, 8}, {1, 8}, {6, 5}, {7, 5}}, // 28
        {{6, 6}, {1, 8}, {6, 5}, {7, 5}}, // 29
        {{0, 8}, {7, 6}, {6, 5}, {7, 5}}, // 30
        {{6, 6}, {7, 6}, {6, 5}, {7, 5}}, // 31
        {{6, 2}, {7, 2}, {6, 3}, {7, 3}}, // 32
        {{6, 4}, {7, 4}, {6, 5}, {7, 5}}, // 33
        {{6, 0}, {7, 4}, {6, 3}, {1, 9}}, // 34
        {{6, 0}, {7, 4}, {6, 3}, {7, 7}}, // 35
        {{6, 4}, {7, 0}, {0, 9}, {7, 3}}, // 36
        {{6, 4}, {7, 0}, {6, 7}, {7, 3}}, // 37
        {{0, 8}, {7, 2}, {6, 5}, {7, 1}}, // 38
        {{6, 6}, {7, 2}, {6, 5}, {7, 1}}, // 39
        {{6, 2}, {1, 8}, {6, 1}, {7, 5}}, // 40
        {{6, 2}, {7, 6}, {6, 1}, {7, 5}}, // 41
        {{6, 0}, {7, 0}, {6, 3}, {7, 3}}, // 42
        {{6, 0}, {7, 4}, {6, 1}, {7, 5}}, // 43
        {{6, 2}, {7, 2}, {6, 1}, {7, 1}}, // 44
        {{6, 4}, {7, 0}, {6, 5}, {7, 1}}, // 45
        {{6, 0}, {7, 0}, {6, 1}, {7, 1}}, // 46
        {{0, 8}, {1, 8}, {0, 9}, {1, 9}}, // 47
        {{0, 8}, {1, 8}, {0, 9}, {1, 9}}, // 48
        {{6, 0}, {7, 0}, {6, 1}, {7, 1}}, // 49
    },
    {
        // kind 2
        {{0, 14}, {1, 14}, {0, 15}, {1, 15}}, // 0
        {{0, 6}, {1, 14}, {0, 15}, {1, 15}},  // 1
        {{0, 14}, {1, 6}, {0, 15}, {1, 15}},  // 2
        {{0, 6}, {1, 6}, {0, 15}, {1, 15}},   // 3
        {{0, 14}, {1, 14}, {0, 15}, {1, 7}},  // 4
        {{0, 6}, {1, 14}, {0, 15}, {1, 7}},   // 5
        {{0, 14}, {1, 6}, {0, 15}, {1, 7}},   // 6
        {{0, 6}, {1, 6}, {0, 15}, {1, 7}},    // 7
        {{0, 14}, {1, 14}, {0, 7}, {1, 15}},  // 8
        {{0, 6}, {1, 14}, {0, 7}, {1, 15}},   // 9
        {{0, 14}, {1, 6}, {0, 7}, {1, 15}},   // 10
        {{0, 6}, {1, 6}, {0, 7}, {1, 15}},    // 11
        {{0, 14}, {1, 14}, {0, 7}, {1, 7}},   // 12
        {{0, 6}, {1, 14}, {0, 7}, {1, 7}},    // 13
        {{0, 14}, {1, 6}, {0, 7}, {1, 7}},    // 14
        {{0, 6}, {1, 6}, {0, 7}, {1, 7}},     // 15
        {{0, 2}, {1, 14}, {0, 3}, {1, 15}},   // 16
        {{0, 2}, {1, 6}, {0, 3}, {1, 15}},    // 17
        {{0, 2}, {1, 14}, {0, 3}, {1, 7}},    // 18
        {{0, 2}, {1, 6}, {0, 3}, {1, 7}},     // 19
        {{0, 4}, {1, 4}, {0, 15}, {1, 15}},   // 20
        {{0, 4}, {1, 4}, {0, 15}, {1, 7}},    // 21
        {{0, 4}, {1, 4}, {0, 7}, {1, 15}},    // 22
        {{0, 4}, {1, 4}, {0, 7}, {1, 7}},     // 23
        {{0, 14}, {1, 2}, {0, 15}, {1, 3}},   // 24
        {{0, 14}, {1, 2}, {0, 7}, {1, 3}},    // 25
        {{0, 6}, {1, 2}, {0, 15}, {1, 3}},    // 26
        {{0, 6}, {1, 2}, {0, 7}, {1, 3}},     // 27
        {{0, 14}, {1, 14}, {0, 5}, {1, 5}},   // 28
        {{0, 6}, {1, 14}, {0, 5}, {1, 5}},    // 29
        {{0, 14}, {1, 6}, {0, 5}, {1, 5}},    // 30
        {{0, 6}, {1, 6}, {0, 5}, {1, 5}},     // 31
        {{0, 2}, {1, 2}, {0, 3}, {1, 3}},     // 32
        {{0, 4}, {1, 4}, {0, 5}, {1, 5}},     // 33
        {{0, 0}, {1, 4}, {0, 3}, {1, 15}},    // 34
        {{0, 0}, {1, 4}, {0, 3}, {1, 7}},     // 35
        {{0, 4}, {1, 0}, {0, 15}, {1, 3}},    // 36
        {{0, 4}, {1, 0}, {0, 7}, {1, 3}},     // 37
        {{0, 14}, {1, 2}, {0, 5}, {1, 1}},    // 38
        {{0, 6}, {1, 2}, {0, 5}, {1, 1}},     // 39
        {{0, 2}, {1, 14}, {0, 1}, {1, 5}},    // 40
        {{0, 2}, {1, 6}, {0, 1}, {1, 5}},     // 41
        {{0, 0}, {1, 0}, {0, 3}, {1, 3}},     // 42
        {{0, 0}, {1, 4}, {0, 1}, {1, 5}},     // 43
        {{0, 2}, {1, 2}, {0, 1}, {1, 1}},     // 44
        {{0, 4}, {1, 0}, {0, 5}, {1, 1}},     // 45
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},     // 46
        {{0, 14}, {1, 14}, {0, 15}, {1, 15}}, // 47
        {{0, 14}, {1, 14}, {0, 15}, {1, 15}}, // 48
        {{0, 12}, {1, 12}, {0, 13}, {1, 13}}, // 49
    },
};

// True exactly for the patterns whose two upper quarters come from row 2 of the block in
// kAutoTileCells: 20 to 23, 33 to 37, 42, 43, 45 and 46. A change to one table has to be carried
// over to the other.
constexpr bool kWallTop[kPatternCount] = {
    false, false, false, false, false, false, false, false, false, false, // 0
    false, false, false, false, false, false, false, false, false, false, // 10
    true,  true,  true,  true,  false, false, false, false, false, false, // 20
    false, false, false, true,  true,  true,  true,  true,  false, false, // 30
    false, false, true,  true,  false, true,  true,  false, false, false, // 40
};

// Being marked as not returning, it lets callers go straight on to use the checked value, with no
// dummy result after the call.
[[noreturn]] void Fail() {
    throw std::runtime_error(kAssertChipSet);
}

// Non-negative remainder, so a counter that has wrapped to negative still picks a frame.
int Mod(int value, int divisor) {
    // The remainder takes the sign of the dividend in C++: -1 % 4 is -1, which becomes frame 3
    // here.
    const int r = value % divisor;
    return r < 0 ? r + divisor : r;
}

TRect PixelRect(int cellX, int cellY, int cellsWide, int cellsHigh) {
    return TRect::Bounds(cellX * kCell, cellY * kCell, cellsWide * kCell, cellsHigh * kCell);
}

// Tells whether the four quarters lie together in the picture, so that one 16-pixel copy can
// replace four small ones. Autotile pattern 0 does, with cells (2, 4) to (3, 5); pattern 1 does
// not, as its first quarter comes from (4, 0).
bool IsContiguous(const TChipQuad& q) {
    const TChipCell tl = q[0];
    return q[1] == TChipCell{tl.X + 1, tl.Y} && q[2] == TChipCell{tl.X, tl.Y + 1} &&
           q[3] == TChipCell{tl.X + 1, tl.Y + 1};
}

// A 16-pixel row in vector lanes: 16-bit colours, 8-bit indices and their 0-or-all mask.
typedef uint16_t TRowColours __attribute__((vector_size(32)));
typedef uint8_t TRowIndices __attribute__((vector_size(16)));
// The lanes are signed because comparing vectors yields -1 or 0 in each, and the sign is needed
// when the mask is widened.
typedef int8_t TRowKeys __attribute__((vector_size(16)));

// Rows of whole pieces; a fixed width and mode let the compiler unroll each row.
template <int W, bool Transparent>
void CopyRows(const uint16_t* __restrict colors, uint16_t* __restrict dst, int dstPitch,
              const uint8_t* __restrict src, int srcPitch, int rows) {
    // Pitches count elements, not bytes: dst moves on by 16-bit pixels and src by 8-bit indices.
    for (int row = 0; row < rows; ++row, dst += dstPitch, src += srcPitch) {
        if constexpr (Transparent && W == 16) {
            // The colours one by one, then one masked blend of the row: index 0 keeps the
            // board. The edges of figures make a branch per pixel a coin toss.
            TRowColours colour, old;
            TRowIndices k;
            // Tile rows may start at any pixel, so the vectors are filled and stored through
            // memcpy, which asks for no alignment.
            std::memcpy(&k, src, sizeof k);
            for (int i = 0; i < W; ++i) {
                // Index 0 is looked up too, which spares a test; the mask below throws its colour
                // away.
                colour[i] = colors[src[i]];
            }
            std::memcpy(&old, dst, sizeof old);
            const TRowKeys transparent = k == 0; // all ones where the index is 0
            // Widening turns -1 into 0xFFFF, so the mask covers the whole 16-bit colour. From
            // unsigned lanes it would be 0x00FF and mix the two colours.
            const TRowColours keep =
                static_cast<TRowColours>(__builtin_convertvector(transparent, TRowColours));
            const TRowColours out = (colour & ~keep) | (old & keep);
            std::memcpy(dst, &out, sizeof out);
        } else if constexpr (Transparent) {
            // Half rows of autotiles: building the vector costs more here than the branches.
            for (int i = 0; i < W; ++i) {
                const uint8_t k = src[i];
                const uint16_t old = dst[i];
                // For index 0 the old board pixel is written back, which leaves it unchanged.
                dst[i] = k != 0 ? colors[k] : old;
            }
        } else {
            // No test for index 0 here: this form serves pieces known to be full and sheets with
            // transparency off.
            for (int i = 0; i < W; ++i) {
                dst[i] = colors[src[i]];
            }
        }
    }
}

} // namespace

// Numbers outside the table give false, so callers may pass any pattern without checking it first.
bool IsWallTopPattern(int pattern) {
    return pattern >= 0 && pattern < kPatternCount && kWallTop[pattern];
}

TQorChipSetGraphic::TQorChipSetGraphic(TAssetLookup& assets) : FAssets(assets) {
    FSheet.SetSize(kSheetWidth, kSheetHeight);
    FSheet.SetTransparent(true);
    // Analysing the blank sheet fills in the source positions, so the kind tables hold usable
    // places before a picture is loaded.
    Analyse();
}

void TQorChipSetGraphic::SetChipSet(const TQorChipSetItem& chipSet) {
    FChipSet = &chipSet;
    // Counted even if the picture stays the same, because two chipsets can share a file and still
    // differ in water speed or water animation.
    ++FVersion;
    LoadImage(chipSet.FileName);
}

void TQorChipSetGraphic::LoadImage(const std::string& name) {
    if (name == FFileName) {
        return;
    }
    ++FVersion; // also when the load fails: the sheet is cleared
    FSheet.Clear();
    FFileName.clear(); // a failed load is tried again by the next request
    // The size is set again after clearing, since all cell positions are reckoned on the full
    // sheet.
    FSheet.SetSize(kSheetWidth, kSheetHeight);
    const std::string path = FAssets.FindAssetFile(name, "ChipSet", ImageExtensions());
    FSheet.LoadFromFile(path, true);
    FSheet.SetTransparent(true);
    Analyse();
    FFileName = name;
}

void TQorChipSetGraphic::LoadFromSheet(const TVantorSheet& picture, const std::string& name) {
    FSheet.Clear();
    FSheet.SetSize(kSheetWidth, kSheetHeight);
    // A copy, so that switching transparency off does not touch the caller's picture.
    TVantorSheet opaque = picture;
    opaque.SetTransparent(false); // index 0 is copied like any other
    FSheet.CopyFromSheet(0, 0, opaque.BoundsRect(), opaque);
    // The pixels are only indices, so the palette has to come along for them to keep their
    // colours.
    for (int i = 0; i < 256; ++i) {
        const TPaletteEntry& e = picture.PaletteEntry(i);
        FSheet.SetPaletteEntry(i, e.Red, e.Green, e.Blue);
    }
    // CopyPiece reads finished colours from the sheet's table, which has to follow the new palette
    // before anything is drawn.
    FSheet.RebuildColors();
    FSheet.SetTransparent(true);
    Analyse();
    // Recording the name means that a later LoadImage with the same name keeps this picture and
    // reads no file.
    FFileName = name;
}

void TQorChipSetGraphic::Analyse() {
    ++FVersion; // after every change of the picture
    // The loops below set only some fields of each kind, so flags and links from the previous
    // picture have to be wiped first.
    FKinds.fill(TKind{});
    FUpper.fill(TUpper{});
    // The first block holds the borders in all three frames, the second the inner and deep-water
    // cells. The water kinds borrow cells from each other, so they share one flag, and a single
    // hole in either block sends all three through the transparent copy.
    const bool waterSolid =
        FSheet.IsRectFull(PixelRect(0, 0, 12, 8)) && FSheet.IsRectFull(PixelRect(0, 8, 6, 8));
    for (int w = 0; w < 3; ++w) {
        FKinds[w].SourcePos = ChipPos(0, 0);
        FKinds[w].Solid = waterSolid;
    }
    for (int a = 0; a < 3; ++a) {
        const TChipCell b = kAnimatedBases[a];
        FKinds[3 + a].SourcePos = ChipPos(b.X, b.Y);
        // Two cells wide and eight high takes in all four frames, so the flag holds whichever
        // frame is showing.
        FKinds[3 + a].Solid = FSheet.IsRectFull(PixelRect(b.X, b.Y, 2, 8));
    }
    for (int k = 0; k < 12; ++k) {
        const TChipCell b = kAutoTileBases[k];
        TKind& kind = FKinds[6 + k];
        kind.SourcePos = ChipPos(b.X, b.Y);
        kind.Solid = FSheet.IsRectFull(PixelRect(b.X, b.Y, 6, 8));
        // The second tile of the top row is used by no composition: the editor marks there
        // which autotile this one runs into.
        const TRect marker = PixelRect(b.X + 2, b.Y, 2, 2);
        // The marker is compared with the top-left tile of each block and the first match wins;
        // the block itself is not left out. If it equals the first tile of the fourth block, j is
        // 3 and the link is kind 9.
        for (int j = 0; j < 12; ++j) {
            const TChipCell other = kAutoTileBases[j];
            if (FSheet.SameContent(PixelRect(other.X, other.Y, 2, 2), marker)) {
                kind.LinkedAutoTile = 6 + j;
                break;
            }
        }
    }
    for (int c = 0; c < kChipCount; ++c) {
        // Chips run six to a row and sixteen rows to a column block, starting at cell column 24.
        // Chip 100 is in the second block: x = 12 + 8 + 24 = 44 and y = 0, which is pixel (352,
        // 0).
        const int x = (c / 96) * 12 + (c % 6) * 2 + 24;
        const int y = ((c % 96) / 6) * 2;
        TKind& kind = FKinds[18 + c];
        kind.SourcePos = ChipPos(x, y);
        kind.Empty = FSheet.IsRectEmpty(PixelRect(x, y, 2, 2));
        kind.Solid = FSheet.IsRectFull(PixelRect(x, y, 2, 2));
    }
    for (int u = 0; u < kChipCount; ++u) {
        // Upper chips follow the same layout but start half a block down, hence the 48. Chip 0
        // sits at cell (36, 16), and chip 48 opens the next block at (48, 0).
        const int x = ((u + 48) / 96) * 12 + (u % 6) * 2 + 36;
        const int y = (((u + 48) % 96) / 6) * 2;
        FUpper[u].SourcePos = ChipPos(x, y);
        FUpper[u].Empty = FSheet.IsRectEmpty(PixelRect(x, y, 2, 2));
        FUpper[u].Solid = FSheet.IsRectFull(PixelRect(x, y, 2, 2));
    }
}

// Gives the four quarters of a water tile or an autotile as cells of the picture. Other numbers
// throw, animated tiles among them, so callers have to sort those out first.
TChipQuad TQorChipSetGraphic::ComposeCells(int tileNumber, int counter) const {
    TChipQuad quad{};
    if (tileNumber >= kAutoTileBase && tileNumber < kLowerChipBase) {
        const int k = (tileNumber - kAutoTileBase) / 50;
        // There are twelve blocks; a number past the last would read beyond both the base table
        // and the kinds.
        if (k >= 12) {
            Fail();
        }
        const TChipCell base = kAutoTileBases[k];
        // The remainder of the whole number is the pattern only as long as the autotile base is a
        // multiple of 50.
        const auto& row = kAutoTileCells[tileNumber % 50];
        for (int q = 0; q < 4; ++q) {
            quad[q] = {base.X + row[q].X, base.Y + row[q].Y};
        }
        return quad;
    }
    // Water needs a chipset as well, because its speed and animation settings choose the frame.
    if (tileNumber < 0 || tileNumber >= kWaterTileEnd || !FChipSet) {
        Fail();
    }
    const int w = tileNumber / 1000;
    // The hundreds and fifties carry the edge flags, one bit per quarter. Tile 1107 is kind 1 with
    // edges 2 and pattern 7, so only the top right quarter is deep water: (6, 6), (1, 10), (0, 9),
    // (7, 7).
    const int edges = (tileNumber % 1000) / 50;
    const auto& row = kWaterCells[w][tileNumber % 50];
    for (int q = 0; q < 4; ++q) {
        quad[q] = (edges >> q & 1) ? kDeepWaterCells[w][q] : row[q];
    }
    const int frame = WaterFrame(counter);
    // Frames lie side by side, two cells apart. In frame 2 the quarters of tile 1107 become (10,
    // 6), (5, 10), (4, 9), (11, 7).
    for (TChipCell& cell : quad) {
        cell.X += 2 * frame;
    }
    return quad;
}

void TQorChipSetGraphic::CopyPiece(TVantorBoard& board, int x, int y, int size, int sourceX,
                                   int sourceY, int cells, bool full) {
    const TRect source = PixelRect(sourceX, sourceY, cells, cells);
    // size is the drawn side of the whole tile, even when only a quarter is copied. At size 32 a
    // single cell is stretched to 16x16 pixels.
    if (size != 2 * kCell) {
        board.StretchDraw(TRect::Bounds(x, y, size * cells / 2, size * cells / 2), FSheet, source);
        return;
    }
    // A see-through sheet needs blending, which the copy loops below do not do, so the board draws
    // it.
    if (FSheet.Opacity() < 255) {
        board.DrawSheet(x, y, source, FSheet);
        return;
    }
    // The board's own copy, specialised for the 8- and 16-pixel rows of tiles, which are too
    // short for its vector loops to pay off: a map frame is some two thousand such pieces.
    // Source cells always lie inside the 480x256 sheet.
    const int w = cells * kCell;
    // The limits are columns within the piece, not on the board. A 16-pixel piece at x = -5 keeps
    // columns 5..15.
    const int left = std::max(0, -x), right = std::min(w, board.Width() - x);
    const int top = std::max(0, -y), bottom = std::min(w, board.Height() - y);
    if (left >= right || top >= bottom) {
        return;
    }
    // The colour table depends on the sheet's brightness, so it has to match the board's before
    // the table is fetched below.
    if (FSheet.Brightness() != board.Brightness()) {
        FSheet.SetBrightness(board.Brightness());
    }
    const uint16_t* colors = FSheet.Colors().data();
    const bool transparent = FSheet.Transparent() && !full;
    // Clipped rows are skipped here, but both pointers stay at column 0 of the piece, so one
    // column index fits source and board alike.
    const uint8_t* src = FSheet.Row(source.Top + top) + source.Left;
    uint16_t* dst = board.Row(y + top) + x;
    const int srcPitch = FSheet.Width(), dstPitch = board.RowPitch(), rows = bottom - top;
    // Only the width matters for the fast copies: rows cut off above or below just shorten the
    // count.
    if (left == 0 && right == w) {
        if (w == 16) {
            transparent ? CopyRows<16, true>(colors, dst, dstPitch, src, srcPitch, rows)
                        : CopyRows<16, false>(colors, dst, dstPitch, src, srcPitch, rows);
        } else {
            transparent ? CopyRows<8, true>(colors, dst, dstPitch, src, srcPitch, rows)
                        : CopyRows<8, false>(colors, dst, dstPitch, src, srcPitch, rows);
        }
        return;
    }
    // Pieces cut at the left or right edge go pixel by pixel, over the visible columns only.
    for (int row = 0; row < rows; ++row, dst += dstPitch, src += srcPitch) {
        for (int i = left; i < right; ++i) {
            if (!transparent || src[i] != 0) {
                dst[i] = colors[src[i]];
            }
        }
    }
}

void TQorChipSetGraphic::DrawQuad(TVantorBoard& board, int x, int y, int size,
                                  const TChipQuad& quad, bool full) {
    if (IsContiguous(quad)) {
        CopyPiece(board, x, y, size, quad[0].X, quad[0].Y, 2, full);
        return;
    }
    const int half = size / 2;
    // Bit 0 of q picks the right half and bit 1 the lower one, so q = 2 is the bottom left. The
    // full tile size is passed on, as CopyPiece halves it itself.
    for (int q = 0; q < 4; ++q) {
        CopyPiece(board, x + (q & 1) * half, y + (q >> 1) * half, size, quad[q].X, quad[q].Y, 1,
                  full);
    }
}

// The ranges are tested from the highest down, so each branch can rely on the number being below
// the limits already passed.
void TQorChipSetGraphic::DrawTile(TVantorBoard& board, int x, int y, int counter, int tileNumber,
                                  int size) {
    if (!FChipSet || tileNumber < 0) {
        Fail();
    }
    if (tileNumber >= kNoTileFrom) {
        return;
    }
    if (tileNumber >= kUpperChipBase) {
        // Numbers past the last upper chip are drawn as the last one instead of reading beyond the
        // table.
        const TUpper& upper = FUpper[std::min(tileNumber - kUpperChipBase, kChipCount - 1)];
        // An empty chip can be skipped only while transparency is on; with it off, index 0 has a
        // colour that must be painted.
        if (!(upper.Empty && FSheet.Transparent())) {
            CopyPiece(board, x, y, size, ChipPosX(upper.SourcePos), ChipPosY(upper.SourcePos), 2,
                      upper.Solid);
        }
        return;
    }
    if (tileNumber >= kLowerChipBase) {
        const int kind = TileKindOf(tileNumber);
        // Lower chips get no such clamping: a number beyond the known kinds throws before it can
        // index the table.
        if (kind >= kKindCount) {
            Fail();
        }
        const TKind& k = FKinds[kind];
        if (!(k.Empty && FSheet.Transparent())) {
            CopyPiece(board, x, y, size, ChipPosX(k.SourcePos), ChipPosY(k.SourcePos), 2, k.Solid);
        }
        return;
    }
    // Numbers that fall between the ranges match no branch and end in ComposeCells, which throws
    // for them.
    if (tileNumber >= kAnimatedTileBase && tileNumber < kAutoTileBase) {
        const int a = (tileNumber - kAnimatedTileBase) / 50;
        if (a >= 3) {
            Fail();
        }
        const int frame = AnimatedFrame(counter);
        // The frames are stacked two cells apart, so frame 3 of the first kind is read from cell
        // (6, 14).
        CopyPiece(board, x, y, size, kAnimatedBases[a].X, kAnimatedBases[a].Y + 2 * frame, 2,
                  FKinds[3 + a].Solid);
        return;
    }
    // Water and autotiles: kind 0..2 or 6..17, whose Solid covers every piece of its block.
    DrawQuad(board, x, y, size, ComposeCells(tileNumber, counter),
             FKinds[TileKindOf(tileNumber)].Solid);
}

// Each frame lasts 6 counts and the cycle 24: counter 23 shows frame 3 and counter 24 frame 0
// again.
int TQorChipSetGraphic::AnimatedFrame(int counter) {
    return Mod(counter / 6, 4);
}

int TQorChipSetGraphic::WaterFrame(int counter) const {
    if (!FChipSet) {
        Fail();
    }
    // A nonzero speed setting moves the water on every 12 counts, zero every 24.
    const int step = FChipSet->WaterSpeed != 0 ? counter / 12 : counter / 24;
    if (FChipSet->WaterAnimation != 0) {
        return Mod(step, 3); // 0, 1, 2, 0, ...
    }
    // Step 3 repeats the middle frame, so the water swings back and forth. At counter 36 with the
    // faster speed the step is 3: this branch shows frame 1, the one above frame 0.
    const int frame = Mod(step, 4); // 0, 1, 2, 1, ...
    return frame == 3 ? 1 : frame;
}

// An unknown tile throws instead of counting as not solid.
bool TQorChipSetGraphic::IsSolid(int tileNumber) const {
    const int kind = TileKindOf(tileNumber);
    if (kind < 0 || kind >= kKindCount) {
        Fail();
    }
    return FKinds[kind].Solid;
}

int TQorChipSetGraphic::LinkedAutoTile(int kind) const {
    // Lower chips and numbers out of range have no autotile link, so they get -1 instead of an
    // error.
    if (kind < 0 || kind > 17) {
        return -1;
    }
    return FKinds[kind].LinkedAutoTile;
}

void TQorChipSetGraphic::SetOpacityLevel(int level) {
    // Level 2 gives opacity 195. Any level above 0 also takes CopyPiece off its own copy loops and
    // onto the board's blending.
    FSheet.SetOpacity(255 - 30 * level);
}
