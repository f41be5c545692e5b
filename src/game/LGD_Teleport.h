#pragma once

#include "data/Catalog.h"

#include <cstdint>

class TQorMapTree;
class TQorgParty;

// The unit named when a teleport target that does not exist is asked for.
inline constexpr char kAssertTeleport[] = "LGD_Teleport";

// A stored teleport target, keyed by its map id; id 0 is the escape target.
class TQorgTeleportItem : public TCatalogItem {
public:
    explicit TQorgTeleportItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    int32_t FMapId = 0;
    int32_t FX = 0;
    int32_t FY = 0;
    bool FSetsSwitch = false;
    int32_t FSwitchId = 0;
};

// The teleport targets and the escape target (item 0, always present).
class TQorgTeleport : public TCatalogOf<TQorgTeleportItem> {
public:
    TQorgTeleport();

    // New game and after loading: the escape target exists.
    void Reset();
    // Adds or replaces the target of that map (0: the escape target).
    void Set(int32_t mapId, int x, int y, bool setSwitch, int32_t switchId);
    // Removes the target of that map; the other ids stay as they are. The escape target stays.
    void Remove(int32_t mapId);
    // Both raise kAssertTeleport for an item that does not exist.
    TQorgTeleportItem& ItemAt(int index) const;
    TQorgTeleportItem& Find(int32_t mapId) const;
    bool Has(int32_t mapId) const { return TCatalogOf::Find(mapId) != nullptr; }

    // Leaves any vehicle, moves the party to the target facing down, turns the target's switch
    // on and lets the map's events re-select their pages.
    static void TeleportTo(const TQorgTeleportItem& item, TQorgParty& party,
                           const TQorMapTree& mapTree);
};
