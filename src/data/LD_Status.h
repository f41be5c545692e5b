#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <string>

// One state (condition) of a battler. State 1 is being knocked out: it has its own Clear values
// and never carries the third and fourth battle messages.
class TQorStatusItem : public TCatalogItem {
public:
    explicit TQorStatusItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;
    // A field copy: through bytes, a state 1 would turn a stored Color 6 or Priority 50 into
    // its own Clear values.
    void Assign(const TCatalogBaseItem& source) override;
    void AfterLoad() override;

    bool IsKnockOut() const { return Id() == 1; }
    // Infliction chance factor in percent for ranks 0 to 4 (A to E); 0 for any other rank.
    int32_t RateFor(int rank) const;

    std::string Name;
    uint8_t Persistence = 0; // 0 removed when a battle ends, 1 stays
    int32_t Color = 6;
    int32_t Priority = 50;
    uint8_t Restriction = 0; // 0 none, 1 cannot act, 2 and 3 act on their own
    int32_t RateA = 100;
    int32_t RateB = 80;
    int32_t RateC = 60;
    int32_t RateD = 30;
    int32_t RateE = 0;
    int32_t HoldTurns = 0;
    int32_t ReleaseChance = 0;
    int32_t DamageReleaseChance = 0;
    int32_t ParamEffect = 0; // 0 halves the flagged parameters, 1 doubles them
    bool AffectAttack = false;
    bool AffectDefense = false;
    bool AffectSpirit = false;
    bool AffectAgility = false;
    int32_t HitRate = 100;
    bool EvadeAttacks = false;
    bool ReflectSkills = false;
    bool LockEquipment = false;
    int32_t BattlerPose = 6;
    bool LimitAttackSkills = false;
    int32_t AttackSkillLimit = 0;
    bool LimitSpiritSkills = false;
    int32_t SpiritSkillLimit = 0;
    int32_t HpChangeType = 0; // 0 lost, 1 gained, other values no change
    int32_t SpChangeType = 0;
    std::string Message1;
    std::string Message2;
    std::string Message3;
    std::string Message4;
    std::string Message5;
    int32_t HpChangeRate = 0;
    int32_t HpChange = 0;
    int32_t HpFieldSteps = 0; // 0: no change on the map
    int32_t HpFieldChange = 0;
    int32_t SpChangeRate = 0;
    int32_t SpChange = 0;
    int32_t SpFieldSteps = 0;
    int32_t SpFieldChange = 0;
};

class TQorStatus : public TCatalogOf<TQorStatusItem> {
public:
    TQorStatus() : TCatalogOf<TQorStatusItem>(kMsgInvalidState) {}
};
