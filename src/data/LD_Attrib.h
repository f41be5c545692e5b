#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <string>

// One attribute (element) of attacks and skills, with the damage rate of each rank.
class TQorAttribItem : public TCatalogItem {
public:
    explicit TQorAttribItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    // Percent for ranks 0 to 4 (A to E); 0 for any other rank.
    int32_t RateFor(int rank) const;

    std::string Name;
    uint8_t AttribType = 0; // 0 physical, 1 magical
    int32_t RateA = 300;
    int32_t RateB = 200;
    int32_t RateC = 100;
    int32_t RateD = 50;
    int32_t RateE = 0;
};

class TQorAttrib : public TCatalogOf<TQorAttribItem> {
public:
    TQorAttrib() : TCatalogOf<TQorAttribItem>(kMsgInvalidAttribute) {}
};
