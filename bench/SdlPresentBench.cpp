#ifdef ORV_HAVE_SDL

#include "platform/sdl/SdlPlatform.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Upload, scale and present of one 320x240 frame: the part of a frame's cost that the platform
// adds after the core has drawn the board. SDL's off-screen driver by default; run with
// SDL_VIDEODRIVER=x11 under an X server to include sending the picture to it.
// Argument "change": 0, every pixel changes each frame (a scrolling map); 1, a 16x32 figure
// walks over a still picture.
void BM_SdlPresent(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    const auto mode = static_cast<TDisplayMode>(state.range(0));
    const bool wholeFrame = state.range(1) == 0;
    // One window for every run: an X server may refuse a connection made right after the last
    // one closed.
    static TSdlPlatform platform("bench", mode);
    platform.SetDisplayMode(mode);
    std::vector<uint16_t> board(320 * 240);
    for (int settle = 0; settle < 10; ++settle) { // the resize arrives with the next events
        TPlatformEvents events;
        platform.PumpEvents(events);
        platform.Present(board);
        platform.WaitEvent(5);
    }
    for (size_t i = 0; i < board.size(); ++i) {
        board[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    }
    int frame = 0;
    for (auto _ : state) {
        platform.Present(board);
        ++frame;
        if (wholeFrame) {
            for (uint16_t& p : board) {
                p ^= 0x0841;
            }
        } else {
            const int x = 100 + frame % 64;
            for (int y = 100; y < 132; ++y) {
                for (int dx = 0; dx < 16; ++dx) {
                    board[static_cast<size_t>(y) * 320 + static_cast<size_t>(x + dx)] ^= 0xFFFF;
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SdlPresent)
    ->ArgNames({"mode", "change"})
    ->ArgsProduct({{static_cast<int>(TDisplayMode::Window1x),
                    static_cast<int>(TDisplayMode::Window2x)},
                   {0, 1}});

} // namespace

#endif
