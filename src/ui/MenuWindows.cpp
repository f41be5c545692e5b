/*
 * Turns plain actor views, names and item entries into the menu's windows, laid out in fixed
 * pixels. An opening window usually stores its labels or entries first, then runs Setup,
 * SetItemCount where there is something to choose, and Refresh, which draws what was stored. After
 * that the owner drives Update and Draw. Windows made of several parts pass Release, Close, Update
 * and Draw on to their sub-windows, so the group lives and closes as one. Faces are borrowed sheet
 * pointers drawn straight onto the screen board, not into the window's own sheets.
 */
#include "ui/MenuWindows.h"

#include "data/LD_Vocabulary.h"

#include <algorithm>
#include <cstdio>

namespace {

// "：" (full-width colon) before the number of an item held.
constexpr char kItemCountFormat[] = "\xA3\xBA%2d";

// The result is cut to 47 characters plus the terminator, which is ample for the short number
// formats here. Arguments go through C varargs, so they must match the format exactly and a
// std::string cannot be passed.
template <class... TArgs> std::string Format(const char* format, TArgs... args) {
    char text[48];
    std::snprintf(text, sizeof(text), format, args...);
    return text;
}

// Counts bytes, not characters: a full-width CP949 character counts as two, which matches its
// double width on screen.
int Length(const std::string& text) {
    return static_cast<int>(text.size());
}

// Both forms are 15 characters wide (7 + 1 + 7), so the columns stay aligned at the maximum level.
std::string ExpText(const TMenuActorView& actor) {
    return actor.MaxLevel ? std::string(kTextNoExp) : Format("%7d/%7d", actor.Exp, actor.NextExp);
}

// Points into the vocabulary instead of copying, so the result must not outlive it. The order has
// to match TMenuActorView::Stats, because callers index both with the same k.
std::array<const std::string*, 4> StatWords(const TQorVocabulary& words) {
    return {&words.AttackText, &words.DefenseText, &words.SpiritText, &words.AgilityText};
}

} // namespace

// --- TQorMenuPartyWindow ---

TRect TQorMenuPartyWindow::ItemRect(int index) const {
    // A row set in FCursorRow overrides the index, so a list with a single entry can still put its
    // cursor on any member.
    const int row = FCursorRow >= 0 ? FCursorRow : index;
    const int top = kMenuMemberRow * row + 8;
    // The 10 pixels taken off leave a gap before the next member: one row gives 58 - 10 = 48, four
    // rows give 232 - 10 = 222, which from top 8 ends at 230.
    const int height = kMenuMemberRow * FCursorRows - 10;
    return TRect::Bounds(FCursorLeft, top, FCursorWidth, height);
}

void TQorMenuPartyWindow::Draw() {
    // The window goes first so that the faces land on top of it.
    TQorLabelWindow::Draw();
    if (!IsReady()) {
        return; // the faces join the window once it stands open
    }
    for (const TFace& face : FFaces) {
        // A member without a face, or with an empty sheet, is skipped and the others are still
        // drawn.
        if (face.Sheet && face.Sheet->Width() > 0) {
            FContext.Screen.DrawSheet(FX + face.X, FY + face.Y, face.Sheet->BoundsRect(),
                                      *face.Sheet);
        }
    }
}

// --- TQorMenuStatusWindow1 ---

void TQorMenuStatusWindow1::Open(const std::vector<TMenuActorView>& members) {
    const TQorVocabulary& words = FHost.Vocabulary();
    ClearLabels();
    FFaces.clear();
    // The cursor starts left of the texts at x = 64 and leaves the faces uncovered. Row -1 makes
    // it follow the index, one member at a time.
    FCursorLeft = 60;
    FCursorWidth = 168;
    FCursorRow = -1;
    FCursorRows = 1;
    for (int i = 0; i < static_cast<int>(members.size()); ++i) {
        const TMenuActorView& m = members[static_cast<size_t>(i)];
        // Three text lines of 16 pixels fit in each 58-pixel block: member 2 starts at 58 * 2 + 8
        // = 124, with its lines at 124, 140 and 156.
        const int y0 = kMenuMemberRow * i + 8;
        // Members outside row 0 have their face shifted 8 pixels to the right, which shows the
        // battle row at a glance.
        FFaces.push_back({m.Face, m.Row == 0 ? 4 : 12, y0});
        AddLabel(64, y0, m.Name, 0);
        AddLabel(152, y0, m.Title, 0);
        AddLabel(64, y0 + 16, words.LevelShortText, 1);
        AddLabel(76, y0 + 16, Format("%2d", m.Level), 0);
        AddLabel(106, y0 + 16, m.StateName, m.StateColour);
        AddLabel(158, y0 + 16, words.HpShortText, 1);
        // A half-width character takes 6 pixels, so four digits from 170 end at 194, exactly where
        // the slash begins. The number is a label of its own because it can carry a warning colour
        // while the maximum stays in colour 0.
        AddLabel(170, y0 + 16, Format("%4d", m.Hp), m.HpColour);
        AddLabel(194, y0 + 16, Format("/%4d", m.MaxHp), 0);
        AddLabel(64, y0 + 32, ExpText(m), 0);
        AddLabel(158, y0 + 32, words.SpShortText, 1);
        AddLabel(170, y0 + 32, Format("%4d", m.Sp), m.SpColour);
        AddLabel(194, y0 + 32, Format("/%4d", m.MaxSp), 0);
    }
    // Read before Setup so that reopening with fresh values can put the cursor and the active
    // state back.
    const int cursor = Cursor();
    const bool active = Active();
    Setup(88, 0, 232, 240, false);
    SetItemCount(static_cast<int>(members.size()));
    Refresh();
    // A remembered cursor past the end of a shrunken party is not restored.
    if (cursor < ItemCount()) {
        FCursor = cursor;
    }
    if (active) {
        SetMovable(true);
    }
}

// --- TQorMenuStatusWindow2 ---

TQorMenuStatusWindow2::TQorMenuStatusWindow2(TWindowContext& context)
    : TQorMenuPartyWindow(context), FNameWindow(context), FInfoWindow(context) {}

// The mode decides both the cursor's shape and the number of entries. One lists each member as an
// entry; All and Fixed have a single entry, and FCursorRow and FCursorRows make its cursor cover
// the whole party or one given row.
void TQorMenuStatusWindow2::Open(const std::vector<TMenuActorView>& members, TCursorMode mode,
                                 int fixedRow) {
    const TQorVocabulary& words = FHost.Vocabulary();
    const int count = static_cast<int>(members.size());
    ClearLabels();
    FFaces.clear();
    FMode = mode;
    FCursorLeft = 60;
    FCursorWidth = 120;
    FCursorRow = mode == TCursorMode::One ? -1 : (mode == TCursorMode::All ? 0 : fixedRow);
    // At least one row, because an empty party would otherwise give a cursor height of 58 * 0 - 10
    // = -10.
    FCursorRows = mode == TCursorMode::All ? std::max(count, 1) : 1;
    for (int i = 0; i < count; ++i) {
        const TMenuActorView& m = members[static_cast<size_t>(i)];
        const int y0 = kMenuMemberRow * i + 8;
        FFaces.push_back({m.Face, 8, y0});
        AddLabel(64, y0, m.Name, 0);
        AddLabel(64, y0 + 16, words.LevelShortText, 1);
        AddLabel(76, y0 + 16, Format("%2d", m.Level), 0);
        AddLabel(110, y0 + 16, words.HpShortText, 1);
        AddLabel(122, y0 + 16, Format("%4d", m.Hp), m.HpColour);
        AddLabel(146, y0 + 16, Format("/%4d", m.MaxHp), 0);
        AddLabel(64, y0 + 32, m.StateName, m.StateColour);
        AddLabel(110, y0 + 32, words.SpShortText, 1);
        // Three digits starting 6 pixels further right than the HP still end at 146, where the
        // slash begins (128 + 18).
        AddLabel(128, y0 + 32, Format("%3d", m.Sp), m.SpColour);
        AddLabel(146, y0 + 32, Format("/%4d", m.MaxSp), 0);
    }
    // Only a window that is already open has a cursor worth keeping; a new one starts at 0.
    const int cursor = Exists() ? Cursor() : 0;
    Setup(136, 0, 184, 240, false);
    SetItemCount(mode == TCursorMode::One ? count : 1);
    Refresh();
    // Clamped to the new list: cursor 3 with two members becomes 1, and with the single entry of
    // All or Fixed it becomes 0. The inner max keeps it at 0 for an empty party.
    FCursor = std::min(cursor, std::max(ItemCount() - 1, 0));
    SetMovable(true);
    // The labels of these two windows are not touched here; they show what the owner has put into
    // them through NameWindow and InfoWindow.
    FNameWindow.SetupAndRefresh(0, 0, 136, 32, false);
    FInfoWindow.SetupAndRefresh(0, 32, 136, 32, false);
}

void TQorMenuStatusWindow2::Release() {
    FNameWindow.Release();
    FInfoWindow.Release();
    TQorMenuPartyWindow::Release();
}

void TQorMenuStatusWindow2::Close() {
    FNameWindow.Close();
    FInfoWindow.Close();
    TQorMenuPartyWindow::Close();
}

void TQorMenuStatusWindow2::Update() {
    TQorMenuPartyWindow::Update();
    FNameWindow.Update();
    FInfoWindow.Update();
}

void TQorMenuStatusWindow2::Draw() {
    TQorMenuPartyWindow::Draw();
    FNameWindow.Draw();
    FInfoWindow.Draw();
}

// --- TQorTeleportWindow ---

TQorTeleportWindow::TQorTeleportWindow(TWindowContext& context) : TQorWindow(context) {
    // Set before Open runs Setup, as SetColumns requires of subclasses.
    FColumns = 2;
}

void TQorTeleportWindow::Open(std::vector<std::string> names) {
    FNames = std::move(names);
    Setup(0, 160, 320, 80, false);
    SetItemCount(static_cast<int>(FNames.size()));
    Refresh();
    SetMovable(true);
}

void TQorTeleportWindow::DrawItem(int x, int y, int index) {
    // An index outside the list leaves its cell blank.
    if (index >= 0 && index < static_cast<int>(FNames.size())) {
        DrawText(x, y, FNames[static_cast<size_t>(index)], 0, false);
    }
}

// --- TQorEquipSubWindow1 / 2 ---

void TQorEquipSubWindow1::Show(const TMenuActorView& actor, const std::array<int32_t, 4>* preview) {
    const auto words = StatWords(FHost.Vocabulary());
    ClearLabels();
    AddLabel(8, 8, actor.Name, 0);
    for (int k = 0; k < 4; ++k) {
        const int y = 24 + 16 * k;
        const int32_t now = actor.Stats[static_cast<size_t>(k)];
        AddLabel(8, y, *words[static_cast<size_t>(k)], 1);
        AddLabel(56, y, Format("%4d", now), 0);
        // The arrow is full-width, 12 pixels, so it fills the space from 80 to the previewed value
        // at 92. It is drawn even without a preview.
        AddLabel(80, y, kTextArrow, 1);
        if (preview) {
            const int32_t after = (*preview)[static_cast<size_t>(k)];
            // Colour 2 marks a gain, 3 a loss and 0 no change: with 50 now, an after value of 62
            // is drawn in 2 and one of 45 in 3.
            AddLabel(92, y, Format("%4d", after), after > now ? 2 : (after < now ? 3 : 0));
        }
    }
    if (!Exists()) {
        Setup(0, 32, 124, 96, false);
    }
    Refresh();
}

// Only replaces the labels and redraws, so the owner must have run Setup on this window first;
// TQorEquipWindow::Open and TQorStatusViewWindow::Open both do.
void TQorEquipSubWindow2::Show(const TMenuActorView& actor) {
    const TQorVocabulary& words = FHost.Vocabulary();
    // The order must match TMenuActorView::Equipment, since one index serves both. An actor with
    // two weapons gets the weapon word on the second slot as well.
    const std::array<const std::string*, 5> slots = {
        &words.WeaponText, actor.TwoWeapons ? &words.WeaponText : &words.ShieldText,
        &words.ArmorText, &words.HelmetText, &words.AccessoryText};
    ClearLabels();
    for (int i = 0; i < 5; ++i) {
        AddLabel(8, 8 + 16 * i, *slots[static_cast<size_t>(i)], 1);
        AddLabel(68, 8 + 16 * i, actor.Equipment[static_cast<size_t>(i)], 0);
    }
    Refresh();
}

// --- TQorEquipWindow ---

TQorEquipWindow::TQorEquipWindow(TWindowContext& context)
    : TQorWindow(context), FHelp(context), FSub1(context), FSub2(context) {
    FColumns = 2;
}

// Called again whenever the list changes. The list is rebuilt each time, while the help line and
// the slot window are set up only if they do not exist, so their contents survive. FSub1 is not
// opened here because its Show does that itself.
void TQorEquipWindow::Open(std::vector<TListEntry> entries) {
    FEntries = std::move(entries);
    Setup(0, 128, 320, 112, false);
    SetItemCount(static_cast<int>(FEntries.size()));
    Refresh();
    if (!FHelp.Exists()) {
        FHelp.SetupAndRefresh(0, 0, 320, 32, false);
    }
    if (!FSub2.Exists()) {
        FSub2.Setup(124, 32, 196, 96, false);
        // Five entries, one for each slot, so that a cursor can move over them. The texts come
        // later, from Show.
        FSub2.SetItemCount(5);
    }
}

// The pointer goes into FEntries and is invalid after the next Open. An empty list gives nullptr,
// but the removing entry is returned like any other, so callers must check for Id 0.
const TListEntry* TQorEquipWindow::Current() const {
    return FCursor >= 0 && FCursor < static_cast<int>(FEntries.size()) ? &FEntries[FCursor]
                                                                       : nullptr;
}

void TQorEquipWindow::DrawItem(int x, int y, int index) {
    if (index < 0 || index >= static_cast<int>(FEntries.size())) {
        return;
    }
    const TListEntry& item = FEntries[static_cast<size_t>(index)];
    // The cell stays blank but still counts as an item, so the cursor can reach it.
    if (item.Id == 0) {
        return; // the entry that removes the item
    }
    DrawText(x, y, item.Name, 0, false);
    DrawText(x + 120, y, Format(kItemCountFormat, item.Count), 0, false);
}

void TQorEquipWindow::Release() {
    FHelp.Release();
    FSub1.Release();
    FSub2.Release();
    TQorWindow::Release();
}

void TQorEquipWindow::Close() {
    FHelp.Close();
    FSub1.Close();
    FSub2.Close();
    TQorWindow::Close();
}

void TQorEquipWindow::Update() {
    TQorWindow::Update();
    FHelp.Update();
    FSub1.Update();
    FSub2.Update();
}

void TQorEquipWindow::Draw() {
    FHelp.Draw();
    FSub1.Draw();
    FSub2.Draw();
    TQorWindow::Draw();
}

// --- TQorEndWindow ---

TQorEndWindow::TQorEndWindow(TWindowContext& context) : TQorLabelWindow(context), FTitle(context) {}

void TQorEndWindow::Open(const std::string& question, const std::string& yes,
                         const std::string& no) {
    // Six pixels for each byte plus an 8-pixel margin on both sides. A question of 20 bytes gives
    // 136, and 160 - 68 = 92 centres it on the 320-pixel screen.
    const int titleWidth = 6 * Length(question) + 16;
    FTitle.ClearLabels();
    FTitle.AddLabel(8, 8, question, 0);
    FTitle.SetupAndRefresh(160 - titleWidth / 2, 72, titleWidth, 32, false);
    // The longer answer sets the width, so both fit.
    const int width = 6 * std::max(Length(yes), Length(no)) + 16;
    ClearLabels();
    AddLabel(8, 8, yes, 0);
    // One 16-pixel row below the first answer, so each label sits in the cell of its item: 0 is
    // yes, 1 is no.
    AddLabel(8, 24, no, 0);
    Setup(160 - width / 2, 120, width, 48, false);
    SetItemCount(2);
    Refresh();
    SetMovable(true);
}

void TQorEndWindow::Release() {
    FTitle.Release();
    TQorLabelWindow::Release();
}

void TQorEndWindow::Close() {
    FTitle.Close();
    TQorLabelWindow::Close();
}

void TQorEndWindow::Update() {
    TQorLabelWindow::Update();
    FTitle.Update();
}

void TQorEndWindow::Draw() {
    FTitle.Draw();
    TQorLabelWindow::Draw();
}

// --- TQorStatusViewWindow ---

TQorStatusViewWindow::TQorStatusViewWindow(TWindowContext& context)
    : TQorLabelWindow(context), FHp(context), FAbirity(context), FEquip(context) {}

void TQorStatusViewWindow::Open(const TMenuActorView& actor) {
    const TQorVocabulary& words = FHost.Vocabulary();
    FActorId = actor.Id;
    // Borrowed, and used on later draws, so the sheet has to stay alive as long as the window
    // shows it.
    FFace = actor.Face;
    ClearLabels();
    AddLabel(92, 8, actor.Row == 0 ? kTextFrontRow : kTextBackRow, 0);
    AddLabel(8, 56, kTextName, 1);
    AddLabel(44, 72, actor.Name, 0);
    AddLabel(8, 88, kTextClass, 1);
    if (!actor.ClassName.empty()) {
        AddLabel(44, 104, actor.ClassName, 0);
    }
    AddLabel(8, 120, kTextTitle, 1);
    AddLabel(44, 136, actor.Title, 0);
    AddLabel(8, 152, kTextState, 1);
    AddLabel(44, 168, actor.StateName, actor.StateColour);
    AddLabel(8, 184, words.LevelText, 1);
    AddLabel(74, 184, Format("%2d", actor.Level), 0);
    SetupAndRefresh(0, 0, 124, 208, false);

    FHp.ClearLabels();
    FHp.AddLabel(8, 8, words.HpShortText, 1);
    FHp.AddLabel(8, 24, words.SpShortText, 1);
    FHp.AddLabel(8, 40, words.ExpText, 1);
    FHp.AddLabel(74, 8, Format("%4d", actor.Hp), actor.HpColour);
    FHp.AddLabel(98, 8, Format("/%7d", actor.MaxHp), 0);
    FHp.AddLabel(74, 24, Format("%4d", actor.Sp), actor.SpColour);
    FHp.AddLabel(98, 24, Format("/%7d", actor.MaxSp), 0);
    // Fifteen characters from 56 end at 146, the same right edge as the HP and SP maximums (98 + 8
    // * 6).
    FHp.AddLabel(56, 40, ExpText(actor), 0);
    FHp.SetupAndRefresh(124, 0, 196, 64, false);

    const auto stats = StatWords(words);
    FAbirity.ClearLabels();
    for (int k = 0; k < 4; ++k) {
        FAbirity.AddLabel(8, 8 + 16 * k, *stats[static_cast<size_t>(k)], 1);
        FAbirity.AddLabel(74, 8 + 16 * k, Format("%4d", actor.Stats[static_cast<size_t>(k)]), 0);
    }
    FAbirity.SetupAndRefresh(124, 64, 196, 80, false);

    // Setup comes before the labels here, unlike the windows above, because Show ends in a Refresh
    // and does no Setup of its own.
    FEquip.Setup(124, 144, 196, 96, false);
    FEquip.Show(actor);
}

void TQorStatusViewWindow::Release() {
    FHp.Release();
    FAbirity.Release();
    FEquip.Release();
    TQorLabelWindow::Release();
}

void TQorStatusViewWindow::Close() {
    FHp.Close();
    FAbirity.Close();
    FEquip.Close();
    TQorLabelWindow::Close();
}

void TQorStatusViewWindow::Update() {
    TQorLabelWindow::Update();
    FHp.Update();
    FAbirity.Update();
    FEquip.Update();
}

void TQorStatusViewWindow::Draw() {
    TQorLabelWindow::Draw();
    // The face waits until the window is fully open, and disappears as soon as it starts closing.
    if (IsReady() && FFace && FFace->Width() > 0) {
        FContext.Screen.DrawSheet(FX + 8, FY + 8, FFace->BoundsRect(), *FFace);
    }
    FHp.Draw();
    FAbirity.Draw();
    FEquip.Draw();
}

// --- TQorSortWindow ---

TQorSortWindow::TQorSortWindow(TWindowContext& context)
    : TQorLabelWindow(context), FOrder(context), FConfirm(context) {}

// Takes at most kMembers members and ignores the rest. names needs an entry for each member taken,
// as Rebuild indexes it unchecked. Ids must not be 0, since 0 marks a row as placed.
void TQorSortWindow::Open(const std::vector<int32_t>& ids, std::vector<std::string> names) {
    FIds = ids;
    FNames = std::move(names);
    FCount = std::min(static_cast<int>(ids.size()), kMembers);
    StartOver();
}

void TQorSortWindow::StartOver() {
    FToPlace.fill(0);
    FPlaced.fill(0);
    FSource.fill(0);
    for (int i = 0; i < FCount; ++i) {
        FToPlace[static_cast<size_t>(i)] = FIds[static_cast<size_t>(i)];
    }
    // Cleared before Rebuild, which lists the first FPlacedCount members in the order window.
    FPlacedCount = 0;
    FFinished = false;
    FConfirm.Release();
    Rebuild();
    // Comes after Rebuild, which would otherwise carry the old cursor over.
    SetCursor(0);
    SetMovable(true);
}

// Redraws both lists from the arrays. After placing rows 2 and then 0 of A, B, C, D, FSource
// starts 2, 0: the first list shows B and D on their own rows with gaps between, and the order
// window shows C, A. Callers make the list movable again themselves.
void TQorSortWindow::Rebuild() {
    const int cursor = Exists() ? Cursor() : 0;
    ClearLabels();
    for (int i = 0; i < FCount; ++i) {
        if (FToPlace[static_cast<size_t>(i)] != 0) {
            AddLabel(8, 16 * i + 8, FNames[static_cast<size_t>(i)], 0);
        }
    }
    Setup(68, 48, 88, 80, false);
    // Placed rows still count, so a row number always equals the party position.
    SetItemCount(FCount);
    Refresh();
    FCursor = std::min(cursor, std::max(FCount - 1, 0));
    FOrder.ClearLabels();
    for (int i = 0; i < FPlacedCount; ++i) {
        // FPlaced holds only ids, so the name is found through the row the member came from.
        FOrder.AddLabel(8, 16 * i + 8, FNames[static_cast<size_t>(FSource[static_cast<size_t>(i)])],
                        0);
    }
    FOrder.SetupAndRefresh(164, 48, 88, 80, false);
}

bool TQorSortWindow::Place(int row) {
    if (row < 0 || row >= FCount || FToPlace[static_cast<size_t>(row)] == 0) {
        return false;
    }
    // Each successful call uses up one non-zero row, so FPlacedCount stays below FCount here and
    // the index is in range.
    FPlaced[static_cast<size_t>(FPlacedCount)] = FToPlace[static_cast<size_t>(row)];
    FSource[static_cast<size_t>(FPlacedCount)] = row;
    ++FPlacedCount;
    FToPlace[static_cast<size_t>(row)] = 0;
    Rebuild();
    // With the last member placed, the list gives up its cursor and the confirmation takes over;
    // until then the list stays movable for the next choice.
    if (FPlacedCount == FCount) {
        FFinished = true;
        SetActive(false);
        FConfirm.ClearLabels();
        FConfirm.AddLabel(8, 8, kTextDecide, 0);
        FConfirm.AddLabel(8, 24, kTextRetry, 0);
        FConfirm.Setup(120, 144, 80, 48, false);
        FConfirm.SetItemCount(2);
        FConfirm.Refresh();
        FConfirm.SetMovable(true);
    } else {
        SetMovable(true);
    }
    return true;
}

// Undoes Place like a stack: the last id returns to the row stored in FSource, so repeated calls
// unwind the order step by step.
bool TQorSortWindow::TakeBack() {
    if (FPlacedCount == 0) {
        return false;
    }
    --FPlacedCount;
    const int row = FSource[static_cast<size_t>(FPlacedCount)];
    FToPlace[static_cast<size_t>(row)] = FPlaced[static_cast<size_t>(FPlacedCount)];
    FPlaced[static_cast<size_t>(FPlacedCount)] = 0;
    Rebuild();
    SetMovable(true);
    return true;
}

// Holds only the members placed so far: empty at the start, complete once Finished is true.
std::vector<int32_t> TQorSortWindow::NewOrder() const {
    return {FPlaced.begin(), FPlaced.begin() + FPlacedCount};
}

void TQorSortWindow::Release() {
    FOrder.Release();
    FConfirm.Release();
    TQorLabelWindow::Release();
}

void TQorSortWindow::Close() {
    FOrder.Close();
    FConfirm.Close();
    TQorLabelWindow::Close();
}

void TQorSortWindow::Update() {
    TQorLabelWindow::Update();
    FOrder.Update();
    FConfirm.Update();
}

void TQorSortWindow::Draw() {
    TQorLabelWindow::Draw();
    FOrder.Draw();
    FConfirm.Draw();
}
