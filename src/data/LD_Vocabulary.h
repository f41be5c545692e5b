#pragma once

#include "data/Catalog.h"

#include <array>
#include <string>

// The texts of one shop message style, in chunk order.
struct TQorVocabularyShop {
    std::string Greeting;
    std::string GreetingAgain; // whenever the shop returns to its commands
    std::string BuyCommand;
    std::string SellCommand;
    std::string LeaveCommand;
    std::string BuyPrompt;
    std::string BuyNumberPrompt;
    std::string BoughtText;
    std::string SellPrompt;
    std::string SellNumberPrompt;
    std::string SoldText;
};

// The texts of one inn message style, in chunk order.
struct TQorVocabularyInn {
    std::string Greeting;     // before the price
    std::string PriceText;    // after the price and the currency unit
    std::string QuestionText; // second line; left out when empty
    std::string StayCommand;
    std::string CancelCommand;
};

// The game's own wording for what the player shows outside maps and records. Every text is a
// string chunk that is always written, empty by default.
class TQorVocabulary : public TCatalogBaseItem {
public:
    static constexpr int kShopStyles = 3;
    static constexpr int kInnStyles = 2;
    static constexpr int kTermCount = 25; // chunks 0x0B to 0x23

    TQorVocabulary() { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    // nullptr for a style the table does not have.
    const TQorVocabularyShop* ShopTexts(int style) const;
    const TQorVocabularyInn* InnTexts(int style) const;

    std::string FirstStrikeText;
    std::string EscapeFailedText;
    std::string VictoryText;
    std::string DefeatText;
    std::string ExpGainedText;
    std::string GoldGainedPrefix;
    std::string GoldGainedSuffix;
    std::string ItemFoundText;
    std::array<std::string, kTermCount> Terms; // Term0B .. Term23: kept, never shown
    std::string LevelUpText;
    std::string SkillLearnedText;
    std::string BattleStartText; // nothing is shown when empty
    std::string MissText;
    std::array<TQorVocabularyShop, kShopStyles> Shops;
    std::array<TQorVocabularyInn, kInnStyles> Inns;
    std::string PossessedText;
    std::string EquippedText;
    std::string CurrencyText;
    std::string FightCommand;
    std::string AutoCommand;
    std::string EscapeCommand;
    std::string Term68;
    std::string Term69;
    std::string ItemCommand;
    std::string SkillCommand;
    std::string EquipCommand;
    std::string SaveCommand;
    std::string QuitCommand;
    std::string NewGameCommand;
    std::string ContinueCommand;
    std::string TitleQuitCommand;
    std::string StatusCommand;
    std::string RowCommand;
    std::string OrderCommand;
    std::string WaitOnCommand;
    std::string WaitOffCommand;
    std::string LevelText;
    std::string HpText;
    std::string SpText;
    std::string NormalStatusText;
    std::string ExpText;
    std::string LevelShortText;
    std::string HpShortText;
    std::string SpShortText;
    std::string SkillCostText;
    std::string AttackText;
    std::string DefenseText;
    std::string SpiritText;
    std::string AgilityText;
    std::string WeaponText;
    std::string ShieldText;
    std::string ArmorText;
    std::string HelmetText;
    std::string AccessoryText;
    std::string SaveHelpText;
    std::string LoadHelpText;
    std::string FileText;
    std::string QuitQuestionText;
    std::string YesText;
    std::string NoText;
};
