#pragma once

#include "engine/GameScenes.h"
#include "gfx/VantorSheet.h"
#include "ui/GameWindows.h"

class TAssetLookup;
class TQorSaveFileScene;
class TQorSystem;
class TSaveGameHost;
class TSceneSystemHost;

// Scene 6: the logo once per run, the title picture and music, and the commands new game,
// continue (only with a slot in use) and quit.
class TQorTitleScene : public TQorScene {
public:
    // database: the database's system record (title picture name).
    TQorTitleScene(TVantorDraw& draw, TMultiInput& input, TWindowContext& windows,
                   TAssetLookup& assets, const TQorSystem& database, TSceneSystemHost& system,
                   TSaveGameHost& saves, TQorSaveFileScene& saveScene);

    void Reset() override;
    void Update() override;
    void Draw() override;

    bool Started() const { return FStarted; }
    // Not left since the last game reset: the picture fades in and the window opens animated.
    bool Fresh() const { return FFresh; }
    bool ContinueEnabled() const { return FContinueEnabled; }
    const TQorWindow& CommandWindow() const { return FCommandWindow; }
    const TVantorSheet& Sheet() const { return FSheet; }

private:
    void Start();
    void ShowLogo();
    void Leave();
    void WaitFrames(int count);

    TWindowContext& FWindows;
    TAssetLookup& FAssets;
    const TQorSystem& FDatabase;
    TSceneSystemHost& FSystem;
    TSaveGameHost& FSaves;
    TQorSaveFileScene& FSaveScene;
    bool FStarted = false;
    bool FFresh = true;
    bool FContinueEnabled = false;
    TVantorSheet FSheet;
    TQorWindow FCommandWindow;
};
