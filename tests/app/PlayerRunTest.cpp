// End to end: the player binary run headless on generated games.

#include "support/GameFolder.h"
#include "support/PlayerProgram.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

TEST(PlayerRun, RunsHeadlessForAGivenNumberOfFramesAndRepeatsExactly) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteMinimalGame(dir, "game");
    dir.Write("input.txt", "# walk a little\n5-9 Down\n12 Decision\n");
    std::string shots[2], dumps[2];
    for (int run = 0; run < 2; ++run) {
        const std::string shot = dir.Str() + "shot" + std::to_string(run) + ".png";
        const std::string dump = dir.Str() + "dump" + std::to_string(run) + ".json";
        const auto result = RunPlayer({"--headless", "--game", game, "--frames", "60", "--seed",
                                       "5", "--input", dir.Str() + "input.txt", "--screenshot",
                                       "40:" + shot, "--dump-state", dump});
        ASSERT_EQ(result.ExitCode, 0) << result.Output;
        shots[run] = ReadFile(shot);
        dumps[run] = ReadFile(dump);
    }
    EXPECT_EQ(shots[0].substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(shots[0], shots[1]);
    EXPECT_EQ(dumps[0], dumps[1]);
    const auto state = nlohmann::json::parse(dumps[0]);
    EXPECT_EQ(state["frames"], 60);
    EXPECT_TRUE(state.contains("scene"));
    EXPECT_TRUE(state["switches"].is_array());
    EXPECT_EQ(state["scene"], 6); // the title
    EXPECT_EQ(state["gold"], 0);
    EXPECT_TRUE(state["members"].is_array());
    EXPECT_TRUE(state["actors"].contains("1")); // every actor of the database
}

TEST(PlayerRun, ReportsStartFailuresWithTheRightExitCodes) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteMinimalGame(dir, "game");
    const std::string noRtp = dir.Str() + "nortp";
    dir.Write("nortp/ORV_RT.lmt");
    dir.Write("nortp/ORV_RT.ldb");
    const std::string noLdb = WriteMinimalGame(dir, "noldb");
    std::filesystem::remove(noLdb + "/ORV_RT.ldb");
    dir.Write("bad-input.txt", "3 Down\nfoo Up\n");
    const struct {
        std::vector<std::string> args;
        int code;
        std::string says;
    } cases[] = {
        {{"--bogus"}, 2, "unknown option --bogus"},
        {{"--headless", "--game", dir.Str() + "missing"}, 1, "missing"},
        // No runtime package and no full-package flag: the start could not happen.
        {{"--headless", "--game", noRtp}, 1, "Velmora"},
        // Beside each box, one English line on what is missing and how to fix it.
        {{"--headless", "--game", noRtp},
         1,
         "no runtime package found: set --rtp DIR, ORV_RTP, or RuntimePackagePath"},
        {{"--headless", "--game", noLdb}, 1, "ORV_RT.ldb"},
        {{"--headless", "--game", noLdb},
         1,
         "this does not look like a game folder: \"" + noLdb + "\" has no ORV_RT.ldb"},
        {{"--headless", "--game", game, "--input", dir.Str() + "bad-input.txt"},
         2,
         "bad-input.txt:2"},
        {{"--headless", "--game", game, "BattleTest", "", "Window", "1", "0"},
         1,
         "Test: 잘못된 적 그룹이 지정되었습니다."},
        // A battle test ends with its battle (BattleRunTest follows one through).
        {{"--headless", "--game", game, "--frames", "3000", "BattleTest", "", "Window", "1", "0",
          "0", "1"},
         0,
         ""},
        {{"--help"}, 0, "usage: orv-player"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto result = RunPlayer(c.args);
        EXPECT_EQ(result.ExitCode, c.code) << result.Output;
        EXPECT_NE(result.Output.find(c.says), std::string::npos) << result.Output;
    }
    // A folder that holds no game is reported as that, before the runtime package is missed.
    dir.Write("empty/notes.txt", "nothing here");
    const auto empty = RunPlayer({"--headless", "--game", dir.Str() + "empty"}, "ORV_RTP=");
    EXPECT_EQ(empty.ExitCode, 1) << empty.Output;
    EXPECT_NE(empty.Output.find("this does not look like a game folder"), std::string::npos)
        << empty.Output;
    EXPECT_EQ(empty.Output.find("Velmora"), std::string::npos) << empty.Output;
}

TEST(PlayerRun, OpensARealWindowAndPresentsFrames) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    if (RunProgram("sh", {"-c", "command -v xvfb-run"}).ExitCode != 0) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    TTempDir dir;
    const std::string game = WriteMinimalGame(dir, "game");
    const std::string shot = dir.Str() + "window.png";
    const auto result = RunProgram(
        "xvfb-run",
        {"-a", "-s", "-screen 0 800x600x24", ORV_PLAYER, "--game", game, "--window", "--frames",
         "90", "--screenshot", "60:" + shot},
        // The display libraries keep allocations of their own until exit; under the leak
        // checker of the sanitizer build they would count against the player.
        "XDG_CONFIG_HOME=/nonexistent-orv SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0");
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(ReadFile(shot).substr(0, 4), "\x89PNG");
}

TEST(PlayerRun, RendersTheSoundOfEachFrameToAWaveFile) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteMinimalGame(dir, "game");
    const std::string wav = dir.Str() + "out.wav";
    const auto result =
        RunPlayer({"--headless", "--game", game, "--frames", "30", "--audio-out", wav});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    const std::string bytes = ReadFile(wav);
    // 44-byte header, then 735 stereo 16-bit frames per display frame.
    ASSERT_EQ(bytes.size(), 44u + 30u * 735u * 4u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
}

TEST(PlayerRun, NewGameFromTheTitleWalksOnTheStartMap) {
    if (!HavePlayer()) {
        GTEST_SKIP() << "built without the player";
    }
    TTempDir dir;
    const std::string game = WriteMinimalGame(dir, "game", 4, 5);
    // Taps of the decision key until the title's first command (new game) takes one; then
    // two steps to the right.
    std::string keys;
    for (int frame = 200; frame <= 500; frame += 20) {
        keys += std::to_string(frame) + " Decision\n";
    }
    keys += "560-575 Right\n";
    dir.Write("keys.txt", keys);
    const std::string dump = dir.Str() + "state.json";
    const auto result = RunPlayer({"--headless", "--game", game, "--frames", "700", "--seed", "3",
                                   "--input", dir.Str() + "keys.txt", "--dump-state", dump});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    const auto state = nlohmann::json::parse(ReadFile(dump));
    EXPECT_EQ(state["scene"], 0);
    EXPECT_EQ(state["map_id"], 1);
    EXPECT_EQ(state["party"]["y"], 5);
    EXPECT_GT(state["party"]["x"], 4); // walked right from the start position
    EXPECT_EQ(state["party"]["direction"], 1);
}
