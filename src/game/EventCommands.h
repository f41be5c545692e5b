#pragma once

#include <cstdint>
#include <vector>

class TAssetLookup;
class TAudioMixer;
class TMultiInput;
class TQorDataBase;
class TQorFieldScene;
class TQorSaveFileScene;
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
    TQorFieldScene* Field = nullptr;
    TQorSaveFileScene* SaveScene = nullptr;
    TAudioMixer* Mixer = nullptr;
    TShopCall Shop{};
    TNameCall NameInput{};
    TInnQuestion Inn{};
};
