#pragma once

class TFormQorGameMain;

// Creates the debug scene and what it asks of the game, and gives it to the main window.
void InstallDebugScene(TFormQorGameMain& game);
