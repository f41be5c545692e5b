// Generating a 500 x 500 map in each mode of the random map generator: the upper layer, then
// the lower one with its walls and auto-tiled edges, as map set-up runs them. Target: under
// 50 ms a mode.
#include "base/Helpers.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSide = 500;

// Autotile fill and floor (so every edge is worked out), chip walls, three decorations.
constexpr std::array<uint16_t, 18> kTiles{4000,  5010,  5016,  4050,  4100,  5020,
                                          10001, 10002, 10003, 10004, 10005, 10006,
                                          10007, 10008, 10009, 10010, 10011, 10012};

void BM_GenerateMap(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    TQorMap map(1);
    map.Resize(kSide, kSide);
    for (int32_t id = 1; id <= 20; ++id) {
        TQorEventItem& event = map.Events.FindOrAdd(id);
        event.X = id * 23 % kSide;
        event.Y = id * 37 % kSide;
    }
    const TQorMapTree tree;
    TMapGeneratorSettings settings;
    settings.MapId = 1;
    settings.Flags = {false, true, true, true, true, true};
    SetRandomSeed(1);
    for (auto _ : state) {
        map.UpperLayer.Generate(true, mode, kSide / 2, kSide / 2, map.Events, tree, kTiles,
                                settings);
        map.LowerLayer.Generate(false, mode, kSide / 2, kSide / 2, map.Events, tree, kTiles,
                                settings);
        benchmark::DoNotOptimize(map.LowerLayer.StoredTiles().data());
    }
    state.SetLabel(mode == kGenerateTunnels ? "tunnels"
                   : mode == kGenerateRooms ? "rooms"
                   : mode == kGenerateMaze  ? "maze"
                                            : "open");
}
BENCHMARK(BM_GenerateMap)
    ->Arg(kGenerateTunnels)
    ->Arg(kGenerateRooms)
    ->Arg(kGenerateMaze)
    ->Arg(kGenerateOpen)
    ->Unit(benchmark::kMillisecond);

} // namespace
