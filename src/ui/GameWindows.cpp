/*
 * Draws the game's framed windows and runs their scrolling lists, cursors and opening and closing
 * animations. A window keeps palette pictures: a clean frame, a text sheet, a back layer, and the
 * composed picture that Draw stretches to the screen. Setup builds them and resets the state,
 * Refresh redraws the contents, and then Update is to run once a frame ahead of Draw. Update
 * advances the stages, reads the keys and redraws changed cells. The item and skill lists take
 * their entries in Open, draw them through DrawItem, and pass Update, Draw, Close and Release on
 * to the small windows they own.
 */
#include "ui/GameWindows.h"

#include "data/LD_Battle.h"
#include "data/LD_Vocabulary.h"
#include "engine/MultiInput.h"
#include "ui/GR_System.h"

#include <algorithm>
#include <cstdio>

namespace {

// "：" (full-width colon) before the number of an item held.
constexpr char kItemCountFormat[] = "\xA3\xBA%2d";
// 160 out of 255, so roughly 63 percent of the back layer covers the scene behind it.
constexpr int kTranslucentOpacity = 160;
constexpr int kScrollStep = 4; // pixels per frame

// The format must hold exactly one int conversion. Results longer than 31 characters are cut off,
// not overrun.
std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

// As Format, but for two int conversions and at most 47 characters.
std::string Format2(const char* format, int a, int b) {
    char text[48];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

// The window pictures hold system picture indices, so they need the same 256 colours to show
// properly.
void GivePalette(TVantorSheet& sheet, const TVantorSheet& from) {
    for (int i = 0; i < 256; ++i) {
        const TPaletteEntry& e = from.PaletteEntry(i);
        sheet.SetPaletteEntry(i, e.Red, e.Green, e.Blue);
    }
    sheet.RebuildColors();
}

void ClearSheet(TVantorSheet& sheet) {
    std::fill(sheet.Pixels().begin(), sheet.Pixels().end(), uint8_t{0});
}

} // namespace

// --- TQorWindow ---

TQorWindow::TQorWindow(TWindowContext& context)
    : FContext(context), FGraphic(context.Graphic), FInput(context.Input), FHost(context.Host) {}

// Both conditions count: outside scene 2 the windows keep their normal row heights even when the
// setting is on.
bool TQorWindow::SmallBattleWindows() const {
    return FHost.Scene() == 2 && FHost.BattleSettings().SmallWindows != 0;
}

// Cell of an item in the window picture, relative to FTopRow, so it lies outside the visible rows
// when the item is scrolled away. It reaches 4 pixels past the text on either side, to make room
// for the cursor frame. In a 320-pixel window with two columns, item 1 spans x 164 to 316 and its
// text starts at 168.
TRect TQorWindow::ItemRect(int index) const {
    const int left = (index % FColumns) * FColumnWidth + FMarginX - 4;
    const int top = (index / FColumns - FTopRow) * FRowHeight + FMarginY;
    return {left, top, left + FItemWidth + 8, top + FItemHeight};
}

// Cell of the same item in the text sheet, which is a ring of FVisibleRows + 1 rows. A row's place
// there does not depend on FTopRow, so scrolling redraws only the row that comes into view. With 4
// visible rows, row 7 lies in slot 7 % 5 = 2.
TRect TQorWindow::ItemTextRect(int index) const {
    const int ring = FVisibleRows + 1;
    const int left = (index % FColumns) * FColumnWidth + FMarginX - 4;
    // The second "+ ring" and "%" keep the slot in range for negative rows, as the C++ remainder
    // takes the sign of the dividend.
    const int top = ((index / FColumns) % ring + ring) % ring * FRowHeight + FMarginY;
    return {left, top, left + FItemWidth + 8, top + FItemHeight};
}

void TQorWindow::DrawItem(int, int, int) {}

// Resets everything but the contents: cursor, scroll position, active state and item count.
// FColumns is the exception and must be set beforehand, as the widths derive from it. Callers with
// a list must set FItemCount afterwards and then call Refresh, since nothing is drawn into the
// items here.
void TQorWindow::Setup(int x, int y, int width, int height, bool animate) {
    const bool small = SmallBattleWindows();
    FX = x;
    FY = y;
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    FColumns = std::max(FColumns, 1);
    FColumnWidth = FWidth / FColumns;
    FRowHeight = small ? 15 : 16;
    // 16 pixels go to the margins: a height of 80 gives 64 / 16 = 4 rows, and a small window of 68
    // gives 52 / 15 = 3.
    FVisibleRows = std::max((FHeight - 16) / FRowHeight, 0);
    FMarginX = 8;
    FMarginY = small ? 3 : 8;
    FItemWidth = FColumnWidth - 16;
    FItemHeight = small ? 14 : 16;
    // A placeholder that just fills the window; the lists replace it with their real count.
    FItemCount = FVisibleRows;
    FCursor = 0;
    FTopRow = 0;
    FScrollOffset = 0;
    FActive = false;
    FMovable = false;
    FBlinkCount = 0;
    FFrameCount = 0;
    FTransparent = FHost.MessageTransparent() != 0;
    FTextTop = 8;
    FTextLineHeight = 16;

    const TVantorSheet& system = FGraphic.System();
    for (TVantorSheet* sheet : {&FSheet, &FCleanSheet, &FBackSheet}) {
        sheet->SetSize(FWidth, FHeight);
        ClearSheet(*sheet);
        GivePalette(*sheet, system);
    }
    // One row taller than the window, for the spare slot of the ring.
    FTextSheet.SetSize(FWidth, FHeight + FRowHeight);
    ClearSheet(FTextSheet);
    GivePalette(FTextSheet, system);

    const int scene = FHost.Scene();
    const bool translucent = FHost.BattleSettings().WindowFlag18 && (scene == 0 || scene == 2);
    // The frame and the background go to separate sheets here, so that only the background is
    // blended. Otherwise both are in FSheet and the back layer stays all index 0.
    if (translucent) {
        FGraphic.BuildFrame(FSheet, 0, 0, FWidth, FHeight);
        FGraphic.BuildBackground(FBackSheet, 0, 0, FWidth, FHeight);
        FBackSheet.SetOpacity(kTranslucentOpacity);
    } else {
        FGraphic.BuildWindow(FSheet, 0, 0, FWidth, FHeight);
        FBackSheet.SetOpacity(255);
    }
    FBackBlank = !translucent;
    FSheet.SetTransparent(true);
    FBackSheet.SetTransparent(false);
    // Copies from the clean picture restore its zeros too, so it is never Transparent.
    std::copy(FSheet.Pixels().begin(), FSheet.Pixels().end(), FCleanSheet.Pixels().begin());
    FCleanSheet.SetTransparent(false);
    FTextSheet.SetTransparent(true);

    // Stage 8 is fully open, so a window without animation starts there.
    FOpenStage = animate ? 1 : 8;
    // Cancels a close that has not advanced yet. A later closing stage runs on, but Update then
    // finds FOpenStage set and keeps the pictures.
    if (FCloseStage == 1) {
        FCloseStage = 0;
    }
}

void TQorWindow::SetupAndRefresh(int x, int y, int width, int height, bool animate) {
    Setup(x, y, width, height, animate);
    Refresh();
}

// Redraws all visible cells from nothing, without the cursor. Update puts the cursor back the next
// time FBlinkCount reaches a multiple of 10.
void TQorWindow::Refresh() {
    if (!Exists()) {
        return;
    }
    std::copy(FCleanSheet.Pixels().begin(), FCleanSheet.Pixels().end(), FSheet.Pixels().begin());
    ClearSheet(FTextSheet);
    for (int n = 0; n < FVisibleRows * FColumns; ++n) {
        const int a = FTopRow * FColumns + n;
        if (a < FItemCount) {
            const TRect text = ItemTextRect(a);
            DrawItem(text.Left + 4, text.Top, a);
        }
        DrawItemCell(a, false);
    }
}

// Rebuilds one cell in layers: clean background, cursor frame, then text, so the text stays
// readable over the cursor. Passing false erases the cursor from the cell.
void TQorWindow::DrawItemCell(int index, bool withCursor) {
    if (!Exists()) {
        return;
    }
    const TRect cell = ItemRect(index);
    FSheet.CopyFromSheet(cell.Left, cell.Top, cell, FCleanSheet);
    if (FActive && withCursor) {
        // A movable cursor alternates between two frames every 10 counts; one that is shown but
        // cannot move stays on frame 1.
        const int frame = FMovable ? (FBlinkCount / 10) % 2 : 1;
        FGraphic.DrawCursor(FSheet, cell, frame);
    }
    FSheet.CopyFromSheet(cell.Left, cell.Top, ItemTextRect(index), FTextSheet);
}

// Draws the row below the last visible one into the ring's spare slot, then starts the slide. With
// 4 visible rows and FTopRow 2, row 6 goes to slot 1, which held the hidden row 1, so rows 2 to 5
// stay intact for the animation.
void TQorWindow::ScrollDown() {
    for (int c = 0; c < FColumns; ++c) {
        const int a = (FTopRow + FVisibleRows) * FColumns + c;
        const TRect text = ItemTextRect(a);
        FTextSheet.FillRect(text, 0);
        if (a < FItemCount) {
            DrawItem(text.Left + 4, text.Top, a);
        }
    }
    ++FTopRow;
    // FTopRow has already moved on, so the offset starts one row back and the picture begins where
    // it was.
    FScrollOffset = -FRowHeight;
}

// The mirror of ScrollDown. Row FTopRow - 1 shares its slot with row FTopRow + FVisibleRows, as
// the two are one ring length apart.
void TQorWindow::ScrollUp() {
    for (int c = 0; c < FColumns; ++c) {
        const int a = (FTopRow - 1) * FColumns + c;
        const TRect text = ItemTextRect(a);
        FTextSheet.FillRect(text, 0);
        if (a >= 0 && a < FItemCount) {
            DrawItem(text.Left + 4, text.Top, a);
        }
    }
    --FTopRow;
    FScrollOffset = FRowHeight;
}

// Applies the repeating direction keys to FCursor, then scrolls by one row if the cursor has left
// the view. A single column wraps around only when all its items fit; longer lists and those with
// several columns stop at the ends.
void TQorWindow::MoveCursor() {
    const bool down = FInput.IsRepeat(TButton::Down), up = FInput.IsRepeat(TButton::Up);
    if (FColumns == 1) {
        if (FUseCustomCursor) {
            CustomCursor();
        } else if (FItemCount > FVisibleRows) {
            if (down) {
                FCursor = std::min(FItemCount - 1, FCursor + 1);
            }
            if (up) {
                FCursor = std::max(0, FCursor - 1);
            }
        } else if (FItemCount > 0) { // everything is visible: the cursor wraps
            if (down) {
                FCursor = (FCursor + 1) % FItemCount;
            }
            if (up) {
                FCursor = (FCursor + FItemCount - 1) % FItemCount;
            }
        }
    } else {
        // The second condition lets Down reach a short last row that is still hidden. With 5 items
        // in 2 columns and 2 visible rows, Down from item 3 is limited to item 4.
        if (down &&
            (FCursor < FItemCount - FColumns || FColumns * (FTopRow + FVisibleRows) < FItemCount)) {
            FCursor = std::min(FItemCount - 1, FCursor + FColumns);
        }
        if (up && FCursor >= FColumns) {
            FCursor = std::max(0, FCursor - FColumns);
        }
        if (FInput.IsRepeat(TButton::Right)) {
            FCursor = std::min(FItemCount - 1, FCursor + 1);
        }
        if (FInput.IsRepeat(TButton::Left)) {
            FCursor = std::max(0, FCursor - 1);
        }
    }
    // With no items the limit FItemCount - 1 is -1, so the cursor is brought back to 0.
    FCursor = std::max(FCursor, 0);
    if (FCursor < FTopRow * FColumns) {
        ScrollUp();
    }
    if (FCursor >= (FTopRow + FVisibleRows) * FColumns) {
        ScrollDown();
    }
}

// Rebuilds the whole picture from the text ring at the current pixel offset. The visible rows may
// run past the ring's end, so they are copied in two parts. With 4 rows of 16 pixels, FTopRow 3
// and offset -16, o is 32 and p is 48: slots 2 to 4 come first, then 16 pixels of slot 0, which
// together are the rows 2 to 5 seen before the scroll.
void TQorWindow::ComposeScroll() {
    if (!Exists()) {
        return;
    }
    std::copy(FCleanSheet.Pixels().begin(), FCleanSheet.Pixels().end(), FSheet.Pixels().begin());
    const int ring = FVisibleRows + 1;
    const int d = (FTopRow % ring + ring) % ring;
    const int o = FScrollOffset + d * FRowHeight;
    const int p =
        std::min(FRowHeight * (FVisibleRows - d + 1) - FScrollOffset, FRowHeight * FVisibleRows);
    FSheet.CopyFromSheet(0, FMarginY, TRect::Bounds(0, o + FMarginY, FWidth, p), FTextSheet);
    // The ring's wrapped part.
    FSheet.CopyFromSheet(0, p + FMarginY, TRect::Bounds(0, FMarginY, FWidth, o - FRowHeight),
                         FTextSheet);
}

// Ends the window at once, without the closing animation.
void TQorWindow::Release() {
    SetActive(false);
    FOpenStage = 0;
    FCloseStage = 0;
    FSheet.FreePixels();
    FCleanSheet.FreePixels();
    FTextSheet.FreePixels();
    FBackSheet.FreePixels();
}

// Starts the closing animation; the pictures stay until Update reaches stage 8. The refresh comes
// first, so the window shrinks without a cursor.
void TQorWindow::Close() {
    if (!Exists()) {
        return;
    }
    Refresh();
    SetActive(false);
    FOpenStage = 0;
    FCloseStage = 1;
}

// One frame's step. The closing stage takes precedence over the opening one, and keys are read
// only while no scroll is running, so a second scroll cannot start on top of the first.
void TQorWindow::Update() {
    ++FFrameCount;
    if (FCloseStage >= 1 && FCloseStage <= 7) {
        ++FCloseStage;
    } else if (FOpenStage >= 1 && FOpenStage <= 7) {
        ++FOpenStage;
    }
    if (FCloseStage >= 8) {
        // A nonzero FOpenStage means Setup ran again during the closing, so the pictures belong to
        // the reopened window and must be kept.
        if (FOpenStage == 0) {
            Release();
        }
        FCloseStage = 0;
    }

    if (IsReady() && FActive && FScrollOffset == 0) {
        if (FMovable) {
            const int old = FCursor;
            MoveCursor();
            if (FCursor != old) {
                FHost.PlaySystemSound(TSystemSound::Cursor);
                DrawItemCell(old, false);
                // A count of 0 makes the block below draw the cursor at its new place in this same
                // frame.
                FBlinkCount = 0;
            }
        }
        if (FBlinkCount % 10 == 0) {
            DrawItemCell(FCursor, true);
        }
        ++FBlinkCount;
    }

    if (FScrollOffset != 0) {
        // The limit at 0 matters for 15-pixel rows, which 4 does not divide: 15, 11, 7, 3, 0. Both
        // row heights thus take four steps.
        FScrollOffset = FScrollOffset > 0 ? std::max(0, FScrollOffset - kScrollStep)
                                          : std::min(0, FScrollOffset + kScrollStep);
        if (FScrollOffset == 0) {
            // Composed once more at rest, because Draw does so only while the offset is nonzero.
            // The blink count of 0 brings the cursor back at the next Update.
            ComposeScroll();
            FBlinkCount = 0;
            DrawItemCell(FCursor, false);
        }
    }
}

// The screen rectangle for the current stage, squashed towards the middle line. A window 80 high
// opens from height 0 at stage 1, through 80 - 2 * 22 = 36 at stage 4, to its full height at stage
// 8.
TRect TQorWindow::SquashedRect() const {
    // Half the height goes at each of top and bottom: a stage's share of 0.5, in 14ths.
    int shrink = 0;
    if (FCloseStage >= 8) {
        shrink = FHeight / 2;
    } else if (FCloseStage == 0) {
        shrink = FOpenStage <= 0 ? FHeight / 2 : FHeight * (8 - std::min(FOpenStage, 8)) / 14;
    } else {
        shrink = FHeight * FCloseStage / 14;
    }
    return {FX, FY + shrink, FX + FWidth, FY + FHeight - shrink};
}

// Puts the back layer and then the picture on the screen, both at the screen's brightness. A
// transparent window leaves out the back layer.
void TQorWindow::Draw() {
    if (!Exists()) {
        return;
    }
    if (FScrollOffset != 0) {
        ComposeScroll();
    }
    TVantorBoard& screen = FContext.Screen;
    const TRect rect = SquashedRect();
    if (rect.Height() > 0) {
        FBackSheet.SetBrightness(screen.Brightness());
        FSheet.SetBrightness(screen.Brightness());
        if (!FTransparent && FBackBlank && FSheet.Opacity() >= 255 &&
            FBackSheet.Colors()[0] == FSheet.Colors()[0]) {
            // The back layer is one colour, the one index 0 of the picture has: drawing the
            // picture opaque gives the same pixels in one pass.
            FSheet.SetTransparent(false);
            screen.StretchDraw(rect, FSheet, FSheet.BoundsRect());
            FSheet.SetTransparent(true);
        } else {
            if (!FTransparent) {
                screen.StretchDraw(rect, FBackSheet, FBackSheet.BoundsRect());
            }
            screen.StretchDraw(rect, FSheet, FSheet.BoundsRect());
        }
    }
    // The scroll arrows show for 20 frames and hide for 20, each only if there are rows beyond
    // that edge.
    if ((FFrameCount / 20) % 2 == 0) {
        const int arrowX = FX + FWidth / 2 - 8;
        if (FTopRow > 0) {
            FGraphic.DrawUpArrow(screen, arrowX, FY);
        }
        if ((FTopRow + FVisibleRows) * FColumns < FItemCount) {
            FGraphic.DrawDownArrow(screen, arrowX, FY + FHeight - 8);
        }
    }
}

// Writes into the text sheet, where it shows once its cell is copied. With immediate set, the text
// is also copied straight to the picture, which works only at FTopRow 0, where the ring's slots
// and the window's rows coincide.
void TQorWindow::DrawText(int x, int y, std::string_view text, int colour, bool immediate) {
    FGraphic.DrawText(FTextSheet, x, y, colour, text);
    if (immediate && FTopRow == 0) {
        // Six pixels for each byte, as a two-byte character is 12 wide, plus one for the shadow.
        // The 13 rows from y + 2 are likewise the glyph and its shadow.
        const int width = 6 * static_cast<int>(text.size()) + 1;
        FSheet.CopyFromSheet(x, y + 2, TRect::Bounds(x, y + 2, width, 13), FTextSheet);
    }
}

// Jumps without a slide. If the item is out of view, its row becomes the first or last visible
// one: with 4 visible rows and FTopRow 0, row 9 gives FTopRow 6. An empty list gives cursor 0.
void TQorWindow::SetCursor(int index) {
    // Must come before the changes, as the old cell's place depends on the old FCursor and
    // FTopRow.
    DrawItemCell(FCursor, false);
    FCursor = std::max(0, std::min(index, FItemCount - 1));
    const int row = FCursor / FColumns;
    if (row < FTopRow) {
        SetTopRow(row);
    } else if (row >= FTopRow + FVisibleRows) {
        SetTopRow(std::max(0, row - FVisibleRows + 1));
    }
}

void TQorWindow::SetTopRow(int row) {
    FTopRow = row;
    Refresh();
}

// Together with SetMovable this keeps a rule: a movable window is also active. Switching off
// erases the cursor, since DrawItemCell draws it only while FActive is set.
void TQorWindow::SetActive(bool on) {
    FActive = on;
    if (!on) {
        FMovable = false;
    }
    FBlinkCount = 0;
    DrawItemCell(FCursor, true);
}

// Switching off leaves the window active, so the cursor stays visible but still.
void TQorWindow::SetMovable(bool on) {
    FMovable = on;
    if (on) {
        FActive = true;
    }
    FBlinkCount = 0;
    DrawItemCell(FCursor, true);
}

// --- TQorGoldWindow ---

void TQorGoldWindow::Refresh() {
    TQorWindow::Refresh();
    if (!IsReady()) {
        return;
    }
    const std::string& currency = FHost.Vocabulary().CurrencyText;
    const int length = static_cast<int>(currency.size());
    // Right-aligned: the two offsets differ by 36 pixels, the width of six digits, so the currency
    // name follows the amount directly.
    DrawText(FWidth - 6 * length - 44, 8, Format("%6d", FHost.Gold()), 0, true);
    DrawText(FWidth - 6 * length - 8, 8, currency, 1, true);
}

void TQorGoldWindow::Update() {
    TQorWindow::Update();
    // Refresh draws the amount only in a ready window, so it has to run again when that state
    // changes. Otherwise a window opened with animation would stay empty.
    if (IsReady() != FWasReady) {
        FWasReady = IsReady();
        Refresh();
    }
}

// --- TQorHelpWindow ---

void TQorHelpWindow::SetText(std::string_view text) {
    std::string narrow(text);
    std::replace(narrow.begin(), narrow.end(), ' ', kNarrowSpace);
    if (narrow != FText) {
        FText = std::move(narrow);
        Refresh();
    }
}

void TQorHelpWindow::Refresh() {
    TQorWindow::Refresh();
    if (Exists()) {
        DrawText(8, 8, FText, 0, true);
    }
}

void TQorHelpWindow::Release() {
    // With the old text forgotten, setting the same words after a reopening counts as a change and
    // draws them.
    FText.clear();
    TQorWindow::Release();
}

// --- TQorLabelWindow ---

void TQorLabelWindow::AddLabel(int x, int y, std::string text, int colour) {
    FLabels.push_back({x, y, std::move(text), colour});
}

void TQorLabelWindow::Refresh() {
    TQorWindow::Refresh();
    if (Exists()) {
        for (const TLabel& label : FLabels) {
            DrawText(label.X, label.Y, label.Text, label.Colour, true);
        }
    }
}

// --- Battle placement shared by the item and skill lists ---

namespace {

// The small version starts 12 pixels lower and is 12 shorter, so the bottom edge stays put: 160 +
// 80 and 172 + 68 are both 240.
TRect BattleListRect(const TWindowHost& host) {
    const TQorBattle& battle = host.BattleSettings();
    int y = battle.WindowLayout == 2 ? 64 : 160;
    int height = 80;
    if (battle.SmallWindows != 0) {
        y += 12;
        height = 68;
    }
    return TRect::Bounds(0, y, 320, height);
}

} // namespace

// --- TQorItemWindow ---

TQorItemWindow::TQorItemWindow(TWindowContext& context, TItemListSource& source)
    : TQorWindow(context), FSource(source), FHelp(context) {
    FColumns = 2;
}

// Leaves the list inactive with the cursor on the first entry; the caller has to make it movable
// before keys have an effect.
void TQorItemWindow::Open(int actor) {
    FEntries = FSource.ItemEntries(actor);
    const TRect rect = FHost.Scene() == 2 ? BattleListRect(FHost) : TRect::Bounds(0, 32, 320, 208);
    Setup(rect.Left, rect.Top, rect.Width(), rect.Height(), false);
    // Must follow Setup, which overwrites the count, and precede Refresh, which uses it.
    FItemCount = static_cast<int>(FEntries.size());
    Refresh();
    FHelp.SetupAndRefresh(0, 0, 320, 32, false);
    FHelp.SetText(Current() ? Current()->Description : std::string());
}

// Null for an empty list. The pointer leads into FEntries, so it must not be kept across another
// Open.
const TListEntry* TQorItemWindow::Current() const {
    return FCursor >= 0 && FCursor < static_cast<int>(FEntries.size()) ? &FEntries[FCursor]
                                                                       : nullptr;
}

void TQorItemWindow::DrawItem(int x, int y, int index) {
    if (index < 0 || index >= static_cast<int>(FEntries.size())) {
        return;
    }
    const TListEntry& item = FEntries[index];
    const int colour = item.Enabled ? 0 : 3;
    DrawText(x, y, item.Name, colour, false);
    // The count takes four half-width places, 24 pixels, and so ends at 144, the item width of a
    // 320-pixel window with two columns.
    DrawText(x + 120, y, Format(kItemCountFormat, item.Count), colour, false);
}

void TQorItemWindow::Release() {
    FHelp.Release();
    TQorWindow::Release();
}

void TQorItemWindow::Close() {
    FHelp.Close();
    TQorWindow::Close();
}

void TQorItemWindow::Update() {
    TQorWindow::Update();
    if (IsReady()) {
        // Comes after the base Update, so the description follows a cursor move in the same frame.
        FHelp.SetText(Current() ? Current()->Description : std::string());
    }
    FHelp.Update();
}

void TQorItemWindow::Draw() {
    TQorWindow::Draw();
    FHelp.Draw();
}

// --- TQorSkillWindow ---

TQorSkillWindow::TQorSkillWindow(TWindowContext& context, TSkillListSource& source)
    : TQorWindow(context), FSource(source), FHelp(context), FStatus(context), FSpWindow(context) {
    FColumns = 2;
}

// A percentage cost rounds down and a halved fixed cost rounds up. With 150 MaxSp, 5 percent costs
// 7, or 3 when halved; a fixed cost of 5 halves to 3.
int32_t TQorSkillWindow::SkillCost(const TListEntry& skill, const TActorStatusLine& actor) {
    if (skill.CostIsPercent) {
        // Multiplied in 64 bits, since the product of two large values may not fit in 32.
        const int64_t product = static_cast<int64_t>(actor.MaxSp) * skill.Cost;
        return static_cast<int32_t>(actor.HalfSp ? product / 2 / 100 : product / 100);
    }
    return actor.HalfSp ? (skill.Cost + 1) / 2 : skill.Cost;
}

// A negative category lists all skills; otherwise only those whose type is 4 + category are kept,
// so category 1 keeps type 5. FActor is a snapshot, so the status labels and costs stay as they
// were at opening.
void TQorSkillWindow::Open(int actor, int category) {
    FActor = FSource.ActorStatus(actor);
    FEntries.clear();
    for (TListEntry& skill : FSource.SkillEntries(actor)) {
        if (category < 0 || skill.SkillType == 4 + category) {
            FEntries.push_back(std::move(skill));
        }
    }
    const TQorVocabulary& words = FHost.Vocabulary();
    // The scene or layout may differ from the last opening, so both side windows are removed and
    // their labels emptied. Without this, old labels would pile up under the new ones.
    FStatus.Release();
    FSpWindow.Release();
    FStatus.ClearLabels();
    FSpWindow.ClearLabels();
    if (FHost.Scene() == 2) {
        const TRect rect = BattleListRect(FHost);
        Setup(rect.Left, rect.Top, rect.Width(), rect.Height(), false);
        if (FHost.BattleSettings().WindowLayout == 0) {
            const bool small = FHost.BattleSettings().SmallWindows != 0;
            // Labels are added before SetupAndRefresh, because its Refresh is what draws them.
            FSpWindow.AddLabel(8, small ? 2 : 8, Format2("%3d/%3d", FActor.Sp, FActor.MaxSp), 0);
            FSpWindow.SetupAndRefresh(260, small ? 154 : 136, 60, small ? 20 : 32, false);
        }
    } else {
        Setup(0, 64, 320, 176, false);
        FStatus.AddLabel(8, 8, FActor.Name, 0);
        FStatus.AddLabel(88, 8, words.LevelShortText, 1);
        FStatus.AddLabel(100, 8, Format("%2d", FActor.Level), 0);
        FStatus.AddLabel(132, 8, FActor.StateName, FActor.StateColour);
        FStatus.AddLabel(186, 8, words.HpShortText, 1);
        FStatus.AddLabel(198, 8, Format("%4d", FActor.Hp), FActor.HpColour);
        FStatus.AddLabel(222, 8, Format("/%4d", FActor.MaxHp), 0);
        FStatus.AddLabel(258, 8, words.SpShortText, 1);
        FStatus.AddLabel(270, 8, Format("%3d", FActor.Sp), FActor.SpColour);
        FStatus.AddLabel(288, 8, Format("/%3d", FActor.MaxSp), 0);
        FStatus.SetupAndRefresh(0, 32, 320, 32, false);
    }
    FItemCount = static_cast<int>(FEntries.size());
    Refresh();
    FHelp.SetupAndRefresh(0, 0, 320, 32, false);
    FHelp.SetText(Current() ? Current()->Description : std::string());
}

const TListEntry* TQorSkillWindow::Current() const {
    return FCursor >= 0 && FCursor < static_cast<int>(FEntries.size()) ? &FEntries[FCursor]
                                                                       : nullptr;
}

void TQorSkillWindow::DrawItem(int x, int y, int index) {
    if (index < 0 || index >= static_cast<int>(FEntries.size())) {
        return;
    }
    const TListEntry& skill = FEntries[index];
    const int colour = skill.Enabled ? 0 : 3;
    DrawText(x, y, skill.Name, colour, false);
    // The cost comes from SkillCost, so it reflects this actor's MaxSp and halving.
    DrawText(x + 120, y, Format("-%3d", SkillCost(skill, FActor)), colour, false);
}

void TQorSkillWindow::Release() {
    FHelp.Release();
    FStatus.Release();
    FSpWindow.Release();
    TQorWindow::Release();
}

void TQorSkillWindow::Close() {
    FHelp.Close();
    FStatus.Close();
    FSpWindow.Close();
    TQorWindow::Close();
}

void TQorSkillWindow::Update() {
    TQorWindow::Update();
    if (IsReady()) {
        FHelp.SetText(Current() ? Current()->Description : std::string());
    }
    FHelp.Update();
    FStatus.Update();
    FSpWindow.Update();
}

// The side windows come after the list, so they lie on top where they overlap: the normal SP box
// ends at y 168, while the list begins at 160.
void TQorSkillWindow::Draw() {
    TQorWindow::Draw();
    FHelp.Draw();
    FStatus.Draw();
    if (FHost.Scene() == 2) {
        FSpWindow.Draw();
    }
}
