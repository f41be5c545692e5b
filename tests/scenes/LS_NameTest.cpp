/*
 * Tests the name entry from its parts up to the whole scene: the character table, the window that
 * shows the name, the grid with its cursor, and then the scene as a map command opens it. The
 * parts run alone on a scene rig, while the scene runs inside a complete game, where keys are
 * tapped and the result is read from its state dump and the actor. Game strings are CP949 bytes,
 * two to a Korean or full-width character, whereas the dump gives the name in UTF-8.
 */
#include "scenes/LS_Name.h"

#include "base/TextCodec.h"
#include "data/DataBaseObj.h"
#include "game/CommandRig.h"
#include "game/LGD_Player.h"
#include "game/MapCommands.h"
#include "gfx/VantorDraw.h"
#include "scenes/SceneRig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

using namespace scenes;

namespace {

using commandrig::Line;
using commandrig::TCommandRig;
using commandrig::TRigSetup;

const std::string kGa = "\xB0\xA1"; // 가

} // namespace

// Cells run left to right, ten to a row, and characters left out move the later ones forward. Row
// 2, column 4 on page 0 has 24 cells before it: 0xA1 + 24 is 0xB9, and the three left out so far
// make it 0xBC. Places without a character, a command or a page give an empty text.
TEST(NameCharacter, HoldsTheTwoPagesAndTheirCommands) {
    const struct {
        int page, row, column;
        const char* text;
    } cases[] = {
        {0, 0, 0, "\xA3\xA1"},           // ！
        {0, 0, 5, "\xA3\xA7"},           // ＇ (＆ is left out)
        {0, 2, 4, "\xA3\xBC"},           // ＜ (： and ； are left out)
        {0, 5, 4, "\xA3\xC1"},           // Ａ
        {0, 7, 9, "\xA3\xFE"},           // ￣
        {0, 8, 5, "\xA1\xA1"},           // the ideographic space
        {0, 8, 6, "<\xC6\xAF\xBC\xF6>"}, // <특수>
        {1, 8, 6, "<\xBF\xB5\xBC\xF6>"}, // <영수>
        {1, 8, 8, "<\xB0\xE1\xC1\xA4>"}, // <결정>
        {1, 0, 0, "\xA1\xAC"},           // the first symbol
        {1, 2, 6, "\xA1\xA3"},           // 。 instead of 0xA1C6
        {1, 2, 7, "\xA1\xC7"},
        {1, 7, 4, "\xA1\xF6"},
        {1, 7, 5, "\xA3\xC0"}, // page 0's ＠ again
        {1, 8, 4, "\xA1\xFB"}, // the last symbol
        {0, 8, 7, ""},
        {1, 8, 9, ""},
        {2, 0, 0, ""},
        {0, 9, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.row << " " << c.column);
        EXPECT_EQ(NameCharacter(c.page, c.row, c.column), c.text);
    }
}

// The name is checked in cells of two bytes and ends at the first cell that does not begin with a
// lead byte, or after six cells.
TEST(TQorNameViewWindow, CutsTheNameAtItsFirstCellWithoutALeadByte) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"", ""},
        {kGa + kGa, kGa + kGa},
        {"AB", ""},
        {kGa + "A", kGa + "A"}, // a single byte after the last whole cell is not tested
        {kGa + "AB", kGa},
        {kGa + kGa + kGa + kGa + kGa + kGa + kGa + kGa, kGa + kGa + kGa + kGa + kGa + kGa},
    };
    TSceneRig rig;
    TQorNameViewWindow view(rig.context);
    view.SetupView(96, 40, 192, 32);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        view.SetText(c.text);
        EXPECT_EQ(view.Text(), c.shown);
        // The margin moves 16 pixels with each whole cell: an empty name gives 48 and six
        // characters give 144. The division drops a lone last byte.
        EXPECT_EQ(view.MarginX(), static_cast<int>(c.shown.size() / 2) * 16 + 48);
    }
}

// The last row has gaps at columns 7 and 9. A sideways move goes on past a gap in its own
// direction, so left from column 8 reaches 6; a move up or down into a gap ends one column to its
// left, so down from column 9 reaches 8.
TEST(TQorNameInputWindow, TheCursorWrapsAndSkipsTheEmptyCells) {
    const struct {
        int column, row;
        TKey key;
        int toColumn, toRow;
    } cases[] = {
        {0, 0, TKey::Left, 9, 0}, {9, 0, TKey::Right, 0, 0}, {0, 0, TKey::Up, 0, 8},
        {0, 8, TKey::Down, 0, 0}, {6, 8, TKey::Right, 8, 8}, {8, 8, TKey::Right, 0, 8},
        {8, 8, TKey::Left, 6, 8}, {0, 8, TKey::Left, 8, 8},  {7, 0, TKey::Up, 6, 8},
        {9, 7, TKey::Down, 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.column << "," << c.row << " key " << static_cast<int>(c.key));
        TSceneRig rig;
        TQorNameInputWindow grid(rig.context);
        grid.SetupInput(32, 72, 256, 160);
        grid.SetPage(0);
        grid.PlaceCursor(c.column, c.row);
        rig.Frame(grid, {c.key});
        EXPECT_EQ(grid.CursorCol(), c.toColumn);
        EXPECT_EQ(grid.CursorRow(), c.toRow);
        // Passing over a gap still counts as one move with one sound.
        EXPECT_EQ(rig.log, TLog{"sound cursor"});
        // The cursor frames a command's three cells, a character's one.
        EXPECT_EQ(grid.ItemWidth(), grid.CurrentCell().front() == '<' ? 36 : 12);
    }
}

namespace {

// Opens the scene through the map command in a whole game. Actor 1's name has five characters, one
// short of the limit of six, so a single further character fills it.
struct TNameRig {
    TNameRig()
        : rig([] {
              TRigSetup setup;
              setup.DataBase = [](TQorDataBase& db) {
                  db.Players().Fill(2);
                  db.Players().ItemById(1).Name = Utf8ToCp949("가나다라마");
              };
              return setup;
          }()) {}

    // The last argument decides whether the entry starts from the actor's current name (1) or
    // empty (0).
    void Open(int32_t actor, int32_t page, int32_t showName) {
        rig.Run({Line(MapCode::kNameInput, {actor, page, showName})});
    }
    nlohmann::json Dump() {
        // Starts as a null value, which counts as empty if the scene writes nothing into it.
        nlohmann::json out;
        rig.Game().Scene(kSceneName)->DumpState(out);
        return out;
    }
    void Tap(TKey key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            rig.Tap(key);
        }
    }
    std::string ActorName() { return rig.Objects().Players().Actor(1).GetName(); }

    TCommandRig rig;
};

} // namespace

TEST(TQorNameScene, ComposesANameFromBothPagesAndDeletesTheLastCharacter) {
    TNameRig name;
    name.Open(1, 0, 0);
    ASSERT_EQ(name.rig.System().Scene, kSceneName);
    EXPECT_EQ(name.Dump()["name"], "");
    name.Tap(TKey::Enter); // ！
    name.Tap(TKey::Up);
    // Up from the first cell wrapped to the last row, so six steps right reach the command that
    // changes the page. The cursor keeps its place on the new page, and the moves below start from
    // there.
    name.Tap(TKey::Right, 6); // <특수>
    name.Tap(TKey::Enter);
    EXPECT_EQ(name.Dump()["page"], 1);
    name.Tap(TKey::Up); // ［
    name.Tap(TKey::Enter);
    name.Tap(TKey::Up); // √
    name.Tap(TKey::Enter);
    EXPECT_EQ(name.Dump()["name"], "！［√");
    name.Tap(TKey::Escape);
    EXPECT_EQ(name.Dump()["name"], "！［");
    name.Tap(TKey::Down, 2);
    name.Tap(TKey::Right); // over the empty cell onto <결정>
    EXPECT_EQ(name.Dump()["column"], 8);
    EXPECT_EQ(name.ActorName(), Utf8ToCp949("가나다라마")) << "nothing changes before the end";
    name.Tap(TKey::Enter);
    EXPECT_EQ(name.rig.System().Scene, kSceneField);
    EXPECT_EQ(name.ActorName(), "\xA3\xA1\xA3\xDB");
}

// The cursor jumps to the deciding command when the name is full, and the later moves count from
// that cell: up to a character that is refused, then down to the command again.
TEST(TQorNameScene, HoldsSixCharactersAndNeverAcceptsAnEmptyName) {
    TNameRig name;
    name.Open(1, 0, 1); // starts from the five characters of the current name
    EXPECT_EQ(name.Dump()["name"], "가나다라마");
    name.Tap(TKey::Enter); // the sixth goes to <결정>
    EXPECT_EQ(name.Dump()["column"], 8);
    EXPECT_EQ(name.Dump()["row"], 8);
    name.Tap(TKey::Up); // ＿
    name.Tap(TKey::Enter);
    EXPECT_EQ(name.Dump()["name"], "가나다라마！") << "a seventh is refused";
    name.Tap(TKey::Escape, 7); // six deletions and one on the empty name
    EXPECT_EQ(name.Dump()["name"], "");
    name.Tap(TKey::Down);
    name.Tap(TKey::Enter); // <결정> on an empty name brings the current one back
    EXPECT_EQ(name.rig.System().Scene, kSceneName);
    EXPECT_EQ(name.Dump()["name"], "가나다라마");
    name.Tap(TKey::Enter);
    EXPECT_EQ(name.rig.System().Scene, kSceneField);
    EXPECT_EQ(name.ActorName(), Utf8ToCp949("가나다라마"));
}

// Fills the board with a marker colour and draws once; a pixel that still has the marker was not
// painted. With transparent windows the scene has to cover the areas behind them as well.
TEST(TQorNameScene, DrawsEveryPixelOfTheScreen) {
    for (const int32_t transparent : {0, 1}) {
        SCOPED_TRACE(transparent);
        TNameRig name;
        name.rig.System().MessageTransparent = transparent; // windows without a background
        name.Open(1, 0, 0);
        TVantorBoard& board = name.rig.Game().Draw().Board();
        constexpr uint16_t kMarker = 0x1234;
        board.FillRect565(TRect::Bounds(0, 0, board.Width(), board.Height()), kMarker);
        name.rig.Game().Scene(kSceneName)->Draw();
        int left = 0;
        for (int y = 0; y < board.Height(); ++y) {
            for (int x = 0; x < board.Width(); ++x) {
                left += board.Row(y)[x] == kMarker;
            }
        }
        EXPECT_EQ(left, 0);
    }
}

TEST(TQorNameScene, AnActorTheDatabaseLacksGoesBackToTheMap) {
    TNameRig name;
    // The database holds two actors, so 42 is unknown: the scene gives way to the map at once and
    // has no state to dump.
    name.Open(42, 0, 0);
    EXPECT_EQ(name.rig.System().Scene, kSceneField);
    EXPECT_TRUE(name.Dump().empty());
    name.Open(1, 5, 0); // a page that does not exist opens the first
    EXPECT_EQ(name.Dump()["page"], 0);
}
