/*
 * Holds the class record and the helpers for parameter curves and battle commands that its methods
 * call. Battle commands exist twice: callers use the integer array, while Describe hands out only
 * the byte block, so AfterLoad decodes the block and BeforeSave encodes it again. Without those
 * two steps a loaded block would not reach callers and a changed command would not reach the
 * stored record. Clear fills both forms.
 */
#include "data/LD_Job.h"

#include <span>

void ClearParamCurves(TQorParamCurves& curves) {
    curves.fill(1);
    // Row 1 covers entries 99 to 197, overwritten after the general fill with 1.
    for (int level = 0; level < kParamLevels; ++level) {
        curves[1 * kParamLevels + level] = 0; // max SP
    }
}

int32_t ParamCurveAt(const TQorParamCurves& curves, int p, int level) {
    if (p < 0 || p >= kParamCount || level < 1 || level > kParamLevels) {
        return 0;
    }
    // Levels count from 1: attack (p = 2) at level 1 is entry 2 * 99 + 0 = 198, and p = 5 at level
    // 99 is 593, the last of 594.
    return curves[static_cast<size_t>(p * kParamLevels + level - 1)];
}

void EncodeBattleCommands(const TQorBattleCommands& commands, TQorBattleCommandBytes& bytes) {
    for (size_t k = 0; k < commands.size(); ++k) {
        // Shifting an unsigned copy works on the bare bit pattern: -1 becomes four bytes of 255,
        // and 258 becomes 2, 1, 0, 0.
        const auto raw = static_cast<uint32_t>(commands[k]);
        for (size_t b = 0; b < 4; ++b) {
            bytes[k * 4 + b] = static_cast<uint8_t>(raw >> (8 * b));
        }
    }
}

void DecodeBattleCommands(const TQorBattleCommandBytes& bytes, TQorBattleCommands& commands) {
    for (size_t k = 0; k < commands.size(); ++k) {
        uint32_t raw = 0;
        for (size_t b = 0; b < 4; ++b) {
            // The byte is widened to unsigned first, so one of 128 or more can reach the top bits
            // without touching a sign bit.
            raw |= static_cast<uint32_t>(bytes[k * 4 + b]) << (8 * b);
        }
        commands[k] = static_cast<int32_t>(raw);
    }
}

int32_t BattleCommandOf(const TQorBattleCommands& commands, int index) {
    if (index < 0 || index >= kBattleCommandSlots - 1) {
        return -1;
    }
    return commands[static_cast<size_t>(index)];
}

void TQorJobLearningItem::Describe(TCatalogDescriber& d) {
    d.Integer(1, "Level", Level, 1);
    d.Integer(2, "SkillId", SkillId, 1);
}

TQorJobItem::TQorJobItem(int32_t id) : TCatalogItem(id) {
    // Runs this class's own Clear, which the base constructor cannot reach.
    Clear();
}

void TQorJobItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.String(2, "Reserved02", Reserved02, true);
    d.Boolean(21, "TwoWeapons", TwoWeapons, false);
    d.Boolean(22, "FixedEquipment", FixedEquipment, false);
    d.Boolean(23, "AutoBattle", AutoBattle, false);
    d.Boolean(24, "SuperGuard", SuperGuard, false);
    // Unsigned 16-bit values; the block's bytes are the same read as signed words.
    d.Fixed(31, "Parameters",
            std::span<int16_t>(reinterpret_cast<int16_t*>(Parameters.data()), Parameters.size()));
    d.Integer(41, "ExpBase", ExpBase, 300);
    d.Integer(42, "ExpInflation", ExpInflation, 300);
    d.Integer(43, "ExpCorrection", ExpCorrection, 0);
    d.Integer(62, "BattlerAnimationId", BattlerAnimationId, 1);
    d.Catalog(63, "Skills", Skills);
    DescribeSet(d, 71, "StateRankCount", StateRankCount, "StateRanks", StateRanks, FStoredStates);
    DescribeSet(d, 73, "AttribRankCount", AttribRankCount, "AttribRanks", AttribRanks,
                FStoredAttribs);
    d.Fixed(80, "BattleCommands", FBattleCommandBytes);
}

void TQorJobItem::Clear() {
    TCatalogItem::Clear();
    ClearParamCurves(Parameters);
    BattleCommands.fill(-1);
    BattleCommands.back() = 0;
    // A stored block of the wrong length is skipped and must leave these, not zeros.
    EncodeBattleCommands(BattleCommands, FBattleCommandBytes);
}

void TQorJobItem::AfterLoad() {
    DecodeBattleCommands(FBattleCommandBytes, BattleCommands);
}

void TQorJobItem::BeforeSave() {
    EncodeBattleCommands(BattleCommands, FBattleCommandBytes);
    const TQorSetLimits& limits = CurrentSetLimits();
    FStoredStates.Store(StateRanks, StateRankCount, kDefaultRank, limits.States);
    FStoredAttribs.Store(AttribRanks, AttribRankCount, kDefaultRank, limits.Attribs);
}

uint8_t TQorJobItem::StateRank(int32_t stateId) const {
    // State 1 is entry 0; with three stored ranks, state 4 already falls back to 2, which is C.
    return SetByteAt(StateRanks, StateRankCount, int64_t{stateId} - 1, kDefaultRank);
}

uint8_t TQorJobItem::AttribRank(int32_t attribId) const {
    return SetByteAt(AttribRanks, AttribRankCount, int64_t{attribId} - 1, kDefaultRank);
}
