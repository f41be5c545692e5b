/*
 * Checks a move route's commands in three forms: the packed command bytes, the whole record with
 * its chunks, and JSON. Decoding and encoding are tried on their own first, then through Save and
 * Load, and then through the JSON functions. The command code decides which arguments follow it: a
 * number, a name with an index, a sound with three numbers, or nothing. DataSize ties the layers
 * together, since it is worked out from the commands when saving and limits how many bytes are
 * decoded when loading.
 */
#include "data/LD_MoveRoute.h"

#include "data/CatalogJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

std::vector<uint8_t> Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

void Load(TCatalogBaseItem& record, const std::vector<uint8_t>& bytes) {
    TCatalogReader reader(bytes, "test");
    record.LoadFromStream(reader);
}

// One command for each argument shape, plus a negative number, for the round trip. Members not
// named in an initializer keep their defaults, which matters because whole commands are compared
// afterwards.
std::vector<TQorMoveRouteItem> SampleCommands() {
    std::vector<TQorMoveRouteItem> c(5);
    c[0] = {.Code = kMoveSwitchOn, .Value = 5};
    c[1] = {.Code = 1};
    c[2] = {.Code = kMovePlaySound, .SoundName = "a", .Volume = 100, .Tempo = 100, .Balance = 50};
    c[3] = {.Code = kMoveChangeGraphic, .Name = "\xc7\xd1", .Index = 3}; // 한
    c[4] = {.Code = kMoveSwitchOff, .Value = -1};
    return c;
}

} // namespace

TEST(TQorMoveRoute, DecodesEveryArgumentShape) {
    // 32 (switch 5), 1, 35 ("a", 100, 100, 50), 34 ("ab", 3), 33 (switch -1)
    const auto bytes = HexToBytes("2005"
                                  "01"
                                  "230161646432"
                                  "2202616203"
                                  "218fffffff7f");
    const auto commands = DecodeMoveCommands(bytes);
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[0], (TQorMoveRouteItem{.Code = 32, .Value = 5}));
    EXPECT_EQ(commands[1], (TQorMoveRouteItem{.Code = 1}));
    EXPECT_EQ(commands[2],
              (TQorMoveRouteItem{
                  .Code = 35, .SoundName = "a", .Volume = 100, .Tempo = 100, .Balance = 50}));
    EXPECT_EQ(commands[3], (TQorMoveRouteItem{.Code = 34, .Name = "ab", .Index = 3}));
    EXPECT_EQ(commands[4], (TQorMoveRouteItem{.Code = 33, .Value = -1}));
    // Encoding must give back exactly the bytes that were decoded, so each number has to use its
    // shortest packed form.
    EXPECT_EQ(EncodeMoveCommands(commands), bytes);
}

TEST(TQorMoveRoute, CommandCutShortIsAReadError) {
    // Each string stops or goes wrong at a different point in a command. In 2205616203 the name
    // claims 5 bytes while only 3 remain, and in 0181 the top bit of 81 promises another byte that
    // never comes.
    const char* cases[] = {
        "20",           // switch without its number
        "2205616203",   // name longer than the bytes left
        "220161",       // name without the character index
        "2301616464",   // sound without its balance
        "0181",         // a compressed code that never ends
        "238fffffff7f", // sound name of length -1
    };
    for (const char* hex : cases) {
        SCOPED_TRACE(hex);
        EXPECT_THROW(DecodeMoveCommands(HexToBytes(hex)), std::runtime_error);
    }
}

TEST(TQorMoveRoute, RecordBytesFollowTheChunkTable) {
    TQorMoveRoute route;
    // Chunk 12 appears with length 0, while a DataSize of 0 and the default flags are left out.
    EXPECT_EQ(BytesToHex(Save(route)), "0c0000"); // Data is written even when empty

    route.Commands = {{.Code = 32, .Value = 5}, {.Code = 1}};
    // Both flags are set to the opposite of their defaults, because only then do chunks 21 and 22
    // appear in the bytes.
    route.Repeat = false;
    route.Skippable = true;
    const auto bytes = Save(route);
    // The test never sets DataSize. The 3 in chunk 11 comes from the encoded commands 20 05 01.
    EXPECT_EQ(BytesToHex(bytes), "0b0103"
                                 "0c03200501"
                                 "150100"
                                 "160101"
                                 "00");
    TQorMoveRoute loaded;
    Load(loaded, bytes);
    EXPECT_EQ(loaded.Commands, route.Commands);
    EXPECT_FALSE(loaded.Repeat);
    EXPECT_TRUE(loaded.Skippable);
    EXPECT_EQ(Save(loaded), bytes);
}

TEST(TQorMoveRoute, DataSizeLimitsTheCommandsRead) {
    // Codes 1, 2 and 3 take no arguments here, so each data byte is one command and the expected
    // count equals the number of bytes decoded.
    const struct {
        const char* record;
        size_t commands;
    } cases[] = {
        {"0b01020c03010203"
         "00",
         2}, // the third byte is past DataSize
        {"0b010a0c03010203"
         "00",
         3}, // DataSize beyond the data: the data that is there
        {"0c03010203"
         "00",
         0}, // no DataSize: nothing
        {"0b028f7f0c03010203"
         "00",
         3}, // DataSize 2047
        {"0b058fffffff7f0c03010203"
         "00",
         0}, // a negative DataSize: nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        TQorMoveRoute route;
        Load(route, HexToBytes(c.record));
        EXPECT_EQ(route.Commands.size(), c.commands);
    }
}

// Both copies are compared by commands and by saved bytes, so the bytes also catch a lost Repeat
// flag.
TEST(TQorMoveRoute, RoundTripsThroughBytesAndJson) {
    TQorMoveRoute route;
    route.Commands = SampleCommands();
    route.Repeat = false;
    const auto bytes = Save(route);

    TQorMoveRoute fromBytes;
    Load(fromBytes, bytes);
    EXPECT_EQ(fromBytes.Commands, route.Commands);
    EXPECT_EQ(Save(fromBytes), bytes);

    TQorMoveRoute fromJson;
    RecordFromJson(fromJson, RecordToJson(route));
    EXPECT_EQ(fromJson.Commands, route.Commands);
    EXPECT_EQ(Save(fromJson), bytes);
}

TEST(TQorMoveRoute, ReadsTheHandWrittenJsonForm) {
    // What a game maker writes: no DataSize (the commands decide it), UTF-8 texts.
    const auto j = nlohmann::json::parse(R"({"Data": [
        {"code": 32, "value": 5},
        {"code": 1},
        {"code": 34, "name": "한", "index": 3}
    ], "Repeat": false})");
    // The expected DataSize of 8 is 2 bytes for the switch, 1 for code 1 and 5 for the graphic.
    // The name takes 2 bytes in the record's Korean encoding, not the 3 it has in UTF-8, and its
    // length byte counts the converted bytes.
    TQorMoveRoute route;
    RecordFromJson(route, j);
    ASSERT_EQ(route.Commands.size(), 3u);
    EXPECT_EQ(route.Commands[2].Name, "\xc7\xd1");
    EXPECT_EQ(BytesToHex(Save(route)), "0b0108"
                                       "0c08200501"
                                       "2202c7d103"
                                       "150100"
                                       "00");
    // Writing the JSON again must not add members that a command does not use, such as a value for
    // code 1.
    EXPECT_EQ(RecordToJson(route)["Data"], j["Data"]);
}

TEST(TQorMoveRoute, RefusesJsonCommandsItCannotStore) {
    const char* cases[] = {
        R"({"Data": [{"code": 1, "value": 3}]})",    // code 1 carries nothing
        R"({"Data": [{"value": 3}]})",               // no code
        R"({"Data": [{"code": "32"}]})",             // code as text
        R"({"Data": [{"code": 32, "value": 1.5}]})", // not an integer
        R"({"Data": [{"code": 4294967296}]})",       // outside 32 bits
        R"({"Data": {"code": 1}})",                  // not a list
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TQorMoveRoute route;
        // JSON library errors do not derive from std::runtime_error, so a typing mistake in a case
        // or an unconverted library error would fail here instead of passing as a refusal.
        EXPECT_THROW(RecordFromJson(route, nlohmann::json::parse(text)), std::runtime_error);
    }
}

TEST(TQorMoveRoute, SameCommandsComparesCodesOnly) {
    // The two sides below get values 1 and 2, so every pair of commands differs in Value and a
    // match can only come from the codes.
    const auto route = [](std::vector<int32_t> codes, int32_t value) {
        TQorMoveRoute r;
        for (const int32_t code : codes) {
            r.Commands.push_back({.Code = code, .Value = value});
        }
        return r;
    };
    const struct {
        std::vector<int32_t> a, b;
        bool same;
    } cases[] = {
        {{32, 1}, {32, 1}, true}, {{}, {}, true},       {{32, 1}, {1, 32}, false},
        {{32, 1}, {32}, false},   {{1}, {1, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.size() << " vs " << c.b.size());
        EXPECT_EQ(route(c.a, 1).SameCommands(route(c.b, 2)), c.same);
    }
}

TEST(TQorMoveRoute, CopyWritesItsOwnCommands) {
    TQorMoveRoute original;
    original.Commands = {{.Code = 1}};
    const auto originalBytes = Save(original);

    TQorMoveRoute copy = original;
    copy.Commands.push_back({.Code = 2});
    EXPECT_EQ(Save(original), originalBytes);
    // DataSize limits what is read, so a size still describing the original's single command would
    // bring back only one.
    TQorMoveRoute loaded;
    Load(loaded, Save(copy));
    EXPECT_EQ(loaded.Commands.size(), 2u);
}
