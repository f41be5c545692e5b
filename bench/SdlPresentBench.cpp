#ifdef ORV_HAVE_SDL

#include "platform/sdl/SdlPlatform.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Upload, scale and present of one 320x240 frame on SDL's off-screen driver: the part of a frame's
// cost that the platform adds after the core has drawn the board.
void BM_SdlPresent(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const auto mode = static_cast<TDisplayMode>(state.range(0));
    TSdlPlatform platform("bench", mode);
    std::vector<uint16_t> board(320 * 240);
    for (size_t i = 0; i < board.size(); ++i) {
        board[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    }
    for (auto _ : state) {
        platform.Present(board);
        board[0] ^= 1; // a changing frame, as in a game
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SdlPresent)
    ->ArgName("mode")
    ->Arg(static_cast<int>(TDisplayMode::Window1x))
    ->Arg(static_cast<int>(TDisplayMode::Window2x));

} // namespace

#endif
