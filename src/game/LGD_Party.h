#pragma once

#include "game/LGD_Character.h"

#include <array>
#include <cstdint>
#include <string>

class TMultiInput;
class TQorDataBase;
class TQorMap;
class TQorMapTree;
class TQorgMap;
class TQorgPanorama;
class TQorgPartyInfo;
class TQorgScreen;
class TQorgShip;

// The view offset of the party's tile from the view's top-left corner, 1/16 pixel.
inline constexpr int kPanHomeX = 2304; // 9 tiles
inline constexpr int kPanHomeY = 1792; // 7 tiles

// The battle about to be fought, as the field and the battle command leave it for the battle
// scene.
struct TBattleSetup {
    int32_t TroopId = 0;
    int32_t Formation = 0; // 0 normal, 1..4 the terrain's special starts
    bool EventBattle = false;
    std::string Backdrop;
    int32_t BackdropGrid = 0;
    int32_t TerrainId = 0;
    bool EscapeAllowed = true;
    bool DefeatContinues = false;
    bool FirstStrike = false;
    int32_t Condition = 0;
    bool FromShownScreen = false;  // the field was visible when the battle was called
    uint8_t* ResultSlot = nullptr; // an event battle's result: 0 victory, 1 escape, 2 defeat
};

// What the party needs of the scene it walks in: the map events and the battle.
class TPartyHost {
public:
    virtual ~TPartyHost() = default;
    // Starts every active event with a page at (x, y) that has this trigger and is in the
    // character layer (sameLayer) or outside it. Whether any was started.
    virtual bool StartEventsAt(int x, int y, bool sameLayer, int trigger, bool byActionKey) = 0;
    // An active event with a page stands at (x, y); sameLayerOnly: one in the character layer.
    virtual bool EventWithPageAt(int x, int y, bool sameLayerOnly) const = 0;
    // A common event is ready to autorun or a map event was started.
    virtual bool EventsWaiting() const = 0;
    virtual bool MessageWindowExists() const = 0;
    // Test play with Ctrl held: through everything, no encounters.
    virtual bool WalkThroughHeld() const = 0;
    virtual TBattleSetup& Battle() = 0;
    virtual void CallBattle() = 0;
};

// The one player character: walks by the input, starts events by touch and by the decision
// key, rolls random encounters, pans the view and rides the vehicles.
class TQorgParty : public TQorgCharacter {
public:
    TQorgParty(TCharacterWorld& world, TQorgSystem& system, TQorgMap& map, const TQorMap& mapFile,
               TQorgPanorama& panorama, TQorDataBase& dataBase, const TQorMapTree& mapTree,
               TQorgPartyInfo& partyInfo, TQorgScreen& screen, TMultiInput& input);

    // None of them owned; the party does nothing that needs a missing one.
    void SetHost(TPartyHost* host) { FHost = host; }
    void SetVehicles(TQorgShip* boat, TQorgShip* ship, TQorgShip* airship);

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    // The revision counters of the map file and the database, for the next load to compare.
    void BeforeSave() override;
    // After a saved game's party is read: the saved map is set up.
    void AfterSaveLoaded();

    bool CollidesWith(const TQorgCharacter& other, bool extra) const override;
    bool CanMove(int fromX, int fromY, int toX, int toY) override;
    void Move(int direction) override;
    void AdvanceStep(int amount) override;
    void UpdateIdle() override;
    void SetGraphic(const std::string& name, int32_t index) override;
    void SetPosition(int32_t mapId, int x, int y) override;
    void Update() override;
    void Draw(TVantorBoard& board) override;

    void RefreshGraphic();
    void ResetAnimation();
    bool CheckEventsHere(int trigger, bool byActionKey);
    bool CheckEventsAhead(int trigger, bool byActionKey);
    bool TryVehicle();
    void LeaveVehicle();
    bool AirshipStep();
    bool CanAirshipLand() const;
    void CheckEncounter();
    void StartEncounter();
    // The chance of a battle on this step, 0..16.
    static double EncounterChance(int32_t count, int32_t rate, int32_t steps);

    // direction 0 up, 1 right, 2 down, 3 left; speed 1..6.
    void Pan(int direction, int tiles, int speed);
    void PanReturn(int speed);
    int PanFramesLeft() const;
    static int32_t PanSpeedOf(int speed);
    void SetPanX(int32_t v) { FPanX = FPanTargetX = v; }
    void SetPanY(int32_t v) { FPanY = FPanTargetY = v; }

    TQorgShip* Vehicle() const; // the one ridden or boarded, or nullptr
    TQorgShip* VehicleOf(int kind) const;
    bool Aboard() const { return FAboard; }
    bool Boarding() const { return FBoarding; }
    bool Disembarking() const { return FDisembarking; }
    int32_t VehicleKind() const { return FVehicle; }
    int32_t WalkSpeed() const { return FWalkSpeed; }
    bool MenuRequested() const { return FMenuRequested; }
    bool ViewFollows() const { return FViewFollows; }
    void SetViewFollows(bool follows) { FViewFollows = follows; }
    int32_t PanX() const { return FPanX; }
    int32_t PanY() const { return FPanY; }
    int32_t PanTargetX() const { return FPanTargetX; }
    int32_t PanTargetY() const { return FPanTargetY; }
    int32_t EncounterCount() const { return FEncounterCount; }
    bool EncounterPending() const { return FEncounterPending; }
    void SetEncounterPending(bool pending) { FEncounterPending = pending; }
    int32_t MapSaveCount() const { return FMapSaveCount; }
    int32_t DatabaseSaveCount() const { return FDatabaseSaveCount; }
    TQorgSystem& System() { return FSystem; }
    TCharacterWorld& World() { return FWorld; }

private:
    void PanStep();
    void TerrainStep();
    // The map's music after a vehicle was left, with its own fade-in.
    void PlayMapMusic();
    uint8_t UpperFlagsAt(int x, int y) const;
    uint8_t LowerFlagsAt(int x, int y) const;

    TQorgMap& FMap;
    const TQorMap& FMapFile;
    TQorgPanorama& FPanorama;
    TQorDataBase& FDataBase;
    const TQorMapTree& FMapTree;
    TQorgPartyInfo& FPartyInfo;
    TQorgScreen& FScreen;
    TMultiInput& FInput;
    TPartyHost* FHost = nullptr;
    std::array<TQorgShip*, 3> FVehicles{}; // boat, ship, airship

    bool FBoarding = false;          // [101]
    bool FAboard = false;            // [102]
    int32_t FVehicle = 0;            // [103]
    bool FDisembarking = false;      // [104]
    int32_t FWalkSpeed = 4;          // [105]
    bool FMenuRequested = false;     // [108]
    bool FViewFollows = true;        // [111]
    int32_t FPanX = kPanHomeX;       // [112]
    int32_t FPanY = kPanHomeY;       // [113]
    int32_t FPanTargetX = kPanHomeX; // [114]
    int32_t FPanTargetY = kPanHomeY; // [115]
    int32_t FPanSpeed = 16;          // [121]
    int32_t FEncounterCount = 0;     // [124]
    bool FEncounterPending = false;  // [125]
    int32_t FMapSaveCount = 0;       // [131]
    int32_t FDatabaseSaveCount = 0;  // [132]
};
