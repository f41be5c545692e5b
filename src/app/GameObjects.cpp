/*
 * Creates the objects of one game and ties them together. The constructor builds them from the map
 * and party up to the events and scripts, then closes the circles between them with Attach calls.
 * The save data and the field scene work on these same objects through the borrowed sets that
 * SaveObjects and FieldContext assemble. Reset returns everything to the new-game state, and
 * EnterStartMap then places the party. The main window keeps one such set for the running game and
 * makes a temporary one to try a save slot.
 */
#include "app/GameObjects.h"

#include "app/GameMain.h"
#include "data/DataBaseObj.h"
#include "data/LD_MapTree.h"
#include "game/DataCommands.h"
#include "game/LGD_System.h"
#include "game/MapCommands.h"
#include "gfx/VantorDraw.h"

#include <stdexcept>

// Members are initialized in the order the header declares them, whatever the order written here.
// The ships must exist before FCommandWorld, which dereferences all three, and FNames before the
// message window that takes it.
TGameObjects::TGameObjects(TVantorDraw& draw, TQorDataBase& dataBase, const TQorMapTree& mapTree,
                           TQorMap& mapFile, TAssetLookup& assets, TQorgSystem& system,
                           TMultiInput& input, TWindowContext& windows, const TQorgHooks& hooks,
                           bool testPlay)
    : FDataBase(dataBase), FMapTree(mapTree), FMapFile(mapFile), FSystem(system), FInput(input),
      FPictures(assets), FChipSetGraphic(assets), FCharSets(assets), FPanorama(assets),
      FMap(mapFile, dataBase.ChipSets(), mapTree, FChipSetGraphic, FPanorama, system, assets),
      FWorld(FMap, dataBase, FCharSets, FChipSetGraphic, FScreen),
      FPlayers(dataBase, system, hooks), FPartyInfo(dataBase, system, FPlayers, hooks),
      FParty(FWorld, system, FMap, mapFile, FPanorama, dataBase, mapTree, FPartyInfo, FScreen,
             input),
      FShips{std::make_unique<TQorgShip>(1, FWorld, system, dataBase, mapTree, FMap),
             std::make_unique<TQorgShip>(2, FWorld, system, dataBase, mapTree, FMap),
             std::make_unique<TQorgShip>(3, FWorld, system, dataBase, mapTree, FMap)},
      FMessageWindow(windows, system.MessageSettings(), FNames, testPlay),
      FCommandWorld{.System = system,
                    .DataBase = dataBase,
                    .Assets = assets,
                    .Draw = draw,
                    .Input = input,
                    .Players = FPlayers,
                    .PartyInfo = FPartyInfo,
                    .MessageWindow = FMessageWindow,
                    .MessagePool = FPool,
                    .Map = FMap,
                    .Panorama = FPanorama,
                    .Screen = FScreen,
                    .Pictures = FPictures,
                    .Party = FParty,
                    .Boat = *FShips[0],
                    .Ship = *FShips[1],
                    .Airship = *FShips[2],
                    .Teleport = FTeleport,
                    .Battle = FBattle} {
    // The script host and the events need each other. The host is made first without them, the
    // events take it by reference, and AttachEvents then gives it the finished objects.
    FScriptHost = std::make_unique<TFieldScriptHostImpl>(
        draw, input, FMessageWindow, FPool, FParty, *FShips[0], *FShips[1], *FShips[2], testPlay);
    FEvents = std::make_unique<TQorgEvent>(FWorld, system, FPartyInfo, FCommands, *FScriptHost);
    FCommonEvents = std::make_unique<TQorgCommonEvent>(dataBase.CommonEvents(), system, FCommands,
                                                       FScriptHost.get());
    FScripter = std::make_unique<TQorgScripter>(FCommands, system, FScriptHost.get());
    FFieldEvents = std::make_unique<TQorgFieldEvents>(*FEvents, *FCommonEvents);
    FScriptHost->AttachEvents(FEvents.get(), FCommonEvents.get());
    // The map was built long before the events, so it also learns of them only now.
    FMap.SetEvents(FEvents.get());
    FScriptHost->AttachCommands(&FCommandWorld);
    // The command world still lacks its field, mixer and save scene here; the main window attaches
    // them after construction.
    RegisterDataCommands(FCommands, FCommandWorld);
    RegisterMapCommands(FCommands, FCommandWorld);
    // SaveObjects dereferences the events, common events and scripter, so this comes after them.
    // The lambda looks at FClock on each call, so a clock set later still counts; until then the
    // time is 0.
    FSaveData = std::make_unique<TQorgSaveData>(
        SaveObjects(), [this] { return FClock ? FClock() : 0.0; }, GameGlobals());
}

TSaveObjects TGameObjects::SaveObjects() {
    return TSaveObjects{
        .DataBase = FDataBase,
        .MapFile = FMapFile,
        .System = FSystem,
        .Screen = FScreen,
        .Pictures = FPictures,
        .Party = FParty,
        .Boat = *FShips[0],
        .Ship = *FShips[1],
        .Airship = *FShips[2],
        .Players = FPlayers,
        .PartyInfo = FPartyInfo,
        .Teleport = FTeleport,
        .Map = FMap,
        .Events = *FEvents,
        .Panorama = FPanorama,
        .Scripter = *FScripter,
        .CommonEvents = *FCommonEvents,
    };
}

TGameObjects::~TGameObjects() = default;

void TGameObjects::Reset() {
    FPool.Clear();
    // Nothing of the game left behind may point into the frames the reset frees.
    if (FMessageWindow.Exists()) {
        FMessageWindow.Release();
    }
    FMessageWindow.SetChoiceResult(nullptr);
    // The inn question is replaced as a whole, while the shop and the battle lose only the pointer
    // to their result. All of this comes before ResetAll, which frees what the pointers refer to.
    FCommandWorld.Inn = TInnQuestion{};
    FCommandWorld.Shop.Result = nullptr;
    FBattle.ResultSlot = nullptr;
    FSaveData->ResetAll();
}

void TGameObjects::EnterStartMap(TQorFieldScene& field) {
    const TQorMapStartPosition& start = FMapTree.StartPosition;
    // Map id 0 means that no start was set. Throwing here leaves the field untouched.
    if (start.PartyMapId == 0) {
        throw std::runtime_error(kMsgNoStartPosition);
    }
    field.RequestTransfer(start.PartyMapId, start.PartyX, start.PartyY, 0);
    // Works on the request just made, so the transfer is carried out before this method returns.
    field.ProcessTransfer();
}

// The draw object and the assets are parameters because this class keeps no reference to them. The
// events and the scripter go out as plain pointers that stay owned here, so the scene must not be
// used after these objects are gone.
TFieldContext TGameObjects::FieldContext(TVantorDraw& draw, TAssetLookup& assets, bool testPlay) {
    return TFieldContext{
        .Draw = draw,
        .Input = FInput,
        .System = FSystem,
        .DataBase = FDataBase,
        .MapTree = FMapTree,
        .MapFile = FMapFile,
        .Assets = assets,
        .Map = FMap,
        .Panorama = FPanorama,
        .Screen = FScreen,
        .Pictures = FPictures,
        .World = FWorld,
        .Party = FParty,
        .Boat = *FShips[0],
        .Ship = *FShips[1],
        .Airship = *FShips[2],
        .PartyInfo = FPartyInfo,
        .MessageWindow = FMessageWindow,
        .Battle = FBattle,
        .Events = FFieldEvents.get(),
        .Scripter = FScripter.get(),
        .TestPlay = testPlay,
    };
}

std::string TGameObjects::TMessageNames::ActorName(int actorId) {
    const TQorgPlayerItem* actor = FOwner.FPlayers.Find(actorId);
    // An unknown actor id gives an empty name instead of an error.
    return actor ? actor->GetName() : std::string();
}

int TGameObjects::TMessageNames::LeaderId() {
    // The leader is the member in the first place of the party, so a change of order changes the
    // answer.
    return FOwner.FPartyInfo.MemberId(0);
}

int TGameObjects::TMessageNames::ScreenY() {
    // Read from the party on each call, so the message window gets the current position.
    return FOwner.FParty.ScreenY();
}
