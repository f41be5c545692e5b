/*
 * Answers the title, save and game-over scenes by passing each request on. Music, the scene number
 * and the save bookkeeping go to FSystem, slot loading and saving to FSaves, and work on the field
 * to the callbacks in FField.
 */
#include "app/GameSceneHost.h"

#include "app/GameMain.h"
#include "game/DSaveData.h"
#include "game/LGD_System.h"

void TGameSceneHost::SetScene(int scene) {
    FSystem.Scene = static_cast<uint8_t>(scene);
}

void TGameSceneHost::PlayTitleMusic() {
    FSystem.PlayMusic(FSystem.TitleMusic());
}

void TGameSceneHost::FadeOutMusic(int ms) {
    FSystem.FadeOutMusic(ms);
}

void TGameSceneHost::StopMusic() {
    FSystem.StopMusic();
}

void TGameSceneHost::ReplayCurrentMusic() {
    TQorMusic music = FSystem.CurrentMusic;
    // Cleared on a copy, so the replay starts without a fade while CurrentMusic is not edited
    // here.
    music.FadeIn = 0;
    FSystem.PlayMusic(music, true);
}

int32_t TGameSceneHost::SaveCount() const {
    return FSystem.SaveCount;
}

void TGameSceneHost::SetSaveCount(int32_t count) {
    FSystem.SaveCount = count;
}

int32_t TGameSceneHost::LastSaveSlot() const {
    return FSystem.LastSaveSlot;
}

void TGameSceneHost::SetLastSaveSlot(int32_t slot) {
    FSystem.LastSaveSlot = slot;
}

void TGameSceneHost::RefreshMapEvents() {
    FField.RefreshEvents();
}

void TGameSceneHost::FieldFadeIn() {
    FField.FadeIn();
}

void TGameSceneHost::NewGame() {
    FField.NewGame();
    // Set after the callback, so a throw in it leaves the scene number unchanged.
    FSystem.Scene = kSceneField;
}

bool TGameSceneHost::LoadSlot(int slot) {
    return FSaves.LoadSlot(slot);
}

bool TGameSceneHost::SlotLoads(int slot) {
    // With no TrySlot callback every slot counts as loadable.
    return !FField.TrySlot || FField.TrySlot(slot);
}

bool TGameSceneHost::SaveSlot(int slot) {
    return FSaves.SaveSlot(slot);
}
