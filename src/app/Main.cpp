// Program entry: reads the command line, checks for the runtime package, picks the platform and
// runs the game.

#include "app/Automation.h"
#include "app/CommandLine.h"
#include "app/GameMain.h"
#include "base/Helpers.h"
#include "base/TextCodec.h"
#include "engine/AssetLookup.h"
#include "game/DSaveData.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kVersion = "orv-player 0.1.0";
// "Velmora 의 런타임 패키지가 셋업되지 않았습니다."
constexpr const char* kMsgNoRuntimePackage =
    "Velmora \xec\x9d\x98 \xeb\x9f\xb0\xed\x83\x80\xec\x9e\x84 \xed\x8c\xa8\xed\x82\xa4\xec\xa7"
    "\x80\xea\xb0\x80 \xec\x85\x8b\xec\x97\x85\xeb\x90\x98\xec\xa7\x80 \xec\x95\x8a\xec\x95\x98"
    "\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4.";

// A box before any window exists; on a machine without a display, a line on stderr.
void ShowStartupError(bool headless, const char* caption, const std::string& utf8Message) {
    if (headless || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, utf8Message.c_str(),
                                             nullptr) != 0) {
        std::cerr << caption << ": " << utf8Message << std::endl;
    }
}

// Beside each start-up failure: one English line on stderr saying what is missing and how to
// fix it, whatever the box said.
void StartupHint(const std::string& text) {
    std::cerr << "orv-player: " << text << std::endl;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder's own name, as a recording names the game.
std::string FolderName(const std::string& folder) {
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A seed for a recording made without --seed: from the clock, as the game would take one.
uint32_t ClockSeed() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
               std::chrono::duration_cast<std::chrono::microseconds>(now).count()) *
               2654435761u +
           static_cast<uint32_t>(getpid());
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HoldsGame(const std::string& folder) {
    return access((folder + "/ORV_RT.ldb").c_str(), R_OK) == 0;
}

// Without --game: the current folder when it holds a game, else the bundled demo game, installed
// beside the program or assembled in its build tree.
std::string DefaultGameFolder() {
    if (HoldsGame(".")) {
        return ".";
    }
    std::string exe(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
    if (n > 0) {
        exe.resize(static_cast<size_t>(n));
        const std::string dir = exe.substr(0, exe.find_last_of('/'));
        for (const std::string& demo : {dir + "/../share/orv-player/demo", dir + "/demo/game"}) {
            if (HoldsGame(demo)) {
                return demo;
            }
        }
    }
    return ".";
}

// Now, in the local time zone, as a save summary stores it.
double LocalSaveTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return SaveTimestamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec, ms);
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line;
    try {
        line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EUsageError& e) {
        std::cerr << "orv-player: " << e.what() << "\n\n" << UsageText();
        return 2;
    }
    if (line.Help) {
        std::cout << UsageText();
        return 0;
    }
    if (line.Version) {
        std::cout << kVersion << '\n';
        return 0;
    }
    if (line.SeedFile) {
        try {
            line.Seed = TInputScript::Load(*line.SeedFile).Seed();
        } catch (const std::exception& e) {
            std::cerr << "orv-player: " << e.what() << '\n';
            return 2;
        }
        if (!line.Seed) {
            std::cerr << "orv-player: " << *line.SeedFile << " holds no \"# seed N\" line\n";
            return 2;
        }
    }
    if (line.RecordFile && !line.Seed) {
        line.Seed = ClockSeed(); // the recording must name it
    }
    if (line.Seed) {
        SetRandomSeed(*line.Seed);
    }

    std::string folder = line.GameFolder ? *line.GameFolder : DefaultGameFolder();
    if (!IsDirectory(folder)) {
        ShowStartupError(line.Headless, "orv-player",
                         "The game folder \"" + folder + "\" does not exist.");
        if (!line.Headless) {
            StartupHint("the game folder \"" + folder +
                        "\" does not exist; give one with --game DIR");
        }
        return 1;
    }
    if (char* real = realpath(folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
    }
    // A folder without a game is that, whatever else is missing.
    const bool hasDataBase = IsFile(folder + "/ORV_RT.ldb");
    const bool hasMapTree = IsFile(folder + "/ORV_RT.lmt");
    if (!hasDataBase && !hasMapTree) {
        const std::string what = "this does not look like a game folder: \"" + folder +
                                 "\" holds neither ORV_RT.ldb nor ORV_RT.lmt; give the folder "
                                 "of a game with --game DIR";
        if (line.Headless) {
            StartupHint(what);
        } else {
            ShowStartupError(false, "orv-player", what);
            StartupHint(what);
        }
        return 1;
    }
    std::optional<std::string> rtp = line.RtpFolder;
    if (!rtp) {
        if (const char* env = std::getenv("ORV_RTP"); env && *env) {
            rtp = env;
        }
    }
    TAssetLookup assets(folder, rtp);
    if (!assets.IsFullPackage() && assets.GetRuntimePackagePath().empty()) {
        // Exit code 1: a start that could not happen is no success.
        ShowStartupError(line.Headless, "Velmora", kMsgNoRuntimePackage);
        StartupHint("no runtime package found: set --rtp DIR, ORV_RTP, or RuntimePackagePath in "
                    "the settings file (" +
                    UserSettingsFile() +
                    ", section [ORVSTUDIO]); a complete game sets FullPackageFlag=1 in section "
                    "[ORV_RT] of its ORV_RT.ini");
        return 1;
    }
    if (!hasDataBase || !hasMapTree) {
        // The game's own load then stops with its box; this says why.
        StartupHint("this does not look like a game folder: \"" + folder + "\" has no " +
                    (hasDataBase ? "ORV_RT.lmt" : "ORV_RT.ldb") +
                    "; a game folder holds both, as the editor writes them");
    }

    std::unique_ptr<TPlatform> platform;
    THeadlessPlatform* headless = nullptr;
    try {
        if (line.Headless) {
            auto h = std::make_unique<THeadlessPlatform>();
            headless = h.get();
            platform = std::move(h);
            if (line.AudioOut) {
                headless->SetAudioOut(*line.AudioOut);
            }
        } else {
            const std::string title =
                Cp949ToUtf8(ReadIniValue(assets.GameFile("ORV_RT.ini"), "ORV_RT", "GameTitle")
                                .value_or("Untitled"));
            platform = std::make_unique<TSdlPlatform>(
                title, line.StartInWindow() ? TDisplayMode::Window2x : TDisplayMode::FullScreen);
        }
    } catch (const std::exception& e) {
        ShowStartupError(line.Headless, "orv-player", e.what());
        return 1;
    }

    std::optional<TInputScript> script;
    if (line.InputFile) {
        try {
            script = TInputScript::Load(*line.InputFile);
        } catch (const std::exception& e) {
            std::cerr << "orv-player: " << e.what() << '\n';
            return 2;
        }
    }

    TFormQorGameMain game(*platform, line, assets);
    game.SetSaveClock(LocalSaveTime);
    TAutomation automation(game.Draw(), line.Frames, line.Screenshots);
    game.Draw().OnFrame = [&automation](uint64_t frame) { automation.OnFrame(frame); };
    if (script) {
        game.Draw().SetDeviceScript(&*script);
    }
    std::optional<TInputRecorder> recorder;
    if (line.RecordFile) {
        try {
            recorder.emplace(game.Draw(), *line.RecordFile, FolderName(folder), *line.Seed);
        } catch (const std::exception& e) {
            std::cerr << "orv-player: " << e.what() << '\n';
            return 1;
        }
        game.Draw().SetDeviceScript(&*recorder);
    }
    const int code = game.Run();
    if (recorder) {
        recorder->Finish(); // complete also when the game stopped on an error
    }
    if (line.DumpState) {
        try {
            game.DumpState(*line.DumpState);
        } catch (const std::exception& e) {
            std::cerr << "orv-player: " << e.what() << '\n';
            return code == 0 ? 1 : code;
        }
    }
    return code;
}
