#pragma once

#include "data/Catalog.h"
#include "data/LD_Event.h"

#include <cstdint>
#include <string>
#include <vector>

// When a battle event page runs. Flags selects the conditions that apply; a page with no flag
// set never runs by itself.
class TQorBattleEventTrigger : public TCatalogBaseItem {
public:
    static constexpr uint16_t kSwitchA = 0x0001;
    static constexpr uint16_t kSwitchB = 0x0002;
    static constexpr uint16_t kVariable = 0x0004;
    static constexpr uint16_t kTurn = 0x0008;
    static constexpr uint16_t kFatigue = 0x0010;
    static constexpr uint16_t kEnemyHp = 0x0020;
    static constexpr uint16_t kActorHp = 0x0040;
    static constexpr uint16_t kEnemyTurn = 0x0080;
    static constexpr uint16_t kActorTurn = 0x0100;
    static constexpr uint16_t kActorCommand = 0x0200;

    TQorBattleEventTrigger() { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    bool Has(uint16_t flag) const { return (static_cast<uint16_t>(Flags) & flag) != 0; }

    int16_t Flags = 0; // stored as a 16-bit little-endian block
    int32_t SwitchAId = 1;
    int32_t SwitchBId = 1;
    int32_t VariableId = 1;
    int32_t VariableValue = 0; // the variable must be at least this
    int32_t TurnA = 0;
    int32_t TurnB = 0;
    int32_t FatigueMin = 0;
    int32_t FatigueMax = 100;
    int32_t EnemyIndex = 0;
    int32_t EnemyHpMin = 0;
    int32_t EnemyHpMax = 100;
    int32_t ActorId = 1;
    int32_t ActorHpMin = 0;
    int32_t ActorHpMax = 100;
    int32_t EnemyTurnIndex = 0;
    int32_t EnemyTurnA = 0;
    int32_t EnemyTurnB = 0;
    int32_t ActorTurnId = 1;
    int32_t ActorTurnA = 0;
    int32_t ActorTurnB = 0;
    int32_t CommandActorId = 1;
    int32_t CommandId = 1;
};

// One battle event page of a troop: its trigger and its event script.
class TQorBattleEventPageItem : public TQorBaseEventPageItem {
public:
    explicit TQorBattleEventPageItem(int32_t id = 0) : TQorBaseEventPageItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    TQorBattleEventTrigger Trigger;

private:
    // Battle pages leave out a size of 4, not 0 as map pages do, so they describe the script
    // chunks themselves.
    TQorEventScriptChunk FScriptChunk;
};

// The battle event pages of a troop. An id outside it is a broken invariant of the caller.
class TQorBattleEventPage : public TCatalogOf<TQorBattleEventPageItem> {
public:
    TQorBattleEventPage() : TCatalogOf<TQorBattleEventPageItem>("LD_MonGroup") {}
};

// One member of a troop.
class TQorMonGroupMonsterItem : public TCatalogItem {
public:
    explicit TQorMonGroupMonsterItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    int32_t MonsterId = 1;
    int32_t X = 0; // screen position of the monster's centre
    int32_t Y = 0;
    bool Invisible = false; // starts hidden
};

class TQorMonGroupMonster : public TCatalogOf<TQorMonGroupMonsterItem> {
public:
    TQorMonGroupMonster() : TCatalogOf<TQorMonGroupMonsterItem>("LD_MonGroup") {}
};

// One troop. Clear leaves no members and one battle event page that does nothing.
class TQorMonGroupItem : public TCatalogItem {
public:
    explicit TQorMonGroupItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    void BeforeSave() override;

    // Whether the troop can be met on a terrain; ids beyond the set are allowed.
    bool TerrainAllowed(int32_t terrainId) const;

    std::string Name;
    TQorMonGroupMonster Members;
    int32_t AutoArrange = 0; // non-zero: the battle places the members itself
    int32_t TerrainSetCount = 0;
    std::vector<uint8_t> TerrainSet;
    bool RandomAppearance = false;
    TQorBattleEventPage Pages;
};

class TQorMonGroup : public TCatalogOf<TQorMonGroupItem> {
public:
    TQorMonGroup() : TCatalogOf<TQorMonGroupItem>(kMsgInvalidTroop) {}
};
