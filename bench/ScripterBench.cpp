// The event interpreter on simple lines: a loop of variable operations and branches with no
// waits, so every run uses its whole step budget. The variable operation and the branch are
// minimal commands registered here (the real ones live in the command units).
#include "data/DataBaseObj.h"
#include "engine/AssetLookup.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"

#include <benchmark/benchmark.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int32_t kVariableOp = 10220; // variable p0 += p1
constexpr int32_t kBranch = 12010;     // variable p0 is even
// Closes the branch at the branch's own indent. Unlike the two codes above, it gets no handler in
// TBenchRig.
constexpr int32_t kBlockEnd = 22011;

// A field where nothing else happens: no message, no moves, no keys.
class TQuietHost final : public TFieldScriptHost {
public:
    TMessageWindowState MessageWindow() const override { return {}; }
    bool MessagePoolHasLines() const override { return false; }
    bool InnQuestionPending() const override { return false; }
    void SettleInnQuestion() override {}
    bool ForcedRoutesRunning() const override { return false; }
    TQorgCharacter* Character(int32_t) override { return nullptr; }
    bool EventActive(int32_t) const override { return true; }
    void EventScriptEnded(int32_t) override {}
    void RefreshEventPages() override {}
    // The result is a reference and this host owns no script to refer to, so throwing is the only
    // honest answer. The bench script has no line that calls another script.
    const TQorEventScriptList& CommonEventScript(int32_t) override {
        throw std::runtime_error(kMsgInvalidCommonEvent);
    }
    const TQorEventScriptList& EventPageScript(int32_t, int32_t) override {
        throw std::runtime_error(kMsgInvalidEvent);
    }
    TButtons PressedButtons() const override { return 0; }
    TButtons HeldButtons() const override { return 0; }
    int HeldDirection() const override { return 0; }
    void ClearInput() override {}
    bool HaltKeyHeld() const override { return false; }
    void CloseMessageWindow() override {}
    void EndPartyRoute() override {}
    bool ShowPooledPage() override { return false; }
    // With no autorun script here and no started event below, the host offers the interpreter
    // nothing beyond the script passed to Start.
    const TQorEventScriptList* AutorunScript() override { return nullptr; }
    std::optional<TStartedEvent> TakeStartedEvent() override { return std::nullopt; }
    bool VehicleTransition() const override { return false; }
};

// Members are built in the order written: draw needs platform, and system needs database, assets,
// draw and audio. The command handlers capture this, so a rig must stay at the address where it
// was built and outlive any scripter using its table.
struct TBenchRig {
    TQorDataBase database;
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TAssetLookup assets{"/nonexistent-orv-assets/", std::string()};
    THarmonyAudio audio;
    TQorgSystem system{database, assets, draw, audio};
    TQorgCommandTable commands;
    TQuietHost host;
    TQorEventScriptList script;

    TBenchRig() {
        commands.Register(kVariableOp, [this](TQorgBaseScripter&, TQorgScriptData&,
                                              const TQorEventScriptLine& line) {
            // With the parameters {1, 1} this adds 1 to variable 1.
            system.SetVariable(line.Param(0), system.GetVariable(line.Param(0)) + line.Param(1));
            return true;
        });
        commands.Register(kBranch, [this](TQorgBaseScripter&, TQorgScriptData& frame,
                                          const TQorEventScriptLine& line) {
            // The handler only works out the condition; RunBranch gets the frame and the line to
            // act on it. If variable 1 starts at 0, the first pass makes it 1, which is odd, so
            // the else side raises variable 3. The second pass makes it 2 and variable 2 is raised
            // instead.
            TQorgBaseScripter::RunBranch(frame, line, system.GetVariable(line.Param(0)) % 2 == 0);
            return true;
        });
        const auto add = [this](int32_t code, int32_t indent, std::vector<int32_t> params) {
            script.Add({.Code = code, .Indent = indent, .Text = {}, .Params = std::move(params)});
        };
        // Indents carry the block structure: 0 for the loop, 1 for its body, 2 for the two sides
        // of the branch. Variable 1 changes before it is tested, so the passes alternate between
        // the sides and both get measured.
        add(ScriptCode::kLoop, 0, {});
        add(kVariableOp, 1, {1, 1});
        add(kBranch, 1, {1});
        add(kVariableOp, 2, {2, 1});
        add(ScriptCode::kElseCase, 1, {});
        add(kVariableOp, 2, {3, 1});
        add(kBlockEnd, 1, {});
        // No line breaks out of the loop, so the script has no way to finish by itself.
        add(ScriptCode::kLoopEnd, 0, {});
        add(ScriptCode::kEnd, 0, {});
    }
};

// Every run takes the whole budget of kScriptStepBudget lines.
void BM_MainInterpreterSimpleLines(benchmark::State& state) {
    // A fresh rig for each call, so variables raised by an earlier run do not carry over.
    TBenchRig rig;
    TQorgScripter scripter(rig.commands, rig.system, &rig.host);
    // One Start outside the timed loop is enough: the script loops forever, and each RunMain has
    // more lines to execute.
    scripter.Start(0, rig.script);
    for (auto _ : state) {
        scripter.RunMain();
    }
    // The library divides this total by the elapsed time. The figure is right only while every run
    // really uses its full budget, so a wait or an exit added to the script would inflate it.
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kScriptStepBudget, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MainInterpreterSimpleLines);

void BM_ParallelInterpreterSimpleLines(benchmark::State& state) {
    TBenchRig rig;
    // Same script, table and host as the main interpreter's benchmark, so the two rates can be
    // compared directly.
    TQorgRegularScripter scripter(rig.commands, rig.system, &rig.host);
    scripter.Start(0, rig.script);
    for (auto _ : state) {
        scripter.RunParallel();
    }
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kScriptStepBudget, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParallelInterpreterSimpleLines);

} // namespace
