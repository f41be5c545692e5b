/*
 * Runs the title screen from Update, which does nothing else until Start has built the screen in
 * one blocking call. Start may show the logo, scans the save slots, loads the picture and sets up
 * the command window. After that each Update passes control to the window and acts on the decision
 * button. FStarted says whether the screen stands, and FFresh separates a first showing from a
 * return after Leave, which drops the screen so that the next Update builds it again.
 */
#include "scenes/LS_Title.h"

#include "data/LD_System.h"
#include "data/LD_Vocabulary.h"
#include "engine/AssetLookup.h"
#include "engine/GameGlobals.h"
#include "engine/MultiInput.h"
#include "game/DSaveHeader.h"
#include "gfx/VantorDraw.h"
#include "scenes/LS_SaveFile.h"
#include "ui/BuiltinResources.h"
#include "ui/GR_System.h"

#include <algorithm>

namespace {

constexpr char kLogoResource[] = "LOGO1";
constexpr int kLogoHoldFrames = 20;
constexpr int kLogoWaitFrames = 60; // cut short by holding the decision button

// The values are the window's cursor rows, so their order must match the texts that Start draws at
// y 8, 24 and 40.
enum TTitleCommand { tcNewGame, tcContinue, tcQuit };

} // namespace

TQorTitleScene::TQorTitleScene(TVantorDraw& draw, TMultiInput& input, TWindowContext& windows,
                               TAssetLookup& assets, const TQorSystem& database,
                               TSceneSystemHost& system, TSaveGameHost& saves,
                               TQorSaveFileScene& saveScene)
    : TQorScene(draw, input), FWindows(windows), FAssets(assets), FDatabase(database),
      FSystem(system), FSaves(saves), FSaveScene(saveScene), FCommandWindow(windows) {}

// FContinueEnabled is left alone here because Start works it out again before the window is used.
void TQorTitleScene::Reset() {
    TQorScene::Reset();
    FStarted = false;
    FFresh = true;
    FSheet.Clear();
    FCommandWindow.Release();
}

void TQorTitleScene::Start() {
    TGameGlobals& globals = GameGlobals();
    // Set before the fades and frames below, since Draw shows nothing while it is false.
    FStarted = true;
    FSheet.SetSize(TVantorDraw::kScreenWidth, TVantorDraw::kScreenHeight);
    if (FFresh && globals.ShowLogo) {
        for (int i = 0; i < 10; ++i) {
            FrameStep();
        }
        FSheet.LoadFromMemory(BuiltinResource(kLogoResource), true);
        ShowLogo();
        // Draw also tests this flag. Clearing it keeps the logo from coming back and, with the
        // title hidden, keeps FSheet off the screen from here on.
        globals.ShowLogo = false;
    }

    FContinueEnabled = false;
    TQorgSaveHeader header;
    // The scan stops at the first slot in use. It runs on every Start, so a save made since the
    // last visit enables the command on return.
    for (int slot = 1; slot <= kSaveSlotCount && !FContinueEnabled; ++slot) {
        ReadHeader(slot, header);
        FContinueEnabled = header.InUse();
    }

    // The picture takes the logo's place in the same sheet, so it must load after ShowLogo has
    // faded out.
    FSheet.LoadFromFile(FAssets.FindAssetFile(FDatabase.TitleName, "Title", ImageExtensions()),
                        true);
    if (globals.ShowTitle) {
        FSystem.PlayTitleMusic();
    }

    const TQorVocabulary& words = FWindows.Host.Vocabulary();
    const size_t longest = std::max(
        {words.NewGameCommand.size(), words.ContinueCommand.size(), words.TitleQuitCommand.size()});
    // Six pixels per byte also fits double-byte characters, which are 12 wide. The 16 leaves 8 on
    // each side: a longest text of 10 bytes gives width 76 and x 122, centred on 160.
    const int width = 6 * static_cast<int>(longest) + 16;
    const int x = 160 - width / 2;
    // Fades in before Setup, so the picture appears first and the window then opens over it.
    if (globals.ShowTitle && FFresh) {
        FadeIn(3);
    }
    if (globals.ShowTitle) {
        FCommandWindow.Setup(x, 148, width, 64, FFresh);
    } else {
        FCommandWindow.Setup(x, 88, width, 64, false);
    }
    FCommandWindow.DrawText(8, 8, words.NewGameCommand, 0, true);
    FCommandWindow.DrawText(8, 24, words.ContinueCommand, FContinueEnabled ? 0 : 3, true);
    FCommandWindow.DrawText(8, 40, words.TitleQuitCommand, 0, true);
    FCommandWindow.SetMovable(true);
    if (!FFresh) {
        FCommandWindow.SetCursor(tcContinue); // back from the load screen
    }
    // When the shorter fade above was skipped, this one brings up the screen with the window
    // already set up.
    FadeIn(20);
}

void TQorTitleScene::ShowLogo() {
    FadeIn(10);
    FDraw.ResetTiming();
    // These frames pass without a look at the input, so the logo stays up at least this long.
    for (int i = 0; i < kLogoHoldFrames; ++i) {
        FrameStep();
    }
    for (int i = 0; i < kLogoWaitFrames; ++i) {
        FInput.Poll();
        // Tests held rather than pressed, so a button that was already down when the logo appeared
        // ends the wait too.
        if (FInput.IsHeld(TButton::Decision)) {
            break;
        }
        FrameStep();
    }
    // Drops the press that cut the logo short, so that it does not go on to choose a command.
    FInput.ClearInput();
    FadeOut(10);
}

void TQorTitleScene::Leave() {
    FadeOut(20);
    FDraw.Board().Clear();
    FDraw.Present();
    Reset();
    // Must follow Reset, which has just set it to true. Left true, a return would play the opening
    // fade and the window animation again.
    FFresh = false;
}

void TQorTitleScene::WaitFrames(int count) {
    for (int i = 0; i < count; ++i) {
        FDraw.WaitFrame();
    }
}

void TQorTitleScene::Update() {
    if (!FStarted) {
        Start();
    }
    FCommandWindow.Update();
    if (!FCommandWindow.IsReady() || !FInput.IsPressed(TButton::Decision)) {
        return;
    }
    TWindowHost& host = FWindows.Host;
    switch (FCommandWindow.Cursor()) {
    case tcNewGame:
        host.PlaySystemSound(TSystemSound::Decision);
        // The music fades while the screen goes dark and 48 more frames pass, and is stopped after
        // that.
        FSystem.FadeOutMusic(800);
        Leave();
        WaitFrames(48);
        FSystem.StopMusic();
        WaitFrames(16);
        FSystem.SetScene(kSceneField);
        FSaves.NewGame();
        FSystem.FieldFadeIn();
        break;
    case tcContinue:
        if (!FContinueEnabled) {
            host.PlaySystemSound(TSystemSound::Buzzer);
            break;
        }
        host.PlaySystemSound(TSystemSound::Decision);
        Leave();
        // The save file scene has a saving mode as well, so the mode is set before the switch.
        FSaveScene.SetSaving(false);
        FSystem.SetScene(kSceneSaveFile);
        break;
    case tcQuit:
        host.PlaySystemSound(TSystemSound::Decision);
        FSystem.FadeOutMusic(400);
        FadeOut(4);
        throw EVantorDrawAbort{}; // the program ends
    default:
        break;
    }
}

void TQorTitleScene::Draw() {
    if (!FStarted) {
        return;
    }
    TVantorBoard& board = FDraw.Board();
    const TRgb background = FWindows.Graphic.BackgroundColor();
    board.FillRectColor(TRect::Bounds(0, 0, TVantorDraw::kScreenWidth, TVantorDraw::kScreenHeight),
                        background.Red, background.Green, background.Blue);
    const TGameGlobals& globals = GameGlobals();
    // With the title hidden the logo still shows, the title picture never.
    if (globals.ShowLogo || globals.ShowTitle) {
        board.DrawSheet(0, 0, FSheet.BoundsRect(), FSheet);
    }
    FCommandWindow.Draw();
}
