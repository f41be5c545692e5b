// What a player's laptop pays for the demo in a window at 2x with its music: CPU seconds per
// wall second of the whole process, of its main thread, of its audio thread and of the X server
// showing it, over 20 s of walking the village or of standing in it, on an X server of its own
// (Xvfb) with SDL's dummy sound device.
// Run by hand: orv-bench --benchmark_filter=BM_WindowedDemoCpu.
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kWarmUpSeconds = 8; // start, logo, title, New Game: the village from here
constexpr int kMeasuredSeconds = 20;

// User plus system time of a process or thread, from its stat file; -1 when it is gone.
double CpuSeconds(const std::string& statFile) {
    std::ifstream in(statFile);
    std::string line;
    if (!std::getline(in, line)) {
        return -1.0;
    }
    // The name in parentheses may hold spaces; the fields after it are plain.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ThreadName(const fs::path& task) {
    std::ifstream in(task / "comm");
    std::string name;
    std::getline(in, name);
    return name;
}

struct TCpu {
    double Process = 0, Main = 0, Audio = 0;
};

TCpu Sample(pid_t pid) {
    TCpu cpu;
    const fs::path proc = "/proc/" + std::to_string(pid);
    cpu.Process = CpuSeconds((proc / "stat").string());
    std::error_code error;
    for (const auto& task : fs::directory_iterator(proc / "task", error)) {
        const double seconds = CpuSeconds((task.path() / "stat").string());
        if (task.path().filename() == std::to_string(pid)) {
            cpu.Main = seconds;
        } else if (ThreadName(task.path()).rfind("SDLAudio", 0) == 0) {
            cpu.Audio += seconds;
        }
    }
    return cpu;
}

pid_t Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

void Stop(pid_t pid) {
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

void BM_WindowedDemoCpu(benchmark::State& state) {
    if (std::string(ORV_PLAYER).empty() || std::string(ORV_DEMO_GAME).empty() ||
        access("/usr/bin/Xvfb", X_OK) != 0) {
        state.SkipWithError("needs the player, the demo and Xvfb");
        return;
    }
    TTempDir dir;
    const std::string game = (dir.Path() / "demo").string();
    fs::copy(ORV_DEMO_GAME, game, fs::copy_options::recursive);
    // New game, then back and forth along the village's middle row (range(0) 1), which scrolls
    // the map, or standing in the village (0), where only the animated parts change.
    const int frames = 60 * (kWarmUpSeconds + kMeasuredSeconds + 5);
    std::string keys = "200-203 Decision\n";
    for (int f = 400; state.range(0) != 0 && f + 120 <= frames; f += 120) {
        keys += std::to_string(f) + "-" + std::to_string(f + 50) + " Right\n";
        keys += std::to_string(f + 60) + "-" + std::to_string(f + 110) + " Left\n";
    }
    const std::string input = dir.Write("walk.txt", keys);

    const pid_t server =
        Start({"/usr/bin/Xvfb", ":79", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    setenv("DISPLAY", ":79", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
    unsetenv("CI");
    unsetenv("ORV_NO_AUDIO");
    for (auto _ : state) {
        const pid_t player = Start({ORV_PLAYER, "--game", game, "--window", "--frames",
                                    std::to_string(frames), "--input", input});
        std::this_thread::sleep_for(std::chrono::seconds(kWarmUpSeconds));
        const TCpu before = Sample(player);
        const double serverBefore = CpuSeconds("/proc/" + std::to_string(server) + "/stat");
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(kMeasuredSeconds));
        const TCpu after = Sample(player);
        const double serverAfter = CpuSeconds("/proc/" + std::to_string(server) + "/stat");
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Stop(player);
        state.SetIterationTime(wall);
        if (before.Process < 0 || after.Process < 0) {
            state.SkipWithError("the player ended early");
            break;
        }
        state.counters["process_pct"] = 100 * (after.Process - before.Process) / wall;
        state.counters["main_pct"] = 100 * (after.Main - before.Main) / wall;
        state.counters["audio_pct"] = 100 * (after.Audio - before.Audio) / wall;
        // What the X server spends on showing the frames: the laptop pays for that too.
        state.counters["server_pct"] = 100 * (serverAfter - serverBefore) / wall;
    }
    Stop(server);
}

} // namespace

BENCHMARK(BM_WindowedDemoCpu)
    ->ArgName("walk")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
