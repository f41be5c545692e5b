#pragma once

#include "game/DSaveData.h"
#include "game/EventCommands.h"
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

// A game whose map tree gives no start position.
inline constexpr char kMsgNoStartPosition[] =
    "\xc6\xc4\xc6\xbc \xc3\xca\xb1\xe2 \xc0\xa7\xc4\xa1 \xbc\xb3\xc1\xa4\xc0\xcc \xb5\xc7"
    "\xc1\xf6 \xbe\xca\xbe\xd2\xbd\xc0\xb4\xcf\xb4\xd9."; // 파티 초기 위치 설정이 되지 않았습니다.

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

    // Every run-time object in the new-game state, the message pool emptied.
    void Reset();
    // The party at the start position of the map tree; raises kMsgNoStartPosition when the game
    // has none.
    void EnterStartMap(TQorFieldScene& field);

    // Summaries carry the local time, which only the program may read; without a clock they
    // carry 0.
    void SetSaveClock(TSaveClock clock) { FClock = std::move(clock); }
    TQorgSaveData& SaveData() { return *FSaveData; }
    TSaveObjects SaveObjects();

    TFieldContext FieldContext(TVantorDraw& draw, TAssetLookup& assets, bool testPlay);

    // The commands reach the field scene and the movie sound once the main window has them.
    void AttachField(TCommandField* field) { FCommandWorld.Field = field; }
    void AttachMixer(TAudioMixer* mixer) { FCommandWorld.Mixer = mixer; }
    void AttachSaveScene(TCommandSaveScene* scene) { FCommandWorld.SaveScene = scene; }

    TQorgScreen& Screen() { return FScreen; }
    TQorgPicture& Pictures() { return FPictures; }
    TQorgMap& Map() { return FMap; }
    TQorgPanorama& Panorama() { return FPanorama; }
    TFieldWorld& World() { return FWorld; }
    TQorgPlayer& Players() { return FPlayers; }
    TQorgPartyInfo& PartyInfo() { return FPartyInfo; }
    TQorgParty& Party() { return FParty; }
    // kind 1 boat, 2 ship, 3 airship
    TQorgShip& Vehicle(int kind) { return *FShips.at(static_cast<size_t>(kind - 1)); }
    TQorgTeleport& Teleport() { return FTeleport; }
    TBattleSetup& Battle() { return FBattle; }
    TQorMessageWindow& MessageWindow() { return FMessageWindow; }
    TQorMessagePool& MessagePool() { return FPool; }
    TQorgCommandTable& Commands() { return FCommands; }
    TCommandWorld& CommandWorld() { return FCommandWorld; }
    TFieldScriptHostImpl& ScriptHost() { return *FScriptHost; }
    TQorgEvent& Events() { return *FEvents; }
    TQorgCommonEvent& CommonEvents() { return *FCommonEvents; }
    TQorgScripter& Scripter() { return *FScripter; }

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
    TCommandWorld FCommandWorld;
    std::unique_ptr<TFieldScriptHostImpl> FScriptHost;
    std::unique_ptr<TQorgEvent> FEvents;
    std::unique_ptr<TQorgCommonEvent> FCommonEvents;
    std::unique_ptr<TQorgScripter> FScripter;
    std::unique_ptr<TQorgFieldEvents> FFieldEvents;
    TSaveClock FClock;
    std::unique_ptr<TQorgSaveData> FSaveData;
};
