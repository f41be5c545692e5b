// One frame of the shop and of the name input in a whole headless game: the scene's update (no
// key pressed) and its draw onto the screen board. Target: under 80 us each.
#include "data/DataBaseObj.h"
#include "data/LD_Item.h"
#include "game/CommandRig.h"
#include "game/LGD_PartyInfo.h"
#include "game/MapCommands.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using commandrig::Line;
using commandrig::TCommandRig;

commandrig::TRigSetup Game() {
    commandrig::TRigSetup setup;
    setup.DataBase = [](TQorDataBase& db) {
        db.Players().Fill(4);
        db.System().PartyActors = {1, 2, 3, 4};
        db.System().PartyCount = 4;
        db.Items().Fill(12);
        for (int id = 1; id <= 12; ++id) {
            TQorItemItem& item = db.Items().ItemById(id);
            item.Name = "Goods " + std::to_string(id);
            item.Description = "Something worth buying";
            item.ItemType = static_cast<uint8_t>(id % 7); // weapons and armour among them
            item.Price = 10 * id;
            item.AttackBonus = id;
        }
    };
    return setup;
}

void Frames(benchmark::State& state, TCommandRig& rig, int scene) {
    TQorScene& current = *rig.Game().Scene(scene);
    for (auto _ : state) {
        rig.Game().Input().Poll();
        current.Update();
        current.Draw();
        benchmark::DoNotOptimize(rig.Game().Draw().Board().Row(0)[0]);
    }
}

void BM_ShopBuyList(benchmark::State& state) {
    TCommandRig rig(Game());
    rig.Objects().PartyInfo().GainGold(5000);
    rig.Run({Line(MapCode::kOpenShop, {1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})});
    Frames(state, rig, kSceneShop);
}
BENCHMARK(BM_ShopBuyList);

void BM_ShopQuantity(benchmark::State& state) {
    TCommandRig rig(Game());
    rig.Objects().PartyInfo().GainGold(5000);
    rig.Run({Line(MapCode::kOpenShop, {1, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})});
    rig.Tap(TKey::Down); // a weapon: the indicators are worked out for all four members
    rig.Tap(TKey::Enter);
    Frames(state, rig, kSceneShop);
}
BENCHMARK(BM_ShopQuantity);

void BM_NameInput(benchmark::State& state) {
    TCommandRig rig(Game());
    rig.Run({Line(MapCode::kNameInput, {1, 0, 1})});
    Frames(state, rig, kSceneName);
}
BENCHMARK(BM_NameInput);

} // namespace
