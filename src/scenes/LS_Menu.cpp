/*
 * Runs the in-game menu as a state machine: FScreen names the current screen, Update calls its
 * handler, and Draw paints its windows over a filled background. A handler reads the buttons, and
 * ChangeScreen fades out, releases the windows, builds the next screen and fades in. The choice
 * made travels between screens in FMember, FUseItem and FUseSkill: a nonzero FUseItem means an
 * item pays the cost, a nonzero FUseSkill means a skill gives the effect. Leaving for the map goes
 * through LeaveToMap, which clears all three, so costs are paid before it.
 */
#include "scenes/LS_Menu.h"

#include "data/DataBaseObj.h"
#include "engine/MultiInput.h"
#include "game/LGD_BattleAction.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "game/LGD_Teleport.h"
#include "gfx/VantorDraw.h"
#include "ui/GR_System.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

constexpr double kScreenFade = 20;  // every change of screen inside the menu
constexpr double kLeaveFade = 4;    // leaving by teleport, escape or quit
constexpr double kFieldFadeIn = 2;  // the field after a teleport or an escape
constexpr int kQuitMusicFade = 400; // ms
// Types 6 to 8 are the ones applied on the target screen. UpdateItem tests them as one range, so
// they must stay adjacent and in this order.
constexpr int kItemTypeMedicine = 6;
constexpr int kItemTypeBook = 7;
constexpr int kItemTypeSeed = 8;
constexpr int kItemTypeSkill = 9;
constexpr int kItemTypeSwitch = 10;
// The skill types that act without a target screen, told apart in SpecialSkill; any other type
// goes on to the choice of a target.
constexpr int kSkillTeleport = 1;
constexpr int kSkillEscape = 2;
constexpr int kSkillSwitch = 3;
// The scopes a skill can have in the menu. UseSkill handles no others, so a skill of another scope
// has no effect there and ends in the buzzer.
constexpr int kScopeSelf = 2;
constexpr int kScopeAlly = 3;
constexpr int kScopeAllies = 4;

// The result holds at most 47 characters, since snprintf cuts whatever does not fit the buffer.
template <class... TArgs> std::string Format(const char* format, TArgs... args) {
    char text[48];
    std::snprintf(text, sizeof(text), format, args...);
    return text;
}

// Gives colour 5 at 0 HP, 4 at a quarter of the maximum or less, otherwise 0. The quarter is
// rounded down: with a maximum of 30 it is 7, so 7 HP gives 4 and 8 HP gives 0.
int HpColour(const TQorgUnitItem& unit) {
    const int32_t max = unit.GetMaxHp();
    return unit.FHp == 0 ? 5 : (unit.FHp <= max / 4 ? 4 : 0);
}

// Unlike HP, empty SP has no colour of its own. An actor with a maximum of 0 keeps colour 0;
// without that test 0 <= 0 would mark every actor who has no SP at all.
int SpColour(const TQorgUnitItem& unit) {
    const int32_t max = unit.GetMaxSp();
    return max > 0 && unit.FSp <= max / 4 ? 4 : 0;
}

// An item can work through a skill by its type or by a flag on an item of another type, so
// UpdateItem asks this before it looks at the type.
bool InvokesSkill(const TQorItemItem& item) {
    return item.InvokesSkill || item.ItemType == kItemTypeSkill;
}

// The ids of a set's entries that are on; a damaged count never reads past the bytes.
template <class TRecord> std::vector<int32_t> StatesOf(const TRecord& record) {
    std::vector<int32_t> states;
    const int32_t count =
        std::min<int32_t>(record.StateSetCount, static_cast<int32_t>(record.StateSet.size()));
    // State ids start at 1, so a set of 3 entries is asked for ids 1 to 3. An empty set gives an
    // empty list.
    for (int32_t s = 1; s <= count; ++s) {
        if (record.HasState(s)) {
            states.push_back(s);
        }
    }
    return states;
}

const char* ScreenName(TMenuScreen screen) {
    // Indexed by the value of the enum, so the names must keep the order of TMenuScreen, as the
    // handler table in Update must.
    static constexpr const char* kNames[] = {"main",         "item",     "item_target", "skill",
                                             "skill_target", "teleport", "equipment",   "quit",
                                             "status",       "order"};
    return kNames[static_cast<size_t>(screen)];
}

} // namespace

// The item and skill windows receive the scene itself as the source of their lists (ItemEntries,
// SkillEntries, ActorStatus). The scene is still being built at that point, so their constructors
// must not call back into it.
TQorMenuScene::TQorMenuScene(const TMenuContext& context, std::unique_ptr<TMenuHost> host)
    : TQorScene(context.Draw, context.Input), FContext(context), FHost(std::move(host)),
      FCommandWindow(context.Windows), FGoldWindow(context.Windows), FStatus1(context.Windows),
      FStatus2(context.Windows), FItemWindow(context.Windows, *this),
      FSkillWindow(context.Windows, *this), FTeleportWindow(context.Windows),
      FEquipWindow(context.Windows), FEndWindow(context.Windows), FStatusView(context.Windows),
      FSortWindow(context.Windows) {}

TQorMenuScene::~TQorMenuScene() = default;

// ---- the scene protocol

void TQorMenuScene::Reset() {
    TQorScene::Reset();
    // Every window is released, whichever screen was open. The saved list positions (FItemTop,
    // FItemCursor, FSkillTop, FSkillCursor) are not reset here, so the item and skill lists reopen
    // at their last place even on a later visit to the menu.
    ReleaseWindows();
    FOpened = false;
    FScreen = TMenuScreen::Main;
    FCommandCursor = 0;
    FChoosingFor = 0;
    FMember = 0;
    FUseItem = 0;
    FUseSkill = 0;
    FEquipListActive = false;
}

void TQorMenuScene::ReleaseWindows() {
    for (TQorWindow* window : std::initializer_list<TQorWindow*>{
             &FCommandWindow, &FGoldWindow, &FStatus1, &FStatus2, &FItemWindow, &FSkillWindow,
             &FTeleportWindow, &FEquipWindow, &FEndWindow, &FStatusView, &FSortWindow}) {
        window->Release();
    }
}

// Starts a visit from a known state: everything left from the last one is reset and an empty board
// is presented before the main screen is built and faded in.
void TQorMenuScene::Open() {
    Reset();
    FDraw.Board().Clear();
    FDraw.Present();
    FScreen = TMenuScreen::Main;
    // Must be true before the fade-in, because Draw paints nothing while the menu is closed.
    FOpened = true;
    FHost->ClearSaveFromMenu();
    BuildScreen();
    FadeIn(kScreenFade);
}

// The first call after a reset opens the menu and then goes straight on to the main screen's
// handler in the same call. Both target screens share one handler, which tells them apart by
// FUseItem and FUseSkill.
void TQorMenuScene::Update() {
    if (!FOpened) {
        Open();
    }
    // By screen, in the order of TMenuScreen.
    static constexpr void (TQorMenuScene::*kUpdates[])() = {
        &TQorMenuScene::UpdateMain,      &TQorMenuScene::UpdateItem,
        &TQorMenuScene::UpdateTarget,    &TQorMenuScene::UpdateSkill,
        &TQorMenuScene::UpdateTarget,    &TQorMenuScene::UpdateTeleport,
        &TQorMenuScene::UpdateEquipment, &TQorMenuScene::UpdateQuit,
        &TQorMenuScene::UpdateStatus,    &TQorMenuScene::UpdateOrder};
    (this->*kUpdates[static_cast<size_t>(FScreen)])();
}

// The one list of what each screen shows, used by Draw for painting and by FillBackground for the
// area to leave out. A new screen needs a case here, in BuildScreen and in DumpState, besides its
// entries in the two tables.
std::vector<TQorWindow*> TQorMenuScene::ScreenWindows() {
    switch (FScreen) {
    case TMenuScreen::Main:
        return {&FCommandWindow, &FGoldWindow, &FStatus1};
    case TMenuScreen::Item:
        return {&FItemWindow};
    case TMenuScreen::ItemTarget:
    case TMenuScreen::SkillTarget:
        return {&FStatus2};
    case TMenuScreen::Skill:
        return {&FSkillWindow};
    case TMenuScreen::Teleport:
        return {&FTeleportWindow};
    case TMenuScreen::Equipment:
        return {&FEquipWindow};
    case TMenuScreen::Quit:
        return {&FEndWindow};
    case TMenuScreen::Status:
        return {&FStatusView, &FGoldWindow};
    case TMenuScreen::Order:
        return {&FSortWindow};
    }
    return {};
}

void TQorMenuScene::Draw() {
    if (!FOpened) {
        return;
    }
    const std::vector<TQorWindow*> windows = ScreenWindows();
    // The background goes first, so that windows with a transparent background have it beneath
    // them.
    FillBackground(windows);
    for (TQorWindow* window : windows) {
        window->Draw();
    }
}

// Takes the list by value because the equipment screen adds its parts to it. Each pixel row is
// then walked from left to right: a position inside a covering window jumps to that window's right
// edge, any other is filled up to the nearest window on its right. With only the gold window (0,
// 208, 88 wide, 32 high) on row 210, x goes from 0 to 88 and the rest of the row is filled in one
// run.
void TQorMenuScene::FillBackground(std::vector<TQorWindow*> windows) {
    // Open windows without a transparent background cover their rectangles whole, so the
    // background colour only goes where none stands; the picture is the same.
    TVantorBoard& board = FDraw.Board();
    const TRgb background = FContext.Windows.Graphic.BackgroundColor();
    if (FScreen == TMenuScreen::Equipment) { // its parts fill the screen
        windows.insert(windows.end(),
                       {&FEquipWindow.Help(), &FEquipWindow.Stats(), &FEquipWindow.Slots()});
    }
    std::vector<TRect> covered;
    for (const TQorWindow* window : windows) {
        // Transparent windows and those not yet ready do not count as cover, so the colour is also
        // laid beneath them.
        if (window->IsReady() && !window->Transparent()) {
            covered.push_back(
                TRect::Bounds(window->X(), window->Y(), window->Width(), window->Height()));
        }
    }
    constexpr int kWidth = TVantorDraw::kScreenWidth;
    for (int y = 0; y < TVantorDraw::kScreenHeight; ++y) {
        int x = 0;
        // Every pass moves x forward, either to the right edge of a window that contains x or to a
        // run end that lies beyond x, so the loop ends even where windows overlap.
        while (x < kWidth) {
            int end = kWidth; // the free run from x, up to the next window on this row
            bool inside = false;
            for (const TRect& r : covered) {
                if (y >= r.Top && y < r.Bottom && r.Left < r.Right) {
                    if (x >= r.Left && x < r.Right) {
                        x = r.Right;
                        inside = true;
                        break;
                    }
                    if (r.Left > x) {
                        end = std::min(end, r.Left);
                    }
                }
            }
            // The new x may lie in another window that touches or overlaps this one, so all
            // windows are tested again before anything is filled.
            if (inside) {
                continue;
            }
            board.FillRectColor(TRect{x, y, end, y + 1}, background.Red, background.Green,
                                background.Blue);
            x = end;
        }
    }
}

// Writes nothing while the menu is closed. The single "cursor" value comes from whichever window
// has the input: on the main screen the member list while a member is being chosen, on the
// equipment screen the slot until the item list is active, on the order screen the confirmation
// once all are placed.
void TQorMenuScene::DumpState(nlohmann::json& out) const {
    if (!FOpened) {
        return;
    }
    out["screen"] = ScreenName(FScreen);
    out["command_cursor"] = FCommandCursor;
    out["member"] = FMember;
    out["use_item"] = FUseItem;
    out["use_skill"] = FUseSkill;
    int cursor = 0;
    switch (FScreen) {
    case TMenuScreen::Main:
        cursor = FChoosingFor != 0 ? FStatus1.Cursor() : FCommandWindow.Cursor();
        out["choosing_member"] = FChoosingFor != 0;
        break;
    case TMenuScreen::Item:
        cursor = FItemWindow.Cursor();
        break;
    case TMenuScreen::ItemTarget:
    case TMenuScreen::SkillTarget:
        cursor = FStatus2.Cursor();
        break;
    case TMenuScreen::Skill:
        cursor = FSkillWindow.Cursor();
        break;
    case TMenuScreen::Teleport:
        cursor = FTeleportWindow.Cursor();
        break;
    case TMenuScreen::Equipment:
        cursor = FEquipListActive ? FEquipWindow.Cursor() : FEquipWindow.FSlot;
        out["equip_list_active"] = FEquipListActive;
        break;
    case TMenuScreen::Quit:
        cursor = FEndWindow.Cursor();
        break;
    case TMenuScreen::Status:
        cursor = FMember;
        break;
    case TMenuScreen::Order:
        cursor =
            FSortWindow.Finished() ? FSortWindow.ConfirmWindow().Cursor() : FSortWindow.Cursor();
        out["placed"] = FSortWindow.NewOrder();
        break;
    }
    out["cursor"] = cursor;
}

// ---- screens

void TQorMenuScene::ChangeScreen(TMenuScreen screen) {
    FadeOut(kScreenFade);
    FDraw.Board().Clear();
    ReleaseWindows();
    FScreen = screen;
    BuildScreen();
    FadeIn(kScreenFade);
}

// Fills the windows of the screen named by FScreen from the current party and database. It does
// not fade or release anything; Open and ChangeScreen do that around it.
void TQorMenuScene::BuildScreen() {
    const TQorVocabulary& words = FContext.DataBase.Vocabulary();
    switch (FScreen) {
    case TMenuScreen::Main:
        // No member choice survives a rebuild, so the main screen starts with the command window
        // in control.
        FChoosingFor = 0;
        BuildCommandWindow();
        FGoldWindow.SetupAndRefresh(0, 208, 88, 32, false);
        FStatus1.Open(MemberViews());
        break;
    case TMenuScreen::Item:
        FItemWindow.Open(0);
        // The list may have become shorter since its position was saved, for instance when the
        // last of an item was used. A saved top row of 12 with 5 entries left becomes 4, and an
        // empty list gives 0.
        FItemWindow.SetTopRow(std::clamp(FItemTop, 0, std::max(FItemWindow.ItemCount() - 1, 0)));
        FItemWindow.SetCursor(FItemCursor);
        FItemWindow.SetMovable(true);
        break;
    case TMenuScreen::Skill:
        FSkillWindow.Open(ChosenMember().Id());
        // Another member may have fewer skills than the one the position was saved for, so the top
        // row is limited to the last entry here too.
        FSkillWindow.SetTopRow(std::clamp(FSkillTop, 0, std::max(FSkillWindow.ItemCount() - 1, 0)));
        FSkillWindow.SetCursor(FSkillCursor);
        FSkillWindow.SetMovable(true);
        break;
    case TMenuScreen::ItemTarget:
    case TMenuScreen::SkillTarget:
        BuildTarget();
        break;
    case TMenuScreen::Teleport: {
        std::vector<std::string> names;
        // Entry 0 of the teleport list is the target of escape skills and is not offered here. Row
        // n of the window therefore stands for entry n + 1, which UpdateTeleport reckons back.
        for (int i = 1; i < FContext.Teleport.Count(); ++i) {
            names.push_back(FHost->MapName(FContext.Teleport.ItemAt(i).FMapId));
        }
        FTeleportWindow.Open(std::move(names));
        break;
    }
    case TMenuScreen::Equipment:
        // Cleared before BuildEquipment, which reads both the flag and the slot; the screen opens
        // with the slots in control at the first one.
        FEquipListActive = false;
        FEquipWindow.FSlot = 0;
        BuildEquipment();
        break;
    case TMenuScreen::Quit:
        FEndWindow.Open(words.QuitQuestionText, words.YesText, words.NoText);
        break;
    case TMenuScreen::Status:
        FStatusView.Open(View(ChosenMember(), FMember));
        FGoldWindow.SetupAndRefresh(0, 208, 124, 32, false);
        break;
    case TMenuScreen::Order: {
        std::vector<int32_t> ids;
        std::vector<std::string> names;
        // Ids and names are gathered side by side, so the same index means the same member in both
        // lists.
        for (int i = 0; i < FContext.PartyInfo.MemberCount(); ++i) {
            ids.push_back(FContext.PartyInfo.MemberId(i));
            names.push_back(FContext.PartyInfo.Member(i)->GetName());
        }
        FSortWindow.Open(ids, std::move(names));
        break;
    }
    }
}

// Fades with the menu still shown, then closes it and hands control to the field. Reset clears
// FMember, FUseItem and FUseSkill, so a caller must have finished with them, payment included.
void TQorMenuScene::LeaveToMap(double step) {
    FadeOut(step);
    FDraw.Board().Clear();
    Reset();
    FContext.System.Scene = kSceneField;
}

// The target belongs to the teleport list and not to the menu's own state, so it is still good
// after LeaveToMap has reset the menu. The party is moved only once the old picture has faded out.
void TQorMenuScene::LeaveByTeleport(const TQorgTeleportItem& target) {
    LeaveToMap(kLeaveFade);
    FHost->TeleportParty(target);
    FHost->FieldFadeIn(kFieldFadeIn);
}

bool TQorMenuScene::Decided() const {
    return FInput.IsPressed(TButton::Decision);
}

bool TQorMenuScene::Cancelled() const {
    return FInput.IsPressed(TButton::Cancel);
}

// Falls back to the first member when FMember names no one, and throws when the party is empty, so
// callers may use the reference without a test. FMember itself is not corrected.
TQorgPlayerItem& TQorMenuScene::ChosenMember() const {
    TQorgPlayerItem* member = FContext.PartyInfo.Member(FMember);
    if (!member) {
        member = FContext.PartyInfo.Member(0);
    }
    if (!member) {
        throw std::runtime_error("LS_Menu");
    }
    return *member;
}

// Takes a snapshot of an actor for the windows. The figures are those of the moment, including
// whatever FEquipment holds just then, which ShowEquipmentStats relies on. Names of an absent
// class or an empty slot stay blank, and a negative slot gives no face.
TMenuActorView TQorMenuScene::View(const TQorgPlayerItem& actor, int slot) const {
    TQorDataBase& db = FContext.DataBase;
    TMenuActorView view;
    view.Id = actor.Id();
    view.Name = actor.GetName();
    view.Title = actor.GetTitle();
    if (const int32_t job = actor.GetEffectiveClass(); job > 0) {
        view.ClassName = db.Jobs().ItemById(job).Name;
    }
    view.Level = actor.FLevel;
    view.Exp = actor.FExp;
    view.NextExp = actor.ExpForNextLevel();
    view.MaxLevel = actor.FLevel >= actor.GetMaxLevel();
    view.StateName = actor.TopStateName();
    view.StateColour = actor.TopStateColor();
    view.Hp = actor.FHp;
    view.MaxHp = actor.GetMaxHp();
    view.Sp = actor.FSp;
    view.MaxSp = actor.GetMaxSp();
    view.HpColour = HpColour(actor);
    view.SpColour = SpColour(actor);
    view.Stats = {actor.GetAttack(), actor.GetDefense(), actor.GetSpirit(), actor.GetAgility()};
    for (int k = 0; k < kEquipmentSlotCount; ++k) {
        if (const int32_t item = actor.EquipmentAt(k); item != 0) {
            view.Equipment[static_cast<size_t>(k)] = db.Items().ItemById(item).Name;
        }
    }
    view.TwoWeapons = actor.FTwoWeapons;
    view.Row = actor.FRow;
    // A pointer into the party's face sheets, not a copy: the view must not be used longer than
    // the sheet exists.
    view.Face = slot >= 0 ? &FContext.PartyInfo.FaceSheet(slot) : nullptr;
    return view;
}

std::vector<TMenuActorView> TQorMenuScene::MemberViews() const {
    std::vector<TMenuActorView> views;
    for (int i = 0; i < FContext.PartyInfo.MemberCount(); ++i) {
        views.push_back(View(*FContext.PartyInfo.Member(i), i));
    }
    return views;
}

// ---- list sources

std::vector<TListEntry> TQorMenuScene::ItemEntries(int) {
    std::vector<TListEntry> entries;
    const TQorgPartyInfo& party = FContext.PartyInfo;
    for (int i = 0; i < party.ItemKindCount(); ++i) {
        const int32_t id = party.ItemAt(i);
        const TQorItemItem& item = FContext.DataBase.Items().ItemById(id);
        TListEntry entry;
        entry.Id = id;
        entry.Name = item.Name;
        entry.Description = item.Description;
        // This only marks the row; UpdateItem asks the party again when the item is chosen.
        entry.Enabled = party.CanUseItemNow(id);
        entry.Count = party.ItemCountAt(i);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Here the argument counts: it is the id UpdateSkill's window was opened with, not a place in the
// party.
std::vector<TListEntry> TQorMenuScene::SkillEntries(int actorId) {
    std::vector<TListEntry> entries;
    const TQorgPlayerItem& actor = FContext.Players.Actor(actorId);
    for (int i = 0; i < actor.SkillCount(); ++i) {
        const int32_t id = actor.SkillAt(i);
        const TQorSkillItem& skill = FContext.DataBase.Skills().ItemById(id);
        TListEntry entry;
        entry.Id = id;
        entry.Name = skill.Name;
        entry.Description = skill.Description;
        entry.Enabled = actor.CanUseSkill(id);
        entry.SkillType = skill.SkillType;
        entry.CostIsPercent = skill.SpCostByRate != 0;
        // The full cost, either a percentage or points as CostIsPercent says. Halving is not
        // applied here; ActorStatus reports it separately as HalfSp.
        entry.Cost = entry.CostIsPercent ? skill.SpCostRate : skill.SpCost;
        entries.push_back(std::move(entry));
    }
    return entries;
}

TActorStatusLine TQorMenuScene::ActorStatus(int actorId) {
    const TQorgPlayerItem& actor = FContext.Players.Actor(actorId);
    TActorStatusLine line;
    line.Name = actor.GetName();
    line.Level = actor.FLevel;
    line.StateName = actor.TopStateName();
    line.StateColour = actor.TopStateColor();
    line.Hp = actor.FHp;
    line.MaxHp = actor.GetMaxHp();
    line.Sp = actor.FSp;
    line.MaxSp = actor.GetMaxSp();
    line.HpColour = HpColour(actor);
    line.SpColour = SpColour(actor);
    line.HalfSp = actor.HalvesSpCost();
    return line;
}

// ---- main screen

void TQorMenuScene::BuildCommandWindow() {
    const TQorSystem& database = FContext.DataBase.System();
    const TQorVocabulary& words = FContext.DataBase.Vocabulary();
    const TQorgPartyInfo& party = FContext.PartyInfo;
    const bool members = party.MemberCount() > 0;
    FCommands.clear();
    // The stored count is limited to the codes that are really there.
    const int listed =
        std::min<int>(database.MenuCommandCount, static_cast<int>(database.MenuCommands.size()));
    for (int i = 0; i < listed; ++i) {
        FCommands.push_back(database.MenuCommandAt(i));
    }
    FCommands.push_back(kMenuQuitCode);
    FCommandWindow.ClearLabels();
    for (int i = 0; i < static_cast<int>(FCommands.size()); ++i) {
        // Rows are 16 pixels apart with a margin of 8 above and below. The row at index 2 has its
        // label at y 40, and five rows make a window 96 high.
        const int y = 16 * i + 8;
        switch (FCommands[static_cast<size_t>(i)]) {
        case kMenuQuitCode:
            FCommandWindow.AddLabel(8, y, words.QuitCommand, 0);
            break;
        case 1:
            FCommandWindow.AddLabel(8, y, words.ItemCommand, members ? 0 : 3);
            break;
        case 2:
            FCommandWindow.AddLabel(8, y, words.SkillCommand, members ? 0 : 3);
            break;
        case 3:
            FCommandWindow.AddLabel(8, y, words.EquipCommand, members ? 0 : 3);
            break;
        case 4:
            FCommandWindow.AddLabel(8, y, words.SaveCommand, FContext.System.SaveAllowed ? 0 : 3);
            break;
        case 5:
            FCommandWindow.AddLabel(8, y, words.StatusCommand, members ? 0 : 3);
            break;
        case 6:
            FCommandWindow.AddLabel(8, y, words.RowCommand, members ? 0 : 3);
            break;
        case 7:
            FCommandWindow.AddLabel(8, y, words.OrderCommand, party.MemberCount() >= 2 ? 0 : 3);
            break;
        case 8:
            FCommandWindow.AddLabel(
                8, y, FContext.System.BattleWaitMode ? words.WaitOnCommand : words.WaitOffCommand,
                0);
            break;
        default:
            break; // a code the menu does not know: a blank row
        }
    }
    const int rows = static_cast<int>(FCommands.size());
    FCommandWindow.Setup(0, 0, 88, 16 * rows + 16, false);
    FCommandWindow.SetItemCount(rows);
    FCommandWindow.Refresh();
    // The list always holds at least the quit command, so rows - 1 is never negative. The limit
    // matters when the list is shorter than it was when the cursor was remembered.
    FCommandWindow.SetCursor(std::min(FCommandCursor, rows - 1));
    FCommandWindow.SetMovable(true);
}

// Works in two stages told apart by FChoosingFor: 0 means the command window has the input, any
// other value is the command code that waits for a member. All three windows are updated in both
// stages.
void TQorMenuScene::UpdateMain() {
    FCommandWindow.Update();
    FGoldWindow.Update();
    FStatus1.Update();
    // Remembered every frame, because ChangeScreen releases the window and BuildCommandWindow
    // needs the row to come back to.
    FCommandCursor = FCommandWindow.Cursor();
    if (!FCommandWindow.IsReady()) {
        return;
    }
    if (FChoosingFor == 0) {
        if (Decided()) {
            DecideCommand();
        } else if (Cancelled()) {
            FHost->PlaySound(TSoundKind::Cancel);
            LeaveToMap();
        }
        return;
    }
    if (Decided()) {
        DecideMember();
    } else if (Cancelled()) {
        FHost->PlaySound(TSoundKind::Cancel);
        // Cancelling here only gives the input back to the command window; a second cancel leaves
        // the menu.
        FChoosingFor = 0;
        FStatus1.SetActive(false);
        FCommandWindow.SetMovable(true);
    }
}

// Decides first whether the command is allowed and sounds the buzzer if not, then carries it out.
// The cursor indexes FCommands, so the window must have as many rows as that list; at() throws if
// it does not.
void TQorMenuScene::DecideCommand() {
    const int32_t code = FCommands.at(static_cast<size_t>(FCommandWindow.Cursor()));
    const TQorgPartyInfo& party = FContext.PartyInfo;
    const bool members = party.MemberCount() > 0;
    bool available = false;
    switch (code) {
    case kMenuQuitCode:
    case 8:
        available = true;
        break;
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
        available = members;
        break;
    case 4:
        available = FContext.System.SaveAllowed;
        break;
    case 7:
        available = party.MemberCount() >= 2;
        break;
    default:
        return; // a blank row does nothing
    }
    if (!available) {
        FHost->PlaySound(TSoundKind::Buzzer);
        return;
    }
    FHost->PlaySound(TSoundKind::Decision);
    switch (code) {
    case kMenuQuitCode:
        ChangeScreen(TMenuScreen::Quit);
        break;
    case 1:
        ChangeScreen(TMenuScreen::Item);
        break;
    case 4:
        // LeaveToMap makes the field the current scene, so the save scene is asked for only
        // afterwards; the other way round the field would replace the request.
        LeaveToMap();
        FHost->OpenSaveScene();
        break;
    case 7:
        ChangeScreen(TMenuScreen::Order);
        break;
    case 8:
        FContext.System.BattleWaitMode = !FContext.System.BattleWaitMode;
        // The label names the current mode, so the window is rebuilt. The cursor stays on its row
        // because UpdateMain has just stored it in FCommandCursor.
        BuildCommandWindow();
        break;
    default: // skill, equipment, status, row: a member is chosen first
        // The code is kept until DecideMember picks it up. Until then the command window is
        // inactive and the member list takes the cursor.
        FChoosingFor = code;
        FCommandWindow.SetActive(false);
        FStatus1.SetCursor(0);
        FStatus1.SetMovable(true);
        break;
    }
}

// Completes the command stored in FChoosingFor for the member under the cursor. On a refusal
// nothing changes and the choice goes on.
void TQorMenuScene::DecideMember() {
    const int member = FStatus1.Cursor();
    TQorgPlayerItem* actor = FContext.PartyInfo.Member(member);
    // Only the skill command needs a member who can act; equipment, status and row also work for
    // one who cannot.
    if (!actor || (FChoosingFor == 2 && !actor->CanAct())) {
        FHost->PlaySound(TSoundKind::Buzzer);
        return;
    }
    FHost->PlaySound(TSoundKind::Decision);
    // Copied before it is cleared, as the switch below still needs it. Clearing it also returns
    // the input to the command window after a change of row, which stays on this screen.
    const int32_t code = FChoosingFor;
    FChoosingFor = 0;
    FMember = member;
    FStatus1.SetActive(false);
    FCommandWindow.SetMovable(true);
    switch (code) {
    case 2:
        ChangeScreen(TMenuScreen::Skill);
        break;
    case 3:
        ChangeScreen(TMenuScreen::Equipment);
        break;
    case 5:
        ChangeScreen(TMenuScreen::Status);
        break;
    case 6: {
        // The front row is never left empty.
        int front = 0;
        for (int i = 0; i < FContext.PartyInfo.MemberCount(); ++i) {
            front += FContext.PartyInfo.Member(i)->FRow == 0 ? 1 : 0;
        }
        // With two or more in front the member simply changes sides. With only one there, the
        // result is always the front: that one stays put, and a member from the back comes
        // forward.
        actor->FRow = front > 1 ? 1 - actor->FRow : 0;
        // Both row fields are kept equal, so the change holds for battle as well.
        actor->FBattleRow = actor->FRow;
        FStatus1.Open(MemberViews());
        break;
    }
    default:
        break;
    }
}

// ---- items

void TQorMenuScene::UpdateItem() {
    FItemWindow.Update();
    if (!FItemWindow.IsReady()) {
        return;
    }
    if (Decided()) {
        const TListEntry* entry = FItemWindow.Current();
        if (!entry || !FContext.PartyInfo.CanUseItemNow(entry->Id)) {
            FHost->PlaySound(TSoundKind::Buzzer);
            return;
        }
        const TQorItemItem& item = FContext.DataBase.Items().ItemById(entry->Id);
        FUseItem = item.Id();
        // Cleared because a skill chosen earlier would otherwise make UpdateTarget treat this item
        // as a skill.
        FUseSkill = 0;
        // Saved before any change of screen, which releases the window together with its cursor.
        FItemTop = FItemWindow.TopRow();
        FItemCursor = FItemWindow.Cursor();
        FHost->PlaySound(TSoundKind::Decision);
        if (InvokesSkill(item)) {
            FUseSkill = item.SkillId;
            if (FContext.DataBase.Skills().ItemById(FUseSkill).IsNormal()) {
                ChangeScreen(TMenuScreen::ItemTarget);
            } else {
                SpecialSkill();
            }
        } else if (item.ItemType >= kItemTypeMedicine && item.ItemType <= kItemTypeSeed) {
            ChangeScreen(TMenuScreen::ItemTarget);
        } else if (item.ItemType == kItemTypeSwitch) {
            // The charge is taken and the switch set before the events are refreshed, so their
            // pages are chosen from the new state. Leaving comes last.
            FContext.PartyInfo.UseItemCharge(item.Id());
            FContext.System.SetSwitch(item.SwitchId, 1);
            FHost->RefreshMapEvents();
            LeaveToMap();
        }
    } else if (Cancelled()) {
        FHost->PlaySound(TSoundKind::Cancel);
        FItemTop = FItemWindow.TopRow();
        FItemCursor = FItemWindow.Cursor();
        ChangeScreen(TMenuScreen::Main);
    }
}

// Returns whether anything changed for the actor, which decides if a charge is used. It refuses an
// actor who may not use the item, and a living one if the item is for the dead only.
bool TQorMenuScene::ApplyMedicine(const TQorItemItem& item, TQorgPlayerItem& actor) {
    if (!actor.IsUsableBy(item) || (item.DeadOnly && actor.FHp > 0)) {
        return false;
    }
    const int32_t hp0 = actor.FHp;
    // The percentage and the fixed amount add up: a maximum of 250 with a rate of 20 and 30 points
    // gives 50 + 30 = 80. The product is taken in 64 bits so that it cannot overflow.
    const int32_t hpGain =
        static_cast<int32_t>(int64_t{actor.GetMaxHp()} * item.RecoverHpRate / 100 + item.RecoverHp);
    bool effective = false;
    if (item.RecoverHpRate > 0 || item.RecoverHp > 0) {
        effective = actor.HealHp(hpGain) > 0 || effective;
    }
    if (item.RecoverSpRate > 0 || item.RecoverSp > 0) {
        const int32_t spGain = static_cast<int32_t>(
            int64_t{actor.GetMaxSp()} * item.RecoverSpRate / 100 + item.RecoverSp);
        // The call stands to the left of || so that it runs even when the HP part has already had
        // an effect.
        effective = actor.GainSp(spGain) > 0 || effective;
    }
    for (const int32_t state : StatesOf(item)) {
        // Only a state the actor really has counts as an effect, so a cure for something absent
        // does not use up the item.
        if (actor.HasState(state)) {
            actor.RemoveState(state);
            effective = true;
        }
    }
    // A revived actor stands at 1 HP; the rest of the healing follows.
    if (hp0 == 0 && actor.FHp > 0) {
        // With a gain of 80, the 1 HP from the revival and the 79 added here make 80. The lower
        // limit is for a medicine that only revives: its gain of 0 would otherwise become -1.
        actor.HealHp(std::max(0, hpGain - 1));
    }
    return effective;
}

// Applies one skill to one target and returns whether anything changed. It takes no SP and plays
// no sound; UseSkill does both once it knows the result.
bool TQorMenuScene::ApplySkill(const TQorSkillItem& skill, const TQorgUnitItem& user,
                               TQorgUnitItem& target) {
    // The value and the HP before the skill are taken first, because the steps below change the
    // target.
    const int32_t value = SkillEffectValue(user, skill, target);
    const int32_t hp0 = target.FHp;
    bool effective = false;
    if (skill.AffectHp) {
        effective = target.HealHp(value) > 0 || effective;
    }
    if (skill.AffectSp) {
        effective = target.GainSp(value) > 0 || effective;
    }
    for (const int32_t state : StatesOf(skill)) {
        // The skill either removes its states or adds them. A state already absent or already
        // present is passed over and does not count as an effect.
        if (skill.InflictStates == 0 && target.HasState(state)) {
            target.RemoveState(state);
            // The target was dead and the cure has revived it with 1 HP, hence the - 1. If the
            // skill affects HP, the value is in points: 30 adds 29. If not, it is a percentage of
            // the maximum: 30 with a maximum of 200 adds 59, for 60 in all.
            if (hp0 == 0 && target.FHp > 0) {
                target.HealHp(skill.AffectHp ? value - 1
                                             : static_cast<int32_t>(
                                                   int64_t{value} * target.GetMaxHp() / 100 - 1));
            }
            effective = true;
        } else if (skill.InflictStates == 1 && !target.HasState(state)) {
            target.AddState(state);
            effective = true;
        }
    }
    return effective;
}

// ---- targets

void TQorMenuScene::BuildTarget() {
    const TQorVocabulary& words = FContext.DataBase.Vocabulary();
    using TMode = TQorMenuStatusWindow2::TCursorMode;
    TMode mode = TMode::One;
    std::string name;
    TQorLabelWindow& nameWindow = FStatus2.NameWindow();
    TQorLabelWindow& info = FStatus2.InfoWindow();
    info.ClearLabels();
    const TQorItemItem* item =
        FUseItem != 0 ? &FContext.DataBase.Items().ItemById(FUseItem) : nullptr;
    if (FUseSkill != 0) {
        const TQorSkillItem& skill = FContext.DataBase.Skills().ItemById(FUseSkill);
        // The cursor follows the scope: all members at once, fixed on the user, or free to move.
        // With a fixed cursor UpdateTarget takes FMember and not the cursor's row.
        mode = skill.Scope == kScopeAllies
                   ? TMode::All
                   : (skill.Scope == kScopeSelf ? TMode::Fixed : TMode::One);
    } else if (item && item->ItemType == kItemTypeMedicine && item->MedicineScope == 1) {
        mode = TMode::All;
    }
    // An item that works through a skill is shown as an item, with its name and the number left,
    // while its skill has set the cursor mode above.
    if (FScreen == TMenuScreen::ItemTarget && item) {
        name = item->Name;
        info.AddLabel(8, 8, words.PossessedText, 1);
        info.AddLabel(116, 8, Format("%2d", FContext.PartyInfo.ItemCount(FUseItem)), 0);
    } else {
        const TQorSkillItem& skill = FContext.DataBase.Skills().ItemById(FUseSkill);
        const TQorgPlayerItem& user = ChosenMember();
        const bool half = user.HalvesSpCost();
        name = skill.Name;
        info.AddLabel(8, 8, words.SkillCostText, 1);
        if (skill.SpCostByRate != 0) {
            const int64_t cost = int64_t{user.GetMaxSp()} * skill.SpCostRate / (half ? 200 : 100);
            const bool wide = skill.SpCostRate > 99;
            info.AddLabel(wide ? 104 : 110, 8,
                          Format(wide ? "%3d%%" : "%2d%%", static_cast<int>(cost)), 0);
        } else {
            info.AddLabel(110, 8, Format("%3d", half ? skill.SpCost / 2 : skill.SpCost), 0);
        }
    }
    nameWindow.ClearLabels();
    nameWindow.AddLabel(8, 8, name, 0);
    FStatus2.Open(MemberViews(), mode, FMember);
}

// The screen stays open after each use, so an item or skill can be applied several times in a row;
// only cancel leaves it, back to the list the choice came from.
void TQorMenuScene::UpdateTarget() {
    FStatus2.Update();
    if (!FStatus2.IsReady()) {
        return;
    }
    if (Decided()) {
        const int row = FStatus2.Mode() == TQorMenuStatusWindow2::TCursorMode::Fixed
                            ? FMember
                            : FStatus2.Cursor();
        // Reached when the last one was used on this screen, which stays open with a count of 0.
        if (FUseItem != 0 && FContext.PartyInfo.ItemCount(FUseItem) == 0) {
            FHost->PlaySound(TSoundKind::Buzzer);
            return;
        }
        // Tested before the item, because an item that works through a skill has both ids set.
        // UseSkill then sees to sound, payment and rebuilding itself.
        if (FUseSkill != 0) {
            UseSkill(row);
            return;
        }
        const TQorItemItem& item = FContext.DataBase.Items().ItemById(FUseItem);
        if (!UseItemOn(item, row)) {
            FHost->PlaySound(TSoundKind::Buzzer);
            return;
        }
        FHost->PlaySound(TSoundKind::Item);
        // Charged only after the item has had an effect; a refused use costs nothing.
        FContext.PartyInfo.UseItemCharge(FUseItem);
        BuildTarget();
    } else if (Cancelled()) {
        FHost->PlaySound(TSoundKind::Cancel);
        ChangeScreen(FUseItem != 0 ? TMenuScreen::Item : TMenuScreen::Skill);
    }
}

// Returns whether the item did something, and leaves the charge and the sound to UpdateTarget. An
// empty row is refused unless the medicine is for the whole party, where the row is not used.
bool TQorMenuScene::UseItemOn(const TQorItemItem& item, int row) {
    TQorgPartyInfo& party = FContext.PartyInfo;
    TQorgPlayerItem* chosen = party.Member(row);
    switch (item.ItemType) {
    case kItemTypeMedicine: {
        if (item.MedicineScope == 0) {
            return chosen && ApplyMedicine(item, *chosen);
        }
        bool any = false;
        for (int i = 0; i < party.MemberCount(); ++i) {
            // The medicine is applied before the result is joined, so every member gets it; with
            // the operands the other way round, the first success would stop the rest. One member
            // who benefits is enough.
            any = ApplyMedicine(item, *party.Member(i)) || any;
        }
        return any;
    }
    case kItemTypeBook:
        // A book needs a living member who does not know the skill yet, so it is never spent for
        // nothing.
        if (!chosen || !chosen->IsUsableBy(item) || chosen->FHp <= 0 ||
            chosen->KnowsSkill(item.SkillId)) {
            return false;
        }
        FContext.DataBase.Skills().ItemById(item.SkillId);
        chosen->LearnSkill(item.SkillId);
        return true;
    case kItemTypeSeed:
        if (!chosen || !chosen->IsUsableBy(item) || chosen->FHp <= 0) {
            return false;
        }
        // Both ends are included, and the stat number is also the index into ParamRaise. A seed
        // counts as used whatever its raises are.
        for (int k = kStatMaxHp; k <= kStatAgility; ++k) {
            chosen->ChangeBaseStat(k, item.ParamRaise[static_cast<size_t>(k)]);
        }
        return true;
    default:
        return false;
    }
}

// Finds the user, applies the skill by its scope, and only if someone was affected plays the sound
// and takes the payment. With no able user nothing is applied, and the buzzer sounds as for a
// skill without effect.
bool TQorMenuScene::UseSkill(int row) {
    TQorgPartyInfo& party = FContext.PartyInfo;
    const TQorSkillItem& skill = FContext.DataBase.Skills().ItemById(FUseSkill);
    TQorgPlayerItem* user = nullptr;
    if (FUseItem != 0) {
        // An item's skill is used by the strongest member who may use the item.
        const TQorItemItem& item = FContext.DataBase.Items().ItemById(FUseItem);
        for (int i = 0; i < party.MemberCount(); ++i) {
            TQorgPlayerItem* member = party.Member(i);
            // The comparison is strict, so of equal levels the first in party order is taken: with
            // levels 5, 8 and 8 it is the second member.
            if (member->IsUsableBy(item) && member->CanAct() &&
                (!user || member->FLevel > user->FLevel)) {
                user = member;
            }
        }
    } else {
        user = &ChosenMember();
        // Asked again on every use, because the screen stays open while each cast lowers the SP.
        if (!user->CanUseSkill(FUseSkill)) {
            user = nullptr;
        }
    }
    bool effective = false;
    if (user) {
        if (skill.Scope == kScopeSelf) {
            effective = ApplySkill(skill, *user, *user);
        } else if (skill.Scope == kScopeAlly) {
            TQorgPlayerItem* target = party.Member(row);
            effective = target && ApplySkill(skill, *user, *target);
        } else if (skill.Scope == kScopeAllies) {
            for (int i = 0; i < party.MemberCount(); ++i) {
                // As with medicine, the call comes first so that the skill reaches every member.
                effective = ApplySkill(skill, *user, *party.Member(i)) || effective;
            }
        }
    }
    if (!effective) {
        FHost->PlaySound(TSoundKind::Buzzer);
        return false;
    }
    // Only the first timing with a real sound is heard, as the menu does not play the animation
    // itself. A skill without an animation is silent.
    if (const TQorAnimationItem* animation =
            FContext.DataBase.Animations().Find(skill.AnimationId)) {
        for (int i = 0; i < animation->Timings.Count(); ++i) {
            const TQorSound& sound = animation->Timings.ItemAt(i)->Sound;
            if (!sound.IsOff()) {
                FHost->PlaySound(sound);
                break;
            }
        }
    }
    if (FUseItem != 0) {
        party.UseItemCharge(FUseItem);
    } else {
        user->LoseSp(user->SkillSpCost(FUseSkill));
    }
    BuildTarget();
    return true;
}

// Takes the price of the special skills, an item charge or the user's SP. It reads FUseItem,
// FUseSkill and FMember, so it must run before LeaveToMap clears them.
void TQorMenuScene::Pay() {
    if (FUseItem != 0) {
        FContext.PartyInfo.UseItemCharge(FUseItem);
    } else {
        TQorgPlayerItem& user = ChosenMember();
        user.LoseSp(user.SkillSpCost(FUseSkill));
    }
}

// Shared by the skill list and by items that work through a skill; FUseSkill must be set, and
// FUseItem tells which of the two pays.
void TQorMenuScene::SpecialSkill() {
    const TQorSkillItem& skill = FContext.DataBase.Skills().ItemById(FUseSkill);
    switch (skill.SkillType) {
    case kSkillTeleport:
        // Nothing is paid yet: UpdateTeleport does that once a place is chosen, so cancelling
        // there is free.
        ChangeScreen(TMenuScreen::Teleport);
        break;
    case kSkillEscape:
        Pay();
        // Entry 0 is the escape target, the one the teleport screen leaves out.
        LeaveByTeleport(FContext.Teleport.ItemAt(0));
        break;
    case kSkillSwitch:
        Pay();
        // The switch is set before the refresh, so the events choose their pages by its new value.
        FContext.System.SetSwitch(skill.SwitchId, 1);
        FHost->RefreshMapEvents();
        LeaveToMap();
        break;
    default:
        ChangeScreen(FUseItem != 0 ? TMenuScreen::ItemTarget : TMenuScreen::SkillTarget);
        break;
    }
}

// ---- skills and teleport

void TQorMenuScene::UpdateSkill() {
    FSkillWindow.Update();
    if (!FSkillWindow.IsReady()) {
        return;
    }
    if (Decided()) {
        const TListEntry* entry = FSkillWindow.Current();
        // Checked again here, as the list shows skills that cannot be used as well.
        if (!entry || !ChosenMember().CanUseSkill(entry->Id)) {
            FHost->PlaySound(TSoundKind::Buzzer);
            return;
        }
        // Cleared because the later steps take any nonzero item id to mean that an item pays.
        FUseItem = 0;
        FUseSkill = entry->Id;
        FSkillTop = FSkillWindow.TopRow();
        FSkillCursor = FSkillWindow.Cursor();
        FHost->PlaySound(TSoundKind::Decision);
        SpecialSkill();
    } else if (Cancelled()) {
        FHost->PlaySound(TSoundKind::Cancel);
        FSkillTop = FSkillWindow.TopRow();
        FSkillCursor = FSkillWindow.Cursor();
        ChangeScreen(TMenuScreen::Main);
    }
}

void TQorMenuScene::UpdateTeleport() {
    FTeleportWindow.Update();
    if (!FTeleportWindow.IsReady()) {
        return;
    }
    if (Decided()) {
        // Row 0 is entry 1 of the teleport list. With no places listed, index 1 is already past
        // the end and only the buzzer sounds.
        const int index = FTeleportWindow.Cursor() + 1;
        if (index >= FContext.Teleport.Count()) {
            FHost->PlaySound(TSoundKind::Buzzer);
            return;
        }
        FHost->PlaySound(FContext.DataBase.Skills().ItemById(FUseSkill).Sound);
        Pay();
        LeaveByTeleport(FContext.Teleport.ItemAt(index));
    } else if (Cancelled()) {
        FHost->PlaySound(TSoundKind::Cancel);
        ChangeScreen(FUseItem != 0 ? TMenuScreen::Item : TMenuScreen::Skill);
    }
}

// ---- equipment

void TQorMenuScene::BuildEquipment() {
    TQorgPlayerItem& actor = ChosenMember();
    TQorDataBase& db = FContext.DataBase;
    const int slot = FEquipWindow.FSlot;
    FEquipWindow.FActorId = actor.Id();
    std::vector<TListEntry> entries;
    if (!actor.FLockEquipment) {
        const int count = actor.CountEquippable(slot);
        // The count includes the empty choice, so the loop stops one short: a count of 4 gives
        // three items and the blank entry after them. A member whose equipment is locked gets no
        // entries at all.
        for (int n = 0; n + 1 < count; ++n) {
            const int32_t id = actor.NthEquippable(slot, n);
            const TQorItemItem& item = db.Items().ItemById(id);
            entries.push_back({.Id = id,
                               .Name = item.Name,
                               .Description = item.Description,
                               .Count = FContext.PartyInfo.ItemCount(id)});
        }
        entries.push_back({}); // removes the item
    }
    FEquipWindow.Open(std::move(entries));
    const TMenuActorView view = View(actor, FMember);
    FEquipWindow.Stats().Show(view, nullptr);
    FEquipWindow.Slots().Show(view);
    FEquipWindow.Slots().SetCursor(slot);
    if (FEquipListActive) {
        FEquipWindow.Slots().SetMovable(false);
        FEquipWindow.Slots().SetActive(true);
        FEquipWindow.SetMovable(true);
    } else {
        FEquipWindow.Slots().SetMovable(true);
        const int32_t held = actor.EquipmentAt(slot);
        // While a slot is being chosen the help line describes the item worn there; once the list
        // is active, UpdateEquipment shows the candidate's text.
        FEquipWindow.Help().SetText(held != 0 ? db.Items().ItemById(held).Description
                                              : std::string());
    }
}

// The actor is wearing the candidate when this is called. The saved equipment is put on just long
// enough to read the present figures, then the candidate goes back on for the comparison.
void TQorMenuScene::ShowEquipmentStats(bool preview) {
    TQorgPlayerItem& actor = ChosenMember();
    const std::array<uint16_t, kEquipmentSlotCount> previewed = actor.FEquipment;
    for (int k = 0; k < kEquipmentSlotCount; ++k) {
        actor.FEquipment[static_cast<size_t>(k)] =
            static_cast<uint16_t>(FEquipWindow.FSaved[static_cast<size_t>(k)]);
    }
    const TMenuActorView now = View(actor, FMember);
    actor.FEquipment = previewed;
    if (!preview) {
        FEquipWindow.Stats().Show(now, nullptr);
        return;
    }
    // Read after the candidate is back in place, so these are the figures with it worn.
    const std::array<int32_t, 4> after = {actor.GetAttack(), actor.GetDefense(), actor.GetSpirit(),
                                          actor.GetAgility()};
    FEquipWindow.Stats().Show(now, &after);
}

// Works in two stages: first a slot is chosen, then an item from the list. In the second the
// candidate is really placed on the actor to get its figures, so every way out must first put back
// the slots saved in FSaved.
void TQorMenuScene::UpdateEquipment() {
    FEquipWindow.Update();
    TQorgPlayerItem& actor = ChosenMember();
    TQorDataBase& db = FContext.DataBase;
    // Restoring writes the saved slots back as they were, so a cancelled preview leaves no
    // trace even where the two-handed rule would have moved an item.
    auto restore = [&] {
        for (int k = 0; k < kEquipmentSlotCount; ++k) {
            actor.FEquipment[static_cast<size_t>(k)] =
                static_cast<uint16_t>(FEquipWindow.FSaved[static_cast<size_t>(k)]);
        }
    };
    if (!FEquipListActive) {
        const int slot = FEquipWindow.Slots().Cursor();
        if (slot != FEquipWindow.FSlot) {
            // Set before BuildEquipment, which reads the slot to find the matching items.
            FEquipWindow.FSlot = slot;
            BuildEquipment();
        }
        if (Decided()) {
            const int32_t held = actor.EquipmentAt(slot);
            if (actor.FLockEquipment || (held != 0 && db.Items().ItemById(held).Cursed) ||
                actor.EquipmentCursed()) {
                FHost->PlaySound(TSoundKind::Buzzer);
                return;
            }
            FHost->PlaySound(TSoundKind::Decision);
            // All slots are saved, not just the chosen one, since putting on an item can also
            // affect another slot.
            for (int k = 0; k < kEquipmentSlotCount; ++k) {
                FEquipWindow.FSaved[static_cast<size_t>(k)] = actor.EquipmentAt(k);
            }
            // No row has the number -1, so the first row is previewed on the next frame although
            // the cursor has not moved.
            FEquipWindow.FPreviewCursor = -1;
            FEquipListActive = true;
            FEquipWindow.Slots().SetMovable(false);
            FEquipWindow.Slots().SetActive(true);
            FEquipWindow.SetMovable(true);
        } else if (Cancelled()) {
            FHost->PlaySound(TSoundKind::Cancel);
            ChangeScreen(TMenuScreen::Main);
        } else if (FContext.PartyInfo.MemberCount() >= 2 &&
                   (FInput.IsPressed(TButton::Left) || FInput.IsPressed(TButton::Right))) {
            // Called before the fade because it reads which button is pressed. It changes FMember,
            // so BuildEquipment then shows the new member, starting at the first slot.
            StepMember();
            FadeOut(kScreenFade);
            FEquipWindow.FSlot = 0;
            BuildEquipment();
            FadeIn(kScreenFade);
        }
        return;
    }
    const int cursor = FEquipWindow.Cursor();
    if (cursor != FEquipWindow.FPreviewCursor) {
        // Undoes the previous candidate first, so each preview starts from what is really worn and
        // previews do not pile up.
        restore();
        if (const TListEntry* entry = FEquipWindow.Current()) {
            actor.SetEquipmentRaw(FEquipWindow.FSlot, entry->Id);
            FEquipWindow.Help().SetText(entry->Description);
        }
        FEquipWindow.FPreviewCursor = cursor;
        ShowEquipmentStats(true);
    }
    if (Decided()) {
        FHost->PlaySound(TSoundKind::Decision);
        // The preview is taken off before the real change, so that ChangeEquipment starts from the
        // items actually worn. Without an entry, id 0 is passed, which leaves the slot empty.
        restore();
        const TListEntry* entry = FEquipWindow.Current();
        actor.ChangeEquipment(FEquipWindow.FSlot, entry ? entry->Id : 0);
        // Cleared before BuildEquipment, which gives the cursor back to the slots only when the
        // list is not active.
        FEquipListActive = false;
        BuildEquipment();
    } else if (Cancelled()) {
        FHost->PlaySound(TSoundKind::Cancel);
        restore();
        FEquipListActive = false;
        BuildEquipment();
    }
}

// Moves FMember one place and wraps round at both ends. It returns false without a sound when
// there is no one else to show.
bool TQorMenuScene::StepMember() {
    const int count = FContext.PartyInfo.MemberCount();
    if (count < 2) {
        return false;
    }
    FHost->PlaySound(TSoundKind::Cursor);
    // Adding count - 1 steps back without going below 0: of four members, left from 0 gives 3 and
    // right from 3 gives 0. If both buttons are pressed, right wins.
    FMember =
        FInput.IsPressed(TButton::Right) ? (FMember + 1) % count : (FMember + count - 1) % count;
    return true;
}

// ---- quit, status, order

void TQorMenuScene::UpdateQuit() {
    FEndWindow.Update();
    if (!FEndWindow.IsReady()) {
        return;
    }
    if (Decided()) {
        FHost->PlaySound(TSoundKind::Decision);
        // Row 0 is the first answer given to the window, yes. The music begins to fade before the
        // picture does.
        if (FEndWindow.Cursor() == 0) {
            FHost->FadeOutMusic(kQuitMusicFade);
            FadeOut(kLeaveFade);
            // Resets the menu before the restart is raised, so it opens afresh in the next game.
            Reset();
            FDraw.RaiseReset();
        }
        ChangeScreen(TMenuScreen::Main);
    } else if (Cancelled()) {
        FHost->PlaySound(TSoundKind::Cancel);
        ChangeScreen(TMenuScreen::Main);
    }
}

void TQorMenuScene::UpdateStatus() {
    FStatusView.Update();
    FGoldWindow.Update();
    if (!FStatusView.IsReady()) {
        return;
    }
    // The decision button does nothing on this screen; it only shows figures.
    if (Cancelled()) {
        FHost->PlaySound(TSoundKind::Cancel);
        ChangeScreen(TMenuScreen::Main);
    } else if (FContext.PartyInfo.MemberCount() >= 2 &&
               (FInput.IsPressed(TButton::Left) || FInput.IsPressed(TButton::Right))) {
        // Steps before the fade, while the pressed button can still be read. Only the status view
        // is reopened, as the gold is the same for every member.
        StepMember();
        FadeOut(kScreenFade);
        FStatusView.Open(View(ChosenMember(), FMember));
        FadeIn(kScreenFade);
    }
}

// Works in two stages: members are placed one by one until the window reports that it is finished,
// then the confirmation takes the input. The party itself is untouched until that is accepted.
void TQorMenuScene::UpdateOrder() {
    FSortWindow.Update();
    if (!FSortWindow.IsReady()) {
        return;
    }
    if (!FSortWindow.Finished()) {
        if (Decided()) {
            FHost->PlaySound(FSortWindow.Place(FSortWindow.Cursor()) ? TSoundKind::Decision
                                                                     : TSoundKind::Buzzer);
        } else if (Cancelled()) {
            FHost->PlaySound(TSoundKind::Cancel);
            // Cancel takes back the last placement; only when there is none left to take back does
            // it leave the screen.
            if (!FSortWindow.TakeBack()) {
                ChangeScreen(TMenuScreen::Main);
            }
        }
        return;
    }
    TQorLabelWindow& confirm = FSortWindow.ConfirmWindow();
    if (Decided() && confirm.Cursor() == 0) {
        FHost->PlaySound(TSoundKind::Decision);
        TQorgPartyInfo& party = FContext.PartyInfo;
        // Copied before the party is emptied and before ChangeScreen releases the window.
        const std::vector<int32_t> order = FSortWindow.NewOrder();
        // Removes from the back so that the remaining places do not shift: three members go as 2,
        // 1, 0. Counting upwards, each removal would move the next member into a place already
        // passed.
        for (int i = party.MemberCount() - 1; i >= 0; --i) {
            party.RemoveMember(party.MemberId(i));
        }
        for (const int32_t id : order) {
            party.AddMember(id);
        }
        // Another member may now be first, so the party's graphic is renewed after the new order
        // is complete.
        FHost->RefreshPartyGraphic();
        ChangeScreen(TMenuScreen::Main);
    } else if (Decided() || Cancelled()) {
        FHost->PlaySound(TSoundKind::Cancel);
        FSortWindow.StartOver();
    }
}
