#pragma once

class TFormQorGameMain;
class TQorScene;

// Creates the debug scene and what it asks of the game, and gives it to the main window.
void InstallDebugScene(TFormQorGameMain& game);

// Switches to the debug scene, which goes back to returnScene when left (the battle passes its
// own number and runs the returned scene in its loop until the scene number changes).
TQorScene& OpenDebugScene(TFormQorGameMain& game, int returnScene);
