// The screen effects and all 50 pictures of a busy field frame: every picture moving, turning
// and changing its transparency, weather at full strength, update and draw on a 320x240 board.
#include "engine/AssetLookup.h"
#include "game/LGD_Picture.h"
#include "game/LGD_Screen.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times the drawing of weather and moving pictures on a small board. A rig writes a generated disc
// bitmap to a temporary folder, shows it in every picture slot and then runs frames that restart
// finished moves, update the state and draw. The random numbers come from one shared seed, which
// the rig resets, so runs with the same arguments repeat the same positions and moves.
uint32_t gSeed = 1;
// Returns 0 to n - 1 for a positive n, taken from the upper 16 bits of the seed. From seed 1 the
// state becomes 1103527590, whose upper half is 16838, so Next(320) gives 198.
int Next(int n) {
    gSeed = gSeed * 1103515245u + 12345u;
    return static_cast<int>((gSeed >> 16) % static_cast<uint32_t>(n));
}

// Low byte first, as BMP requires: 0x1234 is stored as 34 12. Bits above the sixteenth are
// dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// An uncompressed 8-bit BMP of size x size: a disc of noise on index 0, so the colour key
// leaves the corners out.
std::vector<uint8_t> MakeDiscBmp(int size) {
    // BMP rows are padded to a multiple of four bytes: 30 becomes 32, and 32 stays 32.
    const int stride = (size + 3) & ~3;
    std::vector<uint8_t> out{'B', 'M'};
    // File header, info header and 256 palette entries of four bytes: pixels start at byte 1078.
    const uint32_t offset = 14 + 40 + 1024;
    Put32(out, offset + static_cast<uint32_t>(stride * size));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(size));
    Put32(out, static_cast<uint32_t>(size));
    Put16(out, 1);
    Put16(out, 8);
    for (int k = 0; k < 6; ++k) {
        Put32(out, 0); // no compression, default sizes and resolutions, all 256 colours
    }
    for (int i = 0; i < 256; ++i) {
        // Palette entries are stored as blue, green, red and a reserved byte.
        out.push_back(static_cast<uint8_t>(255 - i));
        out.push_back(static_cast<uint8_t>(i * 5));
        out.push_back(static_cast<uint8_t>(i));
        out.push_back(0);
    }
    const int r = size / 2;
    for (int y = size - 1; y >= 0; --y) { // bottom-up
        for (int x = 0; x < stride; ++x) {
            const int dx = x - r, dy = y - r;
            // The first test keeps the padding at 0. For size 32, r is 16, so the corner gives
            // 512, not below 256, and stays 0. Noise inside starts at 1, so it never hits the key
            // index.
            const bool inside = x < size && dx * dx + dy * dy < r * r;
            out.push_back(inside ? static_cast<uint8_t>(1 + Next(255)) : 0);
        }
    }
    return out;
}

struct TPictureRig {
    // Must stay ahead of Assets, whose initializer reads it.
    std::filesystem::path Folder;
    TAssetLookup Assets;
    TQorgScreen Screen;
    TQorgPicture Pictures{Assets};
    TVantorBoard Board{320, 240};

    static std::string MakeFolder(int size) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orv-bench-XXXXXX").string();
        const std::filesystem::path folder = mkdtemp(pattern.data());
        std::filesystem::create_directories(folder / "Picture");
        const std::vector<uint8_t> bmp = MakeDiscBmp(size);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the folder is used.
        std::ofstream(folder / "Picture" / "disc.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()),
                   static_cast<std::streamsize>(bmp.size()));
        return folder.string() + "/";
    }

    bool Translucent = true;

    TPictureRig(int size, int weather, bool withPictures, bool translucent)
        : Folder(MakeFolder(size)), Assets(Folder.string(), std::string{}),
          Translucent(translucent) {
        // Reset here because MakeFolder has already drawn noise, in an amount that depends on the
        // size. Positions and moves thus start from the same seed for both sizes.
        gSeed = 1;
        Screen.SetWeather(weather, 2);
        Screen.SetTone(90, 100, 110, 80, 0);
        if (!withPictures) {
            return;
        }
        // Slots count from 1.
        for (int slot = 1; slot <= kPictureSlots; ++slot) {
            TPictureShow show;
            show.Name = "disc";
            show.X = Next(320);
            show.Y = Next(240);
            show.ColorKey = true;
            show.Top = translucent ? 10 : 0;
            show.Bottom = translucent ? 40 : 0;
            show.Red = 80 + Next(40);
            show.Effect = kPictureEffectRotation;
            show.Power = 1 + Next(8);
            Pictures.ItemAt(slot).Show(show);
        }
    }
    ~TPictureRig() {
        // The error-code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }

    void Frame() {
        for (int slot = 1; slot <= kPictureSlots; ++slot) {
            TQorgPictureItem& item = Pictures.ItemAt(slot);
            // A new move starts as soon as the last one ends, so the pictures keep moving for the
            // whole run.
            if (item.HasImage() && item.MoveFrames() == 0) {
                TPictureMove move;
                move.X = Next(320);
                move.Y = Next(240);
                // Lengths of 30 to 89 frames spread the restarts over different frames.
                move.Frames = 30 + Next(60);
                move.Zoom = 60 + Next(80);
                // Opaque runs draw no number here, so their later random values differ from those
                // of translucent runs.
                move.Top = Translucent ? Next(60) : 0;
                move.Bottom = Translucent ? Next(60) : 0;
                move.Red = 60 + Next(80);
                move.Effect = kPictureEffectRotation;
                move.Power = 1 + Next(8);
                item.MoveTo(move);
            }
        }
        // Updates come first, so the shake and flash passed to DrawAll belong to this frame.
        Screen.Update();
        Pictures.UpdateAll();
        // Drawing order is the layering: pictures cover the weather, and the animation goes over
        // both.
        Screen.DrawWeather(Board);
        Pictures.DrawAll(Board, Screen.ShakeX(), Screen.ShakeY(), Screen.Flash());
        Screen.DrawAnimation(Board);
    }
};

// range(0): the pictures' size in pixels (drawn at 60..140 percent); range(1): 1 when their
// halves are translucent (blended), 0 when opaque.
void RunFrames(benchmark::State& state, int weather, bool withPictures) {
    TPictureRig rig(static_cast<int>(state.range(0)), weather, withPictures, state.range(1) != 0);
    for (auto _ : state) {
        rig.Frame();
        benchmark::DoNotOptimize(rig.Board.Pixels().data());
        benchmark::ClobberMemory();
    }
}

void BM_PicturesAndRain(benchmark::State& state) {
    RunFrames(state, kWeatherRain, true);
}
void BM_PicturesAndSnow(benchmark::State& state) {
    RunFrames(state, kWeatherSnow, true);
}
void BM_PicturesAndSandstorm(benchmark::State& state) {
    RunFrames(state, kWeatherSandstorm, true);
}
void BM_PicturesOnly(benchmark::State& state) {
    RunFrames(state, kWeatherNone, true);
}
// range(0) unused; range(1): the weather kind.
void BM_WeatherOnly(benchmark::State& state) {
    // Builds its own rig instead of calling RunFrames, which would read range(1) as the
    // translucency switch.
    TPictureRig rig(16, static_cast<int>(state.range(1)), false, false);
    for (auto _ : state) {
        rig.Frame();
        benchmark::DoNotOptimize(rig.Board.Pixels().data());
        benchmark::ClobberMemory();
    }
}

void PictureArgs(benchmark::internal::Benchmark* b) {
    // Gives four runs per benchmark: both sizes, each opaque and translucent.
    b->ArgsProduct({{32, 64}, {0, 1}})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_PicturesAndRain)->Apply(PictureArgs);
BENCHMARK(BM_PicturesAndSnow)->Apply(PictureArgs);
BENCHMARK(BM_PicturesAndSandstorm)->Apply(PictureArgs);
BENCHMARK(BM_PicturesOnly)->Apply(PictureArgs);
BENCHMARK(BM_WeatherOnly)
    ->Args({0, kWeatherRain})
    ->Args({0, kWeatherSnow})
    ->Args({0, kWeatherFog})
    ->Args({0, kWeatherSandstorm})
    ->Unit(benchmark::kMicrosecond);

} // namespace
