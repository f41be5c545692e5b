/*
 * Tests the map tree through its bytes, its searches and its folders on disk. Small helpers build
 * a file from hex, pass it through a reader or writer, and fill a tree from short lists of ids and
 * parents; the tests then compare fields, error texts or written hex. Records in the hex are
 * chunks, each a number, a length and that many bytes, and a 00 ends the record. No state is
 * shared between tests, so their order does not matter.
 */
#include "data/LD_MapTree.h"

#include "data/CatalogJson.h"
#include "data/LD_Map.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

// The first signature byte, 0x0a, is 10, the number of characters after it. The caller supplies
// the rest in file order: entries, order block, active map, start position.
std::vector<uint8_t> TreeFile(const std::string& hexAfterSignature) {
    const std::string signature = "\x0aQorMapTree";
    std::vector<uint8_t> bytes(signature.begin(), signature.end());
    const auto rest = HexToBytes(hexAfterSignature);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

void Read(TQorMapTree& tree, const std::vector<uint8_t>& bytes) {
    TCatalogReader reader(bytes, "ORV_RT.lmt");
    tree.ReadFile(reader);
}

std::vector<uint8_t> Write(const TQorMapTree& tree) {
    TCatalogWriter writer;
    tree.WriteFile(writer);
    return writer.TakeBytes();
}

struct TEntry {
    int32_t id, parent;
    uint8_t music = 0;
    const char* musicName = "";
};

// Parent ids are stored without a lookup here, so a case may name a parent that comes later, is
// missing or closes a loop.
void AddEntries(TQorMapTree& tree, const std::vector<TEntry>& entries) {
    for (const TEntry& e : entries) {
        TQorMapTreeItem& item = tree.FindOrAdd(e.id);
        item.ParentId = e.parent;
        item.MusicType = e.music;
        item.Music.Name = e.musicName;
    }
}

// Passes only if f throws a runtime_error with exactly this text; an exception of another kind is
// not caught here.
void ExpectMessage(const std::function<void()>& f, const char* message) {
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

} // namespace

TEST(TQorMapTree, ReadsEveryBlockOfTheFile) {
    TQorMapTree tree;
    // The first 01 is the entry count. Each entry is its id followed by its chunks, so here the
    // second byte is id 0 and the third ends an entry that has no chunks.
    Read(tree, TreeFile("01"
                        "00"
                        "00"    // one entry, the top, all defaults
                        "00"    // an empty order block
                        "00"    // ActiveMapId
                        "00")); // start position
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_TRUE(tree.TreeOrder.empty());

    // The same tree is read again and must take the new contents. In entry 1, 010161 is chunk 1,
    // length 1, byte 0x61, the name "a". In the start position, 010103 is the party's map 3 and
    // 210102 the airship's y of 2.
    Read(tree, TreeFile("02"
                        "00"
                        "00"
                        "01"
                        "010161"
                        "020100"
                        "040102"
                        "2c0109"
                        "00" // "a", area, 9 steps
                        "03"
                        "01"
                        "00"
                        "00" // order 1, 0, 0: repeats are kept
                        "05"
                        "010103"
                        "210102"
                        "00"));
    ASSERT_EQ(tree.Count(), 2);
    const TQorMapTreeItem& entry = tree.ItemById(1);
    EXPECT_EQ(entry.Name, "a");
    EXPECT_TRUE(entry.IsArea());
    EXPECT_EQ(entry.EncounterSteps, 9);
    EXPECT_EQ(tree.ItemById(0).EncounterSteps, 25);
    EXPECT_EQ(tree.TreeOrder, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(tree.ActiveMapId, 5);
    EXPECT_EQ(tree.StartPosition.StartMapId(0), 3);
    EXPECT_EQ(tree.StartPosition.StartY(3), 2);
}

// A failed read leaves neither the old tree nor a half-read one, whether it stops at the signature
// or after the entries were read.
TEST(TQorMapTree, BadFilesFailAndLeaveTheTreeEmpty) {
    std::vector<uint8_t> wrongSignature = TreeFile("00000000");
    wrongSignature[4] = 'm';
    // In the third row 8f7f is the order count. Each byte gives seven bits and a set top bit means
    // more follow, so it is 15 * 128 + 127 = 2047, with only three ids left to read. The entry cut
    // short announces five bytes for chunk 1 and has none.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message; // nullptr: any read error
    } cases[] = {
        {"wrong signature", wrongSignature, kMsgInvalidSignature},
        {"order names a missing map",
         TreeFile("010000"
                  "0102"
                  "00"
                  "00"),
         kMsgInvalidMap},
        {"order count past the end",
         TreeFile("010000"
                  "8f7f00"
                  "00"
                  "00"),
         nullptr},
        {"no ActiveMapId",
         TreeFile("010000"
                  "00"),
         nullptr},
        {"no start position",
         TreeFile("010000"
                  "00"
                  "00"),
         nullptr},
        {"entry cut short", TreeFile("01000105"), nullptr},
        {"nothing after the signature", TreeFile(""), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQorMapTree tree;
        // The tree starts filled so that the checks after the catch prove it was emptied; a new
        // tree would pass them anyway.
        AddEntries(tree, {{0, 0}});
        tree.TreeOrder = {0};
        tree.StartPosition.PartyMapId = 4;
        try {
            Read(tree, c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        EXPECT_EQ(tree.Count(), 0);
        EXPECT_TRUE(tree.TreeOrder.empty());
        EXPECT_EQ(tree.StartPosition.PartyMapId, 0);
    }
}

// Type 2 returns the entry's own music, 0 moves on to the parent, and 1 or an unknown type such as
// 7 ends the search with null. Entry 0 is asked like the others.
TEST(TQorMapTree, MusicIsSearchedUpToTheTop) {
    // "two levels up" goes through 3, 2, 1 and 0 to find "top". "own music" needs no entry 0
    // because the search ends before it, while inheriting from a missing entry fails. The loop
    // gives null although entry 0 has music, since neither 1 nor 2 leads there.
    const struct {
        const char* name;
        std::vector<TEntry> entries;
        int32_t mapId;
        const char* plays; // nullptr: the music is left alone
        bool fails = false;
    } cases[] = {
        {"both inherit", {{0, 0}, {1, 0}}, 1, nullptr},
        {"top plays", {{0, 0, 2, "top"}, {1, 0}}, 1, "top"},
        {"own music", {{1, 0, 2, "own"}}, 1, "own"},
        {"parent plays", {{0, 0}, {1, 0, 2, "parent"}, {2, 1}}, 2, "parent"},
        {"parent keeps", {{0, 0, 2, "top"}, {1, 0, 1}, {2, 1}}, 2, nullptr},
        {"two levels up", {{0, 0, 2, "top"}, {1, 0}, {2, 1}, {3, 2}}, 3, "top"},
        {"keep ends the search", {{0, 0, 2, "top"}, {1, 0, 1}}, 1, nullptr},
        {"unknown type", {{0, 0, 2, "top"}, {1, 0, 7}}, 1, nullptr},
        {"parents in a loop", {{0, 0, 2, "top"}, {1, 2}, {2, 1}}, 1, nullptr},
        {"no top entry", {{1, 0}}, 1, nullptr, true},
        {"missing parent", {{0, 0}, {1, 5}}, 1, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQorMapTree tree;
        AddEntries(tree, c.entries);
        if (c.fails) {
            ExpectMessage([&] { tree.InheritedMusic(c.mapId); }, kMsgInvalidMap);
            continue;
        }
        const TQorMusic* music = tree.InheritedMusic(c.mapId);
        if (c.plays) {
            ASSERT_NE(music, nullptr);
            EXPECT_EQ(music->Name, c.plays);
        } else {
            EXPECT_EQ(music, nullptr);
        }
    }
}

// The search climbs from the map while the value is 0. For a permission, 1 allows and 2 or 3
// forbids; for the backdrop, 2 gives the entry's own name, while 1 and 3 give an empty string.
// Unlike the music search it does not ask entry 0, so nullopt means that no entry below the top
// decided.
TEST(TQorMapTree, PermissionsAndBackdropComeFromTheFirstEntryThatSays) {
    const struct {
        const char* name;
        uint8_t top, parent, child; // the same byte for each permission and the backdrop type
        std::optional<bool> allowed;
        std::optional<std::string> backdrop;
    } cases[] = {
        {"child decides", 0, 2, 1, true, ""},
        {"parent decides", 0, 2, 0, false, "parent"},
        {"child forbids", 0, 1, 3, false, ""},
        {"the top entry is not asked", 1, 0, 0, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQorMapTree tree;
        AddEntries(tree, {{0, 0}, {1, 0}, {2, 1}});
        // The first element names std::pair because the type of the list cannot be deduced from
        // the bare braces that follow.
        for (auto [id, value] : {std::pair{0, c.top}, {1, c.parent}, {2, c.child}}) {
            TQorMapTreeItem& entry = tree.ItemById(id);
            entry.TeleportAllowed = entry.EscapeAllowed = entry.SaveAllowed = value;
            entry.BackdropType = value;
            entry.BackdropName = id == 1 ? "parent" : "other";
        }
        for (const auto which :
             {TMapPermission::Teleport, TMapPermission::Escape, TMapPermission::Save}) {
            EXPECT_EQ(tree.InheritedPermission(2, which), c.allowed);
        }
        EXPECT_EQ(tree.InheritedBackdrop(2), c.backdrop);
    }
    TQorMapTree tree;
    // The two entries are each other's parent and both hold 0, so the search has to notice the
    // loop to return at all.
    AddEntries(tree, {{1, 2}, {2, 1}});
    EXPECT_EQ(tree.InheritedPermission(1, TMapPermission::Save), std::nullopt); // a loop ends
}

// The map's own encounters come first, then those of areas directly under it that hold the tile.
// Area 4 shares area 2's rectangle but hangs under 2, so its troop 40 never appears.
TEST(TQorMapTree, EncountersOfTheMapAndOfItsAreasOnTheTile) {
    TQorMapTree tree;
    AddEntries(tree, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}});
    // Troop 10 must be gone after the load below, which replaces the list and gives the encounter
    // without a troop chunk the default of 1.
    tree.ItemById(1).Encounters.FindOrAdd(1).TroopId = 10;
    for (int32_t area : {2, 3, 4}) {
        TQorMapTreeItem& entry = tree.ItemById(area);
        entry.EntryType = TQorMapTreeItem::kEntryArea;
        entry.AreaRect = {2, 2, 5, 5};
        entry.Encounters.FindOrAdd(1).TroopId = 10 * area;
    }
    tree.ItemById(3).AreaRect = {0, 0, 3, 3};
    // Chunk 1 left out: troop 1.
    const auto oneEncounter = HexToBytes("010100");
    TCatalogReader reader(oneEncounter, "test");
    tree.ItemById(1).Encounters.LoadFromStream(reader);
    ASSERT_EQ(tree.ItemById(1).Encounters.Count(), 1);

    // Right and bottom edges lie outside a rectangle. Area 2 covers 2 to 4 on both axes, so 4,4
    // gives troop 20 and 5,4 does not; area 3 covers 0 to 2, so the two overlap only at 2,2.
    const struct {
        int x, y;
        std::vector<int32_t> troops;
    } cases[] = {
        {4, 4, {1, 20}}, {5, 5, {1}}, {2, 2, {1, 20, 30}}, {1, 1, {1, 30}}, {5, 4, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(tree.EncounterTroops(1, c.x, c.y), c.troops);
    }
    EXPECT_EQ(tree.TeleportMapId(2), 1);
    EXPECT_EQ(tree.TeleportMapId(1), 1);
    EXPECT_EQ(tree.EncounterSteps(2), 25);
    ExpectMessage([&] { tree.TeleportMapId(9); }, kMsgInvalidMap);
    ExpectMessage([&] { tree.ItemAtChecked(5); }, kMsgInvalidMap);
}

TEST(TQorMapTree, StartPositionByVehicle) {
    TQorMapStartPosition start;
    // Twelve different values make a mixed-up field visible. The numbers 0 to 3 select party,
    // boat, ship and airship; 4 and -1 select none and give 0.
    start.PartyMapId = 1, start.PartyX = 2, start.PartyY = 3;
    start.BoatMapId = 4, start.BoatX = 5, start.BoatY = 6;
    start.ShipMapId = 7, start.ShipX = 8, start.ShipY = 9;
    start.AirshipMapId = 10, start.AirshipX = 11, start.AirshipY = 12;
    const struct {
        int who;
        int32_t map, x, y;
    } cases[] = {{0, 1, 2, 3},    {1, 4, 5, 6}, {2, 7, 8, 9},
                 {3, 10, 11, 12}, {4, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        EXPECT_EQ(start.StartMapId(c.who), c.map);
        EXPECT_EQ(start.StartX(c.who), c.x);
        EXPECT_EQ(start.StartY(c.who), c.y);
    }
    TCatalogWriter writer;
    start.SaveToStream(writer);
    // Chunk numbers start at 1, 11, 21 and 31, in hex 01, 0b, 15 and 1f, for map, x and y of each
    // vehicle.
    EXPECT_EQ(BytesToHex(writer.Bytes()), "010101"
                                          "020102"
                                          "030103"
                                          "0b0104"
                                          "0c0105"
                                          "0d0106"
                                          "150107"
                                          "160108"
                                          "170109"
                                          "1f010a"
                                          "20010b"
                                          "21010c"
                                          "00");
}

TEST(TQorMapTree, EntryBytesFollowTheChunkTable) {
    TQorMapTreeItem entry(3);
    entry.Name = "a";
    entry.ParentId = 1;
    entry.EntryType = 2;
    entry.Encounters.FindOrAdd(1).TroopId = 0; // left out: reads back as 1
    entry.AreaRect = {2, -1, 5, 256};
    TCatalogWriter writer;
    entry.SaveToStream(writer);
    // Chunks 0b, 15, 1f, 20 and 21 are written although their value is 0, but the default of 25
    // encounter steps leaves no 2c chunk. Chunk 0c has 8 bytes: number, length, the five of (OFF)
    // and the end byte. The rectangle is four 32-bit numbers, low byte first, so 256 is 00010000.
    EXPECT_EQ(BytesToHex(writer.Bytes()), "010161"
                                          "020101"
                                          "040102"
                                          "0b0100"
                                          "0c08"
                                          "0105284f464629"
                                          "00" // (OFF), its own 00
                                          "150100"
                                          "1f0100"
                                          "200100"
                                          "210100"
                                          "2903"
                                          "010100" // one encounter, no chunk 1
                                          "3310"
                                          "02000000"
                                          "ffffffff"
                                          "05000000"
                                          "00010000"
                                          "00");
    // An area rectangle of another length is skipped.
    TQorMapTreeItem fresh(3);
    // 0x0f announces 15 bytes, one short of a rectangle. The loader must step over exactly these
    // to reach the closing 00.
    const auto shortRect = HexToBytes("330f"
                                      "000000000000000000000000000000"
                                      "00");
    TCatalogReader reader(shortRect, "test");
    fresh.LoadFromStream(reader);
    EXPECT_EQ(fresh.AreaRect, TQorAreaRect{});
}

TEST(TQorMapTree, RoundTripsThroughFilesAndJson) {
    TQorMapTree tree;
    AddEntries(tree, {{0, 0, 2, "\xc5\xb8\xc0\xcc\xc6\xb2"}, {1, 0, 1}, {2, 1}, {5, 1}}); // 타이틀
    TQorMapTreeItem& area = tree.ItemById(5);
    area.Name = "\xb5\xbf\xb1\xbc"; // 동굴
    area.Depth = 2;
    area.EntryType = 2;
    area.EditorScrollX = -3;
    area.EditorScrollY = 40;
    area.Expanded = true;
    area.BackdropType = 2;
    area.BackdropName = "Cave";
    area.TeleportAllowed = 2;
    area.EscapeAllowed = 1;
    area.SaveAllowed = 2;
    area.Encounters.FindOrAdd(1).TroopId = 3;
    area.Encounters.FindOrAdd(2).TroopId = 8;
    // Zero differs from the default of 25, so it must be written; left out, it would read back as
    // 25.
    area.EncounterSteps = 0;
    area.AreaRect = {1, 2, 3, 4};
    area.Music.Volume = 70;
    tree.TreeOrder = {0, 1, 5, 2};
    tree.ActiveMapId = 5;
    tree.StartPosition.PartyMapId = 2;
    tree.StartPosition.AirshipY = -7;
    const auto bytes = Write(tree);

    TTempDir dir;
    tree.SaveToFile(dir.Str() + kMapTreeFileName);
    TQorMapTree fromFile;
    fromFile.Load(dir.Str());
    EXPECT_EQ(fromFile.ItemById(5).AreaRect, area.AreaRect);
    EXPECT_EQ(fromFile.TreeOrder, tree.TreeOrder);
    EXPECT_EQ(Write(fromFile), bytes);

    // Entries and start position pass through JSON separately, and order and active map are
    // copied, so the byte comparison covers a complete tree.
    TQorMapTree fromJson;
    CatalogFromJson(fromJson, CatalogToJson(tree));
    RecordFromJson(fromJson.StartPosition, RecordToJson(tree.StartPosition));
    fromJson.TreeOrder = tree.TreeOrder;
    fromJson.ActiveMapId = tree.ActiveMapId;
    EXPECT_EQ(Write(fromJson), bytes);
    // Index 3 is a position, not an id: the entries are 0, 1, 2 and 5.
    EXPECT_EQ(CatalogToJson(tree)[3]["AreaRect"], nlohmann::json::parse("[1, 2, 3, 4]"));
}

TEST(TQorMapTree, ClearKeepsTheEntrysPlaceButAssignCopiesAll) {
    TQorMapTreeItem entry(2);
    entry.Name = "x";
    entry.ParentId = 1;
    entry.EntryType = 2;
    entry.AreaRect = {1, 1, 2, 2};
    entry.MusicType = 2;
    entry.EncounterSteps = 3;
    entry.Encounters.FindOrAdd(1);
    entry.Clear();
    EXPECT_EQ(entry.Name, "x");
    EXPECT_EQ(entry.ParentId, 1);
    EXPECT_EQ(entry.AreaRect, (TQorAreaRect{1, 1, 2, 2}));
    EXPECT_EQ(entry.MusicType, 0);
    EXPECT_EQ(entry.EncounterSteps, 25);
    EXPECT_EQ(entry.Encounters.Count(), 0);

    TQorMapTreeItem blank(2);
    entry.Assign(blank);
    EXPECT_EQ(entry.Name, "");
    EXPECT_EQ(entry.ParentId, 0);
    EXPECT_EQ(entry.AreaRect, TQorAreaRect{});
}

TEST(TQorMapTree, TempFolderIsPrivateAndLoadingEmptiesIt) {
    TTempDir game;
    TQorMapTree tree;
    AddEntries(tree, {{0, 0}, {3, 0}});
    tree.SaveToFile(game.Str() + kMapTreeFileName);

    // Declared outside the block because the last check needs the path after the tree and its
    // folder are gone.
    std::string folder;
    {
        TQorMapTree loaded;
        loaded.Load(game.Str());
        folder = loaded.TempFolder();
        ASSERT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        // Map 3 is in the tree and map 4 is not. The second load deletes files by the ids it
        // knows, so the other file stays.
        const std::string held = folder + TQorMap::MapFileName(3);
        const std::string other = folder + TQorMap::MapFileName(4);
        std::ofstream(held) << "x";
        std::ofstream(other) << "x";
        loaded.Load(game.Str());
        EXPECT_FALSE(std::filesystem::exists(held));
        EXPECT_TRUE(std::filesystem::exists(other));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}
