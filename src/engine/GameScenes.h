#pragma once

#include "gfx/VantorSheet.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

class TVantorDraw;
class TMultiInput;

// The scene numbers of the system state.
constexpr int kSceneCount = 9;
enum TSceneNumber : uint8_t {
    kSceneField,
    kSceneMenu,
    kSceneBattle,
    kSceneShop,
    kSceneName,
    kSceneSaveFile,
    kSceneTitle,
    kSceneGameOver,
    kSceneDebug
};

// Base of the nine scenes: the shared fades and screen transitions. Each helper blocks until it
// is done, running its own frames.
class TQorScene {
public:
    TQorScene(TVantorDraw& draw, TMultiInput& input);
    virtual ~TQorScene() = default;
    TQorScene(const TQorScene&) = delete;
    TQorScene& operator=(const TQorScene&) = delete;

    // Back to the initial state; the base clears both transition boards.
    virtual void Reset();
    // One frame of logic.
    virtual void Update() = 0;
    // The scene's whole picture onto the screen board.
    virtual void Draw() = 0;
    // What unattended runs show of the scene in the state dump; nothing by default.
    virtual void DumpState(nlohmann::json& out) const { (void)out; }
    // Centre of the zoom transition.
    virtual TPoint TransitionCentre() const { return {160, 120}; }

    void FrameStep();
    void FadeIn(double step);
    void FadeOut(double step);
    void ShowScreen(uint8_t type);
    void EraseScreen(uint8_t type);
    void Transition(bool show, uint8_t type);
    void CrossFade();
    void Flash();

    TVantorBoard& OldBoard() { return FOldBoard; }
    TVantorBoard& NewBoard() { return FNewBoard; }

protected:
    TVantorDraw& FDraw;
    TMultiInput& FInput;

private:
    bool MayDraw();
    void Mosaic(const TVantorBoard& source, int a);
    void Wave(const TVantorBoard& source, int a);

    TVantorBoard FOldBoard;
    TVantorBoard FNewBoard;
};
