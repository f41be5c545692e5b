/*
 * Checks how argument lists become a TCommandLine, and how the number and input script parsers
 * next to it treat edge values. The tests pass literal arguments or text straight to the parsers
 * and compare the result, with no game or files behind them. Accepted spellings are checked field
 * by field; refused command lines must throw EUsageError, while a bad integer or seed line yields
 * an empty optional instead.
 */
#include "app/CommandLine.h"

#include "app/Automation.h"

#include <gtest/gtest.h>

TEST(TCommandLine, ReadsTheGameArgumentsExactly) {
    const struct {
        // Plain words count by position: an empty string keeps its place, so in the third row
        // "Window" is still the third argument. That row also shows that BattleTest turns test
        // play on and that an empty second argument leaves the title shown.
        std::vector<std::string> args;
        bool testPlay, battleTest, showTitle, window;
    } cases[] = {
        {{}, false, false, true, false},
        {{"TestPlay", "HideTitle", "Window"}, true, false, false, true},
        {{"BattleTest", "", "Window", "1", "0", "0", "2"}, true, true, true, true},
        // Comparisons are case-sensitive.
        {{"testplay", "hidetitle", "window"}, false, false, true, false},
        {{"BATTLETEST"}, false, false, true, false},
        {{"", "", "Full"}, false, false, true, false},
        {{"--window"}, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const TCommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.TestPlayMode(), c.testPlay);
        EXPECT_EQ(line.BattleTestMode(), c.battleTest);
        EXPECT_EQ(line.ShowTitle(), c.showTitle);
        EXPECT_EQ(line.StartInWindow(), c.window);
    }
}

TEST(TCommandLine, ReadsTheOptions) {
    // Both spellings of a value, "--frames=30" and "--seed 42", are mixed on purpose. Options and
    // their values take no position, so TestPlay at the very end is still Arg(1).
    const TCommandLine line = ParseCommandLine(
        {"--game", "/g", "--headless", "--frames=30", "--screenshot", "5:a.png",
         "--screenshot=9:b.png", "--seed", "42", "--input", "in.txt", "--dump-state", "s.json",
         "--rtp=/r", "--audio-out", "o.wav", "TestPlay"});
    EXPECT_EQ(line.GameFolder, "/g");
    EXPECT_TRUE(line.Headless);
    EXPECT_EQ(line.Frames, 30u);
    // Must stop the test on failure, since the next check indexes the second element.
    ASSERT_EQ(line.Screenshots.size(), 2u);
    EXPECT_EQ(line.Screenshots[1], (std::pair<uint64_t, std::string>{9, "b.png"}));
    EXPECT_EQ(line.Seed, 42u);
    EXPECT_EQ(line.InputFile, "in.txt");
    EXPECT_EQ(line.DumpState, "s.json");
    EXPECT_EQ(line.RtpFolder, "/r");
    EXPECT_EQ(line.AudioOut, "o.wav");
    EXPECT_EQ(line.Arg(1), "TestPlay");
    // Positions start at 1, and one past the last argument reads as empty rather than failing.
    EXPECT_EQ(line.Arg(2), "");
}

TEST(TCommandLine, SeedIsANumberOrTheRecordingThatNamesIt) {
    const TCommandLine record = ParseCommandLine({"--record", "session.txt", "--seed", "7"});
    EXPECT_EQ(record.RecordFile, "session.txt");
    EXPECT_EQ(record.Seed, 7u);
    const TCommandLine replay =
        ParseCommandLine({"--seed", "7", "--input", "session.txt", "--seed", "session.txt"});
    EXPECT_EQ(replay.SeedFile, "session.txt"); // the last one given wins
    // The later file name also clears the 7 given before it, so number and file are not both set.
    EXPECT_FALSE(replay.Seed);

    const TInputScript script = TInputScript::Parse(
        "# game Demo\n# seed 4294967295\n3-5 Down  # seed 9 is no seed line\n", "session.txt");
    EXPECT_EQ(script.Seed(), 4294967295u);
    // One above the largest 32-bit value gives no seed; it does not wrap to 0.
    EXPECT_FALSE(TInputScript::Parse("# seed 4294967296\n", "s").Seed());
    EXPECT_FALSE(TInputScript::Parse("# seeds 4\n", "s").Seed());
}

TEST(TCommandLine, RefusesWhatItCannotUnderstand) {
    const std::vector<std::vector<std::string>> bad = {{"--bogus"},
                                                       {"--frames"},
                                                       {"--frames", "x"},
                                                       {"--frames=-1"},
                                                       {"--screenshot", "5"},
                                                       {"--screenshot", "a:b"},
                                                       {"--seed", "99999999999"},
                                                       {"--headless=yes"},
                                                       {"--record", "r.txt", "--input", "i.txt"}};
    for (const auto& args : bad) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_THROW(ParseCommandLine(args), EUsageError);
    }
}

TEST(ParseInteger, TakesDecimalAndDollarHex) {
    // Decimals must fit the signed range, but dollar hex is read as a 32-bit pattern, so $FFFFFFFF
    // is -1.
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {{"12", 12},
                 {"-7", -7},
                 {"$1F", 31},
                 {"$FFFFFFFF", -1},
                 {"2147483647", 2147483647},
                 {"2147483648", std::nullopt},
                 {"-2147483648", INT32_MIN},
                 {"", std::nullopt},
                 {"1x", std::nullopt},
                 {" 1", std::nullopt},
                 {"$", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseInteger(c.text), c.value);
    }
}
