/*
 * Checks the attribute record: the rate chosen for a rank, the exact stored bytes, the JSON form
 * and the error for an unknown id. Save and Load wrap a writer and a reader, so a test can compare
 * a record with bytes in memory. The list class is needed only for the id lookup.
 */
#include "data/LD_Attrib.h"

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

TEST(TQorAttribItem, RateForGivesTheRankRateAndZeroOutsideTheRanks) {
    TQorAttribItem attrib(1);
    attrib.RateA = 310;
    attrib.RateB = 210;
    attrib.RateC = 110;
    attrib.RateD = 60;
    attrib.RateE = 10;
    // Ranks run from 0 for RateA to 4 for RateE; -1 and 5 sit just outside and must give 0 rather
    // than an error.
    const struct {
        int rank;
        int32_t rate;
    } cases[] = {{-1, 0}, {0, 310}, {1, 210}, {2, 110}, {3, 60}, {4, 10}, {5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rank " << c.rank);
        EXPECT_EQ(attrib.RateFor(c.rank), c.rate);
    }
}

TEST(TQorAttribItem, ReadsAndWritesTheStoredChunks) {
    // Name "Ice", magical, rank A 250, rank E -10; ranks B to D at their defaults.
    const TBytes stored{0x01, 0x03, 'I',  'c',  'e',  0x02, 0x01, 0x01, 0x0B, 0x02,
                        0x81, 0x7A, 0x0F, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x76, 0x00};
    TQorAttribItem attrib(1);
    Load(attrib, stored);
    EXPECT_EQ(attrib.Name, "Ice");
    EXPECT_EQ(attrib.AttribType, 1);
    EXPECT_EQ(attrib.RateA, 250);
    EXPECT_EQ(attrib.RateB, 200);
    EXPECT_EQ(attrib.RateC, 100);
    EXPECT_EQ(attrib.RateD, 50);
    EXPECT_EQ(attrib.RateE, -10);
    EXPECT_EQ(Save(attrib), stored);

    // An untouched attribute still writes its type byte, which is always written.
    EXPECT_EQ(Save(TQorAttribItem(2)), (TBytes{0x02, 0x01, 0x00, 0x00}));
}

TEST(TQorAttribItem, SurvivesTheTextForm) {
    TQorAttribItem attrib(3);
    // These bytes are not valid UTF-8, so the name must be converted for JSON and back without
    // loss.
    attrib.Name = "\xbf\xb0"; // two CP949 bytes
    attrib.AttribType = 1;
    attrib.RateC = 90;
    const TBytes bytes = Save(attrib);
    TQorAttribItem rebuilt(3);
    RecordFromJson(rebuilt, RecordToJson(attrib));
    EXPECT_EQ(Save(rebuilt), bytes);
    EXPECT_EQ(rebuilt.Name, attrib.Name);
}

TEST(TQorAttrib, ItemByIdRaisesTheAttributeMessage) {
    TQorAttrib list;
    list.Fill(2);
    EXPECT_EQ(list.ItemById(2).Id(), 2);
    try {
        list.ItemById(3);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidAttribute);
    }
}

} // namespace
