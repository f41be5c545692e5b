#pragma once

#include "game/GR_CharSet.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_CmnEvent.h"
#include "game/LGD_Event.h"
#include "game/LGD_Map.h"
#include "game/LGD_Panorama.h"
#include "game/LGD_Party.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Picture.h"
#include "game/LGD_Player.h"
#include "game/LGD_Screen.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_Ship.h"
#include "game/LGD_Teleport.h"
#include "scenes/FieldScriptHost.h"
#include "scenes/LS_Field.h"
#include "ui/MessageWindow.h"

#include <array>
#include <memory>

class TAssetLookup;
class TMultiInput;
class TQorDataBase;
class TQorMap;
class TQorMapTree;
class TQorgSystem;
struct TWindowContext;

// The run-time objects of a game on the field, created once in the order the saved game lists
// them; borrowers are declared after what they borrow, so they go first.
class TGameObjects {
public:
    TGameObjects(TVantorDraw& draw, TQorDataBase& dataBase, const TQorMapTree& mapTree,
                 TQorMap& mapFile, TAssetLookup& assets, TQorgSystem& system, TMultiInput& input,
                 TWindowContext& windows, const TQorgHooks& hooks, bool testPlay);
    ~TGameObjects();

    // The new-game state: actors first (the party reads its faces from them), then the party.
    void Reset();
    // The party at the start position of the map tree.
    void EnterStartMap(TQorFieldScene& field);

    TFieldContext FieldContext(TVantorDraw& draw, TAssetLookup& assets, bool testPlay);

    TQorgPlayer& Players() { return FPlayers; }
    TQorgPartyInfo& PartyInfo() { return FPartyInfo; }
    TQorMessageWindow& MessageWindow() { return FMessageWindow; }
    TQorgScreen& Screen() { return FScreen; }
    TQorMessagePool& MessagePool() { return FPool; }
    TQorgCommandTable& Commands() { return FCommands; }
    TQorgParty& Party() { return FParty; }
    TQorgPicture& Pictures() { return FPictures; }

private:
    class TMessageNames final : public TMessageParty {
    public:
        explicit TMessageNames(TGameObjects& owner) : FOwner(owner) {}
        std::string ActorName(int actorId) override;
        int LeaderId() override;
        int ScreenY() override;

    private:
        TGameObjects& FOwner;
    };

    TQorDataBase& FDataBase;
    const TQorMapTree& FMapTree;
    TQorMap& FMapFile;
    TQorgSystem& FSystem;
    TMultiInput& FInput;
    TQorgScreen FScreen;
    TQorgPicture FPictures;
    TQorChipSetGraphic FChipSetGraphic;
    TQorCharSetGraphic FCharSets;
    TQorgPanorama FPanorama;
    TQorgMap FMap;
    TFieldWorld FWorld;
    TQorgPlayer FPlayers;
    TQorgPartyInfo FPartyInfo;
    TQorgParty FParty;
    std::array<std::unique_ptr<TQorgShip>, 3> FShips;
    TQorgTeleport FTeleport;
    TBattleSetup FBattle;
    TMessageNames FNames{*this};
    TQorMessageWindow FMessageWindow;
    TQorMessagePool FPool;
    TQorgCommandTable FCommands;
    std::unique_ptr<TFieldScriptHostImpl> FScriptHost;
    std::unique_ptr<TQorgEvent> FEvents;
    std::unique_ptr<TQorgCommonEvent> FCommonEvents;
    std::unique_ptr<TQorgScripter> FScripter;
    std::unique_ptr<TQorgFieldEvents> FFieldEvents;
};
