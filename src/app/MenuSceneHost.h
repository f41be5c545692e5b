#pragma once

class TFormQorGameMain;

// Creates the menu scene and what it asks of the game, and gives it to the main window.
void InstallMenuScene(TFormQorGameMain& game);
