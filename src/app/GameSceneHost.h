#pragma once

#include "game/DSaveHeader.h"
#include "scenes/LS_SaveFile.h"

#include <functional>

class TQorgSaveData;
class TQorgSystem;

// What the title, save and game-over scenes ask of the running game, answered from the system
// state and the save data.
class TGameSceneHost final : public TSceneSystemHost, public TSaveGameHost {
public:
    struct TField {
        // Puts the run-time objects into the new-game state and the party on its map.
        std::function<void()> NewGame;
        std::function<void()> RefreshEvents;
        std::function<void()> FadeIn;
        // Loads the slot into a game of its own; whether that worked.
        std::function<bool(int slot)> TrySlot;
    };

    TGameSceneHost(TQorgSystem& system, TQorgSaveData& saves, TField field)
        : FSystem(system), FSaves(saves), FField(std::move(field)) {}

    void SetScene(int scene) override;
    void PlayTitleMusic() override;
    void FadeOutMusic(int ms) override;
    void StopMusic() override;
    void ReplayCurrentMusic() override;
    int32_t SaveCount() const override;
    void SetSaveCount(int32_t count) override;
    int32_t LastSaveSlot() const override;
    void SetLastSaveSlot(int32_t slot) override;
    void RefreshMapEvents() override;
    void FieldFadeIn() override;

    void NewGame() override;
    bool LoadSlot(int slot) override;
    bool SlotLoads(int slot) override;
    bool SaveSlot(int slot) override;

private:
    TQorgSystem& FSystem;
    TQorgSaveData& FSaves;
    TField FField;
};
