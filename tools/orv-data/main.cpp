// orv-data: data files of a game as JSON and back.
#include "DataFiles.h"
#include "GameCheck.h"
#include "JsonPrint.h"
#include "base/TextCodec.h"
#include "data/LD_Map.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One text for two uses: main prints it to stdout with exit code 0 for help, and to stderr with
// exit code 2 when the arguments fit no command.
constexpr char kUsage[] =
    "usage: orv-data dump FILE        print a database, map tree, map or save file as JSON\n"
    "       orv-data build JSON OUT   write the data file that a dumped JSON describes\n"
    "       orv-data check [--json] [--rtp DIR] GAME_FOLDER\n"
    "                                 list what the game's data names but the player would\n"
    "                                 not find: files, maps and cells, database ids;\n"
    "                                 exit 0 when clean, 1 when something was found\n"
    "       orv-data --help           show this text\n"
    "Texts are UTF-8 in the JSON and CP949 in the data files; building a dumped file gives\n"
    "it back byte for byte.\n";

// Well-formed UTF-8, as far as lead and continuation bytes go.
bool IsUtf8(std::string_view text) {
    // Walks from lead byte to lead byte. A byte from 0x80 to 0xBF in lead position matches none of
    // the masks and fails, so the CP949 pair B0 A1 is rejected at its first byte. Empty and plain
    // ASCII text pass.
    size_t k = 0;
    while (k < text.size()) {
        const auto lead = static_cast<unsigned char>(text[k]);
        size_t follow = 0;
        if (lead >= 0x80) {
            if ((lead & 0xE0) == 0xC0) {
                follow = 1;
            } else if ((lead & 0xF0) == 0xE0) {
                follow = 2;
            } else if ((lead & 0xF8) == 0xF0) {
                follow = 3;
            } else {
                return false;
            }
        }
        // The subtraction cannot wrap because k is below the size here. A text ending in E3 has
        // follow 2 with 0 bytes left and is refused before the loop below could read past the end.
        if (follow > text.size() - k - 1) {
            return false;
        }
        for (size_t f = 1; f <= follow; ++f) {
            if ((static_cast<unsigned char>(text[k + f]) & 0xC0) != 0x80) {
                return false;
            }
        }
        k += follow + 1;
    }
    return true;
}

// Messages of the data classes are CP949 (the game's fixed texts); the console speaks UTF-8.
void PrintError(std::string_view message) {
    const std::string text = IsUtf8(message) ? std::string(message) : Cp949ToUtf8(message);
    std::cerr << "orv-data: " << text << '\n';
}

int Dump(const std::string& fileName) {
    const std::vector<uint8_t> bytes = ReadDataFileBytes(fileName);
    const nlohmann::json out = DumpDataFile(bytes, fileName);
    std::cout << PrintJson(out);
    // Flushing first brings a failed write, such as a full disk, into the stream state that the
    // exit code is taken from.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

int Build(const std::string& jsonName, const std::string& outName) {
    std::ifstream in(jsonName, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot open file \"" + jsonName + "\"");
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(jsonName + ": " + e.what());
    }
    std::vector<uint8_t> bytes;
    try {
        // The catch is wider than the one around the parser because building can also fail with
        // errors that are not JSON exceptions. Both put the JSON's name in front of the message.
        bytes = BuildDataFile(j);
    } catch (const std::exception& e) {
        throw std::runtime_error(jsonName + ": " + e.what());
    }
    // Reached only once the whole file is built in memory, so a JSON that fails to parse or build
    // leaves an existing output file untouched.
    WriteDataFileBytes(outName, bytes);
    return 0;
}

// check [--json] [--rtp DIR] GAME_FOLDER; nullopt when the arguments are not that.
std::optional<int> Check(const std::vector<std::string>& args) {
    bool asJson = false;
    std::optional<std::string> rtp, folder;
    // Starts at 1 because args[0] is the word "check" itself.
    for (size_t k = 1; k < args.size(); ++k) {
        if (args[k] == "--json") {
            asJson = true;
        } else if (args[k] == "--rtp" && k + 1 < args.size()) {
            // Takes the next argument whatever it looks like; if repeated, the last one counts. A
            // trailing --rtp without a value ends in the nullopt branch, as do unknown options and
            // a second folder.
            rtp = args[++k];
        } else if (!args[k].starts_with("--") && !folder) {
            folder = args[k];
        } else {
            return std::nullopt;
        }
    }
    if (!folder) {
        return std::nullopt;
    }
    if (!std::filesystem::is_directory(*folder)) {
        throw std::runtime_error("the game folder \"" + *folder + "\" does not exist");
    }
    if (!rtp) {
        // The option wins over the environment, and an empty variable counts as unset.
        if (const char* env = std::getenv("ORV_RTP"); env && *env) {
            rtp = env;
        }
    }
    const std::vector<TCheckFinding> findings = CheckGame(*folder, rtp);
    if (asJson) {
        std::cout << PrintJson(FindingsToJson(findings));
    } else {
        for (const TCheckFinding& finding : findings) {
            std::cout << FindingLine(finding) << '\n';
        }
    }
    std::cout.flush();
    return findings.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    try {
        if (args.size() == 2 && args[0] == "dump") {
            return Dump(args[1]);
        }
        if (args.size() == 3 && args[0] == "build") {
            return Build(args[1], args[2]);
        }
        if (!args.empty() && args[0] == "check") {
            // Tests whether there is a code, not its value, so a result of 0 returns here too.
            // Only nullopt falls through to the usage text.
            if (const std::optional<int> code = Check(args)) {
                return *code;
            }
        }
    } catch (const std::exception& e) {
        PrintError(e.what());
        return 1;
    }
    std::cerr << kUsage;
    return 2;
}
