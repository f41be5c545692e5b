#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A command line that cannot be understood; the program prints the usage and exits with 2.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of this player plus the game's own positional arguments (as the editor passes
// them: "TestPlay"/"BattleTest", "HideTitle", "Window", then the battle test's four numbers).
struct TCommandLine {
    std::vector<std::string> Positional;
    std::optional<std::string> GameFolder;
    std::optional<std::string> RtpFolder;
    bool Window = false; // same as the positional "Window"
    bool Headless = false;
    std::optional<uint64_t> Frames;
    std::optional<std::string> InputFile;
    std::vector<std::pair<uint64_t, std::string>> Screenshots;
    std::optional<std::string> DumpState;
    std::optional<uint32_t> Seed;
    std::optional<std::string> SeedFile; // --seed given a recording: its "# seed N" line
    std::optional<std::string> RecordFile;
    std::optional<std::string> AudioOut;
    bool Help = false;
    bool Version = false;

    // Positional argument n (1-based); missing ones read as "".
    std::string Arg(size_t n) const {
        return n >= 1 && n <= Positional.size() ? Positional[n - 1] : "";
    }
    bool TestPlayMode() const { return Arg(1) == "TestPlay" || Arg(1) == "BattleTest"; }
    bool BattleTestMode() const { return Arg(1) == "BattleTest"; }
    bool ShowTitle() const { return Arg(2) != "HideTitle"; }
    bool StartInWindow() const { return Window || Arg(3) == "Window"; }
};

TCommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

// Decimal, or hexadecimal after a leading '$'; nullopt when not an integer in 32 bits.
std::optional<int32_t> ParseInteger(const std::string& text);
