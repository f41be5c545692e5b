// End to end: the player binary walks a generated game's map headless.

#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "data/LD_Vocabulary.h"
#include "game/CommandRig.h"
#include "game/DSaveData.h"
#include "game/LGD_Party.h"
#include "support/Bmp8.h"
#include "support/PlayerProgram.h"
#include "support/TempDir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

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

// Maps 1 .. maps under the game, without encounters; the party starts on map 1 at (x, y).
void WriteTree(const std::string& folder, int maps, int x, int y) {
    TQorMapTree tree;
    tree.FindOrAdd(0);
    tree.TreeOrder = {0};
    for (int id = 1; id <= maps; ++id) {
        tree.FindOrAdd(id).ParentId = 0;
        tree.FindOrAdd(id).EncounterSteps = 0;
        tree.TreeOrder.push_back(id);
    }
    tree.StartPosition.PartyMapId = 1;
    tree.StartPosition.PartyX = x;
    tree.StartPosition.PartyY = y;
    tree.SaveToFile(folder + kMapTreeFileName);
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

    WriteTree(folder, 2, 4, 5);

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

// A 20 x 15 grass map 1 whose event 1 runs the script at once (autorun); the party starts at
// (10, 7), event 2 stands at (3, 3). The event erases itself at the end of its script.
std::string WriteScriptGame(const TTempDir& dir, const std::vector<TQorEventScriptLine>& lines,
                            const std::function<void(TQorDataBase&)>& fill = {}) {
    dir.Write("game/ORV_RT.ini", "[ORV_RT]\nFullPackageFlag=1\nGameTitle=Script\n");
    dir.Write("game/ChipSet/tiles.bmp", Bmp8(480, 256, std::vector<uint8_t>(480 * 256, 1)));
    const std::string folder = dir.Str() + "game/";
    TQorDataBase database;
    database.ChipSets().FindOrAdd(1).FileName = "tiles";
    database.Switches().Fill(10);
    database.Variables().Fill(10);
    if (fill) {
        fill(database);
    }
    database.SaveToFile(folder + "ORV_RT.ldb");
    WriteTree(folder, 1, 10, 7);
    const std::unique_ptr<TQorMap> map = GrassMap();
    TQorEventItem& runner = map->Events.FindOrAdd(1);
    runner.X = runner.Y = 1;
    TQorEventPageItem& page = runner.Pages.FindOrAdd(1);
    page.Trigger = 3; // autorun
    page.Script.Clear();
    for (const TQorEventScriptLine& line : lines) {
        page.Script.Add(line);
    }
    page.Script.Add({.Code = 12320}); // erase event: run once
    page.Script.Add({});
    TQorEventItem& walker = map->Events.FindOrAdd(2);
    walker.X = walker.Y = 3;
    map->SaveToFile(folder + TQorMap::MapFileName(1));
    return folder;
}

nlohmann::json RunScriptGame(const TTempDir& dir, const std::string& game, const std::string& keys,
                             int frames) {
    dir.Write("keys.txt", keys);
    const std::string dump = dir.Str() + "state.json";
    const auto result =
        RunPlayer({"--headless", "--game", game, "--frames", std::to_string(frames), "--seed", "1",
                   "--input", dir.Str() + "keys.txt", "--dump-state", dump, "TestPlay"});
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    return result.ExitCode == 0 ? nlohmann::json::parse(ReadFile(dump)) : nlohmann::json{};
}

// Decision every 20 frames until the title's new game has surely taken it.
constexpr char kNewGameKeys[] = "60 Decision\n80 Decision\n100 Decision\n120 Decision\n";

TEST(FieldRun, WaitingForAllMovesIsNotHeldUpByARepeatingRoute) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteScriptGame(
        dir, {
                 // Event 2 turns on the spot for good; the party takes one step down.
                 {.Code = 11330, .Params = {2, 8, 1, 0, 15, 12}},
                 {.Code = 11330, .Params = {10001, 8, 0, 0, 2}},
                 {.Code = 11340},
                 {.Code = 10210, .Params = {0, 1, 0, 0}}, // switch 1 on
             });
    const auto state = RunScriptGame(dir, game, kNewGameKeys, 400);
    EXPECT_EQ(state["scene"], 0);
    EXPECT_EQ(state["party"]["y"], 8);
    EXPECT_TRUE(state["switches"][0]) << "the wait ended";
}

TEST(FieldRun, AResetWithTheInnsQuestionOpenLeavesNothingOfItBehind) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteScriptGame(
        dir,
        {
            {.Code = 10730, .Params = {1, 10}}, // the inn, 10 gold a night; the party has none
            {.Code = 20730},
            {.Code = 10210, .Indent = 1, .Params = {0, 1, 0, 0}},
            {.Code = 20731},
            {.Code = 10210, .Indent = 1, .Params = {0, 2, 0, 0}},
        },
        [](TQorDataBase& db) {
            db.Vocabulary().Inns[1] = {.Greeting = "Hello",
                                       .PriceText = " a night",
                                       .QuestionText = "Stay?",
                                       .StayCommand = "Yes",
                                       .CancelCommand = "No"};
        });
    // A new game and its question; F12 while it is open; a second new game, whose question is
    // left with the cancel key.
    const std::string keys = std::string(kNewGameKeys) + "250-252 F12\n" +
                             "330 Decision\n350 Decision\n370 Decision\n390 Decision\n" +
                             "520 Cancel\n";
    const auto state = RunScriptGame(dir, game, keys, 640);
    EXPECT_EQ(state["scene"], 0);
    EXPECT_FALSE(state["switches"][0]);
    EXPECT_TRUE(state["switches"][1]) << "the second game's inn was left";
    EXPECT_EQ(state["gold"], 0);
}

// Continue on the title, then the newest slot on the load list.
constexpr char kContinueKeys[] = "120-121 Down\n150 Decision\n250 Decision\n";

// Writes slot 1 of the command rig's game from its objects as they are; edit may damage it.
void WriteSlot(commandrig::TCommandRig& rig,
               const std::function<void(std::vector<uint8_t>&)>& edit = {}) {
    TQorgSaveData& save = rig.Objects().SaveData();
    rig.Objects().SetSaveClock([] { return 45000.5; }); // a summary in use
    std::vector<uint8_t> bytes = save.SaveToBytes();
    if (edit) {
        edit(bytes);
    }
    std::ofstream(rig.GameFolder() + "Save01.lsd", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(FieldRun, ASaveWithThePartyFarOffTheMapLoadsWithThePartyOnIt) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    commandrig::TCommandRig rig;
    rig.Objects().Party().SetPosition(1, 2000000000, -2000000000);
    rig.Objects().Party().SetPanX(2147483000);
    WriteSlot(rig);
    const auto state = RunScriptGame(rig.Dir(), rig.GameFolder(),
                                     std::string(kContinueKeys) + "400-440 Left\n", 520);
    EXPECT_EQ(state["scene"], 0);
    EXPECT_EQ(state["map_id"], 1);
    EXPECT_EQ(state["party"]["y"], 0);
    EXPECT_GE(state["party"]["x"], 0);
    EXPECT_LT(state["party"]["x"], 19) << "on the map's right edge, and then it walked";
}

TEST(FieldRun, ASaveThatDoesNotLoadLeavesTheLoadListAsItWas) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    commandrig::TCommandRig rig;
    // The summary still reads; the file ends inside a later section.
    WriteSlot(rig, [](std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() - 5); });
    const auto state = RunScriptGame(rig.Dir(), rig.GameFolder(), kContinueKeys, 400);
    EXPECT_EQ(state["scene"], 5) << "the buzzer, and the list stays";
}

} // namespace
