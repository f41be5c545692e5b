// Compositing speed per destination pixel, beside the two loops that bound it: the plain
// per-pixel work a draw may do (byte fetch, 256-entry lookup, 16-bit store) and a 16-bit copy.
#include "gfx/VantorSheet.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 320, kH = 240;

void CountPixels(benchmark::State& state, double pixels) {
    // Seconds per destination pixel (shown as ns or ps).
    state.counters["per_pixel"] = benchmark::Counter(
        pixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A sheet of varied indices; zeroShare of 256 pixels get index 0.
TVantorSheet MakeSheet(int w, int h, unsigned zeroShare = 0) {
    TVantorSheet sheet;
    sheet.SetSize(w, h);
    for (int i = 0; i < 256; ++i) {
        sheet.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                              static_cast<uint8_t>(i * 3));
    }
    sheet.RebuildColors();
    uint32_t seed = 1;
    for (uint8_t& pixel : sheet.Pixels()) {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = seed >> 16;
        pixel = (r & 0xFF) < zeroShare ? 0 : static_cast<uint8_t>(1 + (r >> 8) % 255);
    }
    return sheet;
}

void BM_PlainLookupLoop(benchmark::State& state) {
    const TVantorSheet sheet = MakeSheet(kW, kH);
    const auto& colors = sheet.Colors();
    std::vector<uint16_t> board(kW * kH);
    for (auto _ : state) {
        const uint8_t* src = sheet.Pixels().data();
        uint16_t* dst = board.data();
        for (int i = 0; i < kW * kH; ++i) {
            dst[i] = colors[src[i]];
        }
        benchmark::DoNotOptimize(board.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, kW * kH);
}
BENCHMARK(BM_PlainLookupLoop);

void BM_PlainCopy16(benchmark::State& state) {
    const std::vector<uint16_t> from(kW * kH, 0x1234);
    std::vector<uint16_t> to(kW * kH);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kW * kH * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, kW * kH);
}
BENCHMARK(BM_PlainCopy16);

// range(2): of 256 pixels, how many are index 0 (half of them, scattered, is the worst case
// for code that branches on it).
void BM_DrawSheet(benchmark::State& state) {
    const bool transparent = state.range(0) != 0;
    const int opacity = static_cast<int>(state.range(1));
    TVantorSheet sheet = MakeSheet(kW, kH, static_cast<unsigned>(state.range(2)));
    sheet.SetTransparent(transparent);
    sheet.SetOpacity(opacity);
    TVantorBoard board(kW, kH);
    for (auto _ : state) {
        board.DrawSheet(0, 0, sheet.BoundsRect(), sheet);
        benchmark::DoNotOptimize(board.Pixels().data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, kW * kH);
}
BENCHMARK(BM_DrawSheet)
    ->ArgNames({"transparent", "opacity", "zeros"})
    ->Args({0, 255, 0})
    ->Args({1, 255, 64})
    ->Args({1, 255, 128})
    ->Args({0, 128, 0})
    ->Args({1, 128, 64})
    ->Args({1, 128, 128});

void BM_RebuildColors(benchmark::State& state) {
    TVantorSheet sheet = MakeSheet(1, 1);
    // Every stage of the pipeline in use.
    sheet.Tone().SetAll(120, 90, 100, 60, 31, 0, 0, 8, false);
    sheet.ScreenTone().SetAll(100, 110, 80, 130, 0, 0, 31, 4, false);
    sheet.SetBrightness(70);
    for (auto _ : state) {
        sheet.RebuildColors();
        benchmark::DoNotOptimize(sheet.Colors().data());
    }
}
BENCHMARK(BM_RebuildColors);

void BM_StretchDraw2x(benchmark::State& state) {
    TVantorSheet sheet = MakeSheet(kW / 2, kH / 2);
    TVantorBoard board(kW, kH);
    for (auto _ : state) {
        board.StretchDraw({0, 0, kW, kH}, sheet, sheet.BoundsRect());
        benchmark::DoNotOptimize(board.Pixels().data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, kW * kH);
}
BENCHMARK(BM_StretchDraw2x);

// range(0): 1 when index 0 is transparent; range(1): the opacity.
void BM_DrawRotated96Zoom2(benchmark::State& state) {
    TVantorSheet sheet = MakeSheet(96, 96, 32);
    sheet.SetTransparent(state.range(0) != 0);
    sheet.SetOpacity(static_cast<int>(state.range(1)));
    TVantorBoard board(kW, kH);
    for (auto _ : state) {
        board.DrawRotated(160, 120, sheet, sheet.BoundsRect(), 48, 48, 20, 2.0);
        benchmark::DoNotOptimize(board.Pixels().data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, 192.0 * 192.0); // the picture's area on the board
}
BENCHMARK(BM_DrawRotated96Zoom2)
    ->ArgNames({"transparent", "opacity"})
    ->Args({1, 255})
    ->Args({0, 255})
    ->Args({1, 128});

// Many small rotated pictures, most of them partly off the board: the per-draw and per-row
// costs that a field of turning pictures pays.
void BM_DrawRotatedSmall(benchmark::State& state) {
    TVantorSheet sheet = MakeSheet(32, 32, 64);
    sheet.SetTransparent(true);
    TVantorBoard board(kW, kH);
    double area = 0;
    for (int i = 0; i < 64; ++i) {
        area += 32.0 * 32.0 * (0.6 + i % 9 * 0.1) * (0.6 + i % 9 * 0.1);
    }
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            board.DrawRotated(i * 37 % 360 - 20, i * 53 % 280 - 20, sheet, sheet.BoundsRect(), 16,
                              16, static_cast<uint8_t>(i * 29), 0.6 + i % 9 * 0.1);
        }
        benchmark::DoNotOptimize(board.Pixels().data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, area);
}
BENCHMARK(BM_DrawRotatedSmall);

// A full screen of 16x16 tiles at an opacity, as a fog layer draws it.
void BM_DrawSheetTiles16(benchmark::State& state) {
    TVantorSheet sheet = MakeSheet(64, 16);
    sheet.SetOpacity(96);
    TVantorBoard board(kW, kH);
    for (auto _ : state) {
        for (int y = 0; y < kH; y += 16) {
            for (int x = -7; x < kW; x += 16) {
                board.DrawSheet(x, y, {16, 0, 32, 16}, sheet);
            }
        }
        benchmark::DoNotOptimize(board.Pixels().data());
        benchmark::ClobberMemory();
    }
    CountPixels(state, kW * kH);
}
BENCHMARK(BM_DrawSheetTiles16);

} // namespace
