/*
 * Runs the orv-data program as a separate process and checks that databases, maps, map trees and
 * save files survive the way to JSON and back without a changed byte. Most tests write a file into
 * a temporary folder and pass it to DumpAndBuild, which dumps it, builds it again and returns the
 * new bytes for comparison. They then look into the parsed JSON, and some edit it and build once
 * more to see whether the edit arrives or is refused. Others check exit codes and messages for bad
 * input. ORV_DATA_TOOL both switches the tests on and gives the program's path.
 */
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "game/CommandRig.h"
#include "game/DSaveData.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#ifdef ORV_DATA_TOOL

namespace {

using TBytes = std::vector<uint8_t>;

// The file is read as raw bytes and copied one for one, so the text reaches the JSON parser
// without any conversion.
std::string ReadText(const std::string& path) {
    const TBytes bytes = ReadDataFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// dump FILE > JSON, then build JSON OUT; the built file's bytes.
TBytes DumpAndBuild(const TTempDir& dir, const std::string& file, nlohmann::json* dumped) {
    // A shell is needed for the redirection into dump.json. The arguments after the script become
    // $0 and $1, so the two paths are passed as values and are not parsed as shell text.
    const TProgramResult dump =
        RunProgram("sh", {"-c", std::string("'") + ORV_DATA_TOOL + "' dump \"$0\" > \"$1\"", file,
                          dir.Str() + "dump.json"});
    // EXPECT is used because the ASSERT macros of GoogleTest return without a value and do not
    // compile in a function that returns one. The steps after a failed dump therefore still run.
    EXPECT_EQ(dump.ExitCode, 0) << dump.Output;
    const std::string text = ReadText(dir.Str() + "dump.json");
    // A null pointer means that the caller wants only the bytes; the JSON is then not parsed here.
    if (dumped) {
        *dumped = nlohmann::json::parse(text);
    }
    // Builds from the file the dump has just written, not from the parsed JSON, so a change to
    // *dumped has no influence on the returned bytes.
    const TProgramResult build =
        RunProgram(ORV_DATA_TOOL, {"build", dir.Str() + "dump.json", dir.Str() + "built"});
    EXPECT_EQ(build.ExitCode, 0) << build.Output;
    return ReadDataFileBytes(dir.Str() + "built");
}

// Fills the database with content that a conversion could lose: text in CP949, an id list, named
// entries among unnamed ones, and a chunk with an unknown id. The tests rely on these values, so a
// change here must be repeated in their expectations.
TBytes RichDataBase() {
    TQorDataBase base;
    base.System().TitleMusic.Name = "\xc5\xb8\xc0\xcc\xc6\xb2"; // 타이틀
    base.System().PartyCount = 2;
    base.System().PartyActors = {1, 2};
    base.System().TestPlayers.FindOrAdd(1).Equipment = {3, 0, 0, 0, 1};
    base.Vocabulary().CurrencyText = "G";
    // Fill comes first so that the entry with id 7 exists when it is named.
    base.Switches().Fill(20);
    base.Switches().ItemById(7).Name = "Bridge";
    base.Variables().Fill(2);
    base.Players().ItemById(1).Name = "Hero";
    base.Items().FindOrAdd(4).Name = "Key";
    // Chunk 26 with the bytes 9, 8, 7 must show up in the JSON as the hex text "090807".
    base.SetUnknownChunks({{26, {9, 8, 7}}});
    return base.SaveToBytes();
}

TEST(OrvData, DatabaseDumpsToJsonAndBuildsBackByteForByte) {
    TTempDir dir;
    const TBytes file = RichDataBase();
    const std::string path = dir.Str() + "ORV_RT.ldb";
    WriteDataFileBytes(path, file);
    nlohmann::json j;
    EXPECT_EQ(DumpAndBuild(dir, path, &j), file);
    EXPECT_EQ(j["kind"], "database");
    // The JSON holds UTF-8 where the file holds CP949: the first syllable is C5 B8 in the file and
    // ED 83 80 here.
    EXPECT_EQ(j["system"]["TitleMusic"]["Name"], "\xed\x83\x80\xec\x9d\xb4\xed\x8b\x80");
    // Ids start at 1 and the JSON array at 0, so the switch with id 7 is at index 6.
    EXPECT_EQ(j["switches"][6]["Name"], "Bridge");
    EXPECT_EQ(j["__unknown"][0]["hex"], "090807");
    // Without a "__file" entry the equal bytes above come from the fields, not from a stored copy
    // of the whole file.
    EXPECT_FALSE(j.contains("__file"));
}

TEST(OrvData, EditedJsonBuildsTheEditedDatabase) {
    TTempDir dir;
    const std::string path = dir.Str() + "ORV_RT.ldb";
    WriteDataFileBytes(path, RichDataBase());
    nlohmann::json j;
    DumpAndBuild(dir, path, &j);
    j["vocabulary"]["CurrencyText"] = "\xea\xb8\x88"; // 금
    { std::ofstream(dir.Str() + "edited.json") << j.dump(); }
    // The stream above is a temporary that ends with its statement, so edited.json is flushed and
    // closed before the tool reads it.
    const TProgramResult build =
        RunProgram(ORV_DATA_TOOL, {"build", dir.Str() + "edited.json", dir.Str() + "out.ldb"});
    // Loading makes sense only if the build wrote a file, hence ASSERT.
    ASSERT_EQ(build.ExitCode, 0) << build.Output;
    TQorDataBase base;
    base.LoadFromFile(dir.Str() + "out.ldb");
    EXPECT_EQ(base.Vocabulary().CurrencyText, "\xb1\xdd"); // CP949 in the file
}

TEST(OrvData, UnusualDatabaseBuildsBackByteForByte) {
    // Tables out of order, one missing, an unknown chunk between: kept through the layout.
    TQorSwitch switches;
    switches.AddNext().Name = "s";
    TCatalogWriter list;
    switches.SaveToStream(list);
    TCatalogWriter writer;
    writer.WriteCountedString(kDataBaseSignature);
    // Each chunk is written as id, byte length and content. The three share the same switch list
    // as content; what makes the file unusual is the order of the ids and the unknown 99 between
    // them.
    for (int32_t id : {24, 99, 23}) {
        writer.WriteCompressedInteger(id);
        writer.WriteCompressedInteger(static_cast<int32_t>(list.Bytes().size()));
        writer.WriteBytes(list.Bytes());
    }
    TTempDir dir;
    const std::string path = dir.Str() + "odd.ldb";
    WriteDataFileBytes(path, writer.Bytes());
    nlohmann::json j;
    EXPECT_EQ(DumpAndBuild(dir, path, &j), writer.Bytes());
    // The bytes match only if the order of the chunks is remembered, and "__layout" is where the
    // JSON keeps it.
    EXPECT_TRUE(j.contains("__layout"));
}

TEST(OrvData, MapAndMapTreeBuildBackByteForByte) {
    TQorMap map(1);
    map.Resize(25, 18);
    map.ChipSetId = 2;
    map.PanoramaName = "Sky";
    map.SaveCount = 3;
    TQorMapTree tree;
    tree.FindOrAdd(0).Name = "Game";
    auto& entry = tree.FindOrAdd(1);
    entry.Name = "Town";
    entry.ParentId = 0;
    tree.TreeOrder = {0, 1};
    tree.ActiveMapId = 1;
    TCatalogWriter treeWriter;
    tree.WriteFile(treeWriter);
    TBytes mapWithTail = map.SaveToBytes();
    mapWithTail.push_back(0x42); // after the record: ignored by the player, kept by the tool

    const struct {
        const char* what;
        TBytes bytes;
        const char* kind;
    } cases[] = {
        {"map", map.SaveToBytes(), "map"},
        {"map with a tail", mapWithTail, "map"},
        {"map tree", treeWriter.Bytes(), "maptree"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir dir;
        // The same plain name without an extension serves all three cases, so the expected kind
        // has to come from the file's content.
        const std::string path = dir.Str() + "file";
        WriteDataFileBytes(path, c.bytes);
        nlohmann::json j;
        EXPECT_EQ(DumpAndBuild(dir, path, &j), c.bytes);
        EXPECT_EQ(j["kind"], c.kind);
    }
}

TEST(OrvData, BadInputGivesExitOneAndNamesTheFile) {
    TTempDir dir;
    TBytes cut = RichDataBase();
    // Dropping the last three bytes makes the reader run out of data before the end.
    cut.resize(cut.size() - 3);
    const std::string truncated = dir.Str() + "cut.ldb";
    WriteDataFileBytes(truncated, cut);
    // A well-formed length and text, 5 and "Hello", but not a known signature. The case therefore
    // tests the choice of the file kind, not a failed read.
    const std::string foreign = dir.Write("foreign.bin", "\x05Hello");
    // This parses as JSON but has a number where the system record belongs, so the error must come
    // from the conversion and name the field.
    const std::string badJson = dir.Write("bad.json", "{\"kind\": \"database\", \"system\": 3}");

    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* names;
        const char* says;
    } cases[] = {
        {"truncated database", {"dump", truncated}, "cut.ldb", "read error at byte"},
        {"unknown signature", {"dump", foreign}, "foreign.bin", "unknown data file kind"},
        {"missing file", {"dump", dir.Str() + "none.ldb"}, "none.ldb", "Cannot open"},
        {"bad JSON", {"build", badJson, dir.Str() + "out"}, "bad.json", "system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TProgramResult result = RunProgram(ORV_DATA_TOOL, c.args);
        EXPECT_EQ(result.ExitCode, 1) << result.Output;
        // The message has to name the file as well as the problem.
        EXPECT_NE(result.Output.find(c.names), std::string::npos) << result.Output;
        EXPECT_NE(result.Output.find(c.says), std::string::npos) << result.Output;
    }
}

TEST(OrvData, UsageErrorsGiveExitTwoAndHelpExitZero) {
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{}, 2},         {{"dump"}, 2}, {{"build", "only-one"}, 2}, {{"frobnicate", "x"}, 2},
        {{"--help"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : c.args[0]);
        const TProgramResult result = RunProgram(ORV_DATA_TOOL, c.args);
        EXPECT_EQ(result.ExitCode, c.exitCode);
        // Checked for the help case too: help and usage errors print the same text and differ in
        // the exit code.
        EXPECT_NE(result.Output.find("usage: orv-data dump FILE"), std::string::npos);
    }
}

TEST(OrvData, SaveFileDumpsBySectionAndBuildsBackByteForByte) {
    // The rig builds a running game from these settings. The values set here and below are
    // distinct, so that each can be recognised in its section of the dumped save.
    commandrig::TRigSetup setup;
    setup.DataBase = [](TQorDataBase& db) {
        db.Players().Fill(2);
        db.System().PartyActors = {1};
        db.System().PartyCount = 1;
        db.System().SaveCount = 6;
    };
    setup.Map = [](TQorMap& map, int) {
        map.SaveCount = 9;
        map.Events.FindOrAdd(1).X = 2;
    };
    commandrig::TCommandRig rig(setup);
    TGameObjects& o = rig.Objects();
    rig.System().SetVariable(3, -5);
    o.Players().Actor(2).SetName("\xc7\xd1"); // 한
    o.PartyInfo().GainGold(77);
    // The save data works on the rig's own objects, so the changes above must come first. The
    // constant clock makes the timestamp predictable.
    TQorgSaveData save(
        TSaveObjects{.DataBase = rig.DataBase(),
                     .MapFile = rig.Game().Map(),
                     .System = rig.System(),
                     .Screen = o.Screen(),
                     .Pictures = o.Pictures(),
                     .Party = o.Party(),
                     .Boat = o.Vehicle(1),
                     .Ship = o.Vehicle(2),
                     .Airship = o.Vehicle(3),
                     .Players = o.Players(),
                     .PartyInfo = o.PartyInfo(),
                     .Teleport = o.Teleport(),
                     .Map = o.Map(),
                     .Events = o.Events(),
                     .Panorama = o.Panorama(),
                     .Scripter = o.Scripter(),
                     .CommonEvents = o.CommonEvents()},
        [] { return 45000.5; }, GameGlobals());
    TBytes file = save.SaveToBytes();
    // The id 0x73 is 115, followed by the length 2 and two bytes of content. The tool must pass it
    // through as hex, as the last two checks of the JSON show.
    file.insert(file.end(), {0x73, 0x02, 0x01, 0x02}); // a section of a later version

    TTempDir dir;
    const std::string path = dir.Str() + "Save01.lsd";
    WriteDataFileBytes(path, file);
    nlohmann::json j;
    EXPECT_EQ(DumpAndBuild(dir, path, &j), file);
    EXPECT_EQ(j["kind"], "save");
    EXPECT_FALSE(j.contains("__file"));
    const nlohmann::json& sections = j["sections"];
    // Fifteen sections from the save and the appended one. ASSERT guards the fixed indexes below.
    ASSERT_EQ(sections.size(), 16u);
    EXPECT_EQ(sections[0]["record"]["Timestamp"], 45000.5);
    // Variable 3 is at index 2, since ids start at 1.
    EXPECT_EQ(sections[1]["record"]["Variables"][2], -5);
    EXPECT_EQ(sections[4]["record"]["MapSaveCount"], rig.Game().Map().SaveCount);
    EXPECT_EQ(sections[8]["list"][1]["Name"], "\xed\x95\x9c");
    EXPECT_EQ(sections[9]["record"]["Gold"], 77);
    EXPECT_TRUE(sections[11]["record"].contains("__unknown")) << "the events stay bytes";
    EXPECT_EQ(sections[15]["id"], 115);
    EXPECT_EQ(sections[15]["hex"], "0102");

    // The signature's eleven letters match its length 0x0B, but the section after it announces
    // nine bytes and the file ends there. The dump must fail instead of giving a partial result.
    WriteDataFileBytes(
        path, TBytes{0x0B, 'Q', 'o', 'r', 'S', 'a', 'v', 'e', 'D', 'a', 't', 'a', 0x64, 0x09});
    const TProgramResult cut = RunProgram(ORV_DATA_TOOL, {"dump", path});
    EXPECT_EQ(cut.ExitCode, 1);
}

TEST(OrvData, KeptBytesNeverOverrideAnEdit) {
    // A skill whose attribute set runs past the database's attributes: its record is kept as
    // bytes beside its fields. A map tree with bytes after it: the whole file is kept.
    TCatalogWriter skillFile;
    skillFile.WriteCountedString(kDataBaseSignature);
    // The second byte, 0x13, is the length of what follows it: 19 bytes. It has to be adjusted
    // whenever bytes are added or removed here.
    skillFile.WriteBytes(TBytes{0x0C, 0x13, 0x01, 0x01, 0x01, 0x04, 'F',  'i',  'r',  'e', 0x2B,
                                0x01, 0x05, 0x2C, 0x05, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00});
    TQorMapTree tree;
    tree.FindOrAdd(0).Name = "Game";
    tree.FindOrAdd(1).Name = "Town";
    tree.TreeOrder = {0, 1};
    TCatalogWriter treeFile;
    tree.WriteFile(treeFile);
    treeFile.WriteByte(0x42);
    const struct {
        const char* what;
        TBytes bytes;
        const char* kept;
        const char* editPath; // JSON pointer of the edited text
        const char* field;    // as the error names it
    } cases[] = {
        {"record kept as bytes", skillFile.Bytes(), "__raw", "/skills/0/Name", "\"Name\""},
        {"file kept as bytes", treeFile.Bytes(), "__file", "/entries/1/Name",
         "\"entries[1].Name\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir dir;
        WriteDataFileBytes(dir.Str() + "file", c.bytes);
        nlohmann::json j;
        EXPECT_EQ(DumpAndBuild(dir, dir.Str() + "file", &j), c.bytes);
        // The search runs over the whole JSON text because the marker may sit inside a record, as
        // "__raw" does, and not at the top.
        EXPECT_NE(j.dump().find(c.kept), std::string::npos);
        // Only the readable field is changed, so it now disagrees with the bytes kept beside it.
        // The build must refuse this, since using those bytes would silently drop the edit.
        j[nlohmann::json::json_pointer(c.editPath)] = "Edited";
        dir.Write("edited.json", j.dump());
        const TProgramResult build =
            RunProgram(ORV_DATA_TOOL, {"build", dir.Str() + "edited.json", dir.Str() + "out"});
        EXPECT_EQ(build.ExitCode, 1) << build.Output;
        EXPECT_NE(build.Output.find(std::string("JSON field ") + c.field + ": edited"),
                  std::string::npos)
            << build.Output;
        // A refused build must not leave an output file that could be taken for a result.
        EXPECT_FALSE(std::filesystem::exists(dir.Str() + "out"));
    }
}

TEST(OrvData, MapWithATailIsEditedThroughItsFields) {
    TQorMap map(1);
    map.PanoramaName = "Sky";
    TBytes file = map.SaveToBytes();
    file.push_back(0x42); // ignored by the player, kept by the tool
    TTempDir dir;
    WriteDataFileBytes(dir.Str() + "Map0001.lmu", file);
    nlohmann::json j;
    EXPECT_EQ(DumpAndBuild(dir, dir.Str() + "Map0001.lmu", &j), file);
    EXPECT_FALSE(j.contains("__file"));
    // For a map only the extra byte is kept, as hex, and the fields stay the source of the rest.
    // That is why the edit below succeeds, while a map tree with a tail refuses one.
    EXPECT_EQ(j["__tail"], "42");
    j["map"]["PanoramaName"] = "Sea";
    dir.Write("edited.json", j.dump());
    const TProgramResult build =
        RunProgram(ORV_DATA_TOOL, {"build", dir.Str() + "edited.json", dir.Str() + "out.lmu"});
    ASSERT_EQ(build.ExitCode, 0) << build.Output;
    TQorMap edited;
    edited.LoadFromFile(dir.Str() + "out.lmu");
    EXPECT_EQ(edited.PanoramaName, "Sea");
    // The tail must still end the file although the edited record before it was written anew.
    EXPECT_EQ(ReadDataFileBytes(dir.Str() + "out.lmu").back(), 0x42);
}

} // namespace

#endif
