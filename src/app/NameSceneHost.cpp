#include "app/NameSceneHost.h"

#include "app/GameMain.h"

void InstallNameScene(TFormQorGameMain& game) {
    (void)game;
}
