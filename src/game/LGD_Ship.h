#pragma once

#include "game/LGD_Character.h"

#include <cstdint>
#include <string>

class TQorDataBase;
class TQorMapTree;
class TQorgMap;

// Vehicle kinds; also the party's vehicle number while riding.
inline constexpr int kVehicleNone = 0;
inline constexpr int kVehicleBoat = 1;
inline constexpr int kVehicleShip = 2;
inline constexpr int kVehicleAirship = 3;

// Frames of the airship's rise and landing are counted down from this in steps of 8.
inline constexpr int kAirshipHeight = 256;

// The boat, the ship or the airship. Parked vehicles stand on their map facing left; a ridden
// one follows the party.
class TQorgShip : public TQorgCharacter {
public:
    TQorgShip(int kind, TCharacterWorld& world, TQorgSystem& system, TQorDataBase& dataBase,
              const TQorMapTree& mapTree, const TQorgMap& map);

    // The party whose map the vehicle must share to be seen, and who never blocks it.
    void SetParty(const TQorgCharacter* party) { FParty = party; }

    void Describe(TCatalogDescriber& d) override;
    // The start position of this vehicle, parked, with its speed and current graphic.
    void Clear() override;
    // The graphic of the restored override (or the database's).
    void AfterLoad() override;

    bool IsOnScreen() const override;
    bool CanMove(int fromX, int fromY, int toX, int toY) override;
    void Animate() override;
    void UpdateIdle() override;
    void Draw(TVantorBoard& board) override;

    void Park();
    // Takes the ridden-along state of the party: map, tile, direction, facing and step.
    void FollowParty(const TQorgCharacter& party);

    const std::string& CurrentGraphicName() const;
    int32_t CurrentGraphicIndex() const;
    // The database's graphic given here is stored as no override.
    void SetGraphicOverride(const std::string& name, int32_t index);

    int Kind() const { return FKind; }
    int32_t Ascend() const { return FAscend; }
    int32_t Descend() const { return FDescend; }
    void SetAscend(int32_t v) { FAscend = v; }
    void SetDescend(int32_t v) { FDescend = v; }

private:
    const std::string& DefaultGraphicName() const;
    int32_t DefaultGraphicIndex() const;
    // The upper passability flags of the tile graphic at (x, y) (0 without a chipset).
    uint8_t UpperFlagsAt(int x, int y) const;

    TQorDataBase& FDataBase;
    const TQorMapTree& FMapTree;
    const TQorgMap& FMap;
    const TQorgCharacter* FParty = nullptr;

    int32_t FKind;                     // [101]
    int32_t FAscend = 0;               // [106] 256 .. 0 while rising
    int32_t FDescend = 0;              // [107] 256 .. 0 while landing
    std::string FGraphicOverrideName;  // [111] empty: the database's graphic
    int32_t FGraphicOverrideIndex = 0; // [112]
};
