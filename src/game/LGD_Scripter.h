#pragma once

#include "data/Catalog.h"
#include "data/LD_Event.h"
#include "engine/MultiInput.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TQorgBaseScripter;
class TQorgCharacter;
class TQorgSystem;
class TQorMonGroupItem;

// The unit named by a broken invariant of the interpreter (no frame or no line to run).
inline constexpr char kAssertScripter[] = "LGD_Scripter";

// A call chain that grew past the stack limit (an event that calls itself without end).
inline constexpr char kMsgEventCallLimit[] =
    "\xc0\xcc\xba\xa5\xc6\xae\xc0\xc7\x20\xc8\xa3\xc3\xe2\xc0\xcc\x20\xbb\xf3\xc7\xd1\xc0\xbb\x20"
    "\xc3\xca\xb0\xfa\xc7\xdf\xbd\xc0\xb4\xcf\xb4\xd9\x2e"; // 이벤트의 호출이 상한을 초과했습니다.

// Character numbers of event commands; any other number is an event of the current map.
inline constexpr int32_t kCharacterParty = 10001;
inline constexpr int32_t kCharacterBoat = 10002;
inline constexpr int32_t kCharacterShip = 10003;
inline constexpr int32_t kCharacterAirship = 10004;
inline constexpr int32_t kCharacterThisEvent = 10005;

// A call is refused once the stack holds more frames than this.
inline constexpr int kScriptCallLimit = 1000;
// Lines (or idle turns) one run may take in one frame, so a script without waits cannot freeze
// the frame loop.
inline constexpr int kScriptStepBudget = 10000;
// The result byte of a block whose case has run: every later case of the block is skipped.
inline constexpr uint8_t kBlockDone = 255;
// Battle event pages with a started flag; pages with higher ids never start.
inline constexpr int kTroopPageLimit = 100;

// Command codes the machine itself knows.
namespace ScriptCode {
inline constexpr int32_t kEnd = 0;
inline constexpr int32_t kCallCommonEventBattle = 1005;
inline constexpr int32_t kShowMessage = 10110;
inline constexpr int32_t kMessageOptions = 10120;
inline constexpr int32_t kSelectFace = 10130;
inline constexpr int32_t kShowChoices = 10140;
inline constexpr int32_t kInputNumber = 10150;
inline constexpr int32_t kWait = 11410;
inline constexpr int32_t kKeyInput = 11610;
inline constexpr int32_t kConditionalBranch = 12010;
inline constexpr int32_t kLabel = 12110;
inline constexpr int32_t kJumpToLabel = 12120;
inline constexpr int32_t kLoop = 12210;
inline constexpr int32_t kBreakLoop = 12220;
inline constexpr int32_t kEndEvent = 12310;
inline constexpr int32_t kCallEvent = 12330;
inline constexpr int32_t kBattleBranch = 13310;
inline constexpr int32_t kChoiceCase = 20140;
inline constexpr int32_t kVictoryCase = 20710;
inline constexpr int32_t kEscapeCase = 20711;
inline constexpr int32_t kDefeatCase = 20712;
inline constexpr int32_t kShopCase0 = 20720;
inline constexpr int32_t kShopCase1 = 20721;
inline constexpr int32_t kInnCaseStayed = 20730;
inline constexpr int32_t kInnCaseLeft = 20731;
inline constexpr int32_t kElseCase = 22010;
inline constexpr int32_t kLoopEnd = 22210;
inline constexpr int32_t kBattleBranchElse = 23310;
} // namespace ScriptCode

// One frame of the call stack; its id is its depth (1 = bottom).
class TQorgScriptData : public TCatalogItem {
public:
    // Indents beyond this (which only broken data holds) share one result byte that is not saved,
    // so a lying indent cannot grow the table without bound.
    static constexpr int kLevelLimit = 4096;

    explicit TQorgScriptData(int32_t id = 0) : TCatalogItem(id) { Clear(); }
    ~TQorgScriptData() override {
        if (FOnRemoved) {
            FOnRemoved();
        }
    }
    TQorgScriptData(const TQorgScriptData&) = delete;
    TQorgScriptData& operator=(const TQorgScriptData&) = delete;

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    void AfterLoad() override;
    void BeforeSave() override;

    // The result byte of a block at an indent; the table grows (never shrinks) to reach it.
    uint8_t& LevelResult(int indent);

    // Saved fields in declaration order, with their chunk numbers.
    int32_t FScriptSize = 4;              // [1]
    std::vector<uint8_t> FScriptBytes{};  // [2] FScript encoded, only around saving and loading
    TQorEventScriptList FScript;          // not saved: the frame's own copy of the script
    int32_t FIp = 0;                      // [11] the next line to run
    int32_t FEventId = 0;                 // [12] 0: a common event, or the map was left
    bool FByActionKey = false;            // [13]
    int32_t FLevelCount = 0;              // [21] entries of FLevelResults
    std::vector<uint8_t> FLevelResults{}; // [22] one byte per indent
    // Not saved: the frame was pushed for a started map event, whose end lets the event go on
    // even when a common event's frame lies below it.
    bool FStartsEvent = false;
    // Not saved: run when the frame goes (ended, cleared, or its event rebuilt), so whatever
    // still points into its result table (the inn's pending question) can let go of it.
    std::function<void()> FOnRemoved;

private:
    TQorEventScriptChunk FScriptChunk;
    uint8_t FStrayLevel = 0;
};

class TQorgScriptDataList : public TCatalogOf<TQorgScriptData> {
public:
    TQorgScriptDataList() : TCatalogOf<TQorgScriptData>(kMsgInvalidEvent) {}
};

// A command of the table. It runs after the frame's instruction pointer has moved past its line;
// false means the script waits for a later frame. A command that ends or removes the frame must
// not touch frame or line afterwards (the line lives in the frame).
using TScriptCommand = std::function<bool(TQorgBaseScripter& scripter, TQorgScriptData& frame,
                                          const TQorEventScriptLine& line)>;

// Command code to handler. A code without a handler is skipped, as are lines that only close a
// block. Built with the flow commands of the machine (cases, else, labels, loops, waits, key
// input, calls, end event); the command units register theirs on top, replacing any.
class TQorgCommandTable {
public:
    static constexpr int32_t kCodeLimit = 65536; // codes 1 .. kCodeLimit - 1 take a handler

    TQorgCommandTable();

    // Code 0 (end of script) is the machine's own; it and codes beyond the limit are a broken
    // invariant. An empty command removes the handler.
    void Register(int32_t code, TScriptCommand command);
    // nullptr for a code without a handler.
    const TScriptCommand* Find(int32_t code) const {
        if (code <= 0 || code >= kCodeLimit) {
            return nullptr;
        }
        const uint16_t slot = FSlots[static_cast<size_t>(code)];
        return slot == 0 ? nullptr : &FCommands[slot - 1];
    }

private:
    std::vector<uint16_t> FSlots; // by code: 1 + index into FCommands, 0 none
    std::vector<TScriptCommand> FCommands;
};

// What the message window shows, as the interpreter's wait rules read it.
struct TMessageWindowState {
    bool Shown = false;  // the window exists, from its set-up until its closing has released it
    int CloseStage = 0;  // above 0 while closing; 1 in the frame it was dismissed
    bool IsOpen = false; // set from opening until release (the field clears it while closing)
};

// What every interpreter needs from the scene it runs in.
class TScriptHost {
public:
    virtual ~TScriptHost() = default;

    virtual TMessageWindowState MessageWindow() const = 0;
    virtual bool MessagePoolHasLines() const = 0;
    // An inn question waits for its answer in the message window.
    virtual bool InnQuestionPending() const = 0;
    // After the window has closed: clears the question and, for the answer "stay", takes the
    // price and runs the inn rest.
    virtual void SettleInnQuestion() = 0;

    // Any character runs a forced move route that is not done.
    virtual bool ForcedRoutesRunning() const = 0;
    // The party, a vehicle (kCharacterParty .. kCharacterAirship) or a map event; nullptr when
    // there is none.
    virtual TQorgCharacter* Character(int32_t number) = 0;
    // False for an erased event.
    virtual bool EventActive(int32_t eventId) const = 0;
    // The last frame of an event's script ended: its facing follows its direction again and it
    // moves on.
    virtual void EventScriptEnded(int32_t eventId) = 0;
    // The map events re-select their pages.
    virtual void RefreshEventPages() = 0;

    // Scripts for the call commands; a missing one raises that table's message.
    virtual const TQorEventScriptList& CommonEventScript(int32_t id) = 0;
    virtual const TQorEventScriptList& EventPageScript(int32_t eventId, int32_t pageId) = 0;

    // The input snapshot of this frame.
    virtual TButtons PressedButtons() const = 0;
    virtual TButtons HeldButtons() const = 0;
    virtual int HeldDirection() const = 0; // 0, 2, 4, 6, 8
    // Drops the keys pressed so far: only later presses count.
    virtual void ClearInput() = 0;
};

// What the main interpreter needs from the field besides.
class TFieldScriptHost : public TScriptHost {
public:
    // Test play and F10 held: running scripts halt.
    virtual bool HaltKeyHeld() const = 0;
    virtual void CloseMessageWindow() = 0;
    virtual void EndPartyRoute() = 0;
    // Opens the window for a new page and moves pooled lines into it; closes it again when no
    // line came. Whether a line came.
    virtual bool ShowPooledPage() = 0;
    // The script of the first common event ready to autorun, or nullptr.
    virtual const TQorEventScriptList* AutorunScript() = 0;

    struct TStartedEvent {
        int32_t Id = 0;
        bool ByActionKey = false;
        const TQorEventScriptList* Script = nullptr; // nullptr: the event is inactive
    };
    // The first map event waiting to be run, its started flag already cleared.
    virtual std::optional<TStartedEvent> TakeStartedEvent() = 0;
    // The party boards or leaves a vehicle, or the airship rises or lands.
    virtual bool VehicleTransition() const = 0;
};

// A unit of the battle as the troop pages' conditions name it.
struct TBattleEventUnit {
    bool IsActor = false;
    int32_t Id = 0; // the actor id, or the troop member's number as the page conditions give it
};

// What the battle interpreter needs from the battle scene besides.
class TBattleScriptHost : public TScriptHost {
public:
    // Opens the battle's one-line window and moves one pooled line into it (skipping empty
    // ones); closes it when none came. Whether a line came.
    virtual bool ShowPooledBattleLine() = 0;
    virtual bool AnyMonsterAlive() const = 0;
    // A battle script must wait: the battle stops running events for now.
    virtual void DisableBattleEvents() = 0;

    virtual const TQorMonGroupItem& Troop(int32_t troopId) const = 0;
    virtual bool PartyTurnMatches(int32_t a, int32_t b) const = 0;
    virtual int32_t PartyExhaustion() const = 0;
    // HP x 100 div maximum HP; none for a member or actor that is not there.
    virtual std::optional<int32_t> EnemyHpPercent(int32_t member) const = 0;
    virtual std::optional<int32_t> ActorHpPercent(int32_t actorId) const = 0; // in the party
    virtual bool EnemyTurnMatches(int32_t member, int32_t a, int32_t b) const = 0;
    virtual bool ActorTurnMatches(int32_t actorId, int32_t a, int32_t b) const = 0;
    // The battle command the actor chose for its current action.
    virtual int32_t ChosenCommand(int32_t actorId) const = 0;
};

// The machine that runs event scripts: a stack of frames, each with its own copy of a script, an
// instruction pointer and a table of block results by indent.
class TQorgBaseScripter : public TCatalogBaseItem {
public:
    TQorgBaseScripter(const TQorgCommandTable& commands, TQorgSystem& system, TScriptHost* host);
    TQorgBaseScripter(const TQorgBaseScripter&) = delete;
    TQorgBaseScripter& operator=(const TQorgBaseScripter&) = delete;

    void Describe(TCatalogDescriber& d) override;
    // Empties the stack and clears every field.
    void Clear() override;
    // A saved interpreter: read only when the map it ran on is unchanged since the save
    // (countersMatch); otherwise its record is skipped and it stays cleared.
    void LoadSaved(TCatalogReader& reader, bool countersMatch);

    void Start(int32_t eventId, const TQorEventScriptList& script);
    // Pushes a frame with a copy of the script on top.
    TQorgScriptData& PushFrame(const TQorEventScriptList& script, int32_t eventId,
                               bool byActionKey);
    // The call commands: as PushFrame, but raises kMsgEventCallLimit once the stack holds more
    // than kScriptCallLimit frames.
    TQorgScriptData& CallScript(const TQorEventScriptList& script, int32_t eventId);

    bool IsRunning() const { return FFrames.Count() > 0; }
    bool IsWaiting() const { return FWaitFrames > 0; }
    int FrameCount() const { return FFrames.Count(); }
    TQorgScriptData* TopFrame() const { return FFrames.ItemAt(FFrames.Count() - 1); }
    // By depth, 1 = bottom; raises kMsgInvalidEvent for a depth the stack does not hold.
    TQorgScriptData& Frame(int depth) const { return FFrames.ItemById(depth); }

    TQorgCharacter* ResolveCharacter(int32_t number, const TQorgScriptData& frame);
    // The code of an accepted key, from the newly pressed keys or the held ones; 0 for none.
    int32_t KeyCode(bool pressedOnly) const;

    // Ends the top frame.
    virtual void EndFrame();
    // From FIp (already past line) to the next line with line's indent; never past the last line.
    static void SkipBlock(TQorgScriptData& frame, const TQorEventScriptLine& line);
    // A case line: runs its body when the block's result at its indent is caseNumber (the result
    // then becomes kBlockDone), else skips to the next line at its indent.
    static void RunCase(TQorgScriptData& frame, const TQorEventScriptLine& line, int caseNumber);
    // A branch line: result 0 when true (the body runs, result kBlockDone), 1 when false (skips
    // to the else case or the block's end).
    static void RunBranch(TQorgScriptData& frame, const TQorEventScriptLine& line, bool holds);
    // One command; false when the script must wait for a later frame.
    bool Step();

    // The scene the interpreter runs in; running without one is a broken invariant.
    TScriptHost& Host() const;
    TQorgSystem& System() const { return FSystem; }

    // Saved fields in declaration order, with their chunk numbers. The commands set the waits
    // and the accepted keys directly.
    TQorgScriptDataList FFrames;  // [1]
    bool FWaitMessage = false;    // [4]
    bool FEndOnEscape = false;    // [11] end the frame if the battle just called was escaped
    bool FWaitMoves = false;      // [13]
    bool FWaitKeyInput = false;   // [21]
    int32_t FKeyVariable = 0;     // [22]
    bool FKeyDirections = false;  // [23]
    bool FKeyDecision = false;    // [24]
    bool FKeyCancel = false;      // [25]
    int32_t FWaitFrames = 0;      // [31]
    bool FWaitAnyKey = false;     // [42]
    bool FKeyMeasureTime = false; // [41]
    int32_t FKeyTimeVariable = 0; // [32] receives the waiting time in tenths of a second
    int32_t FKeyFrames = 0;       // not saved
    bool FKeyNumbers = false;     // [26]
    bool FKeyOperators = false;   // [27]
    bool FKeyShift = false;       // [28]
    bool FKeyDown = false;        // [35]
    bool FKeyLeft = false;        // [36]
    bool FKeyRight = false;       // [37]
    bool FKeyUp = false;          // [38]

protected:
    void SetHost(TScriptHost* host) { FHost = host; }
    // The end of a frame on the field: the last frame of an event lets the event go on.
    void EndTopFrame();
    void ClearMessageFace();

    const TQorgCommandTable& FCommands;
    TQorgSystem& FSystem;
    TScriptHost* FHost;
};

// The main interpreter of the field, saved with the game.
class TQorgScripter : public TQorgBaseScripter {
public:
    TQorgScripter(const TQorgCommandTable& commands, TQorgSystem& system,
                  TFieldScriptHost* host = nullptr)
        : TQorgBaseScripter(commands, system, host), FFieldHost(host) {}

    void SetHost(TFieldScriptHost* host) {
        FFieldHost = host;
        TQorgBaseScripter::SetHost(host);
    }

    void EndFrame() override;
    // Once per field frame: shows pooled messages, picks up autorun common events and started map
    // events, and runs lines until one must wait.
    void RunMain();

private:
    TFieldScriptHost& FieldHost() const;

    TFieldScriptHost* FFieldHost;
};

// The interpreter of a parallel map event or common event: its script starts over at its end.
class TQorgRegularScripter : public TQorgBaseScripter {
public:
    TQorgRegularScripter(const TQorgCommandTable& commands, TQorgSystem& system,
                         TScriptHost* host = nullptr)
        : TQorgBaseScripter(commands, system, host) {}

    using TQorgBaseScripter::SetHost;

    void EndFrame() override;
    // Once per field frame: at most one pass over a script of instant commands.
    void RunParallel();
};

// The interpreter of the battle's events; not saved.
class TQorgBattleScripter : public TQorgBaseScripter {
public:
    TQorgBattleScripter(const TQorgCommandTable& commands, TQorgSystem& system,
                        TBattleScriptHost* host = nullptr)
        : TQorgBaseScripter(commands, system, host), FBattleHost(host) {}

    void SetHost(TBattleScriptHost* host) {
        FBattleHost = host;
        TQorgBaseScripter::SetHost(host);
    }

    void Clear() override;
    void EndFrame() override;
    // Once per battle frame.
    void RunBattle();

    void ClearPageFlags() { FPageStarted.fill(false); }
    // Starts the first troop page (lowest id) whose conditions hold and that has not run since
    // the last ClearPageFlags. trigger: 1 before a unit's action, 2 after it, 3 battle start.
    void StartTroopPage(int32_t troopId, int trigger, std::optional<TBattleEventUnit> unit);
    bool PageStarted(int32_t pageId) const;

private:
    TBattleScriptHost& BattleHost() const;

    TBattleScriptHost* FBattleHost;
    std::array<bool, kTroopPageLimit> FPageStarted{}; // page ids 1 .. kTroopPageLimit
};
