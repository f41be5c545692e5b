#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <string>

// One pose of a battler animation set.
class TQorBattleMyCharacterItem : public TCatalogItem {
public:
    explicit TQorBattleMyCharacterItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;

    std::string Name;
    std::string FileName;  // BattleCharSet folder
    int32_t Index;         // row of the pose in that picture
    int32_t AnimationType; // non-zero: battle animation AnimationId is shown instead
    int32_t AnimationId;
};

class TQorBattleMyCharacter : public TCatalogOf<TQorBattleMyCharacterItem> {
public:
    TQorBattleMyCharacter() : TCatalogOf(kMsgInvalidBattleMyCharacter) {}
};

// One weapon graphic of a battler animation set.
class TQorCBAWeaponItem : public TCatalogItem {
public:
    explicit TQorCBAWeaponItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;

    std::string Name;
    std::string FileName; // BattleWeapon folder
    int32_t Index;
};

class TQorCBAWeapon : public TCatalogOf<TQorCBAWeaponItem> {
public:
    TQorCBAWeapon() : TCatalogOf(kMsgInvalidCbaWeapon) {}
};

// One battler animation set, used by actors and classes.
class TQorAnimation2Item : public TCatalogItem {
public:
    static constexpr int kPoseCount = 32;
    static constexpr int kWeaponCount = 32;

    explicit TQorAnimation2Item(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;
    // 32 poses, the first twelve named, and 32 weapon graphics.
    void Clear() override;

    // Pose n (from 0) and weapon graphic n, by position; a missing one raises the list's message.
    TQorBattleMyCharacterItem& Pose(int n) const { return Poses.ItemAtChecked(n); }
    TQorCBAWeaponItem& Weapon(int n) const { return Weapons.ItemAtChecked(n); }

    std::string Name;
    int32_t Speed; // frames per pose picture
    TQorBattleMyCharacter Poses;
    TQorCBAWeapon Weapons;
};

class TQorAnimation2 : public TCatalogOf<TQorAnimation2Item> {
public:
    TQorAnimation2() : TCatalogOf(kMsgInvalidAnimation) {}
};
