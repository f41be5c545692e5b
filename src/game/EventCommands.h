#pragma once

#include <cstdint>
#include <vector>

class TAssetLookup;
class TAudioMixer;
class TMultiInput;
class TQorDataBase;
class TQorgMap;
class TQorgPanorama;
class TQorgParty;
class TQorgPartyInfo;
class TQorgPicture;
class TQorgPlayer;
class TQorgScreen;
class TQorgShip;
class TQorgSystem;
class TQorgTeleport;
class TQorMessagePool;
class TQorMessageWindow;
class TVantorDraw;
struct TBattleSetup;

// What the commands ask of the field scene, which the main window attaches once it exists.
class TCommandField {
public:
    virtual ~TCommandField() = default;
    // direction 0 keep, 1 up, 2 right, 3 down, 4 left; carried out at the end of the field's
    // next frame, or at once by ProcessTransfer.
    virtual void RequestTransfer(int32_t mapId, int x, int y, int direction) = 0;
    virtual void ProcessTransfer() = 0;
    virtual void EraseScreen(uint8_t transition) = 0;
    virtual void ShowScreen(uint8_t transition) = 0;
    virtual void FadeOut(double step) = 0;
    // The battle settings are in the world's Battle already.
    virtual void CallBattle() = 0;
    virtual void Rest() = 0;
    virtual void CheckGameOver() = 0;
};

// What the save command sets on the save scene before handing over to it.
class TCommandSaveScene {
public:
    virtual ~TCommandSaveScene() = default;
    virtual void SetSaving(bool saving) = 0;
    virtual void SetFromMenu(bool fromMenu) = 0;
};

// What the shop command hands to the shop scene.
struct TShopCall {
    int32_t Kind = 0;         // 0 buy and sell, 1 buy only, 2 sell only
    int32_t MessageStyle = 0; // which of the vocabulary's shop texts
    std::vector<int32_t> Goods;
    uint8_t* Result = nullptr; // the result byte of the shop's block
};

// What the name-input command hands to the name-input scene.
struct TNameCall {
    int32_t ActorId = 0;
    int32_t Page = 0;     // the table page the cursor starts on
    int32_t ShowName = 0; // whether the actor's current name is shown to edit
};

// An inn question the message window is answering: once the window has closed, an answer of 0
// takes the price and the party rests.
struct TInnQuestion {
    bool Pending = false;
    int32_t Price = 0;
    uint8_t* Answer = nullptr; // the result byte of the inn's block
};

// The run-time objects the event commands act on, all borrowed. The field scene and the save
// scene exist only once the main window has made them; the movie sound needs the audio mixer when
// there is one.
struct TCommandWorld {
    TQorgSystem& System;
    TQorDataBase& DataBase;
    TAssetLookup& Assets;
    TVantorDraw& Draw;
    TMultiInput& Input;
    TQorgPlayer& Players;
    TQorgPartyInfo& PartyInfo;
    TQorMessageWindow& MessageWindow;
    TQorMessagePool& MessagePool;
    TQorgMap& Map;
    TQorgPanorama& Panorama;
    TQorgScreen& Screen;
    TQorgPicture& Pictures;
    TQorgParty& Party;
    TQorgShip& Boat;
    TQorgShip& Ship;
    TQorgShip& Airship;
    TQorgTeleport& Teleport;
    TBattleSetup& Battle;
    TCommandField* Field = nullptr;
    TCommandSaveScene* SaveScene = nullptr;
    TAudioMixer* Mixer = nullptr;
    TShopCall Shop{};
    TNameCall NameInput{};
    TInnQuestion Inn{};
};
