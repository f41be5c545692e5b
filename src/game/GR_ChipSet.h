#pragma once

#include "data/LD_ChipSet.h"
#include "gfx/VantorSheet.h"

#include <array>
#include <cstdint>
#include <string>

class TAssetLookup;

// The unit named by a broken invariant of tile drawing (a tile number a chipset cannot show).
inline constexpr char kAssertChipSet[] = "GR_ChipSet";

// Tile numbers of the map layers.
inline constexpr int kWaterTileEnd = 3000;     // 0..2999 water of kinds 0..2
inline constexpr int kAnimatedTileBase = 3000; // 3000..3999 animated tiles of kinds 0..2
inline constexpr int kAutoTileBase = 4000;     // 4000..4999 autotiles of kinds 0..11
inline constexpr int kLowerChipBase = 5000;    // 5000..5143 the lower chips
inline constexpr int kUpperChipBase = 10000;   // 10000..10143 the upper chips
inline constexpr int kNoTileFrom = 20000;      // nothing is drawn from here on
inline constexpr int kChipCount = 144;
inline constexpr int kPatternCount = 50; // autotile and water patterns, n mod 50

// Passability flag bits of a chipset record.
inline constexpr uint8_t kPassDown = 1;
inline constexpr uint8_t kPassLeft = 2;
inline constexpr uint8_t kPassRight = 4;
inline constexpr uint8_t kPassUp = 8;
inline constexpr uint8_t kPassEdges = 15;
inline constexpr uint8_t kPassStar = 16;    // drawn above the characters
inline constexpr uint8_t kPassWallTop = 32; // lower layer: wall-top rule
inline constexpr uint8_t kPassCounter = 64; // upper layer: the action button reaches across

// A source position in 8-pixel units, packed x in the low byte and y in the high byte.
constexpr uint16_t ChipPos(int x, int y) {
    return static_cast<uint16_t>((x & 0xFF) | (y & 0xFF) << 8);
}
constexpr int ChipPosX(uint16_t pos) {
    return pos & 0xFF;
}
constexpr int ChipPosY(uint16_t pos) {
    return pos >> 8;
}

// One 8x8 piece of a composed tile, in 8-pixel units.
struct TChipCell {
    int X = 0, Y = 0;
    friend bool operator==(const TChipCell&, const TChipCell&) = default;
};
// Top-left, top-right, bottom-left, bottom-right.
using TChipQuad = std::array<TChipCell, 4>;

// 1 for the autotile and water patterns whose star upper tile lets a bit-5 lower tile pass.
bool IsWallTopPattern(int pattern);

// The chipset picture (480x256, 8-bit) and what is learnt from it once per load: the source
// position of each tile kind, which tiles are fully transparent (skipped) or fully opaque (no
// panorama behind them), and which autotile continues which.
class TQorChipSetGraphic {
public:
    static constexpr int kSheetWidth = 480;
    static constexpr int kSheetHeight = 256;
    static constexpr int kKindCount = TQorChipSetItem::kLowerTileCount;

    struct TKind {
        uint16_t SourcePos = 0;
        int32_t LinkedAutoTile = -1; // autotile kinds only: -1 or a kind 6..17
        bool Empty = false;          // every pixel of the tile is index 0
        bool Solid = false;          // no pixel of the area is index 0
    };
    struct TUpper {
        uint16_t SourcePos = 0;
        bool Empty = false;
        bool Solid = false; // no pixel is index 0: copied without the colour-key test
    };

    explicit TQorChipSetGraphic(TAssetLookup& assets);

    // Takes the record and loads its picture.
    void SetChipSet(const TQorChipSetItem& chipSet);
    // Nothing when the name is the one loaded; otherwise the picture of the ChipSet folder
    // (a missing file raises the picture error), index 0 transparent, then the analysis.
    void LoadImage(const std::string& name);
    // The same for a picture already in memory (cut or padded to 480x256).
    void LoadFromSheet(const TVantorSheet& picture, const std::string& name);

    // One tile with its top-left corner at (x, y); counter is the system frame counter, size
    // 16 on the field (other sizes are scaled). Without a record, for a negative number or for
    // a number whose kind the chipset does not have, throws kAssertChipSet.
    void DrawTile(TVantorBoard& board, int x, int y, int counter, int tileNumber, int size = 16);
    // The four source cells (absolute, 8-pixel units) of a water or autotile number at that
    // counter; the pieces DrawTile copies.
    TChipQuad ComposeCells(int tileNumber, int counter) const;
    // The frame animated tiles (0..3) and water (0..2) show at that counter.
    static int AnimatedFrame(int counter);
    int WaterFrame(int counter) const;

    // Whether the tile's kind hides everything behind it; throws kAssertChipSet for a number
    // whose kind is outside 0..161.
    bool IsSolid(int tileNumber) const;
    // -1 for kinds outside 0..17.
    int LinkedAutoTile(int kind) const;

    void SetTransparent(bool transparent) { FSheet.SetTransparent(transparent); }
    // Opacity 255 - 30 x level, level 0..7.
    void SetOpacityLevel(int level);

    const TQorChipSetItem* ChipSet() const { return FChipSet; }
    const std::string& FileName() const { return FFileName; }
    TVantorSheet& Sheet() { return FSheet; }
    const TKind& Kind(int kind) const { return FKinds.at(static_cast<size_t>(kind)); }
    const TUpper& Upper(int chip) const { return FUpper.at(static_cast<size_t>(chip)); }
    // Changes whenever the record, the picture or its analysis may have: what a tile number
    // draws depends on nothing else but the counter and the sheet's colours and ink.
    uint32_t Version() const { return FVersion; }

private:
    void Analyse();
    // full: every source pixel is known not to be index 0.
    void CopyPiece(TVantorBoard& board, int x, int y, int size, int sourceX, int sourceY, int cells,
                   bool full);
    void DrawQuad(TVantorBoard& board, int x, int y, int size, const TChipQuad& quad, bool full);

    TAssetLookup& FAssets;
    const TQorChipSetItem* FChipSet = nullptr;
    std::string FFileName;
    TVantorSheet FSheet;
    std::array<TKind, kKindCount> FKinds{};
    std::array<TUpper, kChipCount> FUpper{};
    uint32_t FVersion = 0;
};
