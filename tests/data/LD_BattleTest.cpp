/*
 * Tests the battle settings, their list of commands and the TQorCBAData entries, mostly by saving
 * a record and comparing exact bytes, with a JSON pass in the round trips. The special case is
 * DefeatContinues, a single field stored under chunk ids 0x04 and 0x0F: reading takes the value
 * met last, and writing puts the same value under both.
 */
#include "data/LD_Battle.h"

#include "data/CatalogJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

void Load(TCatalogBaseItem& record, const TBytes& bytes) {
    TCatalogReader reader(bytes, "test");
    record.LoadFromStream(reader);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(TQorBattle, DefaultsHoldOneCommand) {
    TQorBattle battle;
    // The extra commands and the 9 are there to be undone: an empty record must bring back one
    // command with id 1 and map 1.
    battle.Commands.Fill(3);
    battle.DefeatMapId = 9;
    Load(battle, {0x00});
    EXPECT_EQ(battle.Commands.Count(), 1);
    EXPECT_EQ(battle.Commands.ItemAtChecked(0).Id(), 1);
    EXPECT_TRUE(battle.Reserved09);
    EXPECT_EQ(battle.DefeatEventId, 1);
    EXPECT_EQ(battle.DefeatMapId, 1);
    EXPECT_EQ(battle.DefeatContinues, 0);
}

// The order in the bytes decides, not the chunk id: in the last case 0x0F gives 0 first and 0x04
// then sets 3. A stored 0 counts as a value too, so it clears an earlier 1.
TEST(TQorBattle, DefeatContinuesComesFromWhicheverChunkIsLast) {
    const struct {
        const char* name;
        TBytes bytes;
        int32_t expected;
    } cases[] = {
        {"older chunk only", {0x04, 0x01, 0x01, 0x00}, 1},
        {"newer chunk only", {0x0F, 0x01, 0x02, 0x00}, 2},
        {"newer chunk clears", {0x04, 0x01, 0x01, 0x0F, 0x01, 0x00, 0x00}, 0},
        {"older chunk after the newer", {0x0F, 0x01, 0x00, 0x04, 0x01, 0x03, 0x00}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQorBattle battle;
        Load(battle, c.bytes);
        EXPECT_EQ(battle.DefeatContinues, c.expected);
    }
}

TEST(TQorBattle, WritesDefeatContinuesUnderBothIds) {
    TQorBattle battle;
    battle.DefeatContinues = 1;
    // 04: 1; 0A: list of one command with its always-written empty name; 0F: 1.
    const TBytes expected{0x04, 0x01, 0x01, 0x0A, 0x05, 0x01, 0x01,
                          0x01, 0x00, 0x00, 0x0F, 0x01, 0x01, 0x00};
    EXPECT_EQ(Save(battle), expected);
}

TEST(TQorBattle, RoundTripsThroughBytesAndJson) {
    TQorBattle battle;
    battle.PlacementMode = 2;
    battle.Reserved06 = 6;
    battle.WindowLayout = 1;
    battle.Reserved09 = false;
    battle.Commands.Fill(3);
    battle.Commands.ItemAt(0)->Name = "\xb0\xf8\xb0\xdd"; // 공격
    battle.Commands.ItemAt(2)->CommandType = 4;
    battle.DefeatContinues = 7;
    battle.DefeatEventId = 12;
    battle.SmallWindows = 1;
    battle.WindowFlag18 = true;
    battle.DefeatTeleport = true;
    battle.DefeatMapId = 3;
    battle.DefeatX = 10;
    battle.DefeatY = -2;
    battle.DefeatDirection = 3;
    const TBytes bytes = Save(battle);

    TQorBattle loaded;
    Load(loaded, bytes);
    EXPECT_EQ(loaded.Commands.Count(), 3);
    EXPECT_EQ(loaded.DefeatY, -2);
    EXPECT_EQ(Save(loaded), bytes);

    TQorBattle fromJson;
    RecordFromJson(fromJson, RecordToJson(loaded));
    EXPECT_EQ(Save(fromJson), bytes);
}

TEST(TQorBattleCMD, LookupsRaiseTheTableMessage) {
    TQorBattleCMD list;
    list.Fill(2);
    EXPECT_EQ(list.ItemAtChecked(1).Id(), 2);
    EXPECT_EQ(list.ItemById(1).Id(), 1);
    // With two commands, index 2 is the first past the end and id 0 lies below the first id; both
    // lookups must give the same message.
    for (auto lookup : {+[](TQorBattleCMD& l) { l.ItemAtChecked(2); },
                        +[](TQorBattleCMD& l) { l.ItemById(0); }}) {
        try {
            lookup(list);
            // ADD_FAILURE does not leave the test, so the second lookup is still tried when the
            // first one fails to throw.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kMsgInvalidBattleCommand);
        }
    }
}

TEST(TQorCBADataItem, DefaultsAndWriterForm) {
    TQorCBADataItem look(1);
    // Pose starts at 0 so that the 3 expected below can come only from the load.
    look.Pose = 0;
    Load(look, {0x00});
    EXPECT_EQ(look.Pose, 3);
    EXPECT_EQ(look.Reserved0D, 1);
    EXPECT_EQ(look.WeaponIndex, 0);
    EXPECT_FALSE(look.Ranged);
    EXPECT_EQ(Save(look), TBytes{0x00});

    look.WeaponIndex = -1;
    look.Ranged = true;
    look.RangedSpeed = 2;
    // Reserved0D defaults to 1, so a 0 must be stored, unlike in fields whose default is 0.
    look.Reserved0D = 0;
    const TBytes expected{0x04, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x08, 0x01,
                          0x01, 0x0C, 0x01, 0x02, 0x0D, 0x01, 0x00, 0x00};
    EXPECT_EQ(Save(look), expected);
}

TEST(TQorCBADataItem, RoundTripsThroughBytesAndJson) {
    TQorCBADataItem look(5);
    look.Reserved02 = 2;
    look.WeaponDisplay = 1;
    look.WeaponIndex = 4;
    look.Movement = 3;
    look.AfterImage = 1;
    look.RangedAnimationId = 8;
    look.Ranged = true;
    look.Reserved09 = 9;
    look.RangedSpeed = 1;
    look.Reserved0D = 0;
    look.Pose = 11;
    const TBytes bytes = Save(look);

    TQorCBADataItem loaded(5);
    Load(loaded, bytes);
    EXPECT_EQ(loaded.Pose, 11);
    EXPECT_EQ(Save(loaded), bytes);

    TQorCBADataItem fromJson(5);
    RecordFromJson(fromJson, RecordToJson(loaded));
    EXPECT_EQ(Save(fromJson), bytes);
}

TEST(TQorCBAData, MissingActorRaisesTheTableMessage) {
    TQorCBAData list;
    // Ids may have gaps: this list holds one entry, at index 0 but with id 4, so id 1 is missing
    // even though the list is not empty.
    list.FindOrAdd(4);
    EXPECT_EQ(list.ItemById(4).Pose, 3);
    try {
        list.ItemById(1);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidCbaData);
    }
}

} // namespace
