#pragma once

class TFormQorGameMain;

// Creates the battle scene and what it asks of the game, and gives it to the main window.
void InstallBattleScene(TFormQorGameMain& game);
