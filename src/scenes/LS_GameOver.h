#pragma once

#include "engine/GameScenes.h"
#include "gfx/VantorSheet.h"

class TAssetLookup;
class TQorSystem;

// Scene 7: the game-over picture until the decision or cancel button, then the whole game
// restarts from its reset (the title follows). Starts and stops no music.
class TQorGameOverScene : public TQorScene {
public:
    // database: the database's system record (game-over picture name).
    TQorGameOverScene(TVantorDraw& draw, TMultiInput& input, TAssetLookup& assets,
                      const TQorSystem& database);

    void Reset() override;
    void Update() override;
    void Draw() override;

    bool Started() const { return FStarted; }
    const TVantorSheet& Sheet() const { return FSheet; }

private:
    void Start();

    TAssetLookup& FAssets;
    const TQorSystem& FDatabase;
    bool FStarted = false;
    TVantorSheet FSheet;
};
