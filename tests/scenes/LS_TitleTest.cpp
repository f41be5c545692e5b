/*
 * Checks the title screen from its logo and picture through the command window to what each
 * command starts. The title scene shares the rig's save scene, since Continue hands over to it and
 * must set it to loading first. Most tests let the window finish opening, send a key and compare
 * the log. Others count frame ticks, which tell a full fade-in from the short return after a
 * cancelled load. Whether the scene is still fresh decides between those two ways in.
 */
#include "scenes/LS_Title.h"

#include "data/LD_System.h"
#include "scenes/SceneRig.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using namespace scenes;

namespace {

constexpr uint8_t kTitleIndex = 40;

struct TTitleRig : TSceneRig {
    TQorSystem database;
    TQorSaveFileScene saveScene{draw, input, context, assets, system, saves};
    // The save scene is declared above this one because members are constructed in order of
    // declaration and the title scene needs it in its constructor.
    TQorTitleScene scene{draw, input, context, assets, database, system, saves, saveScene};

    TTitleRig() {
        // A picture of one single colour covers the whole screen, so any pixel tells whether the
        // title is shown.
        dir.Write("Title/Opening.xyz", SolidXyz(320, 240, kTitleIndex));
        database.TitleName = "Opening";
    }
    // The first frame, then enough for the window to open.
    void Open() {
        // This frame loads and fades in the picture and creates the window. Keys sent before the
        // window has opened are ignored, hence the eight further frames.
        Frame(scene);
        for (int i = 0; i < 8; ++i) {
            Frame(scene);
        }
        log.clear();
    }
    void Press(TKey key) { Frame(scene, {key}); }
};

} // namespace

TEST(TQorTitleScene, ContinueNeedsASlotInUse) {
    const struct {
        const char* what;
        std::vector<std::pair<int, std::string>> files;
        bool enabled;
    } cases[] = {
        {"no slot files", {}, false},
        {"a wrong signature", {{1, "\x0BQorDataBase\x64\x01"}}, false},
        {"a truncated file", {{2, SlotBytes(Summary(7)).substr(0, 9)}}, false},
        {"an empty summary", {{3, SlotBytes(Summary(0))}}, false},
        {"a foreign file", {{4, SolidXyz(8, 8, 1)}}, false},
        {"a good summary in the last slot", {{15, SlotBytes(Summary(7))}}, true},
        {"a damaged slot before a good one",
         {{1, std::string("\x0B", 1)}, {9, SlotBytes(Summary(7))}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTitleRig rig;
        for (const auto& [slot, bytes] : c.files) {
            rig.WriteSlot(slot, bytes);
        }
        rig.Open();
        EXPECT_EQ(rig.scene.ContinueEnabled(), c.enabled);
        const TVantorSheet& texts = rig.scene.CommandWindow().TextSheet();
        // Each command line is 16 high, so Continue is read at 24, below New Game at 8. It turns
        // to colour 3 when there is nothing to load, while New Game keeps colour 0.
        EXPECT_EQ(TextColours(texts, TRect::Bounds(8, 24, 48, 16)),
                  std::set<int>{c.enabled ? 0 : 3});
        EXPECT_EQ(TextColours(texts, TRect::Bounds(8, 8, 48, 16)), std::set<int>{0});
        ASSERT_TRUE(rig.scene.CommandWindow().IsReady());
        // The cursor may rest on Continue even when it is off. Only choosing it is refused, with a
        // buzz.
        rig.Press(TKey::Down);
        EXPECT_EQ(rig.scene.CommandWindow().Cursor(), 1);
        // Leaves the shared save scene in the wrong mode on purpose: Continue has to switch it to
        // loading, or the list would open for saving.
        rig.saveScene.SetSaving(true);
        rig.Press(TKey::Enter);
        if (c.enabled) {
            EXPECT_EQ(rig.log, (TLog{"sound cursor", "sound decision", "scene 5"}));
            EXPECT_FALSE(rig.saveScene.Saving());
            EXPECT_FALSE(rig.scene.Started());
            EXPECT_FALSE(rig.scene.Fresh());
            EXPECT_EQ(rig.draw.Board().Brightness(), 0);
        } else {
            EXPECT_EQ(rig.log, (TLog{"sound cursor", "sound buzzer"}));
            EXPECT_TRUE(rig.scene.Started());
            EXPECT_EQ(rig.system.scene, -1);
        }
    }
}

TEST(TQorTitleScene, CommandWindowFitsTheLongestCommand) {
    const struct {
        const char *newGame, *continueGame, *quit;
        bool showTitle;
        int x, y, width;
        bool animated;
    } cases[] = {
        {"12345678", "12345678", "1234", true, 128, 148, 64, true},
        {"12345678", "12345678", "1234", false, 128, 88, 64, false},
        {"1", "\xB0\xE8\xBC\xD3\xC7\xCF\xB1\xE2", "123456789012", true, 116, 148, 88, true},
        {"", "", "", true, 152, 148, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.newGame << "/" << c.quit << " title " << c.showTitle);
        TTitleRig rig;
        GameGlobals().ShowTitle = c.showTitle;
        rig.host.words.NewGameCommand = c.newGame;
        rig.host.words.ContinueCommand = c.continueGame;
        rig.host.words.TitleQuitCommand = c.quit;
        rig.Frame(rig.scene);
        const TQorWindow& window = rig.scene.CommandWindow();
        EXPECT_EQ(window.X(), c.x);
        EXPECT_EQ(window.Y(), c.y);
        EXPECT_EQ(window.Width(), c.width);
        EXPECT_EQ(window.Height(), 64);
        EXPECT_EQ(window.ItemCount(), 3);
        EXPECT_EQ(window.IsReady(), !c.animated);
        EXPECT_TRUE(window.Movable());
        EXPECT_EQ(window.Cursor(), 0);
    }
}

TEST(TQorTitleScene, HideTitleShowsOnlyTheBackgroundAndPlaysNoMusic) {
    for (bool showTitle : {true, false}) {
        SCOPED_TRACE(showTitle);
        TTitleRig rig;
        GameGlobals().ShowTitle = showTitle;
        rig.Frame(rig.scene);
        // The music is counted rather than searched for, so starting it twice would fail too.
        EXPECT_EQ(std::count(rig.log.begin(), rig.log.end(), "play title music"),
                  showTitle ? 1 : 0);
        rig.scene.Draw();
        const uint16_t title = rig.scene.Sheet().Colors()[kTitleIndex];
        // The two pixels lie near opposite corners, outside the command window, so a picture drawn
        // only in part is noticed.
        EXPECT_EQ(rig.Pixel(10, 10), showTitle ? title : rig.BackgroundColour());
        EXPECT_EQ(rig.Pixel(310, 230), showTitle ? title : rig.BackgroundColour());
    }
}

TEST(TQorTitleScene, TitlePictureErrorsAreRaisedAndNoNameShowsNone) {
    {
        TTitleRig rig;
        rig.database.TitleName = "NotThere";
        EXPECT_THROW(rig.Frame(rig.scene), std::runtime_error);
    }
    {
        TTitleRig rig;
        // The file starts with the PNG signature and goes on with text, so it is found and
        // recognised but cannot be decoded.
        rig.dir.Write("Title/Broken.png", "\x89PNG\r\n\x1A\n broken");
        rig.database.TitleName = "Broken";
        EXPECT_THROW(rig.Frame(rig.scene), std::runtime_error);
    }
    TTitleRig rig;
    rig.database.TitleName.clear();
    // An empty name is not an error: no file is looked for and the scene goes on.
    rig.Frame(rig.scene);
    rig.scene.Draw();
    EXPECT_EQ(rig.Pixel(10, 10), 0); // the cleared sheet: palette entry 0 is black
}

TEST(TQorTitleScene, NewGameFadesTheMusicAndHandsOverToTheField) {
    TTitleRig rig;
    rig.Open();
    const uint64_t before = rig.draw.FrameTicks();
    rig.Press(TKey::Space);
    // The scene is switched before the new game is set up, and the field fades in only after that.
    EXPECT_EQ(rig.log, (TLog{"sound decision", "fade out music 800", "stop music", "scene 0",
                             "new game", "field fade in"}));
    // The same 69 frames as when a saved game is loaded: 100 / 20 = 5 for the fade, then the two
    // silences.
    EXPECT_EQ(rig.draw.FrameTicks() - before, 5u + 48u + 16u);
    EXPECT_FALSE(rig.scene.Started());
    EXPECT_FALSE(rig.scene.Fresh());
    EXPECT_FALSE(rig.scene.CommandWindow().Exists());
}

TEST(TQorTitleScene, QuitFadesOutAndEndsTheProgram) {
    TTitleRig rig;
    rig.Open();
    rig.Press(TKey::Up); // the cursor wraps to the last command
    EXPECT_EQ(rig.scene.CommandWindow().Cursor(), 2);
    // The program ends by an exception that leaves the frame, so what is checked afterwards must
    // have been done before the throw.
    EXPECT_THROW(rig.Press(TKey::Enter), EVantorDrawAbort);
    EXPECT_EQ(rig.log, (TLog{"sound cursor", "sound decision", "fade out music 400"}));
    EXPECT_EQ(rig.draw.Board().Brightness(), 0);
}

TEST(TQorTitleScene, DecisionWaitsForTheWindowToOpen) {
    TTitleRig rig;
    rig.WriteSlot(1, Summary(3));
    rig.Frame(rig.scene);
    rig.Press(TKey::Enter); // still opening
    // Still -1, the rig's value for no switch: Enter was dropped and not kept until the window was
    // ready.
    EXPECT_EQ(rig.system.scene, -1);
    EXPECT_TRUE(rig.scene.Started());
}

TEST(TQorTitleScene, BackFromTheLoadScreenTheWindowIsAtContinueAtOnce) {
    TTitleRig rig;
    rig.WriteSlot(6, Summary(3));
    rig.Open();
    // Taken since the rig was made. It is 34 because steps of 3 reach only 99 after 33 frames. The
    // nine frames that Open runs add nothing of their own to this count.
    const uint64_t freshFrames = rig.draw.FrameTicks();
    rig.Press(TKey::Down);
    rig.Press(TKey::Enter); // continue
    ASSERT_EQ(rig.system.scene, 5);
    const uint64_t before = rig.draw.FrameTicks();
    // Continue left the board dark and the scene no longer fresh, so this frame starts the title
    // again by the short way, with the cursor still on Continue.
    rig.Frame(rig.scene); // the load screen was cancelled
    const TQorWindow& window = rig.scene.CommandWindow();
    EXPECT_TRUE(window.IsReady());
    EXPECT_EQ(window.Cursor(), 1);
    // Only the window's fade of 20 per frame; no slow fade of the picture first.
    EXPECT_EQ(rig.draw.FrameTicks() - before, 5u);
    EXPECT_EQ(freshFrames, 34u); // the fresh title faded its picture in by 3 a frame

    // A game reset makes the title fresh again.
    rig.scene.Reset();
    EXPECT_TRUE(rig.scene.Fresh());
    // The board is still bright from the frame before, so it is darkened by hand to let the fresh
    // title fade in from black.
    rig.draw.Board().SetBrightness(0);
    rig.Frame(rig.scene);
    EXPECT_FALSE(rig.scene.CommandWindow().IsReady());
    EXPECT_EQ(rig.scene.CommandWindow().Cursor(), 0);
}

TEST(TQorTitleScene, TheLogoShowsOnceAndHoldingDecisionCutsItsPauseShort) {
    // Frames of the first title with and without the logo, with the decision button up or held.
    const auto frames = [](bool logo, bool hold) {
        TTitleRig rig;
        GameGlobals().ShowLogo = logo;
        if (hold) {
            // Marks the key as held in the device itself. The input is then polled and the scene
            // updated directly, without a key list for the frame.
            rig.platform.Devices().Held.set(KeyIndex(TKey::Enter));
        }
        rig.input.Poll();
        rig.scene.Update();
        EXPECT_FALSE(GameGlobals().ShowLogo);
        return rig.draw.FrameTicks();
    };
    // Each call builds its own rig, so the three counts start from zero and their differences hold
    // only the logo's share.
    const uint64_t plain = frames(false, false);
    const uint64_t logo = frames(true, false);
    const uint64_t held = frames(true, true);
    // 10 black frames, a fade in and out by 10 each, a pause of 20 and a wait of 60.
    EXPECT_EQ(logo - plain, 10u + 10u + 20u + 60u + 10u);
    EXPECT_EQ(logo - held, 60u);

    // A title after a game reset shows no logo again in the same run.
    TTitleRig rig;
    GameGlobals().ShowLogo = true;
    rig.Frame(rig.scene);
    rig.scene.Reset();
    const uint64_t before = rig.draw.FrameTicks();
    rig.draw.Board().SetBrightness(0);
    rig.Frame(rig.scene);
    // The first frame has used up the logo flag and Reset does not raise it again, so this title
    // takes exactly as long as one without the logo.
    EXPECT_EQ(rig.draw.FrameTicks() - before, plain);
}

TEST(TQorTitleScene, TheLogoIsDrawnEvenWithTheTitleHidden) {
    TTitleRig rig;
    GameGlobals().ShowLogo = true;
    GameGlobals().ShowTitle = false;
    const uint16_t background = rig.BackgroundColour();
    bool logoSeen = false;
    // Before the command window exists only the logo can differ from the background.
    rig.draw.OnFrame = [&](uint64_t) {
        if (rig.draw.Board().Brightness() == 100 && !rig.scene.CommandWindow().Exists()) {
            const auto pixels = rig.draw.Board().Pixels();
            // The result is gathered over all frames, so a single one showing the logo is enough.
            logoSeen |= std::any_of(pixels.begin(), pixels.end(),
                                    [&](uint16_t p) { return p != background; });
        }
    };
    rig.Frame(rig.scene);
    // The callback refers to local variables that are destroyed before the rig, so it is removed
    // as soon as the frame has run.
    rig.draw.OnFrame = nullptr;
    EXPECT_TRUE(logoSeen);
    rig.scene.Draw();
    // Once the logo has gone, the plain background is back and nothing of the logo remains at this
    // spot.
    EXPECT_EQ(rig.Pixel(160, 20), background);
}
