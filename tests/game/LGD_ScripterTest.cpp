/*
 * Runs small hand-written event scripts through the main, parallel and battle interpreters and
 * checks which lines ran, in which order and in which frame. A rig joins a command table, the game
 * system and a fake host. The trace command appends its parameter to a list that a test compares
 * with the expected path through the script. The fake hosts answer from plain fields, so a test
 * changes a window, a key or a route between two runs to see whether the script holds or goes on.
 * Interpreter state lives in a stack of frames, which is also what the save test stores and reads
 * back.
 */
#include "game/LGD_Scripter.h"

#include "data/DataBaseObj.h"
#include "data/LD_MonGroup.h"
#include "engine/AssetLookup.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"

#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace ScriptCode;

// Codes the tests give commands of their own (the real ones live in the command units).
constexpr int32_t kTrace = 10220;        // appends p0 to the trace
constexpr int32_t kBranchSwitch = 12010; // branch on switch p0
constexpr int32_t kStoreResult = 10730;  // the block's result at this indent becomes p0
constexpr int32_t kWaitMovesCmd = 11340; // waits for the forced routes

// Builds one script line. Parameters left out here are really absent from the line, and the
// interpreter reads them as 0, which several cases below depend on.
TQorEventScriptLine L(int32_t code, int32_t indent = 0, std::vector<int32_t> params = {}) {
    return {.Code = code, .Indent = indent, .Text = {}, .Params = std::move(params)};
}

// Adds no end line of its own. A script has to bring its kEnd, or running past its last line
// throws.
TQorEventScriptList Script(const std::vector<TQorEventScriptLine>& lines) {
    TQorEventScriptList script;
    for (const auto& line : lines) {
        script.Add(line);
    }
    return script;
}

// The field and battle hosts share these methods but have different base classes, so the base is a
// template parameter and one set of answers serves both. Tests set the public fields directly and
// read the logs and counters afterwards.
template <class TBase> class TFakeHostOf : public TBase {
public:
    TMessageWindowState MessageWindow() const override { return Window; }
    bool MessagePoolHasLines() const override { return PooledLines > 0; }
    bool InnQuestionPending() const override { return InnPending; }
    // Clears the question as well as counting it, so a second settling would mean the interpreter
    // asked without checking InnQuestionPending.
    void SettleInnQuestion() override {
        InnPending = false;
        ++InnSettled;
    }
    bool ForcedRoutesRunning() const override { return RoutesRunning; }
    // There are no characters here. What a test checks is which numbers were asked for.
    TQorgCharacter* Character(int32_t number) override {
        Asked.push_back(number);
        return nullptr;
    }
    bool EventActive(int32_t eventId) const override { return !Erased.contains(eventId); }
    void EventScriptEnded(int32_t eventId) override { Ended.push_back(eventId); }
    void RefreshEventPages() override { ++Refreshes; }
    // Throws on an unknown number instead of returning an empty script, so a call to a script that
    // does not exist cannot pass as one that did nothing. The reference points into the map and
    // stays valid while other entries are added.
    const TQorEventScriptList& CommonEventScript(int32_t id) override {
        const auto found = CommonEvents.find(id);
        if (found == CommonEvents.end()) {
            throw std::runtime_error(kMsgInvalidCommonEvent);
        }
        return found->second;
    }
    const TQorEventScriptList& EventPageScript(int32_t eventId, int32_t pageId) override {
        const auto found = Pages.find({eventId, pageId});
        if (found == Pages.end()) {
            throw std::runtime_error(kMsgInvalidEvent);
        }
        return found->second;
    }
    TButtons PressedButtons() const override { return Pressed; }
    TButtons HeldButtons() const override { return Held; }
    int HeldDirection() const override { return Direction; }
    // Drops only the fresh key presses; held keys stay. The counter shows how often the
    // interpreter cleared the input.
    void ClearInput() override {
        Pressed = 0;
        ++InputClears;
    }

    TMessageWindowState Window;
    int PooledLines = 0;
    bool InnPending = false;
    int InnSettled = 0;
    bool RoutesRunning = false;
    std::vector<int32_t> Asked;
    std::set<int32_t> Erased;
    std::vector<int32_t> Ended;
    int Refreshes = 0;
    std::map<int32_t, TQorEventScriptList> CommonEvents;
    std::map<std::pair<int32_t, int32_t>, TQorEventScriptList> Pages;
    TButtons Pressed = 0, Held = 0;
    int Direction = 0;
    int InputClears = 0;
};

class TFakeFieldHost : public TFakeHostOf<TFieldScriptHost> {
public:
    bool HaltKeyHeld() const override { return Halt; }
    void CloseMessageWindow() override { Window = {}; }
    void EndPartyRoute() override { ++PartyRoutesEnded; }
    // Shows the pooled lines at once and leaves the window open. Nothing in the fake closes it by
    // itself, so a test ends the message by assigning to Window.
    bool ShowPooledPage() override {
        PooledLines = 0;
        Window = {.Shown = true, .CloseStage = 0, .IsOpen = true};
        return true;
    }
    const TQorEventScriptList* AutorunScript() override { return Autorun; }
    // Hands out one started event per call, oldest first, and removes it. The empty result tells
    // the interpreter that no more are waiting.
    std::optional<TStartedEvent> TakeStartedEvent() override {
        if (Started.empty()) {
            return std::nullopt;
        }
        const TStartedEvent started = Started.front();
        Started.pop_front();
        return started;
    }
    bool VehicleTransition() const override { return Boarding; }

    bool Halt = false;
    int PartyRoutesEnded = 0;
    const TQorEventScriptList* Autorun = nullptr;
    std::deque<TStartedEvent> Started;
    bool Boarding = false;
};

class TFakeBattleHost : public TFakeHostOf<TBattleScriptHost> {
public:
    bool ShowPooledBattleLine() override {
        PooledLines = 0;
        Window = {.Shown = true, .CloseStage = 0, .IsOpen = true};
        return true;
    }
    bool AnyMonsterAlive() const override { return MonstersAlive; }
    void DisableBattleEvents() override { ++EventsDisabled; }
    // Returns the one troop for whatever number is asked, so tests fill in TroopItem and the troop
    // number does not matter.
    const TQorMonGroupItem& Troop(int32_t) const override { return TroopItem; }
    // With a at 0 the turn must equal b. Otherwise b is the first matching turn and a the distance
    // to the next: a 3 and b 1 match turns 1, 4 and 7. Testing for 0 first also keeps the
    // remainder from dividing by zero.
    bool PartyTurnMatches(int32_t a, int32_t b) const override {
        return a == 0 ? PartyTurns == b : PartyTurns >= b && PartyTurns % a == b % a;
    }
    int32_t PartyExhaustion() const override { return Exhaustion; }
    // No entry means no such enemy, which is different from one with 0 percent. The method for
    // actors works the same way.
    std::optional<int32_t> EnemyHpPercent(int32_t member) const override {
        const auto found = EnemyHp.find(member);
        return found == EnemyHp.end() ? std::nullopt : std::optional<int32_t>(found->second);
    }
    std::optional<int32_t> ActorHpPercent(int32_t actorId) const override {
        const auto found = ActorHp.find(actorId);
        return found == ActorHp.end() ? std::nullopt : std::optional<int32_t>(found->second);
    }
    // Both turn checks agree to everything, so a page refused for its turn was refused because the
    // acting unit is not the one it names.
    bool EnemyTurnMatches(int32_t, int32_t, int32_t) const override { return true; }
    bool ActorTurnMatches(int32_t, int32_t, int32_t) const override { return true; }
    int32_t ChosenCommand(int32_t actorId) const override {
        return actorId == CommandActor ? Command : 0;
    }

    bool MonstersAlive = true;
    int EventsDisabled = 0;
    TQorMonGroupItem TroopItem{1};
    int32_t PartyTurns = 0;
    int32_t Exhaustion = 0;
    std::map<int32_t, int32_t> EnemyHp, ActorHp;
    int32_t CommandActor = 0, Command = 0;
};

// A command table with the tests' commands on top of the machine's own.
struct TTableRig {
    TQorDataBase database;
    // Members are built in this order. The draw needs the platform, and the system takes the
    // database, assets, draw and audio, so each has to stand before its user.
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TAssetLookup assets{"/nonexistent-orv-assets/", std::string()};
    THarmonyAudio audio;
    TQorgSystem system{database, assets, draw, audio};
    TQorgCommandTable commands;
    std::vector<int32_t> trace;

    // Two of these handlers capture this rig, so it must stay where it was built. Registering a
    // code a second time replaces its handler, which several tests use to swap in their own.
    TTableRig() {
        commands.Register(
            kTrace, [this](TQorgBaseScripter&, TQorgScriptData&, const TQorEventScriptLine& line) {
                trace.push_back(line.Param(0));
                return true;
            });
        commands.Register(kBranchSwitch, [this](TQorgBaseScripter&, TQorgScriptData& frame,
                                                const TQorEventScriptLine& line) {
            TQorgBaseScripter::RunBranch(frame, line, system.GetSwitch(line.Param(0)) != 0);
            return true;
        });
        // Plays the part of a command such as a choice or a battle: it leaves a result at its own
        // indent, where the case lines that follow look for it.
        commands.Register(kStoreResult, [](TQorgBaseScripter&, TQorgScriptData& frame,
                                           const TQorEventScriptLine& line) {
            frame.LevelResult(line.Indent) = static_cast<uint8_t>(line.Param(0));
            return true;
        });
        commands.Register(kWaitMovesCmd,
                          [](TQorgBaseScripter& s, TQorgScriptData&, const TQorEventScriptLine&) {
                              s.FWaitMoves = true;
                              return true;
                          });
    }
};

// Both interpreters share one host and one system, so a window or key set in the host is seen by
// either. The table and the system belong to the base struct and exist before the interpreters
// that refer to them.
struct TFieldRig : TTableRig {
    TFakeFieldHost host;
    TQorgScripter main{commands, system, &host};
    TQorgRegularScripter parallel{commands, system, &host};
};

struct TBattleRig : TTableRig {
    TFakeBattleHost host;
    TQorgBattleScripter battle{commands, system, &host};
};

} // namespace

TEST(TQorgBaseScripter, SkipBlockStopsAtTheNextLineOfTheSameIndentButNeverPastTheEnd) {
    const struct {
        const char* name;
        std::vector<int32_t> indents; // of lines 0.., the last one is the end line
        int32_t from;                 // FIp, already past the line
        int32_t indent;               // the line's indent
        int32_t expected;
    } cases[] = {
        {"deeper lines are skipped", {0, 1, 1, 0, 0}, 1, 0, 3},
        {"the next line already matches", {0, 0, 0}, 1, 0, 1},
        {"shallower lines do not stop it", {1, 2, 0, 1, 0}, 1, 1, 3},
        {"an indent that never returns ends at the end line", {2, 3, 3, 0}, 1, 2, 3},
        {"at the end line it stays", {0, 1}, 1, 5, 1},
        {"a negative pointer starts at the top", {1, 0, 0}, -4, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQorgScriptData frame;
        // Emptied first so that the line numbers in the table are those of the lines added here.
        frame.FScript.Clear();
        for (const int32_t indent : c.indents) {
            frame.FScript.Add(L(kTrace, indent));
        }
        frame.FIp = c.from;
        TQorgBaseScripter::SkipBlock(frame, L(kBranchSwitch, c.indent));
        EXPECT_EQ(frame.FIp, c.expected);
    }
}

// Case lines compare the result stored at their indent with their own number. In the choice script
// the result is 1: case 0 is skipped, case 1 runs and traces 11, case 2 is skipped and 99 follows.
// A case that runs uses the result up, which is why a second case with the same number does not
// run as well.
TEST(TQorgBaseScripter, BlocksRunOnlyTheCaseTheirResultSelects) {
    const int32_t kBlockEnd = 22011; // a line that only closes a block
    const struct {
        const char* name;
        bool switchOn;
        std::vector<TQorEventScriptLine> lines;
        std::vector<int32_t> trace;
    } cases[] = {
        {"a true branch skips its else",
         true,
         {L(kBranchSwitch, 0, {1}), L(kTrace, 1, {1}), L(kElseCase, 0), L(kTrace, 1, {2}),
          L(kBlockEnd, 0), L(kTrace, 0, {3}), L(kEnd)},
         {1, 3}},
        {"a false branch runs its else",
         false,
         {L(kBranchSwitch, 0, {1}), L(kTrace, 1, {1}), L(kElseCase, 0), L(kTrace, 1, {2}),
          L(kBlockEnd, 0), L(kTrace, 0, {3}), L(kEnd)},
         {2, 3}},
        {"a false branch without else goes to the block end",
         false,
         {L(kBranchSwitch, 0, {1}), L(kTrace, 1, {1}), L(kTrace, 1, {2}), L(kBlockEnd, 0),
          L(kTrace, 0, {3}), L(kEnd)},
         {3}},
        {"nested: a false inner branch inside a true outer one",
         true,
         {L(kBranchSwitch, 0, {1}), L(kBranchSwitch, 1, {2}), L(kTrace, 2, {1}), L(kBlockEnd, 1),
          L(kTrace, 1, {2}), L(kElseCase, 0), L(kTrace, 1, {3}), L(kBlockEnd, 0), L(kEnd)},
         {2}},
        {"choices run the chosen case only",
         false,
         {L(kStoreResult, 0, {1}), L(kChoiceCase, 0, {0}), L(kTrace, 1, {10}),
          L(kChoiceCase, 0, {1}), L(kTrace, 1, {11}), L(kChoiceCase, 0, {2}), L(kTrace, 1, {12}),
          L(kBlockEnd, 0), L(kTrace, 0, {99}), L(kEnd)},
         {11, 99}},
        {"two cases with the same number: only the first runs",
         false,
         {L(kStoreResult, 0, {1}), L(kChoiceCase, 0, {1}), L(kTrace, 1, {1}),
          L(kChoiceCase, 0, {1}), L(kTrace, 1, {2}), L(kBlockEnd, 0), L(kEnd)},
         {1}},
        {"battle cases at a deeper indent",
         false,
         {L(kTrace, 0, {0}), L(kStoreResult, 1, {2}), L(kVictoryCase, 1), L(kTrace, 2, {1}),
          L(kEscapeCase, 1), L(kTrace, 2, {2}), L(kDefeatCase, 1), L(kTrace, 2, {3}),
          L(kBlockEnd, 1), L(kEnd)},
         {0, 3}},
        {"an else without its branch reads result 0 and is skipped",
         false,
         {L(kElseCase, 0), L(kTrace, 1, {1}), L(kBlockEnd, 0), L(kTrace, 0, {2}), L(kEnd)},
         {2}},
        {"an indent that never returns ends the script at its end line",
         false,
         {L(kBranchSwitch, 2, {1}), L(kTrace, 3, {1}), L(kTrace, 3, {2}), L(kEnd, 0)},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFieldRig rig;
        // Only switch 1 is set. Switch 2 stays off, which makes the inner branch of the nested
        // script false.
        rig.system.SetSwitch(1, c.switchOn ? 1 : 0);
        rig.main.Start(0, Script(c.lines));
        rig.main.RunMain();
        EXPECT_EQ(rig.trace, c.trace);
        // A script without waits must reach its end within a single RunMain.
        EXPECT_FALSE(rig.main.IsRunning());
    }
}

// Jumps, breaks and loop ends work by searching the script. A label is found by its number and the
// first match wins, so the jump to label 7 traces 2 and then 3. A break looks for the next loop
// end whatever its indent, as the loop end at indent 3 shows.
TEST(TQorgBaseScripter, LoopsLabelsAndBreaksMoveThePointer) {
    const struct {
        const char* name;
        std::vector<TQorEventScriptLine> lines;
        std::vector<int32_t> trace;
    } cases[] = {
        {"a loop repeats until its break",
         {L(kLoop, 0), L(kTrace, 1, {1}), L(kBranchSwitch, 1, {1}), L(kBreakLoop, 2), L(22011, 1),
          L(kLoopEnd, 0), L(kTrace, 0, {2}), L(kEnd)},
         {1, 1, 2}}, // the switch is turned on by the second pass (below)
        {"a jump goes after the first label with its number",
         {L(kJumpToLabel, 0, {7}), L(kTrace, 0, {1}), L(kLabel, 0, {7}), L(kTrace, 0, {2}),
          L(kLabel, 0, {7}), L(kTrace, 0, {3}), L(kEnd)},
         {2, 3}},
        {"a jump to a missing label does nothing",
         {L(kJumpToLabel, 0, {8}), L(kTrace, 0, {1}), L(kLabel, 0, {7}), L(kEnd)},
         {1}},
        {"a break outside a loop goes past the next loop end of the script",
         {L(kBreakLoop, 0), L(kTrace, 0, {1}), L(kLoopEnd, 3), L(kTrace, 0, {2}), L(kEnd)},
         {2}},
        {"a break without any loop end stops at the end line",
         {L(kBreakLoop, 0), L(kTrace, 0, {1}), L(kEnd), L(kTrace, 0, {2}), L(kEnd)},
         {}},
        {"a loop end without its start goes on",
         {L(kTrace, 0, {1}), L(kLoopEnd, 0), L(kTrace, 0, {2}), L(kEnd)},
         {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFieldRig rig;
        // Turns switch 1 on once the trace holds two entries, to end the loop case.
        rig.commands.Register(
            kTrace, [&rig](TQorgBaseScripter&, TQorgScriptData&, const TQorEventScriptLine& line) {
                rig.trace.push_back(line.Param(0));
                rig.system.SetSwitch(1, rig.trace.size() >= 2 ? 1 : 0);
                return true;
            });
        rig.main.Start(0, Script(c.lines));
        rig.main.RunMain();
        EXPECT_EQ(rig.trace, c.trace);
        EXPECT_FALSE(rig.main.IsRunning());
    }
}

// Covers a removed handler and codes outside the table on both sides. None of them may stop the
// script, or the last trace of 2 would be missing.
TEST(TQorgBaseScripter, CodesWithoutACommandAreSkipped) {
    TFieldRig rig;
    rig.commands.Register(kTrace, {}); // an empty command removes the handler
    rig.commands.Register(kBranchSwitch, [&rig](TQorgBaseScripter&, TQorgScriptData&,
                                                const TQorEventScriptLine& line) {
        rig.trace.push_back(line.Param(0));
        return true;
    });
    rig.main.Start(0, Script({L(kTrace, 0, {1}), L(30000), L(-5), L(99999), L(12410),
                              L(kBranchSwitch, 0, {2}), L(kEnd)}));
    rig.main.RunMain();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{2}));
    EXPECT_FALSE(rig.main.IsRunning());

    // The machine's own commands cannot be replaced or removed, and kCodeLimit itself is already
    // outside the codes a handler may use.
    EXPECT_THROW(rig.commands.Register(kEnd, {}), std::runtime_error);
    EXPECT_THROW(rig.commands.Register(TQorgCommandTable::kCodeLimit, {}), std::runtime_error);
}

TEST(TQorgBaseScripter, AScriptWithoutItsEndLineIsAnInternalError) {
    TFieldRig rig;
    rig.main.Start(0, Script({L(kTrace, 0, {1})}));
    try {
        rig.main.RunMain();
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below does not catch it.
        FAIL() << "ran off the script";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kAssertScripter);
    }
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1}));
}

TEST(TQorgBaseScripter, ARunStopsAfterTheStepBudget) {
    // A loop without waits: each pass is two lines (the trace and the loop end).
    const auto script = Script({L(kLoop, 0), L(kTrace, 1, {1}), L(kLoopEnd, 0), L(kEnd)});
    TFieldRig rig;
    rig.main.Start(0, script);
    rig.main.RunMain();
    // The loop line itself runs only once. With a budget of 10, say, the first run would take the
    // loop line, five traces and four loop ends. The second would begin with a loop end and trace
    // five times again, which is the full budget in traces after two runs.
    EXPECT_EQ(rig.trace.size(), size_t{kScriptStepBudget / 2});
    rig.main.RunMain();
    EXPECT_EQ(rig.trace.size(), size_t{kScriptStepBudget});
    // Running out of steps only pauses the script; the next run goes on from the same place.
    EXPECT_TRUE(rig.main.IsRunning());

    // The parallel interpreter keeps the same limit for one pass.
    rig.trace.clear();
    rig.parallel.Start(0, script);
    rig.parallel.RunParallel();
    EXPECT_EQ(rig.trace.size(), size_t{kScriptStepBudget / 2});
}

TEST(TQorgBaseScripter, CallsReturnToTheCallerAndStopAtTheLimit) {
    TFieldRig rig;
    // The first parameter of a call says how to find the script: 0 names a common event, 1 a map
    // event and its page, and 2 takes event and page from variables. The -1 after kEndEvent must
    // not appear, as that command ends the called frame there.
    rig.host.CommonEvents[3] = Script({L(kTrace, 0, {2}), L(kEnd)});
    rig.host.Pages[{7, 2}] = Script({L(kTrace, 0, {3}), L(kEndEvent), L(kTrace, 0, {-1}), L(kEnd)});
    rig.system.SetVariable(5, 7);
    rig.system.SetVariable(6, 2);
    // The calls through the running event (10005) and through variables reach event 7, page 2.
    rig.main.Start(
        7, Script({L(kTrace, 0, {1}), L(kCallEvent, 0, {0, 3}),
                   L(kCallEvent, 0, {1, kCharacterThisEvent, 2}), L(kCallEvent, 0, {2, 5, 6}),
                   L(kCallCommonEventBattle, 0, {3}), L(kTrace, 0, {4}), L(kEnd)}));
    rig.main.RunMain();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1, 2, 3, 3, 2, 4}));
    EXPECT_FALSE(rig.main.IsRunning());
    // Only the last frame of the event let it go on.
    EXPECT_EQ(rig.host.Ended, (std::vector<int32_t>{7}));

    // An event that calls itself without end: refused once 1001 frames are on the stack.
    rig.host.CommonEvents[1] = Script({L(kCallEvent, 0, {0, 1}), L(kEnd)});
    rig.main.Start(0, rig.host.CommonEvents[1]);
    try {
        rig.main.RunMain();
        FAIL() << "no call limit";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgEventCallLimit);
    }
    EXPECT_EQ(rig.main.FrameCount(), kScriptCallLimit + 1);
    EXPECT_EQ(rig.main.Frame(kScriptCallLimit + 1).FIp, 1);
    EXPECT_THROW(rig.main.Frame(kScriptCallLimit + 2), std::runtime_error);

    // A call with its parameters missing reads them as 0: common event 0, which does not exist.
    rig.main.Start(0, Script({L(kCallEvent), L(kEnd)}));
    EXPECT_THROW(rig.main.RunMain(), std::runtime_error);
}

// Waits are given in tenths of a second at six frames each, so 5 becomes 30. A wait of 0 or less
// still gives up the rest of the current frame, which makes it last one.
TEST(TQorgBaseScripter, WaitsHoldTheScriptForTheirFrames) {
    const struct {
        const char* name;
        std::vector<int32_t> params;
        int frames; // RunMain calls after the first until the line after the wait runs
    } cases[] = {
        {"one tenth of a second is six frames", {1}, 6},
        {"a wait of 0 still costs a frame", {0}, 1},
        {"a wait without parameters reads 0", {}, 1},
        {"a negative wait is one frame", {-3}, 1},
        {"half a second", {5, 0}, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFieldRig rig;
        rig.main.Start(0, Script({L(kWait, 0, c.params), L(kTrace, 0, {1}), L(kEnd)}));
        rig.main.RunMain(); // frame N
        int frames = 0;
        // The limit of 100 turns a wait that never ends into a failed check instead of a hanging
        // test.
        while (rig.trace.empty() && frames < 100) {
            rig.main.RunMain();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(TQorgBaseScripter, KeyWaitsEndOnAnAcceptedKey) {
    TFieldRig rig;
    // Wait for any key: keys pressed before the wait do not count.
    rig.host.Pressed = ButtonBit(TButton::Decision);
    // The second parameter 1 makes this a wait for a key instead of a time. The key set above is
    // cleared when the wait begins, so the next run finds none and holds.
    rig.main.Start(0, Script({L(kWait, 0, {0, 1}), L(kTrace, 0, {1}), L(kEnd)}));
    rig.main.RunMain();
    EXPECT_TRUE(rig.main.FWaitAnyKey);
    EXPECT_EQ(rig.host.InputClears, 1);
    rig.main.RunMain();
    EXPECT_TRUE(rig.trace.empty());
    rig.host.Pressed = ButtonBit(TButton::Decision);
    rig.main.RunMain();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1}));

    // Key input with waiting and the time measure: variable 3 gets the key, 4 the tenths.
    rig.trace.clear();
    rig.host.Pressed = 0;
    // The line names variable 3, asks to wait, accepts decision and cancel but no directions, and
    // has the time measured into variable 4. Cancel gives key code 6. Fourteen frames at six to a
    // tenth give 2.
    rig.main.Start(
        0, Script({L(kKeyInput, 0, {3, 1, 0, 1, 1, 0, 0, 4, 1}), L(kTrace, 0, {2}), L(kEnd)}));
    for (int frame = 0; frame < 13; ++frame) {
        rig.main.RunMain();
    }
    EXPECT_TRUE(rig.trace.empty());
    EXPECT_EQ(rig.system.GetVariable(3), 0);
    rig.host.Pressed = ButtonBit(TButton::Cancel);
    rig.main.RunMain();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{2}));
    EXPECT_EQ(rig.system.GetVariable(3), 6);
    EXPECT_EQ(rig.system.GetVariable(4), 2); // 13 frames of waiting and the frame of the key
    // Storing variables can change which event pages apply, so the pages must be refreshed. How
    // often is left open.
    EXPECT_GE(rig.host.Refreshes, 1);

    // Waiting for moves holds until no forced route runs.
    rig.trace.clear();
    rig.host.RoutesRunning = true;
    rig.main.Start(0, Script({L(kWaitMovesCmd), L(kTrace, 0, {3}), L(kEnd)}));
    rig.main.RunMain();
    rig.main.RunMain();
    EXPECT_TRUE(rig.trace.empty());
    rig.host.RoutesRunning = false;
    rig.main.RunMain();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{3}));
}

// Parameters 2 to 6 accept directions, decision, cancel, digits and operators, and among these
// groups a later one beats an earlier one. A direction is halved, so 4 becomes 2, and digit 7
// becomes 10 + 7 = 17. A longer line lays them out differently: with ten parameters, number 5
// means shift and numbers 6 to 9 are the single arrows.
TEST(TQorgBaseScripter, KeyCodeTakesTheLastAcceptedGroup) {
    const struct {
        const char* name;
        std::vector<int32_t> params; // of a key input line without waiting
        TButtons held;
        int direction;
        int32_t expected;
    } cases[] = {
        {"held direction halved", {1, 0, 1}, ButtonBit(TButton::Left), 4, 2},
        {"no key", {1, 0, 1, 1, 1}, 0, 0, 0},
        {"decision beats directions", {1, 0, 1, 1}, ButtonBit(TButton::Decision), 8, 5},
        {"cancel not accepted", {1, 0, 0, 1, 0}, ButtonBit(TButton::Cancel), 0, 0},
        {"a digit", {1, 0, 0, 0, 0, 1, 0, 0, 0}, ButtonBit(TButton::Digit7), 0, 17},
        {"an operator", {1, 0, 0, 0, 0, 0, 1, 0, 0}, ButtonBit(TButton::Divide), 0, 23},
        {"ten parameters: shift",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0},
         ButtonBit(TButton::ShiftKey),
         0,
         7},
        {"single up wins at once",
         {1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1},
         ButtonBit(TButton::Up) | ButtonBit(TButton::Decision) | ButtonBit(TButton::Left),
         0,
         4},
        {"all four arrows become the directions group",
         {1, 0, 0, 0, 0, 0, 1, 1, 1, 1},
         ButtonBit(TButton::Right),
         6,
         3},
        {"a missing parameter accepts nothing", {1}, ButtonBit(TButton::Decision), 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFieldRig rig;
        // Without waiting, the command looks at the keys held down and not at fresh presses.
        rig.host.Held = c.held;
        rig.host.Direction = c.direction;
        // Starts from -1 so that a result of 0, meaning no accepted key, can be told from a
        // variable that was not written.
        rig.system.SetVariable(1, -1);
        rig.main.Start(0, Script({L(kKeyInput, 0, c.params), L(kEnd)}));
        rig.main.RunMain();
        EXPECT_EQ(rig.system.GetVariable(1), c.expected);
    }
}

TEST(TQorgBaseScripter, MessageLinesWaitForTheWindow) {
    TFieldRig rig;
    // The handler only puts a line into the pool. It is the interpreter that sees the pool filled,
    // opens the window and stops before the second message.
    rig.commands.Register(kShowMessage, [&rig](TQorgBaseScripter&, TQorgScriptData&,
                                               const TQorEventScriptLine& line) {
        rig.trace.push_back(line.Param(0));
        rig.host.PooledLines = 1;
        return true;
    });
    rig.main.Start(0, Script({L(kShowMessage, 0, {1}), L(kShowMessage, 0, {2}),
                              L(11010 /* erase screen */), L(kTrace, 0, {3}), L(kEnd)}));
    rig.system.EventMessage = true;
    rig.main.RunMain(); // the first message goes to the pool and opens the window
    EXPECT_FALSE(rig.system.EventMessage); // pooled lines are not an event's message
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1}));
    EXPECT_TRUE(rig.host.Window.Shown);
    EXPECT_TRUE(rig.main.FWaitMessage);
    rig.main.RunMain();
    EXPECT_EQ(rig.trace.size(), 1u);
    // Dismissed in this frame but still open: the next message takes the window over.
    rig.host.Window = {.Shown = true, .CloseStage = 1, .IsOpen = true};
    // A message line needs the window dismissed, not gone: at close stage 1 the second message may
    // already run.
    rig.main.RunMain();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1, 2}));
    // The screen command waits while the window is there at all, closing or not.
    rig.host.Window = {.Shown = true, .CloseStage = 3, .IsOpen = false};
    // The rig gives code 11010 no handler, yet the run waits at it. The rule for screen commands
    // goes by the line's code, before its command is looked up.
    rig.main.RunMain();
    EXPECT_EQ(rig.trace.size(), 2u);
    rig.host.Window = {};
    rig.main.RunMain();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1, 2, 3}));
}

// An idle interpreter first pushes the autorun script and then the started map event on top of it.
// Both are taken up even while another window is open; only the running of their lines is held
// back.
TEST(TQorgScripter, PicksUpAutorunAndStartedEventsWhenIdle) {
    TFieldRig rig;
    const auto common = Script({L(kTrace, 0, {1}), L(kEnd)});
    const auto page = Script({L(kTrace, 0, {2}), L(kEnd)});
    rig.host.Autorun = &common;
    rig.host.Started.push_back({.Id = 4, .ByActionKey = true, .Script = &page});
    rig.system.FaceName = "Hero"; // a starting script clears the message face
    // Another event's message is still open: the started scripts wait for it.
    rig.host.Window = {.Shown = true, .CloseStage = 0, .IsOpen = true};
    rig.main.RunMain();
    EXPECT_TRUE(rig.trace.empty());
    ASSERT_EQ(rig.main.FrameCount(), 2);
    EXPECT_EQ(rig.main.TopFrame()->FEventId, 4);
    EXPECT_TRUE(rig.system.FaceName.empty());
    EXPECT_TRUE(rig.main.TopFrame()->FByActionKey);
    // Removed so that the interpreter does not pick the same script up again once it is idle.
    rig.host.Autorun = nullptr;
    rig.host.Window = {};
    rig.main.RunMain();
    // The map event's frame is on top, so it runs first; its end lets event 4 go on.
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(rig.host.Ended, (std::vector<int32_t>{4}));
    EXPECT_FALSE(rig.main.IsRunning());

    // An inactive started event pushes nothing.
    rig.host.Started.push_back({.Id = 5, .ByActionKey = false, .Script = nullptr});
    rig.main.RunMain();
    EXPECT_FALSE(rig.main.IsRunning());
    EXPECT_TRUE(rig.host.Started.empty());
}

// With the halt key held, one RunMain ends one frame and the party's forced route with it. Two
// frames therefore need two runs, and the trace line waiting in the outer script is not reached.
TEST(TQorgScripter, HaltKeyEndsOneFramePerFrameAndVehiclesHoldTheScript) {
    TFieldRig rig;
    rig.host.CommonEvents[1] = Script({L(kWait, 0, {10}), L(kEnd)});
    rig.main.Start(0, Script({L(kCallEvent, 0, {0, 1}), L(kTrace, 0, {1}), L(kEnd)}));
    rig.main.RunMain();
    ASSERT_EQ(rig.main.FrameCount(), 2);
    rig.host.Halt = true;
    rig.main.RunMain(); // the wait counts down first
    // The called script waits 60 frames; setting the counter to 0 saves running through them.
    rig.main.FWaitFrames = 0;
    rig.main.RunMain();
    EXPECT_EQ(rig.main.FrameCount(), 1);
    rig.main.RunMain();
    EXPECT_FALSE(rig.main.IsRunning());
    EXPECT_EQ(rig.host.PartyRoutesEnded, 2);
    EXPECT_TRUE(rig.trace.empty());

    rig.host.Halt = false;
    // While the party is boarding or leaving a vehicle the script is only held, and it runs its
    // line once that is over.
    rig.host.Boarding = true;
    rig.main.Start(0, Script({L(kTrace, 0, {1}), L(kEnd)}));
    rig.main.RunMain();
    EXPECT_TRUE(rig.trace.empty());
    rig.host.Boarding = false;
    rig.main.RunMain();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1}));
}

// The command changes the scene while the script is running. The next line must stay for later,
// since it would otherwise act on the field in the middle of a battle.
TEST(TQorgScripter, AnotherSceneStopsTheRun) {
    TFieldRig rig;
    rig.commands.Register(
        kTrace, [&rig](TQorgBaseScripter&, TQorgScriptData&, const TQorEventScriptLine& line) {
            rig.trace.push_back(line.Param(0));
            rig.system.Scene = 2; // a battle was called
            return true;
        });
    rig.main.Start(0, Script({L(kTrace, 0, {1}), L(kTrace, 0, {2}), L(kEnd)}));
    rig.main.RunMain();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1}));
}

// A parallel script runs to its end line and is set back to the top, but waits for the next call
// before it starts over. Without that stop, a script with no wait would repeat within one frame
// until the step budget ran out.
TEST(TQorgRegularScripter, RunsOnePassPerFrameAndStartsOver) {
    TFieldRig rig;
    rig.parallel.Start(3, Script({L(kTrace, 0, {1}), L(kTrace, 0, {2}), L(kEnd)}));
    rig.parallel.RunParallel();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1, 2}));
    rig.parallel.RunParallel();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1, 2, 1, 2}));
    EXPECT_TRUE(rig.parallel.IsRunning());
    EXPECT_TRUE(rig.host.Ended.empty()); // the event is not let go: it keeps its script

    // The end-event command starts over as well; an erased event stops the run.
    rig.trace.clear();
    rig.commands.Register(
        12320, [&rig](TQorgBaseScripter&, TQorgScriptData& frame, const TQorEventScriptLine&) {
            rig.host.Erased.insert(frame.FEventId);
            return true;
        });
    rig.parallel.Start(3, Script({L(kTrace, 0, {1}), L(12320), L(kTrace, 0, {2}), L(kEnd)}));
    // The command marks event 3 as erased, and the run must notice before the next line, so 2 is
    // not traced.
    rig.parallel.RunParallel();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1}));

    // A called frame ends as on the field; the bottom one starts over.
    rig.trace.clear();
    rig.host.CommonEvents[2] = Script({L(kTrace, 0, {5}), L(kEndEvent), L(kEnd)});
    rig.parallel.Start(
        0, Script({L(kCallEvent, 0, {0, 2}), L(kEndEvent), L(kTrace, 0, {6}), L(kEnd)}));
    rig.parallel.RunParallel();
    rig.parallel.RunParallel();
    // Per call the common event traces 5 and is ended by kEndEvent. The same command in the bottom
    // frame then resets it, so 6 is out of reach and one frame is left.
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(rig.parallel.FrameCount(), 1);
}

TEST(TQorgRegularScripter, WaitsForItsMessageAndItsFrames) {
    TFieldRig rig;
    rig.parallel.Start(0, Script({L(kWait, 0, {1}), L(kTrace, 0, {1}), L(kEnd)}));
    int frames = 0;
    while (rig.trace.empty() && frames < 20) {
        rig.parallel.RunParallel();
        ++frames;
    }
    EXPECT_EQ(frames, 7); // frame N sets the wait, N + 6 goes on

    rig.trace.clear();
    // Set by hand to look at this wait alone. A window that is closing still counts as shown and
    // holds the script; when it has gone, the flag is cleared.
    rig.parallel.FWaitMessage = true;
    rig.host.Window = {.Shown = true, .CloseStage = 2, .IsOpen = false};
    rig.parallel.RunParallel();
    EXPECT_TRUE(rig.trace.empty());
    rig.host.Window = {};
    rig.parallel.RunParallel();
    EXPECT_FALSE(rig.parallel.FWaitMessage);
}

// Trigger 3 asks at the start of battle, 1 before an action and 2 after one, and a condition
// counts only at the moments it belongs to. The unit names who acts, with true for an actor and
// false for an enemy. Pages are tried from the lowest id, and the first whose conditions hold is
// started.
TEST(TQorgBattleScripter, StartsTheFirstTroopPageWhoseConditionsHold) {
    using T = TQorBattleEventTrigger;
    // The setter is a plain function pointer, which works because the lambdas in the table capture
    // nothing.
    struct TPage {
        int16_t flags;
        void (*set)(T&);
    };
    const auto none = [](T&) {};
    const struct {
        const char* name;
        std::vector<TPage> pages;
        int trigger;
        std::optional<TBattleEventUnit> unit;
        int32_t started; // page id, 0 none
    } cases[] = {
        {"enemy HP never at battle start", {{T::kEnemyHp, none}}, 3, std::nullopt, 0},
        {"enemy HP after an action", {{T::kEnemyHp, none}}, 2, TBattleEventUnit{true, 1}, 1},
        {"enemy HP is not a before-action condition",
         {{T::kEnemyHp, none}},
         1,
         TBattleEventUnit{true, 1},
         0},
        {"enemy HP out of range",
         {{T::kEnemyHp,
           [](T& t) {
               t.EnemyIndex = 2;
               t.EnemyHpMax = 40;
           }}},
         2,
         TBattleEventUnit{false, 2},
         0},
        {"a page without conditions never starts",
         {{0, none}, {T::kSwitchA, none}},
         3,
         std::nullopt,
         2},
        {"the lower id first", {{T::kSwitchA, none}, {T::kSwitchA, none}}, 3, std::nullopt, 1},
        {"switch B off", {{T::kSwitchB, [](T& t) { t.SwitchBId = 9; }}}, 3, std::nullopt, 0},
        {"variable below its value",
         {{T::kVariable, [](T& t) { t.VariableValue = 6; }}, {T::kVariable, none}},
         3,
         std::nullopt,
         2},
        {"party turn", {{T::kTurn, [](T& t) { t.TurnB = 3; }}}, 1, TBattleEventUnit{true, 1}, 1},
        {"the turn is not an after-action condition",
         {{T::kTurn, [](T& t) { t.TurnB = 3; }}},
         2,
         TBattleEventUnit{true, 1},
         0},
        {"fatigue range", {{T::kFatigue, [](T& t) { t.FatigueMin = 60; }}}, 3, std::nullopt, 0},
        {"actor turn of another unit",
         {{T::kActorTurn, [](T& t) { t.ActorTurnId = 2; }}},
         1,
         TBattleEventUnit{true, 1},
         0},
        {"enemy turn of that member",
         {{T::kEnemyTurn, [](T& t) { t.EnemyTurnIndex = 2; }}},
         1,
         TBattleEventUnit{false, 2},
         1},
        {"the actor's chosen command",
         {{T::kActorCommand, [](T& t) { t.CommandId = 2; }},
          {T::kActorCommand, [](T& t) { t.CommandId = 5; }}},
         1,
         TBattleEventUnit{true, 1},
         2},
        {"actor HP of an actor not in the party",
         {{T::kActorHp, [](T& t) { t.ActorId = 3; }}},
         2,
         TBattleEventUnit{true, 1},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBattleRig rig;
        // One battle state serves all the cases. Enemy 2 has 50 percent and so misses a maximum of
        // 40, variable 1 holds 5 and misses 6, a fatigue of 50 misses a minimum of 60, and actor 1
        // has chosen command 5.
        rig.system.SetSwitch(1, 1);
        rig.system.SetVariable(1, 5);
        rig.host.PartyTurns = 3;
        rig.host.Exhaustion = 50;
        rig.host.EnemyHp = {{0, 30}, {2, 50}};
        rig.host.ActorHp = {{1, 100}};
        rig.host.CommandActor = 1;
        rig.host.Command = 5;
        rig.host.TroopItem.Pages.Clear();
        int32_t id = 0;
        for (const TPage& p : c.pages) {
            auto& page = rig.host.TroopItem.Pages.FindOrAdd(++id);
            page.Trigger.Flags = p.flags;
            p.set(page.Trigger);
            page.Script = Script({L(kTrace, 0, {id}), L(kEnd)});
        }
        rig.battle.StartTroopPage(1, c.trigger, c.unit);
        EXPECT_EQ(rig.battle.IsRunning(), c.started != 0);
        // Only the page that was started may be marked; a page that was tried and refused must
        // stay free for a later moment.
        for (int32_t page = 1; page <= id; ++page) {
            EXPECT_EQ(rig.battle.PageStarted(page), page == c.started) << "page " << page;
        }
        rig.battle.RunBattle();
        // Each page traces its own id, so this shows that the script which ran belongs to the
        // marked page.
        EXPECT_EQ(rig.trace, c.started ? std::vector<int32_t>{c.started} : std::vector<int32_t>{});
    }
}

TEST(TQorgBattleScripter, APageRunsOnceUntilTheFlagsAreCleared) {
    TBattleRig rig;
    rig.system.SetSwitch(1, 1);
    rig.host.TroopItem.Pages.Clear();
    for (int32_t id = 1; id <= 2; ++id) {
        auto& page = rig.host.TroopItem.Pages.FindOrAdd(id);
        page.Trigger.Flags = TQorBattleEventTrigger::kSwitchA;
        page.Script = Script({L(kTrace, 0, {id}), L(kEnd)});
    }
    // The battle asks again while a page was started.
    for (int round = 0; round < 3; ++round) {
        rig.battle.StartTroopPage(1, 3, std::nullopt);
        rig.battle.RunBattle();
    }
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(rig.host.InputClears, 2); // a battle frame's end drops the pressed keys
    rig.battle.ClearPageFlags();
    rig.battle.StartTroopPage(1, 3, std::nullopt);
    rig.battle.RunBattle();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1, 2, 1}));
}

// With no monster left alive the script is kept but none of its lines run, so the interpreter
// still reports that it is running.
TEST(TQorgBattleScripter, RunsNothingWithoutLivingMonstersAndReportsWaits) {
    TBattleRig rig;
    rig.host.MonstersAlive = false;
    rig.battle.Start(0, Script({L(kTrace, 0, {1}), L(kWait, 0, {1}), L(kEnd)}));
    rig.battle.RunBattle();
    EXPECT_TRUE(rig.trace.empty());
    EXPECT_TRUE(rig.battle.IsRunning());

    rig.host.MonstersAlive = true;
    rig.host.Window = {.Shown = true, .CloseStage = 0, .IsOpen = true};
    // This handler puts nothing into the pool, so the only pooled line is the one set by hand
    // further down.
    rig.commands.Register(kShowMessage, [](TQorgBaseScripter&, TQorgScriptData&,
                                           const TQorEventScriptLine&) { return true; });
    rig.battle.Start(0, Script({L(kShowMessage), L(kTrace, 0, {1}), L(kEnd)}));
    rig.battle.RunBattle(); // the message line waits for the window: the battle stops its events
    EXPECT_EQ(rig.host.EventsDisabled, 1);
    EXPECT_TRUE(rig.trace.empty());

    // Pooled lines open the battle's line window and the script waits for it.
    rig.host.Window = {};
    // Pooled lines are looked at before the script goes on. The window opens for them, and the
    // message line has to wait a second time, now for the script's own text.
    rig.host.PooledLines = 1;
    rig.battle.RunBattle();
    EXPECT_TRUE(rig.battle.FWaitMessage);
    EXPECT_TRUE(rig.trace.empty());
    rig.host.Window = {};
    rig.battle.RunBattle();
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1}));
}

// Saves in the middle of a called script, with two frames on the stack and a wait running, so that
// the loaded interpreter has to go on from there and not start again.
TEST(TQorgBaseScripter, SavedStateComesBackOnlyWhenTheMapIsUnchanged) {
    TFieldRig rig;
    rig.host.CommonEvents[1] = Script({L(kWait, 0, {3}), L(kEnd)});
    // The text, the negative parameter and the deeper indent are there for the comparison of the
    // loaded script, which would notice if one of them were lost.
    TQorEventScriptLine text = L(kTrace, 2, {4, -1});
    text.Text = "abc";
    rig.main.Start(9, Script({L(kStoreResult, 2, {1}), text, L(kCallEvent, 0, {0, 1}), L(kEnd)}));
    rig.main.TopFrame()->FByActionKey = true;
    rig.main.RunMain();
    // Given values other than their defaults, so that fields missing from the record would be
    // found.
    rig.main.FKeyUp = true;
    rig.main.FKeyTimeVariable = 12;
    ASSERT_EQ(rig.main.FrameCount(), 2);

    TCatalogWriter writer;
    rig.main.SaveToStream(writer);
    // Reading this byte back shows that loading used up exactly the record, no more and no less.
    // In a save file the next record would otherwise be read from the wrong place.
    writer.WriteByte(0x5A); // what follows the record in the file
    const std::vector<uint8_t> bytes = writer.TakeBytes();

    TQorgScripter loaded(rig.commands, rig.system, &rig.host);
    TCatalogReader reader(bytes, "save");
    loaded.LoadSaved(reader, true);
    ASSERT_EQ(loaded.FrameCount(), 2);
    const TQorgScriptData& bottom = loaded.Frame(1);
    EXPECT_EQ(bottom.FScript, rig.main.Frame(1).FScript);
    EXPECT_EQ(bottom.FIp, 3);
    EXPECT_EQ(bottom.FEventId, 9);
    EXPECT_TRUE(bottom.FByActionKey);
    // The result was stored at indent 2, so the list has grown to three entries, with the lower
    // ones at 0.
    EXPECT_EQ(bottom.FLevelResults, (std::vector<uint8_t>{0, 0, 1}));
    EXPECT_EQ(loaded.FWaitFrames, rig.main.FWaitFrames);
    EXPECT_TRUE(loaded.FKeyUp);
    EXPECT_EQ(loaded.FKeyTimeVariable, 12);
    EXPECT_EQ(reader.ReadByte(), 0x5A);

    // Run on: the wait ends and both frames finish as they would have.
    for (int frame = 0; frame < 20 && loaded.IsRunning(); ++frame) {
        loaded.RunMain();
    }
    EXPECT_FALSE(loaded.IsRunning());
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{4}));

    // A changed map: the record is passed over and the interpreter stays idle.
    TCatalogReader skipped(bytes, "save");
    // A value left over from earlier use. Loading has to reset it even when the record is not
    // taken, or the idle interpreter would start out waiting.
    loaded.FWaitFrames = 4;
    loaded.LoadSaved(skipped, false);
    EXPECT_FALSE(loaded.IsRunning());
    EXPECT_EQ(loaded.FWaitFrames, 0);
    EXPECT_EQ(skipped.ReadByte(), 0x5A);
}

// The question may be settled only after its window has gone completely, not while it is closing.
// The script then goes on in the same run, so no frame is lost.
TEST(TQorgBaseScripter, SettlesAPendingInnQuestionOnceTheWindowHasGone) {
    TFieldRig rig;
    rig.host.InnPending = true;
    rig.host.Window = {.Shown = true, .CloseStage = 2, .IsOpen = false};
    rig.parallel.Start(0, Script({L(kTrace, 0, {1}), L(kEnd)}));
    rig.parallel.RunParallel();
    EXPECT_EQ(rig.host.InnSettled, 0);
    EXPECT_TRUE(rig.trace.empty());
    rig.host.Window = {};
    rig.parallel.RunParallel();
    EXPECT_EQ(rig.host.InnSettled, 1);
    EXPECT_EQ(rig.trace, (std::vector<int32_t>{1}));
}

TEST(TQorgBaseScripter, EscapeFromACalledBattleEndsTheFrame) {
    TFieldRig rig;
    rig.commands.Register(
        10710, [](TQorgBaseScripter& s, TQorgScriptData& frame, const TQorEventScriptLine& line) {
            frame.LevelResult(line.Indent) = static_cast<uint8_t>(line.Param(0));
            // Asks the interpreter to end the frame if the battle result at this indent is 1, an
            // escape. It can do so only after the command has returned.
            s.FEndOnEscape = true;
            return true;
        });
    for (const int32_t result : {0, 1}) {
        SCOPED_TRACE(result);
        rig.trace.clear();
        rig.main.Start(0, Script({L(10710, 1, {result}), L(kEscapeCase, 1), L(kTrace, 2, {1}),
                                  L(22011, 1), L(kTrace, 0, {2}), L(kEnd)}));
        rig.main.RunMain();
        // With result 1 the frame ends before its escape case can trace 1. With result 0 the flag
        // has no effect, the escape case is skipped and the script goes on to trace 2.
        EXPECT_EQ(rig.trace, result == 1 ? std::vector<int32_t>{} : std::vector<int32_t>{2});
        EXPECT_FALSE(rig.main.IsRunning());
    }
}

// The number for the running event is replaced by the event id of the frame, here 12, while the
// party's number is passed on unchanged. With event id 0 there is nothing to look up, so the host
// is not asked and the log holds two entries.
TEST(TQorgBaseScripter, ResolvesTheRunningEventThroughItsFrame) {
    TFieldRig rig;
    TQorgScriptData frame;
    frame.FEventId = 12;
    EXPECT_EQ(rig.main.ResolveCharacter(kCharacterThisEvent, frame), nullptr);
    rig.main.ResolveCharacter(kCharacterParty, frame);
    frame.FEventId = 0;
    rig.main.ResolveCharacter(kCharacterThisEvent, frame); // a common event has no event
    EXPECT_EQ(rig.host.Asked, (std::vector<int32_t>{12, kCharacterParty}));
}
