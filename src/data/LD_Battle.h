#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <string>

// The battle look of one weapon or skill for one actor; items and skills key these by actor id.
class TQorCBADataItem : public TCatalogItem {
public:
    explicit TQorCBADataItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;

    int32_t Reserved02;
    int32_t WeaponDisplay;
    int32_t WeaponIndex; // negative: no weapon graphic
    int32_t Movement;
    int32_t AfterImage;
    int32_t RangedAnimationId;
    bool Ranged;
    int32_t Reserved09;
    int32_t RangedSpeed; // 0, 1, 2
    int32_t Reserved0D;
    int32_t Pose; // skill: battler pose while it is used
};

class TQorCBAData : public TCatalogOf<TQorCBADataItem> {
public:
    TQorCBAData() : TCatalogOf(kMsgInvalidCbaData) {}
};

// One battle command that actors and classes offer.
class TQorBattleCMDItem : public TCatalogItem {
public:
    explicit TQorBattleCMDItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;

    std::string Name;
    int32_t CommandType;
};

class TQorBattleCMD : public TCatalogOf<TQorBattleCMDItem> {
public:
    TQorBattleCMD() : TCatalogOf(kMsgInvalidBattleCommand) {}
};

// The battle settings of the database: one record.
class TQorBattle : public TCatalogBaseItem {
public:
    TQorBattle();

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;

    int32_t PlacementMode;
    int32_t Reserved06;
    int32_t WindowLayout;
    bool Reserved09;
    TQorBattleCMD Commands;
    // Stored under chunk 15 and, for older readers, under chunk 4 too.
    int32_t DefeatContinues;
    int32_t DefeatEventId;
    int32_t SmallWindows;
    bool WindowFlag18;
    bool DefeatTeleport;
    int32_t DefeatMapId;
    int32_t DefeatX;
    int32_t DefeatY;
    int32_t DefeatDirection;
};
