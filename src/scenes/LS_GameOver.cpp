/*
 * The first Update after a reset loads the picture and fades it in; a button press then fades it
 * out, resets the scene and raises the restart.
 */
#include "scenes/LS_GameOver.h"

#include "data/LD_System.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "gfx/VantorDraw.h"

TQorGameOverScene::TQorGameOverScene(TVantorDraw& draw, TMultiInput& input, TAssetLookup& assets,
                                     const TQorSystem& database)
    : TQorScene(draw, input), FAssets(assets), FDatabase(database) {}

void TQorGameOverScene::Reset() {
    TQorScene::Reset();
    FStarted = false;
    FSheet.Clear();
}

void TQorGameOverScene::Start() {
    FSheet.SetSize(TVantorDraw::kScreenWidth, TVantorDraw::kScreenHeight);
    FSheet.LoadFromFile(
        FAssets.FindAssetFile(FDatabase.GameOverName, "GameOver", ImageExtensions()), true);
    // Set before the fade because Draw returns at once while it is false.
    FStarted = true;
    FadeIn(1);
}

void TQorGameOverScene::Update() {
    if (!FStarted) {
        Start();
    }
    if (FInput.IsPressed(TButton::Decision) || FInput.IsPressed(TButton::Cancel)) {
        FadeOut(1);
        // The scene resets itself first, so the next game over loads its picture afresh.
        Reset();
        FDraw.RaiseReset();
    }
}

void TQorGameOverScene::Draw() {
    if (!FStarted) {
        return;
    }
    TVantorBoard& board = FDraw.Board();
    board.Clear();
    board.DrawSheet(0, 0, FSheet.BoundsRect(), FSheet);
}
