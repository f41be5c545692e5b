#pragma once

#include "data/Catalog.h"
#include "data/LD_MoveRoute.h"
#include "game/LGD_Map.h"
#include "gfx/VantorSheet.h"

#include <cstdint>
#include <span>
#include <string>

class TQorCharSetGraphic;
class TQorChipSetGraphic;
class TQorgCharacter;
class TQorgSystem;

// Directions of movement; the facing (sprite row) uses the first four only.
inline constexpr int kDirUp = 0;
inline constexpr int kDirRight = 1;
inline constexpr int kDirDown = 2;
inline constexpr int kDirLeft = 3;
inline constexpr int kDirUpRight = 4;
inline constexpr int kDirDownRight = 5;
inline constexpr int kDirDownLeft = 6;
inline constexpr int kDirUpLeft = 7;

// Layers of a character.
inline constexpr int kLayerBelow = 0;
inline constexpr int kLayerSame = 1;
inline constexpr int kLayerAbove = 2;

// Movement units: 256 per tile, whether walking or jumping.
inline constexpr int kStepUnits = 256;

// Move command codes without arguments (those with arguments are in data/LD_MoveRoute.h).
enum TMoveCode : int32_t {
    kMoveUp = 0,
    kMoveRight = 1,
    kMoveDown = 2,
    kMoveLeft = 3,
    kMoveUpRight = 4,
    kMoveDownRight = 5,
    kMoveDownLeft = 6,
    kMoveUpLeft = 7,
    kMoveRandom = 8,
    kMoveTowardParty = 9,
    kMoveAwayFromParty = 10,
    kMoveForward = 11,
    kFaceUp = 12,
    kFaceRight = 13,
    kFaceDown = 14,
    kFaceLeft = 15,
    kTurnRight = 16,
    kTurnLeft = 17,
    kTurnAround = 18,
    kTurnLeftOrRight = 19,
    kFaceRandom = 20,
    kFaceParty = 21,
    kFaceAwayFromParty = 22,
    kMoveWait = 23,
    kBeginJump = 24,
    kEndJump = 25,
    kLockFacing = 26,
    kUnlockFacing = 27,
    kSpeedUp = 28,
    kSpeedDown = 29,
    kFrequencyUp = 30,
    kFrequencyDown = 31,
    // 32..35 carry arguments
    kThroughOn = 36,
    kThroughOff = 37,
    kStopAnimation = 38,
    kStartAnimation = 39,
    kTransparencyUp = 40,
    kTransparencyDown = 41,
};

// What a character needs of the map it stands on and of the game around it. The field scene
// implements it over the run-time map, the events, the party and the vehicles.
class TCharacterWorld {
public:
    virtual ~TCharacterWorld() = default;

    // Map size in tiles and looping, as the run-time map gives them.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool LoopsX() const = 0;
    virtual bool LoopsY() const = 0;
    virtual bool IsValid(int x, int y) const = 0;
    virtual int WrapX(int x) const = 0;
    virtual int WrapY(int y) const = 0;
    // The view's top-left corner, 1/16 pixel.
    virtual int ScrollX() const = 0;
    virtual int ScrollY() const = 0;

    // The tile test for leaving or entering (x, y) across edge dirBit (0 down, 1 left, 2 right,
    // 3 up; 4 no single edge); x and y already wrapped.
    virtual bool IsPassable(int x, int y, int32_t exceptId, int dirBit) const = 0;
    // Upper passability flags of the upper chip (0..143) that a tile graphic shows.
    virtual uint8_t UpperChipFlags(int chip) const = 0;
    // The terrain number of the lower tile at (x, y), and a terrain's bush depth (0..3).
    virtual int TerrainIdAt(int x, int y) const = 0;
    virtual int BushDepthOf(int terrainId) const = 0;

    // Every character of the map: events in list order, the party, then the vehicles on it.
    virtual int CharacterCount() const = 0;
    virtual TQorgCharacter& CharacterAt(int index) = 0;
    virtual TPoint PartyTile() const = 0;
    // The main interpreter runs an event (events then stand still unless the message option
    // lets them continue).
    virtual bool ForegroundEventRunning() const = 0;
    // Re-selects the pages of all map events after a switch changed.
    virtual void RefreshEventPages() = 0;

    // Drawing: the character sheet cache, the chipset for tile graphics (none before a map is
    // set up), the screen tone and the shake in pixels.
    virtual TQorCharSetGraphic& CharSets() = 0;
    virtual TQorChipSetGraphic* ChipSetGraphic() = 0;
    virtual TMapTone ScreenTone() const = 0;
    virtual int ShakeX() const = 0;
    virtual int ShakeY() const = 0;
};

// Everything that stands and walks on the field: map events, the party and the vehicles.
// Positions are tiles; a step in progress is counted down in 1/256 tile, with the position
// already at the destination.
class TQorgCharacter : public TCatalogItem {
public:
    // CanMove's source x when there is none (a jump).
    static constexpr int kNoSource = 2147483647;

    TQorgCharacter(int32_t id, TCharacterWorld& world, TQorgSystem& system);
    TQorgCharacter(const TQorgCharacter&) = delete;
    TQorgCharacter& operator=(const TQorgCharacter&) = delete;

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    // The frequency to restore is not stored: a restored forced route keeps the one it runs at.
    void AfterLoad() override;

    // The speed and frequency table. Values out of 1..6 (speed) and 1..8 (frequency), which
    // only broken data holds, read the nearest entry.
    static int32_t StopFrames(int frequency); // standing frames before the next move
    static int32_t WalkAnimInterval(int speed);
    static int32_t StandAnimInterval(int speed);
    static int32_t SpinInterval(int speed);
    static int32_t WalkStep(int speed); // of 256 per tile, each frame
    static int32_t JumpStep(int speed);

    virtual bool IsOnScreen() const;
    virtual bool CollidesWith(const TQorgCharacter& other, bool extra) const;
    virtual bool CanMove(int fromX, int fromY, int toX, int toY);
    virtual void Move(int direction);
    virtual void AdvanceStep(int amount);
    virtual void Animate();
    virtual void UpdateIdle() = 0;
    virtual void UpdateFacing();
    virtual void SetGraphic(const std::string& name, int32_t index);
    virtual void SetPosition(int32_t mapId, int x, int y);
    virtual void Update();
    virtual void Draw(TVantorBoard& board);

    int ScreenX() const;
    int ScreenY() const;
    int TerrainId() const;
    int JumpHeight() const;
    int BushDepth() const;
    bool SameTileAs(const TQorgCharacter& vehicle) const;
    // The passability bit of the edge crossed from one tile to the next (4: no single edge).
    int DirectionBit(int fromX, int fromY, int toX, int toY) const;

    void TurnToward(int x, int y);
    void TurnLeft90();
    void TurnRight90();
    void Turn180();
    void TurnLeftOrRight();
    void FaceRandom();
    void FaceParty();
    void FaceAwayFromParty();

    void Jump(int x, int y);
    void ForceMoveRoute(std::span<const TQorMoveRouteItem> commands, int frequency, bool repeat,
                        bool skippable);
    void EndForcedRoute();
    // Runs route from index (which it advances) until a command must wait. forced: the route
    // is FMoveRoute, run only while a forced route is on.
    void RunMoveRoute(const TQorMoveRoute& route, int32_t& index, bool forced);
    void SetFlash(int red, int green, int blue, double level, int frames);
    // After a saved game is read, on the map now set up: a tile off the map (a damaged file)
    // is brought onto it, wrapped on a looping axis, and the step and the jump's start into the
    // ranges the movement works in, so no later arithmetic on them can overflow.
    void KeepOnMap();
    void SetHidden(bool hidden);

    bool Active() const { return FActive; }
    void SetActive(bool active) { FActive = active; }
    int32_t MapId() const { return FMapId; }
    int X() const { return FX; }
    int Y() const { return FY; }
    int Direction() const { return FDirection; }
    void SetDirection(int direction) { FDirection = static_cast<uint8_t>(direction); }
    int Facing() const { return FFacing; }
    void SetFacing(int facing) { FFacing = static_cast<uint8_t>(facing); }
    int Pattern() const { return FPattern; }
    void SetPattern(int pattern) { FPattern = pattern; }
    int Transparency() const { return FTransparency; }
    void SetTransparency(int level) { FTransparency = level; }
    int StepRemaining() const { return FStepRemaining; }
    bool Moving() const { return FStepRemaining > 0; }
    int Frequency() const { return FFrequency; }
    void SetFrequency(int frequency) { FFrequency = frequency; }
    int Layer() const { return FLayer; }
    void SetLayer(int layer) { FLayer = static_cast<uint8_t>(layer); }
    bool OverlapForbidden() const { return FOverlapForbidden; }
    void SetOverlapForbidden(bool forbidden) { FOverlapForbidden = forbidden; }
    int AnimationType() const { return FAnimationType; }
    void SetAnimationType(int type) { FAnimationType = static_cast<uint8_t>(type); }
    bool LockFacing() const { return FLockFacing; }
    void SetLockFacing(bool lock) { FLockFacing = lock; }
    int Speed() const { return FSpeed; }
    void SetSpeed(int speed) { FSpeed = speed; }
    TQorMoveRoute& MoveRoute() { return FMoveRoute; }
    const TQorMoveRoute& MoveRoute() const { return FMoveRoute; }
    bool RouteForced() const { return FRouteForced; }
    int32_t RouteIndex() const { return FRouteIndex; }
    bool RouteDone() const { return FRouteDone; }
    bool Hidden() const { return FHidden; }
    bool RouteThrough() const { return FRouteThrough; }
    bool AnimPaused() const { return FAnimPaused; }
    bool Through() const { return FThrough; }
    void SetThrough(bool through) { FThrough = through; }
    int32_t StopCount() const { return FStopCount; }
    void SetStopCount(int32_t count) { FStopCount = count; }
    int32_t AnimCount() const { return FAnimCount; }
    void SetAnimCount(int32_t count) { FAnimCount = count; }
    int32_t MaxStopCount() const { return FMaxStopCount; }
    void SetMaxStopCount(int32_t count) { FMaxStopCount = count; }
    bool Jumping() const { return FJumping; }
    bool Paused() const { return FPaused; }
    void SetPaused(bool paused) { FPaused = paused; }
    bool Flying() const { return FFlying; }
    void SetFlying(bool flying) { FFlying = flying; }
    const std::string& GraphicName() const { return FGraphicName; }
    int32_t GraphicIndex() const { return FGraphicIndex; }
    bool Processed() const { return FProcessed; }
    void SetProcessed(bool processed) { FProcessed = processed; }
    double FlashLevel() const { return FFlashLevel; }
    int FlashFrames() const { return FFlashFrames; }

protected:
    // Where a moving command goes for a direction: dx, dy of one tile (0, 0 beyond 7).
    static TPoint DirectionDelta(int direction);

    TCharacterWorld& FWorld;
    TQorgSystem& FSystem;

    // Saved fields in declaration order, with their chunk numbers.
    bool FActive = true;            // [1]
    int32_t FMapId = 0;             // [11]
    int32_t FX = 0;                 // [12] during a step already the destination
    int32_t FY = 0;                 // [13]
    uint8_t FDirection = kDirDown;  // [21] 0..7
    uint8_t FFacing = kDirDown;     // [22] sprite row 0..3
    int32_t FPattern = 1;           // [23] frame 0..3, 3 shown as 1
    int32_t FTransparency = 0;      // [24] 0..7, opacity 255 - 30 x level
    int32_t FStepRemaining = 0;     // [31] 256 a whole tile, 0 standing
    int32_t FFrequency = 2;         // [32] 1..8
    uint8_t FLayer = kLayerSame;    // [33]
    bool FOverlapForbidden = false; // [34]
    uint8_t FAnimationType = 0;     // [35] 0..5
    bool FLockFacing = false;       // [36]
    int32_t FSpeed = 3;             // [37] 1..6
    TQorMoveRoute FMoveRoute;       // [41] the forced route
    bool FRouteForced = false;      // [42]
    int32_t FRouteIndex = 0;        // [43]
    bool FRouteDone = false;        // [44] reached its end at least once
    bool FHidden = false;           // [46]
    bool FRouteThrough = false;     // [47]
    bool FAnimPaused = false;       // [48]
    bool FThrough = false;          // [51]
    int32_t FStopCount = 0;         // [52] standing frames since the last step
    int32_t FAnimCount = 0;         // [53]
    int32_t FMaxStopCount = 0;      // [54]
    bool FJumping = false;          // [61]
    int32_t FJumpFromX = 0;         // [62]
    int32_t FJumpFromY = 0;         // [63]
    bool FPaused = false;           // [71] an event of this character runs
    bool FFlying = false;           // [72]
    std::string FGraphicName;       // [73] empty: the upper chip FGraphicIndex
    int32_t FGraphicIndex = 0;      // [74]
    bool FProcessed = false;        // [75] updated in this frame
    int32_t FFlashRed = 100;        // [81]
    int32_t FFlashGreen = 100;      // [82]
    int32_t FFlashBlue = 100;       // [83]
    double FFlashLevel = 0;         // [84]
    int32_t FFlashFrames = 0;       // [85]
    int32_t FSavedFrequency = 2;    // not saved: restored when a forced route ends
    uint32_t FRouteGeneration = 0;  // not saved: counts forced routes given

private:
    bool CanMoveDiagonal(int x, int y, int dx, int dy);
    // One command of a route; index advances as the command says.
    void ExecuteMoveCommand(const TQorMoveRoute& route, const TQorMoveRouteItem& command,
                            int32_t& index, int beforeDirection, int beforeFacing);
    // Begin jump at index: scans to the end-jump and jumps. False: the route ended first.
    bool RunJump(const TQorMoveRoute& route, int32_t& index, int beforeDirection, int beforeFacing);
    void DrawAt(TVantorBoard& board, int x, int y);
};
