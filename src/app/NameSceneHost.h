#pragma once

class TFormQorGameMain;

// Creates the name input scene and what it asks of the game, and gives it to the main window.
void InstallNameScene(TFormQorGameMain& game);
