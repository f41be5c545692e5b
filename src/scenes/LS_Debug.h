#pragma once

#include "engine/GameScenes.h"
#include "ui/GameWindows.h"

#include <cstdint>
#include <string>

class TQorDataBase;

// What the debug scene asks of the running game.
class TDebugSceneHost {
public:
    virtual ~TDebugSceneHost() = default;
    virtual void SetScene(int scene) = 0;
    virtual uint8_t GetSwitch(int id) const = 0;
    virtual void SetSwitch(int id, uint8_t value) = 0;
    virtual int32_t GetVariable(int id) const = 0;
    virtual void SetVariable(int id, int32_t value) = 0;
    // The map's events pick their pages again, so changed values take effect.
    virtual void RefreshMapEvents() = 0;
};

// Where the debug scene reopens: kept for the whole run, outside the scene, untouched by a game
// reset. A position p is the group of ten numbers 10 p + 1 .. 10 p + 10; its page is p div 10
// and its row in the left window p mod 10.
struct TDebugPositions {
    int DebugMode = 0; // 0 switches, 1 variables
    int SwitchPosition = 0;
    int VariablePosition = 0;
    int RightCursor = 0;
};

// What the debug windows read: the database's names and counts, the values and the positions.
struct TDebugView {
    TQorDataBase& DataBase;
    TDebugSceneHost& Host;
    TDebugPositions& Positions;

    int Count(int mode) const; // switches (0) or variables (1) the database names
    int LastPage(int mode) const { return (Count(mode) - 1) / 100; }
    int& Position(int mode) {
        return mode == 0 ? Positions.SwitchPosition : Positions.VariablePosition;
    }
    int Position() const {
        return Positions.DebugMode == 0 ? Positions.SwitchPosition : Positions.VariablePosition;
    }
};

// A list of ten rows drawn from the debug view.
class TQorDebugListWindow : public TQorWindow {
public:
    TQorDebugListWindow(TWindowContext& context, TDebugView& view)
        : TQorWindow(context), FView(view) {}

protected:
    TDebugView& FView;
};

// The groups of ten of the current page.
class TQorDebugLeftWindow : public TQorDebugListWindow {
public:
    using TQorDebugListWindow::TQorDebugListWindow;
    void DrawItem(int x, int y, int index) override;
};

// The ten switches or variables of the chosen group.
class TQorDebugRightWindow : public TQorDebugListWindow {
public:
    using TQorDebugListWindow::TQorDebugListWindow;
    void DrawItem(int x, int y, int index) override;
};

// A variable's value as a sign and seven digits, one character under the cursor.
class TQorDebugValueWindow : public TQorWindow {
public:
    static constexpr int32_t kLimit = 9999999;

    using TQorWindow::TQorWindow;
    // Set up at its rectangle on the last digit; the value is cut to what seven digits hold.
    void SetupValue(int x, int y, int width, int height, int32_t value);
    void Update() override;
    void Draw() override;
    // "+0000042" or "-0000042".
    std::string Text() const;

    int32_t FValue = 0;
};

// Scene 8, in test play: every switch and variable of the running game, to look at and change.
class TQorDebugScene : public TQorScene {
public:
    TQorDebugScene(TVantorDraw& draw, TMultiInput& input, TWindowContext& windows,
                   TQorDataBase& dataBase, TDebugSceneHost& host, TDebugPositions& positions);

    void Reset() override;
    void Update() override;
    void Draw() override;
    void DumpState(nlohmann::json& out) const override;

    // The scene that leaving goes back to: the field unless a battle opened the scene, for
    // this visit only.
    void SetReturnScene(int scene) { FReturnScene = scene; }
    int ReturnScene() const { return FReturnScene; }

    bool Started() const { return FStarted; }
    const TQorDebugLeftWindow& LeftWindow() const { return FLeftWindow; }
    const TQorDebugRightWindow& RightWindow() const { return FRightWindow; }
    const TQorDebugValueWindow& ValueWindow() const { return FValueWindow; }
    const TDebugPositions& Positions() const { return FView.Positions; }

private:
    void Start();
    void Leave();
    void LeaveOnRelease();
    void UpdateLeft();
    void UpdateRight();
    void UpdateValue();
    // Right or left past the first or last page: the other kind, on its first or last page.
    void TurnPage(bool forward);
    int RightId() const;
    void Sound(TSystemSound sound) { FWindows.Host.PlaySystemSound(sound); }

    TWindowContext& FWindows;
    TDebugView FView;
    bool FStarted = false;
    // Cancelled: the scene stays until cancel and F9 are up, or the field would at once open
    // the menu (cancel held) or this scene again (F9 held).
    bool FLeaving = false;
    int FReturnScene = kSceneField;
    TQorDebugLeftWindow FLeftWindow;
    TQorDebugRightWindow FRightWindow;
    TQorDebugValueWindow FValueWindow;
};
