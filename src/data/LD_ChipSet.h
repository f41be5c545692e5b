#pragma once

#include "data/Catalog.h"

#include <array>
#include <cstdint>
#include <string>

// The properties of one chipset picture: terrain and passability per tile index.
class TQorChipSetItem : public TCatalogItem {
public:
    static constexpr int kLowerTileCount = 162; // 18 water, animated and autotile slots + 144
    static constexpr int kUpperTileCount = 144;
    static constexpr int16_t kDefaultTerrain = 1;
    static constexpr uint8_t kDefaultPassability = 15; // passable in the four directions
    static constexpr uint8_t kDefaultFirstUpperPassability = 31;

    explicit TQorChipSetItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;

    // Index into the three arrays of a map tile id.
    static int TileIndex(int tileId);
    // The array entry of a tile, or 0 when its index is outside the array.
    int TerrainOf(int tileId) const;
    int LowerPassOf(int tileId) const;
    int UpperPassOf(int tileId) const;

    std::string Name;
    std::string FileName;
    std::array<int16_t, kLowerTileCount> Terrain;
    std::array<uint8_t, kLowerTileCount> LowerPassability;
    std::array<uint8_t, kUpperTileCount> UpperPassability;
    int32_t WaterAnimation;
    int32_t WaterSpeed;
};

class TQorChipSet : public TCatalogOf<TQorChipSetItem> {
public:
    TQorChipSet() : TCatalogOf(kMsgInvalidChipSet) {}
};
