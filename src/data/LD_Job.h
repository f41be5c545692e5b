#pragma once

#include "data/Catalog.h"
#include "data/LD_Skill.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Parameter curves of actors and classes: parameter p (0 max HP, 1 max SP, 2 attack,
// 3 defence, 4 spirit, 5 agility) at level L (1 to 99) is entry p * 99 + (L - 1).
inline constexpr int kParamCount = 6;
inline constexpr int kParamLevels = 99;
using TQorParamCurves = std::array<uint16_t, kParamCount * kParamLevels>;
// Every value 1, max SP 0: the curves of a record that stores none.
void ClearParamCurves(TQorParamCurves& curves);
// 0 when p or level is out of range.
int32_t ParamCurveAt(const TQorParamCurves& curves, int p, int level);

// Battle commands of actors and classes: seven battle-command ids, -1 for an empty slot,
// stored as 28 bytes of little-endian signed 32-bit values.
inline constexpr int kBattleCommandSlots = 7;
using TQorBattleCommands = std::array<int32_t, kBattleCommandSlots>;
using TQorBattleCommandBytes = std::array<uint8_t, kBattleCommandSlots * 4>;
void EncodeBattleCommands(const TQorBattleCommands& commands, TQorBattleCommandBytes& bytes);
void DecodeBattleCommands(const TQorBattleCommandBytes& bytes, TQorBattleCommands& commands);
// Slots 0 to 5; -1 for any other index (the seventh slot is not a command of the menu).
int32_t BattleCommandOf(const TQorBattleCommands& commands, int index);

// Ranks 0 to 4 stand for A to E; ids beyond a rank set are C.
inline constexpr uint8_t kDefaultRank = 2;

// One skill a class learns, by level; the id is only its position.
class TQorJobLearningItem : public TCatalogItem {
public:
    explicit TQorJobLearningItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    int32_t Level = 1;
    int32_t SkillId = 1;
};

class TQorJobLearning : public TCatalogOf<TQorJobLearningItem> {
public:
    TQorJobLearning() : TCatalogOf<TQorJobLearningItem>(kMsgInvalidSkill) {}
};

// One class.
class TQorJobItem : public TCatalogItem {
public:
    explicit TQorJobItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    void AfterLoad() override;
    void BeforeSave() override;

    int32_t ParamAt(int p, int level) const { return ParamCurveAt(Parameters, p, level); }
    int32_t BattleCommandAt(int index) const { return BattleCommandOf(BattleCommands, index); }
    uint8_t StateRank(int32_t stateId) const;
    uint8_t AttribRank(int32_t attribId) const;

    std::string Name;
    std::string Reserved02;
    bool TwoWeapons = false;
    bool FixedEquipment = false;
    bool AutoBattle = false;
    bool SuperGuard = false;
    TQorParamCurves Parameters{};
    int32_t ExpBase = 300;
    int32_t ExpInflation = 300;
    int32_t ExpCorrection = 0;
    int32_t BattlerAnimationId = 1;
    TQorJobLearning Skills;
    int32_t StateRankCount = 0;
    std::vector<uint8_t> StateRanks;
    int32_t AttribRankCount = 0;
    std::vector<uint8_t> AttribRanks;
    TQorBattleCommands BattleCommands{}; // six -1 and a seventh 0 after Clear

private:
    TQorBattleCommandBytes FBattleCommandBytes{}; // the stored form of BattleCommands
    TQorStoredSet FStoredStates, FStoredAttribs;
};

class TQorJob : public TCatalogOf<TQorJobItem> {
public:
    TQorJob() : TCatalogOf<TQorJobItem>(kMsgInvalidClass) {}
};
