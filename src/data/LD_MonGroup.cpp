/*
 * Lists the stored fields of a troop, its members and its battle event pages for a describer, and
 * keeps the terrain set consistent. A troop hands over its member and page catalogs, and each page
 * hands over its trigger and script. TerrainSetCount limits TerrainSet in the same way in the
 * lookup and before saving.
 */
#include "data/LD_MonGroup.h"

#include <algorithm>

// Every operand is listed whatever Flags selects, so the values of conditions that are switched
// off are kept too.
void TQorBattleEventTrigger::Describe(TCatalogDescriber& d) {
    d.Fixed(1, "Flags", std::span<int16_t>(&Flags, 1));
    d.Integer(2, "SwitchAId", SwitchAId, 1);
    d.Integer(3, "SwitchBId", SwitchBId, 1);
    d.Integer(4, "VariableId", VariableId, 1);
    d.Integer(5, "VariableValue", VariableValue, 0);
    d.Integer(6, "TurnA", TurnA, 0);
    d.Integer(7, "TurnB", TurnB, 0);
    d.Integer(8, "FatigueMin", FatigueMin, 0);
    d.Integer(9, "FatigueMax", FatigueMax, 100);
    d.Integer(10, "EnemyIndex", EnemyIndex, 0);
    d.Integer(11, "EnemyHpMin", EnemyHpMin, 0);
    d.Integer(12, "EnemyHpMax", EnemyHpMax, 100);
    d.Integer(13, "ActorId", ActorId, 1);
    d.Integer(14, "ActorHpMin", ActorHpMin, 0);
    d.Integer(15, "ActorHpMax", ActorHpMax, 100);
    d.Integer(16, "EnemyTurnIndex", EnemyTurnIndex, 0);
    d.Integer(17, "EnemyTurnA", EnemyTurnA, 0);
    d.Integer(18, "EnemyTurnB", EnemyTurnB, 0);
    d.Integer(19, "ActorTurnId", ActorTurnId, 1);
    d.Integer(20, "ActorTurnA", ActorTurnA, 0);
    d.Integer(21, "ActorTurnB", ActorTurnB, 0);
    d.Integer(22, "CommandActorId", CommandActorId, 1);
    d.Integer(23, "CommandId", CommandId, 1);
}

void TQorBattleEventPageItem::Describe(TCatalogDescriber& d) {
    d.Record(2, "Trigger", Trigger);
    // The chunk works on this page's own size, bytes and script, so it is bound before the
    // describer gets it.
    FScriptChunk.Bind(ScriptSize, ScriptData, Script);
    d.Integer(11, "ScriptSize", ScriptSize, 4);
    d.Custom(12, "ScriptData", FScriptChunk);
}

void TQorMonGroupMonsterItem::Describe(TCatalogDescriber& d) {
    d.Integer(1, "MonsterId", MonsterId, 1);
    d.Integer(2, "X", X, 0);
    d.Integer(3, "Y", Y, 0);
    d.Boolean(4, "Invisible", Invisible, false);
}

void TQorMonGroupItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.Catalog(2, "Members", Members);
    d.Integer(3, "AutoArrange", AutoArrange, 0);
    d.Integer(4, "TerrainSetCount", TerrainSetCount, 0);
    d.Dynamic(5, "TerrainSet", TerrainSet);
    d.Boolean(6, "RandomAppearance", RandomAppearance, false);
    d.Catalog(11, "Pages", Pages);
}

void TQorMonGroupItem::Clear() {
    TCatalogItem::Clear();
    Pages.Fill(1);
}

void TQorMonGroupItem::BeforeSave() {
    // The count and the bytes written agree; ids the count did not cover stay allowed.
    TerrainSet.resize(
        std::min(TerrainSet.size(), static_cast<size_t>(std::max(TerrainSetCount, 0))));
    // A count of 8 over 5 stored bytes becomes 5; a negative count empties the set.
    TerrainSetCount = static_cast<int32_t>(TerrainSet.size());
}

bool TQorMonGroupItem::TerrainAllowed(int32_t terrainId) const {
    const size_t covered =
        std::min(TerrainSet.size(), static_cast<size_t>(std::max(TerrainSetCount, 0)));
    // Ids are one-based, so 0 must be stopped before the subtraction below. With a count of 2 and
    // bytes {1, 0}, id 1 is allowed, id 2 is not, and id 3 is allowed as uncovered.
    if (terrainId < 1 || static_cast<size_t>(terrainId) > covered) {
        return true;
    }
    return TerrainSet[static_cast<size_t>(terrainId) - 1] != 0;
}
