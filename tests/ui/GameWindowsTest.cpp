/*
 * Runs the game's windows on a headless platform and checks their geometry, cursor movement,
 * scrolling, opening, blinking and contents. TWindowRig ties together the input, a screen, a fake
 * host and a system graphic whose skin is painted straight into memory. A test sets the host's
 * fields, sets up a window, feeds keys through Tap and calls Update once per frame, then reads
 * palette indices from the window's sheets or colours from the screen. Input is a snapshot, so a
 * key has to be polled before the update that should see it. List entries come from small fake
 * sources.
 */
#include "ui/GameWindows.h"

#include "data/LD_Battle.h"
#include "data/LD_Vocabulary.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TempDir.h"
#include "ui/GR_System.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Skin indices by area, as in the system graphic's own tests.
int BackgroundIndex(int x, int y) {
    // Gives 30 to 93. The translucency test below samples (10, 10), which is 30 + 2 + 16 = 48.
    return 30 + x / 4 + 8 * (y / 4);
}
int FramePieceIndex(int px, int py) {
    return 100 + px + 4 * py;
}
int CursorPieceIndex(int frame, int px, int py) {
    return 120 + 20 * frame + px + 4 * py;
}
constexpr int kTextColourBase = 160;
// Item numbers up to 35 still fit in a byte on top of this base; the longest list here has 25
// items.
constexpr int kMarkerBase = 220; // no area of the skin uses these indices

// Writes into the graphic's own sheet, so no skin file is needed. The sheet must already have its
// full size, since Row(y)[x] is used without a check.
void PaintSkin(TVantorSheet& system) {
    for (int i = 1; i < 256; ++i) {
        system.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                               static_cast<uint8_t>(i / 2));
    }
    // Has to come after the palette entries are set: TWindowRig::Colour reads the table from
    // Colors(), which must match them.
    system.RebuildColors();
    auto at = [&](int x, int y) -> uint8_t& { return system.Row(y)[x]; };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            at(x, y) = static_cast<uint8_t>(BackgroundIndex(x, y));
            at(32 + x, y) = static_cast<uint8_t>(FramePieceIndex(x / 8, y / 8));
            at(64 + x, y) = static_cast<uint8_t>(CursorPieceIndex(0, x / 8, y / 8));
            at(96 + x, y) = static_cast<uint8_t>(CursorPieceIndex(1, x / 8, y / 8));
        }
    }
    at(16, 32) = 9; // shadow
    for (int k = 0; k < 20; ++k) {
        for (int i = 0; i < 12; ++i) {
            for (int j = 0; j < 12; ++j) {
                // Each colour fills a 12 x 12 block inside its 16 x 16 cell, so any text pixel of
                // colour k comes out as 160 + k.
                at(16 * (k % 10) + 2 + j, 48 + 16 * (k / 10) + 4 + i) =
                    static_cast<uint8_t>(kTextColourBase + k);
            }
        }
    }
}

// The getters read public fields, so a test can change the game's state between two calls on a
// window. Sounds are recorded in order and not played.
class TFakeHost : public TWindowHost {
public:
    int Scene() const override { return scene; }
    int MessageTransparent() const override { return transparent; }
    const TQorBattle& BattleSettings() const override { return battle; }
    const TQorVocabulary& Vocabulary() const override { return words; }
    int32_t Gold() const override { return gold; }
    void PlaySystemSound(TSystemSound sound) override { sounds.push_back(sound); }

    // Tests of battle behaviour set 2. With the default 1 the background stays opaque even when
    // its flag is on.
    int scene = 1;
    int transparent = 0;
    TQorBattle battle;
    TQorVocabulary words;
    int32_t gold = 0;
    std::vector<TSystemSound> sounds;
};

// The declaration order matters: the graphic needs the lookup, the input needs the draw object,
// which needs the platform, and the context takes the graphic, input, screen and host and so comes
// last.
struct TWindowRig {
    TTempDir dir;
    TAssetLookup lookup{dir.Str(), dir.Str() + "rtp"};
    TQorSystemGraphic graphic{lookup};
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TMultiInput input{draw};
    TVantorBoard screen{320, 240};
    TFakeHost host;
    TWindowContext context{graphic, input, screen, host};

    TWindowRig() { PaintSkin(graphic.System()); }

    // The key is down for this frame's snapshot.
    void Tap(TKey key) {
        // Both sets are filled, so the key counts as newly pressed and as held. It stays held
        // until Idle clears it, so a test that wants separate presses calls Idle in between.
        auto& d = platform.Devices();
        d.PressedSince.set(KeyIndex(key));
        d.Held.set(KeyIndex(key));
        input.Poll();
    }
    void Idle() {
        platform.Devices().Held.reset();
        input.Poll();
    }
    uint16_t Colour(int index) const { return graphic.System().Colors()[index]; }
};

// A list whose item n leaves a 4 x 4 block of index kMarkerBase + n, 4 pixels into its text cell.
class TMarkerList : public TQorWindow {
public:
    using TQorWindow::TQorWindow;
    void DrawItem(int x, int y, int index) override {
        // The block starts 4 pixels below the row's top. Item 0 has its row at y 8, so its marker
        // appears at y 12.
        FTextSheet.FillRect(TRect::Bounds(x, y + 4, 4, 4),
                            static_cast<uint8_t>(kMarkerBase + index));
    }
};

// The rect is clipped to the sheet first, and its right and bottom edges are exclusive. A rect
// wholly outside finds nothing and gives false.
bool SheetHasIndex(const TVantorSheet& sheet, TRect rect, int index) {
    for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, sheet.Height()); ++y) {
        for (int x = std::max(rect.Left, 0); x < std::min(rect.Right, sheet.Width()); ++x) {
            if (sheet.Row(y)[x] == index) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(TQorWindow, GeometryFollowsSizeColumnsAndSmallBattleWindows) {
    const struct {
        int w, h, columns, scene, small;
        // With normal rows of 16 and margins of 8, height 80 gives (80 - 16) / 16 = 4 visible
        // rows, and height 20 gives none.
        int visibleRows, rowHeight, marginY;
        int index;
        // The rect isn't limited to the visible rows: item 5 in one column has its top at 8 + 5 *
        // 16 = 88, beyond a window 80 high.
        TRect item;  // ItemRect(index) with the top row 0
        // The text sheet is a ring of one row more than is visible. With 4 visible rows, row 5
        // goes to ring row 5 % 5 = 0 and top 8; with 12 visible rows, item 25 is in row 12 of 13
        // and stays at 200.
        int textTop; // ItemTextRect(index).Top
    } cases[] = {
        {320, 80, 1, 1, 0, 4, 16, 8, 5, {4, 88, 316, 104}, 8},
        {320, 80, 2, 1, 0, 4, 16, 8, 3, {164, 24, 316, 40}, 24},
        {320, 208, 2, 0, 1, 12, 16, 8, 25, {164, 200, 316, 216}, 200}, // small only in battle
        {320, 68, 2, 2, 1, 3, 15, 3, 4, {4, 33, 156, 47}, 33},
        {320, 68, 2, 2, 1, 3, 15, 3, 7, {164, 48, 316, 62}, 48},
        {320, 80, 2, 2, 0, 4, 16, 8, 11, {164, 88, 316, 104}, 8},
        {100, 20, 1, 1, 0, 0, 16, 8, 0, {4, 8, 96, 24}, 8},
        {100, 0, 1, 1, 0, 0, 16, 8, 1, {4, 24, 96, 40}, 8},
    };
    TWindowRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " columns " << c.columns
                                        << " scene " << c.scene << " small " << c.small);
        rig.host.scene = c.scene;
        rig.host.battle.SmallWindows = c.small;
        TQorWindow window(rig.context);
        window.SetColumns(c.columns);
        window.Setup(0, 0, c.w, c.h, false);
        EXPECT_EQ(window.VisibleRows(), c.visibleRows);
        // The starting item count is the number of visible rows, even with two columns.
        EXPECT_EQ(window.ItemCount(), c.visibleRows);
        EXPECT_EQ(window.RowHeight(), c.rowHeight);
        EXPECT_EQ(window.MarginY(), c.marginY);
        const TRect item = window.ItemRect(c.index);
        EXPECT_EQ(item.Left, c.item.Left);
        EXPECT_EQ(item.Top, c.item.Top);
        EXPECT_EQ(item.Right, c.item.Right);
        EXPECT_EQ(item.Bottom, c.item.Bottom);
        EXPECT_EQ(window.ItemTextRect(c.index).Top, c.textTop);
        // The extra row height is the spare ring row, where an incoming row is drawn while the
        // others are still showing.
        EXPECT_EQ(window.TextSheet().Height(), c.h + c.rowHeight);
    }
}

TEST(TQorWindow, CursorWrapsWhenAllFitsAndStopsAndScrollsOtherwise) {
    const struct {
        int columns, items, height; // height 80: 4 rows; 48: 2 rows
        int start;
        TKey key;
        // A list that fits wraps: from item 3 of 4, Down goes to 0. A longer one stops at its ends
        // and scrolls to keep the cursor visible. With 7 items in two columns, Down from 5 would
        // reach 7, so it lands on the last item, 6, in row 3, and with two visible rows the top
        // row becomes 2.
        int cursor, topRow;
    } cases[] = {
        {1, 3, 80, 2, TKey::Down, 0, 0}, {1, 3, 80, 0, TKey::Up, 2, 0},
        {1, 4, 80, 3, TKey::Down, 0, 0}, {1, 10, 80, 3, TKey::Down, 4, 1},
        {1, 10, 80, 0, TKey::Up, 0, 0},  {1, 10, 80, 9, TKey::Down, 9, 6},
        {1, 5, 80, 4, TKey::Down, 4, 1}, {1, 0, 80, 0, TKey::Down, 0, 0},
        {1, 0, 80, 0, TKey::Up, 0, 0},   {2, 7, 48, 5, TKey::Down, 6, 2},
        {2, 6, 48, 4, TKey::Down, 4, 1}, {2, 7, 48, 1, TKey::Up, 1, 0},
        {2, 7, 48, 3, TKey::Up, 1, 0},   {2, 7, 48, 6, TKey::Right, 6, 2},
        {2, 7, 48, 0, TKey::Left, 0, 0}, {2, 7, 48, 3, TKey::Right, 4, 1},
        {2, 7, 48, 2, TKey::Left, 1, 0}, {2, 0, 48, 0, TKey::Down, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, " << c.items << " items, from "
                                        << c.start << " key " << static_cast<int>(c.key));
        // A new rig for each case keeps a held key from carrying over into the next one.
        TWindowRig rig;
        TQorWindow window(rig.context);
        window.SetColumns(c.columns);
        window.Setup(0, 0, 160, c.height, false);
        window.SetItemCount(c.items);
        window.SetCursor(c.start);
        window.Refresh();
        // The key has to be polled first, since MoveCursor works from the current snapshot.
        // Calling it directly tests the movement alone, without the rest of Update.
        rig.Tap(c.key);
        window.MoveCursor();
        EXPECT_EQ(window.Cursor(), c.cursor);
        EXPECT_EQ(window.TopRow(), c.topRow);
    }
}

TEST(TQorWindow, ScrollsOneRowInFourFramesThroughTheTextRing) {
    TWindowRig rig;
    TMarkerList list(rig.context);
    list.Setup(0, 0, 160, 80, false); // 4 visible rows, a ring of 5
    list.SetItemCount(10);
    list.Refresh();
    list.SetMovable(true);
    auto markerY = [&](int index) { // the marker's row in the drawn sheet, -1 if absent
        for (int y = 0; y < list.Sheet().Height(); ++y) {
            // Column 8 is the left edge of the markers: the item rect starts at x 4 and its text 4
            // pixels further in.
            if (list.Sheet().Row(y)[8] == kMarkerBase + index) {
                return y;
            }
        }
        return -1;
    };
    EXPECT_EQ(markerY(0), 12);
    // Row 3 starts at 8 + 3 * 16 = 56, and the marker is 4 pixels lower.
    EXPECT_EQ(markerY(3), 60);
    EXPECT_EQ(markerY(4), -1);

    // Each step is a press and a release with an update after each, so the next Tap is a new press
    // and not a held key.
    for (int i = 0; i < 3; ++i) {
        rig.Tap(TKey::Down);
        list.Update();
        rig.Idle();
        list.Update();
    }
    EXPECT_EQ(list.Cursor(), 3);
    EXPECT_EQ(list.TopRow(), 0);

    rig.Tap(TKey::Down); // to item 4: one row down
    list.Update();
    EXPECT_EQ(list.TopRow(), 1);
    // The top row changes at once, while the picture catches up by 4 pixels per update. The first
    // step falls in the same update as the key, so -16 has already become -12.
    EXPECT_EQ(list.ScrollOffset(), -12);
    list.Draw();
    EXPECT_EQ(markerY(0), 8); // everything 4 pixels up
    EXPECT_EQ(markerY(1), 24);
    // Item 4's row now starts at y 68 and is cut off at the window's inner edge, y 72, exactly
    // where its marker would begin.
    EXPECT_EQ(markerY(4), -1) << "only the new row's top 4 pixels show";
    rig.Idle();
    const int offsets[] = {-8, -4, 0};
    for (int expected : offsets) {
        list.Update();
        EXPECT_EQ(list.ScrollOffset(), expected);
    }
    EXPECT_EQ(markerY(1), 12);
    EXPECT_EQ(markerY(4), 60);
    // Four cursor moves have made one sound each, and the frames that only scrolled made none.
    EXPECT_EQ(rig.host.sounds.size(), 4u);

    rig.Tap(TKey::Down); // to item 5, which goes into the ring's first row
    list.Update();
    rig.Idle();
    for (int i = 0; i < 3; ++i) {
        list.Update();
    }
    EXPECT_EQ(list.TopRow(), 2);
    // Item 5 reuses ring row 0, which held item 0, yet it has to show in the bottom visible row.
    EXPECT_EQ(markerY(5), 60);
    EXPECT_EQ(markerY(2), 12);
    EXPECT_EQ(markerY(1), -1);
    list.Update(); // the cursor comes back on the first frame after the scroll
    // Item 5 is the fourth visible row, so the cursor's corner is at y 8 + 3 * 16 = 56 and x 4.
    EXPECT_EQ(list.Sheet().Row(56)[4], CursorPieceIndex(0, 0, 0));
}

TEST(TQorWindow, CursorFrameBlinksWhenMovableAndStaysWhenOnlyActive) {
    TWindowRig rig;
    TQorWindow window(rig.context);
    window.Setup(0, 0, 160, 80, false);
    window.SetActive(true);
    // An active window that can't be moved in shows the steady cursor frame 1, without any update.
    EXPECT_EQ(window.Sheet().Row(8)[4], CursorPieceIndex(1, 0, 0));
    window.SetMovable(true);
    const struct {
        int updates;
        // The blink begins with frame 0 and changes every 10 updates: updates 1 to 10 show frame
        // 0, 11 starts frame 1 and 21 returns to frame 0.
        int frame;
    } cases[] = {{1, 0}, {10, 0}, {11, 1}, {21, 0}};
    // Updates are totals since SetMovable, not counts for each case, so done runs on through the
    // table.
    int done = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.updates << " updates");
        for (; done < c.updates; ++done) {
            window.Update();
        }
        EXPECT_EQ(window.Sheet().Row(8)[4], CursorPieceIndex(c.frame, 0, 0));
    }
    window.SetActive(false);
    // The clean sheet holds the window without its cursor, so equal pixels mean that the cursor
    // has been removed.
    EXPECT_EQ(window.Sheet().Row(8)[4], window.CleanSheet().Row(8)[4]);
    EXPECT_FALSE(window.Movable());
}

TEST(TQorWindow, OpensAndClosesOverSevenUpdates) {
    TWindowRig rig;
    TQorWindow window(rig.context);
    auto drawnRows = [&] {
        // The screen is cleared first; otherwise rows from an earlier, taller drawing would be
        // counted while the window shrinks.
        rig.screen.Clear();
        window.Draw();
        int rows = 0;
        for (int y = 0; y < 240; ++y) {
            // Adds one for each row with a colour at x 20, which lies inside the window's width.
            rows += rig.screen.Row(y)[20] != 0;
        }
        return rows;
    };
    window.Setup(0, 80, 160, 80, true);
    const struct {
        // The window grows from its middle, losing the same number of rows at top and bottom.
        // After 3 updates 22 are missing on each side, which leaves 36 of 80; after 7 it is
        // complete.
        int updates, rows;
    } opening[] = {{0, 0}, {3, 80 - 2 * 22}, {6, 80 - 2 * 5}, {7, 80}, {9, 80}};
    int done = 0;
    for (const auto& c : opening) {
        SCOPED_TRACE(testing::Message() << "opening, " << c.updates << " updates");
        for (; done < c.updates; ++done) {
            window.Update();
        }
        EXPECT_EQ(window.IsReady(), c.updates >= 7);
        EXPECT_EQ(drawnRows(), c.rows);
    }
    EXPECT_TRUE(window.IsReady());

    window.Close();
    // Close takes its first step at once, so 5 rows are already missing on each side before any
    // update.
    EXPECT_EQ(drawnRows(), 80 - 2 * 5);
    for (int i = 0; i < 6; ++i) {
        window.Update();
        // After six updates nothing is visible any more, but the window still exists; the seventh
        // removes it and resets the close stage.
        EXPECT_TRUE(window.Exists());
    }
    EXPECT_EQ(drawnRows(), 0);
    window.Update();
    EXPECT_FALSE(window.Exists());
    EXPECT_EQ(window.CloseStage(), 0);
}

TEST(TQorWindow, ArrowsBlinkEveryTwentyFrames) {
    TWindowRig rig;
    TQorWindow window(rig.context);
    window.Setup(0, 0, 160, 80, false);
    window.SetItemCount(10);
    window.Refresh();
    // The down arrow is 16 wide, centred on the bottom edge, so its top-left pixel is at (72, 72).
    const int arrowX = 160 / 2 - 8, arrowY = 80 - 8;
    const struct {
        int frameCount;
        // Shown while frameCount / 20 is even: frames 1 to 19, then again from 40. Ten items in 4
        // visible rows leave something below to point at.
        bool shown;
    } cases[] = {{1, true}, {19, true}, {20, false}, {39, false}, {40, true}};
    int done = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frameCount);
        for (; done < c.frameCount; ++done) {
            window.Update();
        }
        rig.screen.Clear();
        window.Draw();
        EXPECT_EQ(rig.screen.Row(arrowY)[arrowX] == rig.Colour(FramePieceIndex(1, 2)), c.shown);
        EXPECT_NE(rig.screen.Row(0)[arrowX], rig.Colour(FramePieceIndex(1, 1)))
            << "no up arrow on the first row";
    }
}

TEST(TQorWindow, TranslucentBattleSettingSplitsBackgroundFromFrame) {
    const struct {
        int scene;
        // The flag alone isn't enough: scene 1 stays opaque with it set.
        bool flag, translucent;
    } cases[] = {{0, true, true}, {2, true, true}, {1, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene << " flag " << c.flag);
        TWindowRig rig;
        rig.host.scene = c.scene;
        rig.host.battle.WindowFlag18 = c.flag;
        TQorWindow window(rig.context);
        window.Setup(0, 0, 64, 64, false);
        const int background = BackgroundIndex(20 * 32 / 64, 20 * 32 / 64);
        // A translucent window moves its background to the back sheet, which has opacity 160, and
        // leaves index 0 on the main sheet. The frame stays on the main sheet either way, so it
        // keeps its full strength.
        EXPECT_EQ(window.Sheet().Row(20)[20], c.translucent ? 0 : background);
        EXPECT_EQ(window.BackSheet().Row(20)[20], c.translucent ? background : 0);
        EXPECT_EQ(window.BackSheet().Opacity(), c.translucent ? 160 : 255);
        EXPECT_EQ(window.Sheet().Row(0)[1], FramePieceIndex(0, 0));
    }
}

TEST(TQorWindow, HostileSizesAndIndicesStayInsideTheSheets) {
    const struct {
        int w, h, columns;
    } sizes[] = {{0, 0, 1}, {-5, -9, 1}, {7, 7, 3}, {16, 16, 1}, {320, 17, 4}, {3, 200, 9}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " columns " << s.columns);
        TWindowRig rig;
        TMarkerList window(rig.context);
        window.SetColumns(s.columns);
        // The position is off the 240-row screen, so Draw has to clip as well as the sheets.
        window.Setup(-30, 500, s.w, s.h, true);
        window.SetItemCount(25);
        window.SetMovable(true);
        for (int index : {-3, 99, 12}) {
            // Tries an index below the list and one beyond its 25 items, and ends on 12, from
            // which the keys below start.
            window.SetCursor(index);
        }
        window.SetTopRow(40);
        window.DrawText(-50, -50, "\xB0\xA1$A", 5, true);
        window.DrawText(1000, 3, "long text", 25, true);
        for (TKey key : {TKey::Down, TKey::Right, TKey::Up, TKey::Left, TKey::Down}) {
            rig.Tap(key);
            window.Update();
            window.Draw();
        }
        window.Close();
        // A negative size counts as 0. The steps above have no checks of their own; they have to
        // complete without leaving a sheet.
        EXPECT_EQ(window.Sheet().Width(), std::max(s.w, 0));
    }
}

TEST(TQorGoldWindow, ShowsGoldAndCurrencyOnceReady) {
    TWindowRig rig;
    // Needed because missing glyphs leave no pixels for the colour searches below to find.
    if (rig.graphic.Font().Glyph('1').Empty() || rig.graphic.Font().Glyph('G').Empty()) {
        GTEST_SKIP() << "no fonts installed";
    }
    rig.host.words.CurrencyText = "G";
    rig.host.gold = 123;
    TQorGoldWindow gold(rig.context);
    gold.SetupAndRefresh(232, 0, 88, 32, true);
    const TVantorSheet& text = gold.TextSheet();
    // The text is left out while the window is still opening and appears once the seven updates
    // are over.
    EXPECT_TRUE(text.IsRectEmpty(text.BoundsRect()));
    for (int i = 0; i < 7; ++i) {
        gold.Update();
    }
    ASSERT_TRUE(gold.IsReady());
    // "   123" from x 38: the digits at 56, 62, 68; "G" at 88 - 6 - 8 = 74.
    EXPECT_FALSE(SheetHasIndex(text, {0, 0, 56, 32}, kTextColourBase));
    EXPECT_TRUE(SheetHasIndex(text, {56, 0, 62, 32}, kTextColourBase));
    EXPECT_TRUE(SheetHasIndex(text, {68, 0, 74, 32}, kTextColourBase));
    // The currency is in colour 1 and the amount in colour 0, so the two can be told apart by
    // index.
    EXPECT_TRUE(SheetHasIndex(text, {74, 0, 80, 32}, kTextColourBase + 1));
    // The text also has to reach the composed sheet, not just the text sheet.
    EXPECT_TRUE(SheetHasIndex(gold.Sheet(), {74, 0, 80, 32}, kTextColourBase + 1));
}

TEST(TQorHelpWindow, TurnsSpacesNarrow) {
    TWindowRig rig;
    TQorHelpWindow help(rig.context);
    help.SetupAndRefresh(0, 0, 320, 32, false);
    help.SetText("a b  c");
    // The literal is split after each \x01 because "b" and "c" are hex digits and would become
    // part of the escape.
    EXPECT_EQ(help.Text(), "a\x01"
                           "b\x01\x01"
                           "c");
    help.Release();
    EXPECT_EQ(help.Text(), "");
}

namespace {

class TFakeItems : public TItemListSource {
public:
    std::vector<TListEntry> ItemEntries(int actor) override {
        lastActor = actor;
        return entries;
    }
    std::vector<TListEntry> entries;
    // Starts at a value that no test passes, so an actor number found here must come from a call.
    int lastActor = -99;
};

class TFakeSkills : public TSkillListSource {
public:
    // The actor number is ignored here, so each actor gets the same list.
    std::vector<TListEntry> SkillEntries(int) override { return entries; }
    TActorStatusLine ActorStatus(int) override { return actor; }
    std::vector<TListEntry> entries;
    TActorStatusLine actor;
};

TListEntry Entry(std::string name, bool enabled, std::string description, int type = 0) {
    TListEntry e;
    e.Name = std::move(name);
    e.Enabled = enabled;
    e.Description = std::move(description);
    e.Count = 3;
    e.SkillType = type;
    return e;
}

} // namespace

TEST(TQorItemWindow, ListsTwoColumnsWithHelpForTheCursor) {
    TWindowRig rig;
    TFakeItems items;
    items.entries = {Entry("Potion", true, "Heals"), Entry("Key", false, "Opens a door"),
                     Entry("Rope", true, "Climbs")};
    TQorItemWindow window(rig.context, items);
    window.Open(0);
    EXPECT_EQ(items.lastActor, 0);
    EXPECT_EQ(window.Y(), 32);
    // The menu list starts below the first 32 rows and reaches the bottom of the screen: 32 + 208
    // = 240.
    EXPECT_EQ(window.Height(), 208);
    EXPECT_EQ(window.Columns(), 2);
    EXPECT_EQ(window.ItemCount(), 3);
    if (!rig.graphic.Font().Glyph('K').Empty()) {
        // Item 1 is the disabled one. Its cell must contain index 163 and the enabled item's cell
        // must not.
        EXPECT_TRUE(SheetHasIndex(window.TextSheet(), window.ItemTextRect(1), kTextColourBase + 3))
            << "a disabled item is in colour 3";
        EXPECT_FALSE(
            SheetHasIndex(window.TextSheet(), window.ItemTextRect(0), kTextColourBase + 3));
    }
    window.SetMovable(true);
    // The help line follows the cursor during Update, so it needs one update before the first
    // check and another after the key.
    window.Update();
    EXPECT_EQ(window.Help().Text(), "Heals");
    rig.Tap(TKey::Right);
    window.Update();
    EXPECT_EQ(window.Help().Text(), "Opens\x01"
                                    "a\x01"
                                    "door");

    const struct {
        // Small windows keep their bottom edge: 160 + 80 and 172 + 68 both end at 240, and in
        // layout 2 both 64 + 80 and 76 + 68 end at 144.
        int layout, small, y, height;
    } battle[] = {{2, 0, 64, 80}, {0, 0, 160, 80}, {1, 1, 172, 68}, {2, 1, 76, 68}};
    for (const auto& c : battle) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " small " << c.small);
        rig.host.scene = 2;
        rig.host.battle.WindowLayout = c.layout;
        rig.host.battle.SmallWindows = c.small;
        // The same window is opened again each time, so Open has to pick up the changed host
        // settings and ask the source for the new actor.
        window.Open(4);
        EXPECT_EQ(items.lastActor, 4);
        EXPECT_EQ(window.Y(), c.y);
        EXPECT_EQ(window.Height(), c.height);
    }
}

TEST(TQorSkillWindow, CostsHalveForHalfSpActors) {
    const struct {
        bool percent;
        int cost, maxSp;
        bool half;
        // Half of a fixed cost rounds up: 7 becomes 4 and 999 becomes 500. A percentage rounds
        // down: 30 percent of 57 is 17, and half of that is 8.
        int expected;
    } cases[] = {{false, 7, 50, false, 7},  {false, 7, 50, true, 4},   {false, 0, 50, true, 0},
                 {true, 30, 57, false, 17}, {true, 30, 57, true, 8},   {true, 100, 0, false, 0},
                 {true, 10, 999, true, 49}, {false, 999, 0, true, 500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.percent ? "percent " : "fixed ") << c.cost << " of "
                                        << c.maxSp << (c.half ? " half" : ""));
        TListEntry skill;
        skill.CostIsPercent = c.percent;
        skill.Cost = c.cost;
        TActorStatusLine actor;
        actor.MaxSp = c.maxSp;
        actor.HalfSp = c.half;
        EXPECT_EQ(TQorSkillWindow::SkillCost(skill, actor), c.expected);
    }
}

TEST(TQorSkillWindow, CategoriesFilterByTypeAndTheSpWindowIsForTheTraditionalBattle) {
    TWindowRig rig;
    TFakeSkills skills;
    skills.entries = {Entry("Fire", true, "", 0), Entry("Jab", true, "", 4),
                      Entry("Kick", true, "", 5), Entry("Hook", true, "", 4)};
    TQorSkillWindow window(rig.context, skills);
    window.Open(1);
    // Without a category the list isn't filtered, so all four entries appear.
    EXPECT_EQ(window.ItemCount(), 4);
    EXPECT_TRUE(window.Status().Exists()) << "the menu shows the status line";
    EXPECT_EQ(window.Y(), 64);
    EXPECT_FALSE(window.SpWindow().Exists());

    rig.host.scene = 2;
    const struct {
        int category;
        // Category 0 takes type 4 and category 1 takes type 5, so type 0 skills appear under
        // neither. -1 lifts the filter, and the source's order is kept.
        std::vector<std::string> names;
    } cases[] = {
        {0, {"Jab", "Hook"}}, {1, {"Kick"}}, {2, {}}, {-1, {"Fire", "Jab", "Kick", "Hook"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "category " << c.category);
        window.Open(1, c.category);
        std::vector<std::string> names;
        for (const TListEntry& e : window.Entries()) {
            names.push_back(e.Name);
        }
        EXPECT_EQ(names, c.names);
        EXPECT_FALSE(window.Status().Exists());
        EXPECT_TRUE(window.SpWindow().Exists()) << "layout 0 is traditional";
        EXPECT_EQ(window.SpWindow().Y(), 136);
    }
    // Layout 2 has no separate SP window, so opening again has to remove the one left from layout
    // 0.
    rig.host.battle.WindowLayout = 2;
    window.Open(1);
    EXPECT_FALSE(window.SpWindow().Exists());
}
