/*
 * Tests how the short summary of a save slot is written, read back and found on disk. Small
 * helpers build byte strings by hand, so a test can give the reader a whole slot file, a lone
 * section or a damaged one, then compare the result with what is left in the header. The later
 * tests go from a slot number to a path, first with folders set in a TGameGlobals of their own,
 * then through the shared GameGlobals().
 */
#include "game/DSaveHeader.h"

#include "app/GameMain.h"
#include "scenes/SceneRig.h"
#include "support/TempDir.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

using scenes::SlotBytes;
using scenes::Summary;

namespace {

// Writes the header and walks the bytes as chunks: an id, a length, then that many bytes, which
// are skipped. Id 0 ends the list and isn't returned, so a header with nothing to store gives an
// empty vector.
std::vector<int32_t> ChunkIds(const TQorgSaveHeader& header) {
    TCatalogWriter w;
    header.SaveToStream(w);
    TCatalogReader r(w.Bytes(), "summary");
    std::vector<int32_t> ids;
    for (int32_t id = r.ReadCompressedInteger(); id != 0; id = r.ReadCompressedInteger()) {
        ids.push_back(id);
        r.ReadBytes(static_cast<uint32_t>(r.ReadCompressedInteger()));
    }
    return ids;
}

std::string Compressed(int32_t value) {
    TCatalogWriter w;
    w.WriteCompressedInteger(value);
    return std::string(w.Bytes().begin(), w.Bytes().end());
}

// The text is preceded by its length as one byte, 0x0B for 11.
std::string Signature() {
    return std::string("\x0B") + kSaveDataSignature;
}

} // namespace

TEST(TQorgSaveHeader, WritesOnlyWhatDiffersFromAnEmptySummary) {
    TQorgSaveHeader empty;
    EXPECT_TRUE(ChunkIds(empty).empty());

    // A party of two: faces 1 and 2 only.
    TQorgSaveHeader two = Summary(45000.5);
    two.FFaceName1 = "Actor1";
    two.FFaceIndex1 = 3;
    two.FFaceName2 = "Actor2";
    two.FFaceIndex2 = 1;
    // Chunk 1 is the timestamp, 11 to 13 the leader's name, level and HP, and 21 to 24 the name
    // and index of faces 1 and 2. Faces 3 and 4 keep their defaults, so they leave no chunk.
    EXPECT_EQ(ChunkIds(two), (std::vector<int32_t>{1, 11, 12, 13, 21, 22, 23, 24}));

    // The timestamp is an 8-byte little-endian double.
    TCatalogWriter w;
    Summary(1.5, "").SaveToStream(w);
    // 1.5 is 0x3FF8000000000000, stored low byte first. Level 12 follows as chunk 0x0C, then HP
    // 345 as chunk 0x0D in two bytes: 0x82 0x59 is 2 x 128 + 89. The empty leader name has no
    // chunk, and 0x00 ends the list.
    const std::vector<uint8_t> expected{0x01, 0x08, 0,    0,    0,    0,    0,    0,    0xF8,
                                        0x3F, 0x0C, 0x01, 0x0C, 0x0D, 0x02, 0x82, 0x59, 0x00};
    EXPECT_EQ(w.Bytes(), expected);
}

TEST(TQorgSaveHeader, FacesByPartySlot) {
    TQorgSaveHeader h;
    h.FFaceName1 = "A";
    h.FFaceName2 = "B";
    h.FFaceName3 = "C";
    h.FFaceName4 = "D";
    h.FFaceIndex1 = 4;
    h.FFaceIndex2 = 5;
    h.FFaceIndex3 = 6;
    h.FFaceIndex4 = 7;
    // Party slots count from 0 while the fields count from 1. Slots -1 and 4 lie just outside and
    // give an empty name and index 0.
    const struct {
        int slot;
        const char* name;
        int32_t index;
    } cases[] = {{0, "A", 4}, {1, "B", 5}, {2, "C", 6}, {3, "D", 7}, {-1, "", 0}, {4, "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(h.FaceNameAt(c.slot), c.name);
        EXPECT_EQ(h.FaceIndexAt(c.slot), c.index);
    }
}

TEST(ReadHeaderFile, ReadsTheSummaryAndTurnsEveryFailureIntoFalse) {
    const TQorgSaveHeader good = Summary(44000.25, "Lead");
    const std::string slot = SlotBytes(good);
    std::string summary;
    {
        TCatalogWriter w;
        good.SaveToStream(w);
        summary.assign(w.Bytes().begin(), w.Bytes().end());
    }
    const std::string section100 =
        Compressed(100) + Compressed(static_cast<int32_t>(summary.size())) + summary;
    // The cut cases differ in what survives. A section length reaching past the end of the file
    // leaves the timestamp at 0, while a section of exactly 10 bytes (id, length and the 8-byte
    // double) yields the timestamp before the absent end mark makes the read fail.
    const struct {
        const char* what;
        std::string bytes;
        bool exists;
        bool result;
        double timestamp; // what the summary holds afterwards
    } cases[] = {
        {"a whole slot file", slot, true, true, 44000.25},
        {"ending right after the summary", Signature() + section100, true, true, 44000.25},
        {"a section before the summary", Signature() + "\x73\x02xy" + section100, true, true,
         44000.25},
        {"no summary section", Signature() + "\x65\x01" + std::string(1, '\0'), true, true, 0},
        {"only the signature", Signature(), true, true, 0},
        {"missing", "", false, false, 0},
        {"empty", "", true, false, 0},
        {"a wrong signature", "\x0BQorDataBase" + section100, true, false, 0},
        {"a foreign file", "\x89PNG\r\n\x1A\n....", true, false, 0},
        {"a signature cut short", Signature().substr(0, 5), true, false, 0},
        {"a summary length past the end",
         Signature() + Compressed(100) + Compressed(1000) + summary, true, false, 0},
        // What was read before the cut stays, as the scenes show it.
        {"a summary cut after its timestamp", Signature() + section100.substr(0, 2 + 10), true,
         false, 0},
        {"a summary without its end mark",
         Signature() + Compressed(100) + Compressed(10) + summary.substr(0, 10), true, false,
         44000.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir dir;
        const std::string path = dir.Str() + "Save01.lsd";
        if (c.exists) {
            dir.Write("Save01.lsd", c.bytes);
        }
        TQorgSaveHeader header = Summary(99); // cleared first
        EXPECT_EQ(ReadHeaderFile(path, header), c.result);
        EXPECT_EQ(header.FTimestamp, c.timestamp);
        if (c.result && c.timestamp > 0) {
            EXPECT_EQ(header.FLeaderName, "Lead");
            EXPECT_EQ(header.FLeaderLevel, 12);
            EXPECT_EQ(header.FLeaderHp, 345);
        }
    }
}

TEST(ReadHeaderFile, AFolderInPlaceOfTheFileIsNoSummary) {
    TTempDir dir;
    std::filesystem::create_directory(dir.Path() / "Save02.lsd");
    TQorgSaveHeader header;
    EXPECT_FALSE(ReadHeaderFile(dir.Str() + "Save02.lsd", header));
    EXPECT_FALSE(header.InUse());
}

TEST(SlotFileName, GameFolderOrTheUserFolderWhenReadOnly) {
    TTempDir dir;
    const std::string game = dir.Str() + "Quest/";
    const std::string user = dir.Str() + "data/orv-player/Quest";
    const struct {
        bool readOnly;
        std::string saveFolder;
        int slot;
        std::string path;
    } cases[] = {
        {false, user + "/", 1, game + "Save01.lsd"},
        {false, user + "/", 15, game + "Save15.lsd"},
        {true, user + "/", 3, user + "/Save03.lsd"},
        {true, user, 7, user + "/Save07.lsd"}, // the delimiter is added when missing
    };
    std::filesystem::create_directory(game);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Removed for each case, so a folder made by an earlier one can't satisfy the check below.
        std::filesystem::remove_all(dir.Path() / "data");
        TGameGlobals g;
        g.ExeFolder = game;
        g.ExeReadOnly = c.readOnly;
        g.GameFolderName = "Quest";
        g.SaveFolder = c.saveFolder;
        EXPECT_EQ(SlotFileName(g, c.slot), c.path);
        // The user's folder is made, parents and all, only when it is the one used.
        EXPECT_EQ(std::filesystem::is_directory(user), c.readOnly);
    }
}

TEST(SlotFileName, AFolderThatCannotBeMadeStillGivesThePath) {
    TTempDir dir;
    // A plain file takes the name of the parent folder, so no folder can be made below it. The
    // path still comes back, and reading from it returns false.
    dir.Write("blocked", "a file where a folder should be");
    TGameGlobals g;
    g.ExeFolder = dir.Str();
    g.ExeReadOnly = true;
    g.SaveFolder = dir.Str() + "blocked/Quest/";
    EXPECT_EQ(SlotFileName(g, 2), dir.Str() + "blocked/Quest/Save02.lsd");
    TQorgSaveHeader header;
    EXPECT_FALSE(ReadHeaderFile(SlotFileName(g, 2), header));
}

TEST(ReadHeader, FindsTheSlotThroughTheProgramsFolders) {
    scenes::TGlobalsGuard guard;
    TTempDir dir;
    GameGlobals().ExeFolder = dir.Str();
    GameGlobals().ExeReadOnly = false;
    dir.Write("Save04.lsd", SlotBytes(Summary(5)));
    TQorgSaveHeader header;
    EXPECT_TRUE(ReadHeader(4, header));
    EXPECT_TRUE(header.InUse());
    // The header still holds slot 4's summary here, so the failed read has to clear it.
    EXPECT_FALSE(ReadHeader(5, header));
    EXPECT_FALSE(header.InUse());
}
