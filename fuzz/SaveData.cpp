// A whole save file is read into every run-time object of a running game when a slot is loaded.
// The game is a small one written into a temporary folder once; every input is loaded into it.

#include "app/CommandLine.h"
#include "app/GameMain.h"
#include "app/GameObjects.h"
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "game/DSaveData.h"
#include "game/LGD_Event.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_System.h"
#include "platform/headless/HeadlessPlatform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// The wait alone is not the whole script: a default-constructed line follows it as the closing
// entry. The common event and both map events below use this script.
TQorEventScriptList WaitScript() {
    TQorEventScriptList script;
    script.Add(
        TQorEventScriptLine{.Code = ScriptCode::kWait, .Indent = 0, .Text = {}, .Params = {5}});
    script.Add(TQorEventScriptLine{});
    return script;
}

// The constructor writes the data files first and only then builds the game that reads them. Game
// is built from Platform, Line and Assets, and Save from Game's objects, so the fields are
// declared in that order.
struct TFuzzGame {
    TFuzzGame() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orv-fuzz-save-XXXXXX").string();
        // mkdtemp replaces the X characters inside pattern itself, which is why the string must be
        // writable. The slash is added because file names are appended straight to Folder.
        Folder = std::string(mkdtemp(pattern.data())) + "/";
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before the game opens it.
        std::ofstream(Folder + "ORV_RT.ini") << "[ORV_RT]\nFullPackageFlag=1\nGameTitle=Fuzz\n";
        TQorDataBase dataBase;
        dataBase.Players().Fill(2);
        dataBase.System().PartyActors = {1};
        dataBase.System().PartyCount = 1;
        dataBase.Items().Fill(4);
        dataBase.Skills().Fill(4);
        dataBase.Statuses().Fill(2);
        dataBase.CommonEvents().Clear();
        TQorCommonEventItem& common = dataBase.CommonEvents().AddNext();
        common.Trigger = TQorCommonEventItem::kTriggerParallel;
        common.Script = WaitScript();
        dataBase.SaveToFile(Folder + "ORV_RT.ldb");
        TQorMapTree tree;
        tree.FindOrAdd(0);
        tree.FindOrAdd(1).ParentId = 0;
        tree.TreeOrder = {0, 1};
        tree.StartPosition.PartyMapId = 1;
        tree.StartPosition.PartyX = 3;
        tree.StartPosition.PartyY = 3;
        tree.SaveToFile(Folder + kMapTreeFileName);
        TQorMap map;
        // The ids double as X positions, 1 and 2, which keeps both events off the party's start
        // column 3.
        for (int id = 1; id <= 2; ++id) {
            TQorEventItem& event = map.Events.FindOrAdd(id);
            event.X = id;
            event.Pages.FindOrAdd(1).Trigger = kTriggerParallel;
            event.Pages.FindOrAdd(1).Script = WaitScript();
        }
        // Number 1 must match the tree entry and PartyMapId above, or the start map would not be
        // this one.
        map.SaveToFile(Folder + TQorMap::MapFileName(1));

        Assets = std::make_unique<TAssetLookup>(Folder, std::nullopt);
        Game = std::make_unique<TFormQorGameMain>(Platform, Line, *Assets);
        Game->Prepare();
        Game->Objects().Reset();
        Game->Objects().EnterStartMap(Game->FieldScene());
        // A fixed clock value keeps the time of day out of the results.
        Save = std::make_unique<TQorgSaveData>(
            Game->Objects().SaveObjects(), [] { return 45000.5; }, GameGlobals());
    }
    // Save and Game go before their folder does. The error_code overload reports a failed removal
    // there instead of throwing out of the destructor.
    ~TFuzzGame() {
        Save.reset();
        Game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(Folder, ignored);
    }

    std::string Folder;
    THeadlessPlatform Platform;
    TCommandLine Line;
    std::unique_ptr<TAssetLookup> Assets;
    std::unique_ptr<TFormQorGameMain> Game;
    std::unique_ptr<TQorgSaveData> Save;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first call and kept, so each input is loaded over the state earlier ones left.
    // It stands outside the try, so a failed setup is not mistaken for a refused file.
    static TFuzzGame game;
    try {
        game.Save->LoadFromBytes({data, size}, "fuzz");
        // What was loaded must also be written again.
        game.Save->SaveToBytes();
    } catch (const std::exception&) {
        // A refused file is a correct outcome.
    }
    return 0;
}
