#pragma once

#include "game/LGD_Event.h"
#include "game/LGD_Scripter.h"

class TMultiInput;
struct TCommandWorld;
class TQorgCommonEvent;
class TQorgEvent;
class TQorgParty;
class TQorgShip;
class TQorMessagePool;
class TQorMessageWindow;
class TVantorDraw;

// Opens the window for a new page and moves pooled lines into it: up to four, an empty pool
// entry ending the page once the window has a line. Closes the window again when no line came;
// whether a line came.
bool MovePooledPage(TQorMessagePool& pool, TQorMessageWindow& window);

// The field's side of the interpreters: the message window and pool, the characters, the events
// and common events, and the input snapshot. The events are created after this host (they keep
// it), so they are attached afterwards.
class TFieldScriptHostImpl final : public TFieldScriptHost, public TQorgEventHost {
public:
    TFieldScriptHostImpl(TVantorDraw& draw, TMultiInput& input, TQorMessageWindow& window,
                         TQorMessagePool& pool, TQorgParty& party, TQorgShip& boat, TQorgShip& ship,
                         TQorgShip& airship, bool testPlay);

    void AttachEvents(TQorgEvent* events, TQorgCommonEvent* commonEvents) {
        FEvents = events;
        FCommonEvents = commonEvents;
    }
    // The inn command's question lives with the commands.
    void AttachCommands(TCommandWorld* world) { FCommandWorld = world; }

    // TScriptHost
    TMessageWindowState MessageWindow() const override;
    bool MessagePoolHasLines() const override;
    bool InnQuestionPending() const override;
    void SettleInnQuestion() override;
    bool ForcedRoutesRunning() const override;
    TQorgCharacter* Character(int32_t number) override;
    bool EventActive(int32_t eventId) const override;
    void EventScriptEnded(int32_t eventId) override;
    void RefreshEventPages() override;
    const TQorEventScriptList& CommonEventScript(int32_t id) override;
    const TQorEventScriptList& EventPageScript(int32_t eventId, int32_t pageId) override;
    TButtons PressedButtons() const override;
    TButtons HeldButtons() const override;
    int HeldDirection() const override;
    void ClearInput() override;

    // TFieldScriptHost
    bool HaltKeyHeld() const override;
    void CloseMessageWindow() override;
    void EndPartyRoute() override;
    bool ShowPooledPage() override;
    const TQorEventScriptList* AutorunScript() override;
    std::optional<TStartedEvent> TakeStartedEvent() override;
    bool VehicleTransition() const override;

    // TQorgEventHost
    int32_t CurrentMapId() const override;
    bool PartyRouteForced() const override;
    TScriptHost& ScriptHost() override { return *this; }

private:
    TVantorDraw& FDraw;
    TMultiInput& FInput;
    TQorMessageWindow& FWindow;
    TQorMessagePool& FPool;
    TQorgParty& FParty;
    TQorgShip& FBoat;
    TQorgShip& FShip;
    TQorgShip& FAirship;
    bool FTestPlay;
    TQorgEvent* FEvents = nullptr;
    TQorgCommonEvent* FCommonEvents = nullptr;
    TCommandWorld* FCommandWorld = nullptr;
};
