/*
 * Gives the boat, ship and airship their start state, graphics, passability, animation and drawing
 * on top of the shared character base class. The kind picks the database entries and start
 * position, and a non-empty override name replaces the database graphic. Clear and AfterLoad turn
 * the effective graphic into the one that is drawn. While ridden, a vehicle takes its place and
 * step from the party through FollowParty instead of finding its own way. FAscend and FDescend are
 * only stored and read here; Draw turns them into the airship's height.
 */
#include "game/LGD_Ship.h"

#include "base/Helpers.h"
#include "data/DataBaseObj.h"
#include "data/LD_MapTree.h"
#include "game/GR_CharSet.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_Map.h"
#include "game/LGD_System.h"

TQorgShip::TQorgShip(int kind, TCharacterWorld& world, TQorgSystem& system, TQorDataBase& dataBase,
                     const TQorMapTree& mapTree, const TQorgMap& map)
    : TQorgCharacter(0, world, system), FDataBase(dataBase), FMapTree(mapTree), FMap(map),
      FKind(kind) {
    Clear();
}

void TQorgShip::Describe(TCatalogDescriber& d) {
    TQorgCharacter::Describe(d);
    d.Integer(101, "Kind", FKind, 0);
    d.Integer(106, "Ascend", FAscend, 0);
    d.Integer(107, "Descend", FDescend, 0);
    d.String(111, "GraphicOverrideName", FGraphicOverrideName, true);
    d.Integer(112, "GraphicOverrideIndex", FGraphicOverrideIndex, 0);
}

// FKind has to be put back before anything below runs, because the start position, the speed and
// the default graphic all depend on it. The constructor relies on this too: it sets FKind first
// and then calls Clear.
void TQorgShip::Clear() {
    const int32_t kind = FKind; // the kind is what the object is, not saved state
    TQorgCharacter::Clear();
    FKind = kind;
    const TQorMapStartPosition& start = FMapTree.StartPosition;
    FMapId = start.StartMapId(FKind);
    FX = start.StartX(FKind);
    FY = start.StartY(FKind);
    FSpeed = FKind == kVehicleAirship ? 5 : 4;
    Park();
    // The sheet is loaded when first drawn, so a new game does not fail on a vehicle unseen.
    FGraphicName = CurrentGraphicName();
    FGraphicIndex = CurrentGraphicIndex();
}

void TQorgShip::AfterLoad() {
    TQorgCharacter::AfterLoad();
    SetGraphic(CurrentGraphicName(), CurrentGraphicIndex());
}

// Any kind other than boat or ship gets the airship's entry, here and in DefaultGraphicIndex.
const std::string& TQorgShip::DefaultGraphicName() const {
    const TQorSystem& s = FDataBase.System();
    return FKind == kVehicleBoat   ? s.BoatCharSet
           : FKind == kVehicleShip ? s.ShipCharSet
                                   : s.AirshipCharSet;
}

int32_t TQorgShip::DefaultGraphicIndex() const {
    const TQorSystem& s = FDataBase.System();
    return FKind == kVehicleBoat   ? s.BoatCharIndex
           : FKind == kVehicleShip ? s.ShipCharIndex
                                   : s.AirshipCharIndex;
}

const std::string& TQorgShip::CurrentGraphicName() const {
    return FGraphicOverrideName.empty() ? DefaultGraphicName() : FGraphicOverrideName;
}

// The name alone decides whether an override exists. With an empty name the stored override index
// is ignored, whatever it holds.
int32_t TQorgShip::CurrentGraphicIndex() const {
    return FGraphicOverrideName.empty() ? DefaultGraphicIndex() : FGraphicOverrideIndex;
}

// Both name and index must match the database to drop the override; the same sheet with another
// index is stored in full. Only the override fields change here, while FGraphicName and
// FGraphicIndex, which Draw uses, stay as they were.
void TQorgShip::SetGraphicOverride(const std::string& name, int32_t index) {
    if (name == DefaultGraphicName() && index == DefaultGraphicIndex()) {
        FGraphicOverrideName.clear();
        FGraphicOverrideIndex = 0;
    } else {
        FGraphicOverrideName = name;
        FGraphicOverrideIndex = index;
    }
}

// Without a party the answer is false, and the map ids are compared before the base class looks at
// the position.
bool TQorgShip::IsOnScreen() const {
    return FParty && FParty->MapId() == FMapId && TQorgCharacter::IsOnScreen();
}

void TQorgShip::Park() {
    FDirection = kDirLeft;
    FFacing = kDirLeft;
}

void TQorgShip::FollowParty(const TQorgCharacter& party) {
    FMapId = party.MapId();
    FX = party.X();
    FY = party.Y();
    FDirection = static_cast<uint8_t>(party.Direction());
    FFacing = static_cast<uint8_t>(party.Facing());
    FStepRemaining = party.StepRemaining();
    FProcessed = true;
    Animate();
    EndForcedRoute();
}

// Returns 0 without a chipset, which makes CanMove refuse boats and ships, since they need the
// star flag.
uint8_t TQorgShip::UpperFlagsAt(int x, int y) const {
    const TQorChipSetItem* chipSet = FMap.ChipSet();
    if (!chipSet) {
        return 0;
    }
    int tile = FMap.UpperTile(x, y);
    const int event = FMap.TileEventAt(x, y, 0);
    // A tile graphic lying on the map counts as the upper tile, unless it is drawn above.
    if (event != 0 && !(chipSet->UpperPassOf(event) & kPassStar)) {
        tile = event;
    }
    return static_cast<uint8_t>(chipSet->UpperPassOf(tile));
}

// The checks run from cheap to specific: map bounds, the through flag, other characters, terrain,
// then the upper tile. FThrough skips everything but the bounds. The airship ignores characters
// and the upper tile and needs only AirshipPass. A boat on terrain with BoatPass set is still
// refused if the upper tile has no star flag.
bool TQorgShip::CanMove(int /*fromX*/, int /*fromY*/, int toX, int toY) {
    if (!FWorld.IsValid(toX, toY)) {
        return false;
    }
    if (FThrough) {
        return true;
    }
    // The target is wrapped before the loop, because it is compared directly with the other
    // characters' coordinates.
    toX = FWorld.WrapX(toX);
    toY = FWorld.WrapY(toY);
    if (FKind != kVehicleAirship) {
        for (int i = 0; i < FWorld.CharacterCount(); ++i) {
            const TQorgCharacter& other = FWorld.CharacterAt(i);
            if (&other == this || &other == FParty || other.X() != toX || other.Y() != toY) {
                continue;
            }
            if (CollidesWith(other, false)) {
                return false;
            }
        }
    }
    const TQorGroundItem* ground = FDataBase.Grounds().Find(FWorld.TerrainIdAt(toX, toY));
    if (!ground) {
        return false;
    }
    const bool allowed = FKind == kVehicleBoat   ? ground->BoatPass
                         : FKind == kVehicleShip ? ground->ShipPass
                                                 : ground->AirshipPass;
    if (!allowed) {
        return false;
    }
    if (FKind == kVehicleAirship) {
        return true;
    }
    // Water is drawn with a star upper tile: that is what boats sail on.
    return (UpperFlagsAt(toX, toY) & kPassStar) != 0;
}

// The pattern advances every 12 calls while moving and every 16 at rest, so a full cycle of four
// takes 48 or 64 calls. A jumping vehicle or a grounded airship holds pattern 1.
void TQorgShip::Animate() {
    if (FJumping || (FKind == kVehicleAirship && !FFlying)) {
        FPattern = 1;
        FAnimCount = 0;
        return;
    }
    ++FAnimCount;
    if (FAnimCount >= (Moving() ? 12 : 16)) {
        FPattern = (FPattern + 1) % 4;
        FAnimCount = 0;
    }
}

void TQorgShip::UpdateIdle() {
    RunMoveRoute(FMoveRoute, FRouteIndex, true);
}

void TQorgShip::Draw(TVantorBoard& board) {
    if (!FFlying) {
        TQorgCharacter::Draw(board);
        return;
    }
    if (!FActive) {
        return;
    }
    const bool landing = FDescend > 0;
    // Height runs from 0 on the ground to 256 in full flight. Rising, FAscend 256 gives 0 and 64
    // gives 192; landing, FDescend is the height itself. With both at 0 the result is 256, so
    // FFlying must be off once a landing has counted down to 0.
    const int height = landing ? FDescend : kAirshipHeight - FAscend;
    const int x = ScreenX() + FWorld.ShakeX();
    const int y = ScreenY() + FWorld.ShakeY() - JumpHeight();
    // The shadow stays at ground position and is drawn first, so the sprite covers it. It appears
    // even when there is no graphic name.
    FSystem.SystemGraphic().DrawVehicleShadow(board, x - 8, y - 16, height);
    if (FGraphicName.empty()) {
        return;
    }
    TQorCharSetGraphic& charSets = FWorld.CharSets();
    const int index = charSets.Acquire(FGraphicName);
    TVantorSheet& sheet = charSets.Sheet(index);
    const TMapTone tone = FWorld.ScreenTone();
    sheet.ScreenTone().SetTone(tone.Red, tone.Green, tone.Blue, tone.Saturation, true);
    charSets.SetOpacityLevel(Clamp(FTransparency, 0, 7));
    // Sixteen units of height lift the sprite by one pixel: 256 gives 16 pixels, 128 gives 8.
    charSets.DrawSprite(board, x, y - height / 16, index, FGraphicIndex, FFacing, FPattern, 0);
    // The character sets are shared through the world, so the opacity level is put back for
    // whatever is drawn next.
    charSets.SetOpacityLevel(0);
}
