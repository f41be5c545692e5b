/*
 * Checks the system record and the smaller records nested in it: music, sound and test party
 * members. Expected bytes are written as hex text, which Hex turns into the vectors that Save and
 * Load exchange with the records. The tests cover which chunks are written, what absent chunks
 * become, and how indexes outside a block are answered. They end with a filled record sent through
 * bytes, JSON and the copy constructor. Saving a system record directly advances its counter, so
 * the order and the route of saves matter.
 */
#include "data/LD_System.h"

#include "data/CatalogJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// The parameter is the base type, so saving a TQorSystem through this helper leaves SaveCount as
// it is. The byte comparisons below depend on that: a counter that moved with each save would make
// two saves of one record differ.
TBytes Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

void Load(TCatalogBaseItem& record, const TBytes& bytes) {
    TCatalogReader reader(bytes, "test");
    record.LoadFromStream(reader);
}

// Hex digits with optional spaces between bytes.
TBytes Hex(std::string text) {
    // With the spaces gone, pieces such as kOffHex can be joined with or without a separator.
    std::erase(text, ' ');
    return HexToBytes(text);
}

// "(OFF)" as a counted string.
const std::string kOffHex = "05 28 4f 46 46 29";

TEST(TQorMusic, WritesTheNameAlwaysAndOtherFieldsWhenNotDefault) {
    TQorMusic music;
    // Every other field is at its default here, so just the name chunk and the closing zero
    // remain.
    EXPECT_EQ(Save(music), Hex("01" + kOffHex + "00"));

    music.Name = "Battle1";
    music.FadeIn = 1000;
    music.Volume = 80;
    music.Tempo = 120;
    music.Balance = 30;
    // Integers are stored in groups of seven bits, highest first, with the top bit set on all but
    // the last byte. 1000 is 7 * 128 + 104, hence 87 68 and a length of 2. The values 80, 120 and
    // 30 fit in one byte each.
    const TBytes expected =
        Hex("01 07 42 61 74 74 6c 65 31  02 02 87 68  03 01 50  04 01 78  05 01 1e  00");
    EXPECT_EQ(Save(music), expected);

    TQorMusic loaded;
    Load(loaded, expected);
    EXPECT_TRUE(loaded.SameAs(music));
}

TEST(TQorSound, HasNoFadeInChunk) {
    // Chunk 2 is not a sound field: kept as unknown, not read as a fade-in.
    TQorSound sound;
    Load(sound, Hex("01 03 61 62 63  02 01 05  03 01 50  00"));
    EXPECT_EQ(sound.Name, "abc");
    EXPECT_EQ(sound.Volume, 80);
    // Tempo and balance have no chunk in the input, so 100 and 50 are the defaults.
    EXPECT_EQ(sound.Tempo, 100);
    EXPECT_EQ(sound.Balance, 50);
    // ASSERT stops the test here if the list is empty, before the next line indexes it.
    ASSERT_EQ(sound.UnknownChunks().size(), 1u);
    EXPECT_EQ(sound.UnknownChunks()[0].Id, 2);
}

TEST(TQorMusic, AssignCopiesOnlyFromTheSameClassAndSameAsComparesEveryField) {
    TQorMusic source;
    source.Name = "Town";
    source.FadeIn = 3;
    TQorMusic target;
    target.Assign(source);
    EXPECT_TRUE(target.SameAs(source));

    TQorSound sound;
    sound.Name = "Cursor";
    // Assigning a record of another class changes nothing and raises no error, so the name from
    // the earlier Assign must still be there.
    target.Assign(sound);
    EXPECT_EQ(target.Name, "Town");

    TQorSound other;
    other.Assign(source); // a music is not a sound
    EXPECT_EQ(other.Name, kSoundOff);

    // Each case changes one field of a fresh copy, so a field that SameAs forgot to compare shows
    // up under its own name. The first case differs in letter case alone, which must count as a
    // difference.
    const struct {
        const char* what;
        void (*change)(TQorMusic&);
    } cases[] = {
        {"name", [](TQorMusic& m) { m.Name = "town"; }},
        {"fade-in", [](TQorMusic& m) { m.FadeIn = 4; }},
        {"volume", [](TQorMusic& m) { m.Volume = 99; }},
        {"tempo", [](TQorMusic& m) { m.Tempo = 101; }},
        {"balance", [](TQorMusic& m) { m.Balance = 49; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TQorMusic changed = source;
        c.change(changed);
        EXPECT_FALSE(changed.SameAs(source));
    }
}

TEST(TQorTestPlayerItem, EquipmentTakesTheLowHalfOfEachChunk) {
    // Chunk 11 holds 196613: item 5 below, the shield's 3 above; the shield comes from chunk 12.
    const TBytes bytes = Hex("01 01 04  02 01 0a  0b 03 8c 80 05  0c 01 07  0f 01 09  00");
    TQorTestPlayerItem member(1);
    Load(member, bytes);
    EXPECT_EQ(member.ActorId, 4);
    EXPECT_EQ(member.Level, 10);
    const int32_t expected[] = {5, 7, 0, 0, 9};
    // The loop runs one step past both ends, because EquipmentAt answers 0 for a slot that does
    // not exist.
    for (int slot = -1; slot <= 5; ++slot) {
        SCOPED_TRACE(slot);
        const int32_t want = slot >= 0 && slot < 5 ? expected[slot] : 0;
        EXPECT_EQ(member.EquipmentAt(slot), want);
    }
    // Unchanged, the stored values come back as they were.
    EXPECT_EQ(Save(member), bytes);

    // A changed slot is written as its id alone.
    member.Equipment[0] = 6;
    EXPECT_EQ(Save(member), Hex("01 01 04  02 01 0a  0b 01 06  0c 01 07  0f 01 09  00"));
}

TEST(TQorSystem, DefaultRecordMatchesTheChunkTable) {
    // 08 is the payload length of a nested record holding just its name: one byte of chunk id, six
    // of counted string and one closing zero.
    std::string music = "08 01" + kOffHex + "00";
    // Both chunks are blocks with a single 16-bit entry, low byte first: party actor 1 and menu
    // command 0.
    std::string hex = "16 02 01 00  1b 02 00 00";
    for (int id = 0x1f; id <= 0x26; ++id) {
        char idHex[4];
        std::snprintf(idHex, sizeof idHex, "%02x", id);
        hex += std::string(" ") + idHex + music;
    }
    // Ids 27 and 28 (hex) are left out between the two runs, so the loops cannot be merged into
    // one.
    for (int id = 0x29; id <= 0x34; ++id) {
        char idHex[4];
        std::snprintf(idHex, sizeof idHex, "%02x", id);
        hex += std::string(" ") + idHex + music;
    }
    hex += " 3d 01 00  3e 01 00  3f 01 00  40 01 00  41 01 00  42 01 00";
    hex += " 52 01 01  55 01 00  00";
    TQorSystem system;
    EXPECT_EQ(Save(system), Hex(hex));
}

TEST(TQorSystem, MissingChunksGiveTheDefaults) {
    TQorSystem system;
    // The record is filled with other values first, so the checks prove that loading resets fields
    // and does not merge into what was there.
    system.PartyActors = {7, 8};
    system.PartyCount = 2;
    system.Reserved0A = 5;
    Load(system, Hex("00"));
    EXPECT_EQ(system.Reserved0A, 2000);
    EXPECT_EQ(system.PartyCount, 1);
    EXPECT_EQ(system.PartyActorAt(0), 1);
    EXPECT_EQ(system.MenuCommandCount, 1);
    EXPECT_EQ(system.MenuCommandAt(0), 0);
    EXPECT_EQ(system.Reserved51, 1);
    EXPECT_EQ(system.Reserved52, 1);
    EXPECT_EQ(system.Reserved5E, 1);
    EXPECT_EQ(system.TitleMusic.Name, kSoundOff);
    EXPECT_EQ(system.ItemSound.Name, kSoundOff);
    EXPECT_EQ(system.TestPlayers.Count(), 0);
    EXPECT_STREQ(system.FontFace(), kFontGulimChe);
}

TEST(TQorSystem, PartyAndMenuEntriesOutsideTheCountAreZero) {
    TQorSystem system;
    system.PartyCount = 3;
    system.PartyActors = {4, 5, 6};
    // The two limits are tested apart. The party count matches its block, so index 3 fails on
    // both; the menu count claims 4 entries while the block holds 2, so index 2 passes the count
    // and must still give 0.
    system.MenuCommandCount = 4; // a damaged file: more than the block holds
    system.MenuCommands = {1, 2};
    const struct {
        int index;
        int32_t party;
        int32_t menu;
    } cases[] = {{-1, 0, 0}, {0, 4, 1}, {1, 5, 2}, {2, 6, 0}, {3, 0, 0}, {4, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(system.PartyActorAt(c.index), c.party);
        EXPECT_EQ(system.MenuCommandAt(c.index), c.menu);
    }
    system.PartyCount = 1; // the count wins over a longer block
    EXPECT_EQ(system.PartyActorAt(1), 0);
}

TEST(TQorSystem, SaveToStreamCountsARevisionFirst) {
    TQorSystem system;
    system.SaveCount = 4;
    TCatalogWriter writer;
    // Called on the derived class, this raises the counter before writing, so the stored value is
    // already 5 and the loaded copy agrees with the record in memory.
    system.SaveToStream(writer);
    EXPECT_EQ(system.SaveCount, 5);
    TQorSystem loaded;
    Load(loaded, writer.Bytes());
    EXPECT_EQ(loaded.SaveCount, 5);
    // Through the base class (a nested record, a rebuild) the counter is left alone.
    EXPECT_EQ(Save(system), Save(loaded));
}

// Gives the round trip something to lose: the values avoid the defaults checked above, such as
// 2000 for Reserved0A and 1 for Reserved51, because a field left at its default may produce no
// chunk.
void FillSystem(TQorSystem& s) {
    s.Reserved0A = 0; // a value below the default is written too
    s.BoatCharSet = "Vehicle";
    s.ShipCharSet = "\xb9\xe8"; // 배
    s.AirshipCharSet = "Air";
    s.BoatCharIndex = 1;
    s.ShipCharIndex = 2;
    s.AirshipCharIndex = 3;
    s.TitleName = "Title";
    s.GameOverName = "Over";
    s.SystemName = "System";
    s.System2Name = "System2";
    s.PartyCount = 3;
    // 700 does not fit in one byte, so the entries must keep their full 16 bits.
    s.PartyActors = {3, 1, 700};
    s.MenuCommandCount = 8;
    s.MenuCommands = {1, 2, 3, 4, 5, 6, 7, 8};
    s.TitleMusic.Name = "Opening";
    s.TitleMusic.FadeIn = 2000;
    s.GameOverMusic.Tempo = 50;
    s.CursorSound.Name = "Cursor1";
    s.ItemSound.Balance = 0;
    s.TeleportEraseTransition = 1;
    s.TeleportShowTransition = 2;
    s.BattleStartEraseTransition = 3;
    s.BattleStartShowTransition = 4;
    s.BattleEndEraseTransition = 5;
    s.BattleEndShowTransition = 6;
    s.WindowTiled = 1;
    s.FontChoice = 1;
    s.Reserved51 = 0;
    s.Reserved52 = 0;
    s.TestBackdrop = "Grass";
    auto& member = s.TestPlayers.FindOrAdd(1);
    member.ActorId = 2;
    member.Level = 50;
    member.Equipment = {10, 11, 12, 13, 14};
    // Ids 1 and 3 leave a gap, so the list has to store the ids themselves; numbering by position
    // would turn 3 into 2.
    s.TestPlayers.FindOrAdd(3).Level = 7;
    s.SaveCount = 12;
    s.Reserved5E = 0;
    s.Reserved5F = 1;
    s.Reserved60 = 1;
    s.EquipByClass = 1;
    s.Reserved62 = 1;
    s.ShowFrame = 1;
    s.FrameName = "Frame";
    s.MirrorBattleAnimations = true;
}

TEST(TQorSystem, RichRecordSurvivesBytesAndJson) {
    TQorSystem system;
    FillSystem(system);
    // The reference bytes for all three routes. The helper saves through the base class, so
    // SaveCount stays 12 throughout.
    const TBytes bytes = Save(system);

    TQorSystem fromBytes;
    Load(fromBytes, bytes);
    EXPECT_EQ(Save(fromBytes), bytes);
    EXPECT_STREQ(fromBytes.FontFace(), kFontGungSeoChe);
    EXPECT_EQ(fromBytes.TestPlayers.ItemById(1).EquipmentAt(4), 14);

    TQorSystem fromJson;
    RecordFromJson(fromJson, RecordToJson(system));
    EXPECT_EQ(Save(fromJson), bytes);

    // The copy must bring the nested music, sounds and test players with it, or its bytes would be
    // shorter or different.
    TQorSystem copy(system);
    EXPECT_EQ(Save(copy), bytes);
}

} // namespace
