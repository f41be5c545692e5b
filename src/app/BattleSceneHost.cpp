#include "app/BattleSceneHost.h"

#include "app/GameMain.h"

void InstallBattleScene(TFormQorGameMain& game) {
    (void)game;
}
