// End to end: battles played by the player binary headless on generated games.

#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "support/Bmp8.h"
#include "support/GameFolder.h"
#include "support/PlayerProgram.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace {

constexpr int kGrass = 5000;
constexpr int kUpperBlank = 10000;

// A game with one hero (actor 1: 50 HP, strong attack) and troop 1 of one slime (monster 1) at
// (80, 100); the battle commands are attack (1) and escape (2). edit may change the database
// before it is written; map edits the map.
struct TBattleGame {
    // A callback left empty is skipped. The database and map callbacks run after the defaults are
    // filled in, so they can override any of them.
    std::function<void(TQorDataBase&)> edit;
    std::function<void(TQorMap&)> map;
    std::function<void(TQorMapTree&)> tree;
};

// Starts from the folder WriteMinimalGame makes, then writes its own database and map 1 into it.
// The returned path ends in a slash, so file names can be appended directly.
std::string WriteBattleGame(const TTempDir& dir, const TBattleGame& game = {}) {
    WriteMinimalGame(dir, "game", 4, 5);
    dir.Write("game/ChipSet/tiles.bmp", Bmp8(480, 256, std::vector<uint8_t>(480 * 256, 1)));
    dir.Write("game/Monster/slime.bmp", Bmp8(32, 24, std::vector<uint8_t>(32 * 24, 5)));
    dir.Write("game/Backdrop/field.bmp", Bmp8(320, 160, std::vector<uint8_t>(320 * 160, 9)));
    const std::string folder = dir.Str() + "game/";
    TQorDataBase db;
    db.ChipSets().FindOrAdd(1).FileName = "tiles";
    TQorPlayerItem& hero = db.Players().FindOrAdd(1);
    hero.Name = "Hero";
    // The levels differ only in max HP, which is 60 at level 1 and grows by 10 with each level.
    // The attack of 200 stands against a slime with 5 HP, so that one hit can decide the battle.
    for (int level = 1; level <= kParamLevels; ++level) {
        const auto set = [&](int param, int value) {
            // The table holds the levels of parameter 0 first, then those of parameter 1 and so
            // on: level 1 of parameter 2 is at 2 * kParamLevels.
            hero.Parameters[static_cast<size_t>(param * kParamLevels + level - 1)] =
                static_cast<uint16_t>(value);
        };
        set(0, 50 + 10 * level); // max HP
        set(1, 10);              // max SP
        set(2, 200);             // attack
        set(3, 20);
        set(4, 20);
        set(5, 50); // agility
    }
    // -1 marks an empty slot; the two slots filled next hold ids of the commands added below.
    hero.BattleCommands.fill(-1);
    hero.BattleCommands[0] = 1;
    hero.BattleCommands[1] = 2;
    hero.ExpBase = 10;
    hero.ExpInflation = 10;
    TQorBattleCMDItem& attack = db.Battle().Commands.FindOrAdd(1);
    attack.Name = "Attack";
    attack.CommandType = 0;
    TQorBattleCMDItem& escape = db.Battle().Commands.FindOrAdd(2);
    escape.Name = "Escape";
    escape.CommandType = 5;
    db.Battle().WindowLayout = 0;
    // Far slower than the hero (agility 1 against 50). The 5 HP, 100 experience and 7 gold are the
    // figures the tests look for, so a change here has to be made there too.
    TQorMonsterItem& slime = db.Monsters().FindOrAdd(1);
    slime.Name = "Slime";
    slime.BattlerName = "slime";
    slime.MaxHp = 5;
    slime.Attack = 1;
    slime.Agility = 1;
    slime.Exp = 100;
    slime.Gold = 7;
    TQorMonGroupItem& troop = db.MonGroups().FindOrAdd(1);
    troop.Name = "Slime";
    TQorMonGroupMonsterItem& member = troop.Members.FindOrAdd(1);
    member.MonsterId = 1;
    member.X = 80;
    member.Y = 100;
    db.System().TestBackdrop = "field";
    // This party serves the battle test; the tests that go through a new game set PartyActors in
    // their edit callback instead.
    db.System().TestPlayers.FindOrAdd(1).ActorId = 1;
    db.Vocabulary().VictoryText = "Won";
    db.Vocabulary().DefeatText = "Lost";
    if (game.edit) {
        game.edit(db);
    }
    db.SaveToFile(folder + "ORV_RT.ldb");

    if (game.tree) {
        // Loaded first, so that the callback changes the tree already in the folder instead of
        // starting an empty one.
        TQorMapTree tree;
        tree.LoadFromFile(folder + kMapTreeFileName);
        game.tree(tree);
        tree.SaveToFile(folder + kMapTreeFileName);
    }
    TQorMap map;
    map.Resize(20, 15);
    for (int i = 0; i < 20 * 15; ++i) {
        // The index runs row by row, 20 tiles to a row: 45 is the tile (5, 2).
        map.LowerLayer.SetTile(i % 20, i / 20, kGrass);
        map.UpperLayer.SetTile(i % 20, i / 20, kUpperBlank);
    }
    if (game.map) {
        game.map(map);
    }
    map.SaveToFile(folder + TQorMap::MapFileName(1));
    return folder;
}

// Decision pressed every 10 frames from first to last.
std::string DecisionEvery10(int first, int last) {
    std::string keys;
    // Both ends count: 30 to 50 gives presses at 30, 40 and 50, each on a line of its own.
    for (int f = first; f <= last; f += 10) {
        keys += std::to_string(f) + " Decision\n";
    }
    return keys;
}

// args is a copy, so the input and dump options can be appended to it. Without exitCode any exit
// code but 0 fails the test, though the state is still read; with it the caller judges the code.
nlohmann::json RunAndDump(TTempDir& dir, std::vector<std::string> args, const std::string& keys,
                          int* exitCode = nullptr) {
    dir.Write("keys.txt", keys);
    const std::string dump = dir.Str() + "state.json";
    args.insert(args.end(), {"--input", dir.Str() + "keys.txt", "--dump-state", dump});
    const auto result = RunPlayer(args);
    if (exitCode) {
        *exitCode = result.ExitCode;
    } else {
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
    }
    return nlohmann::json::parse(ReadFile(dump));
}

TEST(BattleRun, ABattleTestWonInOneHitEndsTheProgram) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteBattleGame(dir);
    // The "1" after "Window" is the troop. The frame limit of 1500 is only a ceiling: a run that
    // reaches it fails the first check below, since the battle's end should have stopped the
    // program earlier.
    const auto state = RunAndDump(dir,
                                  {"BattleTest", "", "Window", "1", "0", "0", "0", "--headless",
                                   "--game", game, "--frames", "1500", "--seed", "3"},
                                  DecisionEvery10(30, 1400));
    EXPECT_LT(state["frames"].get<int>(), 1500) << "the program ended with its battle";
    EXPECT_EQ(state["gold"], 7);
    EXPECT_EQ(state["actors"]["1"]["exp"], 100);
    EXPECT_GT(state["actors"]["1"]["level"].get<int>(), 1) << "the experience raised the level";
}

TEST(BattleRun, ATroopTheDatabaseLacksEndsTheBattleTestWithItsMessage) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteBattleGame(dir);
    int code = 0;
    dir.Write("keys.txt", "");
    // Troop 9 is not in the database, which holds only troop 1. The player is run directly because
    // RunAndDump would expect exit code 0 and a state file to read.
    const auto result = RunPlayer({"BattleTest", "", "Window", "9", "0", "0", "0", "--headless",
                                   "--game", game, "--frames", "300"});
    code = result.ExitCode;
    EXPECT_EQ(code, 1) << result.Output;
}

// A map whose event starts a battle at once and records the result branch it took in
// variable 1 (1 victory, 2 escape, 3 defeat), then erases itself.
void EventBattleMap(TQorMap& map, int escapeMode, int defeatMode) {
    TQorEventItem& event = map.Events.FindOrAdd(1);
    event.X = 10;
    event.Y = 10;
    TQorEventPageItem& page = event.Pages.FindOrAdd(1);
    page.Trigger = 3; // runs by itself
    page.Script.Clear();
    const auto setVariable = [](int value) {
        // Indent 1 puts the assignment inside the branch opened by the line before it; the last
        // parameter is the value stored.
        return TQorEventScriptLine{.Code = 10220, .Indent = 1, .Params = {0, 1, 1, 0, 0, value}};
    };
    page.Script.Add(
        {.Code = 10710, .Text = "field", .Params = {0, 1, 1, escapeMode, defeatMode, 0, 0, 1, 1}});
    // The three codes 20710, 20711 and 20712 open the branches for victory, escape and defeat, in
    // that order.
    page.Script.Add({.Code = 20710});
    page.Script.Add(setVariable(1));
    page.Script.Add({.Code = 20711});
    page.Script.Add(setVariable(2));
    page.Script.Add({.Code = 20712});
    page.Script.Add(setVariable(3));
    // Without this the page, which runs by itself, would start the battle again and the final
    // scene would no longer tell the result.
    page.Script.Add({.Code = 12320});
    page.Script.Add({});
}

std::string NewGameThenDecisions(int last) {
    std::string keys;
    // Sixteen presses, 20 frames apart, lead through the title into the new game; the quicker ones
    // from 530 on play the battle.
    for (int frame = 200; frame <= 500; frame += 20) {
        keys += std::to_string(frame) + " Decision\n";
    }
    return keys + DecisionEvery10(530, last);
}

TEST(BattleRun, AnEventBattleTakesTheBranchOfItsResult) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    // A result of 0 means that no branch was taken: with escape forbidden the battle is still
    // going on at the end, and a defeat that leads to game over does not return to the event.
    const struct {
        const char* what;
        int escapeMode, defeatMode;
        int32_t command;   // the hero's only battle command: 1 attack, 2 escape
        bool strongSlime;  // acts first and knocks the hero out
        int scene, result; // the scene at the end and variable 1
        int lastKey;       // the game-over scene would go on to the title and a new game
    } cases[] = {
        {"victory", 2, 1, 1, false, 0, 1, 2400},
        {"escape allowed", 2, 1, 2, false, 0, 2, 2400},
        {"escape forbidden: the command is refused", 0, 1, 2, false, 2, 0, 2400},
        {"defeat that continues", 2, 1, 1, true, 0, 3, 2400},
        {"defeat to game over", 2, 0, 1, true, 7, 0, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir dir;
        TBattleGame game;
        // Capturing c by reference is fine here, as WriteBattleGame calls the lambda within the
        // same turn of the loop.
        game.edit = [&c](TQorDataBase& db) {
            db.Players().FindOrAdd(1).BattleCommands[0] = c.command;
            // With a single command left, each press of Decision in the command menu picks the one
            // under test.
            db.Players().FindOrAdd(1).BattleCommands[1] = -1;
            db.System().PartyActors = {1};
            if (c.strongSlime) {
                TQorMonsterItem& slime = db.Monsters().FindOrAdd(1);
                // Agility 999 against 50 gives the slime the first move, its attack is far above
                // the hero's 60 HP, and 9999 HP keep the hero from winning first.
                slime.Attack = 999;
                slime.Agility = 999;
                slime.MaxHp = 9999;
            }
        };
        game.map = [&c](TQorMap& map) { EventBattleMap(map, c.escapeMode, c.defeatMode); };
        const std::string folder = WriteBattleGame(dir, game);
        const auto state =
            RunAndDump(dir, {"--headless", "--game", folder, "--frames", "2500", "--seed", "5"},
                       NewGameThenDecisions(c.lastKey));
        EXPECT_EQ(state["scene"], c.scene);
        const auto& variables = state["variables"];
        // The list is empty when no variable was written, which counts as 0; index 0 is variable
        // 1.
        EXPECT_EQ(variables.empty() ? 0 : variables[0].get<int>(), c.result);
        // The slime's untouched 5 HP show that the hero did nothing but try to escape.
        if (c.scene == 2) {
            EXPECT_EQ(state["scenes"]["battle"]["troop"], 1);
            EXPECT_EQ(state["scenes"]["battle"]["monsters"][0]["hp"], 5);
        }
    }
}

TEST(BattleRun, AMapWhoseRateMakesAnEncounterCertainFightsOnTheFirstStep) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    TBattleGame game;
    game.edit = [](TQorDataBase& db) { db.System().PartyActors = {1}; };
    game.tree = [](TQorMapTree& tree) {
        // An interval of one step and a single troop on the map leave neither the moment nor the
        // enemy to chance.
        tree.FindOrAdd(1).EncounterSteps = 1;
        tree.FindOrAdd(1).Encounters.FindOrAdd(1).TroopId = 1;
    };
    const std::string folder = WriteBattleGame(dir, game);
    std::string keys;
    for (int frame = 200; frame <= 500; frame += 20) {
        keys += std::to_string(frame) + " Decision\n";
    }
    // Right is held over a range of frames to take the step; Decision starts again only at 600, to
    // play the battle it sets off.
    keys += "560-575 Right\n" + DecisionEvery10(600, 1800);
    const auto state =
        RunAndDump(dir, {"--headless", "--game", folder, "--frames", "1900", "--seed", "2"}, keys);
    EXPECT_EQ(state["scene"], 0) << "back on the map";
    EXPECT_EQ(state["gold"], 7) << "the slime's gold from the won battle";
    // The party stands where its one step took it, as the later presses are all Decision.
    EXPECT_EQ(state["party"]["x"], 5);
}

} // namespace
