// End to end: the player opens the main menu from the map with the cancel key and changes a
// member's row; the state dump shows the menu and the actors' menu-side values.

#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "support/PlayerProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// Two actors in the party, the first with a sword of attack 7; every menu command listed.
std::string WriteMenuGame(const TTempDir& dir) {
    dir.Write("game/ORV_RT.ini", "[ORV_RT]\nFullPackageFlag=1\nGameTitle=Menu\n");
    const std::string folder = dir.Str() + "game/";
    TQorDataBase database;
    database.Players().Fill(2);
    for (int id = 1; id <= 2; ++id) {
        TQorPlayerItem& actor = database.Players().ItemById(id);
        actor.Name = "Actor" + std::to_string(id);
        for (int level = 1; level <= kParamLevels; ++level) {
            actor.Parameters[static_cast<size_t>(level - 1)] = 120;                   // max HP
            actor.Parameters[static_cast<size_t>(2 * kParamLevels + level - 1)] = 15; // attack
        }
    }
    database.Items().Fill(1);
    database.Items().ItemById(1).ItemType = 1;
    database.Items().ItemById(1).AttackBonus = 7;
    database.Players().ItemById(1).InitialEquipment[0] = 1;
    database.System().PartyActors = {1, 2};
    database.System().PartyCount = 2;
    database.System().MenuCommands = {1, 2, 3, 4, 5, 6, 7, 8};
    database.System().MenuCommandCount = 8;
    database.SaveToFile(folder + "ORV_RT.ldb");
    TQorMapTree tree;
    tree.FindOrAdd(0);
    tree.FindOrAdd(1).ParentId = 0;
    tree.FindOrAdd(1).EncounterSteps = 0;
    tree.TreeOrder = {0, 1};
    tree.StartPosition.PartyMapId = 1;
    tree.StartPosition.PartyX = 4;
    tree.StartPosition.PartyY = 4;
    tree.SaveToFile(folder + kMapTreeFileName);
    TQorMap map;
    map.SaveToFile(folder + TQorMap::MapFileName(1));
    return folder;
}

TEST(MenuRun, OpensFromTheMapAndMovesTheSecondMemberToTheBackRow) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteMenuGame(dir);
    // Through the title to a new game, then the menu; five rows down to the row command, the
    // second member, decide.
    std::string keys;
    for (int frame = 200; frame <= 500; frame += 20) {
        keys += std::to_string(frame) + " Decision\n";
    }
    keys += "600 Cancel\n";
    for (int frame = 660; frame <= 700; frame += 10) {
        keys += std::to_string(frame) + " Down\n";
    }
    keys += "720 Decision\n730 Down\n740 Decision\n";
    dir.Write("keys.txt", keys);
    const std::string dump = dir.Str() + "state.json";
    const auto result = RunPlayer({"--headless", "--game", game, "--frames", "800", "--seed", "1",
                                   "--input", dir.Str() + "keys.txt", "--dump-state", dump});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    const auto state = nlohmann::json::parse(ReadFile(dump));
    EXPECT_EQ(state["scene"], 1);
    const auto& menu = state["scenes"]["menu"];
    EXPECT_EQ(menu["screen"], "main");
    EXPECT_EQ(menu["command_cursor"], 5);
    const auto& first = state["actors"]["1"];
    EXPECT_EQ(first["equipment"], nlohmann::json::parse("[1, 0, 0, 0, 0]"));
    EXPECT_EQ(first["attack"], 22);
    EXPECT_EQ(first["max_hp"], 120);
    EXPECT_EQ(first["row"], 0);
    EXPECT_TRUE(first["skills"].is_array());
    EXPECT_TRUE(first["states"].is_array());
    for (const char* key : {"max_sp", "defense", "spirit", "agility"}) {
        EXPECT_TRUE(first.contains(key)) << key;
    }
    EXPECT_EQ(state["actors"]["2"]["row"], 1);
}

} // namespace
