// Loading a large map file: 500 x 500 tiles and 2,000 events, each with a page that has a short
// script and a move route. Also reports the memory that one load takes at its peak, relative to
// the file's size (from the process's peak resident size, which /proc/self/clear_refs resets).
#include "data/LD_Map.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <optional>
#include <string>

namespace {

constexpr int kSide = 500;
constexpr int kEvents = 2000;

void BuildMap(TQorMap& map) {
    map.ChipSetId = 2;
    map.Resize(kSide, kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            map.LowerLayer.SetTile(x, y, 5000 + (x * 7 + y * 13) % 144);
            map.UpperLayer.SetTile(x, y, 10000 + (x + y) % 144);
        }
    }
    for (int32_t id = 1; id <= kEvents; ++id) {
        TQorEventItem& event = map.Events.FindOrAdd(id);
        event.Name = "EV" + std::to_string(id);
        event.X = id % kSide;
        event.Y = id / 4;
        TQorEventPageItem& page = event.Pages.ItemById(1);
        page.CharSetName = "People" + std::to_string(id % 8);
        page.CharIndex = id % 8;
        page.MoveType = 3;
        page.MoveRoute.Commands = {
            {.Code = 1}, {.Code = 3}, {.Code = kMoveSwitchOn, .Value = id}, {.Code = 2}};
        page.Script.Clear();
        page.Script.Add({.Code = 10110, .Indent = 0, .Text = "Hello, traveller.", .Params = {}});
        page.Script.Add({.Code = 10150, .Indent = 0, .Text = "", .Params = {1, 0, 5, 0}});
        page.Script.Add({.Code = 12010, .Indent = 0, .Text = "", .Params = {id, id, 0}});
        page.Script.Add();
    }
}

// A map file written once per run into a private temporary folder.
class TMapFile {
public:
    TMapFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orv-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            FFolder = pattern;
            FPath = FFolder + "/" + TQorMap::MapFileName(1);
            TQorMap map(1);
            BuildMap(map);
            map.SaveToFile(FPath);
        }
    }
    ~TMapFile() {
        std::error_code ec;
        std::filesystem::remove_all(FFolder, ec);
    }
    const std::string& Path() const { return FPath; }
    size_t Size() const { return static_cast<size_t>(std::filesystem::file_size(FPath)); }

private:
    std::string FFolder;
    std::string FPath;
};

const TMapFile& File() {
    static TMapFile file;
    return file;
}

std::optional<long> StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return std::nullopt;
}

// Bytes by which one load raises the peak resident size, or nullopt where that is not known.
std::optional<double> PeakLoadBytes(const std::string& path) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak becomes the current size
    const auto before = StatusKb("VmRSS:");
    {
        TQorMap map;
        map.LoadFromFile(path);
        benchmark::DoNotOptimize(map.Events.Count());
    }
    const auto peak = StatusKb("VmHWM:");
    if (!before || !peak || *peak < *before) {
        return std::nullopt;
    }
    return static_cast<double>(*peak - *before) * 1024.0;
}

void BM_MapLoadFromFile(benchmark::State& state) {
    const TMapFile& file = File();
    if (file.Path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    TQorMap map; // one object reused for every map, as the player does
    for (auto _ : state) {
        map.LoadFromFile(file.Path());
        benchmark::DoNotOptimize(map.LowerLayer.TileAt(0, 0));
    }
    state.counters["FileBytes"] = static_cast<double>(file.Size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.Size()));
    if (const auto peak = PeakLoadBytes(file.Path())) {
        state.counters["PeakBytes"] = *peak;
        state.counters["PeakPerFileByte"] = *peak / static_cast<double>(file.Size());
    }
}
BENCHMARK(BM_MapLoadFromFile)->Unit(benchmark::kMillisecond);

} // namespace
