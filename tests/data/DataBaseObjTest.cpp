/*
 * Loads, saves and converts whole databases, in memory or in a temporary folder, and checks which
 * tables, bytes and errors come out. A database file is a signature with its length, then
 * top-level chunks of id, length and payload up to the end of the data, with no closing 00.
 * DataBaseFile builds such files from chunks in a chosen order, so a test can repeat, mix up or
 * damage them. Loading from bytes replaces only the tables found there; loading from disk also
 * remembers the file's size and time, which decide whether the next load resets first.
 */
#include "data/DataBaseObj.h"

#include "data/CatalogJson.h"
#include "data/LD_Map.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

struct TChunk {
    int32_t Id;
    TBytes Payload;
};

// A database file written chunk by chunk, in the order given.
TBytes DataBaseFile(const std::vector<TChunk>& chunks, std::string_view signature = "QorDataBase") {
    TCatalogWriter writer;
    // The signature has 11 letters, so the first byte is 0B and the smallest valid file is 12
    // bytes long.
    writer.WriteCountedString(signature);
    for (const auto& chunk : chunks) {
        writer.WriteCompressedInteger(chunk.Id);
        // The length is taken from the payload and so matches it; tests that need a false one add
        // or remove bytes afterwards.
        writer.WriteCompressedInteger(static_cast<int32_t>(chunk.Payload.size()));
        writer.WriteBytes(chunk.Payload);
    }
    return writer.TakeBytes();
}

TBytes RecordBytes(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

TBytes ListBytes(const TCatalog& list) {
    TCatalogWriter writer;
    list.SaveToStream(writer);
    return writer.TakeBytes();
}

// A switch list whose items carry the given names, ids from 1.
TBytes SwitchNames(const std::vector<std::string>& names) {
    TQorSwitch list;
    for (const auto& name : names) {
        list.AddNext().Name = name;
    }
    return ListBytes(list);
}

std::string LoadError(const TBytes& bytes, const std::string& name) {
    TQorDataBase base;
    try {
        base.LoadFromBytes(bytes, name);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

void ExpectResetState(TQorDataBase& base) {
    const std::pair<const char*, TCatalog*> lists[] = {
        {"actors", &base.Players()},
        {"skills", &base.Skills()},
        {"items", &base.Items()},
        {"monsters", &base.Monsters()},
        {"troops", &base.MonGroups()},
        {"terrain", &base.Grounds()},
        {"attributes", &base.Attribs()},
        {"states", &base.Statuses()},
        {"animations", &base.Animations()},
        {"chipsets", &base.ChipSets()},
        {"switches", &base.Switches()},
        {"variables", &base.Variables()},
        {"common events", &base.CommonEvents()},
        {"classes", &base.Jobs()},
        {"battler animations", &base.Animations2()},
    };
    for (const auto& [name, list] : lists) {
        SCOPED_TRACE(name);
        // ASSERT leaves this helper on a wrong count, so ItemAt(0) below is not dereferenced on an
        // empty list, where it would be null.
        ASSERT_EQ(list->Count(), 1);
        EXPECT_EQ(list->ItemAt(0)->Id(), 1);
    }
    EXPECT_EQ(base.System().PartyCount, 1);
    EXPECT_EQ(base.System().PartyActorAt(0), 1);
    EXPECT_EQ(base.System().TitleMusic.Name, kSoundOff);
    EXPECT_EQ(base.System().BattleMusic.Name, kSoundOff);
    EXPECT_TRUE(base.Vocabulary().CurrencyText.empty());
}

TEST(TQorDataBase, FileOfOnlyTheSignatureLoadsTheResetTables) {
    TQorDataBase base;
    base.Switches().Fill(4);
    // The four switches must be gone before the load: the file holds no tables, and LoadFromBytes
    // does not clear what a file lacks.
    base.Reset();
    base.LoadFromBytes(DataBaseFile({}), "ORV_RT.ldb");
    ExpectResetState(base);
    EXPECT_TRUE(base.UnknownChunks().empty());
}

TEST(TQorDataBase, WrongSignatureIsRefusedWithTheMessage) {
    const struct {
        const char* what;
        TBytes bytes;
    } cases[] = {
        {"one letter differs", DataBaseFile({}, "QorDataBasf")},
        {"one byte shorter", DataBaseFile({}, "QorDataBas")},
        {"lower case", DataBaseFile({}, "qorDataBase")},
        {"a map's", DataBaseFile({}, "QorMapUnit")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = LoadError(c.bytes, "game/ORV_RT.ldb");
        EXPECT_NE(error.find(kMsgInvalidSignature), std::string::npos) << error;
        EXPECT_NE(error.find("game/ORV_RT.ldb"), std::string::npos) << error;
    }
}

TEST(TQorDataBase, UnknownTopLevelChunksAreSkippedByLengthAndKept) {
    // 0x17 is 23, the id of the switch table. A reader that stepped into chunk 26 instead of over
    // it would take 17 05 as the start of a switch chunk of five bytes.
    const TBytes bytes = DataBaseFile({
        {23, SwitchNames({"first"})},
        {26, {0x17, 0x05, 0x01, 0x02, 0x03}}, // looks like a chunk: must not be parsed
        {24, SwitchNames({"var1", "var2"})},
    });
    TQorDataBase base;
    base.LoadFromBytes(bytes, "test");
    EXPECT_EQ(base.Switches().ItemById(1).Name, "first");
    EXPECT_EQ(base.Variables().Count(), 2);
    EXPECT_EQ(base.Variables().ItemById(2).Name, "var2");
    ASSERT_EQ(base.UnknownChunks().size(), 1u);
    EXPECT_EQ(base.UnknownChunks()[0].Id, 26);
    EXPECT_EQ(base.UnknownChunks()[0].Payload.size(), 5u);

    // The player's rebuild keeps it, in id order.
    TQorDataBase again;
    again.LoadFromBytes(base.SaveToBytes(), "rebuilt");
    ASSERT_EQ(again.UnknownChunks().size(), 1u);
    EXPECT_EQ(again.UnknownChunks()[0].Payload, base.UnknownChunks()[0].Payload);
}

TEST(TQorDataBase, TruncatedOrOverlongDataFailsWithTheFileName) {
    TBytes cut = DataBaseFile({{23, SwitchNames({"name"})}});
    // The chunk's length was written for the full payload, so without its last byte the chunk
    // reaches one byte past the file.
    cut.pop_back();
    TBytes overlong = DataBaseFile({});
    for (uint8_t b : {0x17, 0x10, 0x01}) { // a switch chunk claiming 16 bytes, with 1
        overlong.push_back(b);
    }
    // Taken as -1, the count could pass for an empty list and a quiet success, so it has to be
    // refused as a number too large for the chunk.
    TBytes hugeList = DataBaseFile({{23, {0x8f, 0xff, 0xff, 0xff, 0x7f}}});  // -1 items
    TBytes hugeCount = DataBaseFile({{23, {0x87, 0xff, 0xff, 0xff, 0x7f}}}); // 2^31 - 1 items
    const struct {
        const char* what;
        TBytes bytes;
        bool fails;
    } cases[] = {
        {"record cut short", cut, true},
        {"chunk longer than the file", overlong, true},
        {"count negative as a signed number", hugeList, true},
        {"count beyond the bytes", hugeCount, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = LoadError(c.bytes, "dir/ORV_RT.ldb");
        if (c.fails) {
            EXPECT_NE(error.find("dir/ORV_RT.ldb: read error"), std::string::npos) << error;
        } else {
            EXPECT_EQ(error, "");
        }
    }
}

TEST(TQorDataBase, TableReadsStopAtTheirChunk) {
    // A switch list that claims two items but whose chunk holds one: the second item is not
    // taken from the variable chunk after it.
    TBytes one = SwitchNames({"a"});
    // The first byte of the list is its count, while the chunk's length, worked out from the
    // payload, is still that of one item.
    one[0] = 2;
    const std::string error =
        LoadError(DataBaseFile({{23, one}, {24, SwitchNames({"b"})}}), "ORV_RT.ldb");
    EXPECT_NE(error.find("read error"), std::string::npos) << error;
}

TEST(TQorDataBase, MissingTablesKeepWhatTheyHadAndLaterChunksWin) {
    TQorDataBase base;
    base.Variables().Fill(3);
    base.LoadFromBytes(DataBaseFile({{23, SwitchNames({"old"})}, {23, SwitchNames({"x", "y"})}}),
                       "test");
    // The file has no variable chunk, so the three from before stay. The second switch chunk
    // replaces the first as a whole: two items, x and y, and nothing left of old.
    EXPECT_EQ(base.Variables().Count(), 3);
    EXPECT_EQ(base.Switches().Count(), 2);
    EXPECT_EQ(base.Switches().ItemById(1).Name, "x");
    // EXPECT_THROW checks only the type, so the inner try compares the text and throws again for
    // the outer check.
    EXPECT_THROW(
        {
            try {
                base.Switches().ItemById(3);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), kMsgInvalidSwitch);
                throw;
            }
        },
        std::runtime_error);
}

TEST(TQorDataBase, UnchangedFileIsLoadedWithoutResetting) {
    TTempDir dir;
    const std::string path = dir.Write(kDataBaseFileName);
    const auto write = [&](const std::vector<std::string>& switches) {
        WriteDataFileBytes(path, DataBaseFile({{23, SwitchNames(switches)}}));
    };
    write({"a"});
    // Kept to set the file back to one fixed time. Without it a rewrite could carry a new time and
    // look like a changed file.
    const auto stamp = std::filesystem::last_write_time(path);

    const struct {
        const char* what;
        std::vector<std::string> switches; // empty: the file is left alone
        int shift;                         // seconds added to its modification time
        // Whether the second Load resets first. Size and modification time decide this, not the
        // content: writing b in place of a under the old time keeps the five variables, although
        // the new name is read.
        bool reset;
    } cases[] = {
        {"unchanged", {}, 0, false},
        {"new size", {"a", "b"}, 0, true},
        {"same size, new time", {"b"}, 10, true},
        {"same size and time, new bytes", {"b"}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write({"a"});
        std::filesystem::last_write_time(path, stamp);
        TQorDataBase base;
        base.Load(dir.Str());
        EXPECT_EQ(base.RememberedSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
        base.Variables().Fill(5); // not in the file: only a reset brings it back to one
        if (!c.switches.empty()) {
            write(c.switches);
            std::filesystem::last_write_time(path, stamp + std::chrono::seconds(c.shift));
        }
        base.Load(dir.Str());
        EXPECT_EQ(base.Variables().Count(), c.reset ? 1 : 5);
        // The file is read again either way.
        EXPECT_EQ(base.Switches().ItemById(1).Name, c.switches.empty() ? "a" : c.switches[0]);
    }
}

TEST(TQorDataBase, FailedLoadForgetsTheFileSoTheNextLoadResets) {
    TTempDir dir;
    const std::string good = dir.Write("good.ldb");
    WriteDataFileBytes(good, DataBaseFile({}));
    const std::string bad = dir.Write("bad.ldb");
    WriteDataFileBytes(bad, DataBaseFile({}, "Nope"));

    TQorDataBase base;
    base.LoadFromFile(good);
    EXPECT_NE(base.RememberedSize(), 0);
    EXPECT_THROW(base.LoadFromFile(bad), std::runtime_error);
    // The failed load sets the remembered size and time back to 0. No valid file is that small, as
    // the signature alone takes 12 bytes, so the next load finds a difference and resets.
    EXPECT_EQ(base.RememberedSize(), 0);
    EXPECT_EQ(base.RememberedTime(), 0);

    try {
        base.LoadFromFile(dir.Str() + "missing.ldb");
        ADD_FAILURE() << "a missing file loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.ldb"), std::string::npos) << e.what();
    }
}

TEST(TQorDataBase, TheNewestDatabaseIsTheGlobalOneUntilDestroyed) {
    {
        TQorDataBase base;
        ASSERT_TRUE(HasDataBase());
        EXPECT_EQ(&DataBase(), &base);
        EXPECT_EQ(&QorSystem(), &base.System());
        EXPECT_EQ(&QorVocabulary(), &base.Vocabulary());
        EXPECT_EQ(&QorSwitch(), &base.Switches());
        EXPECT_EQ(&QorAnimation2(), &base.Animations2());
        EXPECT_EQ(&QorJob(), &base.Jobs());
    }
    // This holds only if no other database is alive, so the databases in these tests must be
    // locals that end with their test. After the destructor, asking for the global one is an
    // error, not a reference to a dead object.
    EXPECT_FALSE(HasDataBase());
    EXPECT_THROW(DataBase(), std::logic_error);
}

// Every table of this unit filled with values that are not the defaults, and an item in each
// of the others.
void FillRich(TQorDataBase& base) {
    TQorSystem& s = base.System();
    s.BoatCharSet = "Boat";
    s.PartyCount = 2;
    s.PartyActors = {2, 3};
    s.MenuCommandCount = 3;
    s.MenuCommands = {1, 5, 8};
    s.TitleMusic.Name = "Title1";
    s.BattleMusic.Volume = 70;
    s.DecisionSound.Name = "Decide";
    s.TeleportShowTransition = 9;
    s.Reserved52 = 0;
    s.TestPlayers.FindOrAdd(1).Equipment = {1, 2, 3, 4, 5};
    s.SaveCount = 41;
    s.MirrorBattleAnimations = true;
    TQorVocabulary& v = base.Vocabulary();
    v.CurrencyText = "G";
    v.BattleStartText = "\xc0\xfc\xc5\xf5"; // 전투
    v.Shops[2].SoldText = "Thanks";
    v.Inns[1].QuestionText = "Stay?";
    base.Switches().Fill(3);
    base.Switches().ItemById(2).Name = "Door open";
    base.Variables().Fill(2);
    base.Variables().ItemById(1).Name = "Gold found";
    base.Players().FindOrAdd(2).Name = "Hero";
    // ItemById throws for a missing id; it works here because a new database already holds item 1
    // in these lists. Higher ids need FindOrAdd, as for the actor, or Fill.
    base.Skills().ItemById(1).Name = "Fire";
    base.Items().ItemById(1).Name = "Potion";
    base.Monsters().ItemById(1).Name = "Slime";
    base.MonGroups().ItemById(1).Name = "Slimes";
    base.Grounds().ItemById(1).Name = "Grass";
    base.Attribs().FindOrAdd(3).Name = "Ice";
    base.Statuses().ItemById(1).Name = "Poison";
    base.Animations().ItemById(1).Name = "Slash";
    base.ChipSets().ItemById(1).Name = "World";
    base.CommonEvents().ItemById(1).Name = "Start";
    base.Jobs().ItemById(1).Name = "Knight";
    base.Animations2().ItemById(1).Name = "Walk";
}

TEST(TQorDataBase, RichDatabaseSurvivesBytesAndJson) {
    TQorDataBase base;
    FillRich(base);
    const TBytes bytes = base.SaveToBytes();
    EXPECT_EQ(base.System().SaveCount, 41); // a rebuild counts no revision

    TQorDataBase fromBytes;
    fromBytes.LoadFromBytes(bytes, "rich");
    EXPECT_EQ(fromBytes.SaveToBytes(), bytes);
    EXPECT_EQ(fromBytes.Switches().ItemById(2).Name, "Door open");
    EXPECT_EQ(fromBytes.System().MenuCommandAt(2), 8);
    EXPECT_EQ(fromBytes.Attribs().ItemById(3).Name, "Ice");

    TQorDataBase fromJson;
    const nlohmann::json j = base.ToJson();
    EXPECT_EQ(j["kind"], "database");
    // In the file the text is c0 fc c5 f5; JSON holds it as UTF-8, ec a0 84 ed 88 ac. FromJson has
    // to convert it back, or the bytes compared below would differ.
    EXPECT_EQ(j["vocabulary"]["BattleStartText"], "\xec\xa0\x84\xed\x88\xac");
    fromJson.FromJson(j);
    EXPECT_EQ(fromJson.SaveToBytes(), bytes);
}

TEST(TQorDataBase, KeepRawRebuildsUnusualFilesByteForByte) {
    TQorSwitch unsorted; // ids 2 then 1: the list writer would sort them
    TCatalogWriter unsortedWriter;
    unsortedWriter.WriteCompressedInteger(2);
    // Each item is its id and the 00 of an empty record. They are written by hand because a list
    // filled through FindOrAdd keeps its ids sorted.
    for (int id : {2, 1}) {
        unsortedWriter.WriteCompressedInteger(id);
        unsortedWriter.WriteByte(0);
    }
    const TBytes unsortedList = unsortedWriter.TakeBytes();
    TQorVocabulary vocabulary;
    vocabulary.CurrencyText = "G";
    TBytes vocabularyWithTail = RecordBytes(vocabulary);
    vocabularyWithTail.push_back(0x55); // surplus byte after the record's end

    TBytes longLength = DataBaseFile({});
    // 0x18 is 24, the variable table. 80 01 is the length 1 with a leading zero group, and the
    // payload 00 is an empty list.
    for (uint8_t b : {0x18, 0x80, 0x01, 0x00}) { // length 1 written in two bytes
        longLength.push_back(b);
    }
    // 80 0B is the signature's length 11 in two bytes; the copy then starts one byte in, to leave
    // out the usual 0B.
    TBytes longSignature = {0x80, 0x0b};
    const TBytes rest = DataBaseFile({});
    longSignature.insert(longSignature.end(), rest.begin() + 1, rest.end());

    const struct {
        const char* what;
        TBytes bytes;
    } cases[] = {
        {"only the signature", DataBaseFile({})},
        {"chunks out of order", DataBaseFile({{24, SwitchNames({"v"})}, {23, SwitchNames({"s"})}})},
        {"unknown chunks between",
         DataBaseFile({{40, {1, 2}}, {23, SwitchNames({"s"})}, {26, {}}, {40, {3}}})},
        {"a table twice", DataBaseFile({{23, SwitchNames({"one"})}, {23, SwitchNames({"two"})}})},
        {"an unsorted list", DataBaseFile({{23, unsortedList}})},
        {"bytes after a record", DataBaseFile({{21, vocabularyWithTail}})},
        {"a length in more bytes than needed", longLength},
        {"a signature length in more bytes than needed", longSignature},
        {"a top-level chunk of id 0", DataBaseFile({{0, {5}}, {23, SwitchNames({"s"})}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQorDataBase base;
        // With true the database keeps what its tables alone cannot express, such as chunk order,
        // repeats, padded lengths and surplus bytes. Id 0, which closes a record, does not close
        // the file: the chunk after it must come back too.
        base.LoadFromBytes(c.bytes, "unusual", true);
        EXPECT_EQ(base.SaveToBytes(), c.bytes);

        TQorDataBase fromJson;
        // What was kept has to pass through JSON as well, so that an object which has not read the
        // file gives the same bytes.
        fromJson.FromJson(base.ToJson());
        EXPECT_EQ(fromJson.SaveToBytes(), c.bytes);
    }
}

TEST(TQorDataBase, UsualFileNeedsNoKeptLayout) {
    TQorDataBase base;
    FillRich(base);
    const TBytes bytes = base.SaveToBytes();
    TQorDataBase again;
    again.LoadFromBytes(bytes, "usual", true);
    // These bytes came from SaveToBytes, so saving the tables alone reproduces them and no layout
    // has to be kept, even though the load asked for it.
    EXPECT_FALSE(again.HasLayout());
    EXPECT_FALSE(again.ToJson().contains("__layout"));
    EXPECT_EQ(again.SaveToBytes(), bytes);
}

TEST(TQorDataBase, JsonMistakesAreRefused) {
    const struct {
        const char* what;
        // 170501 is chunk 23 with length 5 but a single payload byte, and 024142 is a well-formed
        // string of two letters that is not the signature. The misspelt field must be an error,
        // since ignoring it would drop its value silently.
        const char* json;
    } cases[] = {
        {"not an object", "[]"},
        {"another kind", R"({"kind": "map"})"},
        {"unknown table", R"({"kind": "database", "weapons": []})"},
        {"kept chunk that is not whole", R"({"kind": "database", "__layout": ["170501"]})"},
        {"signature that is not the signature", R"({"kind": "database", "__signature": "024142"})"},
        {"unknown chunk with a table's id",
         R"({"kind": "database", "__unknown": [{"id": 23, "hex": ""}]})"},
        {"bad field in a table", R"({"kind": "database", "system": {"PartyCuont": 2}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQorDataBase base;
        // The JSON library's own exceptions do not derive from runtime_error, so a type error that
        // came straight from it would not satisfy this check.
        EXPECT_THROW(base.FromJson(nlohmann::json::parse(c.json)), std::runtime_error);
    }
}

} // namespace

TEST(TQorDataBase, JsonFormKeepsSetsLongerThanTheTablesAndNeverLosesAnEdit) {
    // A skill whose attribute set runs past the one attribute of the database: the writer would
    // cut it, so the tool keeps the record's bytes beside its fields.
    TCatalogWriter skill;
    skill.WriteCompressedInteger(1); // one skill, id 1
    skill.WriteCompressedInteger(1);
    // Chunk 1 is the name, 2B gives the size of the set, 5, and 2C holds its flags 1 0 1 0 0. The
    // last 00 closes the record.
    skill.WriteBytes(TBytes{0x01, 0x04, 'F', 'i', 'r', 'e', 0x2B, 0x01, 0x05, 0x2C, 0x05, 0x01,
                            0x00, 0x01, 0x00, 0x00, 0x00});
    TQorAttrib attribs;
    attribs.Fill(1);
    const TBytes file = DataBaseFile({{12, skill.Bytes()}, {17, ListBytes(attribs)}});

    TQorDataBase base;
    base.LoadFromBytes(file, "t", true);
    EXPECT_EQ(base.SaveToBytes(), file);
    nlohmann::json j = base.ToJson();
    EXPECT_EQ(j["skills"][0]["AttribSet"], nlohmann::json({1, 0, 1, 0, 0})); // as stored
    TQorDataBase rebuilt;
    rebuilt.FromJson(j);
    // The JSON carries the skill's stored bytes in __raw next to its fields, which is how the long
    // set comes back uncut.
    EXPECT_EQ(rebuilt.SaveToBytes(), file);

    // An edit beside the kept bytes fails with the field's name instead of being overridden.
    j["skills"][0]["Name"] = "Ice";
    TQorDataBase edited;
    try {
        edited.FromJson(j);
        ADD_FAILURE() << "the kept bytes won over the edit";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("skills: JSON field \"Name\""), std::string::npos)
            << e.what();
    }
    // Without them the fields are the record, cut as the writer cuts sets.
    j["skills"][0].erase("__raw");
    TQorDataBase fromFields;
    fromFields.FromJson(j);
    TQorDataBase reread;
    // The cut happens on the way out: with one attribute, saving writes only the first flag, so
    // the second load finds a set of one while fromFields still holds all five.
    reread.LoadFromBytes(fromFields.SaveToBytes(), "rebuilt");
    EXPECT_EQ(reread.Skills().ItemById(1).Name, "Ice");
    EXPECT_EQ(reread.Skills().ItemById(1).AttribSet, TBytes{1});
    EXPECT_EQ(fromFields.Skills().ItemById(1).AttribSet, TBytes({1, 0, 1, 0, 0})); // untouched
}
