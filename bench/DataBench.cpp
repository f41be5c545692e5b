// Loading a large database: 5,000 items, 5,000 skills, 2,000 monsters, 1,000 troops with battle
// pages, 1,000 animations of 30 frames of 20 cells, 500 common events of 200 lines. From
// memory and from a file, each into a new database as at start-up; also the memory one load
// takes at its peak and what the loaded tables keep, relative to the file's size.
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// Generates a large database in code, serializes it once and times loading it back. BuildDataBase
// fills the tables, FileBytes keeps the saved bytes for the whole run, and TDataBaseFile puts the
// same bytes on disk, so both benchmarks read identical data. The file benchmark also calls
// MemoryCounters, which does one more load outside the timing to measure memory.
void BuildDataBase(TQorDataBase& base) {
    for (int32_t id = 1; id <= 5000; ++id) {
        TQorItemItem& item = base.Items().FindOrAdd(id);
        item.Name = "Item " + std::to_string(id);
        item.Description = "A useful thing, number " + std::to_string(id);
        TQorSkillItem& skill = base.Skills().FindOrAdd(id);
        skill.Name = "Skill " + std::to_string(id);
        skill.Description = "Hits hard, level " + std::to_string(id % 99);
    }
    for (int32_t id = 1; id <= 2000; ++id) {
        base.Monsters().FindOrAdd(id).Name = "Monster " + std::to_string(id);
    }
    for (int32_t id = 1; id <= 1000; ++id) {
        TQorMonGroupItem& troop = base.MonGroups().FindOrAdd(id);
        troop.Name = "Troop " + std::to_string(id);
        for (int32_t m = 1; m <= 4; ++m) {
            TQorMonGroupMonsterItem& member = troop.Members.FindOrAdd(m);
            // Stays within 1 to 2000, the monsters made above: troop 1 starts with monster 3, and
            // troop 1000 ends with 1005.
            member.MonsterId = (id + m) % 2000 + 1;
            member.X = 60 * m;
            member.Y = 120;
        }
        for (int32_t p = 1; p <= 3; ++p) {
            TQorBattleEventPageItem& page = troop.Pages.FindOrAdd(p);
            page.Script.Clear();
            for (int line = 0; line < 10; ++line) {
                page.Script.Add(
                    {.Code = 10110, .Indent = 0, .Text = "The enemy roars!", .Params = {}});
            }
            // A default line closes the script, making 11 lines a page.
            page.Script.Add();
        }
    }
    for (int32_t id = 1; id <= 1000; ++id) {
        TQorAnimationItem& animation = base.Animations().FindOrAdd(id);
        animation.Name = "Animation " + std::to_string(id);
        // The 1,000 animations share 20 sheet names, Sheet0 to Sheet19.
        animation.FileName = "Sheet" + std::to_string(id % 20);
        animation.Frames.Fill(30);
        for (int f = 0; f < 30; ++f) {
            // Frames are reached by position from 0 after Fill, while the cells are added by id
            // from 1.
            TQorAnimationPatternItem& frame = *animation.Frames.ItemAt(f);
            for (int32_t c = 1; c <= 20; ++c) {
                TQorAnimationCellItem& cell = frame.Cells.FindOrAdd(c);
                cell.CellIndex = (f + c) % 25;
                cell.X = c * 4 - 40;
                cell.Y = f - 15;
                cell.Zoom = 100 + c;
                cell.Transparency = f;
            }
        }
    }
    for (int32_t id = 1; id <= 500; ++id) {
        TQorCommonEventItem& event = base.CommonEvents().FindOrAdd(id);
        event.Name = "Common " + std::to_string(id);
        event.Script.Clear();
        // 199 commands and the closing default line make 200. Codes cycle through three values and
        // indents through 0 to 3.
        for (int line = 0; line < 199; ++line) {
            event.Script.Add({.Code = 10220 + line % 3,
                              .Indent = line % 4,
                              .Text = "",
                              .Params = {line, 1, 0, id}});
        }
        event.Script.Add();
    }
}

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// source database is destroyed once its bytes are saved.
const std::vector<uint8_t>& FileBytes() {
    static const std::vector<uint8_t> bytes = [] {
        TQorDataBase base;
        BuildDataBase(base);
        return base.SaveToBytes();
    }();
    return bytes;
}

// The file written once per run into a private temporary folder.
class TDataBaseFile {
public:
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name. If it fails,
    // the path stays empty, which the benchmark takes as its signal to skip.
    TDataBaseFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orv-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            FFolder = pattern;
            FPath = FFolder + "/" + kDataBaseFileName;
            WriteDataFileBytes(FPath, FileBytes());
        }
    }
    ~TDataBaseFile() {
        // With an error code, a failed removal is ignored instead of throwing from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(FFolder, ec);
    }
    // The object owns its folder; a copy would delete it while the other still used it.
    TDataBaseFile(const TDataBaseFile&) = delete;
    TDataBaseFile& operator=(const TDataBaseFile&) = delete;
    const std::string& Path() const { return FPath; }

private:
    std::string FFolder;
    std::string FPath;
};

// Scans the file word by word for the key, which must include its colon as in "VmRSS:", and
// returns the number after it, in kB. Where the file or key does not exist the result is nullopt.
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

// Peak: how far one load from the file raises the peak resident size (nullopt where that is
// not known). Kept: the heap bytes still in use by the loaded database.
void MemoryCounters(benchmark::State& state, const std::string& path) {
    const double fileBytes = static_cast<double>(FileBytes().size());
    // Gives free heap pages back to the system first; otherwise the load could reuse them without
    // raising the resident size.
    malloc_trim(0);
    // The temporary stream is closed at the end of the statement, so the reset takes effect before
    // the next reading.
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak becomes the current size
    const auto before = StatusKb("VmRSS:");
    const size_t heapBefore = mallinfo2().uordblks;
    {
        TQorDataBase base;
        base.LoadFromFile(path);
        // Read while the database is still alive but after LoadFromFile has returned, so buffers
        // freed during loading do not count.
        const size_t heapAfter = mallinfo2().uordblks;
        state.counters["KeptPerFileByte"] = static_cast<double>(heapAfter - heapBefore) / fileBytes;
        benchmark::DoNotOptimize(base.Animations().Count());
    }
    // The high-water mark survives the database's destruction, so it can be read after the block.
    const auto peak = StatusKb("VmHWM:");
    if (before && peak && *peak >= *before) {
        // The readings are in kB, hence the 1024: a rise of 20480 kB for a file of 10485760 bytes
        // gives 2.
        state.counters["PeakPerFileByte"] =
            static_cast<double>(*peak - *before) * 1024.0 / fileBytes;
    }
}

void BM_DataBaseLoadFromMemory(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = FileBytes();
    // The database is constructed and destroyed within each iteration, so both costs are part of
    // the time.
    for (auto _ : state) {
        TQorDataBase base;
        base.LoadFromBytes(bytes, "bench");
        benchmark::DoNotOptimize(base.CommonEvents().Count());
    }
    state.counters["FileBytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DataBaseLoadFromMemory)->Unit(benchmark::kMillisecond);

void BM_DataBaseLoadFromFile(benchmark::State& state) {
    // The library may call this function several times while it looks for an iteration count;
    // being static, the file is written only once.
    static const TDataBaseFile file;
    if (file.Path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        TQorDataBase base;
        base.LoadFromFile(file.Path());
        benchmark::DoNotOptimize(base.CommonEvents().Count());
    }
    state.counters["FileBytes"] = static_cast<double>(FileBytes().size());
    // Comes after the timed loop, so its extra load adds nothing to the reported time.
    MemoryCounters(state, file.Path());
}
BENCHMARK(BM_DataBaseLoadFromFile)->Unit(benchmark::kMillisecond);

} // namespace
