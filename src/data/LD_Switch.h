#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <string>

// The name of one switch; the ids are the switch numbers, and the list's count is the number of
// switches the debug scene offers.
class TQorSwitchItem : public TCatalogItem {
public:
    explicit TQorSwitchItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    std::string Name;
};

class TQorSwitch : public TCatalogOf<TQorSwitchItem> {
public:
    TQorSwitch() : TCatalogOf<TQorSwitchItem>(kMsgInvalidSwitch) {}
};
