#pragma once

#include "engine/GameScenes.h"
#include "game/DSaveHeader.h"
#include "game/EventCommands.h"
#include "ui/GameWindows.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TAssetLookup;

// The game state as the title and save scenes use it; the system state answers for the
// running game.
class TSceneSystemHost {
public:
    virtual ~TSceneSystemHost() = default;
    virtual void SetScene(int scene) = 0;
    // The effective title music, not restarted when it already plays.
    virtual void PlayTitleMusic() = 0;
    virtual void FadeOutMusic(int ms) = 0;
    virtual void StopMusic() = 0;
    // The current music restarted at once, without its fade-in (after a load).
    virtual void ReplayCurrentMusic() = 0;
    virtual int32_t SaveCount() const = 0;
    virtual void SetSaveCount(int32_t count) = 0;
    virtual int32_t LastSaveSlot() const = 0;
    virtual void SetLastSaveSlot(int32_t slot) = 0;
    // The map's run-time events re-pick their pages (after a load).
    virtual void RefreshMapEvents() = 0;
    // The field scene's fade-in that opens a new or loaded game.
    virtual void FieldFadeIn() = 0;
};

// One save slot in a 320 x 64 window: "File nn", and for a slot in use the leader's name,
// level and HP and the faces of up to four party members.
class TQorSaveFileWindow : public TQorWindow {
public:
    static constexpr int kFaceSize = 48;

    TQorSaveFileWindow(TWindowContext& context, TAssetLookup& assets);

    // Reads the slot's summary and draws the window for it (at (0, 0): the scene places it).
    void SetupSlot(int slot, bool saving);
    void Draw() override;

    int SlotNumber() const { return FSlotNumber; }
    double Timestamp() const { return FTimestamp; }
    bool InUse() const { return FTimestamp > 0; }
    const TVantorSheet& Face(int i) const { return FFaces.at(i); }

private:
    TAssetLookup& FAssets;
    int FSlotNumber = 0;
    double FTimestamp = 0;
    std::array<TVantorSheet, TQorgSaveHeader::kFaceCount> FFaces;
};

// Scene 5: the 15 slots, three visible at a time, to save into or load from.
class TQorSaveFileScene : public TQorScene, public TCommandSaveScene {
public:
    static constexpr int kVisibleSlots = 3;
    static constexpr int kSlotHeight = 64;

    TQorSaveFileScene(TVantorDraw& draw, TMultiInput& input, TWindowContext& windows,
                      TAssetLookup& assets, TSceneSystemHost& system, TSaveGameHost& saves);

    void Reset() override;
    void Update() override;
    void Draw() override;

    // Set by whoever opens the scene: true to save, false to load; FromMenu returns a save
    // (or its cancel) to the main menu instead of the map.
    bool Saving() const { return FSaving; }
    void SetSaving(bool saving) override { FSaving = saving; }
    bool FromMenu() const { return FFromMenu; }
    void SetFromMenu(bool fromMenu) override { FFromMenu = fromMenu; }

    bool Started() const { return FStarted; }
    int Slot() const { return FSlot; }
    int TopSlot() const { return FTopSlot; }
    int ScrollShift() const { return FScrollShift; }
    int BlinkCounter() const { return FBlinkCounter; }
    // slot 1 to 15.
    TQorSaveFileWindow& SlotWindow(int slot) { return *FSlotWindows.at(slot - 1); }
    TQorHelpWindow& HelpWindow() { return FHelpWindow; }

private:
    void Start();
    void Leave();
    void Select(int slot);
    void Decide();
    void WaitFrames(int count);

    TWindowContext& FWindows;
    TSceneSystemHost& FSystem;
    TSaveGameHost& FSaves;
    TQorHelpWindow FHelpWindow;
    std::vector<std::unique_ptr<TQorSaveFileWindow>> FSlotWindows;
    bool FStarted = false;
    bool FSaving = false;
    bool FFromMenu = false;
    int FSlot = 1;
    int FTopSlot = 1;
    int FBlinkCounter = 0;
    int FScrollShift = 0;
};
