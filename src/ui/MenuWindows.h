#pragma once

#include "ui/GameWindows.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The program's own words of the menu screens.
inline constexpr char kTextName[] = "\xc0\xcc\xb8\xa7";          // 이름
inline constexpr char kTextClass[] = "\xc1\xf7\xbe\xf7";         // 직업
inline constexpr char kTextTitle[] = "\xc1\xf7\xc7\xd4";         // 직함
inline constexpr char kTextState[] = "\xbb\xf3\xc5\xc2";         // 상태
inline constexpr char kTextDecide[] = "\xb0\xe1\xc1\xa4";        // 결정
inline constexpr char kTextRetry[] = "\xc0\xe7\xbd\xc3\xb5\xb5"; // 재시도
inline constexpr char kTextFrontRow[] = "\xc0\xfc\xc0\xa7";      // 전위
inline constexpr char kTextBackRow[] = "\xc8\xc4\xc0\xa7";       // 후위
inline constexpr char kTextArrow[] = "\xa1\xe6";                 // →
inline constexpr char kTextNoExp[] = "-------/-------";

inline constexpr int kMenuMemberRow = 58; // pixels per party member in the menu's lists

// What the menu's windows show of one actor; the menu fills it from the run-time actor.
struct TMenuActorView {
    int32_t Id = 0;
    std::string Name, Title;
    std::string ClassName; // empty: no class
    int32_t Level = 0;
    int32_t Exp = 0, NextExp = 0;
    bool MaxLevel = false; // no further experience is shown
    std::string StateName;
    int StateColour = 0;
    int32_t Hp = 0, MaxHp = 0, Sp = 0, MaxSp = 0;
    int HpColour = 0, SpColour = 0;
    std::array<int32_t, 4> Stats{};       // effective attack, defence, spirit, agility
    std::array<std::string, 5> Equipment; // item names, empty for an empty slot
    bool TwoWeapons = false;
    int32_t Row = 0; // 0 front, 1 back
    TVantorSheet* Face = nullptr;
};

// A window of fixed texts whose cursor covers a party member's row and that shows the members'
// faces over it.
class TQorMenuPartyWindow : public TQorLabelWindow {
public:
    using TQorLabelWindow::TQorLabelWindow;
    TRect ItemRect(int index) const override;
    TRect ItemTextRect(int index) const override { return ItemRect(index); }
    void Draw() override;

protected:
    struct TFace {
        TVantorSheet* Sheet;
        int X, Y;
    };
    std::vector<TFace> FFaces;
    int FCursorLeft = 60, FCursorWidth = 168;
    int FCursorRow = -1; // >= 0: the only entry sits on this member's row
    int FCursorRows = 1; // rows the cursor covers (the whole party at once)
};

// The party list of the main screen.
class TQorMenuStatusWindow1 : public TQorMenuPartyWindow {
public:
    using TQorMenuPartyWindow::TQorMenuPartyWindow;
    void Open(const std::vector<TMenuActorView>& members);
};

// The target list of items and skills, with the name window and the information window.
class TQorMenuStatusWindow2 : public TQorMenuPartyWindow {
public:
    enum class TCursorMode { One, All, Fixed };

    explicit TQorMenuStatusWindow2(TWindowContext& context);
    // fixedRow: the member whose row a Fixed cursor sits on.
    void Open(const std::vector<TMenuActorView>& members, TCursorMode mode, int fixedRow);
    TCursorMode Mode() const { return FMode; }
    TQorLabelWindow& NameWindow() { return FNameWindow; }
    TQorLabelWindow& InfoWindow() { return FInfoWindow; }

    void Release() override;
    void Close() override;
    void Update() override;
    void Draw() override;

private:
    TCursorMode FMode = TCursorMode::One;
    TQorLabelWindow FNameWindow;
    TQorLabelWindow FInfoWindow;
};

// The teleport destinations, two columns.
class TQorTeleportWindow : public TQorWindow {
public:
    explicit TQorTeleportWindow(TWindowContext& context);
    void Open(std::vector<std::string> names);
    void DrawItem(int x, int y, int index) override;

private:
    std::vector<std::string> FNames;
};

// Stats before and, while an item is previewed, after.
class TQorEquipSubWindow1 : public TQorLabelWindow {
public:
    using TQorLabelWindow::TQorLabelWindow;
    // preview nullptr: no previewed values.
    void Show(const TMenuActorView& actor, const std::array<int32_t, 4>* preview);
};

// The five slots and what they hold.
class TQorEquipSubWindow2 : public TQorLabelWindow {
public:
    using TQorLabelWindow::TQorLabelWindow;
    void Show(const TMenuActorView& actor);
};

// The items fitting the chosen slot, with the help line and both sub-windows. The menu drives
// the preview: it keeps the five slot items it saved and the cursor it last previewed here.
class TQorEquipWindow : public TQorWindow {
public:
    explicit TQorEquipWindow(TWindowContext& context);

    // entries: the fitting bag items, then the blank entry (Id 0) that removes the item; an
    // empty list for locked equipment.
    void Open(std::vector<TListEntry> entries);
    const std::vector<TListEntry>& Entries() const { return FEntries; }
    const TListEntry* Current() const;
    TQorHelpWindow& Help() { return FHelp; }
    TQorEquipSubWindow1& Stats() { return FSub1; }
    TQorEquipSubWindow2& Slots() { return FSub2; }

    void DrawItem(int x, int y, int index) override;
    void Release() override;
    void Close() override;
    void Update() override;
    void Draw() override;

    int32_t FActorId = 0;
    int FSlot = 0;
    std::array<int32_t, 5> FSaved{};
    int FPreviewCursor = -1; // -1 forces a new preview

private:
    std::vector<TListEntry> FEntries;
    TQorHelpWindow FHelp;
    TQorEquipSubWindow1 FSub1;
    TQorEquipSubWindow2 FSub2;
};

// The quit question with its yes and no choice.
class TQorEndWindow : public TQorLabelWindow {
public:
    explicit TQorEndWindow(TWindowContext& context);
    void Open(const std::string& question, const std::string& yes, const std::string& no);
    TQorLabelWindow& TitleWindow() { return FTitle; }

    void Release() override;
    void Close() override;
    void Update() override;
    void Draw() override;

private:
    TQorLabelWindow FTitle;
};

class TQorStatusViewHpWindow : public TQorLabelWindow {
public:
    using TQorLabelWindow::TQorLabelWindow;
};

class TQorStatusViewAbirityWindow : public TQorLabelWindow {
public:
    using TQorLabelWindow::TQorLabelWindow;
};

class TQorStatusViewEquipWindow : public TQorEquipSubWindow2 {
public:
    using TQorEquipSubWindow2::TQorEquipSubWindow2;
};

// One member's status: face, row, name, class, title, state and level, with HP, stats and
// equipment beside it.
class TQorStatusViewWindow : public TQorLabelWindow {
public:
    explicit TQorStatusViewWindow(TWindowContext& context);
    void Open(const TMenuActorView& actor);
    int32_t ActorId() const { return FActorId; }

    void Release() override;
    void Close() override;
    void Update() override;
    void Draw() override;

private:
    int32_t FActorId = 0;
    TVantorSheet* FFace = nullptr;
    TQorStatusViewHpWindow FHp;
    TQorStatusViewAbirityWindow FAbirity;
    TQorStatusViewEquipWindow FEquip;
};

// The order screen: the members still to place, the new order, and the confirmation once all
// are placed.
class TQorSortWindow : public TQorLabelWindow {
public:
    static constexpr int kMembers = 4;

    explicit TQorSortWindow(TWindowContext& context);
    // ids in party order and their names.
    void Open(const std::vector<int32_t>& ids, std::vector<std::string> names);
    // The member at row of the first list joins the new order; false for a row already placed.
    bool Place(int row);
    // The last placed member goes back to its row; false when none is placed.
    bool TakeBack();
    // Back to nothing placed (retry).
    void StartOver();
    int PlacedCount() const { return FPlacedCount; }
    bool Finished() const { return FFinished; }
    std::vector<int32_t> NewOrder() const;
    TQorLabelWindow& OrderWindow() { return FOrder; }
    TQorLabelWindow& ConfirmWindow() { return FConfirm; }
    const TQorLabelWindow& ConfirmWindow() const { return FConfirm; }

    void Release() override;
    void Close() override;
    void Update() override;
    void Draw() override;

private:
    void Rebuild();

    int FCount = 0;
    std::array<int32_t, kMembers> FToPlace{}; // 0 once placed
    std::array<int32_t, kMembers> FPlaced{};
    std::array<int, kMembers> FSource{}; // the row each placed member came from
    int FPlacedCount = 0;
    bool FFinished = false;
    std::vector<std::string> FNames; // by party position
    std::vector<int32_t> FIds;
    TQorLabelWindow FOrder;
    TQorLabelWindow FConfirm;
};
