/*
 * Runs the art and sound generators and reads their files back with the player's own loaders. The
 * DemoArt and DemoSound tests each generate into a fresh temporary folder and then examine pixels,
 * samples or MIDI events; the picture checks rest on palette index 0 being the clear one. The
 * DemoGame fixture, compiled only with ORV_DATA_TOOL, first builds the database, map tree and
 * maps, adds the output of both generators to the same folder and loads the data. Its tests then
 * compare the parts with each other: names against files, and start and transfer positions against
 * map tiles.
 */
#include "audio/MidiPlay.h"
#include "audio/WaveFile.h"
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "game/GR_ChipSet.h"
#include "gfx/ImageFile.h"
#include "gfx/VantorSheet.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<uint8_t>;

// The generators are built beside the tests: <build>/tests/orv-tests and <build>/tools/NAME
// (or <build>/tools/NAME/NAME).
std::string ToolPath(const std::string& name) {
    // The link names the running test binary, so for /b/tests/orv-tests the two parent_path calls
    // give /b. With an error_code, a failed read gives an empty path and does not throw.
    std::error_code ec;
    const fs::path build = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
    for (const fs::path& p : {build / "tools" / name, build / "tools" / name / name}) {
        // In the NAME/NAME layout the first candidate is a directory; asking for a regular file
        // passes over it to the second.
        if (fs::is_regular_file(p, ec)) {
            return p.string();
        }
    }
    // An empty path tells RUN_GENERATOR to skip the test.
    return {};
}

// A file that cannot be opened reads as an empty vector.
TBytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a generator into the folder; skips when the build has not made it.
#define RUN_GENERATOR(name, folder)                                                                \
    do {                                                                                           \
        const std::string tool = ToolPath(name);                                                   \
        if (tool.empty()) {                                                                        \
            GTEST_SKIP() << name << " is not built";                                               \
        }                                                                                          \
        const TProgramResult run = RunProgram(tool, {(folder).string()});                          \
        ASSERT_EQ(run.ExitCode, 0) << run.Output;                                                  \
    } while (false)

// Tells whether the rectangle holds at least one pixel of the wanted kind: index 0 if clear is
// true, another index if it is false. The false answer is the stronger one: EXPECT_FALSE with
// clear set to true says that the rectangle is opaque throughout. The rectangle must lie inside
// the bitmap, since the loops do not clip it.
bool HasIndex(const TVantorBitmap& b, int x, int y, int w, int h, bool clear) {
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            if ((b.Row(j)[i] == 0) == clear) {
                return true;
            }
        }
    }
    return false;
}

TEST(DemoArt, WritesEveryPictureAsAnEightBitPictureOfItsSize) {
    TTempDir dir;
    // The macro's skip and its assertion both return from the enclosing function, so it has to
    // stand directly in the test body and not in a helper that returns a value.
    RUN_GENERATOR("demo-art", dir.Path());
    const struct {
        const char* File;
        int Width, Height;
        bool Sprite; // index 0 shows through somewhere; otherwise the picture is opaque
    } cases[] = {
        {"System/System.png", 160, 80, true},   {"System2/System2.png", 80, 96, true},
        {"ChipSet/World.png", 480, 256, true},  {"CharSet/Hero.png", 288, 256, true},
        {"CharSet/People.png", 288, 256, true}, {"CharSet/Vehicles.png", 288, 256, true},
        {"FaceSet/Faces.png", 192, 192, true},  {"Panorama/Sky.png", 320, 240, false},
        {"Title/Title.png", 320, 240, false},   {"GameOver/GameOver.png", 320, 240, false},
        {"Picture/Banner.png", 192, 48, true},  {"Picture/Sun.png", 64, 64, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Declared out here because ASSERT_NO_THROW runs its statement in a block of its own.
        TVantorBitmap b;
        ASSERT_NO_THROW(b = LoadImageFile(dir.Path() / c.File));
        EXPECT_EQ(b.BitCount, 8);
        EXPECT_EQ(b.Width, c.Width);
        EXPECT_EQ(b.Height, c.Height);
        // For a sprite some pixel must be clear, for the others none may be. The next check also
        // rejects a picture that is entirely clear.
        EXPECT_EQ(HasIndex(b, 0, 0, b.Width, b.Height, true), c.Sprite);
        EXPECT_TRUE(HasIndex(b, 0, 0, b.Width, b.Height, false));
    }

    // The same bytes on every run, so the bundled game does not change by itself.
    TTempDir again;
    // The macro's do-while block keeps its variables local, so a second use in one test does not
    // clash with the first.
    RUN_GENERATOR("demo-art", again.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(ReadBytes(dir.Path() / c.File), ReadBytes(again.Path() / c.File));
    }
}

TEST(DemoArt, EveryCharacterFrameAndFaceCellIsDrawn) {
    TTempDir dir;
    RUN_GENERATOR("demo-art", dir.Path());
    for (const char* sheet : {"CharSet/Hero.png", "CharSet/People.png"}) {
        const TVantorBitmap b = LoadImageFile(dir.Path() / sheet);
        for (int character = 0; character < 8; ++character) {
            for (int facing = 0; facing < 4; ++facing) {
                for (int frame = 0; frame < 3; ++frame) {
                    SCOPED_TRACE(testing::Message() << sheet << " character " << character
                                                    << " facing " << facing << " frame " << frame);
                    // A character takes three frames of 24 pixels by four facings of 32, a block
                    // of 72 x 128, with four blocks to a row. Character 5, facing 2, frame 1
                    // starts at x = 1 * 72 + 24 = 96 and y = 1 * 128 + 64 = 192.
                    const int x = character % 4 * 72 + frame * 24;
                    const int y = character / 4 * 128 + facing * 32;
                    // Drawn, with clear space around the figure.
                    EXPECT_TRUE(HasIndex(b, x, y, 24, 32, false));
                    EXPECT_TRUE(HasIndex(b, x, y, 24, 32, true));
                }
            }
        }
    }
    // The vehicle sheet holds the boat (0) and the statue (1); the rest stays clear.
    const TVantorBitmap vehicles = LoadImageFile(dir.Path() / "CharSet/Vehicles.png");
    for (int character = 0; character < 8; ++character) {
        for (int facing = 0; facing < 4; ++facing) {
            for (int frame = 0; frame < 3; ++frame) {
                SCOPED_TRACE(testing::Message() << "vehicle character " << character << " facing "
                                                << facing << " frame " << frame);
                const int x = character % 4 * 72 + frame * 24;
                const int y = character / 4 * 128 + facing * 32;
                // One comparison covers both cases: each cell of characters 0 and 1 needs a drawn
                // pixel, and the cells of 2 to 7 must have none.
                EXPECT_EQ(HasIndex(vehicles, x, y, 24, 32, false), character < 2);
            }
        }
    }
    const TVantorBitmap faces = LoadImageFile(dir.Path() / "FaceSet/Faces.png");
    // The 192 x 192 set has room for 16 cells, of which the first 14 must be filled. Cell 13
    // starts at x = 13 % 4 * 48 = 48 and y = 13 / 4 * 48 = 144.
    for (int cell = 0; cell < 14; ++cell) {
        SCOPED_TRACE(testing::Message() << "face " << cell);
        EXPECT_TRUE(HasIndex(faces, cell % 4 * 48, cell / 4 * 48, 48, 48, false));
    }
}

TEST(DemoArt, ChipSetHasNoHolesWhereTilesAreComposed) {
    TTempDir dir;
    RUN_GENERATOR("demo-art", dir.Path());
    TVantorSheet picture;
    picture.SetSize(TQorChipSetGraphic::kSheetWidth, TQorChipSetGraphic::kSheetHeight);
    picture.LoadFromBitmap(LoadImageFile(dir.Path() / "ChipSet/World.png"));
    TAssetLookup assets(dir.Str(), dir.Str() + "rtp");
    TQorChipSetGraphic chips(assets);
    chips.LoadFromSheet(picture, "World");
    // Water, animated tiles and autotiles cover their whole areas: a clear pixel would show the
    // panorama through the ground. No autotile may continue another by accident.
    for (int kind = 0; kind < 18; ++kind) {
        // Kinds 0 to 17 come before the plain lower chips, so lower chip n is kind 18 + n in the
        // checks after this loop.
        SCOPED_TRACE(testing::Message() << "kind " << kind);
        EXPECT_TRUE(chips.Kind(kind).Solid);
        EXPECT_EQ(chips.LinkedAutoTile(kind), -1);
    }
    EXPECT_TRUE(chips.Upper(0).Empty); // the "nothing" chip
    EXPECT_TRUE(chips.Kind(18).Solid); // lower chip 0, grass
    // Empty and Solid are not opposites: this chip must be neither, having both drawn and clear
    // pixels.
    EXPECT_FALSE(chips.Upper(1).Empty);
    EXPECT_FALSE(chips.Upper(1).Solid);      // a tree top, clear around its crown
    EXPECT_TRUE(chips.Kind(18 + 143).Empty); // unused chips stay clear
}

TEST(DemoArt, SystemGraphicKeysAreWhereThePlayerReadsThem) {
    TTempDir dir;
    RUN_GENERATOR("demo-art", dir.Path());
    const TVantorBitmap b = LoadImageFile(dir.Path() / "System/System.png");
    EXPECT_NE(b.Row(32)[16], 0) << "text shadow colour: 0 would turn shadows off";
    EXPECT_NE(b.Row(32)[0], 0) << "screen background colour";
    // These are palette indices, not colours: the two keys must use different entries.
    EXPECT_NE(b.Row(32)[0], b.Row(32)[16]);
    EXPECT_FALSE(HasIndex(b, 0, 0, 32, 32, true)) << "window background";
    // The square spans both arrows, each 16 x 8, one above the other. It needs drawn and clear
    // pixels, since an arrow does not fill its box.
    EXPECT_TRUE(HasIndex(b, 40, 8, 16, 16, false)) << "arrows";
    EXPECT_TRUE(HasIndex(b, 40, 8, 16, 16, true));
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(testing::Message() << "text colour " << k);
        // Text colours lie ten to a row in 16 x 16 cells from y = 48, and the inner 12 x 12 pixels
        // must be opaque. Colour 13 gives x = 16 * 3 + 2 = 50 and y = 48 + 16 + 4 = 68.
        const int x = 16 * (k % 10) + 2, y = 48 + 16 * (k / 10) + 4;
        EXPECT_FALSE(HasIndex(b, x, y, 12, 12, true));
    }
    // Eleven glyphs, 8 pixels wide, stand side by side from x = 32; the last one, d = 10, starts
    // at x = 112.
    for (int d = 0; d <= 10; ++d) {
        SCOPED_TRACE(testing::Message() << "timer glyph " << d);
        EXPECT_TRUE(HasIndex(b, 32 + 8 * d, 32, 8, 16, false));
    }
    const TVantorBitmap s2 = LoadImageFile(dir.Path() / "System2/System2.png");
    // The digits fill the bottom 16 rows of the 80 x 96 sheet: ten of 8 pixels take its whole
    // width.
    for (int d = 0; d < 10; ++d) {
        SCOPED_TRACE(testing::Message() << "battle digit " << d);
        EXPECT_TRUE(HasIndex(s2, 8 * d, 80, 8, 16, false));
    }
}

TEST(DemoSound, SoundsAreShortAudibleMonoPcmWithoutClicks) {
    TTempDir dir;
    RUN_GENERATOR("demo-sound", dir.Path());
    for (const char* name : {"Cursor", "Decision", "Cancel", "Buzzer", "Chest", "Door", "Step"}) {
        SCOPED_TRACE(name);
        const TBytes bytes = ReadBytes(dir.Path() / "Sound" / (std::string(name) + ".wav"));
        TWaveData wave;
        ASSERT_NO_THROW(wave = ReadWaveFile(bytes));
        EXPECT_EQ(wave.Channels, 1);
        EXPECT_TRUE(wave.Rate == 22050 || wave.Rate == 44100);
        // An assertion, because front() and back() below need at least one sample.
        ASSERT_GT(wave.Frames(), 0u);
        // Rate is in frames per second, so fewer frames than Rate means less than one second.
        EXPECT_LT(wave.Frames(), static_cast<size_t>(wave.Rate)); // under a second
        int peak = 0;
        for (int16_t s : wave.Samples) {
            // Widened to int, a sample of -32768 gives 32768, which the upper bound below rejects
            // like 32767.
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32767); // headroom: nothing clipped
        // Playback starts from and returns to silence, so a first or last sample far from zero
        // would be heard as a click.
        EXPECT_LT(std::abs(wave.Samples.front()), 2000);
        EXPECT_LT(std::abs(wave.Samples.back()), 2000);
    }
}

TEST(DemoSound, MusicLoopsCleanlyOverSixteenBars) {
    TTempDir dir;
    RUN_GENERATOR("demo-sound", dir.Path());
    const struct {
        const char* Name;
        uint32_t LoopTime; // ticks of introduction
    } cases[] = {{"Village", 0}, {"Field", 0}, {"Title", 384}, {"Battle", 384}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes bytes = ReadBytes(dir.Path() / "Music" / (std::string(c.Name) + ".mid"));
        TMidiFileImage image;
        ASSERT_NO_THROW(image = ReadMidiFile(bytes));
        EXPECT_EQ(image.Format, 1);
        EXPECT_GE(image.Tracks.size(), 4u);
        // Copied before image is moved into MergeMidiTracks, after which its contents can no
        // longer be relied on.
        const uint16_t division = image.Division;
        TMidiSong song = MergeMidiTracks(std::move(image));
        ASSERT_FALSE(song.Events.empty());
        EXPECT_EQ(song.LoopTime, c.LoopTime);
        // The part from the loop point to the end is 16 bars of four quarter notes, each of
        // division ticks. A division of 96, for example, would make it 16 * 4 * 96 = 6144 ticks.
        EXPECT_EQ(song.EndTime - song.LoopTime, 16u * 4 * division);
        // Every note ends by the loop point, so nothing hangs when the player jumps back.
        std::map<int, int> sounding; // channel << 8 | key -> count
        int notes = 0;
        for (const TMidiEvent& e : song.Events) {
            // The message packs status and channel in the low byte, the key in the next and the
            // velocity in the third. 0x403C91 is a note-on (0x90) on channel 1, key 60, velocity
            // 64, and is counted under 1 << 8 | 60 = 316.
            const int status = e.Message & 0xF0,
                      key = (e.Message & 0x0F) << 8 | (e.Message >> 8 & 0x7F);
            const int velocity = e.Message >> 16 & 0x7F;
            // In MIDI a note-on with velocity 0 is a release, so it falls through to the branch
            // that counts down.
            if (status == 0x90 && velocity > 0) {
                ++sounding[key];
                ++notes;
            } else if (status == 0x80 || status == 0x90) {
                --sounding[key];
            }
        }
        // Without this a song with no notes would pass, as the loop below would have nothing to
        // look at.
        EXPECT_GT(notes, 100);
        for (const auto& [key, count] : sounding) {
            // A count above zero is a note left sounding, and one below zero a release without its
            // note.
            EXPECT_EQ(count, 0) << "channel " << (key >> 8) << " key " << (key & 0x7F);
        }
    }
}

#ifdef ORV_DATA_TOOL

// The bundled demo game, assembled as the build assembles it: the JSON of demo/data through
// orv-data, then the pictures and sounds of both generators, in one folder.
class DemoGame : public testing::Test {
protected:
    // The order matters: the data tool and both generators must have written their files before
    // the loads at the end read them. Maps come last, since the tree tells which ids exist.
    void SetUp() override {
        const fs::path data = fs::path(ORV_SOURCE_DIR) / "demo" / "data";
        for (const auto& entry : fs::directory_iterator(data)) {
            // The file name decides the output: the stem Database becomes ORV_RT.ldb, MapTree
            // becomes ORV_RT.lmt, and another stem X becomes X.lmu.
            const std::string stem = entry.path().stem().string();
            const std::string target = stem == "Database"  ? "ORV_RT.ldb"
                                       : stem == "MapTree" ? "ORV_RT.lmt"
                                                           : stem + ".lmu";
            const TProgramResult build =
                RunProgram(ORV_DATA_TOOL, {"build", entry.path().string(), FDir.Str() + target});
            ASSERT_EQ(build.ExitCode, 0) << build.Output;
        }
        // If a tool is not built or fails, the macro returns from SetUp here; googletest then does
        // not run the test body, so no test sees unloaded data.
        RUN_GENERATOR("demo-art", FDir.Path());
        RUN_GENERATOR("demo-sound", FDir.Path());
        FBase.Load(FDir.Str());
        FTree.Load(FDir.Str());
        for (int i = 0; i < FTree.Count(); ++i) {
            const TQorMapTreeItem& entry = *FTree.ItemAt(i);
            // Entry 0 is the root of the tree and an area is a part of another map, so neither has
            // a map file to load.
            if (entry.Id() > 0 && !entry.IsArea()) {
                FMaps[entry.Id()].LoadMap(entry.Id(), FDir.Str());
            }
        }
    }

    // The tile can be stood on: the test the player makes for a character standing still.
    bool Walkable(const TQorMap& map, int x, int y) {
        const TQorChipSetItem& chips = FBase.ChipSets().ItemById(map.ChipSetId);
        // The upper chip is asked first. With none of its low four bits set, the tile is blocked
        // whatever lies below. Otherwise bit 16 hands the decision to the lower chip: an upper
        // value of 15 is walkable at once, while 31 is walkable only if the lower value has one of
        // its low four bits set.
        const int upper = chips.UpperPassOf(map.UpperLayer.TileAt(x, y));
        if ((upper & 15) == 0) {
            return false;
        }
        return (upper & 16) == 0 || (chips.LowerPassOf(map.LowerLayer.TileAt(x, y)) & 15) != 0;
    }

    TTempDir FDir;
    TQorDataBase FBase;
    TQorMapTree FTree;
    // Loaded maps by map id. The tests ask contains() before indexing, because operator[] would
    // add an empty map for an unknown id.
    std::map<int32_t, TQorMap> FMaps;
};

// Works in two passes: it first collects each asset name with its folder and the place that uses
// it, then looks them all up, so a failure can name the database entry, map or event behind it.
TEST_F(DemoGame, EveryFileTheDataNamesIsThere) {
    struct TNeed {
        std::string Where, Name, Folder;
    };
    std::vector<TNeed> needs;
    auto need = [&](const std::string& where, const std::string& name, const char* folder) {
        // An empty name or "(OFF)" means that no file is wanted, so neither becomes a need.
        if (!name.empty() && name != "(OFF)") {
            needs.push_back({where, name, folder});
        }
    };
    TQorSystem& system = FBase.System();
    need("system", system.TitleName, "Title");
    need("system", system.GameOverName, "GameOver");
    need("system", system.SystemName, "System");
    need("system", system.System2Name, "System2");
    need("system", system.BoatCharSet, "CharSet");
    for (const TQorMusic* m : {&system.TitleMusic, &system.BattleMusic, &system.BattleEndMusic,
                               &system.InnMusic, &system.BoatMusic, &system.GameOverMusic}) {
        need("system music", m->Name, "Music");
    }
    for (const TQorSound* s :
         {&system.CursorSound, &system.DecisionSound, &system.CancelSound, &system.BuzzerSound,
          &system.BattleStartSound, &system.EscapeSound, &system.ItemSound}) {
        need("system sound", s->Name, "Sound");
    }
    for (int i = 0; i < FBase.Players().Count(); ++i) {
        const TQorPlayerItem& actor = *FBase.Players().ItemAt(i);
        need("actor " + actor.Name, actor.CharSetName, "CharSet");
        need("actor " + actor.Name, actor.FaceName, "FaceSet");
    }
    for (int i = 0; i < FBase.ChipSets().Count(); ++i) {
        need("chipset", FBase.ChipSets().ItemAt(i)->FileName, "ChipSet");
    }
    for (int i = 0; i < FTree.Count(); ++i) {
        const TQorMapTreeItem& entry = *FTree.ItemAt(i);
        // Only an entry that plays its own music needs the file; for the other types the name is
        // not looked at.
        if (entry.MusicType == TQorMapTreeItem::kMusicPlay) {
            need("map tree " + entry.Name, entry.Music.Name, "Music");
        }
    }
    for (auto& [id, map] : FMaps) {
        for (int e = 0; e < map.Events.Count(); ++e) {
            const TQorEventItem& event = *map.Events.ItemAt(e);
            for (int p = 0; p < event.Pages.Count(); ++p) {
                const TQorEventPageItem& page = *event.Pages.ItemAt(p);
                const std::string where = "map " + std::to_string(id) + " event " + event.Name;
                need(where, page.CharSetName, "CharSet");
                for (const TQorEventScriptLine& line : page.Script.Lines()) {
                    // The command code decides which folder the line's text refers to. A line of
                    // code 11110 with the text Sun asks for Sun in Picture; codes not listed give
                    // nullptr and are passed over.
                    const char* folder = line.Code == 10130   ? "FaceSet"
                                         : line.Code == 11110 ? "Picture"
                                         : line.Code == 11510 ? "Music"
                                         : line.Code == 11550 ? "Sound"
                                                              : nullptr;
                    if (folder) {
                        need(where, line.Text, folder);
                    }
                }
            }
        }
    }
    // Guards the loop below, which would pass without checking anything if the collection came out
    // empty.
    ASSERT_GT(needs.size(), 30u);
    TAssetLookup assets(FDir.Str(), FDir.Str() + "rtp");
    for (const TNeed& n : needs) {
        SCOPED_TRACE(n.Where + ": " + n.Folder + "/" + n.Name);
        // Each folder has its own list of file extensions, and whatever is neither Music nor Sound
        // is searched as an image.
        const auto extensions = n.Folder == "Music"   ? MusicExtensions()
                                : n.Folder == "Sound" ? SoundExtensions()
                                                      : ImageExtensions();
        // An empty or missing path is not a regular file, so it fails here under the trace naming
        // its user.
        EXPECT_TRUE(fs::is_regular_file(assets.FindAssetFile(n.Name, n.Folder, extensions)));
    }
}

TEST_F(DemoGame, StartAndTransfersLandOnWalkableTilesOfItsMaps) {
    const TQorMapStartPosition& start = FTree.StartPosition;
    // Must stop the test on failure: indexing FMaps with an unknown id would insert an empty map
    // and test its tiles.
    ASSERT_TRUE(FMaps.contains(start.PartyMapId));
    EXPECT_TRUE(Walkable(FMaps[start.PartyMapId], start.PartyX, start.PartyY));
    // The boat floats on water that it may cross.
    ASSERT_TRUE(FMaps.contains(start.BoatMapId));
    const TQorMap& lake = FMaps[start.BoatMapId];
    // The lookup runs from the lower tile through the map's chipset to a terrain number, which is
    // the id of the ground entry that holds BoatPass.
    const int terrain = FBase.ChipSets()
                            .ItemById(lake.ChipSetId)
                            .TerrainOf(lake.LowerLayer.TileAt(start.BoatX, start.BoatY));
    EXPECT_TRUE(FBase.Grounds().ItemById(terrain).BoatPass);

    int transfers = 0;
    for (auto& [id, map] : FMaps) {
        for (int e = 0; e < map.Events.Count(); ++e) {
            const TQorEventItem& event = *map.Events.ItemAt(e);
            for (int p = 0; p < event.Pages.Count(); ++p) {
                for (const TQorEventScriptLine& line : event.Pages.ItemAt(p)->Script.Lines()) {
                    // Only lines of code 10810 are transfers here: parameter 0 is the target map,
                    // and 1 and 2 are the x and y of arrival.
                    if (line.Code != 10810) {
                        continue;
                    }
                    SCOPED_TRACE(testing::Message() << "map " << id << " event " << event.Name);
                    ++transfers;
                    const int32_t target = line.Param(0);
                    ASSERT_TRUE(FMaps.contains(target));
                    const TQorMap& to = FMaps[target];
                    const int x = line.Param(1), y = line.Param(2);
                    // Checked before Walkable, which reads the layers at x and y without testing
                    // them against the map's size.
                    ASSERT_TRUE(x >= 0 && x < to.Width && y >= 0 && y < to.Height);
                    // A generated map makes the arriving party's cell floor itself.
                    if (!to.GeneratorEnabled) {
                        EXPECT_TRUE(Walkable(to, x, y));
                    }
                }
            }
        }
    }
    // Also fails when the scripts hold no transfer at all, in which case the checks above never
    // ran.
    EXPECT_GE(transfers, 2); // there and back
}

#endif

} // namespace
