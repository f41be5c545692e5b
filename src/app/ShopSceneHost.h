#pragma once

class TFormQorGameMain;

// Creates the shop scene and what it asks of the game, and gives it to the main window.
void InstallShopScene(TFormQorGameMain& game);
