/*
 * Builds the game and then drives it frame by frame. The constructor sets up the display and the
 * global settings; FormShow, reached through Prepare, loads the data and creates the objects and
 * scenes, which borrow from those made before them. VantorDrawMain then resets the game and
 * repeats update, draw and wait. The current scene is the number in FSystem->Scene, which
 * UpdateFrame reads again after each update to see whether another scene has taken over.
 */
#include "app/GameMain.h"

#include "app/BattleSceneHost.h"
#include "app/DebugSceneHost.h"
#include "app/MenuSceneHost.h"
#include "app/NameSceneHost.h"
#include "app/ShopSceneHost.h"
#include "app/StateDump.h"
#include "audio/AudioHarmony.h"
#include "audio/Harmony.h"
#include "base/Helpers.h"
#include "base/TextCodec.h"
#include "platform/Platform.h"
#include "scenes/LS_GameOver.h"
#include "scenes/LS_SaveFile.h"
#include "scenes/LS_Title.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unistd.h>

TFormQorGameMain::TFormQorGameMain(TPlatform& platform, const TCommandLine& commandLine,
                                   TAssetLookup& assets)
    : FPlatform(platform), FCommandLine(commandLine), FAssets(assets), FDraw(platform) {
    FormCreate();
}

// After a normal Run the audio has already been freed by FormCloseQuery; this call covers a game
// that was only prepared or that left Run by an exception.
TFormQorGameMain::~TFormQorGameMain() {
    HarmonyFree();
}

void TFormQorGameMain::FormCreate() {
    FDraw.SetFrameRate(60);
    FDraw.SetMaxLag(20);
    FDraw.SetScreenZoom(true);
    FDraw.SetUseMovie(true);

    TGameGlobals& g = GameGlobals();
    g.ExeFolder = FAssets.ExeFolder();
    g.BattleTestMode = FCommandLine.BattleTestMode();
    g.TestPlayMode = FCommandLine.TestPlayMode();
    // TestPlayMode is also true for "BattleTest", so both kinds of test turn the logo off.
    g.ShowLogo = !g.TestPlayMode;
    g.ShowTitle = FCommandLine.ShowTitle();
    FDraw.SetScreenMode(FCommandLine.StartInWindow() ? TScreenMode::smWindow
                                                     : TScreenMode::smFullScreen);
    // access returns 0 when the folder can be written; any failure, a missing folder included,
    // counts as read-only.
    g.ExeReadOnly = access(g.ExeFolder.c_str(), W_OK) != 0;
    FDraw.Initialize();

    // The folder ends in a slash, which is dropped first so that the last part can be found:
    // "/games/Demo/" becomes "/games/Demo" and gives "Demo".
    std::string folder = g.ExeFolder.substr(0, g.ExeFolder.size() - 1);
    g.GameFolderName = folder.substr(folder.find_last_of('/') + 1);
    g.SaveFolder = g.ExeReadOnly ? UserDataFolder() + g.GameFolderName + "/" : g.ExeFolder;

    // The title stays in the encoding of the INI file; only the copy for the platform is converted
    // to UTF-8.
    FGameTitle =
        ReadIniValue(FAssets.GameFile("ORV_RT.ini"), "ORV_RT", "GameTitle").value_or("Untitled");
    FPlatform.SetTitle(Cp949ToUtf8(FGameTitle));
}

// The order matters: the system needs the database, the windows need the system and the input, and
// the game objects need all of them. Moving a step up would dereference a pointer that is still
// null.
void TFormQorGameMain::FormShow() {
    FDraw.Present();
    // A device that cannot open leaves the game silent, never stopped.
    HarmonyCreate(FPlatform);
    HarmonySetSoundFont(ReadIniValue(UserSettingsFile(), "ORVSTUDIO", "SoundFont").value_or(""));
    HarmonyOpenMidi();
    HarmonyOpenWave();
    // Without a seed from the command line each run gets its own. The process id is added so that
    // two programs started in the same millisecond still differ.
    if (!FCommandLine.Seed) {
        SetRandomSeed(FPlatform.Milliseconds() * 2654435761u + static_cast<uint32_t>(getpid()));
    }
    FInput = std::make_unique<TMultiInput>(FDraw);
    FMapTree = std::make_unique<TQorMapTree>();
    FMap = std::make_unique<TQorMap>();
    FMapTree->LoadFromFile(FAssets.GameFile(kMapTreeFileName));
    FDataBase = std::make_unique<TQorDataBase>();
    FDataBase->LoadFromFile(FAssets.GameFile("ORV_RT.ldb"));
    FSystem = std::make_unique<TQorgSystem>(*FDataBase, FAssets, FDraw, FAudio);
    FWindows = std::make_unique<TWindowContext>(
        TWindowContext{FSystem->SystemGraphic(), *FInput, FDraw.Board(), FSystem->WindowHost()});
    const bool testPlay = GameGlobals().TestPlayMode;
    FillHooks();
    FObjects = std::make_unique<TGameObjects>(FDraw, *FDataBase, *FMapTree, *FMap, FAssets,
                                              *FSystem, *FInput, *FWindows, FHooks, testPlay);
    // The system is created before the party exists, so it asks for the gold through a callback
    // instead of holding the party.
    FSystem->SetGoldSource([this] { return FObjects->PartyInfo().Gold(); });
    auto field = std::make_unique<TQorFieldScene>(FObjects->FieldContext(FDraw, FAssets, testPlay));
    // Taken before the pointer is moved into FScenes. The move changes the owner but not the
    // address, so this reference stays good for the lambdas below.
    TQorFieldScene& fieldScene = *field;
    FObjects->AttachField(&fieldScene);
    if (TAudioHarmony* harmony = HarmonyInstance()) {
        FObjects->AttachMixer(&harmony->Mixer());
    }
    FScenes[kSceneField] = std::move(field);
    // The clock is handed over here, so one given to SetSaveClock after FormShow no longer reaches
    // the game objects.
    FObjects->SetSaveClock(FSaveClock);
    FSceneHost = std::make_unique<TGameSceneHost>(
        *FSystem, FObjects->SaveData(),
        TGameSceneHost::TField{.NewGame =
                                   [this, &fieldScene] {
                                       FObjects->Reset();
                                       FObjects->EnterStartMap(fieldScene);
                                   },
                               .RefreshEvents = [this] { FObjects->Events().RefreshAll(); },
                               .FadeIn = [&fieldScene] { fieldScene.FadeIn(3); },
                               .TrySlot = [this](int slot) { return SlotLoads(slot); }});
    auto saveScene = std::make_unique<TQorSaveFileScene>(FDraw, *FInput, *FWindows, FAssets,
                                                         *FSceneHost, *FSceneHost);
    FObjects->AttachSaveScene(saveScene.get());
    // The title scene borrows the save scene, so it is built while saveScene still owns it; after
    // the move below, *saveScene would dereference null.
    FScenes[kSceneTitle] =
        std::make_unique<TQorTitleScene>(FDraw, *FInput, *FWindows, FAssets, FDataBase->System(),
                                         *FSceneHost, *FSceneHost, *saveScene);
    FScenes[kSceneSaveFile] = std::move(saveScene);
    FScenes[kSceneGameOver] =
        std::make_unique<TQorGameOverScene>(FDraw, *FInput, FAssets, FDataBase->System());
    InstallMenuScene(*this);
    InstallBattleScene(*this);
    InstallShopScene(*this);
    InstallNameScene(*this);
    InstallDebugScene(*this);
    // Set last, so that a FormShow that throws halfway does not count as done.
    FShown = true;
}

bool TFormQorGameMain::SlotLoads(int slot) {
    // A game of its own, built as FormShow builds the real one: a file that fails halfway
    // leaves the title or the running game exactly as it was.
    const bool testPlay = GameGlobals().TestPlayMode;
    TQorMap mapFile;
    TQorgSystem system(*FDataBase, FAssets, FDraw, FAudio);
    TWindowContext windows{system.SystemGraphic(), *FInput, FDraw.Board(), system.WindowHost()};
    // Nothing of the trial reaches the running game's messages or events; faces are found alike.
    TQorgHooks quiet;
    quiet.FindFaceFile = FHooks.FindFaceFile;
    // Declared after everything it borrows and before the field scene that borrows from it; the
    // locals are destroyed in reverse, so no borrower outlives its source.
    TGameObjects objects(FDraw, *FDataBase, *FMapTree, mapFile, FAssets, system, *FInput, windows,
                         quiet, testPlay);
    TQorFieldScene field(objects.FieldContext(FDraw, FAssets, testPlay));
    objects.AttachField(&field);
    try {
        objects.Reset();
        return objects.SaveData().LoadSlot(slot);
    } catch (const std::exception&) {
        return false; // damaged: the scene sounds the buzzer
    }
}

void TFormQorGameMain::FillHooks() {
    // The actors and the party reach the rest of the game through these; they are called only
    // once the game objects exist.
    FHooks.AddMessageLine = [this](std::string_view line) {
        FObjects->MessagePool().Push(std::string(line));
    };
    // A count of 1 is not enough: entry 0 is the one the escape test below reads. Riding a vehicle
    // rules out both.
    FHooks.TeleportUsable = [this] {
        return FSystem->TeleportAllowed && FObjects->Teleport().Count() > 1 &&
               !FObjects->Party().Vehicle();
    };
    FHooks.EscapeUsable = [this] {
        return FSystem->EscapeAllowed && FObjects->Teleport().Find(0).FMapId != 0 &&
               !FObjects->Party().Vehicle();
    };
    FHooks.RefreshMapEvents = [this] { FObjects->Events().RefreshAll(); };
    FHooks.StepDamageFlash = [this] { FObjects->Screen().SetFlash(31, 10, 10, 20, 6, 0); };
    FHooks.FindFaceFile = [this](std::string_view name) {
        return FAssets.FindAssetFile(std::string(name), "FaceSet", ImageExtensions());
    };
}

void TFormQorGameMain::FormCloseQuery() {
    // Twice, once for each buffer of a flipping display.
    for (int i = 0; i < 2; ++i) {
        FDraw.Board().Clear();
        FDraw.Present();
    }
    HarmonyFree();
}

// The scene that was in the slot is destroyed, so pointers to it end here. A number outside the
// table throws std::out_of_range.
void TFormQorGameMain::SetScene(int number, std::unique_ptr<TQorScene> scene) {
    FScenes.at(number) = std::move(scene);
}

void TFormQorGameMain::ResetGame() {
    HarmonyStopMusic();
    HarmonyStopSounds();
    TVantorBoard& board = FDraw.Board();
    board.Clear();
    board.SetBrightness(0);
    // Black is shown before the objects are reset, so the old picture does not stay up during the
    // reset and the waits below.
    FDraw.Present();
    FObjects->Reset();
    // Both ends are included, and slots without a scene are skipped.
    for (int s = kSceneField; s <= kSceneGameOver; ++s) {
        if (FScenes[s]) {
            FScenes[s]->Reset();
        }
    }
    // Holding F12 keeps the screen black until it is released.
    while (FDraw.KeyHeld(TKey::F12)) {
        FDraw.WaitFrame();
    }
    // At the 60 frames a second set in FormCreate, 20 frames are about a third of a second.
    for (int i = 0; i < 20; ++i) {
        FDraw.WaitFrame();
    }
    if (GameGlobals().BattleTestMode) {
        SetupBattleTest();
    } else {
        FSystem->Scene = kSceneTitle;
    }
}

void TFormQorGameMain::SetupBattleTest() {
    FSystem->Scene = kSceneBattle;
    const auto troop = ParseInteger(FCommandLine.Arg(4));
    const auto formation = ParseInteger(FCommandLine.Arg(5));
    const auto condition = ParseInteger(FCommandLine.Arg(6));
    const auto terrain = ParseInteger(FCommandLine.Arg(7));
    // The test is for a value, not for a nonzero one: "BattleTest HideTitle Window 3 0 1 5" gives
    // troop 3, formation 0, condition 1 and terrain 5. One argument that is missing or not an
    // integer rejects the whole set, and FBattleTest stays as it was.
    if (!troop || !formation || !condition || !terrain) {
        throw std::runtime_error(kMsgInvalidTroop);
    }
    FBattleTest = {*troop, *formation, *condition, *terrain};
}

namespace {
constexpr char kAssertGameMain[] = "GameMain";
} // namespace

void TFormQorGameMain::UpdateScene(int number) {
    // Every scene number has its scene from the first frame on; anything else is a broken
    // invariant, not a state of the game.
    if (number < 0 || number >= kSceneCount || !FScenes[number]) {
        throw std::logic_error(kAssertGameMain);
    }
    FScenes[number]->Update();
}

void TFormQorGameMain::UpdateFrame() {
    // A scene handed to in this frame runs at once, but no scene runs twice in one frame: two
    // scenes that hand back and forth (a key that is still held) wait for the next frame.
    std::array<bool, kSceneCount> ran{};
    uint8_t scene;
    do {
        scene = FSystem->Scene;
        // A number outside the table is not marked, since that would write past the array;
        // UpdateScene then throws for it.
        if (scene < kSceneCount) {
            // If scene A hands to B and B hands back to A, A is already marked and the loop stops.
            // FSystem->Scene stays at A, which runs first in the next frame.
            if (ran[scene]) {
                break;
            }
            ran[scene] = true;
        }
        // Counts scene updates, not screen frames: a frame in which one scene hands over to
        // another adds 2. The input is polled again for the second scene as well.
        ++FSystem->FrameCount;
        FInput->Poll();
        UpdateScene(scene);
    } while (FSystem->Scene != scene); // the next scene runs in the same frame period
}

void TFormQorGameMain::VantorDrawMain() {
    ResetGame();
    // Outside a battle test the condition stays true, so the loop is left only by an exception.
    while (!GameGlobals().BattleTestMode || FSystem->Scene == kSceneBattle) {
        UpdateFrame();
        const uint8_t scene = FSystem->Scene;
        // The frame in which the message window finishes closing is always shown.
        auto* field = static_cast<TQorFieldScene*>(FScenes[kSceneField].get());
        const bool forced = scene == kSceneField && field && field->ForceDraw();
        // When the game runs late, drawing is skipped but the updates go on, so game time catches
        // up. With a maximum lag of 20, a frame is drawn while the lag is below 10.
        if (FDraw.GetLag() < FDraw.MaxLag() / 2 || forced) {
            if (scene < kSceneCount && FScenes[scene]) {
                FScenes[scene]->Draw();
            }
            FDraw.Present();
        }
        FDraw.WaitFrame();
    }
    throw EVantorDrawAbort{}; // a battle test ends with its battle
}

void TFormQorGameMain::Prepare() {
    if (!FShown) {
        FormShow();
    }
}

// Preparing happens inside the callback, so a failure while loading leaves by the same path as one
// in the frame loop.
int TFormQorGameMain::Run() {
    int code = FDraw.Run(
        [this] {
            Prepare();
            VantorDrawMain();
        },
        FGameTitle);
    FormCloseQuery();
    return code;
}

// Before FormShow has run both pointers are null and are handed on as such.
void TFormQorGameMain::DumpState(const std::string& path) {
    WriteStateDump(path, FDraw, FSystem.get(), FObjects.get(), FScenes);
}
