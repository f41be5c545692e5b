/*
 * Implements the battle windows on top of the common window class. The list and status windows
 * keep a copy of their data, tell the base how many items there are and let its refresh call
 * DrawItem for the texts. New data that would show the same texts causes no redraw, while the
 * gauges are painted straight onto the screen in every Draw. The message window works differently:
 * it repaints all its lines from stored strings and opens itself when a line arrives.
 */
#include "ui/BattleWindows.h"

#include "ui/GR_System.h"

#include <algorithm>
#include <utility>

// --- TQorBattleListWindow ---

void TQorBattleListWindow::Open(int x, int y, int width, int height,
                                std::vector<TBattleListEntry> entries, int rowTop, int rowStep) {
    // Setup comes first because the row values below replace the ones it leaves.
    Setup(x, y, width, height, false);
    FEntries = std::move(entries);
    // Zero is a real position, so a negative value is what keeps the window's own margin.
    if (rowTop >= 0) {
        FMarginY = rowTop;
    }
    if (rowStep > 0) {
        FRowHeight = rowStep;
        // Rows that fit above a 4-pixel bottom margin: height 64, rowTop 8 and rowStep 16 give 52
        // / 16 = 3. At least one row stays, even in a window too low for it.
        FVisibleRows = std::max((FHeight - FMarginY - 4) / FRowHeight, 1);
        FTextSheet.SetSize(FWidth, FHeight + FRowHeight);
    }
    SetItemCount(static_cast<int>(FEntries.size()));
    Refresh();
}

void TQorBattleListWindow::SetEntries(std::vector<TBattleListEntry> entries) {
    if (entries == FEntries) {
        return;
    }
    FEntries = std::move(entries);
    SetItemCount(static_cast<int>(FEntries.size()));
    // Keeps the cursor on a line when the list shrinks: cursor 4 with three lines left becomes 2.
    // An empty list gives 0, which CurrentEnabled then answers with false.
    FCursor = std::min(FCursor, std::max(0, FItemCount - 1));
    Refresh();
    if (FActive) {
        DrawItemCell(FCursor, true);
    }
}

bool TQorBattleListWindow::CurrentEnabled() const {
    return FCursor >= 0 && FCursor < static_cast<int>(FEntries.size()) &&
           FEntries[static_cast<size_t>(FCursor)].Enabled;
}

void TQorBattleListWindow::DrawItem(int x, int y, int index) {
    if (index < 0 || index >= static_cast<int>(FEntries.size())) {
        return;
    }
    const TBattleListEntry& e = FEntries[static_cast<size_t>(index)];
    DrawText(x, y, e.Text, e.Enabled ? 0 : 3, false);
}

// --- TQorBattleStatusWindow ---

void TQorBattleStatusWindow::Open(int x, int y, int width, int height) {
    Setup(x, y, width, height, false);
    // Members may arrive before the window exists; SetMembers stores them and they are counted
    // here.
    SetItemCount(static_cast<int>(FMembers.size()));
    // A cancel noted during an earlier showing must not reach this one.
    FCancelNoted = false;
    Refresh();
}

void TQorBattleStatusWindow::SetMembers(const std::vector<TBattlerStatus>& members) {
    // Compared before the copy, since afterwards the two would always match. The comparison leaves
    // out Gauge, so a running gauge alone does not redraw the texts.
    const bool same = members == FMembers;
    FMembers = members; // gauges are copied even when the texts stay
    if (same || !Exists()) {
        return;
    }
    SetItemCount(static_cast<int>(FMembers.size()));
    FCursor = std::min(FCursor, std::max(0, FItemCount - 1));
    Refresh();
    if (FActive) {
        DrawItemCell(FCursor, true);
    }
}

// Reading clears the note, so one cancel is reported once.
bool TQorBattleStatusWindow::TakeCancel() {
    return std::exchange(FCancelNoted, false);
}

void TQorBattleStatusWindow::DrawItem(int x, int y, int index) {
    if (index < 0 || index >= static_cast<int>(FMembers.size())) {
        return;
    }
    const TBattlerStatus& m = FMembers[static_cast<size_t>(index)];
    const int width = FItemWidth;
    DrawText(x, y, m.Name, 0, false);
    // Columns are shares of the item width, and the numbers are right-aligned at 6 pixels a digit.
    // With width 200 the state starts at 70, HP ends at 140 and SP at 198.
    DrawText(x + width * 35 / 100, y, m.StateName, m.StateColour, false);
    // The quarter is rounded down: with MaxHp 50, HP 12 takes colour 4 and HP 13 colour 0.
    const int hpColour = m.Hp == 0 ? 3 : (m.Hp <= m.MaxHp / 4 ? 4 : 0);
    const std::string hp = std::to_string(m.Hp);
    DrawText(x + width * 70 / 100 - 6 * static_cast<int>(hp.size()), y, hp, hpColour, false);
    const std::string sp = std::to_string(m.Sp);
    DrawText(x + width - 6 * static_cast<int>(sp.size()) - 2, y, sp, 0, false);
}

void TQorBattleStatusWindow::Draw() {
    TQorWindow::Draw();
    if (!FShowGauges || !IsReady()) {
        return;
    }
    TVantorBoard& screen = FContext.Screen;
    for (int i = 0; i < static_cast<int>(FMembers.size()) && i < FVisibleRows; ++i) {
        const TRect cell = ItemRect(i);
        const int barWidth = 24;
        // ItemRect is relative to the window, so FX and FY are added to reach screen positions.
        // The bar ends 44 pixels before the cell's right edge.
        const int left = FX + cell.Right - barWidth - 44;
        const int top = FY + cell.Bottom - 3;
        const int32_t gauge = std::clamp(FMembers[static_cast<size_t>(i)].Gauge, 0, kGaugeFull);
        // One pixel stands for 12500 gauge points: 150000 fills 12 of 24, and anything below 12500
        // shows just the dark bar.
        const int filled = static_cast<int>(int64_t{gauge} * barWidth / kGaugeFull);
        screen.FillRectColor(TRect::Bounds(left, top, barWidth, 2), 40, 40, 72);
        // Tests the gauge and not the pixels, so the full colour waits for the exact maximum;
        // 299999 still gives 23 pixels in the filling colour.
        if (gauge >= kGaugeFull) {
            screen.FillRectColor(TRect::Bounds(left, top, barWidth, 2), 248, 216, 64);
        } else if (filled > 0) {
            screen.FillRectColor(TRect::Bounds(left, top, filled, 2), 96, 192, 248);
        }
    }
}

// --- TQorBattleMessageWindow ---

void TQorBattleMessageWindow::SetLine(int line, std::string_view text) {
    if (line < 0 || line >= kLines) {
        return;
    }
    // A window that is already closing counts as gone: its old lines are dropped and it is set up
    // anew, with the close stage put back to 0.
    if (!Exists() || CloseStage() > 0) {
        FLines = {};
        Setup(0, 0, 320, 80, false);
        FCloseStage = 0;
    }
    FLines[static_cast<size_t>(line)] = std::string(text);
    Redraw();
}

void TQorBattleMessageWindow::ClearLinesBelow(int line) {
    bool changed = false;
    // Starts at line + 1, so -1 empties every line.
    for (int i = std::max(0, line + 1); i < kLines; ++i) {
        // Must look at the text before the clear below, or no change would ever be noticed.
        changed = changed || !FLines[static_cast<size_t>(i)].empty();
        FLines[static_cast<size_t>(i)].clear();
    }
    if (changed && Exists()) {
        Redraw();
    }
}

void TQorBattleMessageWindow::Redraw() {
    // Starts from the clean window picture so that earlier text does not show through. The copy
    // relies on both sheets having the same size.
    std::copy(FCleanSheet.Pixels().begin(), FCleanSheet.Pixels().end(), FSheet.Pixels().begin());
    FTextSheet.FillRect(FTextSheet.BoundsRect(), 0);
    for (int i = 0; i < kLines; ++i) {
        if (!FLines[static_cast<size_t>(i)].empty()) {
            FGraphic.DrawText(FTextSheet, 8, 4 + 16 * i, 0, FLines[static_cast<size_t>(i)]);
        }
    }
    FSheet.CopyFromSheet(0, 0, FSheet.BoundsRect(), FTextSheet);
}

void TQorBattleMessageWindow::Release() {
    TQorWindow::Release();
    FLines = {};
}

void TQorBattleMessageWindow::Close() {
    // Battle lines disappear at once: the next action writes new ones.
    Release();
}
