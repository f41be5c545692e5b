/*
 * Carries out the event script commands that deal with the map, the party's place, the screen,
 * pictures, music and sound, and the switch to other scenes. RegisterMapCommands binds handlers to
 * command codes, and each handler gets the shared TCommandWorld, the interpreter, the current
 * script frame and the line. Handlers read the line's parameters and text, change the world's
 * objects and return true, except ReturnToTitle, which leaves through RaiseReset. Timed effects
 * wait by setting fields on the interpreter. The inn works in two halves: Inn asks and stores a
 * pointer to the answer, which lives in the frame, and SettleInnQuestion later takes the gold and
 * rests the party.
 */
#include "game/MapCommands.h"

#include "audio/Harmony.h"
#include "base/Helpers.h"
#include "data/Catalog.h"
#include "data/DataBaseObj.h"
#include "data/LD_MoveRoute.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/EventCommands.h"
#include "game/LGD_Character.h"
#include "game/LGD_Map.h"
#include "game/LGD_Party.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Picture.h"
#include "game/LGD_Screen.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_Ship.h"
#include "game/LGD_System.h"
#include "game/LGD_Teleport.h"
#include "gfx/MoviePlayer.h"
#include "gfx/VantorDraw.h"
#include "ui/MessageWindow.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Scene numbers the commands hand over to.
constexpr uint8_t kSceneMenu = 1;
// InBattle also compares the current scene with this number, so it is a test as well as a target.
constexpr uint8_t kSceneBattle = 2;
constexpr uint8_t kSceneShop = 3;
constexpr uint8_t kSceneName = 4;
constexpr uint8_t kSceneSave = 5;
constexpr uint8_t kSceneGameOver = 7;

// Handed to the field's FadeOut, and only when the game over comes from outside a battle.
constexpr int kGameOverFadeStep = 3;
// A continuous shake runs this many frames unless stopped.
constexpr int kContinuousShakeFrames = 65535;
// Pans further than this (in tiles) would overflow the pan offsets; no map is that large.
constexpr int kPanTileLimit = 65536;

using TLine = TQorEventScriptLine;
using THandler = bool (*)(TCommandWorld&, TQorgBaseScripter&, TQorgScriptData&, const TLine&);

// Parameters a shorter line lacks take the command's default.
int32_t ParamOr(const TLine& line, int index, int32_t fallback) {
    // Only the length of the line decides. With 3 parameters, index 2 is read even if it holds 0,
    // while index 3 gives the fallback.
    return index < line.ParamCount() ? line.Param(index) : fallback;
}

// Any value but 0 counts as set, negative ones included. Unlike ParamOr, this does not look at the
// length of the line.
bool Flag(const TLine& line, int index) {
    return line.Param(index) != 0;
}

// A constant-or-variable pair: selector 1 names a variable, anything else is the value itself.
int32_t Operand(const TQorgSystem& system, int32_t selector, int32_t value) {
    // With value 12, selector 1 gives the content of variable 12, and selector 0 gives 12 itself.
    return selector == 1 ? system.GetVariable(value) : value;
}

// Tenths of a second as frames; a huge count lasts as long as the counter holds.
int32_t TenthsToFrames(int32_t tenths) {
    // Six frames per tenth, so 15 tenths make 90 frames. The product is formed in 64 bits because
    // 400,000,000 tenths would make 2,400,000,000 frames, more than an int32_t holds.
    const int64_t frames = int64_t{tenths} * 6;
    // A negative duration becomes 0 here, so callers never pass on a negative frame count.
    return static_cast<int32_t>(
        std::clamp<int64_t>(frames, 0, std::numeric_limits<int32_t>::max()));
}

// A wait always costs at least one frame.
void WaitAtLeastOne(TQorgBaseScripter& s, int32_t frames) {
    // Overwrites the wait count rather than adding to it. A duration of 0 tenths with the wait
    // flag set still holds the interpreter for one frame.
    s.FWaitFrames = std::max(frames, 1);
}

// Gives handlers a reference so they need no null test. The number is resolved against the frame
// because "this event" depends on which event the frame runs. Handlers call this before they
// change anything, so a bad number throws with the world untouched.
TQorgCharacter& CharacterOf(TQorgBaseScripter& s, const TQorgScriptData& frame, int32_t number) {
    TQorgCharacter* character = s.ResolveCharacter(number, frame);
    if (character == nullptr) {
        throw std::runtime_error(kMsgInvalidEvent);
    }
    return *character;
}

// vehicle 0 boat, 1 ship, 2 airship; nullptr for any other number.
TQorgShip* VehicleAt(TCommandWorld& w, int32_t vehicle) {
    // Both users, VehiclePlace and VehicleGraphic, must test for nullptr; they treat an unknown
    // vehicle as a command without effect.
    switch (vehicle) {
    case 0:
        return &w.Boat;
    case 1:
        return &w.Ship;
    case 2:
        return &w.Airship;
    default:
        return nullptr;
    }
}

// Compares addresses, so only the world's own four objects match. EventPlace uses this to decide
// which characters keep their map id.
bool IsPartyOrVehicle(const TCommandWorld& w, const TQorgCharacter& c) {
    return &c == &w.Party || &c == &w.Boat || &c == &w.Ship || &c == &w.Airship;
}

// Directions of the commands: 1 up, 2 right, 3 down, 4 left; other values leave it.
void SetCommandDirection(TQorgCharacter& c, int32_t direction) {
    // Commands count directions from 1 and characters from 0, so 3 (down) becomes 2. The 0 that
    // callers use for a missing parameter falls outside the range and keeps the present direction.
    if (direction >= 1 && direction <= 4) {
        c.SetDirection(direction - 1);
    }
}

void HideMessageWindow(TCommandWorld& w) {
    if (w.MessageWindow.Exists()) {
        w.MessageWindow.Release();
    }
}

bool InBattle(const TCommandWorld& w) {
    return w.System.Scene == kSceneBattle;
}

// ---- map, party and vehicles

// The main interpreter carries a transfer out at once; a parallel one leaves it to the field's
// end of frame.
bool Transfer(TCommandWorld& w, TQorgBaseScripter& s, int32_t mapId, int x, int y, int direction) {
    // Without a field nobody can carry out the transfer, so the command counts as done.
    if (w.Field == nullptr) {
        return true;
    }
    w.Field->RequestTransfer(mapId, x, y, direction);
    // The cast tells the main interpreter from the others. For the others the request stays
    // pending and the script goes on with its next line.
    if (dynamic_cast<TQorgScripter*>(&s) == nullptr) {
        return true;
    }
    // Remembered so that a transfer within the same map can be told from a change of map; only the
    // latter clears the event ids below.
    const int32_t before = w.Party.MapId();
    w.Field->ProcessTransfer();
    if (w.Party.MapId() != before) {
        // The old map's events are gone: no frame may name them any more.
        for (int depth = 1; depth <= s.FrameCount(); ++depth) {
            // Frames are counted from 1, and the callers' frames are cleared along with the
            // current one. Without this, a later command such as MapAnimation on "this event"
            // would pass on an id that belongs to the old map.
            s.Frame(depth).FEventId = 0;
        }
    }
    return true;
}

// p0 is the map, p1 and p2 the tile. The direction in p3 is optional and goes to the field as
// given, without the shift that SetCommandDirection makes.
bool TransferParty(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData&, const TLine& line) {
    return Transfer(w, s, line.Param(0), line.Param(1), line.Param(2), ParamOr(line, 3, 0));
}

// The three parameters are variable ids, not values. RecallPlace reads them in the same order of
// map, x and y, so the two must be changed together.
bool MemorizePlace(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.System.SetVariable(line.Param(0), w.Party.MapId());
    w.System.SetVariable(line.Param(1), w.Party.X());
    w.System.SetVariable(line.Param(2), w.Party.Y());
    return true;
}

bool RecallPlace(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData&, const TLine& line) {
    const TQorgSystem& system = w.System;
    // The place comes from variables, but p3 is still a plain direction.
    return Transfer(w, s, system.GetVariable(line.Param(0)), system.GetVariable(line.Param(1)),
                    system.GetVariable(line.Param(2)), ParamOr(line, 3, 0));
}

bool RideVehicle(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine&) {
    w.Party.TryVehicle();
    return true;
}

bool VehiclePlace(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    TQorgShip* vehicle = VehicleAt(w, line.Param(0));
    if (vehicle == nullptr) {
        return true;
    }
    // A ridden vehicle goes where the party goes.
    const bool ridden = w.Party.Aboard() && w.Party.Vehicle() == vehicle;
    TQorgCharacter& moved = ridden ? static_cast<TQorgCharacter&>(w.Party) : *vehicle;
    // In this form p2 to p4 name the variables that hold map, x and y. It returns early, so a
    // direction is applied only to a place given by constants.
    if (line.Param(1) == 1) {
        const TQorgSystem& system = w.System;
        moved.SetPosition(system.GetVariable(line.Param(2)), system.GetVariable(line.Param(3)),
                          system.GetVariable(line.Param(4)));
        return true;
    }
    moved.SetPosition(line.Param(2), line.Param(3), line.Param(4));
    SetCommandDirection(moved, ParamOr(line, 5, 0));
    // Must follow the change of direction so that the facing takes it up at once. EventPlace
    // leaves this step out.
    moved.UpdateFacing();
    return true;
}

bool EventPlace(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData& frame, const TLine& line) {
    TQorgCharacter& c = CharacterOf(s, frame, line.Param(0));
    // Events are placed with map 0; the party and the vehicles stay on their map, which they
    // would otherwise leave for a map that does not exist.
    const int32_t mapId = IsPartyOrVehicle(w, c) ? c.MapId() : 0;
    // As in VehiclePlace, the form with variables returns before the direction is looked at.
    if (line.Param(1) == 1) {
        c.SetPosition(mapId, w.System.GetVariable(line.Param(2)),
                      w.System.GetVariable(line.Param(3)));
        return true;
    }
    c.SetPosition(mapId, line.Param(2), line.Param(3));
    SetCommandDirection(c, ParamOr(line, 4, 0)); // the direction only; the facing follows later
    return true;
}

bool SwapEvents(TCommandWorld&, TQorgBaseScripter& s, TQorgScriptData& frame, const TLine& line) {
    // Both characters are resolved before either moves, so an invalid second number cannot leave
    // the swap half done.
    TQorgCharacter& a = CharacterOf(s, frame, line.Param(0));
    TQorgCharacter& b = CharacterOf(s, frame, line.Param(1));
    // The tile of a is kept because the next line overwrites it. With a at (2,3) and b at (7,8), b
    // would otherwise be set to (7,8), where it already stands. Only the tiles change hands; each
    // character keeps its own map id.
    const int ax = a.X(), ay = a.Y();
    a.SetPosition(a.MapId(), b.X(), b.Y());
    b.SetPosition(b.MapId(), ax, ay);
    return true;
}

// x and y of 10910 and 10920: p0 0 constants p1, p2; 1 from those variables.
TPoint TilePosition(const TCommandWorld& w, const TLine& line) {
    if (line.Param(0) == 1) {
        return {w.System.GetVariable(line.Param(1)), w.System.GetVariable(line.Param(2))};
    }
    return {line.Param(1), line.Param(2)};
}

bool TerrainIdAt(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    const TPoint p = TilePosition(w, line);
    // p3 names the variable for the result in both forms, even when the position is given by
    // constants.
    w.System.SetVariable(line.Param(3), w.Party.World().TerrainIdAt(p.X, p.Y));
    return true;
}

bool EventIdAt(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    const TPoint p = TilePosition(w, line);
    w.System.SetVariable(line.Param(3), w.Map.EventIdAt(p.X, p.Y));
    return true;
}

bool PartyVisibility(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    // The parameter says "visible" and the setter wants "hidden", hence the inverted test: 0 hides
    // the party, any other value shows it.
    w.Party.SetHidden(line.Param(0) == 0);
    return true;
}

bool FlashCharacter(TCommandWorld&, TQorgBaseScripter& s, TQorgScriptData& frame,
                    const TLine& line) {
    TQorgCharacter& c = CharacterOf(s, frame, line.Param(0));
    const int32_t frames = TenthsToFrames(line.Param(5));
    c.SetFlash(line.Param(1), line.Param(2), line.Param(3), line.Param(4), frames);
    // p6 only holds the interpreter for the length of the flash; the flash itself has already been
    // started with the same number of frames.
    if (Flag(line, 6)) {
        WaitAtLeastOne(s, frames);
    }
    return true;
}

bool MoveRoute(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData& frame, const TLine& line) {
    TQorgCharacter* c = &CharacterOf(s, frame, line.Param(0));
    // The vehicle is tested for null as well, so the route falls back to the party itself if no
    // vehicle is set.
    if (c == &w.Party && w.Party.Aboard() && w.Party.Vehicle() != nullptr) {
        c = w.Party.Vehicle(); // the party moves as its vehicle
    }
    // Each parameter from p4 on is one byte of the stored route encoding.
    std::vector<uint8_t> bytes;
    // p0 to p3 hold the target and the route's settings, so the encoded route starts at p4. A line
    // with just four parameters gives an empty byte list.
    for (int i = 4; i < line.ParamCount(); ++i) {
        // The cast keeps the low 8 bits: 300 would turn into 44. The encoding therefore relies on
        // parameters from 0 to 255.
        bytes.push_back(static_cast<uint8_t>(line.Param(i)));
    }
    const std::vector<TQorMoveRouteItem> commands = DecodeMoveCommands(bytes);
    c->ForceMoveRoute(commands, line.Param(1), Flag(line, 2), Flag(line, 3));
    return true;
}

bool WaitMoves(TCommandWorld&, TQorgBaseScripter& s, TQorgScriptData&, const TLine&) {
    // A flag rather than a frame count, because how long the wait lasts depends on the moves and
    // not on this line.
    s.FWaitMoves = true;
    return true;
}

bool CancelMoves(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine&) {
    TCharacterWorld& characters = w.Party.World();
    for (int i = 0; i < characters.CharacterCount(); ++i) {
        characters.CharacterAt(i).EndForcedRoute();
    }
    // Vehicles parked on other maps are not in the list.
    for (TQorgShip* v : {&w.Boat, &w.Ship, &w.Airship}) {
        // A vehicle that is also in the character list gets this call twice, so ending a route
        // that has already ended must stay harmless.
        v->EndForcedRoute();
    }
    return true;
}

bool ChangeChipSet(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.Map.SetChipSetId(line.Param(0));
    return true;
}

bool ChangePanorama(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    TQorgMap& map = w.Map;
    // p3 and p5 are speeds and are handed on even when the auto-scroll flag before them is off.
    map.SetPanoramaHScroll(Flag(line, 0));
    map.SetPanoramaVScroll(Flag(line, 1));
    map.SetPanoramaHAuto(Flag(line, 2));
    map.SetPanoramaHSpeed(line.Param(3));
    map.SetPanoramaVAuto(Flag(line, 4));
    map.SetPanoramaVSpeed(line.Param(5));
    map.SetPanorama(line.Text);
    return true;
}

bool EncounterSteps(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.Map.SetEncounterSteps(line.Param(0));
    return true;
}

bool ReplaceTile(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.Map.ReplaceTile(line.Param(0), line.Param(1), line.Param(2));
    return true;
}

bool TeleportTarget(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    // p0 chooses the operation: 0 registers a target, 1 removes the one that p1 names, and any
    // other value leaves the list alone.
    if (line.Param(0) == 0) {
        w.Teleport.Set(line.Param(1), line.Param(2), line.Param(3), Flag(line, 4), line.Param(5));
    } else if (line.Param(0) == 1) {
        w.Teleport.Remove(line.Param(1));
    }
    return true;
}

bool EscapeTarget(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    // The escape target is item 0 whatever map it names.
    TQorgTeleportItem& escape = w.Teleport.Find(0);
    // The map is only a field of item 0 and not its key, so each further escape command overwrites
    // the one before.
    escape.FMapId = line.Param(0);
    escape.FX = line.Param(1);
    escape.FY = line.Param(2);
    escape.FSetsSwitch = Flag(line, 3);
    escape.FSwitchId = line.Param(4);
    return true;
}

// The permission is a template argument, so one body serves teleport, escape, save and menu, and
// each instance is still a plain function that fits THandler.
template <bool TQorgSystem::*Permission>
bool Allow(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.System.*Permission = Flag(line, 0);
    return true;
}

bool VehicleGraphic(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    TQorgShip* vehicle = VehicleAt(w, line.Param(0));
    if (vehicle == nullptr) {
        return true;
    }
    // The override has to be set first: the name and index applied on the next line are asked of
    // the vehicle, not taken from the script line.
    vehicle->SetGraphicOverride(line.Text, line.Param(1));
    vehicle->SetGraphic(vehicle->CurrentGraphicName(), vehicle->CurrentGraphicIndex());
    return true;
}

// ---- screen

// A transition given as a negative number is the system's for teleports.
uint8_t TransitionOf(int32_t given, uint8_t teleport) {
    // With -1 the system's transition is used; 5 is passed on as 5. The cast keeps one byte, so
    // given values should stay within 0 to 255.
    return given < 0 ? teleport : static_cast<uint8_t>(given);
}

bool EraseScreen(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    HideMessageWindow(w);
    // A brightness of 0 means the screen is already dark, so a second erase does not run its
    // transition again. The message window is closed in either case.
    if (w.Field != nullptr && w.Draw.Board().Brightness() > 0) {
        w.Field->EraseScreen(TransitionOf(line.Param(0), w.System.TeleportEraseTransition()));
    }
    return true;
}

bool ShowScreen(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    HideMessageWindow(w);
    if (w.Field != nullptr) {
        // Falls back to the system's show transition, where EraseScreen uses the erase one.
        w.Field->ShowScreen(TransitionOf(line.Param(0), w.System.TeleportShowTransition()));
    }
    return true;
}

bool TintScreen(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData&, const TLine& line) {
    const int32_t frames = TenthsToFrames(line.Param(4));
    // The tone change gets the plain frame count, which may be 0; only the wait below is raised to
    // at least one frame.
    w.Screen.SetTone(line.Param(0), line.Param(1), line.Param(2), line.Param(3), frames);
    if (Flag(line, 5)) {
        WaitAtLeastOne(s, frames);
    }
    return true;
}

bool FlashScreen(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData&, const TLine& line) {
    const int32_t frames = TenthsToFrames(line.Param(4));
    // The mode is read with a default because shorter lines end before p6; they mean a single
    // flash.
    switch (ParamOr(line, 6, 0)) {
    case 0:
        w.Screen.SetFlash(line.Param(0), line.Param(1), line.Param(2), line.Param(3), frames, 0);
        if (Flag(line, 5)) {
            WaitAtLeastOne(s, frames);
        }
        break;
    case 1: // repeats until stopped, so it never waits
        w.Screen.SetFlash(line.Param(0), line.Param(1), line.Param(2), line.Param(3), frames, 1);
        break;
    // Here the colour, duration and wait parameters are ignored.
    case 2:
        w.Screen.StopFlash();
        break;
    default:
        break;
    }
    return true;
}

bool ShakeScreen(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData&, const TLine& line) {
    // As with the flash, a line too short to hold a mode means a single, timed shake.
    switch (ParamOr(line, 4, 0)) {
    case 0: {
        const int32_t frames = TenthsToFrames(line.Param(2));
        w.Screen.SetShake(line.Param(0), line.Param(1), frames, 0);
        if (Flag(line, 3)) {
            WaitAtLeastOne(s, frames);
        }
        break;
    }
    case 1:
        // The duration in p2 and the wait flag in p3 are not read in this mode. At 60 frames per
        // second the fixed length is a little over 18 minutes.
        w.Screen.SetShake(line.Param(0), line.Param(1), kContinuousShakeFrames, 1);
        break;
    case 2:
        w.Screen.StopShake();
        break;
    default:
        break;
    }
    return true;
}

bool PanScreen(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData&, const TLine& line) {
    TQorgParty& party = w.Party;
    // 0 stops the view from following the party, 1 lets it follow again, 2 pans by a distance and
    // 3 pans back. Only 2 and 3 get as far as the wait flag below.
    switch (line.Param(0)) {
    case 0:
        party.SetViewFollows(false);
        return true;
    case 1:
        party.SetViewFollows(true);
        return true;
    case 2:
        party.Pan(line.Param(1), Clamp(line.Param(2), -kPanTileLimit, kPanTileLimit),
                  line.Param(3));
        break;
    case 3:
        party.PanReturn(line.Param(3));
        break;
    default:
        return true;
    }
    if (Flag(line, 4)) {
        // Must be read after the pan has been started, since the party works out how long it
        // takes. Unlike the other waits, this one is not raised to at least one frame.
        s.FWaitFrames = party.PanFramesLeft();
    }
    return true;
}

bool Weather(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.Screen.SetWeather(line.Param(0), line.Param(1));
    return true;
}

bool MapAnimation(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData& frame,
                  const TLine& line) {
    int32_t target = line.Param(1);
    CharacterOf(s, frame, target); // a target that names no event is the data's fault
    // The screen keeps a plain event id and knows nothing of script frames, so "this event" is
    // translated here, while the frame is at hand.
    if (target == kCharacterThisEvent) {
        target = frame.FEventId;
    }
    w.Screen.ShowAnimation(line.Param(0), target, Flag(line, 3));
    if (Flag(line, 2)) {
        const TQorAnimationItem* animation = w.DataBase.Animations().Find(line.Param(0));
        // Each frame of the animation counts as two game frames, so one with 20 frames waits 40.
        // An id that the database lacks waits 0.
        s.FWaitFrames = animation ? 2 * animation->Frames.Count() : 0;
    }
    return true;
}

bool ScreenTransition(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    const int32_t which = line.Param(0);
    // The range is checked before the cast, so that no number outside the enumeration reaches
    // SetTransition; such a line has no effect.
    if (which >= 0 && which < kTransitionKinds) {
        w.System.SetTransition(static_cast<TTransitionKind>(which),
                               static_cast<uint8_t>(line.Param(1)));
    }
    return true;
}

bool SystemGraphic(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.System.SetSystemGraphic(line.Text, line.Param(0), line.Param(1));
    return true;
}

// ---- pictures

TPoint PicturePosition(const TCommandWorld& w, const TLine& line) {
    // One selector covers both coordinates, so either both come from variables or both are
    // constants.
    const int32_t selector = line.Param(1);
    return {Operand(w.System, selector, line.Param(2)), Operand(w.System, selector, line.Param(3))};
}

bool ShowPicture(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    TQorgPictureItem& picture = w.Pictures.ItemAt(line.Param(0));
    const TPoint p = PicturePosition(w, line);
    TPictureShow show;
    show.Name = line.Text;
    show.X = p.X;
    show.Y = p.Y;
    show.ScrollsWithMap = Flag(line, 4);
    show.Zoom = line.Param(5);
    show.Top = line.Param(6);
    show.ColorKey = Flag(line, 7);
    show.Red = line.Param(8);
    show.Green = line.Param(9);
    show.Blue = line.Param(10);
    show.Gray = line.Param(11);
    show.Effect = line.Param(12);
    show.Power = line.Param(13);
    // Shorter lines have no p14; Bottom then takes the value of Top, so both halves of the pair
    // are equal.
    show.Bottom = ParamOr(line, 14, show.Top);
    picture.Show(show);
    return true;
}

bool MovePicture(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData&, const TLine& line) {
    TQorgPictureItem& picture = w.Pictures.ItemAt(line.Param(0));
    const TPoint p = PicturePosition(w, line);
    // Built from the same positions as in ShowPicture, but p4 and p7 are left out: the move
    // carries neither the map-scroll setting nor the colour key.
    TPictureMove move;
    move.X = p.X;
    move.Y = p.Y;
    move.Zoom = line.Param(5);
    move.Top = line.Param(6);
    move.Red = line.Param(8);
    move.Green = line.Param(9);
    move.Blue = line.Param(10);
    move.Gray = line.Param(11);
    move.Effect = line.Param(12);
    move.Power = line.Param(13);
    move.Frames = TenthsToFrames(line.Param(14));
    // Bottom sits at p16 here and not at p14 as in ShowPicture, because p14 and p15 hold the
    // duration and the wait flag.
    move.Bottom = ParamOr(line, 16, move.Top);
    picture.MoveTo(move);
    if (Flag(line, 15)) {
        WaitAtLeastOne(s, move.Frames);
    }
    return true;
}

bool ErasePicture(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.Pictures.ItemAt(line.Param(0)).Erase();
    return true;
}

// ---- music and sound

TQorMusic MusicOf(const std::string& name, int32_t fadeIn, int32_t volume, int32_t tempo,
                  int32_t balance) {
    TQorMusic music;
    music.Name = name;
    music.FadeIn = fadeIn;
    music.Volume = volume;
    music.Tempo = tempo;
    music.Balance = balance;
    return music;
}

TQorSound SoundOf(const std::string& name, int32_t volume, int32_t tempo, int32_t balance) {
    TQorSound sound;
    sound.Name = name;
    sound.Volume = volume;
    sound.Tempo = tempo;
    sound.Balance = balance;
    return sound;
}

// The music again from its start level: played back, it does not fade in a second time.
void PlayWithoutFadeIn(TQorgSystem& system, const TQorMusic& music) {
    // A copy is changed, so the stored music keeps its own fade-in. PlayMovie passes the system's
    // CurrentMusic itself, which must not be altered through this call.
    TQorMusic again = music;
    again.FadeIn = 0;
    system.PlayMusic(again);
}

bool PlayMusic(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.System.PlayMusic(
        MusicOf(line.Text, line.Param(0), line.Param(1), line.Param(2), line.Param(3)));
    return true;
}

bool FadeOutMusic(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.System.FadeOutMusic(line.Param(0));
    return true;
}

bool MemorizeMusic(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine&) {
    // There is a single slot, so memorizing again replaces the music kept before.
    w.System.MemorizedMusic = w.System.CurrentMusic;
    return true;
}

bool PlayMemorizedMusic(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine&) {
    PlayWithoutFadeIn(w.System, w.System.MemorizedMusic);
    return true;
}

bool PlaySound(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    // This name is an order to stop the sounds that are playing, not a sound to look up.
    if (line.Text == kSoundOff) {
        HarmonyStopSounds();
        return true;
    }
    w.System.PlaySound(SoundOf(line.Text, line.Param(0), line.Param(1), line.Param(2)));
    return true;
}

bool SystemMusic(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    // 0 battle .. 6 game over: the system's musics after the title's.
    const int32_t which = line.Param(0);
    // The command leaves out the title's music, so it has one number fewer than there are kinds,
    // and the +1 below skips the title: 0 becomes kind 1, and 6 becomes kind 7.
    if (which < 0 || which >= kMusicKinds - 1) {
        return true;
    }
    w.System.SetMusic(
        static_cast<TMusicKind>(which + 1),
        MusicOf(line.Text, line.Param(1), line.Param(2), line.Param(3), line.Param(4)));
    return true;
}

bool SystemSound(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    const int32_t which = line.Param(0);
    // Sounds have no left-out first entry, so here the number is used as the kind without a shift.
    if (which < 0 || which >= kSoundKinds) {
        return true;
    }
    w.System.SetSound(static_cast<TSoundKind>(which),
                      SoundOf(line.Text, line.Param(1), line.Param(2), line.Param(3)));
    return true;
}

bool PlayMovie(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    TQorgSystem& system = w.System;
    // A wave music shares the sound output with the movie: it is silenced for the playback.
    if (!system.CurrentMusic.IsOff() &&
        IsRiffFile(w.Assets.FindAssetFile(system.CurrentMusic.Name, "Music", MusicExtensions()))) {
        system.FadeOutMusic(0);
    }
    const TPoint p = {Operand(system, line.Param(0), line.Param(1)),
                      Operand(system, line.Param(0), line.Param(2))};
    TMoviePlayer player(w.Mixer);
    // A missing or broken movie is skipped with its one line on stderr.
    player.Play(w.Draw, w.Assets.FindAssetFile(line.Text, "Movie", MovieExtensions()), p.X, p.Y,
                line.Param(3), line.Param(4));
    w.Input.Poll(); // the input state as the movie leaves it
    // Asked for whether or not the music was silenced above, and without its fade-in.
    PlayWithoutFadeIn(system, system.CurrentMusic);
    return true;
}

// ---- scene calls

bool StartBattle(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData& frame,
                 const TLine& line) {
    TBattleSetup& battle = w.Battle;
    // Starts from defaults, because some fields are set in one branch only: BackdropGrid, for
    // instance, would otherwise keep the value of an earlier battle.
    battle = TBattleSetup{};
    // Kept in a local variable as well, since it has to be written again after the field has
    // prepared the battle.
    const int32_t formation = ParamOr(line, 6, 0);
    battle.Formation = formation;
    battle.TroopId = Operand(w.System, line.Param(0), line.Param(1));
    // A terrain id that the database lacks gives an empty backdrop name instead of failing.
    const auto terrainBackdrop = [&w](int32_t terrainId) {
        const TQorGroundItem* ground = w.DataBase.Grounds().Find(terrainId);
        return ground ? ground->BackdropName : std::string();
    };
    // p2 chooses where the backdrop comes from: 1 is the file named in the line, 2 the terrain
    // given in p8, and anything else the place where the party stands.
    switch (line.Param(2)) {
    case 1:
        battle.Backdrop = line.Text;
        battle.BackdropGrid = ParamOr(line, 7, 1);
        battle.TerrainId = 0;
        break;
    case 2: {
        const int32_t terrain = ParamOr(line, 8, 1);
        battle.Backdrop = terrainBackdrop(terrain);
        battle.TerrainId = terrain;
        break;
    }
    default:
        // The map's battle background, else the one of the terrain under the party.
        if (!w.System.BattleBackdrop.empty()) {
            battle.Backdrop = w.System.BattleBackdrop;
            battle.TerrainId = w.System.BattleTerrain;
        } else {
            const int32_t terrain = w.Party.TerrainId();
            battle.Backdrop = terrainBackdrop(terrain);
            battle.TerrainId = terrain;
        }
        break;
    }
    // p3 has three cases: 0 forbids escape, 1 allows it and ends the event afterwards, and 2
    // allows it without that end. The second half of this rule is the FEndOnEscape line below.
    battle.EscapeAllowed = line.Param(3) > 0;
    battle.DefeatContinues = line.Param(4) > 0;
    battle.FirstStrike = Flag(line, 5);
    battle.EventBattle = true;
    // Points into the script frame, at the result for this line's nesting level, so it is valid
    // only as long as that frame exists.
    battle.ResultSlot = &frame.LevelResult(line.Indent);
    // The field has its own way into a battle; without one the scene number is switched directly.
    if (w.Field != nullptr) {
        w.Field->CallBattle();
    } else {
        w.System.Scene = kSceneBattle;
    }
    // The terrain's special starts are for random encounters only.
    battle.Formation = formation;
    // Assigned on every call, so a setting left by an earlier battle cannot carry over.
    s.FEndOnEscape = line.Param(3) == 1;
    return true;
}

bool OpenShop(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData& frame, const TLine& line) {
    w.System.EventMessage = true;
    TShopCall& shop = w.Shop;
    shop.Kind = line.Param(0);
    shop.MessageStyle = line.Param(1);
    // The shop record is reused from call to call, so the goods of the last shop have to go first.
    shop.Goods.clear();
    for (int i = 4; i < line.ParamCount(); ++i) {
        shop.Goods.push_back(line.Param(i));
    }
    // Like the battle's result slot, this points into the frame and must not be used after the
    // frame is gone.
    shop.Result = &frame.LevelResult(line.Indent);
    HideMessageWindow(w);
    w.System.Scene = kSceneShop;
    return true;
}

bool Inn(TCommandWorld& w, TQorgBaseScripter& s, TQorgScriptData& frame, const TLine& line) {
    // A reference to the frame's own result: 0 means the party stays, 1 that it leaves. The window
    // and SettleInnQuestion both work on this same byte.
    uint8_t& answer = frame.LevelResult(line.Indent);
    const int32_t price = line.Param(1);
    if (price == 0) {
        // A free inn does not ask: the party stays, and a stay rests it.
        answer = 0;
        if (w.Field != nullptr) {
            w.Field->Rest();
        }
        return true;
    }
    const TQorVocabulary& vocabulary = w.DataBase.Vocabulary();
    const TQorVocabularyInn* found = vocabulary.InnTexts(line.Param(0));
    // If the vocabulary lacks this inn's texts, empty ones are used, and the question still
    // appears with its price.
    const TQorVocabularyInn texts = found ? *found : TQorVocabularyInn{};
    w.System.EventMessage = true;
    TQorMessageWindow& window = w.MessageWindow;
    window.Open();
    // "\$" first opens the gold window; 0x01 is a narrow space.
    window.AddLine("\\$" + texts.Greeting + "\x01" + std::to_string(price) +
                   vocabulary.CurrencyText + texts.PriceText);
    if (!texts.QuestionText.empty()) {
        window.AddLine(texts.QuestionText);
    }
    // This only picks the colour of the stay line; the price itself is handed to the window
    // through SetGoldCheck. Having exactly the price is enough.
    const bool affordable = w.PartyInfo.Gold() >= price;
    window.AddChoiceLine((affordable ? "\\C[0]" : "\\C[3]") + texts.StayCommand);
    // The order of the two choices matters: SettleInnQuestion takes answer 0, the first line, as
    // staying.
    window.AddChoiceLine("\\C[0]" + texts.CancelCommand);
    window.SetChoiceCancel(2); // cancelling leaves
    window.SetGoldCheck(true, price);
    // A window closed without an answer (by a transfer, say) counts as leaving.
    answer = 1;
    window.SetChoiceResult(&answer);
    w.Inn = TInnQuestion{.Pending = true, .Price = price, .Answer = &answer};
    // The answer lives in this frame: a reset, a halt or a game over that frees it first must
    // not leave the question pointing at freed memory.
    frame.FOnRemoved = [&w, slot = &answer] {
        // Compared with this frame's own slot, so that removing an old frame does not wipe out a
        // question that another frame has asked since. The slot is captured as a pointer by value,
        // as the local reference ends with this function.
        if (w.Inn.Answer == slot) {
            w.Inn = TInnQuestion{};
        }
        // The same test for the window, which may by now be serving a different choice.
        if (w.MessageWindow.ChoiceResult() == slot) {
            w.MessageWindow.SetChoiceResult(nullptr);
        }
    };
    // No gold is taken yet; that happens in SettleInnQuestion once the answer is there.
    s.FWaitMessage = true;
    return true;
}

bool NameInput(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    w.NameInput =
        TNameCall{.ActorId = line.Param(0), .Page = line.Param(1), .ShowName = line.Param(2)};
    HideMessageWindow(w);
    w.System.Scene = kSceneName;
    return true;
}

bool CallSave(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine&) {
    // The save scene may be absent, yet the scene number is still switched. The two settings are
    // made before the switch, so the scene starts in saving mode and as called by an event.
    if (w.SaveScene) {
        w.SaveScene->SetSaving(true);
        w.SaveScene->SetFromMenu(false);
    }
    w.System.Scene = kSceneSave;
    return true;
}

bool CallMenu(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine&) {
    w.System.Scene = kSceneMenu;
    return true;
}

bool GameOver(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine&) {
    w.System.PlayMusic(w.System.GameOverMusic());
    // Has to come before the scene number is overwritten below, because InBattle reads that very
    // number.
    if (!InBattle(w) && w.Field != nullptr) {
        w.Field->FadeOut(kGameOverFadeStep);
    }
    w.System.Scene = kSceneGameOver;
    return true;
}

bool ReturnToTitle(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData&, const TLine&) {
    // Music and sounds are stopped first, since control does not come back from the reset below.
    w.System.StopMusic();
    HarmonyStopSounds();
    w.Draw.RaiseReset(); // the main loop starts over from the game's reset, at the title
}

// ---- battle only: the battle scene acts on these; outside a battle they do nothing

bool BattleOnly(TCommandWorld&, TQorgBaseScripter&, TQorgScriptData&, const TLine&) {
    // Reports the line as done, so a script that contains such a command simply runs on.
    return true;
}

bool BattleBranch(TCommandWorld& w, TQorgBaseScripter&, TQorgScriptData& frame, const TLine& line) {
    const TQorgSystem& system = w.System;
    // Starts as false, so an unknown kind of condition or comparison counts as not met.
    bool holds = false;
    switch (line.Param(0)) {
    case 0: {
        const bool on = system.GetSwitch(line.Param(1)) != 0;
        // p2 tells which state is wanted: 0 asks for the switch to be on, any other value for it
        // to be off.
        holds = line.Param(2) == 0 ? on : !on;
        break;
    }
    case 1: {
        const int32_t value = system.GetVariable(line.Param(1));
        const int32_t other = Operand(system, line.Param(2), line.Param(3));
        // With value 5 and other 5, comparisons 0, 1 and 2 hold, while 3, 4 and 5 do not.
        switch (line.Param(4)) {
        case 0:
            holds = value == other;
            break;
        case 1:
            holds = value >= other;
            break;
        case 2:
            holds = value <= other;
            break;
        case 3:
            holds = value > other;
            break;
        case 4:
            holds = value < other;
            break;
        case 5:
            holds = value != other;
            break;
        default:
            break;
        }
        break;
    }
    default:
        // Actors' and enemies' states belong to a running battle.
        break;
    }
    // Called for both outcomes, so a condition that fails also gets its branch handled.
    TQorgBaseScripter::RunBranch(frame, line, holds);
    return true;
}

} // namespace

// True from the moment Inn asks until SettleInnQuestion runs or the asking frame is removed. It
// does not tell whether the player has answered.
bool InnQuestionPending(const TCommandWorld& world) {
    return world.Inn.Pending;
}

// Call this once the window has closed. The answer is preset to 1, so a call made too early ends
// the question as if the party had left, with no gold taken and no rest.
void SettleInnQuestion(TCommandWorld& world) {
    TInnQuestion& inn = world.Inn;
    const bool stays = inn.Pending && inn.Answer != nullptr && *inn.Answer == 0;
    // The answer has been read above, so the question can be cleared before anything is paid; a
    // second call then finds nothing pending and cannot charge twice.
    inn.Pending = false;
    inn.Answer = nullptr;
    if (!stays) {
        return;
    }
    // Takes the price stored when the question was asked. The party's gold is not compared with it
    // again here.
    world.PartyInfo.LoseGold(inn.Price);
    if (world.Field != nullptr) {
        world.Field->Rest();
    }
}

void RegisterMapCommands(TQorgCommandTable& table, TCommandWorld& world) {
    // The handler is copied into the stored function, but the world is held by reference, so it
    // must outlive the command table.
    const auto add = [&table, &world](int32_t code, THandler handler) {
        table.Register(code, [&world, handler](TQorgBaseScripter& s, TQorgScriptData& frame,
                                               const TQorEventScriptLine& line) {
            return handler(world, s, frame, line);
        });
    };
    using namespace MapCode;
    add(kTransfer, TransferParty);
    add(kMemorizePlace, MemorizePlace);
    add(kRecallPlace, RecallPlace);
    add(kRideVehicle, RideVehicle);
    add(kVehiclePlace, VehiclePlace);
    add(kEventPlace, EventPlace);
    add(kSwapEvents, SwapEvents);
    add(kTerrainId, TerrainIdAt);
    add(kEventId, EventIdAt);
    add(kPartyVisibility, PartyVisibility);
    add(kFlashCharacter, FlashCharacter);
    add(kMoveRoute, MoveRoute);
    add(kWaitMoves, WaitMoves);
    add(kCancelMoves, CancelMoves);
    add(kChangeChipSet, ChangeChipSet);
    add(kChangePanorama, ChangePanorama);
    add(kEncounterSteps, EncounterSteps);
    add(kReplaceTile, ReplaceTile);
    add(kTeleportTarget, TeleportTarget);
    add(kEscapeTarget, EscapeTarget);
    // The four permissions share one template, and only the member of TQorgSystem they write to
    // differs.
    add(kAllowTeleport, Allow<&TQorgSystem::TeleportAllowed>);
    add(kAllowEscape, Allow<&TQorgSystem::EscapeAllowed>);
    add(kAllowSave, Allow<&TQorgSystem::SaveAllowed>);
    add(kAllowMenu, Allow<&TQorgSystem::MenuAllowed>);
    add(kVehicleGraphic, VehicleGraphic);

    add(kEraseScreen, EraseScreen);
    add(kShowScreen, ShowScreen);
    add(kTintScreen, TintScreen);
    add(kFlashScreen, FlashScreen);
    add(kShakeScreen, ShakeScreen);
    add(kPanScreen, PanScreen);
    add(kWeather, Weather);
    add(kMapAnimation, MapAnimation);
    add(kScreenTransition, ScreenTransition);
    add(kSystemGraphic, SystemGraphic);

    add(kShowPicture, ShowPicture);
    add(kMovePicture, MovePicture);
    add(kErasePicture, ErasePicture);

    add(kPlayMusic, PlayMusic);
    add(kFadeOutMusic, FadeOutMusic);
    add(kMemorizeMusic, MemorizeMusic);
    add(kPlayMemorizedMusic, PlayMemorizedMusic);
    add(kPlaySound, PlaySound);
    add(kSystemMusic, SystemMusic);
    add(kSystemSound, SystemSound);
    add(kPlayMovie, PlayMovie);

    add(kStartBattle, StartBattle);
    add(kOpenShop, OpenShop);
    add(kInn, Inn);
    add(kNameInput, NameInput);
    add(kCallSave, CallSave);
    add(kCallMenu, CallMenu);
    add(kGameOver, GameOver);
    add(kReturnToTitle, ReturnToTitle);

    // These codes are registered with a handler that does nothing, so the table has an entry for
    // them outside a battle too.
    for (int32_t code : {kForceFlee, kEnemyHp, kEnemySp, kEnemyState, kShowEnemy, kBattleBackground,
                         kBattleAnimation, kEndBattle}) {
        add(code, BattleOnly);
    }
    // This code comes from ScriptCode rather than MapCode. Unlike the commands above, it does work
    // outside a battle, for conditions on switches and variables.
    add(ScriptCode::kBattleBranch, BattleBranch);
}
