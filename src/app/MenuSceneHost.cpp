#include "app/MenuSceneHost.h"

#include "app/GameMain.h"

void InstallMenuScene(TFormQorGameMain& game) {
    (void)game;
}
