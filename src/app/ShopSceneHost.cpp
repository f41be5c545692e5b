/*
 * Installs the shop scene as one object that also serves as its host. Through the host the scene
 * reads the frame counter and the face settings, and requests a scene change by number. These
 * reads go straight to the system state, so the scene sees current values on each call.
 */
#include "app/ShopSceneHost.h"

#include "app/GameMain.h"
#include "scenes/LS_Shop.h"

#include <memory>

namespace {

class TSystemShopHost : public TShopSceneHost {
public:
    explicit TSystemShopHost(TQorgSystem& system) : FSystem(system) {}
    // Narrowed to a byte, so numbers above 255 would wrap round.
    void SetScene(int scene) override { FSystem.Scene = static_cast<uint8_t>(scene); }
    int32_t FrameCount() const override { return FSystem.FrameCount; }
    bool FaceVisible() const override { return FSystem.FaceVisible(); }
    int FaceRight() const override { return FSystem.FaceRight; }
    // Hands out the system's own sheet by reference, not a copy.
    TVantorSheet& FaceSheet() override { return FSystem.FaceSheet(); }

private:
    TQorgSystem& FSystem;
};

// The host is the first base, so it exists before the scene that borrows it.
class TInstalledShopScene final : private TSystemShopHost, public TQorShopScene {
public:
    explicit TInstalledShopScene(TFormQorGameMain& game)
        : TSystemShopHost(game.System()),
          TQorShopScene(game.Draw(), game.Input(), game.Windows(), game.DataBase(),
                        game.Objects().PartyInfo(), game.Objects().World().CharSets(),
                        game.Objects().CommandWorld().Shop, *this) {}
};

} // namespace

void InstallShopScene(TFormQorGameMain& game) {
    game.SetScene(kSceneShop, std::make_unique<TInstalledShopScene>(game));
}
