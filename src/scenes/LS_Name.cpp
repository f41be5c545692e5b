/*
 * Lets the player compose an actor's name from a two-page character grid, in CP949 byte pairs. The
 * scene's first update after a reset copies the pending call, looks up the actor, loads the face
 * and fills the windows; later updates run the windows first, then act on the grid cell under the
 * cursor. The grid window handles cursor movement alone, while the scene appends, deletes,
 * switches pages and confirms, always passing new text through the view window, which holds the
 * only copy of the name in progress. The actor is changed only on confirming a non-empty text,
 * after which the scene fades, resets itself and returns to the map.
 */
#include "scenes/LS_Name.h"

#include "base/TextCodec.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/LGD_Player.h"
#include "gfx/VantorDraw.h"
#include "ui/GR_System.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

constexpr int kFadeStep = 20;
constexpr int kFaceCell = 48;
constexpr char kLowLine[] = "\xA3\xDF"; // ＿, an empty cell of the name

constexpr char kSymbolsCommand[] = "<\xC6\xAF\xBC\xF6>"; // <특수>
constexpr char kLettersCommand[] = "<\xBF\xB5\xBC\xF6>"; // <영수>
constexpr char kDoneCommand[] = "<\xB0\xE1\xC1\xA4>";    // <결정>
// Both pages keep their commands in these same cells, so a page switch leaves the cursor on a
// filled cell. Columns 7 and 9 of this row stay empty on both pages.
constexpr int kPageColumn = 6, kDoneColumn = 8, kCommandRow = 8;

using TPage = std::array<std::array<std::string, kNameColumns>, kNameRows>;

// High byte first, as CP949 stores a pair: 0xA3A1 becomes the bytes A3 A1.
std::string Cell(uint16_t code) {
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

// The full-width letters, digits and signs (0xA3xx), row by row; row 8 has five and then the
// space and the commands.
constexpr uint16_t kLetterCodes[kNameRows][kNameColumns] = {
    {0xA3A1, 0xA3A2, 0xA3A3, 0xA3A4, 0xA3A5, 0xA3A7, 0xA3A8, 0xA3A9, 0xA3AA, 0xA3AB},
    {0xA3AC, 0xA3AD, 0xA3AE, 0xA3AF, 0xA3B0, 0xA3B1, 0xA3B2, 0xA3B3, 0xA3B4, 0xA3B5},
    {0xA3B6, 0xA3B7, 0xA3B8, 0xA3B9, 0xA3BC, 0xA3BD, 0xA3BE, 0xA3BF, 0xA3E1, 0xA3E2},
    {0xA3E3, 0xA3E4, 0xA3E5, 0xA3E6, 0xA3E7, 0xA3E8, 0xA3E9, 0xA3EA, 0xA3EB, 0xA3EC},
    {0xA3ED, 0xA3EE, 0xA3EF, 0xA3F0, 0xA3F1, 0xA3F2, 0xA3F3, 0xA3F4, 0xA3F5, 0xA3F6},
    {0xA3F7, 0xA3F8, 0xA3F9, 0xA3FA, 0xA3C1, 0xA3C2, 0xA3C3, 0xA3C4, 0xA3C5, 0xA3C6},
    {0xA3C7, 0xA3C8, 0xA3C9, 0xA3CA, 0xA3CB, 0xA3CC, 0xA3CD, 0xA3CE, 0xA3CF, 0xA3D0},
    {0xA3D1, 0xA3D2, 0xA3D3, 0xA3D4, 0xA3D5, 0xA3C0, 0xA3DB, 0xA3DD, 0xA3DF, 0xA3FE},
    {0xA3D6, 0xA3D7, 0xA3D8, 0xA3D9, 0xA3DA, 0xA1A1, 0, 0, 0, 0},
};
constexpr uint16_t kFirstSymbol = 0xA1AC;
constexpr uint16_t kSymbolPeriod = 0xA1A3; // 。 stands where 0xA1C6 would

// Built once on first use and kept for the whole run, which is what lets NameCharacter hand out
// views into it.
const std::array<TPage, kNamePages>& Table() {
    static const std::array<TPage, kNamePages> table = [] {
        std::array<TPage, kNamePages> pages;
        for (int r = 0; r < kNameRows; ++r) {
            for (int c = 0; c < kNameColumns; ++c) {
                if (kLetterCodes[r][c] != 0) {
                    pages[0][r][c] = Cell(kLetterCodes[r][c]);
                }
            }
        }
        // The symbols in code order: all of rows 0..6, then five each of rows 7 and 8.
        uint16_t code = kFirstSymbol;
        for (int r = 0; r < kNameRows; ++r) {
            // The code advances even in the replaced cell: row 2, column 6 is the 27th cell,
            // 0xA1AC + 26 = 0xA1C6, and its neighbour still gets 0xA1C7. The 80 cells end at
            // 0xA1FB, so the low byte never carries into the high one.
            for (int c = 0; c < (r < 7 ? kNameColumns : 5); ++c, ++code) {
                pages[1][r][c] = Cell(r == 2 && c == 6 ? kSymbolPeriod : code);
            }
        }
        // The right half of row 7 repeats the signs of page 0, so page 0 must be filled before
        // this.
        for (int c = 5; c < kNameColumns; ++c) {
            pages[1][7][c] = pages[0][7][c];
        }
        pages[1][8][5] = Cell(0xA1A1);
        pages[0][kCommandRow][kPageColumn] = kSymbolsCommand;
        pages[1][kCommandRow][kPageColumn] = kLettersCommand;
        pages[0][kCommandRow][kDoneColumn] = kDoneCommand;
        pages[1][kCommandRow][kDoneColumn] = kDoneCommand;
        return pages;
    }();
    return table;
}

// The screen in the background colour but where an opaque window will be drawn over it anyway;
// the fill is most of the scene's drawing otherwise.
void FillAround(TVantorBoard& board, TRgb colour,
                std::initializer_list<const TQorWindow*> windows) {
    std::vector<TRect> covered;
    for (const TQorWindow* window : windows) {
        if (window->IsReady() && !window->Transparent() && window->BackSheet().Opacity() >= 255) {
            covered.push_back(
                TRect::Bounds(window->X(), window->Y(), window->Width(), window->Height()));
        }
    }
    // Ordered by left edge, so the sweep below meets the windows from left to right and paints
    // only the gaps between them.
    std::sort(covered.begin(), covered.end(),
              [](const TRect& a, const TRect& b) { return a.Left < b.Left; });
    // Each pixel row is swept with x as the first column not yet dealt with. At y = 50, with the
    // face window over 32..96 and the name window over 96..288, it fills 0..32, finds no gap at
    // 96, and fills from 288 to the board's edge.
    for (int y = 0; y < board.Height(); ++y) {
        int x = 0;
        for (const TRect& rect : covered) {
            if (y < rect.Top || y >= rect.Bottom) {
                continue;
            }
            if (rect.Left > x) {
                board.FillRectColor(TRect{x, y, rect.Left, y + 1}, colour.Red, colour.Green,
                                    colour.Blue);
            }
            // The maximum keeps x from moving back when one window ends inside another.
            x = std::max(x, rect.Right);
        }
        if (x < board.Width()) {
            board.FillRectColor(TRect{x, y, board.Width(), y + 1}, colour.Red, colour.Green,
                                colour.Blue);
        }
    }
}

// The cast matters where char is signed: bytes from 0x80 up would compare as negative numbers.
bool IsLeadByte(char c) {
    const auto b = static_cast<uint8_t>(c);
    return b >= 0x81 && b <= 0xFE;
}

} // namespace

// Takes the row before the column, while PlaceCursor takes the column first. The view points into
// the static table, so it stays valid after the call.
std::string_view NameCharacter(int page, int row, int column) {
    if (page < 0 || page >= kNamePages || row < 0 || row >= kNameRows || column < 0 ||
        column >= kNameColumns) {
        return {};
    }
    return Table()[static_cast<size_t>(page)][static_cast<size_t>(row)]
                  [static_cast<size_t>(column)];
}

// --- TQorNameCellWindow ---

void TQorNameCellWindow::SetupCell(int x, int y, int width, int height, int marginX) {
    Setup(x, y, width, height, false);
    FMarginX = marginX;
    FMarginY = 8;
    FItemWidth = 12;
    FItemHeight = 16;
    FItemCount = 1;
}

// --- TQorNameViewWindow ---

void TQorNameViewWindow::SetupView(int x, int y, int width, int height) {
    SetupCell(x, y, width, height, 48);
    SetActive(true);
    FText.clear();
}

void TQorNameViewWindow::SetText(std::string_view text) {
    // A current name longer than the view holds is shown, and kept, as far as it fits.
    FText = std::string(text.substr(0, kNameBytes));
    for (size_t i = 0; i < kNameBytes / 2; ++i) {
        // Tests the first byte of each pair. Two Hangul syllables with an ASCII letter between
        // them are cut to the first syllable, since the second pair starts with the letter; the
        // later pairs then fail the size test.
        if (FText.size() >= 2 * i + 2 && !IsLeadByte(FText[2 * i])) {
            FText.resize(2 * i);
        }
    }
    // Puts the cursor cell just after the text: three characters give 3 * 16 + 48 = 96, and a full
    // name gives 144, one cell past the last low line.
    FMarginX = static_cast<int>(FText.size() / 2) * 16 + 48;
    Refresh();
}

void TQorNameViewWindow::Refresh() {
    TQorWindow::Refresh();
    if (!Exists()) {
        return;
    }
    for (size_t i = 0; i < kNameBytes / 2; ++i) {
        const int x = 16 * static_cast<int>(i) + 48;
        if (FText.size() >= 2 * i + 2) {
            DrawText(x, 8, std::string_view(FText).substr(2 * i, 2), 0, true);
        } else {
            DrawText(x, 8, kLowLine, 0, true);
        }
    }
}

// --- TQorNameInputWindow ---

void TQorNameInputWindow::SetupInput(int x, int y, int width, int height) {
    // Also sets the page back to 0, so a caller that wants the other page calls SetPage
    // afterwards.
    SetupCell(x, y, width, height, 8);
    SetMovable(true);
    FCursorCol = 0;
    FCursorRow = 0;
    FPage = 0;
}

void TQorNameInputWindow::SetPage(int page) {
    FPage = page;
    Refresh();
}

void TQorNameInputWindow::PlaceCursor(int column, int row) {
    FCursorCol = column;
    FCursorRow = row;
    // The old cell is redrawn without a cursor while the margins and width still describe it; once
    // they change below, its position is lost.
    FCursor = -1;
    DrawItemCell(0, false);
    // Columns 5 to 9 sit 6 pixels further right, which splits the grid into two halves: column 4
    // is at 104, column 5 at 134. Refresh places the characters by the same formula, so the two
    // must change together.
    FMarginX = column > 4 ? 24 * column + 14 : 24 * column + 8;
    FMarginY = 16 * row + 8;
    const std::string_view cell = CurrentCell();
    // Only the commands start with '<', as the first byte of a grid character is 0xA1 or 0xA3.
    // They get a cursor three cells wide.
    FItemWidth = !cell.empty() && cell[0] == '<' ? 36 : 12;
    FCursor = 0;
    FBlinkCount = 0;
    DrawItemCell(0, false);
}

void TQorNameInputWindow::Refresh() {
    TQorWindow::Refresh();
    if (!Exists()) {
        return;
    }
    for (int r = 0; r < kNameRows; ++r) {
        for (int c = 0; c < kNameColumns; ++c) {
            const std::string_view cell = NameCharacter(FPage, r, c);
            if (!cell.empty()) {
                DrawText(c <= 4 ? 24 * c + 8 : 24 * c + 14, 16 * r + 8, cell, 0, true);
            }
        }
    }
}

void TQorNameInputWindow::Update() {
    TQorWindow::Update();
    if (!Exists() || !FMovable) {
        return;
    }
    const bool right = FInput.IsRepeat(TButton::Right), left = FInput.IsRepeat(TButton::Left);
    int column = FCursorCol, row = FCursorRow;
    // Kept as a lambda because the same step is repeated when it lands on an empty cell.
    const auto sideways = [&] {
        if (right) {
            column = (column + 1) % kNameColumns;
        }
        if (left) {
            column = (column + kNameColumns - 1) % kNameColumns;
        }
    };
    if (FInput.IsRepeat(TButton::Down)) {
        row = (row + 1) % kNameRows;
    }
    if (FInput.IsRepeat(TButton::Up)) {
        row = (row + kNameRows - 1) % kNameRows;
    }
    sideways();
    // A second step in the same direction jumps the gap: right from column 6 of the last row
    // passes 7 and reaches 8, and right from 8 passes 9 and wraps to 0. Coming from above or
    // below, no sideways button is held, so the cursor drops back one column instead, from 7 to 6
    // or from 9 to 8. One extra step is enough because no two empty cells are adjacent.
    if (NameCharacter(FPage, row, column).empty()) {
        sideways();
        if (NameCharacter(FPage, row, column).empty()) {
            column = (column + kNameColumns - 1) % kNameColumns;
        }
    }
    if (column != FCursorCol || row != FCursorRow) {
        FHost.PlaySystemSound(TSystemSound::Cursor);
        PlaceCursor(column, row);
    }
}

// --- TQorNameScene ---

TQorNameScene::TQorNameScene(TVantorDraw& draw, TMultiInput& input, TWindowContext& windows,
                             TAssetLookup& assets, TQorgPlayer& players, TNameCall& call,
                             TNameSceneHost& host)
    : TQorScene(draw, input), FWindows(windows), FAssets(assets), FPlayers(players), FCall(call),
      FHost(host), FFaceWindow(windows), FViewWindow(windows), FInputWindow(windows) {
    FFaceSheet.SetSize(kFaceCell, kFaceCell);
    FFaceSheet.SetTransparent(true);
}

// Clearing FStarted makes the next Update run Start again, which reads the call afresh.
void TQorNameScene::Reset() {
    TQorScene::Reset();
    FStarted = false;
    FFaceWindow.Release();
    FViewWindow.Release();
    FInputWindow.Release();
    FFaceSheet.Clear();
    FActorId = 0;
    FPage = 0;
    FShowName = 0;
}

bool TQorNameScene::Start() {
    FActorId = FCall.ActorId;
    // Only two pages exist; any other number opens the first.
    FPage = FCall.Page == 1 ? 1 : 0;
    FShowName = FCall.ShowName;
    const TQorgPlayerItem* found = FPlayers.Find(FActorId);
    if (!found) {
        // No actor to name: back to the map as if nothing had been entered.
        Reset();
        FHost.SetScene(kSceneField);
        return false;
    }
    const TQorgPlayerItem& actor = *found;

    const TQorgGraphic face = actor.GetFace();
    if (!face.Name.empty()) {
        // Faces are 48-pixel cells, four to a row: index 6 is column 2 of row 1, at 96, 48.
        const TPoint origin{face.Index % 4 * kFaceCell, face.Index / 4 * kFaceCell};
        FFaceSheet.LoadFromFile(FAssets.FindAssetFile(face.Name, "FaceSet", ImageExtensions()),
                                origin, true);
    }
    FDraw.Board().Clear();
    FDraw.Present();
    FStarted = true;

    FFaceWindow.Setup(32, 8, 64, 64, false);
    FViewWindow.SetupView(96, 40, 192, 32);
    FInputWindow.SetupInput(32, 72, 256, 160);
    // Has to follow SetupInput, just as SetText has to follow SetupView, because each setup clears
    // what these set.
    FInputWindow.SetPage(FPage);
    FViewWindow.SetText(FShowName != 0 ? actor.GetName() : std::string());
    FadeIn(kFadeStep);
    return true;
}

void TQorNameScene::Finish() {
    // The fade comes before Reset, while the windows still exist.
    FadeOut(kFadeStep);
    FDraw.Board().Clear();
    FDraw.Present();
    Reset();
    FHost.SetScene(kSceneField);
}

void TQorNameScene::Update() {
    if (!FStarted && !Start()) {
        return;
    }
    FFaceWindow.Update();
    FViewWindow.Update();
    FInputWindow.Update();
    if (FInput.IsPressed(TButton::Decision)) {
        const int column = FInputWindow.CursorCol(), row = FInputWindow.CursorRow();
        const std::string& text = FViewWindow.Text();
        // The command cells are tested before the text length, so they work with a full name and
        // their captions are never appended to it.
        if (column == kDoneColumn && row == kCommandRow) {
            Sound(TSystemSound::Decision);
            TQorgPlayerItem& actor = FPlayers.Actor(FActorId);
            if (!text.empty()) {
                actor.SetName(text);
                Finish();
                return;
            }
            // Confirming an empty name brings back the actor's current one and stays in the scene;
            // a second confirmation can then accept it.
            FViewWindow.SetText(actor.GetName());
        } else if (column == kPageColumn && row == kCommandRow) {
            Sound(TSystemSound::Decision);
            FPage = 1 - FPage;
            FInputWindow.SetPage(FPage);
        } else if (text.size() > kNameBytes - 2) {
            Sound(TSystemSound::Buzzer);
        } else {
            Sound(TSystemSound::Decision);
            FViewWindow.SetText(text + std::string(FInputWindow.CurrentCell()));
            // With the sixth character in place, the cursor jumps to the confirm command.
            if (FViewWindow.Text().size() == kNameBytes) {
                FInputWindow.PlaceCursor(kDoneColumn, kCommandRow);
            }
        }
    }
    if (FInput.IsPressed(TButton::Cancel)) {
        Sound(TSystemSound::Cancel);
        const std::string& text = FViewWindow.Text();
        if (text.size() > 1) {
            // Drops one character, which is two bytes.
            FViewWindow.SetText(std::string_view(text).substr(0, text.size() - 2));
        }
    }
}

void TQorNameScene::Draw() {
    if (!FStarted) {
        return;
    }
    const TRgb background = FWindows.Graphic.BackgroundColor();
    TVantorBoard& board = FDraw.Board();
    FillAround(board, background, {&FFaceWindow, &FViewWindow, &FInputWindow});
    FFaceWindow.Draw();
    FViewWindow.Draw();
    FInputWindow.Draw();
    // Drawn after the face window, or it would be covered; 40, 16 centres the 48-pixel face in the
    // 64-pixel window at 32, 8.
    board.DrawSheet(40, 16, FFaceSheet.BoundsRect(), FFaceSheet);
}

void TQorNameScene::DumpState(nlohmann::json& out) const {
    if (!FStarted) {
        return;
    }
    out["actor"] = FActorId;
    out["page"] = FInputWindow.Page();
    out["column"] = FInputWindow.CursorCol();
    out["row"] = FInputWindow.CursorRow();
    // The name is held in CP949, and JSON strings need UTF-8.
    out["name"] = Cp949ToUtf8(FViewWindow.Text());
}
