// Headless frame loop: what one frame costs when nothing is waited for.

#include "engine/GameScenes.h"
#include "engine/MultiInput.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"

#include <benchmark/benchmark.h>

namespace {

// Times two loops on a headless platform: a whole frame (poll, update, draw, present, wait) around
// a scene whose update and draw are empty, and a cross-fade of a filled board. Each benchmark
// builds its own rig, so neither inherits timing state from the other, and both report frames per
// second.
class TEmptyScene final : public TQorScene {
public:
    using TQorScene::TQorScene;
    void Update() override {}
    void Draw() override {}
};

struct TLoopRig {
    // Members are built in this order and each is constructed from the ones above it, so the order
    // must stay.
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TMultiInput input{draw};
    TEmptyScene scene{draw, input};
    TLoopRig() {
        draw.SetFrameRate(60);
        draw.SetMaxLag(20);
        draw.ResetTiming();
    }
};

void BM_HeadlessFrameEmptyScene(benchmark::State& state) {
    TLoopRig rig;
    for (auto _ : state) {
        rig.input.Poll();
        rig.scene.Update();
        rig.scene.Draw();
        rig.draw.Present();
        rig.draw.WaitFrame();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrameEmptyScene);

void BM_HeadlessCrossFadeFrame(benchmark::State& state) {
    TLoopRig rig;
    rig.scene.NewBoard().FillRectColor({0, 0, 320, 240}, 200, 100, 50);
    for (auto _ : state) {
        rig.scene.CrossFade(); // 41 frames
    }
    // One iteration is a whole fade, so 10 iterations count as 410 frames.
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 41,
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessCrossFadeFrame)->Unit(benchmark::kMillisecond);

} // namespace
