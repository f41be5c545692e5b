/*
 * Answers the script interpreters' questions about the field by passing them on to the objects
 * that own the state: message window and pool, input, party, vehicles and events. Those known at
 * construction are held as references; events, common events and the command world are pointers
 * attached later, so each use tests them first. While they are null, queries give a neutral answer
 * such as false, null or no value, and requests do nothing. The two script lookups throw instead.
 * No state of the field is kept here, so answers follow the current objects.
 */
#include "scenes/FieldScriptHost.h"

#include "data/Catalog.h"
#include "engine/MultiInput.h"
#include "game/LGD_CmnEvent.h"
#include "game/LGD_Party.h"
#include "game/LGD_Ship.h"
#include "game/MapCommands.h"
#include "gfx/VantorDraw.h"
#include "ui/MessageWindow.h"

#include <stdexcept>

namespace {

constexpr int kPageLines = 4;

} // namespace

TFieldScriptHostImpl::TFieldScriptHostImpl(TVantorDraw& draw, TMultiInput& input,
                                           TQorMessageWindow& window, TQorMessagePool& pool,
                                           TQorgParty& party, TQorgShip& boat, TQorgShip& ship,
                                           TQorgShip& airship, bool testPlay)
    : FDraw(draw), FInput(input), FWindow(window), FPool(pool), FParty(party), FBoat(boat),
      FShip(ship), FAirship(airship), FTestPlay(testPlay) {}

TMessageWindowState TFieldScriptHostImpl::MessageWindow() const {
    return {FWindow.Exists(), FWindow.CloseStage(), FWindow.IsOpen()};
}

bool TFieldScriptHostImpl::MessagePoolHasLines() const {
    return FPool.Count() > 0;
}

bool TFieldScriptHostImpl::ForcedRoutesRunning() const {
    // A repeating route counts as done after its first pass; vehicles on another map do not
    // move at all, so their routes are not waited for either.
    const auto running = [](const TQorgCharacter& c) { return c.RouteForced() && !c.RouteDone(); };
    if (running(FParty)) {
        return true;
    }
    for (const TQorgShip* vehicle : {&FBoat, &FShip, &FAirship}) {
        if (vehicle->MapId() == FParty.MapId() && running(*vehicle)) {
            return true;
        }
    }
    // Before AttachEvents has run there are no events to wait for, so the party's and vehicles'
    // routes alone decide the answer.
    if (FEvents) {
        for (int i = 0; i < FEvents->Count(); ++i) {
            if (running(FEvents->ItemAt(i))) {
                return true;
            }
        }
    }
    return false;
}

// The four fixed numbers are tested first, so whatever is left over is taken as an event id.
// Callers must expect null, at the least while no events are attached.
TQorgCharacter* TFieldScriptHostImpl::Character(int32_t number) {
    switch (number) {
    case kCharacterParty:
        return &FParty;
    case kCharacterBoat:
        return &FBoat;
    case kCharacterShip:
        return &FShip;
    case kCharacterAirship:
        return &FAirship;
    default:
        return FEvents ? FEvents->Lookup(number) : nullptr;
    }
}

bool TFieldScriptHostImpl::EventActive(int32_t eventId) const {
    const TQorgEventItem* event = FEvents ? FEvents->Lookup(eventId) : nullptr;
    return event && event->Active();
}

void TFieldScriptHostImpl::EventScriptEnded(int32_t eventId) {
    if (TQorgEventItem* event = FEvents ? FEvents->Lookup(eventId) : nullptr) {
        event->ScriptEnded();
    }
}

void TFieldScriptHostImpl::RefreshEventPages() {
    if (FEvents) {
        FEvents->RefreshAll();
    }
}

// The result is a reference, so there is no empty value to hand back while nothing is attached;
// the same holds for EventPageScript.
const TQorEventScriptList& TFieldScriptHostImpl::CommonEventScript(int32_t id) {
    if (!FCommonEvents) {
        throw std::runtime_error(kMsgInvalidCommonEvent);
    }
    return FCommonEvents->Script(id);
}

const TQorEventScriptList& TFieldScriptHostImpl::EventPageScript(int32_t eventId, int32_t pageId) {
    if (!FEvents) {
        throw std::runtime_error(kMsgInvalidEvent);
    }
    return FEvents->PageScript(eventId, pageId);
}

TButtons TFieldScriptHostImpl::PressedButtons() const {
    return FInput.Pressed();
}

TButtons TFieldScriptHostImpl::HeldButtons() const {
    return FInput.HeldNow();
}

int TFieldScriptHostImpl::HeldDirection() const {
    return FInput.Direction();
}

void TFieldScriptHostImpl::ClearInput() {
    FInput.ClearInput();
}

// Outside test play the key is not even asked for, so F10 cannot halt scripts in a normal game.
bool TFieldScriptHostImpl::HaltKeyHeld() const {
    return FTestPlay && FDraw.KeyHeld(TKey::F10);
}

void TFieldScriptHostImpl::CloseMessageWindow() {
    if (FWindow.Exists()) {
        FWindow.Close();
    }
}

void TFieldScriptHostImpl::EndPartyRoute() {
    FParty.EndForcedRoute();
}

// A pool of "A", "B", "", "C" gives a page of A and B: the blank entry is taken out as the page
// break and C waits for the next call. Blanks before the first line are dropped, so a pool holding
// nothing but blanks is emptied, the window closes and the result is false.
bool MovePooledPage(TQorMessagePool& pool, TQorMessageWindow& window) {
    window.Open();
    while (pool.Count() > 0 && window.LineCount() < kPageLines) {
        const std::string line = pool.Pop();
        if (line.empty() && window.LineCount() > 0) {
            break;
        }
        if (!line.empty()) {
            window.AddLine(line);
        }
    }
    if (window.LineCount() == 0) {
        window.Close();
        return false;
    }
    return true;
}

bool TFieldScriptHostImpl::ShowPooledPage() {
    return MovePooledPage(FPool, FWindow);
}

const TQorEventScriptList* TFieldScriptHostImpl::AutorunScript() {
    return FCommonEvents ? FCommonEvents->AutorunScript() : nullptr;
}

std::optional<TFieldScriptHost::TStartedEvent> TFieldScriptHostImpl::TakeStartedEvent() {
    return FEvents ? FEvents->TakeStarted() : std::nullopt;
}

// The airship's climb and landing counters matter only while the party is aboard it; boarding and
// leaving count for whichever vehicle is used.
bool TFieldScriptHostImpl::VehicleTransition() const {
    return FParty.Boarding() || FParty.Disembarking() ||
           (FParty.Aboard() && FParty.VehicleKind() == kVehicleAirship &&
            (FAirship.Ascend() > 0 || FAirship.Descend() > 0));
}

int32_t TFieldScriptHostImpl::CurrentMapId() const {
    return FParty.MapId();
}

bool TFieldScriptHostImpl::PartyRouteForced() const {
    return FParty.RouteForced();
}

bool TFieldScriptHostImpl::InnQuestionPending() const {
    // The leading :: picks the free function; without it the name would find this member and not
    // accept the argument.
    return FCommandWorld && ::InnQuestionPending(*FCommandWorld);
}

void TFieldScriptHostImpl::SettleInnQuestion() {
    if (FCommandWorld) {
        ::SettleInnQuestion(*FCommandWorld);
    }
}
