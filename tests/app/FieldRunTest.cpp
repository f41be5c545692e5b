// End to end: the player binary walks a generated game's map headless.

#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "support/Bmp8.h"
#include "support/PlayerProgram.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

constexpr int kGrass = 5000;    // open
constexpr int kWall = 5001;     // closed from every side
constexpr int kLowerIndex = 18; // array index of the first lower chip
constexpr int kUpperBlank = 10000;

std::unique_ptr<TQorMap> GrassMap() {
    auto map = std::make_unique<TQorMap>();
    map->Resize(20, 15);
    for (int y = 0; y < 15; ++y) {
        for (int x = 0; x < 20; ++x) {
            map->LowerLayer.SetTile(x, y, kGrass);
            map->UpperLayer.SetTile(x, y, kUpperBlank);
        }
    }
    return map;
}

// Map 1: a wall down column 6 and, at (5, 7), a tile that sends whoever steps on it to (3, 3)
// of map 2. The party starts at (4, 5).
std::string WriteWalledGame(const TTempDir& dir) {
    dir.Write("game/ORV_RT.ini", "[ORV_RT]\nFullPackageFlag=1\nGameTitle=Walls\n");
    dir.Write("game/ChipSet/tiles.bmp", Bmp8(480, 256, std::vector<uint8_t>(480 * 256, 1)));
    const std::string folder = dir.Str() + "game/";
    TQorDataBase database;
    TQorChipSetItem& chips = database.ChipSets().FindOrAdd(1);
    chips.FileName = "tiles";
    chips.LowerPassability[kLowerIndex + 1] = 0;
    database.SaveToFile(folder + "ORV_RT.ldb");

    TQorMapTree tree;
    tree.FindOrAdd(0);
    for (int id : {1, 2}) {
        tree.FindOrAdd(id).ParentId = 0;
        tree.FindOrAdd(id).EncounterSteps = 0;
    }
    tree.TreeOrder = {0, 1, 2};
    tree.StartPosition.PartyMapId = 1;
    tree.StartPosition.PartyX = 4;
    tree.StartPosition.PartyY = 5;
    tree.SaveToFile(folder + kMapTreeFileName);

    const std::unique_ptr<TQorMap> first = GrassMap();
    for (int y = 0; y < 15; ++y) {
        first->LowerLayer.SetTile(6, y, kWall);
    }
    TQorEventItem& door = first->Events.FindOrAdd(1);
    door.X = 5;
    door.Y = 7;
    TQorEventPageItem& page = door.Pages.FindOrAdd(1);
    page.Trigger = 1;    // touched by the party
    page.Layer = 0;      // below the party, so it is stepped on
    page.Script.Clear(); // a new page holds the end line alone
    page.Script.Add({.Code = 10810, .Params = {2, 3, 3}});
    page.Script.Add({});
    first->SaveToFile(folder + TQorMap::MapFileName(1));
    GrassMap()->SaveToFile(folder + TQorMap::MapFileName(2));
    return folder;
}

TEST(FieldRun, WalksIntoAWallAndThroughATransferToTheOtherMap) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteWalledGame(dir);
    // Decision until the title's new game takes it; then three steps' worth of holding right
    // (the wall stops the party after one) and two steps down onto the transfer tile.
    std::string keys;
    for (int frame = 200; frame <= 500; frame += 20) {
        keys += std::to_string(frame) + " Decision\n";
    }
    keys += "560-610 Right\n650-690 Down\n";
    dir.Write("keys.txt", keys);
    const std::string dump = dir.Str() + "state.json";
    const auto result = RunPlayer({"--headless", "--game", game, "--frames", "900", "--seed", "1",
                                   "--input", dir.Str() + "keys.txt", "--dump-state", dump});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    const auto state = nlohmann::json::parse(ReadFile(dump));
    EXPECT_EQ(state["scene"], 0);
    EXPECT_EQ(state["map_id"], 2) << "the wall kept the party on column 5, above the transfer";
    EXPECT_EQ(state["party"]["x"], 3);
    EXPECT_EQ(state["party"]["y"], 3);
}

} // namespace
