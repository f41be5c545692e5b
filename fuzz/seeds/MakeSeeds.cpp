// Writes the fuzz targets' seed corpora from files the build makes: the demo game's data files,
// a save of it, its pictures, sounds and music, and small built cases for the readers whose
// formats the demo does not use. Usage: orv-make-seeds DEMO_GAME_FOLDER CORPUS_FOLDER; each
// target's seeds go into CORPUS_FOLDER/<target>/.
#include "app/CommandLine.h"
#include "app/GameMain.h"
#include "app/GameObjects.h"
#include "data/LD_Event.h"
#include "engine/AssetLookup.h"
#include "game/DSaveData.h"
#include "game/LGD_Scripter.h"
#include "gfx/PictureBuilders.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/Bmp8.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, std::span<const uint8_t> bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void Copy(const fs::path& from, const fs::path& corpus, const char* target) {
    fs::create_directories(corpus / target);
    fs::copy_file(from, corpus / target / from.filename(), fs::copy_options::overwrite_existing);
}

// Every file below folder whose extension is one of exts (lower case), into the target.
void CopyKind(const fs::path& folder, std::initializer_list<const char*> exts,
              const fs::path& corpus, const char* target) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        for (const char* e : exts) {
            if (entry.is_regular_file() && ext == e) {
                Copy(entry.path(), corpus, target);
            }
        }
    }
}

// A new game of the demo saved as the save scene would: the save-file readers' real structure.
std::vector<uint8_t> DemoSave(const fs::path& demo) {
    THeadlessPlatform platform;
    TCommandLine line;
    TAssetLookup assets(demo.string() + "/", std::nullopt);
    TFormQorGameMain game(platform, line, assets);
    game.Prepare();
    game.Objects().Reset();
    game.Objects().EnterStartMap(game.FieldScene());
    TQorgSaveData save(
        game.Objects().SaveObjects(), [] { return 45000.5; }, GameGlobals());
    return save.SaveToBytes();
}

std::vector<uint8_t> Script() {
    TQorEventScriptList script;
    script.Add({.Code = ScriptCode::kShowMessage, .Indent = 0, .Text = "Hello", .Params = {}});
    script.Add({.Code = ScriptCode::kConditionalBranch,
                .Indent = 0,
                .Text = {},
                .Params = {0, 1, 0, 0, 0, 0}});
    script.Add({.Code = ScriptCode::kWait, .Indent = 1, .Text = {}, .Params = {5}});
    script.Add({.Code = 0, .Indent = 1, .Text = {}, .Params = {}});
    script.Add({.Code = 0, .Indent = 0, .Text = {}, .Params = {}});
    return script.Encode();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: orv-make-seeds DEMO_GAME_FOLDER CORPUS_FOLDER\n";
        return 2;
    }
    const fs::path demo = argv[1];
    const fs::path corpus = argv[2];
    try {
        Copy(demo / "ORV_RT.ldb", corpus, "database");
        Copy(demo / "ORV_RT.ldb", corpus, "catalog");
        Copy(demo / "ORV_RT.lmt", corpus, "maptree");
        CopyKind(demo, {".lmu"}, corpus, "map");
        CopyKind(demo, {".png"}, corpus, "png");
        CopyKind(demo, {".wav"}, corpus, "wave");
        CopyKind(demo, {".mid"}, corpus, "midi");
        const std::vector<uint8_t> save = DemoSave(demo);
        Write(corpus / "savedata" / "Save01.lsd", save);
        Write(corpus / "saveheader" / "Save01.lsd", save);
        Write(corpus / "script" / "script.bin", Script());
        const std::string bmp = Bmp8(4, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        Write(corpus / "bmp" / "small.bmp",
              {reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size()});
        std::vector<uint8_t> palette(768); // red, green, blue per entry
        for (size_t k = 0; k < palette.size(); ++k) {
            palette[k] = static_cast<uint8_t>(k / 3);
        }
        const std::vector<uint8_t> pixels{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
        Write(corpus / "xyz" / "small.xyz", pictures::MakeXyz(4, 3, palette, pixels));
    } catch (const std::exception& e) {
        std::cerr << "orv-make-seeds: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
