#pragma once

#include "data/Catalog.h"
#include "data/LD_System.h"

#include <cstdint>
#include <string>

// One terrain type: what stepping on it does on the map and how a battle on it looks.
class TQorGroundItem : public TCatalogItem {
public:
    // Bits of SpecialFlags: the special battle starts that the terrain allows.
    static constexpr int32_t kSpecial1 = 0x01;
    static constexpr int32_t kSpecial2 = 0x02;
    static constexpr int32_t kSpecial3 = 0x04;
    static constexpr int32_t kSpecial4 = 0x08;

    explicit TQorGroundItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    std::string Name;
    int32_t Damage = 0; // HP lost per step
    int32_t EncounterRate = 100;
    std::string BackdropName;
    bool BoatPass = false;
    bool ShipPass = false;
    bool AirshipPass = true;
    bool AirshipLand = true;
    uint8_t BushDepth = 0;
    TQorSound StepSound;
    bool StepSoundOnDamage = false;
    int32_t BackgroundType = 0; // 0 the backdrop picture, 1 the two frame layers
    std::string FrontFrameName;
    bool FrontScrollX = false;
    bool FrontScrollY = false;
    int32_t FrontSpeedX = 0;
    int32_t FrontSpeedY = 0;
    bool BackFrameEnabled = false;
    std::string BackFrameName;
    bool BackScrollX = false;
    bool BackScrollY = false;
    int32_t BackSpeedX = 0;
    int32_t BackSpeedY = 0;
    int32_t SpecialFlags = 0;
    int32_t SpecialChance1 = 15;
    int32_t SpecialChance2 = 10;
    int32_t SpecialChance3 = 10;
    int32_t SpecialChance4 = 5;
    int32_t Reserved2D = 0;
    int32_t GridTop = 120;
    int32_t GridElongation = 392;    // thousandths
    int32_t GridInclination = 16000; // thousandths
};

class TQorGround : public TCatalogOf<TQorGroundItem> {
public:
    TQorGround() : TCatalogOf<TQorGroundItem>(kMsgInvalidTerrain) {}
};
