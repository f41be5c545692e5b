/*
 * Moves, animates and draws one map character. Each frame Update may start a step through
 * UpdateIdle, uses up part of the running step, advances the stop count and then the animation.
 * Route commands end in Move or Jump, which change the tile at once and leave FStepRemaining to
 * count down, so the screen position trails the tile. FStopCount against FMaxStopCount paces the
 * route commands. CanMove asks the world about tiles and may update other characters first, so
 * movement within a frame depends on FProcessed being set early.
 */
#include "game/LGD_Character.h"

#include "base/Helpers.h"
#include "data/LD_System.h"
#include "game/GR_CharSet.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_System.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Integer chunks that are always written: no stored value equals this default.
constexpr int32_t kWriteAlways = std::numeric_limits<int32_t>::min();

// Standing frames by frequency 1..8, then by speed 1..6: the walking and standing animation
// intervals, the spin interval, the walking and the jumping step.
constexpr std::array<int32_t, 38> kMoveTable = {
    256, 128, 64, 32, 16, 8,   4, 0, //
    12,  10,  8,  6,  5,  4,         //
    16,  12,  10, 8,  7,  6,         //
    24,  16,  12, 8,  6,  4,         //
    4,   8,   16, 32, 64, 128,       //
    8,   12,  16, 24, 32, 64,
};

int32_t BySpeed(int base, int speed) {
    return kMoveTable[static_cast<size_t>(base + Clamp(speed, 1, 6))];
}

// A difference along a looping axis of `size` tiles, taken the short way round, as -1, 0 or 1.
int UnitDelta(int64_t d, int size) {
    // With size 20, a step from tile 19 to tile 0 gives d = -19; adding 20 makes it 1, a step
    // forward over the seam.
    if (d > 1) {
        d -= size;
    } else if (d < -1) {
        d += size;
    }
    return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

// v brought into lo .. hi by whole periods; a value already inside stays (the range of screen
// x is wider than one period, so both sides of a seam keep their own value).
int64_t IntoRange(int64_t v, int64_t lo, int64_t hi, int64_t period) {
    // A map without size has no period to shift by, and the divisions below would divide by zero.
    if (period <= 0) {
        return v;
    }
    // Rounding up gives the fewest periods that reach the range. For -8 .. 327 with period 320, v
    // = -10 gives (2 + 319) / 320 = 1 period and ends at 310.
    if (v < lo) {
        v += (lo - v + period - 1) / period * period;
    } else if (v > hi) {
        v -= (v - hi + period - 1) / period * period;
    }
    return v;
}

} // namespace

TQorgCharacter::TQorgCharacter(int32_t id, TCharacterWorld& world, TQorgSystem& system)
    : TCatalogItem(id), FWorld(world), FSystem(system) {
    // The qualified name makes it plain that no override of a derived class runs from a
    // constructor.
    TQorgCharacter::Clear();
}

// Ties the saved fields to their chunk numbers and defaults. FSavedFrequency and FRouteGeneration
// are not listed here; the first is derived again in Clear and AfterLoad, the second only matters
// within one run of a route.
void TQorgCharacter::Describe(TCatalogDescriber& d) {
    d.Boolean(1, "Active", FActive, true);
    d.Integer(11, "MapId", FMapId, kWriteAlways, 0);
    d.Integer(12, "X", FX, kWriteAlways, 0);
    d.Integer(13, "Y", FY, kWriteAlways, 0);
    d.Byte(21, "Direction", FDirection, kDirDown);
    d.Byte(22, "Facing", FFacing, kDirDown);
    d.Integer(23, "Pattern", FPattern, 1);
    d.Integer(24, "Transparency", FTransparency, 0);
    d.Integer(31, "StepRemaining", FStepRemaining, 0);
    d.Integer(32, "Frequency", FFrequency, 2);
    d.Byte(33, "Layer", FLayer, kLayerSame);
    d.Boolean(34, "OverlapForbidden", FOverlapForbidden, false);
    d.Byte(35, "AnimationType", FAnimationType, 0);
    d.Boolean(36, "LockFacing", FLockFacing, false);
    d.Integer(37, "Speed", FSpeed, kWriteAlways, 3);
    d.Record(41, "MoveRoute", FMoveRoute);
    d.Boolean(42, "RouteForced", FRouteForced, false);
    d.Integer(43, "RouteIndex", FRouteIndex, 0);
    d.Boolean(44, "RouteDone", FRouteDone, false);
    d.Boolean(46, "Hidden", FHidden, false);
    d.Boolean(47, "RouteThrough", FRouteThrough, false);
    d.Boolean(48, "AnimPaused", FAnimPaused, false);
    d.Boolean(51, "Through", FThrough, false);
    d.Integer(52, "StopCount", FStopCount, 0);
    d.Integer(53, "AnimCount", FAnimCount, 0);
    d.Integer(54, "MaxStopCount", FMaxStopCount, 0);
    d.Boolean(61, "Jumping", FJumping, false);
    d.Integer(62, "JumpFromX", FJumpFromX, 0);
    d.Integer(63, "JumpFromY", FJumpFromY, 0);
    d.Boolean(71, "Paused", FPaused, false);
    d.Boolean(72, "Flying", FFlying, false);
    d.String(73, "GraphicName", FGraphicName, true);
    d.Integer(74, "GraphicIndex", FGraphicIndex, 0);
    d.Boolean(75, "Processed", FProcessed, false);
    d.Integer(81, "FlashRed", FFlashRed, 100);
    d.Integer(82, "FlashGreen", FFlashGreen, 100);
    d.Integer(83, "FlashBlue", FFlashBlue, 100);
    d.Float(84, "FlashLevel", FFlashLevel, 0);
    d.Integer(85, "FlashFrames", FFlashFrames, 0);
}

void TQorgCharacter::Clear() {
    TCatalogItem::Clear();
    // Must follow the base call, so that it copies the frequency as that call leaves it.
    FSavedFrequency = FFrequency;
}

void TQorgCharacter::AfterLoad() {
    TCatalogItem::AfterLoad();
    // The frequency to return to after a forced route is not among the described fields, so it
    // starts out as the loaded one.
    FSavedFrequency = FFrequency;
}

// ---- the table

int32_t TQorgCharacter::StopFrames(int frequency) {
    // Frequency 3 reads index 2, a pause of 64 frames; 8 gives 0, no pause at all. Values outside
    // 1..8 count as the nearest end.
    return kMoveTable[static_cast<size_t>(Clamp(frequency, 1, 8) - 1)];
}
int32_t TQorgCharacter::WalkAnimInterval(int speed) {
    return BySpeed(7, speed);
}
int32_t TQorgCharacter::StandAnimInterval(int speed) {
    return BySpeed(13, speed);
}
int32_t TQorgCharacter::SpinInterval(int speed) {
    return BySpeed(19, speed);
}
int32_t TQorgCharacter::WalkStep(int speed) {
    return BySpeed(25, speed);
}
// Units of FStepRemaining used up per frame in a jump. Compared with WalkStep, a jump is quicker
// at speeds 1 and 2, equal at 3 (16 units) and slower from 4 on (24 against 32).
int32_t TQorgCharacter::JumpStep(int speed) {
    return BySpeed(31, speed);
}

// Y grows downwards, so up is -1. An unknown direction gives no movement.
TPoint TQorgCharacter::DirectionDelta(int direction) {
    switch (direction) {
    case kDirUp:
        return {0, -1};
    case kDirRight:
        return {1, 0};
    case kDirDown:
        return {0, 1};
    case kDirLeft:
        return {-1, 0};
    case kDirUpRight:
        return {1, -1};
    case kDirDownRight:
        return {1, 1};
    case kDirDownLeft:
        return {-1, 1};
    case kDirUpLeft:
        return {-1, -1};
    default:
        return {0, 0};
    }
}

// ---- position on the screen

int TQorgCharacter::ScreenX() const {
    // 16 units of the remaining step are one pixel, and 16 pixels are one tile.
    const int r = FStepRemaining;
    int64_t x;
    if (r > 0 && FJumping) {
        // A jump slides in a straight line from its start to its target, weighted by what remains:
        // with r at half of kStepUnits, x lies midway between FJumpFromX and FX. The height is
        // added separately in Draw.
        x = ((int64_t{kStepUnits} - r) * FX + int64_t{r} * FJumpFromX) / 16;
    } else {
        x = int64_t{16} * FX;
        if (r > 0) {
            if (FDirection == kDirRight || FDirection == kDirUpRight ||
                FDirection == kDirDownRight) {
                // Rounded up here and down in the leftward case, so both round the true position
                // to the left. With r = 20, a step to the right is 2 pixels short of its tile and
                // a step to the left is 1 pixel beyond it.
                x -= (r + 15) / 16;
            } else if (FDirection == kDirLeft || FDirection == kDirDownLeft ||
                       FDirection == kDirUpLeft) {
                x += r / 16;
            }
        }
    }
    // The scroll position is in sixteenths of a pixel too. Adding 8 gives the middle of the tile,
    // not its left edge.
    x = x - FWorld.ScrollX() / 16 + 8;
    if (FWorld.LoopsX()) {
        const int64_t period = int64_t{16} * FWorld.Width();
        // With a width of 20 the range is -8 .. 327, which is 16 pixels more than the period, so a
        // character half over either edge is not thrown to the other side.
        x = IntoRange(x, -8, period + 7, period);
    }
    return static_cast<int>(x);
}

int TQorgCharacter::ScreenY() const {
    const int r = FStepRemaining;
    int64_t y;
    if (r > 0 && FJumping) {
        y = ((int64_t{kStepUnits} - r) * FY + int64_t{r} * FJumpFromY) / 16;
    } else {
        y = int64_t{16} * FY;
        if (r > 0) {
            if (FDirection == kDirUp || FDirection == kDirUpRight || FDirection == kDirUpLeft) {
                y += r / 16;
            } else if (FDirection == kDirDown || FDirection == kDirDownRight ||
                       FDirection == kDirDownLeft) {
                y -= (r + 15) / 16;
            }
        }
    }
    // Adding 16 gives the lower edge of the tile, where the character's feet are.
    y = y - FWorld.ScrollY() / 16 + 16;
    if (FWorld.LoopsY()) {
        const int64_t period = int64_t{16} * FWorld.Height();
        // Unlike x, this range is exactly one period, so each y on a looping map has a single
        // value.
        y = IntoRange(y, 0, period - 1, period);
    }
    return static_cast<int>(y);
}

// Tests the foot point with a margin of 32 pixels; neither the jump height nor the screen shake
// counts.
bool TQorgCharacter::IsOnScreen() const {
    const int x = ScreenX(), y = ScreenY();
    return x >= -32 && x <= 352 && y >= -32 && y <= 272;
}

int TQorgCharacter::TerrainId() const {
    return FWorld.TerrainIdAt(FX, FY);
}

int TQorgCharacter::JumpHeight() const {
    if (!FJumping) {
        return 0;
    }
    // A parabola over the remaining units: r = 128 gives the peak of 16 pixels, r = 64 gives 16 -
    // 4096 / 1024 = 12, and both r = 256 and r = 0 give 0.
    const int r = FStepRemaining;
    const int a = r >= 128 ? r - 128 : 128 - r;
    return 16 - a * a / 1024;
}

int TQorgCharacter::BushDepth() const {
    // Only a character on the ground, in the same layer as the party, sinks into a bush.
    if (FJumping || FFlying || FLayer != kLayerSame) {
        return 0;
    }
    return FWorld.BushDepthOf(TerrainId());
}

bool TQorgCharacter::SameTileAs(const TQorgCharacter& vehicle) const {
    // Both must have finished their steps: FX and FY already name the target while a step still
    // runs.
    return FX == vehicle.FX && FY == vehicle.FY && !Moving() && !vehicle.Moving();
}

// The bit of the side on which a step leaves its first tile: 0 down, 1 left, 2 right, 3 up. A
// diagonal or no movement gives 4, which stands for no particular side. Swapping the two tiles
// gives the side on which the target is entered.
int TQorgCharacter::DirectionBit(int fromX, int fromY, int toX, int toY) const {
    const int dx = UnitDelta(int64_t{toX} - fromX, FWorld.Width());
    const int dy = UnitDelta(int64_t{toY} - fromY, FWorld.Height());
    if (dx != 0 && dy != 0) {
        return 4;
    }
    if (dy > 0) {
        return 0;
    }
    if (dy < 0) {
        return 3;
    }
    if (dx > 0) {
        return 2;
    }
    if (dx < 0) {
        return 1;
    }
    return 4;
}

// ---- turning

void TQorgCharacter::TurnToward(int x, int y) {
    // Sets FDirection only; the facing is left to the caller. Differences are 64 bits wide so that
    // extreme coordinates cannot overflow.
    int64_t dx = int64_t{x} - FX;
    int64_t dy = int64_t{y} - FY;
    const int w = FWorld.Width(), h = FWorld.Height();
    if (FWorld.LoopsX()) {
        // On a looping map the shorter way wins: with width 20, dx = 15 becomes -5, and the
        // character turns left.
        if (std::llabs(dx - w) < std::llabs(dx)) {
            dx -= w;
        } else if (std::llabs(dx + w) < std::llabs(dx)) {
            dx += w;
        }
    }
    if (FWorld.LoopsY()) {
        if (std::llabs(dy - h) < std::llabs(dy)) {
            dy -= h;
        } else if (std::llabs(dy + h) < std::llabs(dy)) {
            dy += h;
        }
    }
    // Equal distances go to the vertical axis, and a target on the character's own tile gives
    // down.
    if (std::llabs(dy) < std::llabs(dx)) {
        FDirection = dx < 0 ? kDirLeft : kDirRight;
    } else {
        FDirection = dy < 0 ? kDirUp : kDirDown;
    }
}

void TQorgCharacter::TurnLeft90() {
    switch (FDirection) {
    case kDirUp:
        FDirection = kDirLeft;
        break;
    case kDirRight:
        FDirection = kDirUp;
        break;
    case kDirDown:
        FDirection = kDirRight;
        break;
    // Left turns to down, and so does any diagonal, since the turns know only the four main
    // directions.
    default:
        FDirection = kDirDown;
        break;
    }
}

void TQorgCharacter::TurnRight90() {
    switch (FDirection) {
    case kDirUp:
        FDirection = kDirRight;
        break;
    case kDirDown:
        FDirection = kDirLeft;
        break;
    case kDirLeft:
        FDirection = kDirUp;
        break;
    // Reached by right and by the diagonals.
    default:
        FDirection = kDirDown;
        break;
    }
}

void TQorgCharacter::Turn180() {
    switch (FDirection) {
    case kDirRight:
        FDirection = kDirLeft;
        break;
    case kDirDown:
        FDirection = kDirUp;
        break;
    case kDirLeft:
        FDirection = kDirRight;
        break;
    // Reached by up and by the diagonals, so turning round on a diagonal always ends at down.
    default:
        FDirection = kDirDown;
        break;
    }
}

void TQorgCharacter::TurnLeftOrRight() {
    if (Random(2) == 0) {
        TurnLeft90();
    } else {
        TurnRight90();
    }
}

void TQorgCharacter::FaceRandom() {
    static constexpr uint8_t kDirections[4] = {kDirUp, kDirRight, kDirLeft, kDirDown};
    FDirection = kDirections[Random(4)];
}

void TQorgCharacter::FaceParty() {
    const TPoint party = FWorld.PartyTile();
    TurnToward(party.X, party.Y);
}

void TQorgCharacter::FaceAwayFromParty() {
    FaceParty();
    Turn180();
}

void TQorgCharacter::UpdateFacing() {
    if (FLockFacing) {
        return;
    }
    // A diagonal keeps a facing along either of its two axes; a facing against one of them
    // turns to that axis.
    const auto diagonal = [this](int vertical, int horizontal) {
        // Opposite directions are two apart modulo 4. Moving up and right, a character that faces
        // down turns up, one that faces left turns right, and one that faces up or right stays as
        // it is.
        if (FFacing == (vertical + 2) % 4) {
            FFacing = vertical;
        } else if (FFacing == (horizontal + 2) % 4) {
            FFacing = horizontal;
        }
    };
    switch (FDirection) {
    case kDirUp:
    case kDirRight:
    case kDirDown:
    case kDirLeft:
        FFacing = FDirection;
        break;
    case kDirUpRight:
        diagonal(kDirUp, kDirRight);
        break;
    case kDirDownRight:
        diagonal(kDirDown, kDirRight);
        break;
    case kDirDownLeft:
        diagonal(kDirDown, kDirLeft);
        break;
    case kDirUpLeft:
        diagonal(kDirUp, kDirLeft);
        break;
    default:
        break;
    }
}

// ---- passability and collision

bool TQorgCharacter::CollidesWith(const TQorgCharacter& other, bool extra) const {
    // Being inactive, flying or passing through on either side rules out a collision before layers
    // are looked at.
    if (!FActive || !other.FActive || FFlying || other.FFlying || FThrough || other.FThrough) {
        return false;
    }
    // Forbidden overlap counts across layers, but only between two characters with positive ids.
    if (Id() > 0 && other.Id() > 0 && (FOverlapForbidden || other.FOverlapForbidden)) {
        return true;
    }
    // With extra set, a character in the party's layer blocks even one of a different layer.
    return FLayer == other.FLayer || (extra && other.FLayer == kLayerSame);
}

// Decides whether a step or a jump may end on a tile. It is not a pure query: characters standing
// on the target are updated on the way, which can move them and set off their own routes.
bool TQorgCharacter::CanMove(int fromX, int fromY, int toX, int toY) {
    // Comes before the through test, so that even a character that walks through everything stays
    // on the map.
    if (!FWorld.IsValid(toX, toY)) {
        return false;
    }
    if (FThrough) {
        return true;
    }
    const bool hasSource = fromX != kNoSource;
    bool blockedEdge = false;
    // A jump passes kNoSource and skips the checks for leaving a tile.
    if (hasSource) {
        fromX = FWorld.WrapX(fromX);
        fromY = FWorld.WrapY(fromY);
        const int bit = DirectionBit(fromX, fromY, toX, toY);
        // A character drawn as an upper chip below the party carries that chip's passage flags. If
        // the chip is closed on the side of the step, characters in the party's layer block it as
        // well.
        if (FLayer == kLayerBelow && FGraphicName.empty() &&
            !(FWorld.UpperChipFlags(Clamp(FGraphicIndex, 0, kChipCount - 1)) & (1 << bit))) {
            blockedEdge = true;
        }
        if (!FWorld.IsPassable(fromX, fromY, Id(), bit)) {
            return false;
        }
    }
    toX = FWorld.WrapX(toX);
    toY = FWorld.WrapY(toY);
    for (int i = 0; i < FWorld.CharacterCount(); ++i) {
        TQorgCharacter& other = FWorld.CharacterAt(i);
        // A character never stands in its own way.
        if (&other == this || other.FX != toX || other.FY != toY) {
            continue;
        }
        // FProcessed is set at the start of Update, so two characters that want each other's tile
        // cannot call each other without end.
        other.Update(); // let it finish this frame's movement first
        // The tile is compared again because the update may have moved the other character away,
        // which frees the way in this same frame.
        if (other.FX == toX && other.FY == toY && CollidesWith(other, blockedEdge)) {
            return false;
        }
    }
    // A jump lands from no particular side.
    const int entry = hasSource ? DirectionBit(toX, toY, fromX, fromY) : 4;
    return FWorld.IsPassable(toX, toY, Id(), entry);
}

bool TQorgCharacter::CanMoveDiagonal(int x, int y, int dx, int dy) {
    // A diagonal needs one open way round the corner, vertical first or horizontal first, with
    // both legs passable. The second way is tried only if the first fails.
    return (CanMove(x, y, x, y + dy) && CanMove(x, y + dy, x + dx, y + dy)) ||
           (CanMove(x, y, x + dx, y) && CanMove(x + dx, y, x + dx, y + dy));
}

void TQorgCharacter::Move(int direction) {
    // A running step is never interrupted; the call then changes nothing, not even the direction.
    if (FStepRemaining != 0) {
        return;
    }
    // The turn happens before the way is tested, so a blocked character still turns. Callers that
    // want this undone restore the direction and facing themselves.
    FDirection = static_cast<uint8_t>(direction);
    UpdateFacing();
    if (FDirection > kDirUpLeft) {
        FStepRemaining = kStepUnits; // a step in place
        return;
    }
    const TPoint d = DirectionDelta(FDirection);
    const bool allowed = d.X != 0 && d.Y != 0 ? CanMoveDiagonal(FX, FY, d.X, d.Y)
                                              : CanMove(FX, FY, FX + d.X, FY + d.Y);
    if (allowed) {
        // The tile changes at the start of the step, so other characters find the target taken and
        // the old tile free while the picture still glides across.
        FX = FWorld.WrapX(FX + d.X);
        FY = FWorld.WrapY(FY + d.Y);
        FStepRemaining = kStepUnits;
    }
}

// Uses up part of the running step or jump. An overshoot is cut to 0, so no remainder carries over
// into the next step.
void TQorgCharacter::AdvanceStep(int amount) {
    FStepRemaining -= amount;
    if (FStepRemaining <= 0) {
        FStepRemaining = 0;
        FJumping = false;
        // A forced route whose last command was this step ends here, without waiting for the pause
        // that RunMoveRoute would demand. EndForcedRoute clears the done flag again, so it stays
        // set only for a repeating route.
        if (FRouteForced && FRouteIndex >= static_cast<int32_t>(FMoveRoute.Commands.size())) {
            FRouteDone = true;
            FRouteIndex = 0;
            if (!FMoveRoute.Repeat) {
                EndForcedRoute();
            }
        }
    }
    // Zero means moving: Animate takes the walking interval, and the pause counts from the end of
    // the step.
    FStopCount = 0;
}

void TQorgCharacter::Jump(int x, int y) {
    // Done even if the landing fails, so the direction changes either way.
    TurnToward(x, y);
    // A jump onto the character's own tile needs no landing check, or a change of facing, and hops
    // in place.
    if (x != FX || y != FY) {
        if (!FLockFacing) {
            FFacing = FDirection;
        }
        // On failure FJumping stays false, which is how RunJump learns of it.
        if (!CanMove(kNoSource, 0, x, y)) {
            return;
        }
    }
    // The start relative to the wrapped target, so the arc crosses a looping seam.
    const int wx = FWorld.WrapX(x), wy = FWorld.WrapY(y);
    // With width 20, a jump from 18 to 21 lands on 1 and starts at 1 + 18 - 21 = -2, so the arc
    // still spans three tiles. This must be worked out before FX is overwritten.
    FJumpFromX = wx + FX - x;
    FJumpFromY = wy + FY - y;
    FJumping = true;
    FStepRemaining = kStepUnits;
    FX = wx;
    FY = wy;
}

// ---- per frame

void TQorgCharacter::Update() {
    // CanMove of another character may already have run this frame's update; the flag keeps it
    // from running twice.
    if (!FActive || FProcessed) {
        return;
    }
    // Set before anything else, because UpdateIdle can lead through CanMove back to this
    // character.
    FProcessed = true;
    if (FStepRemaining == 0) {
        UpdateIdle();
    }
    if (FFlashFrames > 0) {
        --FFlashFrames;
    }
    // With the frames already counted down, this fades in equal parts: level 30 with 3 frames goes
    // to 20, 10 and 0. Without frames left the whole level is taken off.
    FFlashLevel -= FFlashLevel / (std::max(FFlashFrames, 0) + 1);
    // Tested afresh, so a step begun by UpdateIdle moves in the same frame.
    if (FStepRemaining > 0) {
        AdvanceStep(FJumping ? JumpStep(FSpeed) : WalkStep(FSpeed));
    }
    if (FStepRemaining == 0) {
        // The pause runs on for a forced route, and otherwise only while neither the character nor
        // a foreground event holds it up.
        if (FRouteForced ||
            (!FPaused && (!FWorld.ForegroundEventRunning() || FSystem.MessageContinueEvents))) {
            if (FStopCount < std::numeric_limits<int32_t>::max()) {
                ++FStopCount;
            }
        } else if (FStopCount == 0) {
            // Held up, the count rests at 1: enough for Animate to see the character as standing,
            // without letting the pause run on.
            FStopCount = 1;
        }
    }
    Animate();
}

void TQorgCharacter::Animate() {
    const bool standing = FStopCount > 0;
    switch (FAnimationType) {
    case 0:
    case 2:
        // A standing character rests on an odd pattern with its count one short of the walking
        // interval. At speed 3 it stops at 7, below the standing interval of 10, so the pattern
        // holds, and the first frame of walking reaches 8 and changes it at once.
        if (!FJumping &&
            !(standing && (FPattern & 1) && FAnimCount >= WalkAnimInterval(FSpeed) - 1)) {
            ++FAnimCount;
        }
        break;
    // These types have no resting frame and keep stepping while they stand.
    case 1:
    case 3:
        if (!FJumping) {
            ++FAnimCount;
        }
        break;
    case 5:
        ++FAnimCount;
        break;
    default:
        break;
    }
    if (FAnimationType <= 3) {
        if ((!standing && FAnimCount >= WalkAnimInterval(FSpeed)) ||
            (standing && FAnimCount >= StandAnimInterval(FSpeed))) {
            FPattern = (FPattern + 1) % 4;
            FAnimCount = 0;
        }
        // A jump or a stopped animation pins the middle pattern, whatever was counted above.
        if (FJumping || FAnimPaused) {
            FPattern = 1;
            FAnimCount = 0;
        }
    } else if (FAnimationType == 5 && FAnimCount >= SpinInterval(FSpeed)) {
        // Spinning turns the facing alone; FDirection and so the movement stay as they are.
        FFacing = static_cast<uint8_t>((FFacing + 1) % 4);
        FAnimCount = 0;
    }
}

void TQorgCharacter::SetFlash(int red, int green, int blue, double level, int frames) {
    FFlashRed = red;
    FFlashGreen = green;
    FFlashBlue = blue;
    FFlashLevel = level;
    FFlashFrames = frames;
}

void TQorgCharacter::SetHidden(bool hidden) {
    FHidden = hidden;
    FThrough = FRouteThrough;
}

void TQorgCharacter::SetGraphic(const std::string& name, int32_t index) {
    // An empty name means that the index picks an upper chip, so there is no charset to acquire.
    if (!name.empty()) {
        FWorld.CharSets().Acquire(name);
    }
    FGraphicName = name;
    FGraphicIndex = index;
}

// Brings stored positions into the map's range. With width 20, tile 23 becomes 3 on a looping map
// and 19 otherwise. A map without size leaves the tiles alone, but the step is still limited.
void TQorgCharacter::KeepOnMap() {
    const int w = FWorld.Width(), h = FWorld.Height();
    if (w > 0 && h > 0) {
        FX = FWorld.LoopsX() ? FWorld.WrapX(FX) : Clamp(FX, 0, w - 1);
        FY = FWorld.LoopsY() ? FWorld.WrapY(FY) : Clamp(FY, 0, h - 1);
        // A jump spans the map at most; on a looping map its start may lie one width beyond.
        FJumpFromX =
            static_cast<int32_t>(std::clamp<int64_t>(FJumpFromX, int64_t{FX} - w, int64_t{FX} + w));
        FJumpFromY =
            static_cast<int32_t>(std::clamp<int64_t>(FJumpFromY, int64_t{FY} - h, int64_t{FY} + h));
    }
    FStepRemaining = Clamp(FStepRemaining, 0, kStepUnits);
}

// Takes the tile as given, without wrapping or clamping, and leaves a running step alone.
void TQorgCharacter::SetPosition(int32_t mapId, int x, int y) {
    FMapId = mapId;
    FX = x;
    FY = y;
}

// ---- move routes

void TQorgCharacter::ForceMoveRoute(std::span<const TQorMoveRouteItem> commands, int frequency,
                                    bool repeat, bool skippable) {
    // A route forced on top of another must not save the first one's frequency, or the character's
    // own would be lost.
    if (!FRouteForced) {
        FSavedFrequency = FFrequency;
    }
    FPaused = false;
    FRouteIndex = 0;
    FRouteForced = true;
    FRouteDone = false;
    FStopCount = 65535; // the first command runs at once
    FFrequency = frequency;
    if (frequency != FSavedFrequency) {
        FMaxStopCount = StopFrames(frequency);
    }
    // Tells a RunMoveRoute further up the call chain that its route was replaced.
    ++FRouteGeneration;
    FMoveRoute.Repeat = repeat;
    FMoveRoute.Skippable = skippable;
    FMoveRoute.Commands.assign(commands.begin(), commands.end());
    // A route without commands would never reach its end in RunMoveRoute, which returns at once
    // for it, so it is closed here.
    if (commands.empty()) {
        EndForcedRoute();
    }
}

void TQorgCharacter::EndForcedRoute() {
    // Without a forced route the saved frequency is not applied, so a second call does no harm to
    // a frequency changed since.
    if (FRouteForced) {
        FFrequency = FSavedFrequency;
        FMaxStopCount = StopFrames(FFrequency);
    }
    FRouteForced = false;
    FRouteDone = false;
}

// Runs commands until one takes time, one gets stuck or the route has come round. The route and
// the index are references that a command may change while the loop runs, so the loop reads the
// size again on each pass.
void TQorgCharacter::RunMoveRoute(const TQorMoveRoute& route, int32_t& index, bool forced) {
    if (forced && !FRouteForced) {
        return;
    }
    if (route.Commands.empty()) {
        return;
    }
    // An index from a saved game outside the route: before the start counts as the start,
    // past the end as the end, so a pass still stops where it began.
    const int32_t count = static_cast<int32_t>(route.Commands.size());
    index = Clamp(index, 0, count);
    const int32_t start = index;
    for (;;) {
        // Tested before the end of the route, so the pause after the last command is waited out
        // before the route ends or repeats.
        if (FStepRemaining > 0 || FStopCount < FMaxStopCount) {
            return;
        }
        // The route may have been replaced by what the last command set off.
        if (index >= static_cast<int32_t>(route.Commands.size())) {
            if (forced) {
                FRouteDone = true;
            }
            if (!route.Repeat) {
                if (forced) {
                    EndForcedRoute();
                }
                return;
            }
            index = 0;
            // Started at 0, the route has now run in full during this call. Otherwise the loop
            // goes on up to start: from 2 in a repeating route of four it runs 2, 3, 0 and 1. This
            // keeps a route of instant commands from looping forever.
            if (start == 0) {
                return;
            }
        }
        const int32_t before = index;
        const int beforeDirection = FDirection, beforeFacing = FFacing;
        // A copy: the command may replace the route it came from.
        const TQorMoveRouteItem command = route.Commands[static_cast<size_t>(index)];
        const uint32_t generation = FRouteGeneration;
        if (command.Code == kBeginJump) {
            if (!RunJump(route, index, beforeDirection, beforeFacing)) {
                return;
            }
        } else {
            ExecuteMoveCommand(route, command, index, beforeDirection, beforeFacing);
            if ((command.Code == kMoveSwitchOn || command.Code == kMoveSwitchOff) && index == 0) {
                return; // the page changed and its route starts over
            }
        }
        // A new forced route, given while this one stepped, starts in the next frame.
        if (index == before || index == start || (forced && generation != FRouteGeneration)) {
            return;
        }
    }
}

void TQorgCharacter::ExecuteMoveCommand(const TQorMoveRoute& route,
                                        const TQorMoveRouteItem& command, int32_t& index,
                                        int beforeDirection, int beforeFacing) {
    const int code = command.Code;
    // The codes are ordered, so ranges select the groups; those from kMoveUp to kMoveUpLeft serve
    // directly as directions.
    if (code >= kMoveUp && code <= kMoveForward) {
        int direction = FDirection;
        if (code <= kMoveUpLeft) {
            direction = code;
        } else if (code == kMoveRandom) {
            FaceRandom();
            direction = FDirection;
        } else if (code == kMoveTowardParty) {
            FaceParty();
            direction = FDirection;
        } else if (code == kMoveAwayFromParty) {
            FaceAwayFromParty();
            direction = FDirection;
        }
        Move(direction);
        const bool moved = FStepRemaining > 0;
        // A blocked step in a route that may not skip keeps its index and is tried again; a
        // skippable one goes on to the next command.
        if (moved || route.Skippable) {
            ++index;
        }
        if (!moved && route.Skippable) {
            FDirection = static_cast<uint8_t>(beforeDirection);
            FFacing = static_cast<uint8_t>(beforeFacing);
        }
        // A step forward follows FDirection, which may differ from the facing, so the turn made by
        // Move is taken back.
        if (code == kMoveForward) {
            FFacing = static_cast<uint8_t>(beforeFacing);
        }
        FMaxStopCount = StopFrames(FFrequency);
        return;
    }
    if (code >= kFaceUp && code <= kFaceAwayFromParty) {
        // Relative turns start from where the character looks, not from the direction of its last
        // step, which may be a diagonal.
        FDirection = FFacing;
        switch (code) {
        case kFaceUp:
            FDirection = kDirUp;
            break;
        case kFaceRight:
            FDirection = kDirRight;
            break;
        case kFaceDown:
            FDirection = kDirDown;
            break;
        case kFaceLeft:
            FDirection = kDirLeft;
            break;
        case kTurnRight:
            TurnRight90();
            break;
        case kTurnLeft:
            TurnLeft90();
            break;
        case kTurnAround:
            Turn180();
            break;
        case kTurnLeftOrRight:
            TurnLeftOrRight();
            break;
        case kFaceRandom:
            FaceRandom();
            break;
        case kFaceParty:
            FaceParty();
            break;
        default:
            FaceAwayFromParty();
            break;
        }
        FFacing = FDirection; // even with a locked facing
        ++index;
        // A turn pauses half as long as a step: 32 frames at frequency 3. At frequency 8 the pause
        // is 0, and the next command follows in the same frame.
        FMaxStopCount = StopFrames(FFrequency) / 2;
        FStopCount = 0;
        return;
    }
    if (code == kMoveWait) {
        ++index;
        // At frequency 3 this is 64 / 2 + 20 = 52 frames; the 20 remain even at frequency 8.
        FMaxStopCount = StopFrames(FFrequency) / 2 + 20;
        FStopCount = 0;
        return;
    }
    // Everything from the end-jump on, unknown codes included, is done in passing.
    ++index;
    switch (code) {
    case kLockFacing:
        FLockFacing = true;
        break;
    case kUnlockFacing:
        // Animation types 2 to 4 keep the facing they have, so the command has no effect on them.
        if (FAnimationType < 2 || FAnimationType > 4) {
            FLockFacing = false;
        }
        break;
    case kSpeedUp:
        FSpeed = std::min(FSpeed + 1, 6);
        break;
    case kSpeedDown:
        FSpeed = std::max(FSpeed - 1, 1);
        break;
    case kFrequencyUp:
        FFrequency = std::min(FFrequency + 1, 8);
        break;
    case kFrequencyDown:
        FFrequency = std::max(FFrequency - 1, 1);
        break;
    case kMoveSwitchOn:
    case kMoveSwitchOff:
        FSystem.SetSwitch(command.Value, code == kMoveSwitchOn ? 1 : 0);
        // The index has already moved on, so a page change that resets it to 0 is not undone, and
        // RunMoveRoute can recognise it by that 0.
        FWorld.RefreshEventPages();
        break;
    case kMoveChangeGraphic:
        SetGraphic(command.Name, command.Index);
        break;
    case kMovePlaySound: {
        TQorSound sound;
        sound.Name = command.SoundName;
        sound.Volume = command.Volume;
        sound.Tempo = command.Tempo;
        sound.Balance = command.Balance;
        FSystem.PlaySound(sound);
        break;
    }
    case kThroughOn:
        // Remembered apart from FThrough, so that SetHidden can put the route's choice back.
        FRouteThrough = true;
        FThrough = true;
        break;
    case kThroughOff:
        FRouteThrough = false;
        FThrough = false;
        break;
    case kStopAnimation:
        FAnimPaused = true;
        break;
    case kStartAnimation:
        FAnimPaused = false;
        break;
    case kTransparencyUp:
        FTransparency = std::min(FTransparency + 1, 7);
        break;
    case kTransparencyDown:
        FTransparency = std::max(FTransparency - 1, 0);
        break;
    default:
        break;
    }
}

// Adds up the moves between the begin and end commands into one target and jumps there. From tile
// 5, 5, two moves right and one up aim at 7, 4. Turns change the direction for later forward
// moves, and other commands in between have no effect. False means that the end command is
// missing.
bool TQorgCharacter::RunJump(const TQorMoveRoute& route, int32_t& index, int beforeDirection,
                             int beforeFacing) {
    const int32_t begin = index;
    ++index;
    int x = FX, y = FY;
    for (;; ++index) {
        if (index >= static_cast<int32_t>(route.Commands.size())) {
            // No end-jump: nothing happens, and the route waits at its end.
            FDirection = static_cast<uint8_t>(beforeDirection);
            FFacing = static_cast<uint8_t>(beforeFacing);
            return false;
        }
        const int code = route.Commands[static_cast<size_t>(index)].Code;
        if (code == kEndJump) {
            break;
        }
        if (code >= kMoveUp && code <= kMoveForward) {
            if (code <= kMoveUpLeft) {
                FDirection = static_cast<uint8_t>(code);
            } else if (code == kMoveRandom) {
                FaceRandom();
            } else if (code == kMoveTowardParty) {
                // Measured from the tile the character stands on, not from the target added up so
                // far.
                FaceParty();
            } else if (code == kMoveAwayFromParty) {
                FaceAwayFromParty();
            }
            const TPoint d = DirectionDelta(FDirection);
            x += d.X;
            y += d.Y;
        } else if (code >= kFaceUp && code <= kFaceAwayFromParty) {
            switch (code) {
            case kFaceUp:
            case kFaceRight:
            case kFaceDown:
            case kFaceLeft:
                // The four facing codes follow one another in the order of the directions, so the
                // difference is the direction.
                FDirection = static_cast<uint8_t>(code - kFaceUp);
                break;
            case kTurnRight:
                // Unlike a turn outside a jump, this starts from the current direction, not from
                // the facing.
                TurnRight90();
                break;
            case kTurnLeft:
                TurnLeft90();
                break;
            case kTurnAround:
                Turn180();
                break;
            case kTurnLeftOrRight:
                TurnLeftOrRight();
                break;
            case kFaceRandom:
                FaceRandom();
                break;
            case kFaceParty:
                FaceParty();
                break;
            default:
                FaceAwayFromParty();
                break;
            }
        }
    }
    ++index; // past the end-jump
    // Set before the jump, so the pause applies to a failed attempt too.
    FMaxStopCount = StopFrames(FFrequency);
    Jump(x, y);
    if (!FJumping) {
        if (route.Skippable) {
            FDirection = static_cast<uint8_t>(beforeDirection);
            FFacing = static_cast<uint8_t>(beforeFacing);
        } else {
            // The index goes back to the begin command, which RunMoveRoute takes as its sign to
            // stop for this frame.
            index = begin; // tried again
        }
    }
    return true;
}

// ---- drawing

void TQorgCharacter::Draw(TVantorBoard& board) {
    if (!FActive) {
        return;
    }
    // Shake and jump height enter only here, so ScreenX and ScreenY stay usable as positions on
    // the ground.
    const int x = ScreenX() + FWorld.ShakeX();
    const int y = ScreenY() + FWorld.ShakeY() - JumpHeight();
    if (FGraphicName.empty()) {
        TQorChipSetGraphic* chipSet = FWorld.ChipSetGraphic();
        // A negative index names no upper chip; larger ones are clamped by the chipset.
        if (!chipSet || FGraphicIndex < 0) {
            return;
        }
        chipSet->SetOpacityLevel(Clamp(FTransparency, 0, 7));
        // ScreenX and ScreenY name the middle of the tile's lower edge; taking off 8 and 16 gives
        // the upper left corner that a tile is drawn from.
        chipSet->DrawTile(board, x - 8, y - 16, FSystem.FrameCount,
                          kUpperChipBase + std::min(FGraphicIndex, kChipCount - 1));
        // The chipset graphic belongs to the world, not to this character, so the level is put
        // back for whoever draws next.
        chipSet->SetOpacityLevel(0);
        return;
    }
    DrawAt(board, x, y);
    const int w = FWorld.Width(), h = FWorld.Height();
    // Copies cover the seam of looping maps no wider or taller than the screen.
    if (FWorld.LoopsX() && w <= 21) {
        // One copy on the right is enough, since ScreenX has brought x to the left end of its
        // range: with width 20, x = 5 is drawn again at 325.
        DrawAt(board, x + 16 * w, y);
        if (FWorld.LoopsY() && h <= 16) {
            DrawAt(board, x + 16 * w, y + 16 * h);
        }
    }
    if (FWorld.LoopsY() && h <= 16) {
        DrawAt(board, x, y + 16 * h);
    }
}

void TQorgCharacter::DrawAt(TVantorBoard& board, int x, int y) {
    TQorCharSetGraphic& charSets = FWorld.CharSets();
    int index = charSets.IndexOf(FGraphicName);
    // The name may not be held at this moment, for instance when it was set without SetGraphic, so
    // it is acquired on demand.
    if (index < 0) {
        index = charSets.Acquire(FGraphicName);
    }
    TVantorSheet& sheet = charSets.Sheet(index);
    // Flash, tone and opacity are set anew before each sprite, because characters with the same
    // graphic name share a sheet and would otherwise show each other's effects.
    sheet.Tone().SetFlash(FFlashRed, FFlashGreen, FFlashBlue,
                          static_cast<int>(std::lround(FFlashLevel)), true);
    const TMapTone tone = FWorld.ScreenTone();
    sheet.ScreenTone().SetTone(tone.Red, tone.Green, tone.Blue, tone.Saturation, true);
    charSets.SetOpacityLevel(FTransparency);
    charSets.DrawSprite(board, x, y, index, FGraphicIndex, FFacing, FPattern, BushDepth());
}
