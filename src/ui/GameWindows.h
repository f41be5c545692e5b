#pragma once

#include "gfx/VantorSheet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TMultiInput;
class TQorBattle;
class TQorSystemGraphic;
class TQorVocabulary;

// The four system sounds that windows play.
enum class TSystemSound { Cursor, Decision, Cancel, Buzzer };

// What windows ask of the game around them; the system state answers for the running game.
class TWindowHost {
public:
    virtual ~TWindowHost() = default;
    virtual int Scene() const = 0;              // 0 field, 2 battle, ...
    virtual int MessageTransparent() const = 0; // windows set up now have no background layer
    virtual const TQorBattle& BattleSettings() const = 0;
    virtual const TQorVocabulary& Vocabulary() const = 0;
    virtual int32_t Gold() const = 0;
    virtual void PlaySystemSound(TSystemSound sound) = 0; // the game's effective sound
};

// Everything a window borrows; the owner of the windows keeps it alive.
struct TWindowContext {
    TQorSystemGraphic& Graphic;
    TMultiInput& Input;
    TVantorBoard& Screen;
    TWindowHost& Host;
};

// A window: four sheets in the system picture's palette, a list of items in rows and columns
// with a cursor, smooth scrolling through a ring of text rows, and opening and closing stages.
// Coordinates of items and texts are relative to the window's top-left corner.
//
// FSheet is what is drawn (background, frame, cursor, texts), FCleanSheet background and frame
// only, FTextSheet the item texts in a ring of FVisibleRows + 1 rows, FBackSheet the translucent
// background layer.
class TQorWindow {
public:
    explicit TQorWindow(TWindowContext& context);
    virtual ~TQorWindow() = default;
    TQorWindow(const TQorWindow&) = delete;
    TQorWindow& operator=(const TQorWindow&) = delete;

    // The item's cell in window coordinates, and the same cell inside the text ring.
    virtual TRect ItemRect(int index) const;
    virtual TRect ItemTextRect(int index) const;
    // Writes item index's text into FTextSheet at (x, y); the base draws nothing.
    virtual void DrawItem(int x, int y, int index);
    virtual void ScrollDown();
    virtual void ScrollUp();
    // Moves FCursor by the repeated direction buttons, scrolling as needed.
    virtual void MoveCursor();
    // Rebuilds FSheet from the text ring while FScrollOffset moves toward 0.
    virtual void ComposeScroll();
    // Replaces MoveCursor in one-column windows that set FUseCustomCursor.
    virtual void CustomCursor() {}
    // Redraws all visible items.
    virtual void Refresh();
    // Closes at once, freeing the sheets.
    virtual void Release();
    // Closes over the next 7 updates, then releases.
    virtual void Close();
    virtual void Update();
    // Onto the screen board.
    virtual void Draw();
    // A CP949 text into FTextSheet; immediate also shows it on FSheet when the list is not
    // scrolled (texts typed out while the window is open).
    virtual void DrawText(int x, int y, std::string_view text, int colour, bool immediate);

    void Setup(int x, int y, int width, int height, bool animate);
    void SetupAndRefresh(int x, int y, int width, int height, bool animate);
    bool Exists() const { return FSheet.Width() > 0; }
    bool IsReady() const { return Exists() && FCloseStage == 0 && FOpenStage == 8; }
    void DrawItemCell(int index, bool withCursor);
    void SetCursor(int index);
    void SetTopRow(int row);
    void SetActive(bool on);
    void SetMovable(bool on);

    // Before Setup (subclasses) or between Setup and Refresh (owners of plain lists).
    void SetColumns(int columns) { FColumns = columns < 1 ? 1 : columns; }
    void SetItemCount(int count) { FItemCount = count < 0 ? 0 : count; }

    int X() const { return FX; }
    int Y() const { return FY; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetPosition(int x, int y) {
        FX = x;
        FY = y;
    }
    int Columns() const { return FColumns; }
    int ColumnWidth() const { return FColumnWidth; }
    int RowHeight() const { return FRowHeight; }
    int VisibleRows() const { return FVisibleRows; }
    int MarginX() const { return FMarginX; }
    int MarginY() const { return FMarginY; }
    int ItemWidth() const { return FItemWidth; }
    int ItemHeight() const { return FItemHeight; }
    int ItemCount() const { return FItemCount; }
    int Cursor() const { return FCursor; }
    int TopRow() const { return FTopRow; }
    int ScrollOffset() const { return FScrollOffset; }
    bool Active() const { return FActive; }
    bool Movable() const { return FMovable; }
    int FrameCount() const { return FFrameCount; }
    int OpenStage() const { return FOpenStage; }
    int CloseStage() const { return FCloseStage; }
    bool Transparent() const { return FTransparent; }
    int TextTop() const { return FTextTop; }
    int TextLineHeight() const { return FTextLineHeight; }
    const TVantorSheet& Sheet() const { return FSheet; }
    const TVantorSheet& CleanSheet() const { return FCleanSheet; }
    const TVantorSheet& TextSheet() const { return FTextSheet; }
    const TVantorSheet& BackSheet() const { return FBackSheet; }

protected:
    // Scene 2 with the database's small battle windows.
    bool SmallBattleWindows() const;
    // The screen rectangle after the opening or closing squash.
    TRect SquashedRect() const;

    TWindowContext& FContext;
    TQorSystemGraphic& FGraphic;
    TMultiInput& FInput;
    TWindowHost& FHost;

    TVantorSheet FSheet;
    TVantorSheet FCleanSheet;
    TVantorSheet FTextSheet;
    TVantorSheet FBackSheet;

    int FColumns = 1;
    int FX = 0, FY = 0, FWidth = 0, FHeight = 0;
    int FColumnWidth = 0;
    int FRowHeight = 16;
    int FVisibleRows = 0;
    int FMarginX = 8, FMarginY = 8;
    int FItemWidth = 0;
    int FItemHeight = 16;
    int FItemCount = 0;
    int FCursor = 0, FTopRow = 0;
    int FScrollOffset = 0;
    bool FActive = false;
    bool FMovable = false;
    bool FUseCustomCursor = false;
    int FBlinkCount = 0;
    int FFrameCount = 0;
    int FOpenStage = 0;
    int FCloseStage = 0;
    bool FTransparent = false;
    bool FBackBlank = false; // FBackSheet is opaque and holds index 0 alone
    int FTextTop = 8, FTextLineHeight = 16;
};

// The party's gold and the currency word.
class TQorGoldWindow : public TQorWindow {
public:
    using TQorWindow::TQorWindow;
    void Refresh() override;
    void Update() override;

private:
    bool FWasReady = false;
};

// One line of help text at (8, 8).
class TQorHelpWindow : public TQorWindow {
public:
    using TQorWindow::TQorWindow;
    // Spaces become narrow spaces; an unchanged text is not redrawn.
    void SetText(std::string_view text);
    const std::string& Text() const { return FText; }
    void Refresh() override;
    void Release() override;

private:
    std::string FText;
};

// A window of fixed texts, redrawn by Refresh (status lines and the like).
class TQorLabelWindow : public TQorWindow {
public:
    using TQorWindow::TQorWindow;
    void ClearLabels() { FLabels.clear(); }
    void AddLabel(int x, int y, std::string text, int colour);
    void Refresh() override;

private:
    struct TLabel {
        int X, Y;
        std::string Text;
        int Colour;
    };
    std::vector<TLabel> FLabels;
};

// One entry of an item or skill list.
struct TListEntry {
    int32_t Id = 0;
    std::string Name;        // CP949
    std::string Description; // shown by the help window
    bool Enabled = true;     // usable now: colour 0, else 3
    int32_t Count = 0;       // items: the number held
    int32_t SkillType = 0;   // skills: their type (4 and up are categories)
    bool CostIsPercent = false;
    int32_t Cost = 0; // skills: fixed SP, or percent of the maximum SP
};

// Where the item window gets its entries.
class TItemListSource {
public:
    virtual ~TItemListSource() = default;
    // actor <= 0: the party's inventory; otherwise that actor's items usable in battle.
    virtual std::vector<TListEntry> ItemEntries(int actor) = 0;
};

// The one-line status of an actor (menu skill window).
struct TActorStatusLine {
    std::string Name;
    int32_t Level = 0;
    std::string StateName;
    int StateColour = 0;
    int32_t Hp = 0, MaxHp = 0, Sp = 0, MaxSp = 0;
    int HpColour = 0, SpColour = 0; // the warning colours
    bool HalfSp = false;            // skills cost half
};

// Where the skill window gets the actor's skills and status.
class TSkillListSource {
public:
    virtual ~TSkillListSource() = default;
    virtual std::vector<TListEntry> SkillEntries(int actor) = 0;
    virtual TActorStatusLine ActorStatus(int actor) = 0;
};

// The inventory, or an actor's battle items, in two columns with a help line above.
class TQorItemWindow : public TQorWindow {
public:
    TQorItemWindow(TWindowContext& context, TItemListSource& source);

    void Open(int actor);
    const std::vector<TListEntry>& Entries() const { return FEntries; }
    // nullptr past the last entry.
    const TListEntry* Current() const;
    TQorHelpWindow& Help() { return FHelp; }

    void DrawItem(int x, int y, int index) override;
    void Release() override;
    void Close() override;
    void Update() override;
    void Draw() override;

private:
    TItemListSource& FSource;
    TQorHelpWindow FHelp;
    std::vector<TListEntry> FEntries;
};

// An actor's skills in two columns, with a help line, a status line in the menu and an SP
// window in the traditional battle layout.
class TQorSkillWindow : public TQorWindow {
public:
    TQorSkillWindow(TWindowContext& context, TSkillListSource& source);

    // category < 0: all skills; otherwise only skills of type 4 + category.
    void Open(int actor, int category = -1);
    const std::vector<TListEntry>& Entries() const { return FEntries; }
    const TListEntry* Current() const;
    // The SP the skill costs this actor.
    static int32_t SkillCost(const TListEntry& skill, const TActorStatusLine& actor);
    TQorHelpWindow& Help() { return FHelp; }
    TQorLabelWindow& Status() { return FStatus; }
    TQorLabelWindow& SpWindow() { return FSpWindow; }

    void DrawItem(int x, int y, int index) override;
    void Release() override;
    void Close() override;
    void Update() override;
    void Draw() override;

private:
    TSkillListSource& FSource;
    TQorHelpWindow FHelp;
    TQorLabelWindow FStatus;
    TQorLabelWindow FSpWindow;
    std::vector<TListEntry> FEntries;
    TActorStatusLine FActor;
};
