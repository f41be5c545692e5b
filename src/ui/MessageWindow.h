#pragma once

#include "ui/GameWindows.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// What the message window reads of the game's message settings and face, and the variable the
// number input writes.
class TMessageSettings {
public:
    virtual ~TMessageSettings() = default;
    virtual int Scene() const = 0;
    virtual int MessagePosition() const = 0; // 0 top, 1 middle, 2 bottom
    virtual bool MessageAutoPosition() const = 0;
    virtual int MessageTransparent() const = 0;
    virtual bool FaceVisible() const = 0;
    virtual int FaceRight() const = 0;
    virtual TVantorSheet& FaceSheet() = 0; // the face's 48 x 48 cell
    virtual int32_t GetVariable(int32_t id) const = 0;
    virtual void SetVariable(int32_t id, int32_t value) = 0;
};

// System message lines (level-ups, found items, battle results) waiting to be shown page by
// page, first in first out; an empty line ends a page.
class TQorMessagePool {
public:
    int Count() const { return static_cast<int>(FLines.size()); }
    void Clear() { FLines.clear(); }
    void Push(std::string line) { FLines.push_back(std::move(line)); }
    // The first line, removed; "" (a page end) when the pool is empty.
    std::string Pop();

private:
    std::deque<std::string> FLines;
};

// What the message window asks of the party.
class TMessageParty {
public:
    virtual ~TMessageParty() = default;
    // The run-time name of an actor (CP949); "" for an actor the game does not have.
    virtual std::string ActorName(int actorId) = 0;
    // The first member's actor id, 0 for an empty party.
    virtual int LeaderId() = 0;
    // The party's Y on the screen in pixels, for the automatic position.
    virtual int ScreenY() = 0;
};

// Up to four lines typed out piece by piece, with inline codes for colour, speed, pauses,
// variables and actor names, a face, a gold window, choices and a number input.
//
// Codes replaced when a line is added: "\V[n]" variable n, "\N[n]" the name of actor n (0: the
// first party member), "\_" a 3-pixel space. Codes obeyed while typing: "\C[n]" colour 0..19,
// "\S[n]" speed 1..20 (1 fastest), "\." and "\|" waits of 15 and 60 frames, "\!" wait for a
// key, "\^" close without waiting, "\<" and "\>" instant typing off and on, "\$" the gold
// window, "\\" a backslash. Other codes have no effect.
class TQorMessageWindow : public TQorWindow {
public:
    static constexpr int kMaxLines = 4;

    // testPlay: holding Shift types each line at once.
    TQorMessageWindow(TWindowContext& context, TMessageSettings& system, TMessageParty& party,
                      bool testPlay);

    // Messages of events and of the field: placed by the message settings (and, on the field,
    // away from the party), then an empty page.
    void Open();
    // One-line battle messages at the top, not animated.
    void OpenBattleLine();
    // Ignored once four lines are there.
    void AddLine(std::string_view text);
    // A line indented by two spaces that the cursor can select.
    void AddChoiceLine(std::string_view text);
    int LineCount() const { return static_cast<int>(FLines.size()); }
    // Shows the gold window (only on the field).
    void ShowGold();

    void Update() override;
    void Draw() override;
    void Close() override;
    void Release() override;

    // Set by the event interpreter after Open; Open resets them.
    // cancel 0: cancelling is refused; n > 0: cancelling selects choice n - 1.
    void SetChoiceCancel(int cancel) { FChoiceCancel = cancel; }
    // Where the chosen index goes; confirming a choice without it is an internal error.
    void SetChoiceResult(uint8_t* result) { FChoiceResult = result; }
    uint8_t* ChoiceResult() const { return FChoiceResult; }
    // Choice 0 can then be confirmed only with at least price gold (the inn).
    void SetGoldCheck(bool check, int32_t price) { FGoldCheck = check, FGoldPrice = price; }
    // digits 0: none. At most 9 digits, so the value fits a variable.
    void SetNumberInput(int digits, int variable);

    const std::vector<std::string>& Lines() const { return FLines; }
    int Line() const { return FLine; }
    int CharIndex() const { return FCharIndex; }
    int PenX() const { return FPenX; }
    int Color() const { return FColor; }
    int Speed() const { return FSpeed; }
    int Wait() const { return FWait; }
    bool WaitKey() const { return FWaitKey; }
    bool NoWaitClose() const { return FNoWaitClose; }
    int ChoiceCount() const { return FChoiceCount; }
    int ChoiceCancel() const { return FChoiceCancel; }
    int NumberDigits() const { return FNumberDigits; }
    int32_t NumberValue() const { return FNumberValue; }
    int Position() const { return FPosition; }
    bool IsOpen() const { return FIsOpen; }
    // The field's step for a closing window: the next Open animates again.
    void ForgetOpen() { FIsOpen = false; }
    bool TypingDone() const { return FLine >= LineCount(); }
    TQorGoldWindow& GoldWindow() { return FGoldWindow; }

private:
    void ClearPage();
    // The line with "\V[n]" and "\_" replaced, then "\N[n]".
    std::string Substitute(std::string_view text);
    // Handles the codes at the typing position; false when the frame ends here.
    bool TypeCodes(bool& fast);
    void TypePiece(size_t& pieceLength);
    void FinishPage();
    void UpdateInput();
    void DrawNumber();
    int TextLeft() const;

    TMessageSettings& FSystem;
    TMessageParty& FParty;
    bool FTestPlay;

    std::vector<std::string> FLines;
    int FLine = 0;
    int FCharIndex = 0;
    int FPenX = 0;
    int FColor = 0;
    int FSpeed = 1;
    int FWait = 0;
    bool FWaitKey = false;
    bool FNoWaitClose = false;
    int FChoiceCount = 0;
    int FChoiceCancel = 0;
    uint8_t* FChoiceResult = nullptr;
    bool FGoldCheck = false;
    int32_t FGoldPrice = 0;
    int FNumberDigits = 0;
    int32_t FNumberValue = 0;
    int FNumberVariable = 0;
    int FPosition = 2;
    bool FIsOpen = false;
    TQorGoldWindow FGoldWindow;
};
