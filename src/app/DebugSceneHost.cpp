#include "app/DebugSceneHost.h"

#include "app/GameMain.h"

void InstallDebugScene(TFormQorGameMain& game) {
    (void)game;
}
