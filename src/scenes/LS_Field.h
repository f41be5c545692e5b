#pragma once

#include "engine/GameScenes.h"
#include "game/EventCommands.h"
#include "game/LGD_Character.h"
#include "game/LGD_Map.h"
#include "game/LGD_Party.h"
#include "gfx/VantorSheet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TAssetLookup;
class TMultiInput;
class TQorCharSetGraphic;
class TQorChipSetGraphic;
class TQorDataBase;
class TQorMap;
class TQorMapTree;
class TQorMessageWindow;
class TQorgPanorama;
class TQorgPartyInfo;
class TQorgPicture;
class TQorgScreen;
class TQorgScripter;
class TQorgCommonEvent;
class TQorgEvent;
class TQorgShip;
class TQorgSystem;
class TVantorDraw;

// The unit named by a broken invariant of the field's character list.
inline constexpr char kAssertField[] = "LS_Field";

// What the field needs of the run-time map events and the common events (kept by the events
// unit). Event indices are list positions, 0 .. Count - 1.
class TFieldEvents {
public:
    virtual ~TFieldEvents() = default;
    virtual int Count() const = 0;
    virtual TQorgCharacter& Character(int index) = 0;
    // The event has an active page: it is drawn, found and can be started.
    virtual bool HasPage(int index) const = 0;
    virtual int Trigger(int index) const = 0; // of the active page
    // Whether the event is started now (an empty page never is).
    virtual bool Start(int index, bool byActionKey) = 0;
    // A map event was started and waits for the main interpreter.
    virtual bool AnyStarted() const = 0;
    virtual void RefreshPages() = 0;
    // Once per frame, before the characters move: every common event's parallel run, in order.
    virtual void UpdateCommonEvents() = 0;
    virtual bool CommonEventReady() const = 0; // one is ready to autorun
};

// The events of the map and the common events as the field sees them.
class TQorgFieldEvents final : public TFieldEvents {
public:
    TQorgFieldEvents(TQorgEvent& events, TQorgCommonEvent& commonEvents)
        : FEvents(events), FCommonEvents(commonEvents) {}

    int Count() const override;
    TQorgCharacter& Character(int index) override;
    bool HasPage(int index) const override;
    int Trigger(int index) const override;
    bool Start(int index, bool byActionKey) override;
    bool AnyStarted() const override;
    void RefreshPages() override;
    void UpdateCommonEvents() override;
    bool CommonEventReady() const override;

private:
    TQorgEvent& FEvents;
    TQorgCommonEvent& FCommonEvents;
};

// The characters' view of the field: the run-time map, the terrain, the sheets and the screen
// effects, and every character on the map. Created before the party and the vehicles, which
// keep a reference to it; the field scene attaches them.
class TFieldWorld final : public TCharacterWorld {
public:
    TFieldWorld(TQorgMap& map, TQorDataBase& dataBase, TQorCharSetGraphic& charSets,
                TQorChipSetGraphic& chipSetGraphic, TQorgScreen& screen);

    void Attach(TQorgParty* party, TQorgShip* boat, TQorgShip* ship, TQorgShip* airship,
                TFieldEvents* events, const TQorgScripter* scripter);

    int Width() const override;
    int Height() const override;
    bool LoopsX() const override;
    bool LoopsY() const override;
    bool IsValid(int x, int y) const override;
    int WrapX(int x) const override;
    int WrapY(int y) const override;
    int ScrollX() const override;
    int ScrollY() const override;
    bool IsPassable(int x, int y, int32_t exceptId, int dirBit) const override;
    uint8_t UpperChipFlags(int chip) const override;
    int TerrainIdAt(int x, int y) const override;
    int BushDepthOf(int terrainId) const override;
    int CharacterCount() const override;
    TQorgCharacter& CharacterAt(int index) override;
    TPoint PartyTile() const override;
    bool ForegroundEventRunning() const override;
    void RefreshEventPages() override;
    TQorCharSetGraphic& CharSets() override { return FCharSets; }
    TQorChipSetGraphic* ChipSetGraphic() override;
    TMapTone ScreenTone() const override;
    int ShakeX() const override;
    int ShakeY() const override;

    TFieldEvents* Events() const { return FEvents; }

private:
    // The vehicles on the party's map, in the order boat, ship, airship.
    int VehicleCount() const;
    TQorgShip* VehicleAt(int n) const;

    TQorgMap& FMap;
    TQorDataBase& FDataBase;
    TQorCharSetGraphic& FCharSets;
    TQorChipSetGraphic& FChipSetGraphic;
    TQorgScreen& FScreen;
    TQorgParty* FParty = nullptr;
    TQorgShip* FVehicles[3] = {};
    TFieldEvents* FEvents = nullptr;
    const TQorgScripter* FScripter = nullptr;
};

// Everything the field scene works with; all borrowed. Events and the interpreter may be
// missing (nothing runs then); MusicPlaying tells the inn when its music has ended.
struct TFieldContext {
    TVantorDraw& Draw;
    TMultiInput& Input;
    TQorgSystem& System;
    TQorDataBase& DataBase;
    const TQorMapTree& MapTree;
    TQorMap& MapFile;
    TAssetLookup& Assets;
    TQorgMap& Map;
    TQorgPanorama& Panorama;
    TQorgScreen& Screen;
    TQorgPicture& Pictures;
    TFieldWorld& World;
    TQorgParty& Party;
    TQorgShip& Boat;
    TQorgShip& Ship;
    TQorgShip& Airship;
    TQorgPartyInfo& PartyInfo;
    TQorMessageWindow& MessageWindow;
    TBattleSetup& Battle;
    TFieldEvents* Events = nullptr;
    TQorgScripter* Scripter = nullptr;
    bool TestPlay = false;
    std::function<bool()> MusicPlaying = {};
};

// Scene 0: the map the party walks on.
class TQorFieldScene final : public TQorScene,
                             public TQorgMapHost,
                             public TPartyHost,
                             public TCommandField {
public:
    // Attaches itself as the map's and the party's host and fills the world's lists.
    explicit TQorFieldScene(const TFieldContext& context);

    void Reset() override;
    void Update() override;
    void Draw() override;
    // The party's place on the screen.
    TPoint TransitionCentre() const override;

    // TCommandField
    void RequestTransfer(int32_t mapId, int x, int y, int direction) override;
    void ProcessTransfer() override;
    void EraseScreen(uint8_t transition) override { TQorScene::EraseScreen(transition); }
    void ShowScreen(uint8_t transition) override { TQorScene::ShowScreen(transition); }
    void FadeOut(double step) override { TQorScene::FadeOut(step); }
    void CallBattle() override; // also the party's
    void Rest() override;
    void CheckGameOver() override;
    bool TransferPending() const { return FTransferPending; }

    // Set when the message window's last closing stage must be seen even in a late frame; the
    // main loop draws then, and drawing clears it.
    bool ForceDraw() const { return FForceDraw; }
    void ClearForceDraw() { FForceDraw = false; }
    bool Shown() const { return FShown; }
    // A scene that shows the map itself on leaving (the battle, with its transition) spares the
    // field its fade-in.
    void MarkStarted() { FShown = true; }

    // TQorgMapHost
    int32_t PartyMapId() const override;
    int PartyX() const override;
    int PartyY() const override;
    void GenerateMap(TQorMap& map, const TQorChipSetGraphic& chipSet, int partyX,
                     int partyY) override;
    void MapEntered(int viewOffsetX, int viewOffsetY) override;

    // TPartyHost
    bool StartEventsAt(int x, int y, bool sameLayer, int trigger, bool byActionKey) override;
    bool EventWithPageAt(int x, int y, bool sameLayerOnly) const override;
    bool EventsWaiting() const override;
    bool MessageWindowExists() const override;
    bool WalkThroughHeld() const override;
    TBattleSetup& Battle() override { return FContext.Battle; }

private:
    // Steps 3 to 5 of a frame: common events, then every character once.
    void UpdateCharacters();
    void CloseMessageWindow();
    void DrawTimers(TVantorBoard& board);
    // The database's frame picture over everything, loaded when its name changes.
    void DrawFrame(TVantorBoard& board);

    TFieldContext FContext;
    bool FShown = false;
    bool FTransferPending = false;
    int32_t FTransferMap = 0;
    int32_t FTransferX = 0;
    int32_t FTransferY = 0;
    int32_t FTransferDirection = 0;
    bool FForceDraw = false;
    std::vector<TQorgCharacter*> FLayers[3]; // reused by Draw
    TVantorSheet FFrameSheet;
    std::string FFrameName; // of FFrameSheet; empty: none loaded
};
