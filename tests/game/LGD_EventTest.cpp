/*
 * Checks how map events choose a page, take their look and movement from it, start, move, run
 * parallel scripts and survive a save. A test fills Records with events and pages, has Build turn
 * them into live items, then alters switches, party or frame state and checks what the items
 * report. Setting a switch does not move an event to another page; that takes a RefreshAll, called
 * by the test or reached through the kSetSwitch command. TEventWorld stands on both sides of the
 * event list, as the character world and as the event host, so its public fields steer what the
 * events see.
 */
#include "game/LGD_Event.h"

#include "base/Helpers.h"
#include "data/LD_Event.h"
#include "game/ActorWorld.h"
#include "game/GR_CharSet.h"
#include "game/LGD_PartyInfo.h"
#include "support/FakeScriptHost.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Codes of the test's own commands.
constexpr int32_t kCount = 9001;     // variable 1 += 1
constexpr int32_t kSetSwitch = 9002; // switch p0 := p1, then the pages are re-selected
constexpr int32_t kYield = 9003;     // waits for the next frame

// Builds one line per code without parameters; a test that needs them sets Params on the line
// afterwards. Script({}) holds just the end line, which is the form the tests use for an empty
// script.
TQorEventScriptList Script(std::initializer_list<int32_t> codes) {
    TQorEventScriptList script;
    for (const int32_t code : codes) {
        script.Add({.Code = code, .Indent = 0, .Text = {}, .Params = {}});
    }
    script.Add({}); // the end line
    return script;
}

// A 10x10 map of open tiles with walls, the party on one tile, and the events of a map file
// built in code. Events are the only characters; the party is a tile.
class TEventWorld : public TCharacterWorld, public TQorgEventHost {
public:
    TEventWorld() : Sheets(Actors.assets) {
        // Start comes before MakeList, which dereferences Actors.party.
        Actors.Start();
        Commands.Register(kCount,
                          [this](TQorgBaseScripter&, TQorgScriptData&, const TQorEventScriptLine&) {
                              Actors.system.SetVariable(1, Actors.system.GetVariable(1) + 1);
                              return true;
                          });
        // The handler reads both parameters before the refresh and touches neither the scripter
        // nor the line after it, because the refresh can drop the very script that is being run.
        Commands.Register(kSetSwitch, [](TQorgBaseScripter& s, TQorgScriptData&,
                                         const TQorEventScriptLine& line) {
            s.System().SetSwitch(line.Param(0), static_cast<uint8_t>(line.Param(1)));
            s.Host().RefreshEventPages(); // the frame and the line may be gone from here on
            return true;
        });
        Commands.Register(kYield, [](TQorgBaseScripter&, TQorgScriptData&,
                                     const TQorEventScriptLine&) { return false; });
        // Events is still null here. The callback captures this and looks Events up when it is
        // called, so it must not fire before the constructor's last line.
        ScriptHostFake.OnRefresh = [this] { Events->RefreshAll(); };
        Events = MakeList();
    }

    // The world goes in twice, once for each interface it implements. Lists made here share the
    // same switches, variables, party and commands, so a second list counts in the same variable 1
    // as the first.
    std::unique_ptr<TQorgEvent> MakeList() {
        return std::make_unique<TQorgEvent>(*this, Actors.system, *Actors.party, Commands, *this);
    }

    // A map event with its one default page.
    TQorEventItem& AddEvent(int32_t id, int x, int y) {
        TQorEventItem& e = Records.FindOrAdd(id);
        e.X = x;
        e.Y = y;
        // Page 1 gets a script because an event with an empty one refuses to start; Counted() then
        // shows whether a script ran.
        e.Pages.ItemById(1).Script = Script({kCount});
        return e;
    }
    // The event must have been added before. The first call for a page number creates the page and
    // later calls return the same one, so a test may set its fields over several calls. A new page
    // does not get the kCount script that AddEvent gives page 1.
    TQorEventPageItem& Page(int32_t id, int32_t page) {
        return Records.ItemById(id).Pages.FindOrAdd(page);
    }
    // Live items refer to the scripts inside Records and do not copy them, as the address checks
    // further down show. Records therefore has to stay alive and in place for as long as the list
    // is used.
    void Build() { Events->Rebuild(Records); }
    TQorgEventItem& Event(int32_t id) { return Events->Find(id); }

    // One frame of the field: every character once.
    void Frame() {
        // All flags are cleared before the first update. An update can cause another character to
        // update in the same frame, and clearing inside the second loop would let that one run
        // twice.
        for (int i = 0; i < CharacterCount(); ++i) {
            CharacterAt(i).SetProcessed(false);
        }
        for (int i = 0; i < CharacterCount(); ++i) {
            CharacterAt(i).Update();
        }
    }

    // Changes the value and nothing else; events keep their page until the next RefreshAll or
    // Build.
    void SetSwitch(int id, bool on) { Actors.system.SetSwitch(id, on ? 1 : 0); }
    int32_t Counted() const { return Actors.system.GetVariable(1); }

    // TCharacterWorld
    int Width() const override { return 10; }
    int Height() const override { return 10; }
    bool LoopsX() const override { return false; }
    bool LoopsY() const override { return false; }
    bool IsValid(int x, int y) const override { return x >= 0 && x < 10 && y >= 0 && y < 10; }
    int WrapX(int x) const override { return x; }
    int WrapY(int y) const override { return y; }
    int ScrollX() const override { return 0; }
    int ScrollY() const override { return 0; }
    // Walls alone decide, from every direction and for every character. Neither the party nor
    // another event blocks a tile here, and map bounds are left to IsValid.
    bool IsPassable(int x, int y, int32_t /*exceptId*/, int /*dirBit*/) const override {
        return !Walls.contains({x, y});
    }
    uint8_t UpperChipFlags(int /*chip*/) const override { return 0x1f; }
    int TerrainIdAt(int /*x*/, int /*y*/) const override { return 1; }
    int BushDepthOf(int /*terrainId*/) const override { return 0; }
    // This and the other overrides that go through Events need the list to exist, so they cannot
    // be called while the constructor is still making it.
    int CharacterCount() const override { return Events->Count(); }
    TQorgCharacter& CharacterAt(int index) override { return Events->ItemAt(index); }
    TPoint PartyTile() const override { return Party; }
    bool ForegroundEventRunning() const override { return Foreground; }
    void RefreshEventPages() override { Events->RefreshAll(); }
    TQorCharSetGraphic& CharSets() override { return Sheets; }
    TQorChipSetGraphic* ChipSetGraphic() override { return nullptr; }
    TMapTone ScreenTone() const override { return {}; }
    int ShakeX() const override { return 0; }
    int ShakeY() const override { return 0; }

    // TQorgEventHost
    int32_t CurrentMapId() const override { return 7; }
    bool PartyRouteForced() const override { return PartyForced; }
    TScriptHost& ScriptHost() override { return ScriptHostFake; }

    // The order of these members matters. Sheets is built from Actors.assets, so Actors comes
    // first; Events refers to the records, commands and fake host, so it comes after them and is
    // destroyed before them.
    TActorWorld Actors;
    TQorCharSetGraphic Sheets;
    TQorgCommandTable Commands;
    TFakeScriptHost ScriptHostFake;
    TQorEvent Records;
    std::unique_ptr<TQorgEvent> Events;
    std::set<std::pair<int, int>> Walls;
    // The far corner is clear of the tiles where the tests put events, so no event touches the
    // party unless a test moves it.
    TPoint Party{9, 9};
    bool Foreground = false;
    bool PartyForced = false;
};

// Page 1 has no condition and page 2 carries the one under test. A condition that holds gives page
// 2; one that fails falls back to page 1 and not to no page at all.
TEST(TQorgEventItem, ChoosesTheLastPageWhoseConditionsHold) {
    using C = TQorEventCondition;
    const struct {
        const char* name;
        // The flags name the conditions that are looked at; with 0 the page holds whatever the
        // other condition fields say.
        uint8_t flags;
        std::function<void(TQorEventCondition&)> condition;
        std::function<void(TEventWorld&)> state;
        bool holds;
    } cases[] = {
        {"no condition", 0, [](C&) {}, [](TEventWorld&) {}, true},
        {"switch A on", C::kSwitchA, [](C& c) { c.SwitchAId = 3; },
         [](TEventWorld& w) { w.SetSwitch(3, true); }, true},
        {"switch A off", C::kSwitchA, [](C& c) { c.SwitchAId = 3; },
         [](TEventWorld& w) { w.SetSwitch(2, true); }, false},
        {"switch B off", C::kSwitchA | C::kSwitchB,
         [](C& c) {
             // Switch 3 is on and switch 4 is not: flagged conditions must hold together, so one
             // that fails rejects the page.
             c.SwitchAId = 3;
             c.SwitchBId = 4;
         },
         [](TEventWorld& w) { w.SetSwitch(3, true); }, false},
        {"switch beyond the table reads off", C::kSwitchA, [](C& c) { c.SwitchAId = 100000; },
         [](TEventWorld&) {}, false},
        {"negative switch reads off", C::kSwitchA, [](C& c) { c.SwitchAId = -5; },
         [](TEventWorld&) {}, false},
        {"variable = 5", C::kVariable,
         [](C& c) {
             // Operator codes in these rows are 0 for =, 1 for >=, 2 for <=, 3 for >, 4 for < and
             // 5 for !=. Several rows compare 5 with 5, where a strict and a non-strict comparison
             // give different answers.
             c.VariableId = 2;
             c.VariableValue = 5;
             c.CompareOperator = 0;
         },
         [](TEventWorld& w) { w.Actors.system.SetVariable(2, 5); }, true},
        {"variable >= 6 fails at 5", C::kVariable,
         [](C& c) {
             c.VariableId = 2;
             c.VariableValue = 6;
             c.CompareOperator = 1;
         },
         [](TEventWorld& w) { w.Actors.system.SetVariable(2, 5); }, false},
        {"variable <= 5", C::kVariable,
         [](C& c) {
             c.VariableId = 2;
             c.VariableValue = 5;
             c.CompareOperator = 2;
         },
         [](TEventWorld& w) { w.Actors.system.SetVariable(2, 5); }, true},
        {"variable > 5 fails at 5", C::kVariable,
         [](C& c) {
             c.VariableId = 2;
             c.VariableValue = 5;
             c.CompareOperator = 3;
         },
         [](TEventWorld& w) { w.Actors.system.SetVariable(2, 5); }, false},
        {"variable < 5 at -1", C::kVariable,
         [](C& c) {
             c.VariableId = 2;
             c.VariableValue = 5;
             c.CompareOperator = 4;
         },
         [](TEventWorld& w) { w.Actors.system.SetVariable(2, -1); }, true},
        {"variable != 5 fails at 5", C::kVariable,
         [](C& c) {
             c.VariableId = 2;
             c.VariableValue = 5;
             c.CompareOperator = 5;
         },
         [](TEventWorld& w) { w.Actors.system.SetVariable(2, 5); }, false},
        {"unknown operator holds", C::kVariable,
         [](C& c) {
             // No variable is set, so a fallback to equality would compare 0 with 5 and fail. The
             // page is still chosen, because a code outside 0 to 5 does not reject it.
             c.VariableValue = 5;
             c.CompareOperator = 9;
         },
         [](TEventWorld&) {}, true},
        {"variable beyond the table reads 0", C::kVariable,
         [](C& c) {
             // The largest possible id must not reach past the table. It reads as 0, and 0 = 0
             // holds.
             c.VariableId = INT_MAX;
             c.VariableValue = 0;
             c.CompareOperator = 0;
         },
         [](TEventWorld&) {}, true},
        {"item held", C::kItem, [](C& c) { c.ItemId = 4; },
         [](TEventWorld& w) { w.Actors.party->AddItem(4, 1); }, true},
        {"item not held", C::kItem, [](C& c) { c.ItemId = 4; },
         [](TEventWorld& w) { w.Actors.party->AddItem(5, 1); }, false},
        {"item beyond the table", C::kItem, [](C& c) { c.ItemId = 100000; }, [](TEventWorld&) {},
         false},
        {"actor in the party", C::kActor, [](C& c) { c.ActorId = 2; },
         [](TEventWorld& w) { w.Actors.party->AddMember(2); }, true},
        {"actor not in the party", C::kActor, [](C& c) { c.ActorId = 2; },
         [](TEventWorld& w) { w.Actors.party->AddMember(1); }, false},
        // Whole seconds are frames div 60: 359 frames are 5 seconds, 360 are 6.
        {"timer 1 at 5 s", C::kTimer, [](C& c) { c.TimerSeconds = 5; },
         [](TEventWorld& w) { w.Actors.party->FTimers[0].Frames = 359; }, true},
        {"timer 1 at 6 s", C::kTimer, [](C& c) { c.TimerSeconds = 5; },
         [](TEventWorld& w) { w.Actors.party->FTimers[0].Frames = 360; }, false},
        {"timer 2 is its own", C::kTimer2, [](C& c) { c.Timer2Seconds = 5; },
         [](TEventWorld& w) {
             // Timer 2 stands at 600 frames, or 10 seconds, which is over the limit of 5. Reading
             // timer 1 by mistake would give 0 seconds and wrongly choose the page.
             w.Actors.party->FTimers[0].Frames = 0;
             w.Actors.party->FTimers[1].Frames = 600;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for every row keeps switches, items and timers of one case from leaking
        // into the next.
        TEventWorld world;
        world.AddEvent(1, 2, 2);
        TQorEventPageItem& page = world.Page(1, 2);
        page.Condition.Flags = c.flags;
        c.condition(page.Condition);
        // The state is set before Build, so the first choice of page already sees it and no
        // RefreshAll is needed.
        c.state(world);
        world.Build();
        EXPECT_EQ(world.Event(1).PageId(), c.holds ? 2 : 1);
    }
}

TEST(TQorgEventItem, WithoutAPageIsThroughAndCannotStart) {
    TEventWorld world;
    TQorEventItem& e = world.AddEvent(1, 2, 2);
    // SwitchAId keeps its default, which is switch 1: other tests fulfil the same kind of
    // condition by turning that switch on. Here it stays off, so the only page fails.
    e.Pages.ItemById(1).Condition.Flags = TQorEventCondition::kSwitchA;
    world.Build();
    TQorgEventItem& event = world.Event(1);
    EXPECT_EQ(event.PageId(), 0);
    EXPECT_EQ(event.Trigger(), kTriggerNone);
    EXPECT_TRUE(event.Through());
    event.Start();
    EXPECT_FALSE(event.Started());
    world.Frame(); // an event without a page neither moves nor runs
    EXPECT_EQ(event.StopCount(), 0);
}

TEST(TQorgEventItem, TakesItsLookAndMovementFromThePage) {
    const struct {
        uint8_t moveType;
        int32_t frequency;
        // Bounds for the pause between steps. At frequency 3 a fixed event gets 64 and a route
        // half of that, 32; at frequency 5 an up-and-down mover gets 16. A random mover draws its
        // pause, so it gets a range: 192 / 5 = 38 up to 384 / 5 = 76 in whole numbers. Equal
        // bounds pin an exact value.
        int32_t minStop, maxStop;
    } cases[] = {
        {kMoveTypeFixed, 3, 64, 64},
        {kMoveTypeUpDown, 5, 16, 16},
        {kMoveTypeRoute, 3, 32, 32},
        {kMoveTypeRandom, 3, 3 * 64 / 5, 6 * 64 / 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "move type " << int{c.moveType});
        TEventWorld world;
        TQorEventPageItem& page = world.AddEvent(1, 4, 5).Pages.ItemById(1);
        page.CharIndex = 7;
        page.Direction = kDirLeft;
        page.Pattern = 0;
        page.Translucent = 1;
        page.MoveType = c.moveType;
        page.MoveFrequency = c.frequency;
        page.Layer = kLayerAbove;
        page.NoEventOverlap = 1;
        page.AnimationType = 4; // a fixed graphic: pattern and facing locked
        page.MoveSpeed = 5;
        world.Build();
        const TQorgEventItem& e = world.Event(1);
        EXPECT_EQ(e.MapId(), 7);
        EXPECT_EQ(e.X(), 4);
        EXPECT_EQ(e.Y(), 5);
        EXPECT_EQ(e.GraphicIndex(), 7);
        EXPECT_EQ(e.Direction(), kDirLeft);
        EXPECT_EQ(e.Facing(), kDirLeft);
        EXPECT_EQ(e.Pattern(), 0);
        // Translucent 1 on the page becomes transparency level 3 on the event.
        EXPECT_EQ(e.Transparency(), 3);
        EXPECT_EQ(e.Frequency(), c.frequency);
        EXPECT_EQ(e.Layer(), kLayerAbove);
        EXPECT_TRUE(e.OverlapForbidden());
        EXPECT_EQ(e.AnimationType(), 4);
        EXPECT_TRUE(e.LockFacing());
        EXPECT_EQ(e.Speed(), 5);
        // With a page the event is solid, unlike one for which no page holds.
        EXPECT_FALSE(e.Through());
        EXPECT_GE(e.MaxStopCount(), c.minStop);
        EXPECT_LE(e.MaxStopCount(), c.maxStop);
    }
}

// The new page is compared with the old page, not with how the event looks now. Page 1 has
// direction down and pattern 1, so a page 2 with the same pair leaves the event looking right; a
// change in either value makes the event take page 2's direction.
TEST(TQorgEventItem, ANewPageThatLooksTheSameKeepsTheFacing) {
    const struct {
        uint8_t direction;
        int32_t pattern;
        int facing; // after the switch to page 2
    } cases[] = {
        {kDirDown, 1, kDirRight}, // same direction and pattern: the event keeps looking right
        {kDirUp, 1, kDirUp},
        {kDirDown, 2, kDirDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "direction " << int{c.direction} << ", pattern " << c.pattern);
        TEventWorld world;
        world.AddEvent(1, 2, 2);
        TQorEventPageItem& second = world.Page(1, 2);
        second.Condition.Flags = TQorEventCondition::kSwitchA;
        second.Direction = c.direction;
        second.Pattern = c.pattern;
        world.Build();
        TQorgEventItem& e = world.Event(1);
        // Turns the live event away from its page, so that a kept facing and one reset by the page
        // can be told apart.
        e.SetDirection(kDirRight);
        e.SetFacing(kDirRight);
        world.SetSwitch(1, true);
        world.Events->RefreshAll();
        ASSERT_EQ(e.PageId(), 2);
        EXPECT_EQ(e.Facing(), c.facing);
        EXPECT_EQ(e.Direction(), c.facing);
    }
}

TEST(TQorgEvent, RefreshAllFollowsSwitchesAndStopsWhatTheOldPageDid) {
    TEventWorld world;
    world.AddEvent(1, 2, 2).Pages.ItemById(1).Trigger = kTriggerParallel;
    world.AddEvent(2, 5, 5);
    TQorEventPageItem& second = world.Page(1, 2);
    second.Condition.Flags = TQorEventCondition::kSwitchA;
    second.Condition.SwitchAId = 4;
    world.Build();
    TQorgEventItem& e = world.Event(1);
    // One frame sets the parallel script going. The scripter still counts as running afterwards,
    // which gives the page change something to stop.
    world.Frame();
    ASSERT_TRUE(e.Scripter().IsRunning());
    world.Event(2).Start();
    ASSERT_TRUE(world.Event(2).Started());

    world.SetSwitch(4, true);
    world.Events->RefreshAll();
    EXPECT_EQ(e.PageId(), 2);
    EXPECT_FALSE(e.Scripter().IsRunning()); // the parallel script of page 1 stopped
    EXPECT_TRUE(world.Event(2).Started());  // an event whose page stays keeps its start

    // The choice works in both directions: once page 2 no longer holds, the next refresh goes back
    // to page 1.
    world.SetSwitch(4, false);
    world.Events->RefreshAll();
    EXPECT_EQ(e.PageId(), 1);
}

TEST(TQorgEventItem, APageChangeClearsTheStart) {
    TEventWorld world;
    world.AddEvent(1, 2, 2);
    world.Page(1, 2).Condition.Flags = TQorEventCondition::kSwitchA;
    // Page 2 can start too, so a cleared start comes from the page change and not from an empty
    // script.
    world.Page(1, 2).Script = Script({kCount});
    world.Build();
    TQorgEventItem& e = world.Event(1);
    e.Start();
    ASSERT_TRUE(e.Started());
    ASSERT_TRUE(e.Paused());
    world.SetSwitch(1, true);
    world.Events->RefreshAll();
    EXPECT_FALSE(e.Started());
    // The pause must go along with the start. No script will run for the dropped start, so nothing
    // would end and release the event, and a paused event does not move.
    EXPECT_FALSE(e.Paused());
}

// An event that starts is marked both Started and Paused; its script is handed out later by
// TakeStarted. The turn toward the party happens for the button and touch triggers, unless the
// animation type locks the facing or spins the event.
TEST(TQorgEventItem, StartWaitsForTheInterpreterAndTurnsTowardTouchers) {
    const struct {
        const char* name;
        uint8_t trigger;
        uint8_t animation;
        bool emptyScript;
        bool erased;
        bool starts;
        int facing; // the party is to the right of the event, which looks down
    } cases[] = {
        {"action button", kTriggerActionButton, 0, false, false, true, kDirRight},
        {"party touch", kTriggerPartyTouch, 0, false, false, true, kDirRight},
        {"any touch", kTriggerAnyTouch, 0, false, false, true, kDirRight},
        {"autorun does not turn", kTriggerAutorun, 0, false, false, true, kDirDown},
        {"locked facing does not turn", kTriggerActionButton, 2, false, false, true, kDirDown},
        {"a spinner does not turn", kTriggerActionButton, kAnimationSpin, false, false, true,
         kDirDown},
        {"empty script", kTriggerActionButton, 0, true, false, false, kDirDown},
        {"erased", kTriggerActionButton, 0, false, true, false, kDirDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEventWorld world;
        TQorEventPageItem& page = world.AddEvent(1, 2, 2).Pages.ItemById(1);
        page.Trigger = c.trigger;
        page.AnimationType = c.animation;
        if (c.emptyScript) {
            page.Script = Script({});
        }
        // From the event at (2, 2) the party is 4 tiles to the right and 1 down. The larger
        // distance decides, so a turning event looks right.
        world.Party = {6, 3};
        world.Build();
        TQorgEventItem& e = world.Event(1);
        // Erasing means clearing the active flag; the item stays in the list but refuses to start.
        e.SetActive(!c.erased);
        e.Start();
        EXPECT_EQ(e.Started(), c.starts);
        EXPECT_EQ(e.Paused(), c.starts);
        EXPECT_EQ(e.Facing(), c.facing);
        EXPECT_EQ(e.Direction(), kDirDown); // only the facing turns
    }
}

// An event below or above the characters is touched on its own tile, one in the character layer on
// the tile it looks at. A foreground event or a forced party route blocks both, and of the
// triggers tried here kTriggerAnyTouch reacts while kTriggerPartyTouch does not.
TEST(TQorgEventItem, TouchesThePartyOnItsTileOrAhead) {
    const struct {
        const char* name;
        uint8_t trigger, layer;
        TPoint party;
        bool foreground, partyForced;
        bool starts;
    } cases[] = {
        {"below, party on the tile", kTriggerAnyTouch, kLayerBelow, {3, 3}, false, false, true},
        {"above, party on the tile", kTriggerAnyTouch, kLayerAbove, {3, 3}, false, false, true},
        {"party touch only", kTriggerPartyTouch, kLayerBelow, {3, 3}, false, false, false},
        {"party elsewhere", kTriggerAnyTouch, kLayerBelow, {3, 4}, false, false, false},
        {"a foreground event runs", kTriggerAnyTouch, kLayerBelow, {3, 3}, true, false, false},
        {"the party runs a route", kTriggerAnyTouch, kLayerBelow, {3, 3}, false, true, false},
        // In the character layer only the tile ahead counts (the event looks down).
        {"same layer, party on the tile",
         kTriggerAnyTouch,
         kLayerSame,
         {3, 3},
         false,
         false,
         false},
        {"same layer, party ahead", kTriggerAnyTouch, kLayerSame, {3, 4}, false, false, true},
        {"same layer, party behind", kTriggerAnyTouch, kLayerSame, {3, 2}, false, false, false},
        {"same layer, party ahead, foreground",
         kTriggerAnyTouch,
         kLayerSame,
         {3, 4},
         true,
         false,
         false},
        {"below, party ahead", kTriggerAnyTouch, kLayerBelow, {3, 4}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEventWorld world;
        TQorEventPageItem& page = world.AddEvent(1, 3, 3).Pages.ItemById(1);
        page.Trigger = c.trigger;
        page.Layer = c.layer;
        world.Party = c.party;
        world.Foreground = c.foreground;
        world.PartyForced = c.partyForced;
        world.Build();
        TQorgEventItem& e = world.Event(1);
        // A marker value: a touch that starts the event resets the count to 0, while a refused one
        // must leave the 5 alone.
        e.SetStopCount(5);
        // Both checks run in every case, so a row also proves that the check for the other kind of
        // layer stays silent.
        e.CheckTouchHere();
        e.CheckTouchAhead();
        EXPECT_EQ(e.Started(), c.starts);
        EXPECT_EQ(e.StopCount(), c.starts ? 0 : 5);
        EXPECT_FALSE(e.ByActionKey());
    }
}

TEST(TQorgEventItem, ABlockedStepTowardThePartyStartsTheEvent) {
    TEventWorld world;
    TQorEventPageItem& page = world.AddEvent(1, 3, 3).Pages.ItemById(1);
    page.Trigger = kTriggerAnyTouch;
    page.Layer = kLayerSame;
    // The party's tile does not block by itself in this world, so it needs a wall as well to make
    // the step fail.
    world.Party = {4, 3};
    world.Walls.insert({4, 3}); // the party's tile is where the step is refused
    world.Build();
    TQorgEventItem& e = world.Event(1);
    // Set beforehand to show that a start by touch clears a leftover action-key mark.
    e.SetByActionKey(true);
    e.Move(kDirRight);
    EXPECT_FALSE(e.Moving());
    EXPECT_TRUE(e.Started());
    EXPECT_FALSE(e.ByActionKey());

    TEventWorld open; // a step that succeeds touches nothing
    TQorEventPageItem& openPage = open.AddEvent(1, 3, 3).Pages.ItemById(1);
    openPage.Trigger = kTriggerAnyTouch;
    openPage.Layer = kLayerSame;
    // After the step the event stands on (4, 3), right beside the party and looking at it. It
    // still must not start, since only a refused step counts as a touch.
    open.Party = {5, 3};
    open.Build();
    open.Event(1).Move(kDirRight);
    EXPECT_TRUE(open.Event(1).Moving());
    EXPECT_FALSE(open.Event(1).Started());
}

TEST(TQorgEventItem, AutorunStartsWhenIdleAndOnlyWithAScript) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty script" : "script");
        TEventWorld world;
        TQorEventPageItem& page = world.AddEvent(1, 3, 3).Pages.ItemById(1);
        page.Trigger = kTriggerAutorun;
        if (empty) {
            page.Script = Script({});
        }
        world.Build();
        // Nothing here calls Start; the event's own update during the frame does.
        world.Frame();
        EXPECT_EQ(world.Event(1).Started(), !empty);
        EXPECT_EQ(world.Events->AnyStarted(), !empty);
    }
}

TEST(TQorgEventItem, AParallelPageRunsOncePerFrame) {
    TEventWorld world;
    world.AddEvent(1, 3, 3).Pages.ItemById(1).Trigger = kTriggerParallel;
    world.AddEvent(2, 5, 5); // an action-button page does not run by itself
    world.Build();
    TQorgEventItem& e = world.Event(1);
    // The update marks the event as processed, so the extra call below does nothing. The next
    // Frame clears the mark and the count goes from 1 to 2.
    world.Frame();
    e.Update(); // a second update in the same frame, as a step test of another character does
    EXPECT_EQ(world.Counted(), 1);
    world.Frame();
    EXPECT_EQ(world.Counted(), 2);
    // A parallel page runs in the event's own scripter and never asks for a start, so TakeStarted
    // has nothing to hand out for it.
    EXPECT_FALSE(e.Started());
    EXPECT_EQ(e.Scripter().TopFrame()->FEventId, 1);
}

TEST(TQorgEventItem, AParallelScriptThatChangesItsOwnPageStopsAtOnce) {
    TEventWorld world;
    TQorEventPageItem& first = world.AddEvent(1, 3, 3).Pages.ItemById(1);
    first.Trigger = kTriggerParallel;
    first.Script = Script({kSetSwitch, kCount});
    first.Script.Line(0).Params = {6, 1};
    TQorEventPageItem& second = world.Page(1, 2);
    second.Condition.Flags = TQorEventCondition::kSwitchA;
    second.Condition.SwitchAId = 6;
    world.Build();
    world.Frame();
    TQorgEventItem& e = world.Event(1);
    EXPECT_EQ(e.PageId(), 2);
    // Page 2 keeps its default trigger, which is not parallel, so nothing starts the scripter
    // again.
    EXPECT_FALSE(e.Scripter().IsRunning());
    EXPECT_EQ(world.Counted(), 0); // the rest of the old page's script never ran
}

TEST(TQorgEventItem, MovesByItsMoveType) {
    // A fixed seed makes any random draw the same on every run.
    SetRandomSeed(12345);
    {
        SCOPED_TRACE("up and down");
        TEventWorld world;
        TQorEventPageItem& page = world.AddEvent(1, 3, 3).Pages.ItemById(1);
        page.MoveType = kMoveTypeUpDown;
        page.MoveFrequency = 8; // no pause between steps
        // The page looks right, so a step down can only come from the move type.
        page.Direction = kDirRight;
        world.Build();
        world.Frame();
        TQorgEventItem& e = world.Event(1);
        EXPECT_EQ(e.Direction(), kDirDown);
        // The tile changes as soon as the step begins, while Moving() stays true until the step is
        // finished.
        EXPECT_EQ(e.Y(), 4);
        EXPECT_TRUE(e.Moving());
    }
    {
        SCOPED_TRACE("own route");
        TEventWorld world;
        TQorEventPageItem& page = world.AddEvent(1, 3, 3).Pages.ItemById(1);
        page.MoveType = kMoveTypeRoute;
        page.MoveFrequency = 8;
        page.MoveRoute.Commands = {{.Code = kMoveLeft}, {.Code = kMoveUp}};
        world.Build();
        world.Frame();
        TQorgEventItem& e = world.Event(1);
        EXPECT_EQ(e.X(), 2);
        // One command was carried out, and the index now names the next one, kMoveUp.
        EXPECT_EQ(e.PageRouteIndex(), 1);
    }
    {
        SCOPED_TRACE("fixed and paused events stand");
        TEventWorld world;
        world.AddEvent(1, 3, 3).Pages.ItemById(1).MoveFrequency = 8;
        TQorEventPageItem& paused = world.AddEvent(2, 6, 6).Pages.ItemById(1);
        paused.MoveType = kMoveTypeUpDown;
        paused.MoveFrequency = 8;
        world.Build();
        // Starting pauses event 2, which would otherwise step down in this frame as the mover
        // above does.
        world.Event(2).Start();
        world.Frame();
        EXPECT_FALSE(world.Event(1).Moving());
        EXPECT_FALSE(world.Event(2).Moving());
    }
}

TEST(TQorgEventItem, ARandomMoverThatDrawsAPauseWaitsPartOfIt) {
    // The seeds whose first draw of ten is 8 or 9: the event stands and waits a random part of
    // its pause (the second draw).
    int pauses = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SetRandomSeed(seed);
        // Looks ahead at the draw this seed will give UpdateIdle. Values 0 to 7 lead to something
        // other than a pause, and those seeds are skipped below.
        const int first = Random(10);
        TEventWorld world;
        TQorEventPageItem& page = world.AddEvent(1, 5, 5).Pages.ItemById(1);
        page.MoveType = kMoveTypeRandom;
        world.Build(); // draws the pause length
        TQorgEventItem& e = world.Event(1);
        const int32_t max = e.MaxStopCount();
        // Puts the count at its limit, so the pause is over and the event has to decide what to do
        // now.
        e.SetStopCount(max);
        // Replays the two draws in the order UpdateIdle makes them, ten first and then the pause
        // length, to learn the expected wait. The seed is set again afterwards so that the event
        // draws the same numbers; another draw in between would break the match.
        SetRandomSeed(seed);
        Random(10);
        const int32_t wait = Random(max);
        SetRandomSeed(seed);
        e.UpdateIdle();
        if (first >= 8) {
            SCOPED_TRACE(testing::Message() << "seed " << seed);
            ++pauses;
            EXPECT_FALSE(e.Moving());
            EXPECT_EQ(e.StopCount(), wait);
        }
    }
    // Without this the test would pass even if none of the 40 seeds led to a pause.
    EXPECT_GT(pauses, 0);
}

TEST(TQorgEvent, TakeStartedHandsEventsToTheInterpreterInOrder) {
    TEventWorld world;
    world.AddEvent(1, 1, 1);
    world.AddEvent(2, 2, 2);
    world.AddEvent(3, 3, 3);
    world.Build();
    EXPECT_FALSE(world.Events->TakeStarted().has_value());
    // Event 3 starts first, yet event 2 is taken first: the list order decides, not the order of
    // the starts.
    world.Event(3).Start();
    world.Event(2).Start();
    world.Event(2).SetByActionKey(true);
    world.Event(3).SetActive(false); // erased after it started

    const auto first = world.Events->TakeStarted();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->Id, 2);
    EXPECT_TRUE(first->ByActionKey);
    EXPECT_EQ(first->Script, &world.Records.ItemById(2).Pages.ItemById(1).Script);
    // Taking an event clears its start, so it is handed out once, but leaves the pause to whoever
    // runs the script.
    EXPECT_FALSE(world.Event(2).Started());
    EXPECT_TRUE(world.Event(2).Paused()); // it waits until its script ends

    const auto second = world.Events->TakeStarted();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->Id, 3);
    // An erased event is still taken, so its start does not linger, but it comes without a script.
    // The caller has to check the pointer.
    EXPECT_EQ(second->Script, nullptr);
    EXPECT_FALSE(world.Events->TakeStarted().has_value());

    // The runner must report the end of the script, as this is what lets the event move again.
    world.Event(2).ScriptEnded();
    EXPECT_FALSE(world.Event(2).Paused());
}

TEST(TQorgEvent, MissingEventsRaiseTheEventMessage) {
    TEventWorld world;
    world.AddEvent(1, 1, 1);
    world.AddEvent(4, 2, 2);
    world.Build();
    // Runs f and compares the exact message, so that a missing event and a missing page cannot be
    // mixed up.
    const auto raises = [](const std::function<void()>& f, const char* message) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), message);
        }
    };
    raises([&] { world.Events->Find(2); }, kMsgInvalidEvent);
    // Find takes an id and ItemAt a position. With events 1 and 4 the valid positions are 0 and 1,
    // so 2 is one past the end.
    raises([&] { world.Events->ItemAt(2); }, kMsgInvalidEvent);
    raises([&] { world.Events->ItemAt(-1); }, kMsgInvalidEvent);
    raises([&] { world.Events->PageScript(3, 1); }, kMsgInvalidEvent);
    // Event 4 exists but has only page 1, which gives the page message instead of the event one.
    raises([&] { world.Events->PageScript(4, 2); }, kMsgInvalidEventPage);
    // Lookup is the variant for callers that expect gaps: it answers null where Find raises.
    EXPECT_EQ(world.Events->Lookup(2), nullptr);
    EXPECT_EQ(&world.Events->PageScript(4, 1), &world.Records.ItemById(4).Pages.ItemById(1).Script);
    // A list entry that the map does not hold (a save of another version of the map).
    raises([&] { world.Events->FindOrAdd(9); }, kMsgInvalidEvent);
    // The refused entry must not leave a half-made event behind.
    EXPECT_EQ(world.Events->Count(), 2);
}

// The sheet is needed as soon as a page is applied, so a bad name surfaces in Build and not later
// when the event is drawn.
TEST(TQorgEvent, APageWithAMissingCharacterSheetRaises) {
    TEventWorld world;
    world.AddEvent(1, 1, 1).Pages.ItemById(1).CharSetName = "NoSuchSheet";
    EXPECT_THROW(world.Build(), std::runtime_error);
}

TEST(TQorgEvent, InfoShowsTheMapWhereEventsStand) {
    const struct {
        const char* name;
        int32_t charIndex;
        uint8_t layer;
        bool noPage;
        // The values are Id, X, Y, Through, BelowCharacters, TileGraphic and TileIndex. Chip 500
        // is cut down to 143, and chip -1 means no tile graphic, with index 0.
        TMapEventInfo info;
    } cases[] = {
        {"tile graphic below", 5, kLayerBelow, false, {1, 3, 4, false, true, true, 5}},
        {"same layer", 5, kLayerSame, false, {1, 3, 4, false, false, true, 5}},
        {"chip past the table", 500, kLayerBelow, false, {1, 3, 4, false, true, true, 143}},
        {"negative chip", -1, kLayerBelow, false, {1, 3, 4, false, true, false, 0}},
        {"no page", 5, kLayerBelow, true, {1, 3, 4, true, false, true, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEventWorld world;
        TQorEventPageItem& page = world.AddEvent(1, 3, 4).Pages.ItemById(1);
        page.CharIndex = c.charIndex;
        page.Layer = c.layer;
        if (c.noPage) {
            // Switch 1 is off, so no page holds: the event is then passable and not counted as
            // below the characters, whatever layer the page names.
            page.Condition.Flags = TQorEventCondition::kSwitchA;
        }
        world.Build();
        const TMapEventInfo info = world.Events->Info(0);
        EXPECT_EQ(info.Id, c.info.Id);
        EXPECT_EQ(info.X, c.info.X);
        EXPECT_EQ(info.Y, c.info.Y);
        EXPECT_EQ(info.Through, c.info.Through);
        EXPECT_EQ(info.BelowCharacters, c.info.BelowCharacters);
        // Without a page the two tile fields are left unchecked, and the last two values of that
        // row are not read.
        if (!c.noPage) {
            EXPECT_EQ(info.TileGraphic, c.info.TileGraphic);
            EXPECT_EQ(info.TileIndex, c.info.TileIndex);
        }
    }
}

// The chunk ids of one record's bytes, in order.
std::vector<int32_t> ChunkIds(std::span<const uint8_t> bytes) {
    TCatalogReader reader(bytes, "test");
    std::vector<int32_t> ids;
    // A record is a run of id, length and that many bytes, closed by id 0. For example id 101,
    // length 1, one byte and then 0 gives {101}. Skipping the bytes keeps ids nested inside a
    // chunk out of the result.
    for (int32_t id = reader.ReadCompressedInteger(); id != 0;
         id = reader.ReadCompressedInteger()) {
        ids.push_back(id);
        reader.ReadBytes(static_cast<size_t>(reader.ReadCompressedInteger()));
    }
    return ids;
}

// Brings two events into a state their pages alone would not give, saves them, and loads them into
// a second list built from the same records.
TEST(TQorgEvent, SavedEventsComeBackAsTheyWere) {
    TEventWorld world;
    TQorEventPageItem& parallel = world.AddEvent(1, 3, 3).Pages.ItemById(1);
    parallel.Trigger = kTriggerParallel;
    parallel.Script = Script({kCount, kYield, kCount});
    TQorEventPageItem& walker = world.AddEvent(2, 5, 5).Pages.ItemById(1);
    walker.MoveType = kMoveTypeRoute;
    walker.MoveFrequency = 8;
    walker.MoveRoute.Commands = {{.Code = kMoveLeft}, {.Code = kMoveUp}, {.Code = kMoveRight}};
    world.Build();
    world.Frame(); // event 1 waits after its first line; event 2 took its first route step
    TQorgEventItem& waiting = world.Event(2);
    waiting.Start();
    waiting.SetByActionKey(true);
    waiting.SetDirection(kDirUp); // as a command would, unlike the page
    ASSERT_EQ(world.Counted(), 1);
    ASSERT_EQ(waiting.PageRouteIndex(), 1);

    TCatalogWriter writer;
    world.Events->SaveToStream(writer);

    // Writes event 2 alone, so its chunk ids lie at the top level where ChunkIds can see them. The
    // check asks only that these ids are present, not in what order or what else there is.
    TCatalogWriter one;
    waiting.SaveToStream(one);
    const std::vector<int32_t> ids = ChunkIds(one.Bytes());
    for (const int32_t id : {101, 102, 103, 108}) {
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "chunk " << id;
    }

    std::unique_ptr<TQorgEvent> loaded = world.MakeList();
    // The list is built from the map before loading, because loading an entry for an event that
    // the map does not hold raises an error.
    loaded->Rebuild(world.Records);
    TCatalogReader reader(writer.Bytes(), "save");
    loaded->LoadFromStream(reader);
    ASSERT_EQ(loaded->Count(), 2);
    const TQorgEventItem& back = loaded->Find(2);
    EXPECT_TRUE(back.Started());
    EXPECT_TRUE(back.ByActionKey());
    EXPECT_EQ(back.PageRouteIndex(), 1);
    // The page says otherwise, so the saved direction must win over the one Rebuild took from the
    // page.
    EXPECT_EQ(back.Direction(), kDirUp);
    // The step to the left before the save took the event from 5 to 4; the map record still says
    // 5.
    EXPECT_EQ(back.X(), 4);
    EXPECT_EQ(back.PageId(), 1);

    // The parallel script goes on from the line after its wait.
    TQorgEventItem& resumed = loaded->Find(1);
    ASSERT_TRUE(resumed.Scripter().IsRunning());
    EXPECT_EQ(resumed.Scripter().TopFrame()->FIp, 2);
    // Frame() goes through Events, the old list, so the loaded event is updated by hand, with its
    // flag cleared first so the update is not skipped.
    resumed.SetProcessed(false);
    resumed.Update();
    EXPECT_EQ(world.Counted(), 2);
}

} // namespace
