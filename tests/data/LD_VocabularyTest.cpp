/*
 * Checks the vocabulary record, a large set of captions stored as one string chunk each. The tests
 * pin the exact list of chunk ids, the mapping from ids to fields, and the lookup of shop and inn
 * texts by style. Input for the loads is built by TextChunks, and the results are compared either
 * field by field or as whole byte vectors. Unlike records that skip default values, this one
 * writes its empty strings too, so the list of written ids is the same for a blank record.
 */
#include "data/LD_Vocabulary.h"

#include "data/CatalogJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;

// Saves through the base class, so the same helper works for any catalog record.
TBytes Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

void Load(TCatalogBaseItem& record, const TBytes& bytes) {
    TCatalogReader reader(bytes, "test");
    record.LoadFromStream(reader);
}

// A record of string chunks, in the order given.
TBytes TextChunks(const std::vector<std::pair<int, std::string>>& chunks) {
    TCatalogWriter writer;
    for (const auto& [id, text] : chunks) {
        // The length in front of a counted string doubles as the chunk length, so id plus counted
        // string is already a complete chunk.
        writer.WriteCompressedInteger(id);
        writer.WriteCountedString(text);
    }
    // Id 0 ends the record; the reader needs it to know that no further chunk follows.
    writer.WriteByte(0);
    return writer.TakeBytes();
}

TEST(TQorVocabulary, EveryChunkOfTheTableIsWrittenAlsoWhenEmpty) {
    std::vector<int> expected;
    // Both ends are included, so range(2, 2) adds the single id 2. Ids between the ranges, such as
    // 3 and 40, must not be written at all.
    const auto range = [&](int first, int last) {
        for (int id = first; id <= last; ++id) {
            expected.push_back(id);
        }
    };
    range(2, 2);
    range(4, 39);
    range(41, 51);
    range(54, 64);
    range(67, 77);
    range(80, 89);
    for (int id : {92, 93, 95}) {
        expected.push_back(id);
    }
    range(101, 108);
    for (int id : {110, 112, 114, 115, 117}) {
        expected.push_back(id);
    }
    range(118, 140);
    for (int id : {146, 147, 148, 151, 152, 153}) {
        expected.push_back(id);
    }

    TQorVocabulary vocabulary;
    const TBytes bytes = Save(vocabulary);
    TCatalogReader reader(bytes, "test");
    std::vector<int> ids;
    // Walks the raw bytes without the record's own loader. Ids from 128 up take two bytes (140 is
    // 81 0c), which is why they are read as compressed integers. An empty string has length 0 and
    // no payload, so the next id follows at once; a nonzero length would put the rest of the walk
    // out of step.
    for (int id; (id = reader.ReadCompressedInteger()) != 0;) {
        EXPECT_EQ(reader.ReadCompressedInteger(), 0) << "chunk " << id;
        ids.push_back(id);
    }
    // The zero that stopped the loop must also be the last byte.
    EXPECT_TRUE(reader.AtEnd());
    // Compares order as well as content: the chunks must come out in ascending id order.
    EXPECT_EQ(ids, expected);
}

// Shop texts start at 41 + 13 * style and inn texts at 80 + 5 * style. Chunk 64 is therefore 54 +
// 10, the eleventh and last text of shop 1, and chunk 87 is 85 + 2, the third text of inn 1. The
// cases take the first and last chunk of each block, where a wrong start or step shows first.
TEST(TQorVocabulary, ShopAndInnChunksGoToTheirStyleAndPosition) {
    // The labels t0b, t23 and t68 are the chunk ids in hexadecimal: 11, 35 and 104. Terms begins
    // at chunk 11, so chunk 35 lands at index 24.
    const TBytes bytes = TextChunks({{11, "t0b"},
                                     {35, "t23"},
                                     {41, "s0 greeting"},
                                     {42, "s0 again"},
                                     {51, "s0 sold"},
                                     {54, "s1 greeting"},
                                     {64, "s1 sold"},
                                     {67, "s2 greeting"},
                                     {77, "s2 sold"},
                                     {80, "i0 greeting"},
                                     {84, "i0 cancel"},
                                     {85, "i1 greeting"},
                                     {87, "i1 question"},
                                     {89, "i1 cancel"},
                                     {104, "t68"},
                                     {153, "no"}});
    TQorVocabulary v;
    Load(v, bytes);
    // The field member is a reference into v, so the table reads the loaded strings themselves and
    // v must outlive it.
    const struct {
        const std::string& field;
        const char* text;
    } cases[] = {
        {v.Terms[0], "t0b"},
        {v.Terms[24], "t23"},
        {v.Shops[0].Greeting, "s0 greeting"},
        {v.Shops[0].GreetingAgain, "s0 again"},
        {v.Shops[0].SoldText, "s0 sold"},
        {v.Shops[1].Greeting, "s1 greeting"},
        {v.Shops[1].SoldText, "s1 sold"},
        {v.Shops[2].Greeting, "s2 greeting"},
        {v.Shops[2].SoldText, "s2 sold"},
        {v.Inns[0].Greeting, "i0 greeting"},
        {v.Inns[0].CancelCommand, "i0 cancel"},
        {v.Inns[1].Greeting, "i1 greeting"},
        {v.Inns[1].QuestionText, "i1 question"},
        {v.Inns[1].CancelCommand, "i1 cancel"},
        {v.Term68, "t68"},
        {v.NoText, "no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.field, c.text);
    }
    // Chunk 55 was not supplied, so the second text of shop 1 must be empty; the text of chunk 42
    // belongs to style 0 and must not spill over.
    EXPECT_TRUE(v.Shops[1].GreetingAgain.empty());
}

TEST(TQorVocabulary, StylesOutsideTheTableHaveNoTexts) {
    const TQorVocabulary v;
    // Compares addresses, not contents. All texts of a fresh record are empty, so equal strings
    // would not show which style was returned.
    EXPECT_EQ(v.ShopTexts(0), &v.Shops[0]);
    EXPECT_EQ(v.ShopTexts(2), &v.Shops[2]);
    EXPECT_EQ(v.InnTexts(1), &v.Inns[1]);
    // With three shop styles, 3 is the first index past the end. Inns have two, so their limit is
    // 2. Callers get a null pointer for such a style and have to test for it.
    for (int style : {-1, 3, 100}) {
        SCOPED_TRACE(style);
        EXPECT_EQ(v.ShopTexts(style), nullptr);
    }
    for (int style : {-1, 2}) {
        SCOPED_TRACE(style);
        EXPECT_EQ(v.InnTexts(style), nullptr);
    }
}

TEST(TQorVocabulary, OnlyTheCurrencyChunkLeavesEveryOtherCaptionEmpty) {
    TQorVocabulary v;
    // Old captions are planted in a plain field and in a nested shop entry, since a load must
    // clear both kinds when their chunks are absent.
    v.BattleStartText = "left over";
    v.Shops[2].BuyCommand = "left over";
    Load(v, TextChunks({{95, "G"}}));
    EXPECT_EQ(v.CurrencyText, "G");
    EXPECT_TRUE(v.BattleStartText.empty());
    EXPECT_TRUE(v.Shops[2].BuyCommand.empty());
    EXPECT_TRUE(v.FightCommand.empty());
}

TEST(TQorVocabulary, RichRecordSurvivesBytesAndJson) {
    TQorVocabulary v;
    // Numbers the texts in list order. A text that lands in another field during a load then
    // changes the bytes of the next save, which identical texts would hide.
    int n = 0;
    // Every text distinct, some Korean: 전투 (battle).
    for (std::string* text : {&v.FirstStrikeText,
                              &v.EscapeFailedText,
                              &v.VictoryText,
                              &v.DefeatText,
                              &v.ExpGainedText,
                              &v.GoldGainedPrefix,
                              &v.GoldGainedSuffix,
                              &v.ItemFoundText,
                              &v.LevelUpText,
                              &v.SkillLearnedText,
                              &v.BattleStartText,
                              &v.MissText,
                              &v.PossessedText,
                              &v.EquippedText,
                              &v.CurrencyText,
                              &v.FightCommand,
                              &v.AutoCommand,
                              &v.EscapeCommand,
                              &v.Term68,
                              &v.Term69,
                              &v.ItemCommand,
                              &v.SkillCommand,
                              &v.EquipCommand,
                              &v.SaveCommand,
                              &v.QuitCommand,
                              &v.NewGameCommand,
                              &v.ContinueCommand,
                              &v.TitleQuitCommand,
                              &v.StatusCommand,
                              &v.RowCommand,
                              &v.OrderCommand,
                              &v.WaitOnCommand,
                              &v.WaitOffCommand,
                              &v.LevelText,
                              &v.HpText,
                              &v.SpText,
                              &v.NormalStatusText,
                              &v.ExpText,
                              &v.LevelShortText,
                              &v.HpShortText,
                              &v.SpShortText,
                              &v.SkillCostText,
                              &v.AttackText,
                              &v.DefenseText,
                              &v.SpiritText,
                              &v.AgilityText,
                              &v.WeaponText,
                              &v.ShieldText,
                              &v.ArmorText,
                              &v.HelmetText,
                              &v.AccessoryText,
                              &v.SaveHelpText,
                              &v.LoadHelpText,
                              &v.FileText,
                              &v.QuitQuestionText,
                              &v.YesText,
                              &v.NoText,
                              &v.Shops[0].Greeting,
                              &v.Shops[1].SellPrompt,
                              &v.Shops[2].SoldText,
                              &v.Inns[0].PriceText,
                              &v.Inns[1].StayCommand,
                              &v.Terms[3]}) {
        *text = "\xc0\xfc\xc5\xf5 " + std::to_string(++n);
    }
    const TBytes bytes = Save(v);

    TQorVocabulary fromBytes;
    Load(fromBytes, bytes);
    EXPECT_EQ(Save(fromBytes), bytes);
    // One direct look at a nested field, so the test does not rest on byte equality alone.
    EXPECT_EQ(fromBytes.Inns[1].StayCommand, v.Inns[1].StayCommand);

    TQorVocabulary fromJson;
    const nlohmann::json j = RecordToJson(v);
    // The record keeps the two-byte Korean encoding, c0 fc c5 f5, while the JSON must be UTF-8.
    // The 15 is the place of CurrencyText in the list above, so adding or moving an entry before
    // it changes this number.
    EXPECT_EQ(j["CurrencyText"], "\xec\xa0\x84\xed\x88\xac 15"); // UTF-8 in the JSON
    RecordFromJson(fromJson, j);
    // Matches only if the conversion back from UTF-8 restores the original Korean bytes exactly.
    EXPECT_EQ(Save(fromJson), bytes);
}

} // namespace
