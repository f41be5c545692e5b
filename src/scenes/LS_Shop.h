#pragma once

#include "engine/GameScenes.h"
#include "game/EventCommands.h"
#include "ui/GameWindows.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TQorCharSetGraphic;
class TQorDataBase;
class TQorgPartyInfo;
class TQorItemItem;
struct TQorVocabularyShop;

// What the shop asks of the game around it; the system state answers for the running game.
class TShopSceneHost {
public:
    virtual ~TShopSceneHost() = default;
    virtual void SetScene(int scene) = 0;
    virtual int32_t FrameCount() const = 0;
    // The face of the message that opened the shop.
    virtual bool FaceVisible() const = 0;
    virtual int FaceRight() const = 0;
    virtual TVantorSheet& FaceSheet() = 0;
};

// The party and the items as the shop windows read them.
struct TShopStock {
    TQorDataBase& DataBase;
    TQorgPartyInfo& Party;
    // Raises kMsgInvalidItem for an id the database lacks.
    const TQorItemItem& Item(int32_t id) const;
};

// The shopkeeper's line; in the command phase also the three commands.
class TQorShopMessageWindow : public TQorWindow {
public:
    using TQorWindow::TQorWindow;
    // Three rows from y 24 that the cursor moves over, keeping its row.
    void MakeCommandList(int marginX, int itemWidth);
};

// The goods with their prices, one column.
class TQorShopBuyItemWindow : public TQorWindow {
public:
    TQorShopBuyItemWindow(TWindowContext& context, const TShopStock& stock,
                          const std::vector<int32_t>& goods);
    void Refresh() override;
    void DrawItem(int x, int y, int index) override;
    // The goods entry under the cursor, 0 past the list.
    int32_t CurrentItem() const;

private:
    const TShopStock& FStock;
    const std::vector<int32_t>& FGoods;
};

// The party's bag, two columns.
class TQorShopSellItemWindow : public TQorWindow {
public:
    TQorShopSellItemWindow(TWindowContext& context, const TShopStock& stock);
    void Refresh() override;
    void DrawItem(int x, int y, int index) override;
    // 0 for an empty bag.
    int32_t CurrentItem() const;

private:
    const TShopStock& FStock;
};

// The quantity being bought or sold and its total.
class TQorShopItemNumberWindow : public TQorWindow {
public:
    TQorShopItemNumberWindow(TWindowContext& context, const TShopStock& stock);
    // Set up at its rectangle with the cursor framing the quantity.
    void SetupNumber(int x, int y, int width, int height);
    void Refresh() override;
    void Update() override;
    // One piece of the item chosen, up to maxCount.
    void Open(int32_t item, int32_t maxCount, bool selling);
    // A sale fetches half the price (rounded down) per piece.
    int64_t Total() const;

    int32_t FItem = 0; // 0: nothing to show
    int32_t FCount = 1;
    int32_t FMaxCount = 1;
    bool FSelling = false;

private:
    const TShopStock& FStock;
};

// Scene 3: buying from a fixed list of goods and selling from the bag.
class TQorShopScene : public TQorScene {
public:
    enum TState : int {
        ssCommand,
        ssBuyList,
        ssBuyCount,
        ssBought,
        ssSellList,
        ssSellCount,
        ssSold
    };

    // call: what the open-shop command wrote, read when the scene starts.
    TQorShopScene(TVantorDraw& draw, TMultiInput& input, TWindowContext& windows,
                  TQorDataBase& dataBase, TQorgPartyInfo& party, TQorCharSetGraphic& charSets,
                  TShopCall& call, TShopSceneHost& host);

    void Reset() override;
    void Update() override;
    void Draw() override;
    void DumpState(nlohmann::json& out) const override;

    bool Started() const { return FStarted; }
    int State() const { return FState; }
    int Delay() const { return FDelay; }
    int TextX() const { return FTextX; }
    int LineBytes() const { return FLineBytes; }
    const std::vector<int32_t>& Goods() const { return FGoods; }
    // The shopkeeper's line as shown.
    const std::string& Message() const { return FMessage; }
    const TQorShopMessageWindow& MessageWindow() const { return FMessageWindow; }
    const TQorHelpWindow& HelpWindow() const { return FHelpWindow; }
    const TQorShopBuyItemWindow& BuyWindow() const { return FBuyWindow; }
    const TQorShopSellItemWindow& SellWindow() const { return FSellWindow; }
    const TQorShopItemNumberWindow& NumberWindow() const { return FNumberWindow; }
    const TQorWindow& PossessionWindow() const { return FPossessionWindow; }
    // The indicator row of member i for the item (0 better, 1 same, 2 worse, 3 equipped), -1
    // when none is drawn.
    int IndicatorRow(int member, int32_t item);

private:
    void Start();
    void Leave();
    void EnterCommands(bool first);
    // The state's prompt and its list, refreshed.
    void ShowList(int state, const std::string& prompt, TQorWindow& list);
    void EnterBuyList();
    void EnterBuyQuantity();
    void Buy();
    void EnterSellList();
    void EnterSellQuantity();
    void Sell();
    // After a purchase or sale: the thanks, the new gold and holdings, 30 frames of waiting.
    void Traded(int state, const std::string& text, int32_t item, TQorWindow& list);
    // States 1 and 4: the buy or the sell list has the cursor.
    void UpdateList(bool selling, bool decision, bool cancel);
    void ShowPossession(int32_t item);
    void DrawParty(int32_t item);
    bool MemberCanUse(int member, int32_t item);
    // The shopkeeper's line at the top of the message window.
    void SetMessage(const std::string& text);
    std::string Cut(std::string_view text) const;
    const TQorVocabularyShop& Texts() const;
    void SetResult(uint8_t value);
    void Sound(TSystemSound sound) { FWindows.Host.PlaySystemSound(sound); }

    TWindowContext& FWindows;
    TQorgPartyInfo& FParty;
    TQorCharSetGraphic& FCharSets;
    TShopCall& FCall;
    TShopSceneHost& FHost;
    TShopStock FStock;

    int32_t FKind = 0;
    int32_t FMessageStyle = 0;
    std::vector<int32_t> FGoods;
    uint8_t* FResult = nullptr;

    bool FStarted = false;
    int FState = ssCommand;
    int FDelay = 0;
    int32_t FSellItem = 0;
    int FTextX = 8;
    int FLineBytes = 50;
    std::string FMessage;

    TQorWindow FMainWindow;
    TQorShopMessageWindow FMessageWindow;
    TQorHelpWindow FHelpWindow;
    TQorShopBuyItemWindow FBuyWindow;
    TQorShopSellItemWindow FSellWindow;
    TQorShopItemNumberWindow FNumberWindow;
    TQorWindow FPartyWindow;
    TQorWindow FPossessionWindow;
    TQorGoldWindow FGoldWindow;
};
