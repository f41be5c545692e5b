/*
 * Tests animation sets that hold a list of poses and a list of weapons, by loading hand-written
 * bytes and comparing what is saved. A set without those chunks gets 32 default entries in each
 * list, while a stored list, even an empty one, replaces them whole. Pose and Weapon look up by
 * index from 0, although the entries carry ids from 1, and each raises its own message when the
 * index is out of range.
 */
#include "data/LD_BattleMyCharacter.h"

#include "data/CatalogJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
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

TEST(TQorAnimation2Item, WithoutPosesHasThirtyTwoNamedDefaults) {
    const char* const names[] = {
        "\xb1\xe2\xba\xbb\xb5\xbf\xc0\xdb\x28\xb4\xeb\xb1\xe2\x29", // 기본동작(대기)
        "\xbf\xc0\xb8\xa5\xbc\xd5\x20\xb0\xf8\xb0\xdd",             // 오른손 공격
        "\xbf\xde\xbc\xd5\x20\xb0\xf8\xb0\xdd",                     // 왼손 공격
        "\xc6\xaf\xbc\xf6\x20\xb1\xe2\xb4\xc9",                     // 특수 기능
        "\xbb\xe7\xb8\xc1",                                         // 사망
        "\xb5\xa5\xb9\xcc\xc1\xf6",                                 // 데미지
        "\xbb\xf3\xc5\xc2\x20\xc0\xcc\xbb\xf3",                     // 상태 이상
        "\xb9\xe6\xbe\xee",                                         // 방어
        "\xb0\xc8\xb1\xe2\x28\xc1\xc2\x29",                         // 걷기(좌)
        "\xb0\xc8\xb1\xe2\x28\xbf\xec\x29",                         // 걷기(우)
        "\xbd\xc2\xb8\xae",                                         // 승리
        "\xbe\xc6\xc0\xcc\xc5\xdb",                                 // 아이템
    };
    TQorAnimation2Item set(1);
    // Two poses beforehand make sure the load rebuilds the list: leftovers would show up as a
    // count of 2.
    set.Poses.Fill(2);
    Load(set, {0x02, 0x01, 0x05, 0x00}); // Speed 5, no chunk 10 or 11
    EXPECT_EQ(set.Speed, 5);
    ASSERT_EQ(set.Poses.Count(), 32);
    ASSERT_EQ(set.Weapons.Count(), 32);
    // Index n maps to id n + 1, and just the first 12 poses have names; from n = 12 to 31 an empty
    // one is expected.
    for (int n = 0; n < 32; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(set.Pose(n).Id(), n + 1);
        EXPECT_EQ(set.Pose(n).Name, n < 12 ? names[n] : "");
        EXPECT_EQ(set.Pose(n).AnimationId, 1);
        EXPECT_EQ(set.Weapon(n).Id(), n + 1);
    }
    EXPECT_EQ(set.Pose(4).Name, "\xbb\xe7\xb8\xc1"); // 사망
}

TEST(TQorAnimation2Item, StoredPosesReplaceTheDefaults) {
    // Chunk 10: two poses, the second with a file and row; chunk 0B: an empty list.
    const TBytes bytes{0x0A, 0x0B, 0x02, 0x01, 0x00, 0x02, 0x02, 0x01, 0x61,
                       0x03, 0x01, 0x04, 0x00, 0x0B, 0x01, 0x00, 0x00};
    TQorAnimation2Item set(1);
    Load(set, bytes);
    ASSERT_EQ(set.Poses.Count(), 2);
    // A stored pose with no name chunk stays unnamed and does not fall back to the default name
    // for its place.
    EXPECT_EQ(set.Pose(0).Name, "");
    EXPECT_EQ(set.Pose(1).FileName, "a");
    EXPECT_EQ(set.Pose(1).Index, 4);
    EXPECT_EQ(set.Weapons.Count(), 0);
    try {
        set.Pose(2);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidBattleMyCharacter);
    }
    try {
        set.Weapon(0);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kMsgInvalidCbaWeapon);
    }
    EXPECT_EQ(Save(set), bytes);
}

TEST(TQorBattleMyCharacterItem, WriterForm) {
    TQorBattleMyCharacterItem pose(1);
    EXPECT_EQ(Save(pose), TBytes{0x00});
    pose.AnimationType = 1;
    // AnimationId defaults to 1, so 0 is a real change and has to be written; if left out, it
    // would read back as 1.
    pose.AnimationId = 0;
    EXPECT_EQ(Save(pose), (TBytes{0x04, 0x01, 0x01, 0x05, 0x01, 0x00, 0x00}));
}

TEST(TQorAnimation2Item, RoundTripsThroughBytesAndJson) {
    TQorAnimation2Item set(3);
    set.Name = "\xbf\xeb\xbb\xe7"; // 용사
    set.Speed = 8;
    set.Pose(0).FileName = "hero";
    set.Pose(0).Index = 2;
    set.Pose(3).AnimationType = 1;
    set.Pose(3).AnimationId = 14;
    set.Pose(31).Name = "extra";
    set.Weapon(0).Name = "sword";
    set.Weapon(0).FileName = "weapons";
    set.Weapon(0).Index = 5;
    // With 31 weapons the check after loading proves that the stored list wins over the default
    // 32.
    set.Weapons.Remove(32);
    const TBytes bytes = Save(set);

    TQorAnimation2Item loaded(3);
    Load(loaded, bytes);
    EXPECT_EQ(loaded.Weapons.Count(), 31);
    EXPECT_EQ(loaded.Pose(3).AnimationId, 14);
    EXPECT_EQ(Save(loaded), bytes);

    TQorAnimation2Item fromJson(3);
    RecordFromJson(fromJson, RecordToJson(loaded));
    EXPECT_EQ(Save(fromJson), bytes);
}

TEST(TQorAnimation2, LookupsRaiseTheAnimationMessage) {
    TQorAnimation2 list;
    list.Fill(1);
    EXPECT_EQ(list.ItemById(1).Speed, 20);
    EXPECT_EQ(list.ItemAtChecked(0).Id(), 1);
    // The plus sign turns each lambda into a plain function pointer; the two lambdas have
    // different types and could not share one list otherwise.
    for (auto lookup : {+[](TQorAnimation2& l) { l.ItemAtChecked(1); },
                        +[](TQorAnimation2& l) { l.ItemById(2); }}) {
        try {
            lookup(list);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kMsgInvalidAnimation);
        }
    }
}

} // namespace
