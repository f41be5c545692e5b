// Drawing both map layers of the visible 22x17 cells (the screen plus one cell each side) of a
// 200x200 map, once per frame, as the field scene does around its characters.
#include "data/DataBaseObj.h"
#include "data/LD_ChipSet.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_Map.h"
#include "game/LGD_Panorama.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kMapSize = 200;

uint32_t gSeed = 1;
int Next(int n) {
    gSeed = gSeed * 1103515245u + 12345u;
    return static_cast<int>((gSeed >> 16) % static_cast<uint32_t>(n));
}

class TBenchHost : public TQorgMapHost {
public:
    int32_t PartyMapId() const override { return 1; }
    int PartyX() const override { return kMapSize / 2; }
    int PartyY() const override { return kMapSize / 2; }
    void GenerateMap(TQorMap&, const TQorChipSetGraphic&, int, int) override {}
    void MapEntered(int, int) override {}
};

enum class TContent { AutoTilesAndWater, PlainChips };

// A game folder with one map, a chipset picture in memory and a panorama, set up as on entering.
struct TMapRig {
    std::filesystem::path Folder;
    TAssetLookup Assets;
    TQorMap Unit;
    TQorChipSet ChipSets;
    TQorMapTree Tree;
    TQorDataBase DataBase;
    THeadlessPlatform Platform;
    TVantorDraw Draw{Platform};
    THarmonyAudio Audio;
    TQorgSystem System{DataBase, Assets, Draw, Audio};
    TQorChipSetGraphic Graphic{Assets};
    TQorgPanorama Panorama{Assets};
    TQorgMap Map{Unit, ChipSets, Tree, Graphic, Panorama, System, Assets};
    TBenchHost Host;
    TVantorBoard Board{320, 240};

    static std::string MakeFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orv-bench-XXXXXX").string();
        return std::string(mkdtemp(pattern.data())) + "/";
    }

    TMapRig(TContent content, bool panorama) : Folder(MakeFolder()), Assets(Folder, std::string{}) {
        gSeed = 1;
        TQorChipSetItem& record = ChipSets.FindOrAdd(1);
        record.FileName = "bench";
        for (int u = 1; u < 144; u += 3) {
            record.UpperPassability[static_cast<size_t>(u)] = 15 | 16; // some star tiles
        }
        TVantorSheet sheet;
        sheet.SetSize(480, 256);
        for (int i = 0; i < 256; ++i) {
            sheet.SetPaletteEntry(i, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7),
                                  static_cast<uint8_t>(255 - i));
        }
        sheet.RebuildColors();
        for (uint8_t& pixel : sheet.Pixels()) {
            pixel = static_cast<uint8_t>(1 + Next(255));
        }
        // Transparent specks in the water block and in the upper chips, so the panorama shows
        // behind the water and the upper layer is drawn with the colour key.
        for (int k = 0; k < 400; ++k) {
            sheet.Row(Next(128))[Next(96)] = 0;
            sheet.Row(Next(256))[288 + Next(192)] = 0;
        }
        Graphic.LoadFromSheet(sheet, "bench");

        TQorMap map;
        map.Resize(kMapSize, kMapSize);
        map.ScrollType = 3;
        for (int y = 0; y < kMapSize; ++y) {
            for (int x = 0; x < kMapSize; ++x) {
                int lower;
                if (content == TContent::PlainChips) {
                    lower = 5000 + Next(144);
                } else if (Next(2) == 0) {
                    lower = 4000 + Next(12) * 50 + Next(47); // autotiles, most patterns split
                } else {
                    lower = Next(3) * 1000 + Next(16) * 50 + Next(47); // water with edges
                }
                map.LowerLayer.SetTile(x, y, lower);
                map.UpperLayer.SetTile(x, y, Next(4) == 0 ? 10000 + Next(144) : 10000);
            }
        }
        map.SaveToFile(Folder.string() + TQorMap::MapFileName(1));
        Map.SetHost(&Host);
        Map.Setup(true);
        if (panorama) {
            Panorama.Configure("", true, kMapSize, kMapSize, 0, -1, true, false, true, true, false,
                               true, false, true);
            TVantorSheet picture;
            picture.SetSize(640, 480);
            for (uint8_t& pixel : picture.Pixels()) {
                pixel = static_cast<uint8_t>(Next(256));
            }
            Panorama.LoadFromPicture(picture);
        }
    }
    ~TMapRig() {
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }

    void Frame() {
        ++System.FrameCount;
        Map.ScrollRight(16); // one pixel a frame, so the grid's pixel offset varies
        Panorama.Update();
        Map.DrawBelowCharacters(Board, 0, 0, {});
        Map.DrawAboveCharacters(Board);
    }
};

void RunFrames(benchmark::State& state, TContent content, bool panorama) {
    TMapRig rig(content, panorama);
    for (auto _ : state) {
        rig.Frame();
        benchmark::DoNotOptimize(rig.Board.Pixels().data());
        benchmark::ClobberMemory();
    }
}

void BM_MapDrawAutoTilesWaterPanorama(benchmark::State& state) {
    RunFrames(state, TContent::AutoTilesAndWater, true);
}
BENCHMARK(BM_MapDrawAutoTilesWaterPanorama)->Unit(benchmark::kMicrosecond);

void BM_MapDrawAutoTilesWater(benchmark::State& state) {
    RunFrames(state, TContent::AutoTilesAndWater, false);
}
BENCHMARK(BM_MapDrawAutoTilesWater)->Unit(benchmark::kMicrosecond);

// The floor: every lower tile one 16x16 copy.
void BM_MapDrawPlainChips(benchmark::State& state) {
    RunFrames(state, TContent::PlainChips, false);
}
BENCHMARK(BM_MapDrawPlainChips)->Unit(benchmark::kMicrosecond);

// One tile number over the whole screen, per tile: lower and upper chips, whole and split
// autotiles, split water.
void BM_DrawTileGrid(benchmark::State& state) {
    TMapRig rig(TContent::PlainChips, false);
    const int tile = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int y = 0; y < 240; y += 16) {
            for (int x = 0; x < 320; x += 16) {
                rig.Graphic.DrawTile(rig.Board, x, y, 0, tile);
            }
        }
        benchmark::DoNotOptimize(rig.Board.Pixels().data());
        benchmark::ClobberMemory();
    }
    state.counters["per_tile"] = benchmark::Counter(
        300, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawTileGrid)->Arg(5000)->Arg(5100)->Arg(4000)->Arg(4046)->Arg(1250)->Arg(10001);

} // namespace
