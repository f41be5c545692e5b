/*
 * Reads and writes one actor as numbered chunks and answers bounded lookups on it. Battle commands
 * are held twice, as values and as stored bytes: AfterLoad decodes the bytes and BeforeSave
 * encodes them again. BeforeSave also makes the trimmed copies of the rank sets that Describe
 * hands out while storing, so it has to run before the chunks are written.
 */
#include "data/LD_Player.h"

#include <span>

TQorPlayerItem::TQorPlayerItem(int32_t id) : TCatalogItem(id) {
    // Needed because the member initialisers leave BattleCommands at 0, not -1.
    Clear();
}

void TQorPlayerItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.String(2, "Title", Title, true);
    d.String(3, "CharSetName", CharSetName, true);
    d.Integer(4, "CharIndex", CharIndex, 0);
    d.Boolean(5, "Translucent", Translucent, false);
    d.Integer(7, "InitialLevel", InitialLevel, 1);
    d.Integer(8, "MaxLevel", MaxLevel, 99);
    d.Boolean(9, "CriticalEnabled", CriticalEnabled, true);
    d.Integer(10, "CriticalRate", CriticalRate, 30);
    d.String(15, "FaceName", FaceName, true);
    d.Integer(16, "FaceIndex", FaceIndex, 0);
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
    // Same signed view as the parameters: id 40000 passes through as -25536 and is 40000 again
    // when read as uint16_t.
    d.Fixed(51, "InitialEquipment",
            std::span<int16_t>(reinterpret_cast<int16_t*>(InitialEquipment.data()),
                               InitialEquipment.size()));
    d.Integer(56, "UnarmedAnimationId", UnarmedAnimationId, 1);
    d.Integer(57, "ClassId", ClassId, 0);
    d.Integer(58, "Reserved3A", Reserved3A, 0);
    d.Integer(59, "BattleX", BattleX, 220);
    d.Integer(60, "BattleY", BattleY, 120);
    d.Integer(62, "BattlerAnimationId", BattlerAnimationId, 1);
    d.Catalog(63, "Skills", Skills);
    d.Integer(64, "Reserved40", Reserved40, 0);
    d.Boolean(66, "RenameSkillCommand", RenameSkillCommand, false);
    d.String(67, "SkillCommandName", SkillCommandName, true);
    DescribeSet(d, 71, "StateRankCount", StateRankCount, "StateRanks", StateRanks, FStoredStates);
    DescribeSet(d, 73, "AttribRankCount", AttribRankCount, "AttribRanks", AttribRanks,
                FStoredAttribs);
    // Only the byte form is described, so a change to BattleCommands reaches the file through
    // BeforeSave alone.
    d.Fixed(80, "BattleCommands", FBattleCommandBytes);
}

void TQorPlayerItem::Clear() {
    TCatalogItem::Clear();
    ClearParamCurves(Parameters);
    BattleCommands.fill(-1);
    // A stored block of the wrong length is skipped and must leave these, not zeros.
    EncodeBattleCommands(BattleCommands, FBattleCommandBytes);
}

void TQorPlayerItem::AfterLoad() {
    DecodeBattleCommands(FBattleCommandBytes, BattleCommands);
}

void TQorPlayerItem::BeforeSave() {
    EncodeBattleCommands(BattleCommands, FBattleCommandBytes);
    const TQorSetLimits& limits = CurrentSetLimits();
    // The blank value must be the one StateRank returns past the end; then cutting trailing
    // default ranks changes no lookup within the limit.
    FStoredStates.Store(StateRanks, StateRankCount, kDefaultRank, limits.States);
    FStoredAttribs.Store(AttribRanks, AttribRankCount, kDefaultRank, limits.Attribs);
}

int32_t TQorPlayerItem::InitialEquipmentAt(int slot) const {
    if (slot < 0 || slot >= kEquipSlots) {
        return 0;
    }
    // Widened from uint16_t, so the result is never negative.
    return InitialEquipment[static_cast<size_t>(slot)];
}

uint8_t TQorPlayerItem::StateRank(int32_t stateId) const {
    // Ids start at 1 and bytes at 0. Widening before the subtraction keeps the lowest int32_t from
    // overflowing; id 0 becomes index -1 and gets kDefaultRank.
    return SetByteAt(StateRanks, StateRankCount, int64_t{stateId} - 1, kDefaultRank);
}

uint8_t TQorPlayerItem::AttribRank(int32_t attribId) const {
    return SetByteAt(AttribRanks, AttribRankCount, int64_t{attribId} - 1, kDefaultRank);
}
