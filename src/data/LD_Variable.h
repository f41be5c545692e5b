#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <string>

// The name of one variable; the ids are the variable numbers, and the list's count is the number of
// variables the debug scene offers.
class TQorVariableItem : public TCatalogItem {
public:
    explicit TQorVariableItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    std::string Name;
};

class TQorVariable : public TCatalogOf<TQorVariableItem> {
public:
    TQorVariable() : TCatalogOf<TQorVariableItem>(kMsgInvalidVariable) {}
};
