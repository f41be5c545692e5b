#pragma once

#include "data/Catalog.h"
#include "data/LD_Event.h"

#include <cstdint>
#include <string>

// One common event: a script that starts by itself, runs in parallel or waits to be called.
class TQorCommonEventItem : public TQorBaseEventPageItem {
public:
    static constexpr uint8_t kTriggerAutoStart = 3;
    static constexpr uint8_t kTriggerParallel = 4;
    static constexpr uint8_t kTriggerCall = 5; // as is any other value

    explicit TQorCommonEventItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;

    // What the trigger asks for; the switch condition is the caller's to check. An automatic
    // start needs more than the one empty line of a new event.
    bool StartsByItself() const { return Trigger == kTriggerAutoStart && Script.Count() > 1; }
    bool RunsInParallel() const { return Trigger == kTriggerParallel; }

    std::string Name;
    uint8_t Trigger;
    bool SwitchCondition; // the trigger needs switch SwitchId on
    int32_t SwitchId;

private:
    // The script chunk under this record's ids, whose size chunk the writer leaves out at 4.
    TQorEventScriptChunk FScriptChunk;
};

class TQorCommonEvent : public TCatalogOf<TQorCommonEventItem> {
public:
    TQorCommonEvent() : TCatalogOf(kMsgInvalidCommonEvent) {}
};
