#pragma once

#include <string>

// Values of the whole run, written once at start-up.
struct TGameGlobals {
    std::string ExeFolder; // the game folder, ending in '/'
    bool TestPlayMode = false;
    bool BattleTestMode = false;
    bool ShowTitle = true;
    bool ShowLogo = true;       // cleared by the title scene after the logo was shown once
    bool ExeReadOnly = false;   // the game folder is not writable: saves go to SaveFolder
    std::string GameFolderName; // the game folder's own name
    std::string SaveFolder;     // where save files live, ending in '/'
};
TGameGlobals& GameGlobals();
