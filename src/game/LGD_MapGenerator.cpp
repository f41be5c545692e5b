#include "game/LGD_MapGenerator.h"

#include "data/LD_Map.h"
#include "game/GR_ChipSet.h"

#include <algorithm>
#include <array>
#include <cstdint>

void GenerateMapLayers(TQorMap& map, const TQorMapTree& mapTree, const TQorChipSetGraphic& chipSet,
                       int partyX, int partyY) {
    std::array<uint16_t, 18> tiles{};
    for (size_t i = 0; i < tiles.size(); ++i) {
        tiles[i] = static_cast<uint16_t>(map.GeneratorTiles[i]); // stored signed, used as ids
    }
    // A floor variant that is switched off is plain floor.
    if (!map.GeneratorFlags[2]) {
        tiles[4] = tiles[3];
    }
    if (!map.GeneratorFlags[3]) {
        tiles[5] = tiles[3];
    }
    const TMapGeneratorSettings settings{.MapId = map.Id(),
                                         .Generator30 = map.Generator30,
                                         .Generator31 = map.Generator31,
                                         .Generator32 = map.Generator32,
                                         .Flags = map.GeneratorFlags};

    // The upper pass uses only the decorations. It is given the party's cell too, so that no
    // decoration shuts the party in.
    std::array<uint16_t, 18> upperTiles = tiles;
    for (const size_t unused : {1, 3, 4, 5}) {
        upperTiles[unused] = 0;
    }
    map.UpperLayer.Generate(true, map.GeneratorMode, partyX, partyY, map.Events, mapTree,
                            upperTiles, settings);

    std::array<uint16_t, 18> lowerTiles{};
    std::copy(tiles.begin(), tiles.begin() + 6, lowerTiles.begin());
    for (int kind = 0; kind < TQorMapLayer::kAutoTileKinds; ++kind) {
        map.LowerLayer.LinkedAutoTiles[static_cast<size_t>(kind)] = chipSet.LinkedAutoTile(kind);
    }
    map.LowerLayer.Generate(false, map.GeneratorMode, partyX, partyY, map.Events, mapTree,
                            lowerTiles, settings);
}
