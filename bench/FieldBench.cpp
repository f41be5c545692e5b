// A heavy field frame: a 200x200 map full of autotiles and animated water with a panorama, 100
// wandering events with sprites and 4 parallel events running 50 lines each; update and draw.

#include "app/GameObjects.h"
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/Bmp8.h"
#include "support/TempDir.h"
#include "ui/GameWindows.h"

#include <benchmark/benchmark.h>

namespace {

// Writes pictures and a map into a temporary folder, builds a headless game around them and times
// whole field frames. TFieldRig's constructor does all the preparation: pictures, database and map
// tree first, then the saved map, then the game objects, and only at the end does it enter the
// start map. The benchmark keeps one rig for all its iterations, so the events go on moving from
// one frame to the next.
constexpr int kMapSize = 200;

// Member order matters: Draw is built from Platform, Input from Draw and Assets from Dir. C++
// constructs members in declaration order and destroys them in reverse, so each must stay below
// what it uses.
struct TFieldRig {
    TTempDir Dir;
    THeadlessPlatform Platform;
    TVantorDraw Draw{Platform};
    TMultiInput Input{Draw};
    TQorDataBase DataBase;
    TQorMapTree Tree;
    TQorMap MapFile;
    TAssetLookup Assets{Dir.Str(), std::string()};
    THarmonyAudio Audio;
    std::unique_ptr<TQorgSystem> System;
    std::unique_ptr<TWindowContext> Windows;
    TQorgHooks Hooks;
    std::unique_ptr<TGameObjects> Objects;
    std::unique_ptr<TQorFieldScene> Field;

    TFieldRig() {
        std::vector<uint8_t> pixels(480 * 256);
        // Tile pixels take the values 1 to 200, never index 0.
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<uint8_t>(1 + i % 200);
        }
        Dir.Write("ChipSet/tiles.bmp", Bmp8(480, 256, pixels));
        std::vector<uint8_t> sprites(288 * 256, 0);
        // Only every third sprite pixel is set; the rest keep index 0.
        for (size_t i = 0; i < sprites.size(); i += 3) {
            sprites[i] = static_cast<uint8_t>(1 + i % 100);
        }
        Dir.Write("CharSet/people.bmp", Bmp8(288, 256, sprites));
        Dir.Write("Panorama/sky.bmp", Bmp8(320, 240, 50));

        DataBase.ChipSets().FindOrAdd(1).FileName = "tiles";
        Tree.FindOrAdd(0);
        Tree.FindOrAdd(1).ParentId = 0;
        Tree.TreeOrder = {0, 1};
        Tree.StartPosition.PartyMapId = 1;
        Tree.StartPosition.PartyX = kMapSize / 2;
        Tree.StartPosition.PartyY = kMapSize / 2;

        TQorMap map;
        map.Resize(kMapSize, kMapSize);
        map.PanoramaEnabled = true;
        map.PanoramaName = "sky";
        for (int y = 0; y < kMapSize; ++y) {
            for (int x = 0; x < kMapSize; ++x) {
                // Tiles follow the diagonals. n = 5 takes the first branch below and gives 2000 +
                // 5 = 2005; n = 6 takes the second and gives 4000 + 300 + 6 = 4306.
                const int n = x + y;
                // Autotiles of every kind and pattern, with animated water between them.
                map.LowerLayer.SetTile(x, y,
                                       static_cast<uint16_t>(n % 5 == 0
                                                                 ? (n % 3) * 1000 + n % 47
                                                                 : 4000 + (n % 12) * 50 + n % 47));
                map.UpperLayer.SetTile(x, y, static_cast<uint16_t>(10000 + 1 + n % 100));
            }
        }
        for (int e = 1; e <= 104; ++e) {
            TQorEventItem& event = map.Events.FindOrAdd(e);
            // Packs the events around the party's start at 100, 100: columns 90 to 109, rows 93 to
            // 108. The integer division comes first, so event 45 stands at 95, 99.
            event.X = kMapSize / 2 - 10 + e % 20;
            event.Y = kMapSize / 2 - 7 + e / 20 * 3;
            TQorEventPageItem& page = event.Pages.FindOrAdd(1);
            page.CharSetName = "people";
            page.CharIndex = e % 8;
            page.MoveType = 1; // wander
            page.MoveFrequency = 8;
            // Events 101 to 104 wander like the others and also run a script of 50 lines plus a
            // closing default line.
            if (e > 100) {
                page.Trigger = 4; // parallel
                for (int line = 0; line < 50; ++line) {
                    page.Script.Add({.Code = 12110, .Indent = 0, .Text = {}, .Params = {line}});
                }
                page.Script.Add({});
            }
        }
        // The local map reaches the game only through this file, named for map 1, the start map
        // set in the tree.
        map.SaveToFile(Dir.Str() + TQorMap::MapFileName(1));

        // Each object needs the earlier ones: the windows use the system's graphic and host, the
        // game objects take both, and the field's context comes from the game objects.
        System = std::make_unique<TQorgSystem>(DataBase, Assets, Draw, Audio);
        Windows = std::make_unique<TWindowContext>(
            TWindowContext{System->SystemGraphic(), Input, Draw.Board(), System->WindowHost()});
        Objects = std::make_unique<TGameObjects>(Draw, DataBase, Tree, MapFile, Assets, *System,
                                                 Input, *Windows, Hooks, false);
        Field = std::make_unique<TQorFieldScene>(Objects->FieldContext(Draw, Assets, false));
        Objects->Reset();
        Objects->EnterStartMap(*Field);
    }
};

void BM_FieldFrameHeavy(benchmark::State& state) {
    TFieldRig rig;
    for (auto _ : state) {
        // Here the loop itself advances the frame count, then polls input, updates and draws,
        // making one iteration one game frame.
        ++rig.System->FrameCount;
        rig.Input.Poll();
        rig.Field->Update();
        rig.Field->Draw();
    }
}
BENCHMARK(BM_FieldFrameHeavy)->Unit(benchmark::kMicrosecond);

} // namespace
