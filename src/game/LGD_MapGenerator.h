#pragma once

class TQorChipSetGraphic;
class TQorMap;
class TQorMapTree;

// A map whose generator is on gets a fresh layout in memory, never written back: the upper
// layer first (decorations of the open mode), then the lower layer, both with the map's
// settings and tiles and the chipset's autotile links. The party's cell and the cells around
// it become floor, and no decoration covers the party.
void GenerateMapLayers(TQorMap& map, const TQorMapTree& mapTree, const TQorChipSetGraphic& chipSet,
                       int partyX, int partyY);
