/*
 * Runs a shop visit as a small state machine: a command menu, a goods or bag list, a quantity
 * panel and a timed thank-you line, after which the list returns. The first Update copies the shop
 * call and builds the windows; later ones read the keys, let the window in charge move its cursor
 * or count, and switch state through the Enter functions. Buy and Sell change the party, then
 * share Traded, which updates the gold, holdings and lists. The buy list reads the scene's own
 * goods by reference, and the windows share one view of database and party. Leaving resets the
 * scene, so that the next visit starts afresh.
 */
#include "scenes/LS_Shop.h"

#include "data/DataBaseObj.h"
#include "data/LD_Item.h"
#include "data/LD_Vocabulary.h"
#include "engine/MultiInput.h"
#include "game/GR_CharSet.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "gfx/VantorDraw.h"
#include "ui/GR_System.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

constexpr int kFadeStep = 20;
constexpr int kResultFrames = 30; // the bought or sold line stays this long
constexpr int kShieldType = 2;
constexpr int kWeaponType = 1;
// "：" (full-width colon) before the number held.
constexpr char kHeldFormat[] = "\xA3\xBA%2d";
constexpr char kTimesSign[] = "\xA1\xBF"; // ×
// The opacity level of a half-transparent character graphic.
constexpr int kHalfTransparentLevel = 3;

// The values are passed to DrawIcon as the row and returned by IndicatorRow, so their order must
// follow the rows of the indicator graphic.
enum TIndicatorRow { irBetter, irSame, irWorse, irEquipped };

std::string Format(const char* format, int64_t value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, static_cast<long long>(value));
    return text;
}

// Prices come from the game's data and may be anything; the gold is clamped anyway, so the
// product only needs to reach the call without wrapping.
int32_t Clamp32(int64_t value) {
    // For example, 50 pieces at 100,000,000 make 5,000,000,000, which becomes 2,147,483,647; a
    // plain cast would wrap to another amount.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The four stats weigh the same, so 5 more attack with 5 less agility counts as no change.
int32_t StatSum(const TQorgPlayerItem& actor) {
    return actor.GetAttack() + actor.GetDefense() + actor.GetSpirit() + actor.GetAgility();
}

} // namespace

// --- TShopStock ---

const TQorItemItem& TShopStock::Item(int32_t id) const {
    return DataBase.Items().ItemById(id);
}

// --- TQorShopMessageWindow ---

void TQorShopMessageWindow::MakeCommandList(int marginX, int itemWidth) {
    // The margins shape the cursor's cells only; EnterCommands draws the texts itself, so the two
    // must agree on where the rows are.
    FMarginX = marginX;
    FItemWidth = itemWidth;
    FMarginY = FItemHeight + 8;
    FItemCount = 3;
    // Clamped rather than zeroed, so coming back from the sell list leaves the cursor on the sell
    // command.
    FCursor = std::clamp(FCursor, 0, FItemCount - 1);
    SetMovable(true);
}

// --- TQorShopBuyItemWindow ---

TQorShopBuyItemWindow::TQorShopBuyItemWindow(TWindowContext& context, const TShopStock& stock,
                                             const std::vector<int32_t>& goods)
    : TQorWindow(context), FStock(stock), FGoods(goods) {}

void TQorShopBuyItemWindow::Refresh() {
    SetMovable(true);
    // An empty goods list still counts as one row, so the cursor keeps a valid place; DrawItem
    // leaves that row blank and CurrentItem gives 0 for it.
    FItemCount = std::max(1, static_cast<int>(FGoods.size()));
    TQorWindow::Refresh();
}

void TQorShopBuyItemWindow::DrawItem(int x, int y, int index) {
    if (index < 0 || index >= static_cast<int>(FGoods.size())) {
        return;
    }
    const TQorItemItem& item = FStock.Item(FGoods[static_cast<size_t>(index)]);
    // The same two tests as in UpdateList: a row in colour 3 is one that answers a decision with
    // the buzzer. Both are evaluated at drawing time, so the list must be refreshed after a trade
    // changes the gold or the bag.
    const bool refused =
        FStock.Party.Gold() < item.Price || FStock.Party.ItemCount(item.Id()) >= kItemCountLimit;
    const int colour = refused ? 3 : 0;
    DrawText(x, y, item.Name, colour, false);
    DrawText(x + 132, y, Format("%6lld", item.Price), colour, false);
}

int32_t TQorShopBuyItemWindow::CurrentItem() const {
    return FCursor >= 0 && FCursor < static_cast<int>(FGoods.size())
               ? FGoods[static_cast<size_t>(FCursor)]
               : 0;
}

// --- TQorShopSellItemWindow ---

TQorShopSellItemWindow::TQorShopSellItemWindow(TWindowContext& context, const TShopStock& stock)
    : TQorWindow(context), FStock(stock) {
    FColumns = 2;
}

void TQorShopSellItemWindow::Refresh() {
    SetMovable(true);
    FItemCount = FStock.Party.ItemKindCount();
    // Selling the last piece of a kind can shorten the bag under the cursor: with 5 kinds and the
    // cursor on 4, losing one leaves 4 kinds and moves the cursor to 3. An empty bag gives cursor
    // 0.
    if (FCursor >= FItemCount && FCursor > 0) {
        FCursor = std::max(FItemCount - 1, 0);
    }
    TQorWindow::Refresh();
}

void TQorShopSellItemWindow::DrawItem(int x, int y, int index) {
    if (index < 0 || index >= FStock.Party.ItemKindCount()) {
        return;
    }
    const TQorItemItem& item = FStock.Item(FStock.Party.ItemAt(index));
    // Price 0 marks an item that cannot be sold, and UpdateList refuses it by the same test.
    const int colour = item.Price == 0 ? 3 : 0;
    DrawText(x, y, item.Name, colour, false);
    DrawText(x + 120, y, Format(kHeldFormat, FStock.Party.ItemCountAt(index)), colour, false);
}

int32_t TQorShopSellItemWindow::CurrentItem() const {
    // The cursor is used unchecked here, so it has to lie within the bag; Refresh restores that
    // after the bag shrinks.
    return FStock.Party.ItemKindCount() == 0 ? 0 : FStock.Party.ItemAt(FCursor);
}

// --- TQorShopItemNumberWindow ---

TQorShopItemNumberWindow::TQorShopItemNumberWindow(TWindowContext& context, const TShopStock& stock)
    : TQorWindow(context), FStock(stock) {}

void TQorShopItemNumberWindow::SetupNumber(int x, int y, int width, int height) {
    Setup(x, y, width, height, false);
    SetMovable(true);
    // The single cursor cell sits at (158, 40), where Refresh draws the two-digit quantity; moving
    // one means moving the other.
    FMarginX = 158;
    FMarginY = 40;
    FItemWidth = 12;
    FItemCount = 1;
}

void TQorShopItemNumberWindow::Open(int32_t item, int32_t maxCount, bool selling) {
    FSelling = selling;
    FItem = item;
    FCount = 1;
    // The caller works out the limit. Update holds the count to it but never goes below 1, so the
    // limit should be at least 1.
    FMaxCount = maxCount;
    Refresh();
}

int64_t TQorShopItemNumberWindow::Total() const {
    if (FItem <= 0) {
        return 0;
    }
    const int64_t price = FStock.Item(FItem).Price;
    // Halving comes before multiplying: 3 pieces priced 15 sell for 3 * 7 = 21, not 22, and cost
    // 45 to buy. The product is taken in 64 bits, since a count times a 32-bit price can exceed
    // 32.
    return int64_t{FCount} * (FSelling ? price / 2 : price);
}

void TQorShopItemNumberWindow::Refresh() {
    TQorWindow::Refresh();
    // Item 0 leaves the bare panel, which is what Traded relies on while the thanks show.
    if (!Exists() || FItem <= 0) {
        return;
    }
    DrawItemCell(0, true);
    const std::string& currency = FHost.Vocabulary().CurrencyText;
    const int length = static_cast<int>(currency.size());
    DrawText(8, 40, FStock.Item(FItem).Name, 0, true);
    DrawText(140, 40, kTimesSign, 0, true);
    DrawText(158, 40, Format("%2lld", FCount), 0, true);
    // The total is eight characters of 6 pixels, 48 in all, so it ends where the currency text
    // starts, and that text ends at x 176. With a 2-byte currency the total starts at 116 and the
    // currency at 164.
    DrawText(128 - 6 * length, 72, Format("%8lld", Total()), 0, true);
    DrawText(176 - 6 * length, 72, currency, 1, true);
}

void TQorShopItemNumberWindow::Update() {
    TQorWindow::Update();
    // The steps are summed in 64 bits before the limits apply, so several keys in one update
    // combine and no step can overflow.
    int64_t n = FCount;
    if (FInput.IsRepeat(TButton::Right)) {
        n += 1;
    }
    if (FInput.IsRepeat(TButton::Left)) {
        n -= 1;
    }
    if (FInput.IsRepeat(TButton::Up)) {
        n += 10;
    }
    if (FInput.IsRepeat(TButton::Down)) {
        n -= 10;
    }
    // The lower bound is applied last and wins. With a limit of 7, Up from 1 gives 11 and then 7;
    // Down from 7 gives -3 and then 1.
    n = std::max<int64_t>(std::min<int64_t>(n, FMaxCount), 1);
    // A step the limits cancel out makes no sound and no redraw.
    if (n != FCount) {
        FHost.PlaySystemSound(TSystemSound::Cursor);
        FCount = static_cast<int32_t>(n);
        Refresh();
    }
}

// --- TQorShopScene ---

TQorShopScene::TQorShopScene(TVantorDraw& draw, TMultiInput& input, TWindowContext& windows,
                             TQorDataBase& dataBase, TQorgPartyInfo& party,
                             TQorCharSetGraphic& charSets, TShopCall& call, TShopSceneHost& host)
    : TQorScene(draw, input), FWindows(windows), FParty(party), FCharSets(charSets), FCall(call),
      FHost(host), FStock{dataBase, party}, FMainWindow(windows), FMessageWindow(windows),
      FHelpWindow(windows), FBuyWindow(windows, FStock, FGoods), FSellWindow(windows, FStock),
      FNumberWindow(windows, FStock), FPartyWindow(windows), FPossessionWindow(windows),
      FGoldWindow(windows) {}

void TQorShopScene::Reset() {
    TQorScene::Reset();
    FStarted = false;
    // Dropped together with the visit, so that no later SetResult can write through a pointer from
    // an earlier command.
    FResult = nullptr;
    for (TQorWindow* window : std::array<TQorWindow*, 9>{
             &FMainWindow, &FMessageWindow, &FHelpWindow, &FBuyWindow, &FSellWindow, &FNumberWindow,
             &FPartyWindow, &FPossessionWindow, &FGoldWindow}) {
        window->Release();
    }
}

const TQorVocabularyShop& TQorShopScene::Texts() const {
    // Static because a reference is returned: a message style without texts yields empty strings
    // that outlive the call.
    static const TQorVocabularyShop kNone;
    const TQorVocabularyShop* texts = FStock.DataBase.Vocabulary().ShopTexts(FMessageStyle);
    return texts ? *texts : kNone;
}

std::string TQorShopScene::Cut(std::string_view text) const {
    // The limit counts bytes, not characters. Shorter text passes whole, as substr stops at the
    // end.
    return std::string(text.substr(0, static_cast<size_t>(FLineBytes)));
}

void TQorShopScene::SetResult(uint8_t value) {
    if (FResult) {
        *FResult = value;
    }
}

void TQorShopScene::SetMessage(const std::string& text) {
    FMessage = Cut(text);
    // The refresh comes before the drawing, so the new line goes onto a redrawn window. Anything
    // else in this window, such as the command rows, has to be drawn after SetMessage.
    FMessageWindow.Refresh();
    FMessageWindow.DrawText(FTextX, 8, FMessage, 0, true);
}

void TQorShopScene::Start() {
    // The command's parameters become the scene's own; the pointer is not left behind for a
    // later visit to write through.
    FKind = FCall.Kind;
    FMessageStyle = FCall.MessageStyle;
    FGoods = FCall.Goods;
    FResult = FCall.Result;
    FCall.Result = nullptr;
    for (int32_t id : FGoods) {
        FStock.Item(id); // goods the database lacks stop the game with the lookup's error
    }

    FDraw.Board().Clear();
    FMainWindow.Setup(0, 32, 320, 128, false);
    FMessageWindow.Setup(0, 160, 320, 80, false);
    FHelpWindow.Setup(0, 0, 320, 32, false);
    FBuyWindow.Setup(0, 32, 184, 128, false);
    FSellWindow.Setup(0, 32, 320, 128, false);
    FNumberWindow.SetupNumber(0, 32, 184, 128);
    FPartyWindow.Setup(184, 32, 136, 48, false);
    FPossessionWindow.Setup(184, 80, 136, 48, false);
    FGoldWindow.SetupAndRefresh(184, 128, 136, 32, false);

    const bool face = FHost.FaceVisible();
    // A face on the left pushes the text to x 80; one on the right leaves it at 8. Either way a
    // face shortens the line: 38 bytes of 6 pixels from x 80 end at 308, and 50 from x 8 also end
    // at 308.
    FTextX = face && FHost.FaceRight() == 0 ? 80 : 8;
    FLineBytes = face ? 38 : 50;

    // Draw shows nothing while this is false, so it is set before the fade-in.
    FStarted = true;
    switch (FKind) {
    case 1:
        EnterBuyList();
        break;
    case 2:
        EnterSellList();
        break;
    default: // kinds the editor does not make buy and sell
        EnterCommands(true);
        break;
    }
    // The result starts as 1 and the first trade turns it to 0, so a visit without a trade leaves
    // 1 behind.
    SetResult(1);
    // The members' sheets are acquired before the fade-in, because DrawParty only looks them up by
    // name and skips a sprite whose sheet it does not find.
    for (int i = 0; i < FParty.MemberCount(); ++i) {
        const std::string name = FParty.Member(i)->GetCharSet().Name;
        if (!name.empty()) {
            FCharSets.Acquire(name);
        }
    }
    FadeIn(kFadeStep);
}

void TQorShopScene::Leave() {
    // The fade comes first, while the windows still exist; Reset then releases them and clears
    // FStarted. Callers must not touch the windows after this returns.
    FadeOut(kFadeStep);
    FDraw.Board().Clear();
    FDraw.Present();
    Reset();
    FHost.SetScene(kSceneField);
}

void TQorShopScene::EnterCommands(bool first) {
    FState = ssCommand;
    FHelpWindow.SetText("");
    const TQorVocabularyShop& texts = Texts();
    SetMessage(first ? texts.Greeting : texts.GreetingAgain);
    const std::array<const std::string*, 3> commands{&texts.BuyCommand, &texts.SellCommand,
                                                     &texts.LeaveCommand};
    for (int i = 0; i < 3; ++i) {
        // The two leading spaces count towards the line limit. Rows land at y 24, 40 and 56, under
        // the shopkeeper's line.
        FMessageWindow.DrawText(FTextX, 24 + 16 * i, Cut("  " + *commands[i]), 0, true);
    }
    const bool face = FHost.FaceVisible();
    FMessageWindow.MakeCommandList(FTextX + 6, face ? 220 : 292);
}

void TQorShopScene::ShowPossession(int32_t item) {
    // Item 0 means nothing is selected: the help text is empty and both counts show 0, without a
    // database lookup.
    FHelpWindow.SetText(item != 0 ? FStock.Item(item).Description : std::string());
    const TQorVocabulary& words = FStock.DataBase.Vocabulary();
    FPossessionWindow.Refresh();
    FPossessionWindow.DrawText(8, 8, words.PossessedText, 1, true);
    FPossessionWindow.DrawText(8, 24, words.EquippedText, 1, true);
    const int32_t held = item != 0 ? FParty.ItemCount(item) : 0;
    const int32_t worn = item != 0 ? FParty.EquippedCount(item) : 0;
    FPossessionWindow.DrawText(116, 8, Format("%2lld", held), 0, true);
    FPossessionWindow.DrawText(116, 24, Format("%2lld", worn), 0, true);
}

void TQorShopScene::ShowList(int state, const std::string& prompt, TQorWindow& list) {
    FState = state;
    SetMessage(prompt);
    list.Refresh();
}

void TQorShopScene::EnterBuyList() {
    ShowList(ssBuyList, Texts().BuyPrompt, FBuyWindow);
    ShowPossession(FBuyWindow.CurrentItem());
}

void TQorShopScene::EnterBuyQuantity() {
    FState = ssBuyCount;
    SetMessage(Texts().BuyNumberPrompt);
    const int32_t item = FBuyWindow.CurrentItem();
    const int32_t price = FStock.Item(item).Price;
    // A price below 1 would divide by zero or give a negative count, so the bag's limit alone
    // applies then. With 100 gold and a price of 30, at most 3 can be bought, or fewer if the bag
    // has less room. UpdateList has already checked that at least one piece is affordable and
    // fits.
    const int32_t affordable = price >= 1 ? FParty.Gold() / price : kItemCountLimit;
    FNumberWindow.Open(item, std::min(affordable, kItemCountLimit - FParty.ItemCount(item)), false);
}

void TQorShopScene::Buy() {
    const int32_t item = FNumberWindow.FItem;
    // Total reads the item and count from the number window, so the payment has to come before
    // Traded clears that item.
    FParty.LoseGold(Clamp32(FNumberWindow.Total()));
    FParty.AddItem(item, FNumberWindow.FCount);
    Traded(ssBought, Texts().BoughtText, item, FBuyWindow);
}

void TQorShopScene::Traded(int state, const std::string& text, int32_t item, TQorWindow& list) {
    FState = state;
    SetMessage(text);
    // The gold, the holdings and the list are redrawn only now, after the caller has changed the
    // party; the list's colours and counts depend on both.
    FGoldWindow.Refresh();
    SetResult(0);
    ShowPossession(item);
    list.Refresh();
    FNumberWindow.FItem = 0; // an empty panel while the thanks show
    FNumberWindow.Refresh();
    FDelay = kResultFrames;
}

void TQorShopScene::EnterSellList() {
    ShowList(ssSellList, Texts().SellPrompt, FSellWindow);
    // Read after ShowList, whose refresh pulls the cursor back into a bag that has shrunk; read
    // earlier, the cursor could lie past the last kind.
    ShowPossession(FSellWindow.CurrentItem());
}

void TQorShopScene::EnterSellQuantity() {
    FState = ssSellCount;
    SetMessage(Texts().SellNumberPrompt);
    const int32_t item = FSellWindow.CurrentItem();
    FNumberWindow.Open(item, FParty.ItemCount(item), true);
    // Kept apart from the list because a sale can remove the item from the bag; the party panel
    // goes on showing this one during the quantity and thanks phases.
    FSellItem = item;
}

void TQorShopScene::Sell() {
    const int32_t item = FNumberWindow.FItem;
    FParty.GainGold(Clamp32(FNumberWindow.Total()));
    FParty.LoseItem(item, FNumberWindow.FCount);
    Traded(ssSold, Texts().SoldText, item, FSellWindow);
}

bool TQorShopScene::MemberCanUse(int member, int32_t item) {
    // With nothing selected nobody is greyed out.
    if (item == 0) {
        return true;
    }
    const TQorgPlayerItem& actor = *FParty.Member(member);
    const TQorItemItem& record = FStock.Item(item);
    // A member with two weapons has no hand for a shield, so shields are refused even when the
    // item's own rule allows them.
    return actor.IsUsableBy(record) && !(record.ItemType == kShieldType && actor.FTwoWeapons);
}

// Finds the answer by trying the item on: the member's equipment is changed for a moment, the
// stats are summed, and the old equipment is put back before returning. Nothing may leave between
// a trial and its restore, or the member would keep an item that was never put on.
int TQorShopScene::IndicatorRow(int member, int32_t item) {
    TQorgPlayerItem* actor = FParty.Member(member);
    if (!actor || item == 0 || !MemberCanUse(member, item)) {
        return -1;
    }
    const TQorItemItem& record = FStock.Item(item);
    const int slot = record.EquipSlot();
    if (slot < 0) {
        return -1;
    }
    std::array<int32_t, kEquipmentSlotCount> saved{};
    int row = irSame;
    for (int s = 0; s < kEquipmentSlotCount; ++s) {
        saved[static_cast<size_t>(s)] = actor->EquipmentAt(s);
        if (saved[static_cast<size_t>(s)] == item) {
            // This mark lasts only if the trials below leave the sum alone. Trying an item in the
            // slot it already fills changes nothing, so it stays "equipped".
            row = irEquipped;
        }
    }
    const auto restore = [&] {
        for (int s = 0; s < kEquipmentSlotCount; ++s) {
            actor->SetEquipmentRaw(s, saved[static_cast<size_t>(s)]);
        }
    };
    const int32_t before = StatSum(*actor);
    actor->SetEquipmentRaw(slot, item);
    const int32_t after = StatSum(*actor);
    restore();
    if (after > before) {
        row = irBetter;
    } else if (after < before) {
        row = irWorse;
    }
    // With two weapons the second hand is tried too. It can only raise the answer to better: if
    // the first hand goes from 100 to 95 and the second from 100 to 104, the row is better.
    if (record.ItemType == kWeaponType && actor->FTwoWeapons) {
        actor->SetEquipmentRaw(1, item);
        const int32_t second = StatSum(*actor);
        restore();
        if (second > before) {
            row = irBetter;
        }
    }
    return row;
}

void TQorShopScene::DrawParty(int32_t item) {
    TVantorBoard& board = FDraw.Board();
    const int32_t frame = FHost.FrameCount();
    for (int i = 0; i < FParty.MemberCount(); ++i) {
        const TQorgGraphic graphic = FParty.Member(i)->GetCharSet();
        const int sheet = FCharSets.IndexOf(graphic.Name);
        const bool able = MemberCanUse(i, item);
        if (sheet >= 0) {
            // The map's tint stays on the map.
            FCharSets.Sheet(sheet).ScreenTone().SetDefault(true);
            FCharSets.SetOpacityLevel(graphic.Transparent ? kHalfTransparentLevel : 0);
            FCharSets.SetGreyMode(!able);
            // Members who can use the item cycle through four patterns, 12 frames each; the others
            // stand still on pattern 1.
            const int pattern = able ? (frame / 12) % 4 : 1;
            FCharSets.DrawSprite(board, 200 + 32 * i, 68, sheet, graphic.Index, 2, pattern, 0);
        }
        if (able) {
            const int row = IndicatorRow(i, item);
            if (row >= 0) {
                FWindows.Graphic.DrawIcon(board, 208 + 32 * i, 60, (frame / 8) % 4, row);
            }
        }
    }
    // Grey mode and opacity belong to the shared character graphics, so they are put back to
    // normal or the next user would draw with the last member's settings.
    FCharSets.SetGreyMode(false);
    FCharSets.SetOpacityLevel(0);
}

void TQorShopScene::UpdateList(bool selling, bool decision, bool cancel) {
    const auto current = [&] {
        return selling ? FSellWindow.CurrentItem() : FBuyWindow.CurrentItem();
    };
    // The item is compared before and after the cursor moves, so the help text and holdings are
    // redrawn only when the selection really changes.
    const int32_t before = current();
    if (selling) {
        FSellWindow.Update();
    } else {
        FBuyWindow.Update();
    }
    const int32_t item = current();
    if (item != before) {
        ShowPossession(item);
    }
    if (decision) {
        const int32_t price = item != 0 ? FStock.Item(item).Price : 0;
        // Item 0, from an empty list, is refused either way. Selling needs a price other than 0;
        // buying needs enough gold and room for one more piece, which lets EnterBuyQuantity offer
        // at least 1.
        const bool accepted = item != 0 && (selling ? price != 0
                                                    : FParty.Gold() >= price &&
                                                          FParty.ItemCount(item) < kItemCountLimit);
        if (!accepted) {
            Sound(TSystemSound::Buzzer);
        } else {
            Sound(TSystemSound::Decision);
            if (selling) {
                EnterSellQuantity();
            } else {
                EnterBuyQuantity();
            }
        }
    } else if (cancel) {
        Sound(TSystemSound::Cancel);
        // Only a shop that buys and sells has commands to return to.
        if (FKind == 1 || FKind == 2) {
            Leave();
        } else {
            EnterCommands(false);
        }
    }
}

void TQorShopScene::Update() {
    if (!FStarted) {
        Start();
    }
    // Both keys are read once and a single case runs, so one press cannot pass through two states
    // in the same update.
    const bool decision = FInput.IsPressed(TButton::Decision);
    const bool cancel = FInput.IsPressed(TButton::Cancel);
    switch (FState) {
    case ssCommand:
        FMessageWindow.Update();
        if (decision) {
            Sound(TSystemSound::Decision);
            switch (FMessageWindow.Cursor()) {
            case 0:
                EnterBuyList();
                break;
            case 1:
                EnterSellList();
                break;
            default:
                Leave();
                break;
            }
        } else if (cancel) {
            Sound(TSystemSound::Cancel);
            Leave();
        }
        break;
    case ssBuyList:
        UpdateList(false, decision, cancel);
        break;
    case ssBuyCount:
    case ssSellCount:
        // The count is updated before the decision is looked at, so a change made in the same
        // frame is part of the trade.
        FNumberWindow.Update();
        if (decision) {
            Sound(TSystemSound::Decision);
            FState == ssBuyCount ? Buy() : Sell();
        } else if (cancel) {
            Sound(TSystemSound::Cancel);
            FState == ssBuyCount ? EnterBuyList() : EnterSellList();
        }
        break;
    case ssBought:
    case ssSold:
        // Counting down and testing happen in the same update: from 30, the thirtieth update
        // reaches 0 and returns to the list.
        if (FDelay > 0) {
            --FDelay;
        }
        if (FDelay == 0) {
            FState == ssBought ? EnterBuyList() : EnterSellList();
        }
        break;
    case ssSellList:
        UpdateList(true, decision, cancel);
        break;
    default:
        break;
    }
}

void TQorShopScene::Draw() {
    if (!FStarted) {
        return;
    }
    FHelpWindow.Draw();
    if (FState == ssCommand) {
        FMainWindow.Draw();
        FMessageWindow.Draw();
    } else {
        FMessageWindow.Draw();
        switch (FState) {
        case ssBuyList:
            FBuyWindow.Draw();
            break;
        case ssSellList:
            FSellWindow.Draw();
            break;
        // The quantity and the thanks phases share the number window; during the thanks it is
        // empty, as Traded cleared its item.
        default:
            FNumberWindow.Draw();
            break;
        }
        // The sell list spans the full 320 pixels where these panels would stand, so they are left
        // out in that state.
        if (FState != ssSellList) {
            FPartyWindow.Draw();
            FPossessionWindow.Draw();
            FGoldWindow.Draw();
            DrawParty(FState == ssSellCount || FState == ssSold ? FSellItem
                                                                : FBuyWindow.CurrentItem());
        }
    }
    if (FHost.FaceVisible()) {
        TVantorSheet& face = FHost.FaceSheet();
        FDraw.Board().DrawSheet(FHost.FaceRight() != 0 ? 256 : 16, 176, face.BoundsRect(), face);
    }
}

void TQorShopScene::DumpState(nlohmann::json& out) const {
    if (!FStarted) {
        return;
    }
    // Indexed by FState, so the names must keep the order of TState.
    static constexpr std::array<const char*, 7> kModes = {
        "command", "buy", "buy_quantity", "bought", "sell", "sell_quantity", "sold"};
    out["state"] = FState;
    out["mode"] = kModes[static_cast<size_t>(FState)];
    out["kind"] = FKind;
    out["message_style"] = FMessageStyle;
    out["goods"] = FGoods;
    int cursor = FMessageWindow.Cursor();
    // The range tests rely on the enum order: states 1 to 3 belong to buying, 4 to 6 to selling.
    if (FState >= ssBuyList && FState <= ssBought) {
        cursor = FBuyWindow.Cursor();
    } else if (FState >= ssSellList) {
        cursor = FSellWindow.Cursor();
    }
    out["cursor"] = cursor;
    out["item"] = FState == ssCommand    ? 0
                  : FState <= ssBought   ? FBuyWindow.CurrentItem()
                  : FState == ssSellList ? FSellWindow.CurrentItem()
                                         : FSellItem;
    out["quantity"] = FNumberWindow.FCount;
    out["max_quantity"] = FNumberWindow.FMaxCount;
    out["delay"] = FDelay;
}
