#pragma once

// A whole game run headless for the event command tests: a game folder written by our own
// writers (a database the test may fill, maps 1 and 2 of 20 x 15 tiles), the main window with
// every run-time object and scene, and scripts run through the main interpreter on the field.

#include "app/CommandLine.h"
#include "app/GameMain.h"
#include "data/DataBaseObj.h"
#include "data/LD_Event.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "game/LGD_System.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/Bmp8.h"
#include "support/TempDir.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace commandrig {

inline TQorEventScriptLine Line(int32_t code, std::vector<int32_t> params = {},
                                std::string text = {}, int32_t indent = 0) {
    return TQorEventScriptLine{
        .Code = code, .Indent = indent, .Text = std::move(text), .Params = std::move(params)};
}

// The lines with the end line (code 0) appended.
inline TQorEventScriptList Script(const std::vector<TQorEventScriptLine>& lines) {
    TQorEventScriptList script;
    for (const TQorEventScriptLine& line : lines) {
        script.Add(line);
    }
    script.Add(TQorEventScriptLine{});
    return script;
}

struct TRigSetup {
    // Changes the database before it is written.
    std::function<void(TQorDataBase&)> DataBase;
    // Changes map 1 or 2 before it is written (events, size, music).
    std::function<void(TQorMap&, int mapId)> Map;
    int StartX = 5, StartY = 5;
    bool TestPlay = false;
};

class TCommandRig {
public:
    explicit TCommandRig(const TRigSetup& setup = {}) {
        const std::string folder = FDir.Str() + "game/";
        FDir.Write("game/ORV_RT.ini", "[ORV_RT]\nFullPackageFlag=1\nGameTitle=Rig\n");
        TQorDataBase dataBase;
        if (setup.DataBase) {
            setup.DataBase(dataBase);
        }
        dataBase.SaveToFile(folder + "ORV_RT.ldb");
        // Members load their faces when they join: every face an actor names exists.
        for (int i = 0; i < dataBase.Players().Count(); ++i) {
            const std::string& face = dataBase.Players().ItemAt(i)->FaceName;
            if (!face.empty()) {
                FDir.Write("game/FaceSet/" + face + ".bmp", Bmp8(192, 192, uint8_t{1}));
            }
        }
        TQorMapTree tree;
        tree.FindOrAdd(0);
        tree.FindOrAdd(1).ParentId = 0;
        tree.FindOrAdd(2).ParentId = 0;
        tree.TreeOrder = {0, 1, 2};
        tree.StartPosition.PartyMapId = 1;
        tree.StartPosition.PartyX = setup.StartX;
        tree.StartPosition.PartyY = setup.StartY;
        tree.SaveToFile(folder + kMapTreeFileName);
        for (int id = 1; id <= 2; ++id) {
            TQorMap map;
            if (setup.Map) {
                setup.Map(map, id);
            }
            map.SaveToFile(folder + TQorMap::MapFileName(id));
        }
        if (setup.TestPlay) {
            FLine.Positional = {"TestPlay"};
        }
        FAssets = std::make_unique<TAssetLookup>(folder, std::nullopt);
        FGame = std::make_unique<TFormQorGameMain>(FPlatform, FLine, *FAssets);
        FGame->Prepare();
        NewGame();
    }

    TFormQorGameMain& Game() { return *FGame; }
    TGameObjects& Objects() { return FGame->Objects(); }
    TQorgSystem& System() { return FGame->System(); }
    TQorDataBase& DataBase() { return FGame->DataBase(); }
    TQorFieldScene& Field() { return FGame->FieldScene(); }
    TQorgScripter& Scripter() { return Objects().Scripter(); }
    TCommandWorld& World() { return Objects().CommandWorld(); }
    THeadlessPlatform& Platform() { return FPlatform; }
    const TTempDir& Dir() const { return FDir; }
    std::string GameFolder() const { return FDir.Str() + "game/"; }

    // The new-game state with the party on map 1 and the field as the scene.
    void NewGame() {
        Objects().Reset();
        Objects().EnterStartMap(Field());
        System().Scene = kSceneField;
    }

    // A scene that stands still in place of the real one, for tests of what a command hands
    // over to that scene rather than of the scene itself.
    void StandInForScene(int number) {
        class TStandIn final : public TQorScene {
        public:
            using TQorScene::TQorScene;
            void Update() override {}
            void Draw() override {}
        };
        FGame->SetScene(number, std::make_unique<TStandIn>(FGame->Draw(), FGame->Input()));
    }

    // Starts the lines (an end line is appended) in the main interpreter as a common event's
    // script and runs frames of the game.
    void Run(const std::vector<TQorEventScriptLine>& lines, int frames = 1) {
        Start(lines);
        Frames(frames);
    }
    // Only starts them: Scripter().Step() then runs a line without the frame loop around it.
    void Start(const std::vector<TQorEventScriptLine>& lines) {
        FScript = Script(lines);
        Scripter().Start(0, FScript);
    }

    // Frames of the game: input, the current scene's update, the frame wait.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            FGame->UpdateFrame();
            FGame->Draw().WaitFrame();
        }
    }

    // Holds a key over the next frames; Release lets it go.
    void Hold(TKey key) {
        FPlatform.Devices().Held.set(static_cast<size_t>(key));
        FPlatform.Devices().PressedSince.set(static_cast<size_t>(key));
    }
    void Release(TKey key) { FPlatform.Devices().Held.reset(static_cast<size_t>(key)); }
    // Presses and releases a key over one frame each.
    void Tap(TKey key) {
        Hold(key);
        Frames(1);
        Release(key);
        Frames(1);
    }

private:
    TGameGlobals FSavedGlobals = GameGlobals(); // the main window writes the run's globals
    struct TRestore {
        TGameGlobals& Saved;
        ~TRestore() { GameGlobals() = Saved; }
    } FRestore{FSavedGlobals};
    TTempDir FDir;
    THeadlessPlatform FPlatform;
    TCommandLine FLine;
    std::unique_ptr<TAssetLookup> FAssets;
    std::unique_ptr<TFormQorGameMain> FGame;
    TQorEventScriptList FScript;
};

} // namespace commandrig
