/*
 * Runs the database's common events on the field: each item steps its record's parallel script in
 * its own interpreter, and the list creates the items, updates them in order and finds the first
 * autorun script. An item looks its record up by id at each use and keeps no pointer to it.
 * Autorun scripts are not run here, only handed out.
 */
#include "game/LGD_CmnEvent.h"

#include "data/LD_CmnEvent.h"
#include "game/LGD_System.h"

#include <stdexcept>

// ---- TQorgCommonEventItem

TQorgCommonEventItem::TQorgCommonEventItem(int32_t id, TQorgCommonEvent& owner)
    : TCatalogItem(id), FOwner(owner),
      FScripter(owner.Commands(), owner.System(), owner.ScriptHost()) {
    Clear();
}

void TQorgCommonEventItem::Describe(TCatalogDescriber& d) {
    d.Record(1, "Scripter", FScripter);
}

const TQorCommonEventItem* TQorgCommonEventItem::Record() const {
    return FOwner.Records().Find(Id());
}

bool TQorgCommonEventItem::SwitchHolds() const {
    const TQorCommonEventItem* record = Record();
    return record != nullptr &&
           (!record->SwitchCondition || FOwner.System().GetSwitch(record->SwitchId) != 0);
}

void TQorgCommonEventItem::UpdateParallel() {
    const TQorCommonEventItem* record = Record();
    // SwitchHolds is false for a missing record, so it must be tested before record is used. When
    // the switch goes off, the interpreter is neither stepped nor cleared, and a script in
    // progress goes on from there once the switch is on again.
    if (!SwitchHolds() || !record->RunsInParallel()) {
        return;
    }
    // The scene may have been given after the item was made.
    FScripter.SetHost(FOwner.ScriptHost());
    if (!FScripter.IsRunning()) {
        FScripter.Start(0, record->Script);
    }
    FScripter.RunParallel();
}

bool TQorgCommonEventItem::IsAutorunReady() const {
    return SwitchHolds() && Record()->StartsByItself();
}

// ---- TQorgCommonEvent

TQorgCommonEvent::TQorgCommonEvent(const TQorCommonEvent& records, TQorgSystem& system,
                                   const TQorgCommandTable& commands, TScriptHost* host)
    : TCatalogOf<TQorgCommonEventItem>(
          [this](int32_t id) -> std::unique_ptr<TCatalogItem> {
              return std::make_unique<TQorgCommonEventItem>(id, *this);
          },
          kMsgInvalidCommonEvent),
      FRecords(records), FSystem(system), FCommands(commands), FScriptHost(host) {}

void TQorgCommonEvent::Rebuild() {
    Clear();
    AddMissing();
}

void TQorgCommonEvent::AddMissing() {
    for (int32_t id = 1; id <= FRecords.Count(); ++id) {
        FindOrAdd(id);
    }
}

void TQorgCommonEvent::UpdateParallel() {
    for (int i = 0; i < Count(); ++i) {
        ItemAt(i).UpdateParallel();
    }
}

const TQorEventScriptList* TQorgCommonEvent::AutorunScript() const {
    for (int i = 0; i < Count(); ++i) {
        const TQorgCommonEventItem& item = ItemAt(i);
        // The first ready item in list order wins. Readiness also implies that Record() is not
        // null.
        if (item.IsAutorunReady()) {
            return &item.Record()->Script;
        }
    }
    return nullptr;
}

const TQorEventScriptList& TQorgCommonEvent::Script(int32_t id) const {
    return FRecords.ItemById(id).Script;
}
