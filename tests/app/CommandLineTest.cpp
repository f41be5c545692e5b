#include "app/CommandLine.h"

#include <gtest/gtest.h>

TEST(TCommandLine, ReadsTheGameArgumentsExactly) {
    const struct {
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
    const TCommandLine line = ParseCommandLine(
        {"--game", "/g", "--headless", "--frames=30", "--screenshot", "5:a.png",
         "--screenshot=9:b.png", "--seed", "42", "--input", "in.txt", "--dump-state", "s.json",
         "--rtp=/r", "--audio-out", "o.wav", "TestPlay"});
    EXPECT_EQ(line.GameFolder, "/g");
    EXPECT_TRUE(line.Headless);
    EXPECT_EQ(line.Frames, 30u);
    ASSERT_EQ(line.Screenshots.size(), 2u);
    EXPECT_EQ(line.Screenshots[1], (std::pair<uint64_t, std::string>{9, "b.png"}));
    EXPECT_EQ(line.Seed, 42u);
    EXPECT_EQ(line.InputFile, "in.txt");
    EXPECT_EQ(line.DumpState, "s.json");
    EXPECT_EQ(line.RtpFolder, "/r");
    EXPECT_EQ(line.AudioOut, "o.wav");
    EXPECT_EQ(line.Arg(1), "TestPlay");
    EXPECT_EQ(line.Arg(2), "");
}

TEST(TCommandLine, RefusesWhatItCannotUnderstand) {
    const std::vector<std::vector<std::string>> bad = {{"--bogus"},
                                                       {"--frames"},
                                                       {"--frames", "x"},
                                                       {"--frames=-1"},
                                                       {"--screenshot", "5"},
                                                       {"--screenshot", "a:b"},
                                                       {"--seed", "99999999999"},
                                                       {"--headless=yes"}};
    for (const auto& args : bad) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_THROW(ParseCommandLine(args), EUsageError);
    }
}

TEST(ParseInteger, TakesDecimalAndDollarHex) {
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
