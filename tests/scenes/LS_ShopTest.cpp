/*
 * Plays the shop scene through a whole running game: a script opens the shop, keys work it, and
 * the script's branches report how it ended. Each test builds its database from a few item rows,
 * fills the party's gold and bag, opens the shop and follows its mode, message and quantities
 * through the state dump. Leaving the shop lets the script go on, and variable 1 then tells
 * whether anything was traded. Gold and bag must be filled before opening in the trading tests, as
 * the lists and limits depend on them.
 */
#include "scenes/LS_Shop.h"

#include "data/DataBaseObj.h"
#include "data/LD_Item.h"
#include "data/LD_Vocabulary.h"
#include "game/CommandRig.h"
#include "game/DataCommands.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "game/LGD_Scripter.h"
#include "game/MapCommands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using commandrig::Line;
using commandrig::TCommandRig;
using commandrig::TRigSetup;

constexpr int32_t kShopEnd = 20722; // closes the shop's block; not a command

// One item for the test database. Only equipment needs the attack value, so the other rows leave
// it out.
struct TItemRow {
    int32_t id;
    uint8_t type;
    int32_t price;
    int32_t attack = 0;
};

// A game whose actor 1 is the party, with the items given and the three shop text sets, each
// text tagged with its style.
TRigSetup ShopGame(std::vector<TItemRow> items) {
    TRigSetup setup;
    // The items are captured by copy, because the function is kept in the setup and runs after
    // this one has returned.
    setup.DataBase = [items](TQorDataBase& db) {
        db.Players().Fill(2);
        db.Items().Fill(8);
        // Items without a row stay as the fill made them, and a row's id must lie within the
        // filled range.
        for (const TItemRow& row : items) {
            TQorItemItem& item = db.Items().ItemById(row.id);
            item.Name = "Item" + std::to_string(row.id);
            item.Description = "About item " + std::to_string(row.id);
            item.ItemType = row.type;
            item.Price = row.price;
            item.AttackBonus = row.attack;
        }
        TQorVocabulary& words = db.Vocabulary();
        for (int style = 0; style < TQorVocabulary::kShopStyles; ++style) {
            TQorVocabularyShop& shop = words.Shops[static_cast<size_t>(style)];
            // The style number ends each text, so a line taken from the wrong style cannot pass
            // for the right one: style 1 greets with "Welcome1".
            const std::string tag = std::to_string(style);
            shop.Greeting = "Welcome" + tag;
            shop.GreetingAgain = "Anything else" + tag;
            shop.BuyCommand = "Buy" + tag;
            shop.SellCommand = "Sell" + tag;
            shop.LeaveCommand = "Leave" + tag;
            shop.BuyPrompt = "What will you buy" + tag;
            shop.BuyNumberPrompt = "How many" + tag;
            shop.BoughtText = "Thank you" + tag;
            shop.SellPrompt = "What will you sell" + tag;
            shop.SellNumberPrompt = "How many to sell" + tag;
            shop.SoldText = "Sold" + tag;
        }
        words.CurrencyText = "G";
    };
    return setup;
}

struct TShopRig {
    explicit TShopRig(std::vector<TItemRow> items) : rig(ShopGame(std::move(items))) {}

    // The cast to a reference throws std::bad_cast if the game holds another kind of scene there,
    // so a wrong setup fails at once.
    TQorShopScene& Scene() { return dynamic_cast<TQorShopScene&>(*rig.Game().Scene(kSceneShop)); }
    TQorgPartyInfo& Party() { return rig.Objects().PartyInfo(); }
    // The dump gives the mode as a word, along with the cursor, the item and the quantities, so
    // tests need no access to the scene's internals.
    nlohmann::json Dump() {
        nlohmann::json out;
        Scene().DumpState(out);
        return out;
    }
    // Opens the shop from a script whose cases set variable 1 to 1 (traded) or 2 (not).
    void Open(int32_t kind, int32_t style, std::vector<int32_t> goods) {
        std::vector<int32_t> params{kind, style, 0, 0};
        params.insert(params.end(), goods.begin(), goods.end());
        rig.Run({Line(MapCode::kOpenShop, params), Line(ScriptCode::kShopCase0),
                 Line(DataCode::kVariables, {0, 1, 1, 0, 0, 1}, {}, 1),
                 Line(ScriptCode::kShopCase1),
                 Line(DataCode::kVariables, {0, 1, 1, 0, 0, 2}, {}, 1), Line(kShopEnd)});
    }
    void Tap(TKey key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            rig.Tap(key);
        }
    }

    TCommandRig rig;
};

} // namespace

TEST(TQorShopScene, BuysUpToWhatTheGoldAndTheBagAllow) {
    const struct {
        const char* what;
        // The most that can be bought is the smaller of gold / price and 99 - held. For 1000 gold,
        // a price of 300 and 97 held, that is min(3, 2) = 2. A price of 0 must not be divided by,
        // so there the bag alone decides: 99 - 5 = 94.
        int32_t gold, price, held, max;
    } cases[] = {
        {"the bag's limit", 1000, 300, 97, 2}, // min(3, 2)
        {"a free item", 1000, 0, 5, 94},
        {"the gold", 1000, 30, 0, 33},
        {"just one", 50, 30, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TShopRig shop({{1, 6, c.price}});
        shop.Party().GainGold(c.gold);
        shop.Party().AddItem(1, c.held);
        shop.Open(1, 0, {1});
        ASSERT_EQ(shop.rig.System().Scene, kSceneShop);
        EXPECT_EQ(shop.Dump()["mode"], "buy");
        EXPECT_EQ(shop.Scene().Message(), "What will you buy0");

        shop.Tap(TKey::Enter);
        EXPECT_EQ(shop.Dump()["mode"], "buy_quantity");
        EXPECT_EQ(shop.Dump()["max_quantity"], c.max);
        // The quantity starts at 1, so ten steps of ten are enough to pass even the limit of 94.
        shop.Tap(TKey::Up, 10); // ten at a time, held at the maximum
        EXPECT_EQ(shop.Dump()["quantity"], c.max);
        EXPECT_EQ(shop.Scene().NumberWindow().Total(), int64_t{c.max} * c.price);
        shop.Tap(TKey::Down); // and back down, never below one
        // One step back from 94 gives 84 and from 33 gives 23, while 2 and 1 end at 1.
        EXPECT_EQ(shop.Dump()["quantity"], std::max(1, c.max - 10));
        // Goes back to the maximum, because the gold and the bag are checked for that quantity
        // below.
        shop.Tap(TKey::Up, 10);

        shop.Tap(TKey::Enter);
        EXPECT_EQ(shop.Dump()["mode"], "bought");
        EXPECT_EQ(shop.Scene().Message(), "Thank you0");
        EXPECT_EQ(shop.Party().Gold(), c.gold - c.max * c.price);
        EXPECT_EQ(shop.Party().ItemCount(1), c.held + c.max);
        // The thanks stay for 30 frames, whatever is pressed, then the list comes back.
        shop.rig.Frames(25);
        shop.Tap(TKey::Escape);
        EXPECT_EQ(shop.Dump()["mode"], "bought");
        shop.rig.Frames(2);
        EXPECT_EQ(shop.Dump()["mode"], "buy");
        // The earlier Escape is dropped, not saved up: had it been kept, it would now have closed
        // the shop.
        EXPECT_EQ(shop.rig.System().Scene, kSceneShop);

        shop.Tap(TKey::Escape); // a buy-only shop closes from its list
        EXPECT_EQ(shop.rig.System().Scene, kSceneField);
        EXPECT_EQ(shop.rig.System().GetVariable(1), 1) << "the traded case ran";
    }
}

TEST(TQorShopScene, RefusesWhatCannotBeBoughtOrSold) {
    const struct {
        const char* what;
        int32_t kind;
        std::vector<int32_t> goods;
        // A held value of -1 is a marker: the party then gets one piece of item 2, whose price is
        // 0, instead of any of item 1.
        int32_t gold, held;
    } cases[] = {
        {"too little gold", 1, {1}, 99, 0},          {"99 already held", 1, {1}, 5000, 99},
        {"no goods: one empty row", 1, {}, 5000, 0}, {"an empty bag", 2, {}, 0, 0},
        {"an item priced 0", 2, {}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TShopRig shop({{1, 6, 100}, {2, 9, 0}});
        shop.Party().GainGold(c.gold);
        shop.Party().AddItem(c.held < 0 ? 2 : 1, c.held < 0 ? 1 : c.held);
        shop.Open(c.kind, 0, c.goods);
        const std::string mode = c.kind == 1 ? "buy" : "sell";
        // Also makes sure that the shop opens on its list even when there is nothing to trade.
        ASSERT_EQ(shop.Dump()["mode"], mode);
        shop.Tap(TKey::Enter);
        // A refused row leaves the mode as it was, so no quantity is asked for, and the gold stays
        // untouched.
        EXPECT_EQ(shop.Dump()["mode"], mode);
        EXPECT_EQ(shop.Party().Gold(), c.gold);
        shop.Tap(TKey::Escape);
        EXPECT_EQ(shop.rig.System().Scene, kSceneField);
        EXPECT_EQ(shop.rig.System().GetVariable(1), 2) << "the nothing-traded case ran";
    }
}

TEST(TQorShopScene, SellsForHalfThePrice) {
    // The odd price 25 shows where the rounding happens: half of one piece is cut to 12, so three
    // bring 36. Halving the sum of 75 instead would give 37.
    TShopRig shop({{1, 6, 25}, {3, 6, 2000000000}});
    shop.Party().GainGold(10);
    shop.Party().AddItem(1, 5);
    shop.Party().AddItem(3, 3);
    shop.Open(2, 1, {});
    EXPECT_EQ(shop.Scene().Message(), "What will you sell1");
    shop.Tap(TKey::Enter);
    EXPECT_EQ(shop.Dump()["mode"], "sell_quantity");
    EXPECT_EQ(shop.Dump()["max_quantity"], 5);
    // Right adds one at a time, from 1 to 3, where Up adds ten.
    shop.Tap(TKey::Right, 2);
    EXPECT_EQ(shop.Dump()["quantity"], 3);
    EXPECT_EQ(shop.Scene().NumberWindow().Total(), 36);
    shop.Tap(TKey::Enter);
    EXPECT_EQ(shop.Dump()["mode"], "sold");
    EXPECT_EQ(shop.Scene().Message(), "Sold1");
    EXPECT_EQ(shop.Party().Gold(), 46);
    EXPECT_EQ(shop.Party().ItemCount(1), 2);
    shop.rig.Frames(30);
    ASSERT_EQ(shop.Dump()["mode"], "sell");

    // Three pieces of a price whose half, times three, does not fit 32 bits: the gold fills up.
    shop.Tap(TKey::Right);
    ASSERT_EQ(shop.Dump()["item"], 3);
    shop.Tap(TKey::Enter);
    shop.Tap(TKey::Right, 2);
    // Three times 1,000,000,000 is more than the 2,147,483,647 a signed 32-bit number holds, so
    // the total is compared as 64 bits.
    EXPECT_EQ(shop.Scene().NumberWindow().Total(), int64_t{3} * 1000000000);
    shop.Tap(TKey::Enter);
    EXPECT_EQ(shop.Party().Gold(), kGoldLimit);
    EXPECT_EQ(shop.Party().ItemCount(3), 0);
    shop.rig.Frames(30);
    // Selling the last piece removes item 3 from the list, and the cursor's old place 1 no longer
    // exists.
    EXPECT_EQ(shop.Dump()["cursor"], 0) << "the cursor stays on the list";
}

TEST(TQorShopScene, EachMessageStyleSpeaksItsOwnLines) {
    for (int32_t style = 0; style < TQorVocabulary::kShopStyles; ++style) {
        SCOPED_TRACE(style);
        const std::string tag = std::to_string(style);
        TShopRig shop({{1, 6, 10}});
        shop.Open(0, style, {1});
        EXPECT_EQ(shop.Dump()["mode"], "command");
        EXPECT_EQ(shop.Scene().Message(), "Welcome" + tag);
        shop.Tap(TKey::Down); // the sell command
        shop.Tap(TKey::Enter);
        EXPECT_EQ(shop.Scene().Message(), "What will you sell" + tag);
        shop.Tap(TKey::Escape); // back to the commands, the cursor where it was
        // The first greeting is used once per visit. Every return to the commands shows the second
        // one.
        EXPECT_EQ(shop.Scene().Message(), "Anything else" + tag);
        EXPECT_EQ(shop.Dump()["cursor"], 1);
        shop.Tap(TKey::Up);
        shop.Tap(TKey::Enter);
        EXPECT_EQ(shop.Scene().Message(), "What will you buy" + tag);
        shop.Tap(TKey::Escape);
        // Coming back from buying leaves the cursor on the first command, so two steps reach the
        // third.
        shop.Tap(TKey::Down, 2); // leave
        shop.Tap(TKey::Enter);
        EXPECT_EQ(shop.rig.System().Scene, kSceneField);
        // Looking at both lists without trading still counts as nothing traded.
        EXPECT_EQ(shop.rig.System().GetVariable(1), 2);
    }
    // A style the vocabulary lacks shows empty lines rather than stopping the game.
    TShopRig shop({{1, 6, 10}});
    shop.Open(0, 7, {1});
    EXPECT_EQ(shop.Scene().Message(), "");
    shop.Tap(TKey::Escape);
    EXPECT_EQ(shop.rig.System().Scene, kSceneField);
}

TEST(TQorShopScene, AFaceOnTheLeftMovesAndCutsTheLines) {
    for (const int32_t right : {0, 1}) {
        SCOPED_TRACE(right);
        TShopRig shop({{1, 6, 10}});
        TQorgSystem& system = shop.rig.System();
        // Sixty letters are longer than the line, so the cut is sure to show.
        shop.rig.DataBase().Vocabulary().Shops[0].Greeting = std::string(60, 'w');
        system.FaceName = "Clerk"; // the face picture itself is not needed to place the lines
        system.FaceRight = right;
        shop.Open(0, 0, {1});
        // A face on the left pushes the text from 8 to 80, past the picture. The line is cut to 38
        // letters on either side.
        EXPECT_EQ(shop.Scene().TextX(), right ? 8 : 80);
        EXPECT_EQ(shop.Scene().Message(), std::string(38, 'w'));
        shop.Tap(TKey::Escape);
    }
}

TEST(TQorShopScene, ShowsWhetherEachMemberGainsFromTheEquipment) {
    // Weapons 1 (attack 5), 2 (attack 10), 3 (attack 1), 6 (attack 3), shield 4 (attack 3),
    // potion 5.
    TShopRig shop(
        {{1, 1, 10, 5}, {2, 1, 10, 10}, {3, 1, 10, 1}, {4, 2, 10, 3}, {5, 6, 10}, {6, 1, 10, 3}});
    TQorgPlayerItem& hero = shop.rig.Objects().Players().Actor(1);
    // Weapon 1 with attack 5 in the first hand is the measure that every case is compared with.
    hero.SetEquipmentRaw(0, 1);
    const struct {
        const char* what;
        bool twoWeapons;
        int32_t second; // the second hand's item
        int32_t item;
        // The expected rows are 0 for a gain, 2 for a loss, 3 for an item already worn and -1 for
        // none at all.
        int row;
    } cases[] = {
        {"stronger", false, 0, 2, 0},
        {"weaker", false, 0, 3, 2},
        {"the same one", false, 0, 1, 3},
        {"not equipment", false, 0, 5, -1},
        {"a shield", false, 0, 4, 0},
        {"a shield with two weapons", true, 3, 4, -1},
        {"better in the second hand only", true, 3, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hero.FTwoWeapons = c.twoWeapons;
        hero.SetEquipmentRaw(1, c.second);
        EXPECT_EQ(shop.Scene().IndicatorRow(0, c.item), c.row);
        // Finding the answer involves trying the item on, so both hands must hold the same items
        // afterwards as before.
        EXPECT_EQ(hero.EquipmentAt(0), 1) << "the equipment is put back";
        EXPECT_EQ(hero.EquipmentAt(1), c.second);
    }
}

TEST(TQorShopScene, GoodsTheDatabaseLacksStopTheGame) {
    TShopRig shop({{1, 6, 10}});
    try {
        // Item 1 exists and 42 does not, so one bad entry is enough to refuse the whole list. The
        // error comes out of running the script that opens the shop.
        shop.Open(0, 0, {1, 42});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The exception is caught by hand because its text matters here, not just its type.
        EXPECT_STREQ(e.what(), kMsgInvalidItem);
    }
}
