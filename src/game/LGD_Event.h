#pragma once

#include "data/Catalog.h"
#include "game/LGD_Character.h"
#include "game/LGD_Map.h"
#include "game/LGD_Scripter.h"

#include <cstdint>
#include <optional>

class TQorEvent;
class TQorEventItem;
class TQorEventPageItem;
class TQorEventScriptList;
class TQorgEvent;
class TQorgPartyInfo;
class TQorgSystem;

// What starts a page's script (the page's and the common event's trigger byte).
inline constexpr int kTriggerActionButton = 0;
inline constexpr int kTriggerPartyTouch = 1;
inline constexpr int kTriggerAnyTouch = 2; // the party touching the event or the event the party
inline constexpr int kTriggerAutorun = 3;
inline constexpr int kTriggerParallel = 4;
inline constexpr int kTriggerNone = 5; // an event without an active page

// How a page moves its event by itself.
inline constexpr int kMoveTypeFixed = 0;
inline constexpr int kMoveTypeRandom = 1;
inline constexpr int kMoveTypeUpDown = 2;
inline constexpr int kMoveTypeLeftRight = 3;
inline constexpr int kMoveTypeTowardParty = 4;
inline constexpr int kMoveTypeAwayFromParty = 5;
inline constexpr int kMoveTypeRoute = 6; // the page's own move route

// Animation type of a spinning character: its facing turns by itself.
inline constexpr int kAnimationSpin = 5;

// What the map events need of the field besides the character world: the map they stand on,
// the party's forced route and the scene their parallel scripts run in.
class TQorgEventHost {
public:
    virtual ~TQorgEventHost() = default;
    virtual int32_t CurrentMapId() const = 0;
    // The party runs a forced move route (an event below the party then waits to be touched).
    virtual bool PartyRouteForced() const = 0;
    virtual TScriptHost& ScriptHost() = 0;
};

// A map event at run time: a character whose graphic, movement and script come from the page
// its conditions select.
class TQorgEventItem : public TQorgCharacter {
public:
    // The list gives the map records and the collaborators. Construction clears the event, which
    // places it on its map event's tile and selects its page; an id the map does not hold raises
    // kMsgInvalidEvent.
    TQorgEventItem(int32_t id, TQorgEvent& owner);

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    // The map record is looked up again and the page re-selected; the saved state stands as long
    // as the conditions still select the same page.
    void AfterLoad() override;

    // Selects the page from the conditions and applies it when it changed.
    void RefreshPage();
    // Whether the page's conditions hold now.
    bool PageApplies(const TQorEventPageItem& page) const;
    int32_t PageId() const; // 0 without a page
    int Trigger() const;    // kTriggerNone without a page
    const TQorEventPageItem* Page() const { return FPage; }
    const TQorEventItem& EventData() const { return *FEventData; }

    // Marks the event for the main interpreter (it then stands still); nothing when it is
    // erased, has no page, is already started or its page's script is empty.
    void Start();
    // Touches by the event itself (trigger kTriggerAnyTouch): the party on the tile of an event
    // outside the character layer, or ahead of an event in it.
    void CheckTouchHere();
    void CheckTouchAhead();
    // The main interpreter took the event, or its script ended.
    void ClearStarted() { FStarted = false; }
    void ScriptEnded();

    bool Started() const { return FStarted; }
    bool ByActionKey() const { return FByActionKey; }
    void SetByActionKey(bool byActionKey) { FByActionKey = byActionKey; }
    int32_t PageRouteIndex() const { return FPageRouteIndex; }
    TQorgRegularScripter& Scripter() { return FScripter; }
    const TQorgRegularScripter& Scripter() const { return FScripter; }

    // After a blocked step the event may touch the party ahead.
    void Move(int direction) override;
    void UpdateIdle() override;
    void UpdateFacing() override;
    // A parallel page's script first, once per frame, then the character's frame.
    void Update() override;
    void Draw(TVantorBoard& board) override;

private:
    void ApplyPage(const TQorEventPageItem& page);
    void FaceTowardParty();
    void LookUpEventData();

    TQorgEvent& FOwner;
    const TQorEventItem* FEventData = nullptr; // not saved
    const TQorEventPageItem* FPage = nullptr;  // not saved
    bool FStarted = false;                     // [101]
    int32_t FPageRouteIndex = 0;               // [102]
    bool FByActionKey = false;                 // [103]
    TQorgRegularScripter FScripter;            // [108]
};

// The run-time events of the current map, in the order of the map file, as the map holds them.
class TQorgEvent : public TCatalogOf<TQorgEventItem>, public TQorgMapEvents {
public:
    TQorgEvent(TCharacterWorld& world, TQorgSystem& system, const TQorgPartyInfo& party,
               const TQorgCommandTable& commands, TQorgEventHost& host);

    // The map's view of the list.
    void Rebuild(const TQorEvent& mapEvents) override;
    int Count() const override { return TCatalog::Count(); }
    TMapEventInfo Info(int index) const override;
    TCatalog& List() override { return *this; }

    // Both raise kMsgInvalidEvent when the event does not exist.
    TQorgEventItem& ItemAt(int index) const { return ItemAtChecked(index); }
    TQorgEventItem& Find(int32_t id) const { return ItemById(id); }
    // nullptr when the event does not exist.
    TQorgEventItem* Lookup(int32_t id) const { return TCatalogOf::Find(id); }

    // Every event re-selects its page, in list order: after any change of switches, variables,
    // items, party members or timers.
    void RefreshAll();

    // The first started event, taken for the main interpreter (its started flag cleared); its
    // script is none when the event is erased or has no page.
    std::optional<TFieldScriptHost::TStartedEvent> TakeStarted();
    bool AnyStarted() const;
    // The script of a page of a map event, for the call commands; kMsgInvalidEvent or
    // kMsgInvalidEventPage when it does not exist.
    const TQorEventScriptList& PageScript(int32_t eventId, int32_t pageId) const;

    // The map events the list was built from; nullptr before the first map.
    const TQorEvent* Records() const { return FRecords; }
    TCharacterWorld& World() const { return FWorld; }
    TQorgSystem& System() const { return FSystem; }
    const TQorgPartyInfo& Party() const { return FParty; }
    const TQorgCommandTable& Commands() const { return FCommands; }
    TQorgEventHost& Host() const { return FHost; }

private:
    TCharacterWorld& FWorld;
    TQorgSystem& FSystem;
    const TQorgPartyInfo& FParty;
    const TQorgCommandTable& FCommands;
    TQorgEventHost& FHost;
    const TQorEvent* FRecords = nullptr;
};
