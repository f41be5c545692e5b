/*
 * Tests the terrain record: the defaults it takes when chunks are absent, the bytes it is read
 * from and written to, and the message its table raises for an unknown id. The first two tests
 * work from bytes written out by hand, so reader and writer are each held to a fixed form. The
 * round trip then compares only saved bytes, which covers many fields at once through both the
 * binary and the JSON path.
 */
#include "data/LD_Ground.h"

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

TEST(TQorGroundItem, DefaultsAndTheirStoredForm) {
    TQorGroundItem ground(1);
    // Both fields start away from their defaults, so the empty record below has to reset them.
    ground.AirshipPass = false;
    ground.GridTop = 0;
    Load(ground, {0x00});
    EXPECT_EQ(ground.EncounterRate, 100);
    EXPECT_FALSE(ground.BoatPass);
    EXPECT_TRUE(ground.AirshipPass);
    EXPECT_TRUE(ground.AirshipLand);
    EXPECT_EQ(ground.StepSound.Name, "(OFF)");
    EXPECT_EQ(ground.SpecialChance1, 15);
    EXPECT_EQ(ground.SpecialChance4, 5);
    EXPECT_EQ(ground.GridTop, 120);
    EXPECT_EQ(ground.GridElongation, 392);
    EXPECT_EQ(ground.GridInclination, 16000);

    // The bush depth and the step sound are always written; the sound's name too.
    const TBytes untouched{0x0B, 0x01, 0x00, 0x0F, 0x08, 0x01, 0x05,
                           '(',  'O',  'F',  'F',  ')',  0x00, 0x00};
    EXPECT_EQ(Save(TQorGroundItem(1)), untouched);
}

TEST(TQorGroundItem, ReadsTheStoredChunks) {
    // The chunks stand in the order the writer uses and hold only values that differ from the
    // defaults, apart from those always written; otherwise the byte comparison at the end could
    // not hold.
    const TBytes stored{0x02, 0x01, 0x03,                         // Damage 3
                        0x07, 0x01, 0x00,                         // AirshipPass false
                        0x0B, 0x01, 0x02,                         // BushDepth 2
                        0x0F, 0x0A, 0x01, 0x04, 0x73, 0x74, 0x65, // StepSound: name "step",
                        0x70, 0x03, 0x01, 0x50, 0x00,             // volume 80
                        0x10, 0x01, 0x01,                         // StepSoundOnDamage
                        0x18, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7E, // FrontSpeedX -2
                        0x28, 0x01, 0x05,                         // SpecialFlags 1 and 3
                        0x30, 0x02, 0x81, 0x00,                   // GridInclination 128
                        0x00};
    TQorGroundItem ground(2);
    Load(ground, stored);
    EXPECT_EQ(ground.Damage, 3);
    EXPECT_FALSE(ground.AirshipPass);
    EXPECT_TRUE(ground.AirshipLand);
    EXPECT_EQ(ground.BushDepth, 2);
    EXPECT_EQ(ground.StepSound.Name, "step");
    EXPECT_EQ(ground.StepSound.Volume, 80);
    // The stored sound has no tempo chunk, so this is the default of the nested record.
    EXPECT_EQ(ground.StepSound.Tempo, 100);
    EXPECT_TRUE(ground.StepSoundOnDamage);
    EXPECT_EQ(ground.FrontSpeedX, -2);
    // The flag byte 0x05 has the bits of value 1 and 4 set, so the first and third flags are on
    // and the second is off.
    EXPECT_EQ(ground.SpecialFlags & TQorGroundItem::kSpecial3, TQorGroundItem::kSpecial3);
    EXPECT_EQ(ground.SpecialFlags & TQorGroundItem::kSpecial2, 0);
    // 128 is the smallest number that needs two bytes: 0x81 0x00.
    EXPECT_EQ(ground.GridInclination, 128);
    EXPECT_EQ(Save(ground), stored);
}

TEST(TQorGroundItem, RoundTripsThroughBytesAndText) {
    TQorGroundItem ground(5);
    ground.Name = "\xbd\xa3"; // one CP949 character
    ground.Damage = 10;
    // Zero has to be written here because an absent chunk reads as 100; the same holds for
    // GridElongation below, whose default is 392.
    ground.EncounterRate = 0;
    ground.BackdropName = "Grass";
    ground.BoatPass = true;
    ground.ShipPass = true;
    ground.AirshipPass = false;
    ground.AirshipLand = false;
    ground.BushDepth = 3;
    ground.StepSound.Name = "Splash";
    ground.StepSound.Balance = 20;
    ground.BackgroundType = 1;
    ground.FrontFrameName = "Sky";
    ground.FrontScrollX = true;
    ground.FrontSpeedY = 4;
    ground.BackFrameEnabled = true;
    ground.BackFrameName = "Hills";
    ground.BackScrollY = true;
    ground.BackSpeedX = -3;
    ground.SpecialFlags = 0x0F;
    ground.SpecialChance2 = 0;
    ground.Reserved2D = 1;
    ground.GridTop = 100;
    ground.GridElongation = 0;
    const TBytes bytes = Save(ground);

    TQorGroundItem loaded(5);
    Load(loaded, bytes);
    EXPECT_EQ(Save(loaded), bytes);
    EXPECT_EQ(loaded.StepSound.Balance, 20);

    TQorGroundItem rebuilt(5);
    RecordFromJson(rebuilt, RecordToJson(ground));
    EXPECT_EQ(Save(rebuilt), bytes);
}

TEST(TQorGround, ItemByIdRaisesTheTerrainMessage) {
    TQorGround list;
    list.Fill(1);
    try {
        // A negative id must end in the same table error as an id that is too large, not in an
        // access before the first item.
        list.ItemById(-1);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidTerrain);
    }
}

} // namespace
