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
    if (line.Seed) {
        SetRandomSeed(*line.Seed);
    }

    std::string folder = line.GameFolder ? *line.GameFolder : DefaultGameFolder();
    if (!IsDirectory(folder)) {
        ShowStartupError(line.Headless, "orv-player",
                         "The game folder \"" + folder + "\" does not exist.");
        return 1;
    }
    if (char* real = realpath(folder.c_str(), nullptr)) {
        folder = real;
        std::free(real);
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
        return 1;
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
    const int code = game.Run();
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
