#pragma once

#include "app/CommandLine.h"
#include "app/GameObjects.h"
#include "app/GameSceneHost.h"
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "engine/GameGlobals.h"
#include "engine/GameScenes.h"
#include "engine/MultiInput.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "ui/GameWindows.h"

#include <array>
#include <memory>
#include <string>

class TPlatform;

// The troop, formation, condition and terrain a battle test names on the command line.
struct TBattleTestArgs {
    int32_t Troop = 0, Formation = 0, Condition = 0, Terrain = 0;
};

// The main window: creates every long-lived object in a fixed order, resets the game and runs
// the frame loop over the scenes.
class TFormQorGameMain {
public:
    TFormQorGameMain(TPlatform& platform, const TCommandLine& commandLine, TAssetLookup& assets);
    ~TFormQorGameMain();

    // Shows the window, creates the game objects and runs until the program ends.
    // Returns the exit code.
    int Run();
    // Loads the game and creates its objects and scenes without running the loop; Run does it
    // first when it has not been done.
    void Prepare();

    void ResetGame();
    void SetupBattleTest();
    void VantorDrawMain();
    // Whether a save slot loads, tried into a game of its own (the running one is untouched).
    bool SlotLoads(int slot);
    // Writes the state summary of unattended runs as JSON.
    void DumpState(const std::string& path);

    TVantorDraw& Draw() { return FDraw; }
    TMultiInput& Input() { return *FInput; }
    TQorgSystem& System() { return *FSystem; }
    TGameObjects& Objects() { return *FObjects; }
    TQorDataBase& DataBase() { return *FDataBase; }
    TQorMapTree& MapTree() { return *FMapTree; }
    TQorMap& Map() { return *FMap; }
    TAssetLookup& Assets() { return FAssets; }
    const std::string& GameTitle() const { return FGameTitle; }
    // The local time for save summaries; before Run or Prepare.
    void SetSaveClock(TSaveClock clock) { FSaveClock = std::move(clock); }
    TQorScene* Scene(int number) { return FScenes[number].get(); }
    TQorFieldScene& FieldScene() { return static_cast<TQorFieldScene&>(*FScenes[kSceneField]); }
    // One pass of the frame loop's update over the current scene and those it switches to.
    void UpdateFrame();
    void SetScene(int number, std::unique_ptr<TQorScene> scene);
    // Filled by SetupBattleTest.
    const TBattleTestArgs& BattleTestArgs() const { return FBattleTest; }
    TWindowContext& Windows() { return *FWindows; }
    TGameSceneHost& SceneHost() { return *FSceneHost; }

private:
    void FormCreate();
    void FormShow();
    void FormCloseQuery();
    void FillHooks();
    void UpdateScene(int number);

    TPlatform& FPlatform;
    const TCommandLine& FCommandLine;
    TAssetLookup& FAssets;
    TVantorDraw FDraw;
    std::unique_ptr<TMultiInput> FInput;
    std::unique_ptr<TQorMapTree> FMapTree;
    std::unique_ptr<TQorMap> FMap;
    std::unique_ptr<TQorDataBase> FDataBase;
    THarmonyAudio FAudio;
    std::unique_ptr<TQorgSystem> FSystem;
    TQorgHooks FHooks;
    std::unique_ptr<TWindowContext> FWindows;
    std::unique_ptr<TGameObjects> FObjects;
    std::unique_ptr<TGameSceneHost> FSceneHost;
    std::array<std::unique_ptr<TQorScene>, kSceneCount> FScenes;
    std::string FGameTitle;
    TSaveClock FSaveClock;
    bool FShown = false;
    TBattleTestArgs FBattleTest;
};
