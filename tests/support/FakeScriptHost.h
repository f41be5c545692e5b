/*
 * Answers the interpreter's questions with fixed values: no message lines, no pending question, no
 * running route, no buttons, and every event active. Information flows back to a test in two ways:
 * ended event ids collect in EndedEvents, and a page refresh calls OnRefresh. Script lookups
 * throw, because this host holds no scripts.
 */
#pragma once

#include "data/Catalog.h"
#include "data/LD_Event.h"
#include "game/LGD_Scripter.h"

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <vector>

// An interpreter host with no message window, characters or input; it records ended event
// scripts and can watch page refreshes.
class TFakeScriptHost : public TScriptHost {
public:
    TMessageWindowState MessageWindow() const override { return {}; }
    bool MessagePoolHasLines() const override { return false; }
    bool InnQuestionPending() const override { return false; }
    void SettleInnQuestion() override {}
    bool ForcedRoutesRunning() const override { return false; }
    TQorgCharacter* Character(int32_t /*number*/) override { return nullptr; }
    bool EventActive(int32_t /*eventId*/) const override { return true; }
    void EventScriptEnded(int32_t eventId) override { EndedEvents.push_back(eventId); }
    void RefreshEventPages() override {
        // Calling an empty std::function throws, so a test that leaves OnRefresh unset relies on
        // this check.
        if (OnRefresh) {
            OnRefresh();
        }
    }
    // The result is a reference, so a missing script cannot be reported as null; each id ends in
    // the exception.
    const TQorEventScriptList& CommonEventScript(int32_t /*id*/) override {
        throw std::runtime_error(kMsgInvalidCommonEvent);
    }
    const TQorEventScriptList& EventPageScript(int32_t /*eventId*/, int32_t /*pageId*/) override {
        throw std::runtime_error(kMsgInvalidEvent);
    }
    TButtons PressedButtons() const override { return 0; }
    TButtons HeldButtons() const override { return 0; }
    int HeldDirection() const override { return 0; }
    void ClearInput() override {}

    // In the order the scripts ended; an event that ends twice is listed twice.
    std::vector<int32_t> EndedEvents;
    std::function<void()> OnRefresh;
};
