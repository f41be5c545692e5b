/*
 * Lets a test player look through the switches and variables of the running game and change them.
 * Update refreshes the windows and then hands the input to the one that is movable, so the movable
 * flag is the keyboard focus. It passes from the list of groups to the ten entries and, for a
 * variable, on to the digit editor. The two lists read one shared position, and every change goes
 * through the host. Cancel in the left list starts leaving, which ends only when the keys are up.
 */
#include "scenes/LS_Debug.h"

#include "data/DataBaseObj.h"
#include "data/LD_Switch.h"
#include "data/LD_Variable.h"
#include "engine/MultiInput.h"
#include "gfx/VantorDraw.h"
#include "ui/GR_System.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace {

constexpr int kDigits = 8; // the sign and seven digits

// Text beyond 95 characters is cut by snprintf. The arguments pass through C varargs, so a
// std::string must be given as c_str().
template <class... TArgs> std::string Format(const char* format, TArgs... args) {
    char text[96];
    std::snprintf(text, sizeof(text), format, args...);
    return text;
}

} // namespace

// --- TDebugView ---

int TDebugView::Count(int mode) const {
    return mode == 0 ? DataBase.Switches().Count() : DataBase.Variables().Count();
}

// --- TQorDebugLeftWindow ---

void TQorDebugLeftWindow::DrawItem(int x, int y, int index) {
    const int mode = FView.Positions.DebugMode;
    // The first division drops the row and keeps the page. Position 23 gives 23 / 10 * 100 = 200,
    // and index 3 adds 30, so that row reads 0231-0240.
    const int first = FView.Position() / 10 * 100 + 10 * index;
    // 0x01: the narrow space.
    DrawText(x, y,
             Format("%s\x01[\x01%.4d-%.4d\x01]", mode == 0 ? "S" : "V", first + 1, first + 10), 0,
             false);
}

// --- TQorDebugRightWindow ---

void TQorDebugRightWindow::DrawItem(int x, int y, int index) {
    const int mode = FView.Positions.DebugMode;
    const int id = FView.Position() * 10 + index + 1;
    // The last group may hold fewer than ten entries, so its remaining rows stay blank.
    // UpdateRight refuses the same rows.
    if (id > FView.Count(mode)) {
        return;
    }
    // Stays empty when the database has no entry for the number; the number and its value are
    // still drawn.
    std::string name;
    if (mode == 0) {
        if (const TQorSwitchItem* item = FView.DataBase.Switches().Find(id)) {
            name = item->Name;
        }
    } else if (const TQorVariableItem* item = FView.DataBase.Variables().Find(id)) {
        name = item->Name;
    }
    DrawText(x, y, Format("%.4d:%s", id, name.c_str()), 0, false);
    if (mode == 0) {
        DrawText(x + 172, y, FView.Host.GetSwitch(id) == 1 ? "[ ON ]" : "[\x01OFF\x01]", 0, false);
    } else {
        DrawText(x + 160, y, Format("%8d", FView.Host.GetVariable(id)), 0, false);
    }
}

// --- TQorDebugValueWindow ---

void TQorDebugValueWindow::SetupValue(int x, int y, int width, int height, int32_t value) {
    Setup(x, y, width, height, false);
    // One column for each character puts all eight cells in a single row, so FCursor is also the
    // index into Text().
    FColumns = kDigits;
    FItemCount = kDigits;
    FColumnWidth = 12;
    FItemWidth = 6;
    FCursor = kDigits - 1;
    // 12000000 opens as 9999999, and a confirm then stores that cut value.
    FValue = std::clamp(value, -kLimit, kLimit);
}

// The text is exactly eight characters only while FValue lies within kLimit; Update and Draw index
// it on that basis. Zero takes the plus sign.
std::string TQorDebugValueWindow::Text() const {
    return Format("%c%.7d", FValue < 0 ? '-' : '+', std::abs(FValue));
}

void TQorDebugValueWindow::Update() {
    TQorWindow::Update();
    // The scene updates this window every frame, even when it is not open, so without this test Up
    // and Down would edit a hidden value.
    if (!Exists()) {
        return;
    }
    const bool down = FInput.IsRepeat(TButton::Down), up = FInput.IsRepeat(TButton::Up);
    // Cell 0 is the sign. Both keys together flip it once, and at zero the flip changes nothing.
    if (FCursor == 0) {
        if (down || up) {
            FHost.PlaySystemSound(TSystemSound::Cursor);
            FValue = -FValue;
        }
        return;
    }
    std::string text = Text();
    const int digit = text[static_cast<size_t>(FCursor)] - '0';
    if (down) {
        FHost.PlaySystemSound(TSystemSound::Cursor);
        // Adding 9 modulo 10 is one step down with 0 turning to 9. There is no borrow from the
        // neighbours: Down on the last digit of +0000100 gives +0000109.
        text[static_cast<size_t>(FCursor)] = static_cast<char>('0' + (digit + 9) % 10);
    }
    if (up) { // from the digit as it was, so Up wins over Down
        FHost.PlaySystemSound(TSystemSound::Cursor);
        text[static_cast<size_t>(FCursor)] = static_cast<char>('0' + (digit + 1) % 10);
    }
    // Base 10 is stated because the leading zeros would mean octal under base 0. The sign is
    // parsed too, and -0000000 comes back as plain 0, so the minus is lost.
    FValue = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

void TQorDebugValueWindow::Draw() {
    if (!Exists()) {
        return;
    }
    // A digit can change without the cursor moving, so the picture is rebuilt on each draw. The
    // clean background must go in before the cursor cell, or it would wipe it out.
    std::copy(FCleanSheet.Pixels().begin(), FCleanSheet.Pixels().end(), FSheet.Pixels().begin());
    std::fill(FTextSheet.Pixels().begin(), FTextSheet.Pixels().end(), uint8_t{0});
    DrawItemCell(FCursor, true);
    const std::string text = Text();
    for (int k = 0; k < kDigits; ++k) {
        DrawText(FMarginX + 12 * k, 8, std::string_view(text).substr(static_cast<size_t>(k), 1), 0,
                 true);
    }
    TQorWindow::Draw();
}

// --- TQorDebugScene ---

TQorDebugScene::TQorDebugScene(TVantorDraw& draw, TMultiInput& input, TWindowContext& windows,
                               TQorDataBase& dataBase, TDebugSceneHost& host,
                               TDebugPositions& positions)
    : TQorScene(draw, input), FWindows(windows), FView{dataBase, host, positions},
      FLeftWindow(windows, FView), FRightWindow(windows, FView), FValueWindow(windows) {}

// The positions and the return scene are left alone, so a return scene chosen before a reset still
// holds. Clearing FStarted makes the next Update build the windows again.
void TQorDebugScene::Reset() {
    TQorScene::Reset();
    FStarted = false;
    FLeaving = false;
    FLeftWindow.Release();
    FRightWindow.Release();
    FValueWindow.Release();
}

int TQorDebugScene::RightId() const {
    return FView.Position() * 10 + FRightWindow.Cursor() + 1;
}

void TQorDebugScene::Start() {
    FStarted = true;
    const TDebugPositions& at = FView.Positions;
    FLeftWindow.Setup(0, 32, 96, 176, false);
    FLeftWindow.SetMovable(true);
    // The cursor must match the saved row, because UpdateLeft takes any difference for a move and
    // rewrites the position.
    FLeftWindow.SetCursor(FView.Position() % 10);
    FLeftWindow.Refresh();
    FRightWindow.Setup(96, 32, 224, 176, false);
    FRightWindow.SetCursor(at.RightCursor);
    FRightWindow.Refresh();
}

void TQorDebugScene::Leave() {
    // Read before Reset releases the window. The return scene is copied as well, since it goes
    // back to the field before SetScene needs it.
    FView.Positions.RightCursor = FRightWindow.Cursor();
    const int scene = FReturnScene;
    Reset();
    FReturnScene = kSceneField;
    FView.Host.SetScene(scene);
    FView.Host.RefreshMapEvents();
}

void TQorDebugScene::LeaveOnRelease() {
    if (!FInput.IsHeld(TButton::Cancel) && !FDraw.KeyHeld(TKey::F9)) {
        Leave();
    }
}

void TQorDebugScene::TurnPage(bool forward) {
    Sound(TSystemSound::Cursor);
    TDebugPositions& at = FView.Positions;
    const int page = FView.Position() / 10;
    const int row = FLeftWindow.Cursor();
    // Pages hold ten groups, so a step of 10 keeps the row: position 23 becomes 33.
    if (forward && page < FView.LastPage(at.DebugMode)) {
        FView.Position(at.DebugMode) += 10;
    } else if (!forward && page > 0) {
        FView.Position(at.DebugMode) -= 10;
    } else {
        at.DebugMode = 1 - at.DebugMode;
        // The mode has already changed, so this sets the position of the other kind. With 250
        // entries the last page is 249 / 100 = 2, and going back to it from row 3 gives position
        // 23.
        FView.Position(at.DebugMode) = (forward ? 0 : FView.LastPage(at.DebugMode) * 10) + row;
    }
    FLeftWindow.Refresh();
    FRightWindow.Refresh();
    FLeftWindow.SetMovable(true);
}

void TQorDebugScene::UpdateLeft() {
    TDebugPositions& at = FView.Positions;
    int& position = FView.Position(at.DebugMode);
    if (FLeftWindow.Cursor() != position % 10) {
        // Keeps the page and replaces the row: position 23 with the cursor on 7 becomes 27. This
        // comes before the page keys, so a turn starts from the new row.
        position = position / 10 * 10 + FLeftWindow.Cursor();
        FRightWindow.Refresh();
    }
    if (FInput.IsRepeat(TButton::Right)) {
        TurnPage(true);
    } else if (FInput.IsRepeat(TButton::Left)) {
        TurnPage(false);
    } else if (FInput.IsPressed(TButton::Decision)) {
        Sound(TSystemSound::Decision);
        FLeftWindow.SetMovable(false);
        FRightWindow.SetMovable(true);
    } else if (FInput.IsPressed(TButton::Cancel)) {
        Sound(TSystemSound::Cancel);
        // Must be set before the call: when the keys are already up, Leave resets the flag, and
        // setting it afterwards would make the next visit leave at once.
        FLeaving = true;
        LeaveOnRelease();
    }
}

void TQorDebugScene::UpdateRight() {
    TDebugPositions& at = FView.Positions;
    const int id = RightId();
    if (FInput.IsPressed(TButton::Decision)) {
        if (id > FView.Count(at.DebugMode)) {
            return; // a row past the last number
        }
        Sound(TSystemSound::Decision);
        if (at.DebugMode == 0) {
            // The exclusive or turns 0 into 1 and 1 into 0.
            FView.Host.SetSwitch(id, FView.Host.GetSwitch(id) ^ 1);
            FRightWindow.Refresh();
            FRightWindow.SetMovable(true);
        } else {
            FRightWindow.SetMovable(false);
            FValueWindow.SetupValue(120, 104, 110, 32, FView.Host.GetVariable(id));
            FValueWindow.SetMovable(true);
            FValueWindow.Refresh();
        }
    } else if (FInput.IsPressed(TButton::Cancel)) {
        Sound(TSystemSound::Cancel);
        FLeftWindow.SetMovable(true);
        FRightWindow.SetActive(false);
    }
}

void TQorDebugScene::UpdateValue() {
    if (FInput.IsPressed(TButton::Decision)) {
        Sound(TSystemSound::Decision);
        // The mode cannot change while the editor is open, so the variable position gives the same
        // number the editor was opened with. Cancel drops the edited value.
        const int32_t value = FValueWindow.FValue;
        FValueWindow.Release();
        FView.Host.SetVariable(FView.Positions.VariablePosition * 10 + FRightWindow.Cursor() + 1,
                               value);
        FRightWindow.Refresh();
        FRightWindow.SetMovable(true);
    } else if (FInput.IsPressed(TButton::Cancel)) {
        Sound(TSystemSound::Cancel);
        FValueWindow.Release();
        FRightWindow.SetMovable(true);
    }
}

void TQorDebugScene::Update() {
    if (!FStarted) {
        Start();
    }
    if (FLeaving) {
        LeaveOnRelease();
        return;
    }
    // The windows update first so that the branches below see this frame's cursors. Only one
    // branch runs, so the Decision press that moves the focus to the right list cannot also flip a
    // switch there.
    FLeftWindow.Update();
    FRightWindow.Update();
    FValueWindow.Update();
    if (FLeftWindow.Movable()) {
        UpdateLeft();
    } else if (FRightWindow.Movable()) {
        UpdateRight();
    } else if (FValueWindow.Movable()) {
        UpdateValue();
    }
}

void TQorDebugScene::Draw() {
    if (!FStarted) {
        return;
    }
    const TRgb background = FWindows.Graphic.BackgroundColor();
    // The windows begin at y 32, so the strip above them is painted only by this fill.
    FDraw.Board().FillRectColor(
        TRect::Bounds(0, 0, TVantorDraw::kScreenWidth, TVantorDraw::kScreenHeight), background.Red,
        background.Green, background.Blue);
    FLeftWindow.Draw();
    FRightWindow.Draw();
    FValueWindow.Draw();
}

void TQorDebugScene::DumpState(nlohmann::json& out) const {
    if (!FStarted) {
        return;
    }
    const TDebugPositions& at = FView.Positions;
    out["mode"] = at.DebugMode == 0 ? "switches" : "variables";
    out["switch_position"] = at.SwitchPosition;
    out["variable_position"] = at.VariablePosition;
    const bool editing = FValueWindow.Exists();
    // The right list is what remains when the left one is not movable and no editor is open.
    out["focus"] = FLeftWindow.Movable() ? "left" : editing ? "value" : "right";
    out["left_cursor"] = FLeftWindow.Cursor();
    out["right_cursor"] = FRightWindow.Cursor();
    // The first number of the chosen group of ten.
    out["range"] = FView.Position() * 10 + 1;
    if (editing) {
        out["value"] = FValueWindow.FValue;
    }
}
