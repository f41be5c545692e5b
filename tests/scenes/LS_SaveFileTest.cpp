/*
 * Drives the save and load list frame by frame against slot files that the tests write themselves.
 * The tests follow one path: write files and set the rig's values, open the scene, press keys,
 * then look at the scene's state and the log. Sounds, music, scene switches and save calls land in
 * that one log, so comparing it whole also proves their order. Slot files must exist before the
 * scene opens, because its first frame reads them and picks the selection. The last two tests
 * leave the scene out and check a single slot's window on its own.
 */
#include "scenes/LS_SaveFile.h"

#include "scenes/SceneRig.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace scenes;

namespace {

// The scene is built from members of the base class, which C++ constructs before this struct's own
// members and destroys after them.
struct TSaveRig : TSceneRig {
    TQorSaveFileScene scene{draw, input, context, assets, system, saves};

    // Opens the scene as its callers do and runs its first frame.
    void Open(bool saving, bool fromMenu = false) {
        // The flags go in before the first frame, because that frame chooses the preselected slot
        // and the help text by whether the scene saves or loads.
        scene.SetSaving(saving);
        scene.SetFromMenu(fromMenu);
        Frame(scene);
        // Whatever opening logged is dropped, so the tests compare only what their own keys cause.
        log.clear();
    }
    // One key lasts for one frame. A test that needs two keys in the same frame calls Frame
    // itself.
    void Press(TKey key) { Frame(scene, {key}); }
    void Idle(int frames) {
        for (int i = 0; i < frames; ++i) {
            Frame(scene);
        }
    }
};

// Counts entries equal to the whole text, not entries that merely contain it.
int Count(const TLog& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

} // namespace

// The top slot follows from the selection: the chosen slot sits on the last of three visible rows,
// but the list never starts above slot 1. Slot 7 gives 7 - 2 = 5, slot 15 gives 13, and slot 1
// stays at 1. Saving takes the last save slot, held within 1 to 15, so 0 becomes 1 and 99 becomes
// 15. Loading ignores it and takes the highest timestamp.
TEST(TQorSaveFileScene, PreselectsTheLastSaveSlotWhenSavingAndTheNewestWhenLoading) {
    const struct {
        const char* what;
        bool saving;
        int32_t lastSaveSlot;
        // A map writes its slots in ascending order whatever the order in the row, so the tie
        // between 14 and 11 is decided by the scene and not by which file was written last.
        std::map<int, double> slots; // slot -> timestamp of its file
        int slot, topSlot;
    } cases[] = {
        {"save, last slot 15", true, 15, {}, 15, 13},
        {"save, last slot 7", true, 7, {{2, 9.0}}, 7, 5},
        {"save, last slot 1", true, 1, {}, 1, 1},
        {"save, a damaged last slot 0", true, 0, {}, 1, 1},
        {"save, a damaged last slot 99", true, 99, {}, 15, 13},
        {"load, the newest slot", false, 15, {{3, 5.0}, {8, 9.5}, {12, 9.25}}, 8, 6},
        {"load, a tie goes to the lower slot", false, 1, {{14, 7.0}, {11, 7.0}}, 11, 9},
        {"load, nothing in use", false, 6, {}, 1, 1},
        {"load, an empty summary is not in use", false, 6, {{4, 0.0}}, 1, 1},
    };
    // Each case gets its own rig, so no slot file or selection carries over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSaveRig rig;
        for (const auto& [slot, timestamp] : c.slots) {
            rig.WriteSlot(slot, Summary(timestamp));
        }
        rig.system.lastSaveSlot = c.lastSaveSlot;
        rig.Open(c.saving);
        EXPECT_TRUE(rig.scene.Started());
        EXPECT_EQ(rig.scene.Slot(), c.slot);
        EXPECT_EQ(rig.scene.TopSlot(), c.topSlot);
        // Exactly one window may take the cursor. Checking all the slots, including those scrolled
        // out of view, would catch a second one left movable.
        for (int slot = 1; slot <= kSaveSlotCount; ++slot) {
            EXPECT_EQ(rig.scene.SlotWindow(slot).Movable(), slot == c.slot) << "slot " << slot;
        }
        EXPECT_EQ(rig.scene.HelpWindow().Text(), c.saving ? "Save\x01where?" : "Load\x01which?");
        // By the end of the opening frame the fade-in is complete, which is why other tests can
        // send a key or read pixels straight after opening.
        EXPECT_EQ(rig.draw.Board().Brightness(), 100);
    }
}

TEST(TQorSaveFileScene, CursorStepsScrollsPastTheVisibleRowsAndStopsAtTheEnds) {
    TSaveRig rig;
    // With no slot files the load list falls back to slot 1, the upper end of the list.
    rig.Open(false);
    rig.Press(TKey::Up); // at slot 1: nothing, no sound
    EXPECT_EQ(rig.scene.Slot(), 1);
    EXPECT_TRUE(rig.log.empty());

    rig.Press(TKey::Down);
    rig.Press(TKey::Down);
    EXPECT_EQ(rig.scene.Slot(), 3);
    EXPECT_EQ(rig.scene.TopSlot(), 1);
    EXPECT_EQ(rig.scene.ScrollShift(), 0);
    // Moving on switches off the window that was left, so the cursor shows in one place only.
    EXPECT_FALSE(rig.scene.SlotWindow(2).Active());
    EXPECT_TRUE(rig.scene.SlotWindow(3).Movable());

    rig.Press(TKey::Down); // past the third row: the list scrolls by one slot in 8 frames
    EXPECT_EQ(rig.scene.Slot(), 4);
    EXPECT_EQ(rig.scene.TopSlot(), 2);
    // The selection and the top slot change at once, while the picture catches up. The shift
    // starts at one window height, 64, and shrinks by 8 a frame: -64, -56, and after six more
    // frames -8.
    EXPECT_EQ(rig.scene.ScrollShift(), -64);
    rig.Press(TKey::Down); // ignored while scrolling
    EXPECT_EQ(rig.scene.Slot(), 4);
    EXPECT_EQ(rig.scene.ScrollShift(), -56);
    rig.Idle(6);
    EXPECT_EQ(rig.scene.ScrollShift(), -8);
    rig.Idle(1);
    EXPECT_EQ(rig.scene.ScrollShift(), 0);
    // Three steps made a sound. The press at the top and the one during the scroll made none.
    EXPECT_EQ(Count(rig.log, "sound cursor"), 3);

    // Eight idle frames let each scroll run out, since a press during it would be lost. From slot
    // 4 only 11 of the 20 presses can move, which ends at slot 15 and brings the sounds from 3 to
    // 3 + 11 = 14.
    for (int i = 0; i < 20; ++i) {
        rig.Press(TKey::Down);
        rig.Idle(8);
    }
    EXPECT_EQ(rig.scene.Slot(), 15);
    EXPECT_EQ(rig.scene.TopSlot(), 13);
    EXPECT_EQ(Count(rig.log, "sound cursor"), 14);

    // Two steps up stay within the visible rows 13 to 15, so the top slot holds still until the
    // third.
    rig.Press(TKey::Up);
    rig.Press(TKey::Up);
    EXPECT_EQ(rig.scene.Slot(), 13);
    EXPECT_EQ(rig.scene.TopSlot(), 13);
    rig.Press(TKey::Up); // above the first row: scrolls the other way
    EXPECT_EQ(rig.scene.Slot(), 12);
    EXPECT_EQ(rig.scene.TopSlot(), 12);
    EXPECT_EQ(rig.scene.ScrollShift(), 64);
}

TEST(TQorSaveFileScene, SlotsStackBelowTheHelpWindowAndTheArrowsBlink) {
    TSaveRig rig;
    rig.Open(true);
    // The arrow colours come from the loaded skin's own palette, so the pixel checks do not depend
    // on fixed colour values.
    const uint16_t up = rig.graphic.System().Colors()[kSkinUpArrow];
    const uint16_t down = rig.graphic.System().Colors()[kSkinDownArrow];
    const uint16_t background = rig.BackgroundColour();

    rig.scene.Draw();
    // The help window takes the first 40 lines and each slot window is 64 high, so slot n of an
    // unscrolled list starts at 40 + 64 * (n - 1). The fourth starts at 232, just inside the
    // screen, and is covered by the lower band.
    EXPECT_EQ(rig.scene.SlotWindow(1).Y(), 40);
    EXPECT_EQ(rig.scene.SlotWindow(2).Y(), 104);
    EXPECT_EQ(rig.scene.SlotWindow(3).Y(), 168);
    EXPECT_EQ(rig.scene.SlotWindow(4).Y(), 232);
    EXPECT_EQ(rig.Pixel(0, 36), background);   // the band under the help window
    EXPECT_EQ(rig.Pixel(160, 236), down);      // more slots below
    EXPECT_NE(rig.Pixel(160, 36), up);         // none above the first
    EXPECT_EQ(rig.Pixel(10, 236), background); // the band over the fourth window

    // Frames since the start: the arrows show for 20 and hide for 20.
    const struct {
        int frames;
        bool shown;
    } phases[] = {{19, true}, {20, false}, {39, false}, {40, true}};
    int ran = 1; // the opening frame
    for (const auto& p : phases) {
        SCOPED_TRACE(p.frames);
        // Idles only for the difference from the phase before: 18, 1, 19 and 1 frames. The pairs
        // 19 and 20, and 39 and 40, catch a switch that comes one frame early or late.
        rig.Idle(p.frames - ran);
        ran = p.frames;
        rig.scene.Draw();
        EXPECT_EQ(rig.scene.BlinkCounter(), p.frames);
        EXPECT_EQ(rig.Pixel(160, 236) == down, p.shown);
    }

    // The new last slot takes effect only on opening, so the scene is left and opened again. It
    // then starts at the lower end, where the arrows swap: more slots above, none below.
    rig.system.lastSaveSlot = 15;
    rig.Press(TKey::Escape);
    rig.Open(true);
    rig.scene.Draw();
    EXPECT_EQ(rig.scene.SlotWindow(13).Y(), 40);
    EXPECT_EQ(rig.Pixel(160, 36), up);
    EXPECT_NE(rig.Pixel(160, 236), down);
}

TEST(TQorSaveFileScene, SavingCountsFirstThenWritesAndReturns) {
    const struct {
        bool fromMenu;
        int scene;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fromMenu ? "from the menu" : "from an event");
        TSaveRig rig;
        rig.WriteSlot(4, Summary(3)); // saving over a slot in use asks nothing
        rig.system.saveCount = 5;
        rig.system.lastSaveSlot = 4;
        rig.Open(true, c.fromMenu);
        rig.Press(TKey::Enter);
        // The count is raised before the write, so the file itself carries 6 and not 5. The sound
        // and the scene switch follow only once the write has succeeded.
        EXPECT_EQ(rig.log, (TLog{"last save slot 4", "save count 6", "save slot 4 with count 6",
                                 "sound decision", "scene " + std::to_string(c.scene)}));
        EXPECT_FALSE(rig.scene.Started());
        EXPECT_FALSE(rig.scene.HelpWindow().Exists());
        EXPECT_EQ(rig.draw.Board().Brightness(), 0);
    }
}

TEST(TQorSaveFileScene, ASaveThatCannotBeWrittenBuzzesAndKeepsTheCountersAndTheList) {
    TSaveRig rig;
    rig.system.saveCount = 5;
    rig.system.lastSaveSlot = 2;
    // Makes the rig's save report failure, though the scene has already raised the counters by
    // then.
    rig.saves.saveResult = false;
    rig.Open(true);
    rig.Press(TKey::Enter);
    // The second pair of counter entries is the rollback. The slot reads 2 both times because the
    // selection started on the last save slot, so the count going from 6 back to 5 is what shows
    // it.
    EXPECT_EQ(rig.log, (TLog{"last save slot 2", "save count 6", "save slot 2 with count 6",
                             "last save slot 2", "save count 5", "sound buzzer"}));
    EXPECT_TRUE(rig.scene.Started()) << "another slot may be chosen";
    EXPECT_EQ(rig.system.saveCount, 5);
}

TEST(TQorSaveFileScene, SavingIntoAnEmptySlotWorksToo) {
    TSaveRig rig;
    rig.Open(true);
    // The default last save slot puts the selection on slot 1, so one step reaches slot 2. The Z
    // key decides just as Enter does.
    rig.Press(TKey::Down);
    rig.Press(TKey::Z);
    EXPECT_EQ(rig.log, (TLog{"sound cursor", "last save slot 2", "save count 1",
                             "save slot 2 with count 1", "sound decision", "scene 0"}));
}

TEST(TQorSaveFileScene, LoadingASlotInUseEntersTheLoadedGame) {
    TSaveRig rig;
    rig.WriteSlot(8, Summary(10));
    rig.Open(false);
    const uint64_t before = rig.draw.FrameTicks();
    rig.Press(TKey::Enter);
    // The slot is tried before the sound and the fade, while staying on the list is still
    // possible. The scene switch, the music and the map refresh come after the load, as they work
    // on the loaded game.
    EXPECT_EQ(rig.log, (TLog{"try slot 8", "sound decision", "fade out music 800", "stop music",
                             "load slot 8", "scene 0", "replay current music", "refresh map events",
                             "field fade in"}));
    EXPECT_FALSE(rig.scene.Started());
    // The fade-out of 20 per frame, then 48 and 16 frames of silence around the music's stop.
    EXPECT_EQ(rig.draw.FrameTicks() - before, 5u + 48u + 16u);
}

TEST(TQorSaveFileScene, LoadingAnEmptySlotBuzzesAndStays) {
    TSaveRig rig;
    rig.WriteSlot(2, Summary(10));
    rig.WriteSlot(3, "\x0BQorSaveDat"); // damaged: shown empty
    rig.Open(false);
    // Slot 2 is preselected as the only one in use, so one step down lands on the damaged slot 3.
    rig.Press(TKey::Down);
    // No "try slot" entry follows: a slot shown as empty is refused from the list's own data,
    // without opening its file again.
    rig.Press(TKey::Enter);
    EXPECT_EQ(rig.log, (TLog{"sound cursor", "sound buzzer"}));
    EXPECT_TRUE(rig.scene.Started());
    EXPECT_EQ(rig.scene.Slot(), 3);
}

TEST(TQorSaveFileScene, ASlotThatDoesNotLoadBuzzesBeforeAnythingIsLeft) {
    TSaveRig rig;
    rig.WriteSlot(4, Summary(10)); // its summary reads; the rest of the file does not
    rig.Open(false);
    rig.saves.slotLoads = false;
    const uint64_t before = rig.draw.FrameTicks();
    rig.Press(TKey::Enter);
    EXPECT_EQ(rig.log, (TLog{"try slot 4", "sound buzzer"}));
    EXPECT_TRUE(rig.scene.Started()) << "the list stays, the music plays on";
    EXPECT_EQ(rig.system.scene, -1);
    // At most one frame passes, which rules out any fade before the refusal.
    EXPECT_LE(rig.draw.FrameTicks() - before, 1u);
}

TEST(TQorSaveFileScene, CancelReturnsWhereTheSceneWasCalledFrom) {
    const struct {
        bool saving, fromMenu;
        // The menu flag matters only when saving: 1 from the menu, 0 otherwise. Both loading rows
        // expect 6 whatever the flag says.
        int scene;
    } cases[] = {{true, true, 1}, {true, false, 0}, {false, false, 6}, {false, true, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "saving " << c.saving << " from menu " << c.fromMenu);
        TSaveRig rig;
        rig.Open(c.saving, c.fromMenu);
        rig.Press(TKey::Escape);
        EXPECT_EQ(rig.log, (TLog{"sound cancel", "scene " + std::to_string(c.scene)}));
        EXPECT_FALSE(rig.scene.Started());
    }
}

TEST(TQorSaveFileScene, ACancelInTheFrameOfALoadKeepsTheLoadedGame) {
    TSaveRig rig;
    rig.WriteSlot(1, Summary(10));
    rig.Open(false);
    // Both keys arrive in one frame. Were the cancel still handled after the load, it would log
    // its sound and replace scene 0 with the one cancelling returns to.
    rig.Frame(rig.scene, {TKey::Enter, TKey::Escape});
    EXPECT_EQ(rig.system.scene, 0);
    EXPECT_EQ(Count(rig.log, "sound cancel"), 0);
}

TEST(TQorSaveFileScene, AFileGoneBeforeItsLoadShowsTheListAgain) {
    TSaveRig rig;
    rig.WriteSlot(5, Summary(10));
    rig.Open(false);
    // The list has already read slot 5 as in use, so its window still offers it. The trial passes
    // too, and only the real load, after the music has stopped, fails.
    std::filesystem::remove(SlotFileName(5));
    rig.saves.loadResult = false;
    rig.Press(TKey::Enter);
    EXPECT_EQ(rig.log, (TLog{"try slot 5", "sound decision", "fade out music 800", "stop music",
                             "load slot 5", "sound buzzer"}));
    EXPECT_EQ(rig.system.scene, -1); // never switched
    // The next frame opens the scene anew and reads the slots again. Slot 5 is now empty, and with
    // nothing in use the selection falls back to slot 1.
    rig.Idle(1);
    EXPECT_TRUE(rig.scene.Started());
    EXPECT_FALSE(rig.scene.SlotWindow(5).InUse());
    EXPECT_EQ(rig.scene.Slot(), 1);
}

TEST(TQorSaveFileScene, ResetForgetsTheCallerAndTheSelection) {
    TSaveRig rig;
    rig.system.lastSaveSlot = 9;
    // Both flags are set and slot 9 is selected, with 7 as the top slot, so every value checked
    // below differs from its reset state beforehand.
    rig.Open(true, true);
    rig.scene.Reset();
    EXPECT_FALSE(rig.scene.Saving());
    EXPECT_FALSE(rig.scene.FromMenu());
    EXPECT_FALSE(rig.scene.Started());
    EXPECT_EQ(rig.scene.Slot(), 1);
    EXPECT_EQ(rig.scene.TopSlot(), 1);
    EXPECT_FALSE(rig.scene.HelpWindow().Exists());
}

TEST(TQorSaveFileWindow, ShowsTheSummaryOfASlotInUse) {
    TSceneRig rig;
    rig.dir.Write("FaceSet/Party.xyz", FaceSetXyz());
    TQorgSaveHeader header = Summary(20);
    header.FFaceName1 = "Party";
    // The sheet has four faces to a row, so index 5 is 1 * 4 + 1. Its pixels hold the index plus
    // one, which is why 6 and 16 are expected below and 0 is left to mean no face.
    header.FFaceIndex1 = 5; // column 1, row 1
    header.FFaceName2 = "Party";
    header.FFaceIndex2 = 15;
    // A missing picture and an index far off the sheet must both leave the face empty instead of
    // stopping the game.
    header.FFaceName3 = "Missing";
    header.FFaceIndex3 = 0;
    header.FFaceName4 = "Party";
    header.FFaceIndex4 = std::numeric_limits<int32_t>::max(); // damaged: off the picture
    rig.WriteSlot(7, header);

    TQorSaveFileWindow window(rig.context, rig.assets);
    window.SetupSlot(7, false);
    EXPECT_EQ(window.SlotNumber(), 7);
    EXPECT_TRUE(window.InUse());
    EXPECT_EQ(window.ItemCount(), 1);
    // Four letters of 6 pixels make 24. The other 15 are a gap of 3 and two digits of 6, the same
    // 39 pixels that the caption test measures.
    EXPECT_EQ(window.ItemWidth(), 6 * 4 + 15); // the cursor covers "File" and the number
    EXPECT_EQ(window.Width(), 320);
    EXPECT_EQ(window.Height(), 64);
    const struct {
        int face;
        int index; // every pixel of the face sheet, 0: empty
    } faces[] = {{0, 6}, {1, 16}, {2, 0}, {3, 0}};
    for (const auto& f : faces) {
        SCOPED_TRACE(f.face);
        const TVantorSheet& sheet = window.Face(f.face);
        ASSERT_EQ(sheet.Width(), 48);
        EXPECT_TRUE(sheet.Transparent());
        // The first and the last pixel of the 48 by 48 sheet are compared, so a face cut from the
        // wrong place or only partly copied shows up.
        EXPECT_EQ(sheet.Row(0)[0], f.index);
        EXPECT_EQ(sheet.Row(47)[47], f.index);
    }

    // The faces sit in a row right of the texts.
    rig.draw.Board().Clear();
    // No scene runs here to fade the board in, so the test raises the brightness before it reads
    // pixels.
    rig.draw.Board().SetBrightness(100);
    window.SetPosition(0, 104);
    window.Draw();
    const uint16_t face1 = window.Face(0).Colors()[6];
    // Faces start 8 lines below the window's top, 104 + 8 = 112, and cover 48 pixels, 96 to 143.
    // The next begins 56 further on at 152, which leaves 8 pixels between them.
    EXPECT_EQ(rig.Pixel(96, 112), face1);
    EXPECT_EQ(rig.Pixel(143, 159), face1);
    const uint16_t face2 = window.Face(1).Colors()[16];
    EXPECT_EQ(rig.Pixel(152, 112), face2);
    EXPECT_EQ(rig.Pixel(199, 159), face2);
    EXPECT_NE(rig.Pixel(147, 112), face1); // the gap between the two
    EXPECT_NE(rig.Pixel(147, 112), face2);

    // The slot emptied: the faces go with its summary.
    std::filesystem::remove(SlotFileName(7));
    // The same window object is set up twice, so a face kept from the first time would still be
    // there.
    window.SetupSlot(7, false);
    EXPECT_FALSE(window.InUse());
    EXPECT_EQ(window.Face(0).Row(0)[0], 0);
}

TEST(TQorSaveFileWindow, CaptionIsGreyOnlyForAnEmptySlotWhenLoading) {
    const struct {
        bool inUse, saving;
        int colour;
    } cases[] = {{true, false, 0}, {true, true, 0}, {false, true, 0}, {false, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "in use " << c.inUse << " saving " << c.saving);
        TSceneRig rig;
        if (c.inUse) {
            rig.WriteSlot(15, Summary(1));
        }
        TQorSaveFileWindow window(rig.context, rig.assets);
        window.SetupSlot(15, c.saving);
        // "File", the narrow space and "15".
        EXPECT_EQ(TextColours(window.TextSheet(), TRect::Bounds(8, 8, 6 * 6 + 3, 16)),
                  std::set<int>{c.colour});
        // Labels in colour 1, values in 0, only for a slot in use.
        EXPECT_EQ(TextColours(window.TextSheet(), TRect::Bounds(8, 40, 100, 16)),
                  c.inUse ? (std::set<int>{0, 1}) : std::set<int>{});
    }
}
