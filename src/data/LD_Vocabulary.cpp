/*
 * Presents the game's wording as a flat run of numbered string chunks, one d.String call per text,
 * in rising chunk order. Single texts are listed by hand, while terms, shops and inns are
 * flattened by loops. In the shop and inn loops a style picks the first chunk, and one position
 * picks the chunk offset, the name and the field, so the three tables must agree in order.
 * ShopTexts and InnTexts then hand out the same structs that Describe binds.
 */
#include "data/LD_Vocabulary.h"

namespace {

// Entry k belongs to chunk 0x0B + k, and the name ends in that number in hex: entry 9 is Term14,
// chunk 0x14. A missing entry would still compile and leave a null name at the end.
constexpr const char* kTermNames[TQorVocabulary::kTermCount] = {
    "Term0B", "Term0C", "Term0D", "Term0E", "Term0F", "Term10", "Term11", "Term12", "Term13",
    "Term14", "Term15", "Term16", "Term17", "Term18", "Term19", "Term1A", "Term1B", "Term1C",
    "Term1D", "Term1E", "Term1F", "Term20", "Term21", "Term22", "Term23"};

constexpr int kShopTexts = 11;
constexpr int kInnTexts = 5;
// Shop styles take chunks 41 to 51, 54 to 64 and 67 to 77. The numbers are part of the stored
// format, so they must not move.
constexpr int kShopFirstChunk[TQorVocabulary::kShopStyles] = {41, 54, 67};
// The two inn blocks touch, 80 to 84 and 85 to 89, so a sixth inn text would collide with the next
// style's greeting.
constexpr int kInnFirstChunk[TQorVocabulary::kInnStyles] = {80, 85};

// Columns follow the order of the fields in ShopField.
constexpr const char* kShopNames[TQorVocabulary::kShopStyles][kShopTexts] = {
    {"Shops[0].Greeting", "Shops[0].GreetingAgain", "Shops[0].BuyCommand", "Shops[0].SellCommand",
     "Shops[0].LeaveCommand", "Shops[0].BuyPrompt", "Shops[0].BuyNumberPrompt",
     "Shops[0].BoughtText", "Shops[0].SellPrompt", "Shops[0].SellNumberPrompt",
     "Shops[0].SoldText"},
    {"Shops[1].Greeting", "Shops[1].GreetingAgain", "Shops[1].BuyCommand", "Shops[1].SellCommand",
     "Shops[1].LeaveCommand", "Shops[1].BuyPrompt", "Shops[1].BuyNumberPrompt",
     "Shops[1].BoughtText", "Shops[1].SellPrompt", "Shops[1].SellNumberPrompt",
     "Shops[1].SoldText"},
    {"Shops[2].Greeting", "Shops[2].GreetingAgain", "Shops[2].BuyCommand", "Shops[2].SellCommand",
     "Shops[2].LeaveCommand", "Shops[2].BuyPrompt", "Shops[2].BuyNumberPrompt",
     "Shops[2].BoughtText", "Shops[2].SellPrompt", "Shops[2].SellNumberPrompt",
     "Shops[2].SoldText"}};
constexpr const char* kInnNames[TQorVocabulary::kInnStyles][kInnTexts] = {
    {"Inns[0].Greeting", "Inns[0].PriceText", "Inns[0].QuestionText", "Inns[0].StayCommand",
     "Inns[0].CancelCommand"},
    {"Inns[1].Greeting", "Inns[1].PriceText", "Inns[1].QuestionText", "Inns[1].StayCommand",
     "Inns[1].CancelCommand"}};

// Turns a position into a field of the given shop. The order here decides which chunk fills which
// text, so swapping two entries would exchange their stored contents. Position is not checked and
// must be in 0..kShopTexts-1.
std::string* ShopField(TQorVocabularyShop& shop, int position) {
    std::string* fields[kShopTexts] = {
        &shop.Greeting,     &shop.GreetingAgain,    &shop.BuyCommand,      &shop.SellCommand,
        &shop.LeaveCommand, &shop.BuyPrompt,        &shop.BuyNumberPrompt, &shop.BoughtText,
        &shop.SellPrompt,   &shop.SellNumberPrompt, &shop.SoldText};
    return fields[position];
}

// Same scheme as ShopField, with positions 0..kInnTexts-1.
std::string* InnField(TQorVocabularyInn& inn, int position) {
    std::string* fields[kInnTexts] = {&inn.Greeting, &inn.PriceText, &inn.QuestionText,
                                      &inn.StayCommand, &inn.CancelCommand};
    return fields[position];
}

} // namespace

void TQorVocabulary::Describe(TCatalogDescriber& d) {
    // Fixes the last argument to false for every text, so a change here affects them all.
    auto text = [&d](int id, const char* name, std::string& field) {
        d.String(id, name, field, false);
    };
    text(2, "FirstStrikeText", FirstStrikeText);
    text(4, "EscapeFailedText", EscapeFailedText);
    text(5, "VictoryText", VictoryText);
    text(6, "DefeatText", DefeatText);
    text(7, "ExpGainedText", ExpGainedText);
    text(8, "GoldGainedPrefix", GoldGainedPrefix);
    text(9, "GoldGainedSuffix", GoldGainedSuffix);
    text(10, "ItemFoundText", ItemFoundText);
    // The last term, k = 24, lands on 0x0B + 24 = 35, right before LevelUpText at 36.
    for (int k = 0; k < kTermCount; ++k) {
        text(0x0B + k, kTermNames[k], Terms[static_cast<size_t>(k)]);
    }
    text(36, "LevelUpText", LevelUpText);
    text(37, "SkillLearnedText", SkillLearnedText);
    text(38, "BattleStartText", BattleStartText);
    text(39, "MissText", MissText);
    for (int style = 0; style < kShopStyles; ++style) {
        for (int k = 0; k < kShopTexts; ++k) {
            // For style 1 and k = 7 this binds chunk 54 + 7 = 61 to Shops[1].BoughtText.
            text(kShopFirstChunk[style] + k, kShopNames[style][k],
                 *ShopField(Shops[static_cast<size_t>(style)], k));
        }
    }
    for (int style = 0; style < kInnStyles; ++style) {
        for (int k = 0; k < kInnTexts; ++k) {
            // For style 1 and k = 4 this binds chunk 85 + 4 = 89 to Inns[1].CancelCommand.
            text(kInnFirstChunk[style] + k, kInnNames[style][k],
                 *InnField(Inns[static_cast<size_t>(style)], k));
        }
    }
    // From here on the numbers have gaps, such as 94 and 109, so each is written out.
    text(92, "PossessedText", PossessedText);
    text(93, "EquippedText", EquippedText);
    text(95, "CurrencyText", CurrencyText);
    text(101, "FightCommand", FightCommand);
    text(102, "AutoCommand", AutoCommand);
    text(103, "EscapeCommand", EscapeCommand);
    // These two are named by their chunk in hex, like the entries of Terms: 104 is 0x68.
    text(104, "Term68", Term68);
    text(105, "Term69", Term69);
    text(106, "ItemCommand", ItemCommand);
    text(107, "SkillCommand", SkillCommand);
    text(108, "EquipCommand", EquipCommand);
    text(110, "SaveCommand", SaveCommand);
    text(112, "QuitCommand", QuitCommand);
    text(114, "NewGameCommand", NewGameCommand);
    text(115, "ContinueCommand", ContinueCommand);
    text(117, "TitleQuitCommand", TitleQuitCommand);
    text(118, "StatusCommand", StatusCommand);
    text(119, "RowCommand", RowCommand);
    text(120, "OrderCommand", OrderCommand);
    text(121, "WaitOnCommand", WaitOnCommand);
    text(122, "WaitOffCommand", WaitOffCommand);
    text(123, "LevelText", LevelText);
    text(124, "HpText", HpText);
    text(125, "SpText", SpText);
    text(126, "NormalStatusText", NormalStatusText);
    text(127, "ExpText", ExpText);
    text(128, "LevelShortText", LevelShortText);
    text(129, "HpShortText", HpShortText);
    text(130, "SpShortText", SpShortText);
    text(131, "SkillCostText", SkillCostText);
    text(132, "AttackText", AttackText);
    text(133, "DefenseText", DefenseText);
    text(134, "SpiritText", SpiritText);
    text(135, "AgilityText", AgilityText);
    text(136, "WeaponText", WeaponText);
    text(137, "ShieldText", ShieldText);
    text(138, "ArmorText", ArmorText);
    text(139, "HelmetText", HelmetText);
    text(140, "AccessoryText", AccessoryText);
    text(146, "SaveHelpText", SaveHelpText);
    text(147, "LoadHelpText", LoadHelpText);
    text(148, "FileText", FileText);
    text(151, "QuitQuestionText", QuitQuestionText);
    text(152, "YesText", YesText);
    text(153, "NoText", NoText);
}

const TQorVocabularyShop* TQorVocabulary::ShopTexts(int style) const {
    // The test comes before the cast, because a negative style would turn into a huge index. The
    // pointer refers into this object and lives no longer than it.
    if (style < 0 || style >= kShopStyles) {
        return nullptr;
    }
    return &Shops[static_cast<size_t>(style)];
}

const TQorVocabularyInn* TQorVocabulary::InnTexts(int style) const {
    if (style < 0 || style >= kInnStyles) {
        return nullptr;
    }
    return &Inns[static_cast<size_t>(style)];
}
