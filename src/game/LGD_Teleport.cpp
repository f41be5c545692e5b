/*
 * Stores one arrival point per map id, with item 0 kept as the escape target, and moves the party
 * to such a point. Set and Remove change the list by map id, while Find and ItemAt turn the base
 * catalog's null answer into an exception, so callers get a reference without a check of their
 * own. TeleportTo is static and works on the item passed in, not on the list.
 */
#include "game/LGD_Teleport.h"

#include "data/LD_MapTree.h"
#include "game/LGD_Character.h"
#include "game/LGD_Party.h"
#include "game/LGD_System.h"

#include <stdexcept>
#include <vector>

void TQorgTeleportItem::Describe(TCatalogDescriber& d) {
    d.Integer(1, "MapId", FMapId, 0);
    d.Integer(2, "X", FX, 0);
    d.Integer(3, "Y", FY, 0);
    d.Boolean(4, "SetsSwitch", FSetsSwitch, false);
    d.Integer(5, "SwitchId", FSwitchId, 0);
}

TQorgTeleport::TQorgTeleport() : TCatalogOf<TQorgTeleportItem>(kAssertTeleport) {
    Reset();
}

void TQorgTeleport::Reset() {
    FindOrAdd(0);
}

void TQorgTeleport::Set(int32_t mapId, int x, int y, bool setSwitch, int32_t switchId) {
    TQorgTeleportItem& item = FindOrAdd(mapId);
    item.FMapId = mapId;
    item.FX = x;
    item.FY = y;
    item.FSetsSwitch = setSwitch;
    item.FSwitchId = switchId;
}

void TQorgTeleport::Remove(int32_t mapId) {
    if (mapId == 0 || !Has(mapId)) {
        return;
    }
    // The list's own removal renumbers the ids after it, which are map ids here: rebuild it.
    std::vector<TQorgTeleportItem> kept;
    // The copies must be complete before Clear empties the list they are read from. Removing 5
    // from ids 0, 3, 5, 9 leaves 0, 3, 9.
    for (int i = 0; i < Count(); ++i) {
        const TQorgTeleportItem& item = *TCatalogOf::ItemAt(i);
        if (item.Id() != mapId) {
            kept.emplace_back(item.Id());
            kept.back().Assign(item);
        }
    }
    Clear();
    for (const TQorgTeleportItem& item : kept) {
        FindOrAdd(item.Id()).Assign(item);
    }
    Reset();
}

TQorgTeleportItem& TQorgTeleport::ItemAt(int index) const {
    if (TQorgTeleportItem* item = TCatalogOf::ItemAt(index)) {
        return *item;
    }
    throw std::runtime_error(kAssertTeleport);
}

TQorgTeleportItem& TQorgTeleport::Find(int32_t mapId) const {
    if (TQorgTeleportItem* item = TCatalogOf::Find(mapId)) {
        return *item;
    }
    throw std::runtime_error(kAssertTeleport);
}

void TQorgTeleport::TeleportTo(const TQorgTeleportItem& item, TQorgParty& party,
                               const TQorMapTree& mapTree) {
    party.LeaveVehicle();
    party.SetPosition(mapTree.TeleportMapId(item.FMapId), item.FX, item.FY);
    party.SetDirection(kDirDown);
    party.SetFacing(kDirDown);
    if (item.FSetsSwitch) {
        party.System().SetSwitch(item.FSwitchId, 1);
    }
    // Comes last, so that pages are chosen with the party moved and the switch already on.
    party.World().RefreshEventPages();
}
