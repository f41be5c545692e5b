/*
 * Keeps the events of a map going: picks the page whose conditions hold, moves the event as that
 * page says and collects the events whose script is due. RefreshPage chooses and ApplyPage copies
 * the page's settings into the character fields that UpdateIdle works from. Touch and autorun only
 * mark an event through Start; TakeStarted hands marked events out one at a time, and ScriptEnded
 * lets the event move again. Parallel scripts skip that path and run inside Update. Items point
 * into the record list given to Rebuild, so it must outlive their use.
 */
#include "game/LGD_Event.h"

#include "base/Helpers.h"
#include "data/LD_Event.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_System.h"

#include <algorithm>
#include <stdexcept>

namespace {

// A variable compared with a page's value; an operator outside 0..5 always holds.
bool Compares(int32_t value, int32_t operand, int32_t op) {
    switch (op) {
    case 0:
        return value == operand;
    case 1:
        return value >= operand;
    case 2:
        return value <= operand;
    case 3:
        return value > operand;
    case 4:
        return value < operand;
    case 5:
        return value != operand;
    default:
        return true;
    }
}

// A script holding no more than its end line has nothing to run.
bool ScriptEmpty(const TQorEventScriptList& script) {
    return script.Count() <= 1;
}

bool IsTouchTrigger(int trigger) {
    return trigger == kTriggerActionButton || trigger == kTriggerPartyTouch ||
           trigger == kTriggerAnyTouch;
}

} // namespace

// ---- TQorgEventItem

TQorgEventItem::TQorgEventItem(int32_t id, TQorgEvent& owner)
    : TQorgCharacter(id, owner.World(), owner.System()), FOwner(owner),
      FScripter(owner.Commands(), owner.System(), &owner.Host().ScriptHost()) {
    // Runs this class's Clear, which looks up the event's record through FOwner; the owner must
    // therefore hold its records before it creates an item, or the lookup raises kMsgInvalidEvent.
    Clear();
}

void TQorgEventItem::Describe(TCatalogDescriber& d) {
    TQorgCharacter::Describe(d);
    d.Boolean(101, "Started", FStarted, false);
    d.Integer(102, "PageRouteIndex", FPageRouteIndex, 0);
    d.Boolean(103, "ByActionKey", FByActionKey, false);
    d.Record(108, "Scripter", FScripter);
}

void TQorgEventItem::LookUpEventData() {
    const TQorEvent* records = FOwner.Records();
    const TQorEventItem* data = records ? records->Find(Id()) : nullptr;
    if (data == nullptr) {
        throw std::runtime_error(kMsgInvalidEvent);
    }
    FEventData = data;
}

void TQorgEventItem::Clear() {
    TQorgCharacter::Clear(); // the saved fields, the scripter among them
    // With no previous page, RefreshPage below treats the page it chooses as new and applies it in
    // full, direction and pattern included.
    FPage = nullptr;
    LookUpEventData();
    FMapId = FOwner.Host().CurrentMapId();
    FX = FEventData->X;
    FY = FEventData->Y;
    FStarted = false;
    FPageRouteIndex = 0;
    FByActionKey = false;
    RefreshPage();
}

void TQorgEventItem::AfterLoad() {
    TQorgCharacter::AfterLoad();
    // Clear chose the page that the restored conditions choose again, so nothing saved is
    // overwritten; the page is found anew in case the records were replaced meanwhile.
    const int32_t pageId = PageId();
    LookUpEventData();
    // When the same page is found again, RefreshPage sees no change and leaves the loaded
    // position, facing and interpreter alone. If another page now applies, it is applied in full
    // and the interpreter is cleared.
    FPage = pageId != 0 ? FEventData->Pages.Find(pageId) : nullptr;
    RefreshPage();
}

int32_t TQorgEventItem::PageId() const {
    return FPage ? FPage->Id() : 0;
}

int TQorgEventItem::Trigger() const {
    return FPage ? FPage->Trigger : kTriggerNone;
}

// All the conditions a page has set must hold together; a page with none set always applies.
bool TQorgEventItem::PageApplies(const TQorEventPageItem& page) const {
    const TQorEventCondition& c = page.Condition;
    const TQorgPartyInfo& party = FOwner.Party();
    if (c.Has(TQorEventCondition::kSwitchA) && FSystem.GetSwitch(c.SwitchAId) == 0) {
        return false;
    }
    if (c.Has(TQorEventCondition::kSwitchB) && FSystem.GetSwitch(c.SwitchBId) == 0) {
        return false;
    }
    if (c.Has(TQorEventCondition::kVariable) &&
        !Compares(FSystem.GetVariable(c.VariableId), c.VariableValue, c.CompareOperator)) {
        return false;
    }
    if (c.Has(TQorEventCondition::kItem) && !party.HasItem(c.ItemId)) {
        return false;
    }
    if (c.Has(TQorEventCondition::kActor) && !party.HasMember(c.ActorId)) {
        return false;
    }
    // The timer condition holds once the time has run down to the limit: for a limit of 10
    // seconds, 11 fails and 10 holds.
    if (c.Has(TQorEventCondition::kTimer) && party.TimerSeconds(1) > c.TimerSeconds) {
        return false;
    }
    if (c.Has(TQorEventCondition::kTimer2) && party.TimerSeconds(2) > c.Timer2Seconds) {
        return false;
    }
    return true;
}

void TQorgEventItem::RefreshPage() {
    const TQorEventPageItem* chosen = nullptr;
    const TQorEventPage& pages = FEventData->Pages;
    // Later pages take precedence: if the first and third of three pages apply, the third is
    // chosen.
    for (int i = pages.Count() - 1; i >= 0; --i) {
        const TQorEventPageItem& page = *pages.ItemAt(i);
        if (PageApplies(page)) {
            chosen = &page;
            break;
        }
    }
    // The interpreter is left as it is here. Update does not step it without a page, and ApplyPage
    // clears it when a page applies again.
    if (chosen == nullptr) {
        FStarted = false;
        FPaused = false;
        FPage = nullptr;
        FThrough = true; // neither blocks nor is drawn
        return;
    }
    // An unchanged page is not applied again, otherwise any refresh would restart its parallel
    // script and release a paused event.
    if (chosen != FPage) {
        ApplyPage(*chosen);
    }
}

void TQorgEventItem::ApplyPage(const TQorEventPageItem& page) {
    const TQorEventPageItem* previous = FPage;
    FPage = &page;
    FStarted = false;
    FPaused = false;
    SetGraphic(page.CharSetName, page.CharIndex); // a missing sheet raises its error
    // A page that looks the same keeps the way the event faces now.
    if (FStepRemaining == 0 && (previous == nullptr || previous->Direction != page.Direction ||
                                previous->Pattern != page.Pattern)) {
        FDirection = page.Direction;
        FFacing = page.Direction;
    }
    if (page.AnimationType == 4 || page.AnimationType == kAnimationSpin) {
        FPattern = page.Pattern;
    }
    FTransparency = page.Translucent != 0 ? 3 : 0;
    FFrequency = page.MoveFrequency;
    FLayer = page.Layer;
    FOverlapForbidden = page.NoEventOverlap != 0;
    FAnimationType = page.AnimationType;
    FSpeed = page.MoveSpeed;
    FLockFacing = page.AnimationType == 2 || page.AnimationType == 3 || page.AnimationType == 4;
    // For these animation types the page's facing is set even in mid-step, when the direction
    // above is left alone.
    if (FLockFacing) {
        FFacing = page.Direction;
    }
    const int32_t stop = StopFrames(page.MoveFrequency);
    if (page.MoveType == kMoveTypeRandom) {
        // Draws of 0 to 3 give three to six fifths of the normal wait: a stop of 100 becomes 60,
        // 80, 100 or 120 frames.
        FMaxStopCount = (Random(4) + 3) * stop / 5;
    } else if (page.MoveType == kMoveTypeRoute) {
        FMaxStopCount = stop / 2;
    } else {
        FMaxStopCount = stop;
    }
    // A new page with the same route commands goes on from the current command instead of starting
    // the route over.
    if (previous == nullptr || !page.MoveRoute.SameCommands(previous->MoveRoute)) {
        FPageRouteIndex = 0;
    }
    // Also takes back the FThrough that RefreshPage set while no page applied.
    FThrough = FRouteThrough;
    // The old page's parallel script stops. Commands must not touch their frame after a page
    // refresh, so this is safe even from within that script.
    FScripter.Clear();
}

// FaceParty works on FDirection, so its result is moved to the facing and the old direction put
// back: the event looks at the party without losing its heading.
void TQorgEventItem::FaceTowardParty() {
    const int direction = FDirection;
    FaceParty();
    FFacing = FDirection;
    FDirection = static_cast<uint8_t>(direction);
}

void TQorgEventItem::Start() {
    if (!FActive || FPage == nullptr || FStarted || ScriptEmpty(FPage->Script)) {
        return;
    }
    // FStarted lasts until TakeStarted collects the event. FPaused lasts longer, until ScriptEnded
    // or a page change, and holds back the page's movement in UpdateIdle, though not a forced
    // route.
    FStarted = true;
    FPaused = true;
    if (IsTouchTrigger(FPage->Trigger) && !FLockFacing && FAnimationType != kAnimationSpin) {
        FaceTowardParty();
    }
}

void TQorgEventItem::ScriptEnded() {
    UpdateFacing();
    FPaused = false;
}

void TQorgEventItem::CheckTouchHere() {
    // This covers events below or above the characters, which are touched on their own tile; those
    // on the same layer are handled by CheckTouchAhead.
    if (FWorld.ForegroundEventRunning() || Trigger() != kTriggerAnyTouch || FLayer == kLayerSame ||
        FOwner.Host().PartyRouteForced()) {
        return;
    }
    const TPoint party = FWorld.PartyTile();
    if (party.X != FX || party.Y != FY) {
        return;
    }
    FStopCount = 0;
    Start();
    FByActionKey = false;
}

void TQorgEventItem::CheckTouchAhead() {
    if (FWorld.ForegroundEventRunning() || Trigger() != kTriggerAnyTouch || FLayer != kLayerSame) {
        return;
    }
    const TPoint d = DirectionDelta(FDirection);
    const TPoint party = FWorld.PartyTile();
    // The tile ahead is wrapped before the comparison: where 20 wraps to 0, an event at x 19
    // heading right meets a party at x 0.
    if (party.X != FWorld.WrapX(FX + d.X) || party.Y != FWorld.WrapY(FY + d.Y)) {
        return;
    }
    FStopCount = 0;
    Start();
    FByActionKey = false;
}

void TQorgEventItem::Move(int direction) {
    TQorgCharacter::Move(direction);
    // No step in progress after the move means the way was barred, perhaps by the party itself.
    if (FStepRemaining == 0) {
        CheckTouchAhead();
    }
}

void TQorgEventItem::UpdateFacing() {
    if (FAnimationType == kAnimationSpin) {
        return; // the spin turns the facing itself
    }
    TQorgCharacter::UpdateFacing();
}

void TQorgEventItem::UpdateIdle() {
    if (FPage == nullptr) {
        return;
    }
    // A forced route comes before the checks below, so it runs even while the event is paused or a
    // foreground event is running.
    RunMoveRoute(FMoveRoute, FRouteIndex, true);
    if (FPage == nullptr) {
        return; // a switch of the route left no page
    }
    if (FPage->Trigger == kTriggerAutorun) {
        Start();
        FByActionKey = false;
    }
    if (FStepRemaining > 0) {
        return;
    }
    CheckTouchHere();
    if (FPage == nullptr || FPaused || FRouteForced || FPage->MoveType == kMoveTypeFixed ||
        FStopCount < FMaxStopCount) {
        return;
    }
    if (FWorld.ForegroundEventRunning() && !FSystem.MessageContinueEvents) {
        return;
    }
    const TQorEventPageItem& page = *FPage;
    const int32_t stop = StopFrames(FFrequency);
    const int direction = FDirection;
    switch (page.MoveType) {
    case kMoveTypeRandom: {
        // Of ten draws, 0 to 4 turn before stepping and 5 to 7 step straight ahead. 8 and 9 take
        // no step and set the count part of the way, so the next try comes sooner than after a
        // full wait.
        const int r = Random(10);
        if (r <= 1) {
            TurnLeft90();
        } else if (r <= 3) {
            TurnRight90();
        } else if (r == 4) {
            Turn180();
        } else if (r >= 8) {
            FStopCount = Random(FMaxStopCount);
            return;
        }
        Move(FDirection);
        break;
    }
    case kMoveTypeUpDown:
    case kMoveTypeLeftRight: {
        if (page.MoveType == kMoveTypeUpDown) {
            if (FDirection != kDirUp && FDirection != kDirDown) {
                FDirection = kDirDown;
            }
        } else if (FDirection != kDirRight && FDirection != kDirLeft) {
            FDirection = kDirRight;
        }
        Move(FDirection);
        // A barred event keeps trying before it turns back: with a stop of 60 it tries from 60
        // standing frames on and reverses from 80.
        if (FStepRemaining == 0 && FStopCount >= stop + 20) {
            Turn180();
            Move(FDirection);
        }
        break;
    }
    case kMoveTypeTowardParty:
    case kMoveTypeAwayFromParty:
        // Off the screen the event wanders at random. On it, a draw of 0 picks a random direction,
        // 1 keeps the present one, and the other eight turn toward or away from the party.
        if (!IsOnScreen()) {
            FaceRandom();
        } else if (const int r = Random(10); r == 0) {
            FaceRandom();
        } else if (r != 1) {
            if (page.MoveType == kMoveTypeTowardParty) {
                FaceParty();
            } else {
                FaceAwayFromParty();
            }
        }
        Move(FDirection);
        break;
    case kMoveTypeRoute:
        // The route keeps its own place in FPageRouteIndex and skips the single-step handling
        // below.
        RunMoveRoute(page.MoveRoute, FPageRouteIndex, false);
        return;
    default:
        return; // a move type only broken data holds: the event stands
    }
    // After a barred try the old direction returns and the count stays, so the next update may try
    // again. Once the event has started or has stood stop + 60 frames, the new direction is kept
    // and the full wait begins anew.
    if (FStepRemaining == 0) {
        if (FStarted || FStopCount >= stop + 60) {
            FStopCount = 0;
        } else {
            FDirection = static_cast<uint8_t>(direction);
            UpdateFacing(); // keeps a locked facing
        }
        return;
    }
    FMaxStopCount = page.MoveType == kMoveTypeRandom ? (Random(4) + 3) * stop / 5 : stop;
}

void TQorgEventItem::Update() {
    if (!FActive || FProcessed || FPage == nullptr) {
        return; // another character's step test may update it again in the same frame
    }
    // A parallel script that has ended starts over at the next update. It runs before the movement
    // and may leave the event without a page, which UpdateIdle tests for.
    if (FPage->Trigger == kTriggerParallel) {
        if (!FScripter.IsRunning()) {
            FScripter.Start(Id(), FPage->Script);
        }
        FScripter.RunParallel();
    }
    TQorgCharacter::Update();
}

void TQorgEventItem::Draw(TVantorBoard& board) {
    if (FPage != nullptr) {
        TQorgCharacter::Draw(board);
    }
}

// ---- TQorgEvent

TQorgEvent::TQorgEvent(TCharacterWorld& world, TQorgSystem& system, const TQorgPartyInfo& party,
                       const TQorgCommandTable& commands, TQorgEventHost& host)
    : TCatalogOf<TQorgEventItem>(
          [this](int32_t id) -> std::unique_ptr<TCatalogItem> {
              return std::make_unique<TQorgEventItem>(id, *this);
          },
          kMsgInvalidEvent),
      FWorld(world), FSystem(system), FParty(party), FCommands(commands), FHost(host) {}

void TQorgEvent::Rebuild(const TQorEvent& mapEvents) {
    Clear();
    // Must be set before the loop, since each new item looks up its record here while it is
    // constructed.
    FRecords = &mapEvents;
    for (int i = 0; i < mapEvents.Count(); ++i) {
        FindOrAdd(mapEvents.ItemAt(i)->Id());
    }
}

TMapEventInfo TQorgEvent::Info(int index) const {
    const TQorgEventItem& e = ItemAt(index);
    TMapEventInfo info;
    info.Id = e.Id();
    info.X = e.X();
    info.Y = e.Y();
    info.Through = e.Through();
    info.BelowCharacters = e.Layer() == kLayerBelow;
    // A negative index shows no chip; one past the table shows the last, as drawing does.
    info.TileGraphic = e.GraphicName().empty() && e.GraphicIndex() >= 0;
    info.TileIndex = info.TileGraphic ? std::min<int>(e.GraphicIndex(), kChipCount - 1) : 0;
    return info;
}

void TQorgEvent::RefreshAll() {
    for (int i = 0; i < Count(); ++i) {
        ItemAt(i).RefreshPage();
    }
}

std::optional<TFieldScriptHost::TStartedEvent> TQorgEvent::TakeStarted() {
    for (int i = 0; i < Count(); ++i) {
        TQorgEventItem& e = ItemAt(i);
        if (!e.Started()) {
            continue;
        }
        e.ClearStarted();
        TFieldScriptHost::TStartedEvent started;
        started.Id = e.Id();
        started.ByActionKey = e.ByActionKey();
        // The event may have been deactivated or lost its page since it was marked; it is still
        // returned, but no script is assigned.
        if (e.Active() && e.Page() != nullptr) {
            started.Script = &e.Page()->Script;
        }
        return started;
    }
    return std::nullopt;
}

bool TQorgEvent::AnyStarted() const {
    for (int i = 0; i < Count(); ++i) {
        if (ItemAt(i).Started()) {
            return true;
        }
    }
    return false;
}

// Looks the page up by id in the map's records, whether or not it is the page the event shows now.
const TQorEventScriptList& TQorgEvent::PageScript(int32_t eventId, int32_t pageId) const {
    if (FRecords == nullptr) {
        throw std::runtime_error(kMsgInvalidEvent);
    }
    return FRecords->ItemById(eventId).Pages.ItemById(pageId).Script;
}
