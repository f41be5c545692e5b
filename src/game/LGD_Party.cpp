/*
 * Runs the party as a character on the map, together with its vehicles, its encounters and the
 * view that follows it. In an idle frame UpdateIdle settles airship height, move route, pending
 * battle and menu before it reads the input; a step that starts brings terrain effects and an
 * encounter roll, and AdvanceStep scrolls the map along. FVehicle names the vehicle, while FAboard
 * tells whether its rules already apply. The pan offset is the party's distance from the view's
 * corner, shared by AdvanceStep, PanStep and SetPosition.
 */
#include "game/LGD_Party.h"

#include "base/Helpers.h"
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/MultiInput.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_Event.h"
#include "game/LGD_Map.h"
#include "game/LGD_Panorama.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "game/LGD_Screen.h"
#include "game/LGD_Ship.h"
#include "game/LGD_System.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kPanSpeeds[6] = {4, 8, 16, 32, 64, 128};
// Far beyond any map (65536 tiles), far below the integer limits.
constexpr int32_t kPanLimit = 1 << 24;
// Far past the count at which the encounter chance stops rising.
constexpr int32_t kEncounterCountLimit = 1 << 30;

// Brings a distance on a looping axis of size tiles into -size x 128 .. size x 128.
int Nearest(int d, int size) {
    const int period = size * kStepUnits;
    if (period <= 0) {
        return d;
    }
    d %= period;
    if (d > period / 2) {
        d -= period;
    } else if (d < -period / 2) {
        d += period;
    }
    return d;
}

int DirectionOfInput(int input) {
    switch (input) {
    case 2:
        return kDirDown;
    case 4:
        return kDirLeft;
    case 6:
        return kDirRight;
    case 8:
        return kDirUp;
    default:
        return -1;
    }
}

} // namespace

TQorgParty::TQorgParty(TCharacterWorld& world, TQorgSystem& system, TQorgMap& map,
                       const TQorMap& mapFile, TQorgPanorama& panorama, TQorDataBase& dataBase,
                       const TQorMapTree& mapTree, TQorgPartyInfo& partyInfo, TQorgScreen& screen,
                       TMultiInput& input)
    : TQorgCharacter(0, world, system), FMap(map), FMapFile(mapFile), FPanorama(panorama),
      FDataBase(dataBase), FMapTree(mapTree), FPartyInfo(partyInfo), FScreen(screen),
      FInput(input) {
    Clear();
}

// The order matters: VehicleOf takes kind - 1 as the index.
void TQorgParty::SetVehicles(TQorgShip* boat, TQorgShip* ship, TQorgShip* airship) {
    FVehicles = {boat, ship, airship};
}

void TQorgParty::Describe(TCatalogDescriber& d) {
    TQorgCharacter::Describe(d);
    d.Boolean(101, "Boarding", FBoarding, false);
    d.Boolean(102, "Aboard", FAboard, false);
    d.Integer(103, "Vehicle", FVehicle, 0);
    d.Boolean(104, "Disembarking", FDisembarking, false);
    d.Integer(105, "WalkSpeed", FWalkSpeed, 4);
    d.Boolean(108, "MenuRequested", FMenuRequested, false);
    d.Boolean(111, "ViewFollows", FViewFollows, true);
    d.Integer(112, "PanX", FPanX, kPanHomeX);
    d.Integer(113, "PanY", FPanY, kPanHomeY);
    d.Integer(114, "PanTargetX", FPanTargetX, kPanHomeX);
    d.Integer(115, "PanTargetY", FPanTargetY, kPanHomeY);
    d.Integer(121, "PanSpeed", FPanSpeed, 16);
    d.Integer(124, "EncounterCount", FEncounterCount, 0);
    d.Boolean(125, "EncounterPending", FEncounterPending, false);
    d.Integer(131, "MapSaveCount", FMapSaveCount, 0);
    d.Integer(132, "DatabaseSaveCount", FDatabaseSaveCount, 0);
}

void TQorgParty::Clear() {
    TQorgCharacter::Clear();
    FSpeed = 4;
}

void TQorgParty::BeforeSave() {
    TQorgCharacter::BeforeSave();
    FMapSaveCount = FMapFile.SaveCount;
    FDatabaseSaveCount = FDataBase.System().SaveCount;
}

void TQorgParty::AfterSaveLoaded() {
    FMap.Setup(true);
    // A damaged file may hold any numbers: the party stands on the map, and the pan and the
    // encounter count stay where their sums and differences cannot overflow.
    KeepOnMap();
    for (int32_t* pan : {&FPanX, &FPanY, &FPanTargetX, &FPanTargetY}) {
        *pan = Clamp(*pan, -kPanLimit, kPanLimit);
    }
    FPanSpeed = Clamp(FPanSpeed, 0, kPanLimit);
    FEncounterCount = Clamp(FEncounterCount, 0, kEncounterCountLimit);
}

// A kind outside boat to airship gives null, which covers a party on foot and an odd number from a
// save.
TQorgShip* TQorgParty::VehicleOf(int kind) const {
    return kind >= kVehicleBoat && kind <= kVehicleAirship
               ? FVehicles[static_cast<size_t>(kind - 1)]
               : nullptr;
}

TQorgShip* TQorgParty::Vehicle() const {
    return VehicleOf(FVehicle);
}

// ---- movement

bool TQorgParty::CollidesWith(const TQorgCharacter& other, bool extra) const {
    if (&other == VehicleOf(kVehicleAirship)) {
        return false;
    }
    return TQorgCharacter::CollidesWith(other, extra);
}

// FAboard decides, not FVehicle: during the boarding step FVehicle is already set, but the party
// still goes by its own rules.
bool TQorgParty::CanMove(int fromX, int fromY, int toX, int toY) {
    if (FAboard) {
        if (TQorgShip* vehicle = Vehicle()) {
            return vehicle->CanMove(fromX, fromY, toX, toY);
        }
    }
    return TQorgCharacter::CanMove(fromX, fromY, toX, toY);
}

void TQorgParty::Move(int direction) {
    const bool wasMoving = Moving();
    TQorgCharacter::Move(direction);
    // Terrain acts once for a step, when it starts; a call during a running step or against an
    // obstacle has no effect here. The airship passes above the ground.
    if (!wasMoving && Moving() && !(FAboard && FVehicle == kVehicleAirship)) {
        TerrainStep();
    }
}

// Positive damage hurts and negative damage heals, so -5 heals each living member by 5. When every
// living member is immune, damaged stays false and a sound meant for damage only is not played.
void TQorgParty::TerrainStep() {
    const TQorGroundItem* ground = FDataBase.Grounds().Find(TerrainId());
    if (!ground) {
        return;
    }
    bool damaged = false;
    for (int i = 0; i < FPartyInfo.MemberCount(); ++i) {
        TQorgPlayerItem* member = FPartyInfo.Member(i);
        // A fallen member stays fallen: terrain damage never brings HP back to 1.
        if (!member || !member->IsAlive()) {
            continue;
        }
        if (ground->Damage > 0 && !member->NoTerrainDamage()) {
            member->DamageHpNonLethal(ground->Damage);
            FScreen.SetFlash(31, 10, 10, 20, 6, 0);
            damaged = true;
        } else if (ground->Damage < 0) {
            member->HealHp(-ground->Damage);
        }
    }
    if (!ground->StepSound.IsOff() && (!ground->StepSoundOnDamage || damaged)) {
        FSystem.PlaySound(ground->StepSound);
    }
}

void TQorgParty::AdvanceStep(int amount) {
    const bool jumping = FJumping; // the base clears it when the step ends
    TQorgCharacter::AdvanceStep(amount);
    if (FViewFollows) {
        // dx and dy are the gap between the view and the place where it would hold the party at
        // its pan offset. The view scrolls only while this gap lies in the direction of movement,
        // so near a map edge the party walks alone until it reaches its place on the screen again.
        int dx = FX * kStepUnits - FMap.ScrollX() - FPanX;
        int dy = FY * kStepUnits - FMap.ScrollY() - FPanY;
        if (FMap.LoopsX()) {
            dx = Nearest(dx, FMap.Width());
        }
        if (FMap.LoopsY()) {
            dy = Nearest(dy, FMap.Height());
        }
        if (jumping) {
            // A jump covers several tiles in one step, so each axis scrolls by amount times its
            // tiles: an amount of 16 on a jump three tiles to the right scrolls 48.
            if (dy > 0 && FY > FJumpFromY) {
                FMap.ScrollDown(amount * (FY - FJumpFromY));
            }
            if (dx < 0 && FX < FJumpFromX) {
                FMap.ScrollLeft(amount * (FJumpFromX - FX));
            }
            if (dx > 0 && FX > FJumpFromX) {
                FMap.ScrollRight(amount * (FX - FJumpFromX));
            }
            if (dy < 0 && FY < FJumpFromY) {
                FMap.ScrollUp(amount * (FJumpFromY - FY));
            }
            if (FStepRemaining == 0) {
                // Long jumps overshoot by a fraction of a tile; the view settles on the grid.
                const int rx = (FMap.ScrollX() + kStepUnits / 2) / kStepUnits * kStepUnits;
                const int ry = (FMap.ScrollY() + kStepUnits / 2) / kStepUnits * kStepUnits;
                // Adding half a tile before the division rounds to the nearest tile: a scroll of
                // 1000 gives 1128 / 256 = 4 tiles, so rx is 1024 and the view moves right by 24.
                if (rx > FMap.ScrollX()) {
                    FMap.ScrollRight(rx - FMap.ScrollX());
                } else if (rx < FMap.ScrollX()) {
                    FMap.ScrollLeft(FMap.ScrollX() - rx);
                }
                if (ry > FMap.ScrollY()) {
                    FMap.ScrollDown(ry - FMap.ScrollY());
                } else if (ry < FMap.ScrollY()) {
                    FMap.ScrollUp(FMap.ScrollY() - ry);
                }
            }
        } else {
            const int d = FDirection;
            const bool right = d == kDirRight || d == kDirUpRight || d == kDirDownRight;
            const bool left = d == kDirLeft || d == kDirUpLeft || d == kDirDownLeft;
            const bool up = d == kDirUp || d == kDirUpRight || d == kDirUpLeft;
            const bool down = d == kDirDown || d == kDirDownRight || d == kDirDownLeft;
            if (right && dx > 0) {
                FMap.ScrollRight(amount);
            }
            if (left && dx < 0) {
                FMap.ScrollLeft(amount);
            }
            if (up && dy < 0) {
                FMap.ScrollUp(amount);
            }
            if (down && dy > 0) {
                FMap.ScrollDown(amount);
            }
        }
    }
    if (!FRouteForced && FStepRemaining == 0) {
        CheckEventsHere(kTriggerPartyTouch, false);
        CheckEventsHere(kTriggerAnyTouch, false);
    }
}

// ---- per frame

void TQorgParty::UpdateIdle() {
    if (AirshipStep()) {
        return;
    }
    RunMoveRoute(FMoveRoute, FRouteIndex, true);
    if (FWorld.ForegroundEventRunning()) {
        // A request left from before the event is dropped, or the menu would open once the event
        // ends.
        FMenuRequested = false;
        return;
    }
    if (!FHost || FPaused || FRouteForced || FHost->MessageWindowExists()) {
        return;
    }
    if (FEncounterPending) {
        FMenuRequested = false;
        StartEncounter();
        if (FSystem.Scene == 2) {
            return;
        }
    }
    if (FMenuRequested) {
        FMenuRequested = false;
        FSystem.Scene = 1;
        ResetAnimation();
        FSystem.PlaySound(TSoundKind::Decision);
        return;
    }
    CheckEventsHere(kTriggerAnyTouch, false);
    if (FHost->EventsWaiting()) {
        return;
    }
    // The walk-through key counts for this one Move; the flag goes back to the route's value right
    // after it.
    FThrough = FRouteThrough || FHost->WalkThroughHeld();
    const int direction = DirectionOfInput(FInput.Direction());
    if (direction >= 0) {
        Move(direction);
    }
    FThrough = FRouteThrough;
    // Only a step that really began counts. Its encounter roll just sets FEncounterPending: the
    // battle waits until the step is over, and an event touched at its end cancels it.
    if (Moving()) {
        FPartyInfo.CountStep();
        FPartyInfo.ApplyStepEffects();
        CheckEncounter();
        return;
    }
    // A direction without movement means the way is blocked, so events on the tile ahead count as
    // touched.
    if (direction >= 0) {
        CheckEventsAhead(kTriggerPartyTouch, false);
        CheckEventsAhead(kTriggerAnyTouch, false);
    }
    // TryVehicle goes first and uses up the key when it returns true, so boarding or landing does
    // not also start an event.
    if (FInput.IsPressed(TButton::Decision) && !TryVehicle()) {
        CheckEventsAhead(kTriggerPartyTouch, true);
        CheckEventsAhead(kTriggerAnyTouch, true);
        CheckEventsHere(kTriggerActionButton, true);
        CheckEventsAhead(kTriggerActionButton, true);
    }
}

void TQorgParty::Update() {
    if (!FActive || FProcessed) {
        return;
    }
    TQorgCharacter::Update();
    TQorgShip* vehicle = Vehicle();
    // The boarding step has ended, and the vehicle's rules and speed take over; up to here the
    // party walked at its own speed.
    if (FBoarding && !Moving()) {
        FBoarding = false;
        FAboard = true;
        FDirection = kDirLeft;
        FFacing = kDirLeft;
        if (vehicle) {
            FSpeed = vehicle->Speed();
        }
    }
    if (FDisembarking && !Moving()) {
        FDisembarking = false;
    }
    if (FAboard && vehicle) {
        vehicle->FollowParty(*this);
    }
    PanStep();
    // The request may come in the middle of a step. It stays set until UpdateIdle opens the menu
    // or drops it, or SetPosition clears it.
    if (FInput.IsHeld(TButton::Cancel) && FSystem.MenuAllowed && FHost &&
        !FHost->MessageWindowExists() && !FWorld.ForegroundEventRunning()) {
        FMenuRequested = true;
    }
}

void TQorgParty::Draw(TVantorBoard& board) {
    if (!FAboard && !FHidden) {
        TQorgCharacter::Draw(board);
    }
}

void TQorgParty::SetGraphic(const std::string& name, int32_t index) {
    if (FAboard) {
        if (TQorgShip* vehicle = Vehicle()) {
            vehicle->SetGraphic(name, index);
            return;
        }
    }
    TQorgCharacter::SetGraphic(name, index);
}

void TQorgParty::RefreshGraphic() {
    const TQorgPlayerItem* leader = FPartyInfo.Member(0);
    if (!leader) {
        FGraphicName.clear();
        FGraphicIndex = 0;
        FTransparency = 0;
        return;
    }
    const TQorgGraphic graphic = leader->GetCharSet();
    TQorgCharacter::SetGraphic(graphic.Name, graphic.Index);
    FTransparency = graphic.Transparent ? 3 : 0;
}

void TQorgParty::ResetAnimation() {
    FPattern = 1;
    FAnimCount = 0;
}

// During a ride MapMusic holds what played before boarding, or the music of a map entered since,
// so this call brings that track back when the party leaves the vehicle.
void TQorgParty::PlayMapMusic() {
    FSystem.PlayMusic(FSystem.MapMusic);
}

// ---- transfers

void TQorgParty::SetPosition(int32_t mapId, int x, int y) {
    const bool sameMap = mapId == FMapId;
    TQorgCharacter::SetPosition(mapId, x, y);
    FEncounterCount = 0;
    FMenuRequested = false;
    if (FAboard) {
        if (TQorgShip* vehicle = Vehicle()) {
            vehicle->SetPosition(mapId, x, y);
        }
    }
    if (sameMap) {
        // Within one map only the view jumps, using the current pan; music and permissions stay as
        // they are.
        FMap.SetScrollX(TQorgMap::ViewScroll(x, FPanX));
        FMap.SetScrollY(TQorgMap::ViewScroll(y, FPanY));
        // A parallax panorama starts again from the new view, as on entering the map.
        FMap.AnchorPanorama();
        RefreshGraphic();
        return;
    }
    ResetAnimation();
    FMap.Setup(true);
    // While the party is aboard, the new map's music is only remembered and the current track is
    // left alone; PlayMapMusic starts it on leaving.
    if (const TQorMusic* music = FMapTree.InheritedMusic(mapId)) {
        if (FAboard) {
            FSystem.MapMusic = *music;
        } else {
            FSystem.PlayMusic(*music);
        }
    }
    // An empty result keeps the current setting, here and in the three lookups that follow.
    if (auto p = FMapTree.InheritedPermission(mapId, TMapPermission::Teleport)) {
        FSystem.TeleportAllowed = *p;
    }
    if (auto p = FMapTree.InheritedPermission(mapId, TMapPermission::Escape)) {
        FSystem.EscapeAllowed = *p;
    }
    if (auto p = FMapTree.InheritedPermission(mapId, TMapPermission::Save)) {
        FSystem.SaveAllowed = *p;
    }
    if (auto backdrop = FMapTree.InheritedBackdrop(mapId)) {
        FSystem.BattleBackdrop = *backdrop;
    }
    RefreshGraphic();
}

// ---- events

bool TQorgParty::CheckEventsHere(int trigger, bool byActionKey) {
    if (!FHost || (FAboard && FVehicle == kVehicleAirship)) {
        return false;
    }
    if (FHost->StartEventsAt(FX, FY, false, trigger, byActionKey)) {
        FEncounterPending = false;
        return true;
    }
    return false;
}

uint8_t TQorgParty::UpperFlagsAt(int x, int y) const {
    const TQorChipSetItem* chipSet = FMap.ChipSet();
    const int tile = FMap.UpperTile(x, y);
    return chipSet && tile >= 0 ? static_cast<uint8_t>(chipSet->UpperPassOf(tile)) : 0;
}

uint8_t TQorgParty::LowerFlagsAt(int x, int y) const {
    const TQorChipSetItem* chipSet = FMap.ChipSet();
    const int tile = FMap.LowerTile(x, y);
    return chipSet && tile >= 0 ? static_cast<uint8_t>(chipSet->LowerPassOf(tile)) : 0;
}

bool TQorgParty::CheckEventsAhead(int trigger, bool byActionKey) {
    if (!FHost || (FAboard && FVehicle == kVehicleAirship)) {
        return false;
    }
    const TPoint d = DirectionDelta(FDirection);
    int x = FX, y = FY;
    // A counter lets the action button reach the event behind it.
    for (int reach = 0; reach < 4; ++reach) {
        if (!FWorld.IsValid(x + d.X, y + d.Y)) {
            return false;
        }
        x = FWorld.WrapX(x + d.X);
        y = FWorld.WrapY(y + d.Y);
        if (FHost->StartEventsAt(x, y, true, trigger, byActionKey)) {
            FEncounterPending = false;
            return true;
        }
        if (trigger != kTriggerActionButton || !(UpperFlagsAt(x, y) & kPassCounter)) {
            return false;
        }
    }
    return false;
}

// ---- vehicles

bool TQorgParty::TryVehicle() {
    const int direction = FDirection > kDirLeft ? FFacing : FDirection;
    const TPoint d = DirectionDelta(direction);
    const bool aheadValid = FWorld.IsValid(FX + d.X, FY + d.Y);
    const int ax = FWorld.WrapX(FX + d.X), ay = FWorld.WrapY(FY + d.Y);
    TQorgShip* airship = VehicleOf(kVehicleAirship);

    if (FAboard && FVehicle == kVehicleAirship) {
        if (airship && airship->Ascend() == 0 && airship->Descend() == 0) {
            FDirection = kDirLeft;
            FFacing = kDirLeft;
            airship->SetDescend(kAirshipHeight);
        }
        return true;
    }
    if (FAboard) {
        TQorgShip* vehicle = Vehicle();
        if (!vehicle || !aheadValid || !FMap.IsPassable(ax, ay, 0, DirectionBit(ax, ay, FX, FY)) ||
            (FHost && FHost->EventWithPageAt(ax, ay, true))) {
            return false;
        }
        vehicle->Park();
        // FAboard is cleared before Move, so CanMove and TerrainStep use the walking rules.
        // FThrough is set for this step because the party may stand on a tile it could not leave
        // on foot.
        FAboard = false;
        FDisembarking = true;
        FSpeed = FWalkSpeed;
        FThrough = true;
        Move(direction);
        FThrough = FRouteThrough;
        FVehicle = kVehicleNone;
        PlayMapMusic();
        return true;
    }
    if (airship && airship->MapId() == FMapId && SameTileAs(*airship)) {
        FVehicle = kVehicleAirship;
        FAboard = true;
        FDirection = kDirLeft;
        FFacing = kDirLeft;
        airship->SetAscend(kAirshipHeight);
        SetFlying(true);
        airship->SetFlying(true);
        // The walking speed is saved before FSpeed is overwritten, and the current music before
        // the airship's replaces it; otherwise leaving would restore the airship's values. No step
        // is needed here, so FAboard is set at once, without FBoarding.
        FWalkSpeed = FSpeed;
        FSpeed = airship->Speed();
        FSystem.MapMusic = FSystem.CurrentMusic;
        FSystem.PlayMusic(FSystem.AirshipMusic());
        return true;
    }
    if (!aheadValid || !FMap.IsPassable(FX, FY, 0, DirectionBit(FX, FY, ax, ay))) {
        return false;
    }
    int kind = kVehicleNone;
    for (int k : {kVehicleShip, kVehicleBoat}) {
        const TQorgShip* v = VehicleOf(k);
        if (v && v->MapId() == FMapId && v->X() == ax && v->Y() == ay && !v->Moving()) {
            kind = k;
            break;
        }
    }
    if (kind == kVehicleNone) {
        return false;
    }
    FVehicle = kind;
    // FThrough lets the party onto a tile it could not walk on. FAboard stays false until Update
    // sees this step end, and only then does the vehicle's speed replace the one saved here.
    FThrough = true;
    Move(direction);
    FThrough = FHidden || FRouteThrough;
    FBoarding = true;
    FWalkSpeed = FSpeed;
    FSystem.MapMusic = FSystem.CurrentMusic;
    FSystem.PlayMusic(kind == kVehicleShip ? FSystem.ShipMusic() : FSystem.BoatMusic());
    return true;
}

// Leaves on the spot, without a step. Both heights are cleared so that an interrupted takeoff or
// landing does not go on later. A party still on its boarding step is not aboard yet and is left
// alone.
void TQorgParty::LeaveVehicle() {
    if (!FAboard) {
        return;
    }
    if (TQorgShip* vehicle = Vehicle()) {
        vehicle->SetDescend(0);
        vehicle->SetAscend(0);
        vehicle->Park();
        vehicle->SetFlying(false);
    }
    FAboard = false;
    FVehicle = kVehicleNone;
    FSpeed = FWalkSpeed;
    SetFlying(false);
    PlayMapMusic();
}

// Returns true while takeoff or landing uses up the idle frame, which keeps route and input
// waiting. Heights fall by 8 a call and stop at 0, so 20 goes to 12, 4 and 0. A landing that fails
// at the ground turns into a new takeoff.
bool TQorgParty::AirshipStep() {
    TQorgShip* airship = VehicleOf(kVehicleAirship);
    if (!FAboard || FVehicle != kVehicleAirship || !airship || !FFlying) {
        return false;
    }
    if (airship->Ascend() >= 1) {
        airship->SetAscend(std::max(airship->Ascend() - 8, 0));
        return true;
    }
    if (airship->Descend() >= 1) {
        airship->SetDescend(std::max(airship->Descend() - 8, 0));
        if (airship->Descend() == 0) {
            if (CanAirshipLand()) {
                FAboard = false;
                FDirection = kDirDown;
                FFacing = kDirDown;
                FVehicle = kVehicleNone;
                FSpeed = FWalkSpeed;
                SetFlying(false);
                airship->SetFlying(false);
                airship->Park();
                PlayMapMusic();
            } else {
                airship->SetAscend(kAirshipHeight);
            }
        }
        return true;
    }
    return false;
}

bool TQorgParty::CanAirshipLand() const {
    const TQorGroundItem* ground = FDataBase.Grounds().Find(TerrainId());
    if (!ground || !ground->AirshipLand) {
        return false;
    }
    if (FHost && FHost->EventWithPageAt(FX, FY, false)) {
        return false;
    }
    for (int k : {kVehicleBoat, kVehicleShip}) {
        const TQorgShip* v = VehicleOf(k);
        if (v && v->MapId() == FMapId && v->X() == FX && v->Y() == FY) {
            return false;
        }
    }
    // One open edge on each layer is enough. A tile with no open edge on either layer is refused,
    // and so is one without a chip set, where the flags are 0.
    return (UpperFlagsAt(FX, FY) & kPassEdges) != 0 && (LowerFlagsAt(FX, FY) & kPassEdges) != 0;
}

// ---- encounters

double TQorgParty::EncounterChance(int32_t count, int32_t rate, int32_t steps) {
    if (steps <= 0) {
        return 0;
    }
    const int64_t c = count, s = steps;
    // The chance grows with the steps taken since the last battle, in sixteenths.
    int sixteenths = 256;
    if (c < 20 * s) {
        sixteenths = 1;
    } else if (c < 40 * s) {
        sixteenths = 2;
    } else if (c < 60 * s) {
        sixteenths = 4;
    } else if (c < 100 * s) {
        sixteenths = 8;
    } else if (c < 140 * s) {
        sixteenths = 32;
    } else if (c < 160 * s) {
        sixteenths = 64;
    } else if (c < 180 * s) {
        sixteenths = 128;
    }
    return rate * (sixteenths / 16.0 / steps) / 100.0;
}

void TQorgParty::CheckEncounter() {
    if ((FHost && FHost->WalkThroughHeld()) || FFlying) {
        return;
    }
    const int32_t steps = FMap.EncounterSteps();
    if (steps <= 0) {
        return;
    }
    const TQorGroundItem* ground = FDataBase.Grounds().Find(TerrainId());
    // Ground without a record counts as rate 100. Rate 0 leaves the count alone and gives chance
    // 0, which the strict comparison below rejects even for a roll of 0.
    const int32_t rate = ground ? ground->EncounterRate : 100;
    FEncounterCount += rate;
    // A chance of 0.005 gives 327.68, so rolls from 0 to 327 hit.
    if (EncounterChance(FEncounterCount, rate, steps) * 65536 > Random(65536)) {
        FEncounterCount = 0;
        FEncounterPending = true;
    }
}

void TQorgParty::StartEncounter() {
    FEncounterPending = false;
    if (!FHost) {
        return;
    }
    const int terrain = TerrainId();
    std::vector<int32_t> troops;
    // Entries that allow the terrain are drawn with equal weight. If none is left, no battle
    // starts, although the count is already back at 0.
    for (int32_t troop : FMapTree.EncounterTroops(FMapId, FX, FY)) {
        if (FDataBase.MonGroups().ItemById(troop).TerrainAllowed(terrain)) {
            troops.push_back(troop);
        }
    }
    if (troops.empty()) {
        return;
    }
    TBattleSetup& battle = FHost->Battle();
    // Starting from defaults keeps settings of an earlier battle out of the fields not set below.
    battle = TBattleSetup{};
    battle.TroopId = troops[static_cast<size_t>(Random(static_cast<int>(troops.size())))];
    if (!FSystem.BattleBackdrop.empty()) {
        battle.Backdrop = FSystem.BattleBackdrop;
        battle.TerrainId = FSystem.BattleTerrain;
    } else {
        const TQorGroundItem* ground = FDataBase.Grounds().Find(terrain);
        battle.Backdrop = ground ? ground->BackdropName : std::string{};
        battle.TerrainId = terrain;
    }
    battle.EscapeAllowed = true;
    battle.DefeatContinues = false;
    battle.FirstStrike = Random(32) == 0;
    FHost->CallBattle();
}

// ---- the pan

int32_t TQorgParty::PanSpeedOf(int speed) {
    return kPanSpeeds[static_cast<size_t>(Clamp(speed, 1, 6) - 1)];
}

// The view stands at the party's position minus the pan, so panning up or left raises the target,
// and down or right lowers it. Calls add up: two pans of 2 tiles to the right lower FPanTargetX by
// 1024. An unknown direction changes only the speed.
void TQorgParty::Pan(int direction, int tiles, int speed) {
    const int32_t d = tiles * kStepUnits;
    switch (direction) {
    case kDirUp:
        FPanTargetY += d;
        break;
    case kDirRight:
        FPanTargetX -= d;
        break;
    case kDirDown:
        FPanTargetY -= d;
        break;
    case kDirLeft:
        FPanTargetX += d;
        break;
    default:
        break;
    }
    FPanSpeed = PanSpeedOf(speed);
}

void TQorgParty::PanReturn(int speed) {
    FPanTargetX = kPanHomeX;
    FPanTargetY = kPanHomeY;
    FPanSpeed = PanSpeedOf(speed);
}

int TQorgParty::PanFramesLeft() const {
    const int speed = std::max(FPanSpeed, 1);
    // Rounded up, since the last step may be shorter: 100 units at speed 16 take (100 + 15) / 16 =
    // 7 frames. Both axes move at the same time, so the longer one counts.
    const int fx = (std::abs(FPanTargetX - FPanX) + speed - 1) / speed;
    const int fy = (std::abs(FPanTargetY - FPanY) + speed - 1) / speed;
    return std::max(fx, fy);
}

void TQorgParty::PanStep() {
    const int speed = std::max(FPanSpeed, 1);
    // The offset moves only as far as the map really scrolled, so the party keeps its place
    // on the screen at an edge.
    if (FPanX != FPanTargetX) {
        const int d = std::min(std::abs(FPanTargetX - FPanX), speed);
        const int before = FMap.ScrollX();
        if (FPanTargetX < FPanX) {
            FMap.ScrollRight(d);
            // On a looping map the scroll position may wrap. With 20 tiles, scrolling right by 32
            // from 5100 ends at 12; the difference of -5088 becomes 32 again through Nearest.
            FPanX -= Nearest(FMap.ScrollX() - before, FMap.LoopsX() ? FMap.Width() : 0);
        } else {
            FMap.ScrollLeft(d);
            FPanX += Nearest(before - FMap.ScrollX(), FMap.LoopsX() ? FMap.Width() : 0);
        }
    }
    if (FPanY != FPanTargetY) {
        const int d = std::min(std::abs(FPanTargetY - FPanY), speed);
        const int before = FMap.ScrollY();
        if (FPanTargetY < FPanY) {
            FMap.ScrollDown(d);
            FPanY -= Nearest(FMap.ScrollY() - before, FMap.LoopsY() ? FMap.Height() : 0);
        } else {
            FMap.ScrollUp(d);
            FPanY += Nearest(before - FMap.ScrollY(), FMap.LoopsY() ? FMap.Height() : 0);
        }
    }
}
