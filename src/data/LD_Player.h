#pragma once

#include "data/Catalog.h"
#include "data/LD_Job.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Equipment slots: weapon, shield, armour, helmet, accessory.
inline constexpr int kEquipSlots = 5;

// The skills an actor learns, by level: the same records as a class's.
using TQorPlayerLearningItem = TQorJobLearningItem;
using TQorPlayerLearning = TQorJobLearning;

// One actor.
class TQorPlayerItem : public TCatalogItem {
public:
    explicit TQorPlayerItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    void AfterLoad() override;
    void BeforeSave() override;

    int32_t ParamAt(int p, int level) const { return ParamCurveAt(Parameters, p, level); }
    // Item id of slot 0 to 4; 0 for any other slot.
    int32_t InitialEquipmentAt(int slot) const;
    int32_t BattleCommandAt(int index) const { return BattleCommandOf(BattleCommands, index); }
    uint8_t StateRank(int32_t stateId) const;
    uint8_t AttribRank(int32_t attribId) const;

    std::string Name;
    std::string Title;
    std::string CharSetName;
    int32_t CharIndex = 0;
    bool Translucent = false;
    int32_t InitialLevel = 1;
    int32_t MaxLevel = 99;
    bool CriticalEnabled = true;
    int32_t CriticalRate = 30; // one critical hit in this many attacks
    std::string FaceName;
    int32_t FaceIndex = 0;
    bool TwoWeapons = false;
    bool FixedEquipment = false;
    bool AutoBattle = false;
    bool SuperGuard = false;
    TQorParamCurves Parameters{};
    int32_t ExpBase = 300;
    int32_t ExpInflation = 300;
    int32_t ExpCorrection = 0;
    std::array<uint16_t, kEquipSlots> InitialEquipment{}; // item ids
    int32_t UnarmedAnimationId = 1;
    int32_t ClassId = 0; // 0: none
    int32_t Reserved3A = 0;
    int32_t BattleX = 220; // pixels
    int32_t BattleY = 120;
    int32_t BattlerAnimationId = 1;
    TQorPlayerLearning Skills;
    int32_t Reserved40 = 0;
    bool RenameSkillCommand = false;
    std::string SkillCommandName;
    int32_t StateRankCount = 0;
    std::vector<uint8_t> StateRanks;
    int32_t AttribRankCount = 0;
    std::vector<uint8_t> AttribRanks;
    TQorBattleCommands BattleCommands{}; // all -1 after Clear

private:
    TQorBattleCommandBytes FBattleCommandBytes{}; // the stored form of BattleCommands
    TQorStoredSet FStoredStates, FStoredAttribs;
};

class TQorPlayer : public TCatalogOf<TQorPlayerItem> {
public:
    TQorPlayer() : TCatalogOf<TQorPlayerItem>(kMsgInvalidActor) {}
};
