/*
 * Checks how a state record travels through its byte form, its JSON form and Assign. Save and Load
 * wrap the catalog writer and reader, so the tests can compare whole byte vectors with records
 * built from them. State 1 gets special attention: it has its own values for absent chunks and
 * gives up two messages, while other ids follow the general rules. The last test covers the list's
 * lookup by id.
 */
#include "data/LD_Status.h"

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
}

// States 2 and 7 expect the same row, so the special values belong to id 1 alone and not to the
// low ids.
TEST(TQorStatusItem, KnockOutStateHasItsOwnValuesForAbsentChunks) {
    const struct {
        int32_t id;
        uint8_t persistence;
        int32_t color, priority;
        uint8_t restriction;
    } cases[] = {{1, 1, 5, 100, 1}, {2, 0, 6, 50, 0}, {7, 0, 6, 50, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.id);
        TQorStatusItem state(c.id);
        // A stale value: 9 is no state's default, so the load must reset the field even though no
        // colour chunk arrives.
        state.Color = 9;
        // A lone zero is the chunk id that ends a record, so this is a valid record with no chunks
        // at all.
        Load(state, {0x00});
        EXPECT_EQ(state.Persistence, c.persistence);
        EXPECT_EQ(state.Color, c.color);
        EXPECT_EQ(state.Priority, c.priority);
        EXPECT_EQ(state.Restriction, c.restriction);
        EXPECT_EQ(state.RateA, 100);
        EXPECT_EQ(state.HitRate, 100);
        EXPECT_EQ(state.BattlerPose, 6);
    }
}

TEST(TQorStatusItem, KnockOutStateWritesAgainstTheGeneralDefaults) {
    // Colour and priority differ from the general defaults and so are written; the two bytes
    // are always written.
    const TBytes knockOut{0x02, 0x01, 0x01, 0x03, 0x01, 0x05, 0x04,
                          0x01, 0x64, 0x05, 0x01, 0x01, 0x00};
    // Each chunk is id, length, value: 03 01 05 is colour 5 and 04 01 64 is priority 100. Chunks 2
    // and 5 hold the persistence and restriction bytes, and the final 00 ends the record. State 2
    // has the general colour and priority, so chunks 3 and 4 are missing there.
    EXPECT_EQ(Save(TQorStatusItem(1)), knockOut);
    EXPECT_EQ(Save(TQorStatusItem(2)), (TBytes{0x02, 0x01, 0x00, 0x05, 0x01, 0x00, 0x00}));

    // State 1 stored with the general colour 6 (chunk 3 left out) reads as 5: the format
    // cannot tell the two apart.
    TQorStatusItem state(1);
    Load(state, {0x00});
    EXPECT_EQ(state.Color, 5);
}

TEST(TQorStatusItem, KnockOutStateDropsItsThirdAndFourthMessage) {
    // The source has id 5, so it keeps all five messages and puts them into both the bytes and the
    // JSON. Whatever is lost later is lost by the receiving record.
    TQorStatusItem source(5);
    source.Message1 = "m1";
    source.Message2 = "m2";
    source.Message3 = "m3";
    source.Message4 = "m4";
    source.Message5 = "m5";
    const TBytes bytes = Save(source);
    const nlohmann::json text = RecordToJson(source);
    for (const int32_t id : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "state " << id);
        // State 2 is the control: it takes the same input by the same three routes and must keep
        // m3 and m4.
        const bool knockOut = id == 1;
        TQorStatusItem fromBytes(id);
        Load(fromBytes, bytes);
        TQorStatusItem fromText(id);
        RecordFromJson(fromText, text);
        TQorStatusItem assigned(id);
        assigned.Assign(source);
        for (const TQorStatusItem* state : {&fromBytes, &fromText, &assigned}) {
            EXPECT_EQ(state->Message1, "m1");
            EXPECT_EQ(state->Message2, "m2");
            EXPECT_EQ(state->Message3, knockOut ? "" : "m3");
            EXPECT_EQ(state->Message4, knockOut ? "" : "m4");
            EXPECT_EQ(state->Message5, "m5");
        }
    }
}

TEST(TQorStatusItem, AssignCopiesFieldsAndKeepsTheId) {
    // Through bytes, state 1 would turn colour 6 and priority 50 into 5 and 100.
    TQorStatusItem source(1);
    source.Color = 6;
    source.Priority = 50;
    source.Name = "KO";
    TQorStatusItem copy(1);
    copy.Assign(source);
    EXPECT_EQ(copy.Color, 6);
    EXPECT_EQ(copy.Priority, 50);
    EXPECT_EQ(copy.Name, "KO");

    TQorStatusItem other(4);
    // The fields come over but the id stays 4, so an item can be overwritten without changing its
    // place in a list.
    other.Assign(source);
    EXPECT_EQ(other.Id(), 4);
    EXPECT_EQ(other.Color, 6);

    TQorStatus list;
    list.Fill(2);
    list.ItemById(1).Color = 6;
    // The target list starts empty, so Assign has to create the items as well as copy them.
    TQorStatus copied;
    copied.Assign(list);
    EXPECT_EQ(copied.ItemById(1).Color, 6);
    // State 2 was never changed; its 6 is the general default, whereas the 6 of state 1 had to be
    // copied.
    EXPECT_EQ(copied.ItemById(2).Color, 6);
}

TEST(TQorStatusItem, RoundTripsThroughBytesAndText) {
    // State 1 takes the special path and state 3 the general one. Messages 3 and 4 stay unset
    // below because state 1 would not keep them.
    for (const int32_t id : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "state " << id);
        TQorStatusItem state(id);
        state.Name = "\xb5\xb6"; // 독
        state.Persistence = 0;
        // Neither 5 nor 6, the two colour defaults, so the chunk is written for both ids. Priority
        // 70 likewise avoids 100 and 50.
        state.Color = 2;
        state.Priority = 70;
        state.Restriction = 3;
        state.RateE = 5;
        state.HoldTurns = 2;
        state.ReleaseChance = 40;
        state.DamageReleaseChance = 10;
        state.ParamEffect = 1;
        state.AffectAgility = true;
        state.HitRate = 60;
        state.EvadeAttacks = true;
        state.ReflectSkills = true;
        state.LockEquipment = true;
        state.BattlerPose = 9;
        state.LimitSpiritSkills = true;
        state.SpiritSkillLimit = 5;
        state.HpChangeType = 1;
        state.SpChangeType = 2;
        state.Message1 = "a";
        state.Message5 = "e";
        state.HpChangeRate = 10;
        state.HpChange = -3;
        state.HpFieldSteps = 4;
        state.HpFieldChange = 1;
        state.SpFieldChange = -2;
        const TBytes bytes = Save(state);

        TQorStatusItem loaded(id);
        Load(loaded, bytes);
        EXPECT_EQ(Save(loaded), bytes);
        // Equal bytes cannot reveal a field that Save leaves out on both sides, so two fields are
        // also read directly, one of them negative.
        EXPECT_EQ(loaded.Restriction, 3);
        EXPECT_EQ(loaded.HpChange, -3);

        TQorStatusItem rebuilt(id);
        RecordFromJson(rebuilt, RecordToJson(state));
        EXPECT_EQ(Save(rebuilt), bytes);
    }
}

TEST(TQorStatus, ItemByIdRaisesTheStateMessage) {
    TQorStatus list;
    list.Fill(1);
    EXPECT_TRUE(list.ItemById(1).IsKnockOut());
    try {
        // Ids start at 1, so 0 must throw. If it returns instead, FAIL ends the test; the catch
        // then compares the exact message text.
        list.ItemById(0);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidState);
    }
}

} // namespace
