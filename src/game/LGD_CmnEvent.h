#pragma once

#include "data/Catalog.h"
#include "game/LGD_Scripter.h"

#include <cstdint>

class TQorCommonEvent;
class TQorCommonEventItem;
class TQorEventScriptList;
class TQorgCommonEvent;
class TQorgSystem;

// The run-time state of one database common event: the interpreter of its parallel script.
class TQorgCommonEventItem : public TCatalogItem {
public:
    TQorgCommonEventItem(int32_t id, TQorgCommonEvent& owner);

    void Describe(TCatalogDescriber& d) override;

    // The database record; nullptr for an id the database does not hold (a save of a larger
    // database), which then neither runs nor starts.
    const TQorCommonEventItem* Record() const;
    // Whether the condition switch, if any, is on.
    bool SwitchHolds() const;
    // Once per field frame: a parallel common event whose switch holds runs one frame's worth
    // of its script.
    void UpdateParallel();
    // An autorun common event whose switch holds and whose script is not empty.
    bool IsAutorunReady() const;

    TQorgRegularScripter& Scripter() { return FScripter; }
    const TQorgRegularScripter& Scripter() const { return FScripter; }

private:
    TQorgCommonEvent& FOwner;
    TQorgRegularScripter FScripter; // [1]
};

// One item per database common event, ids 1..N, saved with the game.
class TQorgCommonEvent : public TCatalogOf<TQorgCommonEventItem> {
public:
    // host: the scene the parallel scripts run in; it may be given later.
    TQorgCommonEvent(const TQorCommonEvent& records, TQorgSystem& system,
                     const TQorgCommandTable& commands, TScriptHost* host = nullptr);

    void SetScriptHost(TScriptHost* host) { FScriptHost = host; }
    TScriptHost* ScriptHost() const { return FScriptHost; }

    // Raises kMsgInvalidCommonEvent when the item does not exist.
    TQorgCommonEventItem& ItemAt(int index) const { return ItemAtChecked(index); }

    // Empties the list and creates ids 1..N for the N database common events.
    void Rebuild();
    // After a saved list was read: an item for every database common event the save lacked.
    void AddMissing();

    // Every item's UpdateParallel, in order.
    void UpdateParallel();
    // The script of the first common event ready to autorun, or nullptr.
    const TQorEventScriptList* AutorunScript() const;
    bool AnyAutorunReady() const { return AutorunScript() != nullptr; }
    // A database common event's script, for the call commands; kMsgInvalidCommonEvent when it
    // does not exist.
    const TQorEventScriptList& Script(int32_t id) const;

    const TQorCommonEvent& Records() const { return FRecords; }
    TQorgSystem& System() const { return FSystem; }
    const TQorgCommandTable& Commands() const { return FCommands; }

private:
    const TQorCommonEvent& FRecords;
    TQorgSystem& FSystem;
    const TQorgCommandTable& FCommands;
    TScriptHost* FScriptHost;
};
