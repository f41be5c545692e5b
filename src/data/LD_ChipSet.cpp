/*
 * Stores the terrain and passability of a chipset's tiles and answers lookups by map tile id. The
 * lookups share TileIndex, which folds an id into an array position, and then check that position
 * against the array's length. Clear fills the arrays with the same defaults that Describe compares
 * against when it leaves an array out, so the two must change together.
 */
#include "data/LD_ChipSet.h"

#include <algorithm>

TQorChipSetItem::TQorChipSetItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorChipSetItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.String(2, "FileName", FileName, true);
    // The arrays are left out of the file while they hold their defaults.
    const bool writing = !d.Reading();
    if (!writing || std::ranges::any_of(Terrain, [](int16_t t) { return t != kDefaultTerrain; })) {
        d.Fixed(3, "Terrain", Terrain);
    }
    if (!writing ||
        std::ranges::any_of(LowerPassability, [](uint8_t p) { return p != kDefaultPassability; })) {
        d.Fixed(4, "LowerPassability", LowerPassability);
    }
    // Upper tile 0 is the see-through tile; its entry is not compared.
    if (!writing || std::any_of(UpperPassability.begin() + 1, UpperPassability.end(),
                                [](uint8_t p) { return p != kDefaultPassability; })) {
        d.Fixed(5, "UpperPassability", UpperPassability);
    }
    d.Integer(11, "WaterAnimation", WaterAnimation, 0);
    d.Integer(12, "WaterSpeed", WaterSpeed, 0);
}

void TQorChipSetItem::Clear() {
    TCatalogItem::Clear();
    Terrain.fill(kDefaultTerrain);
    LowerPassability.fill(kDefaultPassability);
    UpperPassability.fill(kDefaultPassability);
    UpperPassability[0] = kDefaultFirstUpperPassability;
}

// Ids below 3000 advance the index every 1000, those up to 4999 every 50, the rest one by one:
// 2000 gives 2, 3050 gives 4, 4550 gives 17, 5000 gives 18. Upper ids start again at 0, so 10003
// and 3000 both give 3 and the caller must choose the lookup for the tile's layer.
int TQorChipSetItem::TileIndex(int tileId) {
    if (tileId < 3000) {
        return tileId / 1000;
    }
    if (tileId < 4000) {
        return (tileId - 3000) / 50 + 3;
    }
    if (tileId < 5000) {
        return (tileId - 4000) / 50 + 6;
    }
    if (tileId < 10000) {
        return tileId - 4982;
    }
    return std::min(tileId - 10000, kUpperTileCount - 1);
}

int TQorChipSetItem::TerrainOf(int tileId) const {
    const int index = TileIndex(tileId);
    return index >= 0 && index < kLowerTileCount ? Terrain[static_cast<size_t>(index)] : 0;
}

int TQorChipSetItem::LowerPassOf(int tileId) const {
    const int index = TileIndex(tileId);
    return index >= 0 && index < kLowerTileCount ? LowerPassability[static_cast<size_t>(index)] : 0;
}

int TQorChipSetItem::UpperPassOf(int tileId) const {
    const int index = TileIndex(tileId);
    return index >= 0 && index < kUpperTileCount ? UpperPassability[static_cast<size_t>(index)] : 0;
}
