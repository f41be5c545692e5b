#pragma once

#include "engine/GameScenes.h"
#include "game/EventCommands.h"
#include "gfx/VantorSheet.h"
#include "ui/GameWindows.h"

#include <string>
#include <string_view>

class TAssetLookup;
class TQorgPlayer;

// What the name input asks of the game around it.
class TNameSceneHost {
public:
    virtual ~TNameSceneHost() = default;
    virtual void SetScene(int scene) = 0;
};

// The character grid: two pages of 9 rows by 10 columns of CP949 double-byte characters and the
// three commands; "" for an empty cell and for a page, row or column outside the grid.
inline constexpr int kNamePages = 2;
inline constexpr int kNameRows = 9;
inline constexpr int kNameColumns = 10;
inline constexpr int kNameBytes = 12; // six double-byte characters
std::string_view NameCharacter(int page, int row, int column);

// A window whose one item is a 12 x 16 cell that the owner moves around.
class TQorNameCellWindow : public TQorWindow {
public:
    using TQorWindow::TQorWindow;

protected:
    void SetupCell(int x, int y, int width, int height, int marginX);
};

// The name being composed, one cell per character, the cursor on the next free cell.
class TQorNameViewWindow : public TQorNameCellWindow {
public:
    using TQorNameCellWindow::TQorNameCellWindow;
    void SetupView(int x, int y, int width, int height);
    // Cut at the first cell that does not start with a lead byte, and to kNameBytes.
    void SetText(std::string_view text);
    const std::string& Text() const { return FText; }
    void Refresh() override;

private:
    std::string FText;
};

// The grid of the current page with a cursor that skips the empty cells.
class TQorNameInputWindow : public TQorNameCellWindow {
public:
    using TQorNameCellWindow::TQorNameCellWindow;
    void SetupInput(int x, int y, int width, int height);
    void SetPage(int page);
    void PlaceCursor(int column, int row);
    int Page() const { return FPage; }
    int CursorCol() const { return FCursorCol; }
    int CursorRow() const { return FCursorRow; }
    std::string_view CurrentCell() const { return NameCharacter(FPage, FCursorRow, FCursorCol); }
    void Refresh() override;
    void Update() override;

private:
    int FCursorCol = 0;
    int FCursorRow = 0;
    int FPage = 0;
};

// Scene 4: an actor's name composed from the character grid.
class TQorNameScene : public TQorScene {
public:
    // call: what the name-input command wrote, read when the scene starts.
    TQorNameScene(TVantorDraw& draw, TMultiInput& input, TWindowContext& windows,
                  TAssetLookup& assets, TQorgPlayer& players, TNameCall& call,
                  TNameSceneHost& host);

    void Reset() override;
    void Update() override;
    void Draw() override;
    void DumpState(nlohmann::json& out) const override;

    bool Started() const { return FStarted; }
    int Page() const { return FPage; }
    const TQorNameViewWindow& ViewWindow() const { return FViewWindow; }
    const TQorNameInputWindow& InputWindow() const { return FInputWindow; }
    const TVantorSheet& FaceSheet() const { return FFaceSheet; }

private:
    // False when the actor does not exist and the scene went back to the map.
    bool Start();
    void Finish();
    void Sound(TSystemSound sound) { FWindows.Host.PlaySystemSound(sound); }

    TWindowContext& FWindows;
    TAssetLookup& FAssets;
    TQorgPlayer& FPlayers;
    TNameCall& FCall;
    TNameSceneHost& FHost;

    int32_t FActorId = 0;
    int32_t FPage = 0;
    int32_t FShowName = 0;
    bool FStarted = false;
    TVantorSheet FFaceSheet;
    TQorWindow FFaceWindow;
    TQorNameViewWindow FViewWindow;
    TQorNameInputWindow FInputWindow;
};
