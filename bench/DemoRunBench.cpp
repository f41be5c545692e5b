// The whole player as a newcomer meets it, on the bundled demo: the time from the start of the
// process to the first drawn title frame, and the peak resident memory of the process while the
// party walks the village for 3,000 frames with the village music playing. Headless (with the
// sound rendered to a file) and windowed on an X server of its own (Xvfb, when installed).
#include "support/TempDir.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The logo has gone and the title's first frame is drawn (the title fades in from here).
constexpr int kFirstTitleFrame = 140;
constexpr int kWalkFrames = 3000;

struct TRun {
    double Seconds = 0;
    long PeakKilobytes = 0;
    int ExitCode = -1;
};

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        envStrings.emplace_back(*e);
    }
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    envStrings.emplace_back("XDG_CONFIG_HOME=/nonexistent-orv");
    std::vector<char*> envp;
    for (std::string& e : envStrings) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

// Runs the program to its end: wall time, and the peak resident set of that process alone.
TRun RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    TRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Spawn(args, env);
    if (pid < 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakKilobytes = usage.ru_maxrss;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A copy of the demo (its saves stay out of the build tree) and the walking input.
struct TDemo {
    TTempDir Dir;
    std::string Game;
    std::string Keys;

    TDemo() {
        Game = (Dir.Path() / "demo").string();
        fs::copy(ORV_DEMO_GAME, Game, fs::copy_options::recursive);
        // New game, then back and forth along the village's middle row.
        std::string keys = "200-203 Decision\n";
        for (int f = 400; f + 120 <= kWalkFrames; f += 120) {
            keys += std::to_string(f) + "-" + std::to_string(f + 50) + " Right\n";
            keys += std::to_string(f + 60) + "-" + std::to_string(f + 110) + " Left\n";
        }
        Keys = Dir.Write("walk.txt", keys);
    }
};

TDemo& Demo() {
    static TDemo demo;
    return demo;
}

// An X server for the windowed runs, started once and ended with the program.
class TXServer {
public:
    TXServer() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            return;
        }
        FPid =
            Spawn({"/usr/bin/Xvfb", ":77", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, {});
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ~TXServer() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            waitpid(FPid, nullptr, 0);
        }
    }
    bool Running() const { return FPid > 0; }
    std::vector<std::string> Env() const { return {"DISPLAY=:77", "SDL_AUDIODRIVER=dummy"}; }

private:
    pid_t FPid = -1;
};

TXServer& XServer() {
    static TXServer server;
    return server;
}

void Report(benchmark::State& state, const TRun& run) {
    state.SetIterationTime(run.Seconds);
    state.counters["peak_MB"] = static_cast<double>(run.PeakKilobytes) / 1024.0;
    if (run.ExitCode != 0) {
        state.SkipWithError("the player did not end normally");
    }
}

// The player and the demo are built (the player needs the SDL platform).
bool Ready(benchmark::State& state) {
    if (std::string(ORV_PLAYER).empty() || std::string(ORV_DEMO_GAME).empty()) {
        state.SkipWithError("built without the player or the demo");
        return false;
    }
    return true;
}

// Ready, and an X server runs for the window.
bool ReadyWindowed(benchmark::State& state) {
    if (!Ready(state)) {
        return false;
    }
    if (!XServer().Running()) {
        state.SkipWithError("Xvfb is not installed");
        return false;
    }
    return true;
}

void BM_StartToFirstTitleFrameHeadless(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    for (auto _ : state) {
        Report(state, RunProcess({ORV_PLAYER, "--headless", "--game", Demo().Game, "--frames",
                                  std::to_string(kFirstTitleFrame)}));
    }
}

// The window shows its first frame; the logo and the title's fade then run on the display's
// clock, which no machine can shorten.
void BM_StartToFirstFrameWindowed(benchmark::State& state) {
    if (!ReadyWindowed(state)) {
        return;
    }
    for (auto _ : state) {
        Report(state, RunProcess({ORV_PLAYER, "--game", Demo().Game, "--window", "--frames", "1"},
                                 XServer().Env()));
    }
}

void BM_WalkTheVillageHeadless(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    const std::string wav = (Demo().Dir.Path() / "walk.wav").string();
    for (auto _ : state) {
        Report(state, RunProcess({ORV_PLAYER, "--headless", "--game", Demo().Game, "--frames",
                                  std::to_string(kWalkFrames), "--input", Demo().Keys,
                                  "--audio-out", wav}));
    }
}

void BM_WalkTheVillageWindowed(benchmark::State& state) {
    if (!ReadyWindowed(state)) {
        return;
    }
    for (auto _ : state) {
        Report(state, RunProcess({ORV_PLAYER, "--game", Demo().Game, "--window", "--frames",
                                  std::to_string(kWalkFrames), "--input", Demo().Keys},
                                 XServer().Env()));
    }
}

} // namespace

BENCHMARK(BM_StartToFirstTitleFrameHeadless)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_StartToFirstFrameWindowed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_WalkTheVillageHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WalkTheVillageWindowed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
