/*
 * Runs event scripts as a stack of frames, each holding its own copy of a script, the index of its
 * next line and a result for each indent. Step first settles whatever the last line is waiting
 * for, then moves past one line and hands it to the function registered for its code; true means
 * go on in this frame, false means stop until the next. The main, parallel and battle runners call
 * Step up to a fixed budget and differ in what they check beforehand and in what ending a frame
 * does. Branches work through the frame's indent results: one line stores a number, and the case
 * lines at the same indent compare themselves with it.
 */
#include "game/LGD_Scripter.h"

#include "data/LD_MonGroup.h"
#include "game/LGD_System.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

// Skips a record without reading its chunks: ids and lengths up to the closing 00.
void SkipRecord(TCatalogReader& reader) {
    for (;;) {
        // An id of 0 closes the record, so it has no length after it and must be tested before a
        // length is read.
        if (reader.ReadCompressedInteger() == 0) {
            return;
        }
        const auto length = static_cast<uint32_t>(reader.ReadCompressedInteger());
        // The payload is passed over whole, so zeros inside it can't be taken for the end. A
        // record of id 1, length 2, two bytes and id 0 takes one pass and then returns.
        reader.ReadBytes(length);
    }
}

// Lines that show their text in the message window wait until it has gone; a message that follows
// another in the same frame may take over the window while it is closing but still open. Commands
// that leave the field or change the screen wait while the window is there at all.
bool WaitsForMessage(int32_t code, const TScriptHost& host) {
    switch (code) {
    case ScriptCode::kShowMessage:
    case ScriptCode::kMessageOptions:
    case ScriptCode::kSelectFace:
    case ScriptCode::kShowChoices:
    case ScriptCode::kInputNumber: {
        const TMessageWindowState window = host.MessageWindow();
        return window.Shown && !(window.CloseStage > 0 && window.IsOpen);
    }
    case 10710: // start battle
    case 10720: // open shop
    case 10740: // name input
    case 10810: // transfer party
    case 10830: // recall place
    case 11010: // erase screen
    case 11020: // show screen
    case 11110: // show picture
    case 11120: // move picture
    case 11130: // erase picture
    case 11560: // play movie
    case 11910: // call save
    case 11950: // call menu
    case 12420: // game over
    case 12510: // return to title
        return host.MessageWindow().Shown;
    default:
        return false;
    }
}

bool Flag(const TQorEventScriptLine& line, int index) {
    return line.Param(index) != 0;
}

// Both ends belong to the range, so equal bounds accept exactly one value.
bool InRange(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

// ---- The machine's own commands

bool JumpToLabel(TQorgBaseScripter&, TQorgScriptData& frame, const TQorEventScriptLine& line) {
    // The search starts at the top of the script, so jumps backwards work too, and the first label
    // with the number wins when there are duplicates. Indent is not compared, and the results
    // stored for the levels stay as they were.
    const auto lines = frame.FScript.Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].Code == ScriptCode::kLabel && lines[i].Param(0) == line.Param(0)) {
            // Execution goes on behind the label line; the label itself has nothing to run.
            frame.FIp = static_cast<int32_t>(i + 1);
            return true;
        }
    }
    return true; // no such label: nothing happens
}

bool LoopEnd(TQorgBaseScripter&, TQorgScriptData& frame, const TQorEventScriptLine& line) {
    const auto lines = frame.FScript.Lines();
    // Step has already moved past this line, so FIp - 1 is the loop end itself and the search
    // begins one line above it. With the loop end at index 9, FIp is 10 and index 8 is looked at
    // first.
    for (int32_t i = frame.FIp - 2; i >= 0; --i) {
        const TQorEventScriptLine& start = lines[static_cast<size_t>(i)];
        // The indent must match so that an inner loop that lies above, already finished, is not
        // taken for this one's start.
        if (start.Code == ScriptCode::kLoop && start.Indent == line.Indent) {
            frame.FIp = i + 1;
            return true;
        }
    }
    return true; // a loop end without its start goes on
}

bool BreakLoop(TQorgBaseScripter&, TQorgScriptData& frame, const TQorEventScriptLine&) {
    const auto lines = frame.FScript.Lines();
    // The search runs forward from the line after the break and takes the first loop end it meets,
    // without comparing indents.
    auto i = static_cast<size_t>(std::max(frame.FIp, 0));
    for (; i < lines.size(); ++i) {
        if (lines[i].Code == ScriptCode::kLoopEnd) {
            frame.FIp = static_cast<int32_t>(i + 1);
            return true;
        }
        if (lines[i].Code == ScriptCode::kEnd) {
            break;
        }
    }
    // Reached without a loop end: the position is then the script's end line, which Step runs next
    // and so ends the frame.
    frame.FIp = static_cast<int32_t>(i);
    return true;
}

bool EndEvent(TQorgBaseScripter& scripter, TQorgScriptData&, const TQorEventScriptLine&) {
    // Goes through the virtual EndFrame, so each kind of scripter ends in its own way. The frame
    // may be removed by this call, so neither it nor the line may be used afterwards.
    scripter.EndFrame();
    return true;
}

bool Wait(TQorgBaseScripter& scripter, TQorgScriptData&, const TQorEventScriptLine& line) {
    // The second parameter exists only in longer lines; when it is set, the time in the first is
    // ignored.
    if (line.ParamCount() >= 2 && Flag(line, 1)) {
        scripter.FWaitAnyKey = true;
        scripter.Host().ClearInput(); // only keys pressed from now on end the wait
        return true;
    }
    // Tenths of a second; a huge count waits as long as the counter holds.
    const int64_t frames = int64_t{line.Param(0)} * 6;
    // At least one frame, so a wait of 0 still gives up the rest of this frame. A wait of 1 stores
    // 6; the runner takes the first off in this same frame and the next line runs six frames
    // later.
    scripter.FWaitFrames =
        static_cast<int32_t>(std::clamp<int64_t>(frames, 1, std::numeric_limits<int32_t>::max()));
    return true;
}

bool KeyInput(TQorgBaseScripter& s, TQorgScriptData&, const TQorEventScriptLine& line) {
    const int count = line.ParamCount();
    s.FKeyVariable = line.Param(0);
    const bool wait = Flag(line, 1);
    s.FKeyDirections = Flag(line, 2);
    s.FKeyDecision = Flag(line, 3);
    s.FKeyCancel = Flag(line, 4);
    // Everything a short line doesn't carry is reset here, or settings of an earlier key line
    // would still count.
    s.FKeyNumbers = s.FKeyOperators = s.FKeyShift = false;
    s.FKeyDown = s.FKeyLeft = s.FKeyRight = s.FKeyUp = false;
    s.FKeyTimeVariable = 0;
    s.FKeyMeasureTime = false;
    // Longer lines come from later editor versions: first the number and operator keys and
    // the time measure, then the shift key and the single arrows (which replace the
    // directions flag); a line of exactly ten holds the shift key and the arrows alone.
    if (count > 5 && count != 10) {
        s.FKeyNumbers = Flag(line, 5);
        s.FKeyOperators = Flag(line, 6);
        s.FKeyTimeVariable = line.Param(7);
        s.FKeyMeasureTime = Flag(line, 8);
    }
    if (count >= 10) {
        // In a line of ten the shift key is parameter 5 and the arrows are 6 to 9; in a longer one
        // they are 9 and 10 to 13, behind the number, operator and time settings.
        const int first = count == 10 ? 5 : 9;
        s.FKeyShift = Flag(line, first);
        s.FKeyDown = Flag(line, first + 1);
        s.FKeyLeft = Flag(line, first + 2);
        s.FKeyRight = Flag(line, first + 3);
        s.FKeyUp = Flag(line, first + 4);
        s.FKeyDirections = false;
    }
    // All four single arrows mean the same as the directions flag, so they are folded back into
    // it; held keys are then read as one direction rather than as four separate buttons.
    if (count > 5 && s.FKeyDown && s.FKeyLeft && s.FKeyRight && s.FKeyUp) {
        s.FKeyDirections = true;
        s.FKeyDown = s.FKeyLeft = s.FKeyRight = s.FKeyUp = false;
    }
    if (!wait) {
        // Without waiting, the keys held right now are taken, and the variable becomes 0 when none
        // of the accepted ones is down. The event pages are refreshed because their conditions may
        // depend on it.
        s.System().SetVariable(s.FKeyVariable, s.KeyCode(false));
        s.Host().RefreshEventPages();
        return true;
    }
    s.FWaitKeyInput = true;
    if (s.FKeyMeasureTime) {
        s.FKeyFrames = 0;
    }
    // Keys pressed before the wait began must not answer it; Step looks only at newly pressed ones
    // from here on.
    s.Host().ClearInput();
    return true;
}

bool CallEvent(TQorgBaseScripter& scripter, TQorgScriptData& frame,
               const TQorEventScriptLine& line) {
    TScriptHost& host = scripter.Host();
    int32_t eventId = line.Param(1);
    int32_t pageId = line.Param(2);
    switch (line.Param(0)) {
    case 0:
        // Common events run with event id 0, so "this event" resolves to no character inside them.
        scripter.CallScript(host.CommonEventScript(eventId), 0);
        return true;
    case 2:
        // Mode 2 gives the numbers of two variables that hold the event and the page; once these
        // are read it goes on like mode 1.
        eventId = scripter.System().GetVariable(eventId);
        pageId = scripter.System().GetVariable(pageId);
        [[fallthrough]];
    case 1:
        // Tested after the variables are read, so a variable may also hold the number for "this
        // event". It stands for the event of the calling frame.
        if (eventId == kCharacterThisEvent) {
            eventId = frame.FEventId;
        }
        scripter.CallScript(host.EventPageScript(eventId, pageId), eventId);
        return true;
    default:
        return true;
    }
}

bool CallCommonEvent(TQorgBaseScripter& scripter, TQorgScriptData&,
                     const TQorEventScriptLine& line) {
    scripter.CallScript(scripter.Host().CommonEventScript(line.Param(0)), 0);
    return true;
}

// Makes a command for case lines whose number is fixed by their code; the number is captured by
// value and lives as long as the command.
TScriptCommand FixedCase(int caseNumber) {
    return
        [caseNumber](TQorgBaseScripter&, TQorgScriptData& frame, const TQorEventScriptLine& line) {
            TQorgBaseScripter::RunCase(frame, line, caseNumber);
            return true;
        };
}

} // namespace

// ---- TQorgScriptData

void TQorgScriptData::Describe(TCatalogDescriber& d) {
    // The chunk works on this frame's own size, bytes and script, so it must be bound before it is
    // described, decoded or encoded.
    FScriptChunk.Bind(FScriptSize, FScriptBytes, FScript);
    d.Integer(1, "ScriptSize", FScriptSize, 0, 4);
    d.Custom(2, "Script", FScriptChunk);
    d.Integer(11, "Ip", FIp, 0);
    d.Integer(12, "EventId", FEventId, 0);
    d.Boolean(13, "ByActionKey", FByActionKey, false);
    d.Integer(21, "LevelCount", FLevelCount, 0);
    d.Dynamic(22, "LevelResults", FLevelResults);
}

// The two fields reset here are not in Describe, so the base class can't return them to their
// defaults.
void TQorgScriptData::Clear() {
    TCatalogItem::Clear();
    FStartsEvent = false;
    FStrayLevel = 0;
}

void TQorgScriptData::AfterLoad() {
    FScriptChunk.Bind(FScriptSize, FScriptBytes, FScript);
    // The script is stored as raw bytes; the lines that Step runs exist only after this decoding.
    FScriptChunk.Decode();
    // The bytes stored are the table; a count that disagrees with them is not trusted.
    FLevelCount = static_cast<int32_t>(FLevelResults.size());
}

void TQorgScriptData::BeforeSave() {
    FScriptChunk.Bind(FScriptSize, FScriptBytes, FScript);
    // The bytes and their size must be rebuilt from the script lines before anything is written.
    FScriptChunk.Encode();
    FLevelCount = static_cast<int32_t>(FLevelResults.size());
}

// The result slot of an indent, created on demand. With an empty table, asking for indent 3 makes
// four entries of 0 and a count of 4. Indents outside the limit all share one spare byte, so a
// damaged line can neither write outside the table nor make it grow without bound.
uint8_t& TQorgScriptData::LevelResult(int indent) {
    if (indent < 0 || indent >= kLevelLimit) {
        return FStrayLevel;
    }
    const auto index = static_cast<size_t>(indent);
    if (index >= FLevelResults.size()) {
        FLevelResults.resize(index + 1, 0);
        FLevelCount = static_cast<int32_t>(FLevelResults.size());
    }
    return FLevelResults[index];
}

// ---- TQorgCommandTable

TQorgCommandTable::TQorgCommandTable() : FSlots(kCodeLimit, 0) {
    using namespace ScriptCode;
    // The commands every scripter shares: flow control, waiting, and case lines. Codes left
    // unregistered are passed over by Step.
    Register(kCallCommonEventBattle, CallCommonEvent);
    Register(kWait, Wait);
    Register(kKeyInput, KeyInput);
    Register(kJumpToLabel, JumpToLabel);
    Register(kBreakLoop, BreakLoop);
    Register(kEndEvent, EndEvent);
    Register(kCallEvent, CallEvent);
    Register(kChoiceCase,
             [](TQorgBaseScripter&, TQorgScriptData& frame, const TQorEventScriptLine& line) {
                 TQorgBaseScripter::RunCase(frame, line, line.Param(0));
                 return true;
             });
    // Battles store 0 victory, 1 escape, 2 defeat; shops and inns 0 or 1; a branch 1 when false.
    Register(kVictoryCase, FixedCase(0));
    // An else line is case 1 because RunBranch stores 1 when its condition fails; the escape case
    // matches 1 because that is the battle's own result.
    Register(kEscapeCase, FixedCase(1));
    Register(kDefeatCase, FixedCase(2));
    Register(kShopCase0, FixedCase(0));
    Register(kShopCase1, FixedCase(1));
    Register(kInnCaseStayed, FixedCase(0));
    Register(kInnCaseLeft, FixedCase(1));
    Register(kElseCase, FixedCase(1));
    Register(kLoopEnd, LoopEnd);
    Register(kBattleBranchElse, FixedCase(1));
}

// A slot holds the command's position plus one, so 0 can mean "none": the first command registered
// sits at position 0 and its slot is 1. Registering a code again replaces its command in place,
// and an empty command takes the code out of use.
void TQorgCommandTable::Register(int32_t code, TScriptCommand command) {
    // Codes index the slot table directly, so 0, negative codes and those from the limit upwards
    // are refused.
    if (code <= 0 || code >= kCodeLimit) {
        throw std::runtime_error(kAssertScripter);
    }
    uint16_t& slot = FSlots[static_cast<size_t>(code)];
    if (!command) {
        slot = 0;
    } else if (slot != 0) {
        FCommands[slot - 1] = std::move(command);
    } else {
        FCommands.push_back(std::move(command));
        slot = static_cast<uint16_t>(FCommands.size());
    }
}

// ---- TQorgBaseScripter

TQorgBaseScripter::TQorgBaseScripter(const TQorgCommandTable& commands, TQorgSystem& system,
                                     TScriptHost* host)
    : FCommands(commands), FSystem(system), FHost(host) {
    // Named with its class because virtual calls in a constructor don't reach derived classes;
    // what a derived Clear adds does not run here.
    TQorgBaseScripter::Clear();
}

// The numbers are the chunk ids in the saved record, so changing one makes existing saves
// unreadable for that field. The frame counter of a timed key wait is not among them and starts
// from 0 after Clear.
void TQorgBaseScripter::Describe(TCatalogDescriber& d) {
    d.Catalog(1, "Frames", FFrames);
    d.Boolean(4, "WaitMessage", FWaitMessage, false);
    d.Boolean(11, "EndOnEscape", FEndOnEscape, false);
    d.Boolean(13, "WaitMoves", FWaitMoves, false);
    d.Boolean(21, "WaitKeyInput", FWaitKeyInput, false);
    d.Integer(22, "KeyVariable", FKeyVariable, 0);
    d.Boolean(23, "KeyDirections", FKeyDirections, false);
    d.Boolean(24, "KeyDecision", FKeyDecision, false);
    d.Boolean(25, "KeyCancel", FKeyCancel, false);
    d.Boolean(26, "KeyNumbers", FKeyNumbers, false);
    d.Boolean(27, "KeyOperators", FKeyOperators, false);
    d.Boolean(28, "KeyShift", FKeyShift, false);
    d.Integer(31, "WaitFrames", FWaitFrames, 0);
    d.Integer(32, "KeyTimeVariable", FKeyTimeVariable, 0);
    d.Boolean(35, "KeyDown", FKeyDown, false);
    d.Boolean(36, "KeyLeft", FKeyLeft, false);
    d.Boolean(37, "KeyRight", FKeyRight, false);
    d.Boolean(38, "KeyUp", FKeyUp, false);
    d.Boolean(41, "KeyMeasureTime", FKeyMeasureTime, false);
    d.Boolean(42, "WaitAnyKey", FWaitAnyKey, false);
}

void TQorgBaseScripter::Clear() {
    TCatalogBaseItem::Clear();
    FKeyFrames = 0;
}

void TQorgBaseScripter::LoadSaved(TCatalogReader& reader, bool countersMatch) {
    if (countersMatch) {
        LoadFromStream(reader);
        return;
    }
    // The frames point into scripts of a map that has changed since: they cannot resume.
    Clear();
    // The record is still read past, so that the reader stands at whatever follows it.
    SkipRecord(reader);
}

// Replaces whatever was running. Clear is virtual, so for a battle scripter this also forgets
// which troop pages have started.
void TQorgBaseScripter::Start(int32_t eventId, const TQorEventScriptList& script) {
    Clear();
    PushFrame(script, eventId, false);
}

TQorgScriptData& TQorgBaseScripter::PushFrame(const TQorEventScriptList& script, int32_t eventId,
                                              bool byActionKey) {
    TQorgScriptData& frame = FFrames.AddNext();
    frame.FScript = script; // a copy: the frame runs on even if the source changes
    frame.FEventId = eventId;
    frame.FByActionKey = byActionKey;
    return frame;
}

TQorgScriptData& TQorgBaseScripter::CallScript(const TQorEventScriptList& script, int32_t eventId) {
    // The limit guards against scripts that call each other endlessly. It is checked before the
    // push, so a call made with exactly the limit on the stack still goes through and the next one
    // throws.
    if (FFrames.Count() > kScriptCallLimit) {
        throw std::runtime_error(kMsgEventCallLimit);
    }
    return PushFrame(script, eventId, false);
}

TScriptHost& TQorgBaseScripter::Host() const {
    if (FHost == nullptr) {
        throw std::runtime_error(kAssertScripter);
    }
    return *FHost;
}

// Gives nullptr when "this event" has no event behind it, so callers must check the result.
TQorgCharacter* TQorgBaseScripter::ResolveCharacter(int32_t number, const TQorgScriptData& frame) {
    if (number == kCharacterThisEvent) {
        if (frame.FEventId == 0) {
            return nullptr; // a common event, or an event of a map that was left
        }
        number = frame.FEventId;
    }
    return Host().Character(number);
}

// The number a key line stores: 1 to 4 for the arrows, 5 decision, 6 cancel, 7 shift, 10 to 19 the
// digits, 20 to 24 the operators, 0 for none. Later tests win: cancel together with digit 3 gives
// 13, and with an accepted shift key as well it gives 7.
int32_t TQorgBaseScripter::KeyCode(bool pressedOnly) const {
    const TScriptHost& host = Host();
    const TButtons keys = pressedOnly ? host.PressedButtons() : host.HeldButtons();
    const auto has = [keys](TButton b) { return (keys & ButtonBit(b)) != 0; };
    // Relies on the arrows, the digits and the operators each being consecutive in TButton, in the
    // order of their codes.
    const auto button = [](TButton first, int offset) {
        return static_cast<TButton>(static_cast<int>(first) + offset);
    };
    // Each accepted group may overwrite what an earlier one found.
    int32_t code = 0;
    if (FKeyDirections) {
        if (!pressedOnly) {
            // Directions are numbered 2, 4, 6 and 8, so halving gives 1 to 4, and no direction
            // stays 0.
            code = host.HeldDirection() / 2;
        } else {
            for (int d = 0; d < 4; ++d) { // down, left, right, up: 1..4
                if (has(button(TButton::Down, d))) {
                    code = d + 1;
                }
            }
        }
    }
    if (FKeyDecision && has(TButton::Decision)) {
        code = 5;
    }
    if (FKeyCancel && has(TButton::Cancel)) {
        code = 6;
    }
    if (FKeyNumbers) {
        for (int digit = 0; digit < 10; ++digit) {
            if (has(button(TButton::Digit0, digit))) {
                code = 10 + digit;
            }
        }
    }
    if (FKeyOperators) {
        for (int op = 0; op < 5; ++op) { // plus, minus, multiply, divide, decimal point
            if (has(button(TButton::Plus, op))) {
                code = 20 + op;
            }
        }
    }
    if (FKeyShift && has(TButton::ShiftKey)) {
        code = 7;
    }
    if (FKeyDown && has(TButton::Down)) {
        code = 1;
    }
    if (FKeyLeft && has(TButton::Left)) {
        code = 2;
    }
    if (FKeyRight && has(TButton::Right)) {
        code = 3;
    }
    if (FKeyUp && has(TButton::Up)) {
        return 4;
    }
    return code;
}

void TQorgBaseScripter::EndFrame() {
    EndTopFrame();
}

void TQorgBaseScripter::EndTopFrame() {
    TQorgScriptData* top = TopFrame();
    if (top == nullptr) {
        return;
    }
    // Only the frame that started an event reports its end; a page called from another script does
    // not. An event's frame may lie on top of an autorun script, where the count is 2, and the
    // mark tells it apart there. Frames with id 0 report nothing.
    if (top->FEventId != 0 && (FFrames.Count() == 1 || top->FStartsEvent)) {
        Host().EventScriptEnded(top->FEventId);
        ClearMessageFace();
    }
    FFrames.Remove(top->Id());
    // These waits were set by the frame that has just gone; left standing, they would hold up the
    // caller below it.
    FWaitMessage = false;
    FWaitMoves = false;
    FWaitKeyInput = false;
    FWaitAnyKey = false;
    FKeyMeasureTime = false;
    FKeyFrames = 0;
    FWaitFrames = 0;
}

void TQorgBaseScripter::ClearMessageFace() {
    FSystem.FaceName.clear();
    FSystem.LoadFace();
}

void TQorgBaseScripter::SkipBlock(TQorgScriptData& frame, const TQorEventScriptLine& line) {
    // A block whose indent never returns stops at the last line (the end line of a well-formed
    // script), so a skip never leaves the script.
    const auto lines = frame.FScript.Lines();
    const int32_t indent = line.Indent;
    const auto last = static_cast<int32_t>(lines.size()) - 1;
    int32_t ip = std::max(frame.FIp, 0);
    while (ip < last && lines[static_cast<size_t>(ip)].Indent != indent) {
        ++ip;
    }
    frame.FIp = ip;
}

// Enters the block if the result stored at this indent is the case's own number, and skips it
// otherwise. With result 1, case 0 is skipped and case 1 runs.
void TQorgBaseScripter::RunCase(TQorgScriptData& frame, const TQorEventScriptLine& line,
                                int caseNumber) {
    uint8_t& result = frame.LevelResult(line.Indent);
    if (result != caseNumber) {
        SkipBlock(frame, line);
    } else {
        // Marks the choice as used up, so that the cases following at this indent are skipped when
        // the block has been run.
        result = kBlockDone;
    }
}

// Either enters the block and marks the level done, which makes a following else skip, or stores
// 1, the number an else line waits for, and skips to the next line at this indent.
void TQorgBaseScripter::RunBranch(TQorgScriptData& frame, const TQorEventScriptLine& line,
                                  bool holds) {
    uint8_t& result = frame.LevelResult(line.Indent);
    if (holds) {
        result = kBlockDone;
    } else {
        result = 1;
        SkipBlock(frame, line);
    }
}

// Runs at most one line. The pending waits are settled first, and while one of them holds the
// position doesn't move, so the same test is made again in the next frame.
bool TQorgBaseScripter::Step() {
    TScriptHost& host = Host();
    if (FEndOnEscape) {
        FEndOnEscape = false;
        // The battle line just run stored its result at its own indent.
        TQorgScriptData* top = TopFrame();
        // FIp already points behind the battle line, hence the minus one; a position of 0 has no
        // line before it. Result 1 is an escape, and then the rest of this script is dropped.
        if (top != nullptr && top->FIp >= 1 && top->FIp <= top->FScript.Count() &&
            top->LevelResult(top->FScript.Line(top->FIp - 1).Indent) == 1) {
            EndFrame();
            return false;
        }
    }
    if (host.InnQuestionPending()) {
        if (host.MessageWindow().Shown) {
            return false;
        }
        host.SettleInnQuestion();
    }
    if (FWaitMoves) {
        if (host.ForcedRoutesRunning()) {
            return false;
        }
        FWaitMoves = false;
    }
    if (FWaitKeyInput) {
        if (host.MessageWindow().Shown) {
            return false;
        }
        const int32_t code = KeyCode(true);
        // Written in every frame of the wait, so the variable reads 0 until an accepted key is
        // pressed, and other scripts and page conditions can see that.
        FSystem.SetVariable(FKeyVariable, code);
        host.RefreshEventPages();
        if (code == 0) {
            return false;
        }
        FWaitKeyInput = false;
        if (FKeyMeasureTime) {
            // Six frames make a tenth of a second and the remainder is dropped: 45 frames store 7.
            FSystem.SetVariable(FKeyTimeVariable, FKeyFrames / 6);
        }
    }
    if (FWaitAnyKey) {
        if (host.MessageWindow().Shown) {
            return false;
        }
        // The decision key ends the wait in any case; other keys do so only if the last key line
        // accepted them, since KeyCode uses its settings.
        if ((host.PressedButtons() & ButtonBit(TButton::Decision)) == 0 && KeyCode(true) == 0) {
            return false;
        }
        FWaitAnyKey = false;
    }

    TQorgScriptData* frame = TopFrame();
    if (frame == nullptr || frame->FIp < 0 || frame->FIp >= frame->FScript.Count()) {
        throw std::runtime_error(kAssertScripter); // every script ends with its code 0 line
    }
    const TQorEventScriptLine& line = frame->FScript.Lines()[static_cast<size_t>(frame->FIp)];
    // Tested before the position moves, so a line that has to wait is tried again in the next
    // frame instead of being lost.
    if (WaitsForMessage(line.Code, host)) {
        return false;
    }
    // Moved on before the command runs: jumps and skips overwrite the position, and every command
    // may count on FIp pointing behind its own line.
    ++frame->FIp;
    if (line.Code == ScriptCode::kEnd) {
        EndFrame();
        return true;
    }
    if (const TScriptCommand* command = FCommands.Find(line.Code)) {
        return (*command)(*this, *frame, line);
    }
    return true; // a code without a command, or a line that only closes a block
}

// ---- TQorgScripter

TFieldScriptHost& TQorgScripter::FieldHost() const {
    if (FFieldHost == nullptr) {
        throw std::runtime_error(kAssertScripter);
    }
    return *FFieldHost;
}

void TQorgScripter::EndFrame() {
    EndTopFrame();
}

void TQorgScripter::RunMain() {
    TFieldScriptHost& host = FieldHost();
    // The budget keeps a script that loops without a wait from holding the field forever; it
    // resumes at the same position in the next frame.
    for (int turn = 0; turn < kScriptStepBudget; ++turn) {
        // Comes first, so neither the halt key nor a pooled message is looked at until the wait
        // has run down.
        if (FWaitFrames > 0) {
            --FWaitFrames;
            return;
        }
        if (host.HaltKeyHeld()) {
            // One frame of the stack per frame of the field, as long as the key is held.
            if (IsRunning()) {
                host.CloseMessageWindow();
                host.EndPartyRoute();
                EndFrame();
            }
            return;
        }
        // Message lines collected earlier are shown before another script line runs, and this
        // frame ends here whether or not a page came up.
        if (host.MessagePoolHasLines()) {
            const TMessageWindowState window = host.MessageWindow();
            if (window.Shown && window.CloseStage != 1) {
                return; // a window dismissed in this frame makes room for the next page
            }
            FSystem.EventMessage = false;
            if (host.ShowPooledPage()) {
                FWaitMessage = true;
            }
            return;
        }
        if (!IsRunning()) {
            if (const TQorEventScriptList* script = host.AutorunScript()) {
                // The autorun script gets event id 0, so nothing is reported to the host when its
                // frame ends.
                PushFrame(*script, 0, false);
                ClearMessageFace();
            }
            // Both may start in the same frame; the map event's frame then runs first.
            if (const auto started = host.TakeStartedEvent(); started && started->Script) {
                // The mark lets EndTopFrame report this event's end even with an autorun script's
                // frame below it.
                PushFrame(*started->Script, started->Id, started->ByActionKey).FStartsEvent = true;
                ClearMessageFace();
            }
            if (!IsRunning()) {
                return;
            }
        }
        const TMessageWindowState window = host.MessageWindow();
        // A window that is fully up stops the script. One that is already closing lets it go on,
        // and Step then decides by the line's code whether it must still wait.
        if (window.Shown && window.CloseStage == 0) {
            return;
        }
        if (host.VehicleTransition()) {
            return;
        }
        if (FKeyMeasureTime) {
            // While the key wait lasts Step returns false, so this counts once per frame.
            ++FKeyFrames;
        }
        // A command that changed the scene ends the run at once, so that no further field lines
        // run in this frame.
        if (!Step() || FSystem.Scene != 0) {
            return;
        }
    }
}

// ---- TQorgRegularScripter

void TQorgRegularScripter::EndFrame() {
    // Only frames that were called are removed. The bottom one stays on the stack, so a parallel
    // script keeps running until it is cleared from outside this method.
    if (FFrames.Count() < 2) {
        // A parallel script starts over from its first line.
        if (TQorgScriptData* top = TopFrame()) {
            top->FIp = 0;
        }
        return;
    }
    EndTopFrame();
}

void TQorgRegularScripter::RunParallel() {
    TScriptHost& host = Host();
    for (int turn = 0; turn < kScriptStepBudget; ++turn) {
        if (!IsRunning()) {
            return;
        }
        if (FWaitFrames > 0) {
            --FWaitFrames;
            return;
        }
        if (FWaitMessage) {
            if (host.MessageWindow().Shown) {
                return;
            }
            FWaitMessage = false;
        }
        if (FKeyMeasureTime) {
            ++FKeyFrames;
        }
        // Checked before the top frame is read below, since a command may have emptied the stack.
        if (!Step() || !IsRunning()) {
            return;
        }
        const TQorgScriptData& top = *TopFrame();
        // A line may have switched off the very event it belongs to or changed the scene; the
        // remaining lines must then not run in this frame.
        if ((top.FEventId != 0 && !host.EventActive(top.FEventId)) || FSystem.Scene != 0) {
            return;
        }
        // Back at the start of its only frame: one pass per frame at most.
        if (FFrames.Count() == 1 && top.FIp == 0) {
            return;
        }
    }
}

// ---- TQorgBattleScripter

TBattleScriptHost& TQorgBattleScripter::BattleHost() const {
    if (FBattleHost == nullptr) {
        throw std::runtime_error(kAssertScripter);
    }
    return *FBattleHost;
}

// A cleared battle scripter may start every troop page again.
void TQorgBattleScripter::Clear() {
    TQorgBaseScripter::Clear();
    ClearPageFlags();
}

void TQorgBattleScripter::EndFrame() {
    EndTopFrame();
    // Keys pressed while the page ran are dropped, so they don't act on what comes after it.
    Host().ClearInput();
}

void TQorgBattleScripter::RunBattle() {
    TBattleScriptHost& host = BattleHost();
    for (int turn = 0; turn < kScriptStepBudget && IsRunning(); ++turn) {
        if (FWaitFrames > 0) {
            --FWaitFrames;
            return;
        }
        if (host.MessagePoolHasLines()) {
            const TMessageWindowState window = host.MessageWindow();
            if (window.Shown && window.CloseStage != 1) {
                return;
            }
            FSystem.EventMessage = false;
            if (host.ShowPooledBattleLine()) {
                FWaitMessage = true;
            }
            return;
        }
        // Holds the script until the battle line shown from the pool has left the window.
        if (FWaitMessage) {
            if (host.MessageWindow().Shown) {
                return;
            }
            FWaitMessage = false;
        }
        if (FKeyMeasureTime) {
            ++FKeyFrames;
        }
        if (!host.AnyMonsterAlive()) {
            continue; // the troop is beaten: the script rests and only the budget runs down
        }
        if (!Step()) {
            host.DisableBattleEvents();
            return;
        }
    }
}

// Page ids count from 1 and the flags from 0; ids outside the range give false.
bool TQorgBattleScripter::PageStarted(int32_t pageId) const {
    return pageId >= 1 && pageId <= kTroopPageLimit &&
           FPageStarted[static_cast<size_t>(pageId - 1)];
}

// Starts at most one page per call, the lowest id that qualifies. Trigger 1 is before an action
// and 2 after one; other values put no limit on the kind of condition. The unit is the one that
// acts, if there is one.
void TQorgBattleScripter::StartTroopPage(int32_t troopId, int trigger,
                                         std::optional<TBattleEventUnit> unit) {
    using T = TQorBattleEventTrigger;
    TBattleScriptHost& host = BattleHost();
    const TQorMonGroupItem& troop = host.Troop(troopId);
    // Every condition flagged on the page must hold; those without a flag are ignored, whatever
    // values they contain.
    const auto holds = [&](const T& t) {
        if (t.Has(T::kSwitchA) && FSystem.GetSwitch(t.SwitchAId) == 0) {
            return false;
        }
        if (t.Has(T::kSwitchB) && FSystem.GetSwitch(t.SwitchBId) == 0) {
            return false;
        }
        if (t.Has(T::kVariable) && FSystem.GetVariable(t.VariableId) < t.VariableValue) {
            return false;
        }
        if (t.Has(T::kTurn) && !host.PartyTurnMatches(t.TurnA, t.TurnB)) {
            return false;
        }
        if (t.Has(T::kFatigue) && !InRange(host.PartyExhaustion(), t.FatigueMin, t.FatigueMax)) {
            return false;
        }
        if (t.Has(T::kEnemyHp)) {
            // HP conditions need an acting unit, and they also fail when the host has no
            // percentage to give.
            const auto hp = unit ? host.EnemyHpPercent(t.EnemyIndex) : std::nullopt;
            if (!hp || !InRange(*hp, t.EnemyHpMin, t.EnemyHpMax)) {
                return false;
            }
        }
        if (t.Has(T::kActorHp)) {
            const auto hp = unit ? host.ActorHpPercent(t.ActorId) : std::nullopt;
            if (!hp || !InRange(*hp, t.ActorHpMin, t.ActorHpMax)) {
                return false;
            }
        }
        // With a unit, it must be the enemy named by the condition; without one only the turn
        // numbers decide. The actor's turn below works the same way.
        if (t.Has(T::kEnemyTurn) &&
            ((unit && (unit->IsActor || unit->Id != t.EnemyTurnIndex)) ||
             !host.EnemyTurnMatches(t.EnemyTurnIndex, t.EnemyTurnA, t.EnemyTurnB))) {
            return false;
        }
        if (t.Has(T::kActorTurn) &&
            ((unit && (!unit->IsActor || unit->Id != t.ActorTurnId)) ||
             !host.ActorTurnMatches(t.ActorTurnId, t.ActorTurnA, t.ActorTurnB))) {
            return false;
        }
        // Unlike the turn conditions, this one can't hold without an acting unit, because the
        // chosen command must be that actor's own.
        if (t.Has(T::kActorCommand) && (!unit || !unit->IsActor || unit->Id != t.CommandActorId ||
                                        host.ChosenCommand(t.CommandActorId) != t.CommandId)) {
            return false;
        }
        return true;
    };
    // Before an action only the turn-type conditions count, after it only the others.
    constexpr uint16_t kBeforeAction = T::kTurn | T::kEnemyTurn | T::kActorTurn | T::kActorCommand;
    constexpr uint16_t kAfterAction =
        T::kSwitchA | T::kSwitchB | T::kVariable | T::kFatigue | T::kEnemyHp | T::kActorHp;

    const int count = std::min(troop.Pages.Count(), kTroopPageLimit);
    for (int32_t id = 1; id <= count; ++id) {
        const TQorBattleEventPageItem* page = troop.Pages.Find(id);
        if (page == nullptr || FPageStarted[static_cast<size_t>(id - 1)]) {
            continue;
        }
        const T& t = page->Trigger;
        const auto flags = static_cast<uint16_t>(t.Flags);
        // A page without conditions never starts. The trigger asks for just one condition of its
        // group, but holds still checks them all: a page with a switch and a turn passes both
        // triggers and starts only if both are met.
        if (flags == 0 || (trigger == 1 && (flags & kBeforeAction) == 0) ||
            (trigger == 2 && (flags & kAfterAction) == 0) || !holds(t)) {
            continue;
        }
        // The frame goes on top of the stack, so a page started while another is running runs
        // before the rest of that one. Id 0 means that it belongs to no map event.
        PushFrame(page->Script, 0, false);
        // A page starts once until the flags are cleared, even if its conditions stay true.
        FPageStarted[static_cast<size_t>(id - 1)] = true;
        return;
    }
}
