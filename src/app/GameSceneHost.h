#pragma once

#include "data/DSaveHeader.h"
#include "scenes/LS_SaveFile.h"

#include <functional>

class TQorgSystem;

// What the title, save and game-over scenes ask of the running game, answered from the system
// state. Loading and saving whole games arrive with the save data; until then a new game starts
// on the title's command and no slot loads.
class TGameSceneHost final : public TSceneSystemHost, public TSaveGameHost {
public:
    // newGame puts the run-time objects into the new-game state and the party on its map.
    TGameSceneHost(TQorgSystem& system, std::function<void()> newGame)
        : FSystem(system), FNewGame(std::move(newGame)) {}

    void SetScene(int scene) override;
    void PlayTitleMusic() override;
    void FadeOutMusic(int ms) override;
    void StopMusic() override;
    void ReplayCurrentMusic() override;
    int32_t SaveCount() const override;
    void SetSaveCount(int32_t count) override;
    int32_t LastSaveSlot() const override;
    void SetLastSaveSlot(int32_t slot) override;
    void RefreshMapEvents() override {}
    void FieldFadeIn() override {}

    void NewGame() override;
    bool LoadSlot(int) override { return false; }
    void SaveSlot(int) override {}

private:
    TQorgSystem& FSystem;
    std::function<void()> FNewGame;
};
