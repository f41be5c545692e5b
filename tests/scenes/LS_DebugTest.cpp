/*
 * Drives the debug scene and its value window with key presses and checks which page, row, switch
 * or variable each press reaches. Four tests use a rig that joins the scene to a small database, a
 * fake host that records what the scene asks for, and a positions object that outlives a reset of
 * the scene. A first frame without keys opens the scene, and later frames carry the keys. The last
 * two tests run a whole game instead, so that F9, the scene change and the stored values pass
 * through the game's own system.
 */
#include "scenes/LS_Debug.h"

#include "app/DebugSceneHost.h"
#include "data/DataBaseObj.h"
#include "data/LD_Switch.h"
#include "data/LD_Variable.h"
#include "game/CommandRig.h"
#include "scenes/SceneRig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

using namespace scenes;

namespace {

// Holds switches and variables in plain vectors that a test can read directly. The at() calls
// throw for an id outside 0..300, so a scene that strayed past that range would fail the test.
class TFakeDebugHost : public TDebugSceneHost {
public:
    void SetScene(int value) override { scene = value; }
    uint8_t GetSwitch(int id) const override { return switches.at(static_cast<size_t>(id)); }
    void SetSwitch(int id, uint8_t value) override { switches.at(static_cast<size_t>(id)) = value; }
    int32_t GetVariable(int id) const override { return variables.at(static_cast<size_t>(id)); }
    void SetVariable(int id, int32_t value) override {
        variables.at(static_cast<size_t>(id)) = value;
    }
    void RefreshMapEvents() override { ++refreshes; }

    // Stays at -1 until the scene asks for a change, which lets a test tell "not left yet" from a
    // real scene number.
    int scene = -1;
    int refreshes = 0;
    std::vector<uint8_t> switches = std::vector<uint8_t>(301);
    std::vector<int32_t> variables = std::vector<int32_t>(301);
};

struct TDebugRig : TSceneRig {
    // A page covers 100 ids, ten to each row on the left. So 250 switches make pages 1-100,
    // 101-200 and 201-250, and 120 variables make 1-100 and 101-120.
    explicit TDebugRig(int switchCount = 250, int variableCount = 120) {
        db.Switches().Fill(switchCount);
        db.Variables().Fill(variableCount);
    }
    // Each press is one frame with the key down. What waits for the release of a key needs another
    // Frame without keys afterwards.
    void Press(TKey key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            Frame(scene, {key});
        }
    }

    TQorDataBase db;
    TFakeDebugHost debugHost;
    TDebugPositions positions;
    // Declared last because members are built in order of declaration, and the scene takes
    // references to the three above it.
    TQorDebugScene scene{draw, input, context, db, debugHost, positions};
};

} // namespace

TEST(TQorDebugScene, PagesRunOnIntoTheOtherKind) {
    TDebugRig rig; // switch pages 0..2, variable pages 0..1
    rig.Frame(rig.scene);
    rig.Press(TKey::Down, 3);
    EXPECT_EQ(rig.positions.SwitchPosition, 3);
    // A position is ten times the page plus the left cursor's row: row 3 gives 3, 13 and 23 on the
    // three switch pages. Each step starts where the one before ended, and the kind not shown
    // keeps its position. Past the last variable page, Right comes round to the first switch page.
    const struct {
        TKey key;
        int mode, switchPosition, variablePosition;
    } steps[] = {
        {TKey::Right, 0, 13, 0},  {TKey::Right, 0, 23, 0}, {TKey::Right, 1, 23, 3},
        {TKey::Right, 1, 23, 13}, {TKey::Right, 0, 3, 13}, {TKey::Left, 1, 3, 13},
        {TKey::Left, 1, 3, 3},    {TKey::Left, 0, 23, 3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "to " << s.switchPosition << "/" << s.variablePosition);
        rig.Press(s.key);
        EXPECT_EQ(rig.positions.DebugMode, s.mode);
        EXPECT_EQ(rig.positions.SwitchPosition, s.switchPosition);
        EXPECT_EQ(rig.positions.VariablePosition, s.variablePosition);
        EXPECT_EQ(rig.scene.LeftWindow().Cursor(), 3);
        EXPECT_TRUE(rig.scene.LeftWindow().Movable());
    }
}

TEST(TQorDebugScene, TogglesSwitchesAndIgnoresRowsPastTheCount) {
    TDebugRig rig(12, 0);
    rig.Frame(rig.scene);
    rig.Press(TKey::Down); // switches 11 and 12, and eight rows beyond
    rig.Press(TKey::Enter);
    EXPECT_TRUE(rig.scene.RightWindow().Movable());
    EXPECT_FALSE(rig.scene.LeftWindow().Movable());
    EXPECT_TRUE(rig.scene.LeftWindow().Active()) << "the left cursor stays, steady";
    // The second left row starts at switch 11, so one step down on the right stands on switch 12.
    rig.Press(TKey::Down);
    rig.Press(TKey::Enter);
    EXPECT_EQ(rig.debugHost.switches[12], 1);
    rig.Press(TKey::Enter);
    EXPECT_EQ(rig.debugHost.switches[12], 0);
    rig.Press(TKey::Down);
    // Emptied right before the press, so that whatever the press itself logs would show up.
    rig.log.clear();
    rig.Press(TKey::Enter); // switch 13 does not exist
    EXPECT_TRUE(rig.log.empty());
    EXPECT_TRUE(rig.scene.RightWindow().Movable());

    // No variables: one page whose rows are all empty.
    rig.Press(TKey::Escape);
    EXPECT_FALSE(rig.scene.RightWindow().Active());
    rig.Press(TKey::Right);
    EXPECT_EQ(rig.positions.DebugMode, 1);
    // The left cursor's row 1 carries over to the variables: page 0 times ten, plus 1.
    EXPECT_EQ(rig.positions.VariablePosition, 1);
    // The first Enter moves to the right window, the second picks a row there. With no variable
    // behind the row, no editor may open.
    rig.Press(TKey::Enter);
    rig.Press(TKey::Enter);
    EXPECT_FALSE(rig.scene.ValueWindow().Exists());
}

TEST(TQorDebugValueWindow, EditsTheSignAndEachDigit) {
    // A digit turns over within its own place, without a carry: 9 goes up to 0, not to 10. Up
    // raises the digit whatever the sign, so -42 becomes -43. In the last case 20000000 is shown
    // as 9999999, and its first digit going from 9 to 0 leaves 0999999.
    const struct {
        int32_t value;
        int cursor; // 0 the sign, 1..7 the digits
        std::vector<TKey> keys;
        const char* before;
        int32_t after;
    } cases[] = {
        {-42, 7, {TKey::Up}, "-0000042", -43},
        {-42, 7, {TKey::Down}, "-0000042", -41},
        {0, 0, {TKey::Up}, "+0000000", 0},
        {42, 0, {TKey::Down}, "+0000042", -42},
        {9, 7, {TKey::Up}, "+0000009", 0},
        {5, 7, {TKey::Up, TKey::Down}, "+0000005", 6}, // both from 5: Up wins
        {20000000, 1, {TKey::Up}, "+9999999", 999999}, // cut to what the window shows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        TSceneRig rig;
        TQorDebugValueWindow window(rig.context);
        window.SetupValue(120, 104, 110, 32, c.value);
        window.SetMovable(true);
        EXPECT_EQ(window.Text(), c.before);
        EXPECT_EQ(window.Cursor(), 7);
        window.SetCursor(c.cursor);
        TDeviceState& d = rig.platform.Devices();
        // The keys are all set before the single Poll, so that Up and Down in the same case arrive
        // on the same frame.
        for (TKey key : c.keys) {
            d.PressedSince.set(KeyIndex(key));
            d.Held.set(KeyIndex(key));
        }
        rig.input.Poll();
        d.Held.reset();
        window.Update();
        EXPECT_EQ(window.FValue, c.after);
        EXPECT_EQ(window.Cursor(), c.cursor) << "Up and Down never move the cursor";
    }
}

TEST(TQorDebugScene, ReopensWhereItWasLeftAndGoesBackToWhoOpenedIt) {
    TDebugRig rig;
    rig.Frame(rig.scene);
    rig.Press(TKey::Down, 2);
    rig.Press(TKey::Right); // the next page of switches
    rig.Press(TKey::Enter);
    rig.Press(TKey::Down, 4);
    rig.Press(TKey::Escape);
    // Set while the scene is already open, so it must count for the visit under way.
    rig.scene.SetReturnScene(kSceneBattle);
    rig.Press(TKey::Escape);
    EXPECT_EQ(rig.debugHost.scene, -1) << "not while cancel is held";
    rig.Frame(rig.scene);
    EXPECT_EQ(rig.debugHost.scene, kSceneBattle);
    EXPECT_EQ(rig.debugHost.refreshes, 1);
    EXPECT_FALSE(rig.scene.Started());
    EXPECT_EQ(rig.scene.ReturnScene(), kSceneField) << "for that visit only";

    rig.scene.Reset(); // as a game reset would, were it to reach the scene
    rig.Frame(rig.scene);
    // Page 1, row 2. The position lives in the rig's positions object, not in the scene, and so
    // survives the Reset.
    EXPECT_EQ(rig.positions.SwitchPosition, 12);
    EXPECT_EQ(rig.scene.LeftWindow().Cursor(), 2);
    EXPECT_EQ(rig.scene.RightWindow().Cursor(), 4);
    EXPECT_FALSE(rig.scene.RightWindow().Active());
    nlohmann::json dump;
    rig.scene.DumpState(dump);
    // The left row at position 12 starts at id 12 * 10 + 1.
    EXPECT_EQ(dump["range"], 121);
    rig.Press(TKey::Escape);
    rig.Frame(rig.scene);
    EXPECT_EQ(rig.debugHost.scene, kSceneField);
}

TEST(TQorDebugScene, WaitsForF9ToBeReleasedBeforeLeaving) {
    TDebugRig rig;
    rig.Frame(rig.scene);
    TDeviceState& d = rig.platform.Devices();
    d.Held.set(KeyIndex(TKey::F9));
    // Polls and updates by hand to keep F9 down across frames. Escape is marked as pressed but not
    // as held, so F9 is the one key left to hold the scene back.
    const auto frameHoldingF9 = [&](bool cancel) {
        if (cancel) {
            d.PressedSince.set(KeyIndex(TKey::Escape));
        }
        rig.input.Poll();
        rig.scene.Update();
    };
    frameHoldingF9(true);
    frameHoldingF9(false);
    EXPECT_EQ(rig.debugHost.scene, -1);
    EXPECT_TRUE(rig.scene.Started());
    d.Held.reset(KeyIndex(TKey::F9));
    rig.Frame(rig.scene);
    EXPECT_EQ(rig.debugHost.scene, kSceneField);
}

namespace {

// Sets up a whole game with 30 switches and 30 variables, one page of each. The two tests below
// differ in the test play flag alone.
commandrig::TRigSetup DebugGame(bool testPlay) {
    commandrig::TRigSetup setup;
    setup.TestPlay = testPlay;
    setup.DataBase = [](TQorDataBase& db) {
        db.Switches().Fill(30);
        db.Variables().Fill(30);
    };
    return setup;
}

} // namespace

TEST(TQorDebugScene, F9InTestPlaySetsASwitchAndAVariableOfTheGame) {
    commandrig::TCommandRig rig(DebugGame(true));
    rig.Frames(1);
    rig.Hold(TKey::F9);
    rig.Frames(1);
    rig.Release(TKey::F9);
    ASSERT_EQ(rig.System().Scene, kSceneDebug);
    rig.Tap(TKey::Enter);
    rig.Tap(TKey::Down);
    rig.Tap(TKey::Enter); // switch 2
    EXPECT_EQ(rig.System().GetSwitch(2), 1);
    rig.Tap(TKey::Escape);
    // Thirty switches fill a single page, so one step to the right already reaches the variables.
    rig.Tap(TKey::Right); // the variables
    rig.Tap(TKey::Enter);
    rig.Tap(TKey::Up);    // the right cursor kept its row
    rig.Tap(TKey::Enter); // variable 1 in the editor
    // The editor opens on the last digit of 0000000: Up makes it 1, Left goes to the tens, and Up
    // there gives 11.
    rig.Tap(TKey::Up);
    rig.Tap(TKey::Left);
    rig.Tap(TKey::Up);
    nlohmann::json dump;
    rig.Game().Scene(kSceneDebug)->DumpState(dump);
    EXPECT_EQ(dump["value"], 11);
    EXPECT_EQ(rig.System().GetVariable(1), 0) << "not before the editor is closed";
    rig.Tap(TKey::Enter);
    EXPECT_EQ(rig.System().GetVariable(1), 11);
    // The first Escape goes from the right window back to the left one, the second leaves the
    // scene.
    rig.Tap(TKey::Escape);
    rig.Tap(TKey::Escape);
    EXPECT_EQ(rig.System().Scene, kSceneField);
    rig.Frames(1);
    EXPECT_EQ(rig.System().Scene, kSceneField) << "the cancel that closed it opens no menu";

    // The battle's own loop returns to the battle.
    TQorScene& debug = OpenDebugScene(rig.Game(), kSceneBattle);
    EXPECT_EQ(rig.System().Scene, kSceneDebug);
    rig.Hold(TKey::Escape);
    // The first pass sees Escape down; it is let go at the end of that pass, and the second pass
    // can then leave the scene.
    for (int frame = 0; frame < 2; ++frame) {
        rig.Game().Input().Poll();
        debug.Update();
        rig.Release(TKey::Escape);
    }
    EXPECT_EQ(rig.System().Scene, kSceneBattle);
}

TEST(TQorDebugScene, F9DoesNothingOutsideTestPlay) {
    commandrig::TCommandRig rig(DebugGame(false));
    rig.Hold(TKey::F9);
    // Same key as in the test above, held for a frame longer, yet the field must stay.
    rig.Frames(2);
    EXPECT_EQ(rig.System().Scene, kSceneField);
}
