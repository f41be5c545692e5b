#include "app/ShopSceneHost.h"

#include "app/GameMain.h"

void InstallShopScene(TFormQorGameMain& game) {
    (void)game;
}
