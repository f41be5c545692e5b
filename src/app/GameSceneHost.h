#pragma once

#include "data/DSaveHeader.h"
#include "scenes/LS_SaveFile.h"

class TQorgPartyInfo;
class TQorgPlayer;
class TQorgSystem;

// What the title, save and game-over scenes ask of the running game, answered from the system
// state. Loading and saving whole games arrive with the save data; until then a new game starts
// on the title's command and no slot loads.
class TGameSceneHost final : public TSceneSystemHost, public TSaveGameHost {
public:
    TGameSceneHost(TQorgSystem& system, TQorgPlayer& players, TQorgPartyInfo& party)
        : FSystem(system), FPlayers(players), FParty(party) {}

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
    TQorgPlayer& FPlayers;
    TQorgPartyInfo& FParty;
};
