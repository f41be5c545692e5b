// The 12-pixel text drawer with its glyphs cached, and one frame of an open window holding four
// lines of Korean text.
#include "data/LD_Battle.h"
#include "data/LD_Vocabulary.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "ui/GR_System.h"
#include "ui/GameWindows.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

namespace {

// A skin with a varied background and every text colour cell painted.
void PaintSkin(TVantorSheet& system) {
    // Entry 0 is left as it was. Entry 200, for example, becomes (200, 55, 100).
    for (int i = 1; i < 256; ++i) {
        system.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                               static_cast<uint8_t>(i / 2));
    }
    system.RebuildColors();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Blocks of 4 by 4 pixels share a value, running from 30 at the top left to 30 + 15 +
            // 56 = 101 at the bottom right. That stays below the text colours, which start at 160.
            system.Row(y)[x] = static_cast<uint8_t>(30 + x / 4 + 8 * (y / 4));
        }
    }
    system.Row(32)[16] = 9; // with a shadow
    for (int k = 0; k < 20; ++k) {
        for (int i = 0; i < 12; ++i) {
            for (int j = 0; j < 12; ++j) {
                // Colour cells are 16 by 16, ten to a row from row 48, and the painted square sits
                // 4 down and 2 across. Colour 13 fills rows 68 to 79 and columns 50 to 61 with
                // 173.
                system.Row(48 + 16 * (k / 10) + 4 + i)[16 * (k % 10) + 2 + j] =
                    static_cast<uint8_t>(160 + k);
            }
        }
    }
}

// 25 different Hangul syllables: as many as fit on a 320-pixel line.
std::string HangulLine(int first) {
    std::string line;
    for (int i = 0; i < 25; ++i) {
        const int n = first + i;
        // Two bytes per syllable in the EUC-KR layout: 94 trail bytes from 0xA1 for each lead byte
        // from 0xB0. For n = 100 the pair is 0xB1 0xA7. Lead bytes wrap after 24, so syllables
        // repeat only from n = 2256.
        line += static_cast<char>(0xB0 + n / 94 % 0x18);
        line += static_cast<char>(0xA1 + n % 94);
    }
    return line;
}

// Each member is built from the one above it, so their order must stay. The skin is painted in
// memory once graphic exists.
struct TRig {
    std::string folder = std::filesystem::temp_directory_path().string() + "/";
    TAssetLookup lookup{folder, folder + "orv-bench-no-rtp"};
    TQorSystemGraphic graphic{lookup};
    TRig() { PaintSkin(graphic.System()); }
};

void BM_DrawCachedDoubleByteGlyphs(benchmark::State& state) {
    TRig rig;
    constexpr int kLines = 40; // 40 lines of 25: 1,000 glyphs
    std::string lines[kLines];
    for (int i = 0; i < kLines; ++i) {
        // Steps of 25 give n from 0 to 999, so all 1,000 glyphs differ.
        lines[i] = HangulLine(i * 25);
    }
    TVantorSheet sheet;
    sheet.SetSize(320, 16 * kLines);
    for (int i = 0; i < kLines; ++i) { // fill the cache first
        rig.graphic.DrawText(sheet, 0, 16 * i, 0, lines[i]);
    }
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            rig.graphic.DrawText(sheet, 0, 16 * i, i % 20, lines[i]);
        }
        benchmark::DoNotOptimize(sheet.Pixels().data());
    }
    // Inverting the rate gives seconds per glyph: an iteration of 1 ms shows as 1 microsecond. The
    // 1000 must follow kLines times 25 if either changes.
    state.counters["per_glyph"] = benchmark::Counter(
        1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawCachedDoubleByteGlyphs);

class THost : public TWindowHost {
public:
    int Scene() const override { return 0; }
    int MessageTransparent() const override { return 0; }
    // Returns a reference to a member, so the host must outlive whatever keeps it.
    const TQorBattle& BattleSettings() const override { return FBattle; }
    const TQorVocabulary& Vocabulary() const override { return FWords; }
    int32_t Gold() const override { return 0; }
    void PlaySystemSound(TSystemSound) override {}

private:
    TQorBattle FBattle;
    TQorVocabulary FWords;
};

void BM_OpenWindowWithFourKoreanLines(benchmark::State& state) {
    TRig rig;
    THeadlessPlatform platform;
    TVantorDraw draw(platform);
    TMultiInput input(draw);
    TVantorBoard screen(320, 240);
    THost host;
    TWindowContext context{rig.graphic, input, screen, host};
    TQorWindow window(context);
    window.SetupAndRefresh(0, 160, 320, 80, false);
    for (int line = 0; line < 4; ++line) {
        // 48 bytes are 24 whole syllables; an odd length would split one. At 12 pixels each they
        // take 288, which fits the 320-pixel window from x = 8. The text is drawn once here,
        // outside the timed loop.
        window.DrawText(8, 8 + 16 * line, HangulLine(line * 25).substr(0, 48), 0, true);
    }
    for (auto _ : state) {
        window.Update();
        window.Draw();
        benchmark::DoNotOptimize(screen.Pixels().data());
    }
}
BENCHMARK(BM_OpenWindowWithFourKoreanLines);

} // namespace
