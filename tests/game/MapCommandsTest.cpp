/*
 * Runs event command lines through an interpreter in a test rig and checks what they leave in the
 * party, map, screen, sound, scenes and battle data. A test shapes the database and maps with a
 * TRigSetup, builds a script from Line values and lets it run for some frames. Marker lines write
 * variables, so a variable still at 0 shows that the script waits or took another branch. Where a
 * command opens another scene, the test plays that scene's part: it writes the result through the
 * pointer the command left and sets Scene back to 0. The last tests feed the commands empty or
 * broken lines.
 */
#include "game/MapCommands.h"

#include "../audio/AudioTestSupport.h"
#include "audio/AudioHarmony.h"
#include "audio/Harmony.h"
#include "data/LD_ChipSet.h"
#include "data/LD_Ground.h"
#include "data/LD_Job.h"
#include "data/LD_Vocabulary.h"
#include "game/CommandRig.h"
#include "game/EventCommands.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_Character.h"
#include "game/LGD_Event.h"
#include "game/LGD_Party.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Picture.h"
#include "game/LGD_Player.h"
#include "game/LGD_Screen.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_Ship.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "support/Bmp8.h"
#include "ui/MessageWindow.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using commandrig::Line;
using commandrig::Script;
using commandrig::TCommandRig;
using commandrig::TRigSetup;
using namespace MapCode;

constexpr int32_t kMemorizePlaceCode = MapCode::kMemorizePlace;

// A line that marks how far a script ran: variables a, b, c receive the party's map, x and y,
// so variable a is non-zero once it has run.
TQorEventScriptLine Marker(int32_t a, int32_t indent = 0) {
    // Each marker fills three variables, so scripts with two branches use markers 1 and 4 to keep
    // them apart. The indent puts the marker inside a case of the branching command before it.
    return Line(kMemorizePlaceCode, {a, a + 1, a + 2}, {}, indent);
}

// Map 1 holds event 1 at (2, 2) and event 2 at (8, 8); map 2 is empty.
TRigSetup TwoEvents() {
    TRigSetup setup;
    setup.Map = [](TQorMap& map, int mapId) {
        if (mapId != 1) {
            return;
        }
        TQorEventItem& first = map.Events.FindOrAdd(1);
        first.X = first.Y = 2;
        TQorEventItem& second = map.Events.FindOrAdd(2);
        second.X = second.Y = 8;
    };
    return setup;
}

TRigSetup WithDataBase(std::function<void(TQorDataBase&)> fill) {
    TRigSetup setup;
    // The function is stored here and not yet run; tests use it to add the few database entries
    // they depend on.
    setup.DataBase = std::move(fill);
    return setup;
}

// The lines run in the main interpreter as the script of a map event (0: a common event).
void RunAs(TCommandRig& rig, int32_t eventId, const std::vector<TQorEventScriptLine>& lines,
           int frames = 1) {
    // The event id is what kCharacterThisEvent resolves to. Scripts given to rig.Run have no event
    // of their own, so a test of that number has to come through here.
    rig.Scripter().Start(eventId, Script(lines));
    rig.Frames(frames);
}

// The text of the error that running raises; empty when none.
std::string ErrorOf(const std::function<void()>& run) {
    // Only runtime errors are turned into text. An exception of another type passes through and
    // fails the test instead of looking like a wrong message.
    try {
        run();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

TQorgCharacter& MapEvent(TCommandRig& rig, int32_t id) {
    return rig.Objects().Events().Find(id);
}

// ---- map, party and vehicles

TEST(MapCommandsTest, TransferSetsTheDirectionItIsGiven) {
    // Parameter 3 is one more than the direction it sets: 1 gives up (0) and 4 gives left (3). A 0
    // or a missing value keeps the direction.
    const struct {
        std::vector<int32_t> params;
        int direction; // of the party afterwards, 0 up .. 3 left
    } cases[] = {
        {{2, 4, 6}, kDirRight}, // a short line keeps the direction
        {{2, 4, 6, 0}, kDirRight}, {{2, 4, 6, 1}, kDirUp},   {{2, 4, 6, 2}, kDirRight},
        {{2, 4, 6, 3}, kDirDown},  {{2, 4, 6, 4}, kDirLeft},
    };
    TCommandRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "params " << c.params.size() << ", direction "
                                        << (c.params.size() > 3 ? c.params[3] : -1));
        rig.NewGame();
        TQorgParty& party = rig.Objects().Party();
        // The party faces right beforehand, so that keeping the direction can be told from turning
        // it up, down or left.
        party.SetDirection(kDirRight);
        rig.Run({Line(kTransfer, c.params), Marker(1)});
        EXPECT_EQ(party.MapId(), 2);
        EXPECT_EQ(party.X(), 4);
        EXPECT_EQ(party.Y(), 6);
        EXPECT_EQ(party.Direction(), c.direction);
        EXPECT_EQ(rig.System().GetVariable(1), 2) << "the next line already runs on map 2";
        // Unlike a parallel script, the main interpreter has the transfer done before its next
        // line, so nothing is left for the end of the frame.
        EXPECT_FALSE(rig.Field().TransferPending());
    }
}

TEST(MapCommandsTest, TransferToAnotherMapLeavesTheOldMapsEvents) {
    // A move within map 1 keeps the script tied to event 1. On map 2 that id would name a
    // different event or none, so it becomes 0.
    const struct {
        int32_t mapId;
        int32_t eventIdAfter;
    } cases[] = {{1, 1}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "to map " << c.mapId);
        TCommandRig rig(TwoEvents());
        // The wait keeps the script's frame alive; without it the frame would have ended and its
        // event id could not be read.
        RunAs(rig, 1, {Line(kTransfer, {c.mapId, 7, 7}), Line(ScriptCode::kWait, {10})});
        ASSERT_EQ(rig.Scripter().FrameCount(), 1);
        EXPECT_EQ(rig.Scripter().Frame(1).FEventId, c.eventIdAfter);
        EXPECT_EQ(rig.Objects().Party().MapId(), c.mapId);
        EXPECT_EQ(rig.Objects().Party().X(), 7);
    }
}

TEST(MapCommandsTest, ParallelScriptsOnlyRequestTheTransfer) {
    TCommandRig rig;
    // An interpreter of the test's own, working on the rig's commands, system and host. It is
    // driven by RunParallel, so the state between the request and the transfer can be seen.
    TQorgRegularScripter parallel(rig.Objects().Commands(), rig.System(),
                                  &rig.Objects().ScriptHost());
    parallel.Start(0, Script({Line(kTransfer, {2, 3, 3, 0}), Line(ScriptCode::kWait, {10})}));
    parallel.RunParallel();
    EXPECT_TRUE(rig.Field().TransferPending());
    EXPECT_EQ(rig.Objects().Party().MapId(), 1) << "not before the field's end of frame";
    rig.Frames(1);
    EXPECT_FALSE(rig.Field().TransferPending());
    EXPECT_EQ(rig.Objects().Party().MapId(), 2);
}

TEST(MapCommandsTest, RecallPlaceTransfersToTheMemorizedPlace) {
    TRigSetup setup;
    setup.StartX = 6;
    setup.StartY = 9;
    TCommandRig rig(setup);
    // The first line stores the starting place, map 1 at (6, 9), in variables 1 to 3 before the
    // second one leaves for map 2.
    rig.Run({Line(kMemorizePlace, {1, 2, 3}), Line(kTransfer, {2, 1, 1})});
    EXPECT_EQ(rig.System().GetVariable(1), 1);
    EXPECT_EQ(rig.System().GetVariable(2), 6);
    EXPECT_EQ(rig.System().GetVariable(3), 9);
    // The first three parameters are variable numbers, but the fourth is the direction itself,
    // coded as for a transfer: 4 is left.
    rig.Run({Line(kRecallPlace, {1, 2, 3, 4})});
    const TQorgParty& party = rig.Objects().Party();
    EXPECT_EQ(party.MapId(), 1);
    EXPECT_EQ(party.X(), 6);
    EXPECT_EQ(party.Y(), 9);
    EXPECT_EQ(party.Direction(), kDirLeft);
}

TEST(MapCommandsTest, VehiclePlaceFromVariablesIgnoresTheDirection) {
    TCommandRig rig;
    rig.System().SetVariable(1, 2);
    rig.System().SetVariable(2, 6);
    rig.System().SetVariable(3, 7);
    TQorgShip& ship = rig.Objects().Vehicle(kVehicleShip);
    const int directionBefore = ship.Direction();
    // The second parameter, 1, makes the next three variable numbers: variables 1, 2 and 3 give
    // map 2 at (6, 7). The last 1 would mean up, but does not count in this form.
    rig.Run({Line(kVehiclePlace, {1, 1, 1, 2, 3, 1})});
    EXPECT_EQ(ship.MapId(), 2);
    EXPECT_EQ(ship.X(), 6);
    EXPECT_EQ(ship.Y(), 7);
    EXPECT_EQ(ship.Direction(), directionBefore);

    TQorgShip& boat = rig.Objects().Vehicle(kVehicleBoat);
    // With 0 in second place the numbers are the place itself, map 1 at (3, 4), and the final 1
    // turns the boat up.
    rig.Run({Line(kVehiclePlace, {0, 0, 1, 3, 4, 1})});
    EXPECT_EQ(boat.MapId(), 1);
    EXPECT_EQ(boat.X(), 3);
    EXPECT_EQ(boat.Y(), 4);
    EXPECT_EQ(boat.Direction(), kDirUp);
    EXPECT_EQ(boat.Facing(), kDirUp);

    rig.Run({Line(kVehiclePlace, {3, 0, 1, 9, 9})}); // no fourth vehicle: nothing happens
    EXPECT_EQ(boat.X(), 3);

    TQorgShip& airship = rig.Objects().Vehicle(kVehicleAirship);
    rig.Dir().Write("game/CharSet/Zeppelin.bmp", Bmp8(288, 256, 1));
    // The picture was written after the rig was set up, so what the assets have looked up so far
    // has to be dropped before the command can find it.
    rig.World().Assets.Forget();
    // Vehicle 2 is the airship, and 3 is the index within the picture.
    rig.Run({Line(kVehicleGraphic, {2, 3}, "Zeppelin")});
    EXPECT_EQ(airship.CurrentGraphicName(), "Zeppelin");
    EXPECT_EQ(airship.GraphicName(), "Zeppelin") << "the graphic is reloaded";
    EXPECT_EQ(airship.GraphicIndex(), 3);
}

TEST(MapCommandsTest, EventPlaceAndSwap) {
    TCommandRig rig(TwoEvents());
    rig.System().SetVariable(5, 11);
    rig.System().SetVariable(6, 12);
    // The script runs as event 1, which the first line moves by kCharacterThisEvent to (4, 6),
    // turning it left. The second line takes event 2's place from variables 5 and 6, so its last
    // parameter is ignored.
    RunAs(
        rig, 1,
        {Line(kEventPlace, {kCharacterThisEvent, 0, 4, 6, 4}), Line(kEventPlace, {2, 1, 5, 6, 1})});
    TQorgCharacter& first = MapEvent(rig, 1);
    TQorgCharacter& second = MapEvent(rig, 2);
    EXPECT_EQ(first.X(), 4);
    EXPECT_EQ(first.Y(), 6);
    EXPECT_EQ(first.Direction(), kDirLeft);
    EXPECT_EQ(second.X(), 11);
    EXPECT_EQ(second.Y(), 12);
    EXPECT_EQ(second.Direction(), kDirDown) << "variables give no direction";

    // The two events trade places, so each now has the coordinates the other was given above.
    rig.Run({Line(kSwapEvents, {1, 2})});
    EXPECT_EQ(first.X(), 11);
    EXPECT_EQ(first.Y(), 12);
    EXPECT_EQ(second.X(), 4);
    EXPECT_EQ(second.Y(), 6);

    // The party placed like an event stays on its map.
    rig.Run({Line(kEventPlace, {kCharacterParty, 0, 3, 3})});
    EXPECT_EQ(rig.Objects().Party().MapId(), 1);
    EXPECT_EQ(rig.Objects().Party().X(), 3);
}

TEST(MapCommandsTest, CharacterNumbersThatNameNoEventAreTheDatasFault) {
    // The map has events 1 and 2, so 9 names nothing. Each command that takes a character number
    // has to report the same message instead of working on a missing event.
    const std::vector<std::vector<TQorEventScriptLine>> scripts = {
        {Line(kEventPlace, {9, 0, 1, 1})},
        {Line(kSwapEvents, {1, 9})},
        {Line(kFlashCharacter, {9, 31, 31, 31, 31, 5, 0})},
        {Line(kMoveRoute, {9, 3, 0, 0, kMoveUp})},
        {Line(kMapAnimation, {1, 9, 0, 0})},
        {Line(kEventPlace, {kCharacterThisEvent, 0, 1, 1})}, // a common event has no own event
    };
    for (size_t i = 0; i < std::size(scripts); ++i) {
        SCOPED_TRACE(testing::Message() << "script " << i);
        // A fresh rig for each script keeps an interrupted one from affecting the next.
        TCommandRig rig(TwoEvents());
        EXPECT_EQ(ErrorOf([&] { rig.Run(scripts[i]); }), kMsgInvalidEvent);
    }
}

TEST(MapCommandsTest, TerrainAndEventIdAtATile) {
    TRigSetup setup = WithDataBase([](TQorDataBase& db) {
        TQorChipSetItem& chips = db.ChipSets().FindOrAdd(1);
        // Terrain is looked up by tile index, not by tile id, hence the conversion. Tile 2 of the
        // lower set gets terrain 7 and tile 5 terrain 9, so that a substitution shows in the
        // result.
        chips.Terrain[TQorChipSetItem::TileIndex(kLowerChipBase + 2)] = 7;
        chips.Terrain[TQorChipSetItem::TileIndex(kLowerChipBase + 5)] = 9;
    });
    setup.Map = [](TQorMap& map, int mapId) {
        // The tile is placed on each map that is built, the event on map 1 alone.
        map.LowerLayer.SetTile(3, 3, kLowerChipBase + 2);
        if (mapId == 1) {
            TQorEventItem& e = map.Events.FindOrAdd(4);
            e.X = 3;
            e.Y = 3;
        }
    };
    TCommandRig rig(setup);
    rig.System().SetVariable(10, 3);
    rig.System().SetVariable(11, 3);
    // The first parameter picks constants (0) or variables (1) for the place, and the last one
    // names the variable that gets the answer. The order matters: variable 1 is read before tile 2
    // is replaced by tile 5, variable 4 after it, so the same tile at (3, 3) gives terrain 7 and
    // then 9.
    rig.Run({Line(kTerrainId, {0, 3, 3, 1}), Line(kEventId, {1, 10, 11, 2}),
             Line(kEventId, {0, 4, 4, 3}), Line(kReplaceTile, {0, 2, 5}),
             Line(kTerrainId, {1, 10, 11, 4}), Line(kTerrainId, {0, -50, 900, 5})});
    EXPECT_EQ(rig.System().GetVariable(1), 7);
    EXPECT_EQ(rig.System().GetVariable(2), 4);
    EXPECT_EQ(rig.System().GetVariable(3), 0) << "no event there";
    EXPECT_EQ(rig.System().GetVariable(4), 9) << "the substituted tile's terrain";
    EXPECT_EQ(rig.System().GetVariable(5), 0) << "off the map";
}

TEST(MapCommandsTest, MoveRouteTakesOneBytePerParameterAndWaitsForAllMoves) {
    TCommandRig rig(TwoEvents());
    // The first four parameters are character, frequency, repeat and skippable; the route itself
    // starts at the fifth, so this line holds two commands. The marker cannot run before
    // kWaitMoves lets go.
    rig.Run({Line(kMoveRoute, {1, 8, 0, 0, kFaceLeft, kFaceUp}), Line(kWaitMoves), Marker(1)});
    TQorgCharacter& event = MapEvent(rig, 1);
    ASSERT_TRUE(event.RouteForced());
    ASSERT_EQ(event.MoveRoute().Commands.size(), 2u);
    EXPECT_EQ(event.MoveRoute().Commands[0].Code, kFaceLeft);
    EXPECT_EQ(rig.System().GetVariable(1), 0) << "waits for the route";
    rig.Frames(10);
    EXPECT_FALSE(event.RouteForced());
    EXPECT_EQ(event.Facing(), kDirUp);
    EXPECT_EQ(rig.System().GetVariable(1), 1);

    // This route repeats and would not end by itself, so only kCancelMoves can have released the
    // event.
    rig.Run({Line(kMoveRoute, {2, 8, 1, 0, kMoveUp}), Line(kCancelMoves)});
    EXPECT_FALSE(MapEvent(rig, 2).RouteForced());
}

TEST(MapCommandsTest, WaitForAllMovesWaitsOnlyForRoutesNotYetDone) {
    const struct {
        const char* what;
        std::vector<int32_t> route; // character, frequency, repeat, skippable, commands
        bool waits;
    } cases[] = {
        // Done after its first pass, though it goes on turning for good.
        {"a repeating route", {2, 8, 1, 0, kFaceLeft, kFaceUp}, false},
        // A vehicle on another map never moves, so its route never ends.
        {"the boat elsewhere", {kCharacterBoat, 8, 0, 0, kFaceLeft}, false},
        // Frequency 1 stands 128 frames after a turn.
        {"a route on its way", {1, 1, 0, 0, kFaceLeft, kFaceUp}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCommandRig rig(TwoEvents());
        // Ten frames suffice for the routes that do not hold up the script, yet are far short of
        // the 128 that frequency 1 stands. A variable 1 still at 0 therefore means waiting.
        rig.Run({Line(kMoveRoute, c.route), Line(kWaitMoves), Marker(1)}, 10);
        EXPECT_EQ(rig.System().GetVariable(1) == 0, c.waits);
    }
}

TEST(MapCommandsTest, TeleportAndEscapeTargets) {
    TCommandRig rig;
    // A teleport line begins with 0 for adding a target, then map, x, y, whether a switch is set,
    // and its id. An escape line has the same fields without the leading one. In the allow
    // commands 0 forbids.
    rig.Run({Line(kTeleportTarget, {0, 2, 5, 6, 1, 12}), Line(kEscapeTarget, {2, 7, 8, 1, 13}),
             Line(kAllowTeleport, {0}), Line(kAllowSave, {0})});
    const TQorgTeleport& teleport = rig.Objects().Teleport();
    ASSERT_TRUE(teleport.Has(2));
    EXPECT_EQ(teleport.Find(2).FX, 5);
    EXPECT_EQ(teleport.Find(2).FSwitchId, 12);
    // The escape target lives under key 0 in the same collection as the teleport targets, which
    // are found by map id.
    const TQorgTeleportItem& escape = teleport.Find(0);
    EXPECT_EQ(escape.FMapId, 2) << "the escape target keeps its item, naming the map";
    EXPECT_EQ(escape.FY, 8);
    EXPECT_TRUE(escape.FSetsSwitch);
    EXPECT_FALSE(rig.System().TeleportAllowed);
    EXPECT_FALSE(rig.System().SaveAllowed);
    // Each permission stands alone: the menu was not mentioned and stays allowed.
    EXPECT_TRUE(rig.System().MenuAllowed);
    // A leading 1 removes the target for map 2. The escape target under key 0 has to survive,
    // although it also leads to map 2.
    rig.Run({Line(kTeleportTarget, {1, 2})});
    EXPECT_FALSE(teleport.Has(2));
    EXPECT_TRUE(teleport.Has(0));
}

// ---- screen and pictures

TEST(MapCommandsTest, PictureMovesLinearlyOverItsTimeAndWaits) {
    TCommandRig rig;
    rig.System().SetVariable(1, 100);
    rig.System().SetVariable(2, 50);
    // Slot 3 at the position of variables 1 and 2, then moved to (160, 80) over 6 frames.
    rig.Run({Line(kShowPicture, {3, 1, 1, 2, 0, 100, 20, 0, 100, 100, 100, 100, 0, 0}, "Pic"),
             Line(kMovePicture, {3, 0, 160, 80, 0, 200, 40, 0, 100, 100, 100, 100, 0, 0, 1, 1}),
             Marker(5)});
    const TQorgPictureItem& picture = rig.Objects().Pictures().ItemAt(3);
    EXPECT_EQ(picture.Name(), "Pic");
    EXPECT_EQ(picture.BottomTransparency(), 20) << "a short line repeats the top";
    EXPECT_EQ(picture.X(), 100);
    // Halfway through the 6 frames each value has covered half its way: x from 100 to 160 stands
    // at 130, y from 50 to 80 at 65 and zoom from 100 to 200 at 150.
    rig.Frames(3);
    EXPECT_DOUBLE_EQ(picture.X(), 130);
    EXPECT_DOUBLE_EQ(picture.Y(), 65);
    EXPECT_DOUBLE_EQ(picture.Zoom(), 150);
    rig.Frames(2);
    EXPECT_EQ(rig.System().GetVariable(5), 0) << "still waiting";
    rig.Frames(1);
    EXPECT_DOUBLE_EQ(picture.X(), 160);
    EXPECT_DOUBLE_EQ(picture.TopTransparency(), 40);
    EXPECT_DOUBLE_EQ(picture.BottomTransparency(), 40);
    EXPECT_EQ(rig.System().GetVariable(5), 1) << "the script goes on as the move ends";

    // The fifteenth parameter gives the bottom its own transparency, 70 against 20 at the top.
    // Erasing slot 3 empties its name but keeps the item, so the earlier reference can still be
    // read.
    rig.Run({Line(kShowPicture, {4, 0, 1, 1, 0, 100, 20, 1, 100, 100, 100, 100, 0, 0, 70}, "P"),
             Line(kErasePicture, {3})});
    EXPECT_EQ(rig.Objects().Pictures().ItemAt(4).BottomTransparency(), 70);
    EXPECT_TRUE(picture.Name().empty());
}

TEST(MapCommandsTest, PictureSlotsOutsideTheFiftyAreAnInternalError) {
    for (const int32_t code : {kShowPicture, kMovePicture, kErasePicture}) {
        // The values just outside 1 to 50 and a negative one. The slot is the only parameter
        // given, so the message also shows that it is checked on such a short line.
        for (const int32_t slot : {0, 51, -1}) {
            SCOPED_TRACE(testing::Message() << "code " << code << ", slot " << slot);
            TCommandRig rig;
            EXPECT_EQ(ErrorOf([&] { rig.Run({Line(code, {slot})}); }), kAssertPicture);
        }
    }
}

TEST(MapCommandsTest, ToneChangesOverItsTimeWhileTheScriptWaits) {
    TCommandRig rig;
    // Red, green, blue and saturation come first, then 10 tenths of a second, which is 60 frames,
    // and the wait flag.
    rig.Run({Line(kTintScreen, {0, 100, 100, 100, 10, 1}), Marker(1)});
    const TQorgScreen& screen = rig.Objects().Screen();
    // Red goes evenly from 100 to 0, so half of the 60 frames leaves 50.
    rig.Frames(30);
    EXPECT_NEAR(screen.CurRed(), 50, 1e-9);
    EXPECT_EQ(rig.System().GetVariable(1), 0);
    // This makes 59 frames, one before the end, so the script must still be held.
    rig.Frames(29);
    EXPECT_EQ(rig.System().GetVariable(1), 0) << "60 frames of waiting";
    rig.Frames(1);
    EXPECT_NEAR(screen.CurRed(), 0, 1e-9);
    EXPECT_EQ(rig.System().GetVariable(1), 1);
}

TEST(MapCommandsTest, FlashOnceWaitsRepeatingNeverWaitsStopEndsIt) {
    // The sixth parameter asks for a wait and the seventh is the mode: 0 flashes once, 1 repeats
    // and 2 stops. Only a single flash heeds the wait flag; a script waiting for a repeating one
    // would not go on by itself.
    const struct {
        std::vector<int32_t> params;
        bool waits;
        int mode;
    } cases[] = {
        {{31, 0, 0, 31, 5, 1}, true, 0},     // a short line flashes once
        {{31, 0, 0, 31, 5, 1, 0}, true, 0},  //
        {{31, 0, 0, 31, 5, 0, 0}, false, 0}, //
        {{31, 0, 0, 31, 5, 1, 1}, false, 1}, // the wait flag does not count
        {{31, 0, 0, 31, 5, 1, 2}, false, 2}, //
    };
    TCommandRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "wait " << c.params[5] << ", params " << c.params.size());
        rig.NewGame();
        rig.Run({Line(kFlashScreen, c.params), Marker(1)});
        EXPECT_EQ(rig.System().GetVariable(1) == 0, c.waits);
        EXPECT_EQ(rig.Objects().Screen().FlashMode(), c.mode);
        // Stopping has to clear the remaining frames as well as record the mode.
        if (c.mode == 2) {
            EXPECT_EQ(rig.Objects().Screen().FlashFrames(), 0);
        }
    }
}

TEST(MapCommandsTest, ContinuousShakeRunsOutAfter65535FramesAndStopsAtOnce) {
    TCommandRig rig;
    // Strength, speed, duration, wait flag and mode. In mode 1 the duration of 10 is not used, and
    // the shake is given 65535 frames instead.
    rig.Run({Line(kShakeScreen, {5, 5, 10, 1, 1}), Marker(1)});
    TQorgScreen& screen = rig.Objects().Screen();
    EXPECT_EQ(rig.System().GetVariable(1), 1) << "continuous shakes never wait";
    const int left = screen.ShakeFrames();
    EXPECT_EQ(left, 65535);
    // The screen is updated directly, since running whole frames this often is not needed for the
    // countdown. One update takes one frame off, so 65534 of them leave 1.
    for (int i = 1; i < left; ++i) {
        screen.Update();
    }
    EXPECT_EQ(screen.ShakeFrames(), 1);
    screen.Update();
    EXPECT_EQ(screen.ShakeFrames(), 0);

    // Mode 2 in the second line ends the shake the first one began, within the same run.
    rig.Run({Line(kShakeScreen, {5, 5, 10, 0, 1}), Line(kShakeScreen, {0, 0, 0, 0, 2})});
    EXPECT_EQ(screen.ShakeFrames(), 0);
    rig.Run({Line(kShakeScreen, {5, 5, 1, 1}), Marker(10)}); // a short line shakes once
    EXPECT_EQ(rig.System().GetVariable(10), 0);
    EXPECT_GT(screen.ShakeFrames(), 0);
}

TEST(MapCommandsTest, WeatherAndTransitionsAndEncounters) {
    TCommandRig rig;
    // The first parameter of a transition line picks which transition is set, and 1 is the one
    // shown after a teleport. The line with 6 has to pass without an error, so that the encounter
    // steps after it are still set.
    rig.Run({Line(kWeather, {kWeatherSnow, 2}), Line(kScreenTransition, {1, 7}),
             Line(kScreenTransition, {6, 7}), Line(kEncounterSteps, {40})});
    EXPECT_EQ(rig.Objects().Screen().WeatherType(), kWeatherSnow);
    EXPECT_EQ(rig.Objects().Screen().WeatherStrength(), 2);
    EXPECT_EQ(rig.System().TeleportShowTransition(), 7);
    EXPECT_EQ(rig.Objects().Map().EncounterSteps(), 40);
}

TEST(MapCommandsTest, EraseAndShowScreen) {
    TCommandRig rig;
    // The run covers the whole transition, so the board is already dark at the check; showing it
    // again brings the brightness from 0 back to 100.
    rig.Run({Line(kEraseScreen, {19})});
    EXPECT_EQ(rig.Game().Draw().Board().Brightness(), 0);
    rig.Run({Line(kShowScreen, {19})});
    EXPECT_EQ(rig.Game().Draw().Board().Brightness(), 100);
    rig.Run({Line(kEraseScreen, {-1})}); // the teleport erase transition
    EXPECT_EQ(rig.Game().Draw().Board().Brightness(), 0);
}

// ---- music and sound

TEST(MapCommandsTest, MemorizedMusicReplaysWithoutItsFadeIn) {
    TCommandRig rig;
    // Fade-in, volume, tempo and balance. "Town" is memorized with its fade-in of 500, replaced by
    // "Cave" and then played again with a fade-in of 0, while volume and tempo stay as memorized.
    rig.Run({Line(kPlayMusic, {500, 80, 110, 40}, "Town"), Line(kMemorizeMusic),
             Line(kPlayMusic, {0, 100, 100, 50}, "Cave"), Line(kPlayMemorizedMusic)});
    const TQorgSystem& system = rig.System();
    EXPECT_EQ(system.CurrentMusic.Name, "Town");
    EXPECT_EQ(system.CurrentMusic.FadeIn, 0);
    EXPECT_EQ(system.CurrentMusic.Volume, 80);
    EXPECT_EQ(system.CurrentMusic.Tempo, 110);
    EXPECT_EQ(system.MemorizedMusic.FadeIn, 500) << "the memorized music itself is kept";
    // The system is marked as stopped by the fade-out command itself, without waiting for the 1000
    // to pass.
    rig.Run({Line(kFadeOutMusic, {1000})});
    EXPECT_TRUE(system.MusicStopped);
}

TEST(MapCommandsTest, SoundOffStopsTheSoundsThatArePlaying) {
    TCommandRig rig;
    TAudioHarmony* harmony = HarmonyInstance();
    // Without a wave player no channel could be seen playing, so the test is skipped rather than
    // failed.
    if (harmony == nullptr || harmony->Wave() == nullptr) {
        GTEST_SKIP() << "no wave player";
    }
    std::filesystem::create_directories(rig.GameFolder() + "Sound");
    // 44100 samples at 22050 per second last two seconds, long enough for the sound to be still
    // playing when it is checked.
    audiotest::WriteFile(rig.GameFolder() + "Sound/beep.wav",
                         audiotest::PcmWave(1, 22050, std::vector<int16_t>(44100, 1000)));
    rig.World().Assets.Forget();
    // Which channel a sound gets is not fixed here, so all of them are looked at.
    const auto anyPlaying = [harmony] {
        for (int i = 0; i < harmony->Wave()->ChannelCount(); ++i) {
            if (harmony->Wave()->Channel(i).IsPlaying()) {
                return true;
            }
        }
        return false;
    };
    rig.Run({Line(kPlaySound, {100, 100, 50}, "beep")});
    ASSERT_TRUE(anyPlaying());
    // The name "(OFF)" is a command to stop and not a file to look for.
    rig.Run({Line(kPlaySound, {100, 100, 50}, "(OFF)")});
    EXPECT_FALSE(anyPlaying());
}

TEST(MapCommandsTest, SystemMusicAndSoundOverrides) {
    TCommandRig rig;
    // The first parameter picks the entry to override: 0 is the battle music and 6 the game-over
    // music. The line with 7 must pass without an error and without disturbing those two. For
    // sounds, 11 is the item sound.
    rig.Run({Line(kSystemMusic, {0, 0, 90, 100, 50}, "Fight"),
             Line(kSystemMusic, {6, 0, 90, 100, 50}, "End"),
             Line(kSystemMusic, {7, 0, 90, 100, 50}, "Nothing"),
             Line(kSystemSound, {11, 70, 100, 50}, "Potion")});
    EXPECT_EQ(rig.System().BattleMusic().Name, "Fight");
    EXPECT_EQ(rig.System().GameOverMusic().Name, "End");
    EXPECT_EQ(rig.System().ItemSound().Name, "Potion");
    EXPECT_EQ(rig.System().ItemSound().Volume, 70);
}

TEST(MapCommandsTest, AMissingMovieIsSkippedWithOneLogLine) {
    TCommandRig rig;
    // The log goes to stderr, so it is captured around the run. The marker shows that the script
    // went on, and the count of line ends that the missing file was reported once.
    testing::internal::CaptureStderr();
    rig.Run({Line(kPlayMovie, {0, 0, 0, 320, 240}, "Nowhere"), Marker(1)});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.System().GetVariable(1), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// ---- scene calls

TEST(MapCommandsTest, BattleSetupForEachBackground) {
    // Parameters in order: troop from a variable, troop, background kind, escape, defeat
    // continues, first strike, formation, grid, terrain. Kind 0 uses the map's background if there
    // is one and otherwise the terrain under the party, 1 the picture named in the text, 2 the
    // given terrain. On a short line the grid falls back to 1 and the terrain to 1. Escape 1 and 2
    // both allow escaping, but only 1 ends the script afterwards.
    const struct {
        const char* name;
        std::vector<int32_t> params;
        std::string text;
        std::string mapBackdrop; // the system's battle background of the map
        std::string backdrop;
        int32_t grid, terrain, formation;
        bool escape, defeatContinues, firstStrike, endOnEscape;
    } cases[] = {
        {"terrain under the party",
         {0, 3, 0, 0, 0, 0},
         "",
         "",
         "Grass",
         0,
         1,
         0,
         false,
         false,
         false,
         false},
        {"the map's background",
         {0, 3, 0, 1, 1, 1, 2},
         "",
         "Castle",
         "Castle",
         0,
         6,
         2,
         true,
         true,
         true,
         true},
        {"a given picture, short line",
         {0, 3, 1, 2, 0, 0, 0},
         "Sky",
         "",
         "Sky",
         1,
         0,
         0,
         true,
         false,
         false,
         false},
        {"a given picture and grid",
         {0, 3, 1, 2, 0, 0, 0, 0},
         "Sky",
         "",
         "Sky",
         0,
         0,
         0,
         true,
         false,
         false,
         false},
        {"a terrain, short line",
         {1, 4, 2, 0, 0, 0, 0, 0},
         "",
         "",
         "Grass",
         0,
         1,
         0,
         false,
         false,
         false,
         false},
        {"a terrain",
         {1, 4, 2, 0, 0, 0, 3, 0, 2},
         "",
         "",
         "Sand",
         0,
         2,
         3,
         false,
         false,
         false,
         false},
    };
    TCommandRig rig(WithDataBase([](TQorDataBase& db) {
        db.Grounds().FindOrAdd(1).BackdropName = "Grass";
        db.Grounds().FindOrAdd(2).BackdropName = "Sand";
    }));
    rig.StandInForScene(kSceneBattle);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.NewGame();
        // Rows that begin with 1 name variable 4 as the source of the troop, which gives troop 8.
        rig.System().SetVariable(4, 8);
        rig.System().BattleBackdrop = c.mapBackdrop;
        // Set in every row, though it counts only together with a map background: the "Castle" row
        // expects terrain 6, while the first row takes terrain 1 from the ground under the party.
        rig.System().BattleTerrain = 6;
        rig.Run({Line(kStartBattle, c.params, c.text)});
        const TBattleSetup& battle = rig.Objects().Battle();
        EXPECT_EQ(rig.System().Scene, 2);
        EXPECT_EQ(battle.TroopId, c.params[0] == 1 ? 8 : 3);
        EXPECT_EQ(battle.Backdrop, c.backdrop);
        EXPECT_EQ(battle.BackdropGrid, c.grid);
        EXPECT_EQ(battle.TerrainId, c.terrain);
        EXPECT_EQ(battle.Formation, c.formation);
        EXPECT_EQ(battle.EscapeAllowed, c.escape);
        EXPECT_EQ(battle.DefeatContinues, c.defeatContinues);
        EXPECT_EQ(battle.FirstStrike, c.firstStrike);
        EXPECT_TRUE(battle.EventBattle);
        ASSERT_NE(battle.ResultSlot, nullptr);
        // The battle reports its outcome through this pointer into the script's frame, where the
        // case lines after the command read it. It is valid only while that frame exists.
        EXPECT_EQ(battle.ResultSlot, &rig.Scripter().Frame(1).LevelResult(0));
        EXPECT_EQ(rig.Scripter().FEndOnEscape, c.endOnEscape);
    }
}

TEST(MapCommandsTest, EscapeSettingOneEndsTheFrameInsteadOfItsCase) {
    for (const int32_t escape : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "escape setting " << escape);
        TCommandRig rig;
        rig.StandInForScene(kSceneBattle);
        // The escape setting is the fourth parameter. Neither setting may lead into the victory
        // case, whose marker writes variable 4.
        rig.Run({Line(kStartBattle, {0, 1, 1, escape, 0, 0}, "Sky"), Line(ScriptCode::kEscapeCase),
                 Marker(1, 1), Line(ScriptCode::kVictoryCase), Marker(4, 1)});
        ASSERT_EQ(rig.System().Scene, 2);
        *rig.Objects().Battle().ResultSlot = 1; // the party escaped
        // Leaving the battle scene lets the script go on, now with the result written above.
        rig.System().Scene = 0;
        rig.Frames(2);
        // With setting 1 the script ends at the escape and its case is skipped; with 2 the marker
        // in the case runs.
        EXPECT_EQ(rig.System().GetVariable(1) != 0, escape == 2);
        EXPECT_EQ(rig.System().GetVariable(4), 0);
        EXPECT_FALSE(rig.Scripter().IsRunning());
    }
}

TEST(MapCommandsTest, ShopAndNameInputAreHandedOver) {
    TCommandRig rig;
    // Kind and message style come first, and the goods start at the fifth parameter, giving 5, 6
    // and 7.
    rig.Start({Line(kOpenShop, {1, 2, 0, 0, 5, 6, 7}), Line(ScriptCode::kShopCase0), Marker(1, 1),
               Line(ScriptCode::kShopCase1), Marker(4, 1)});
    // A single step runs the command without a whole frame, so the handed-over values are seen
    // before any shop scene could use them.
    ASSERT_TRUE(rig.Scripter().Step());
    const TCommandWorld& world = rig.World();
    EXPECT_EQ(rig.System().Scene, 3);
    EXPECT_TRUE(rig.System().EventMessage);
    EXPECT_EQ(world.Shop.Kind, 1);
    EXPECT_EQ(world.Shop.MessageStyle, 2);
    EXPECT_EQ(world.Shop.Goods, (std::vector<int32_t>{5, 6, 7}));
    ASSERT_NE(world.Shop.Result, nullptr);
    *world.Shop.Result = 1; // the shop was left without a deal
    // Back on the field the script reads the 1 and takes the second case, so only marker 4 has
    // run.
    rig.System().Scene = 0;
    rig.Frames(2);
    EXPECT_EQ(rig.System().GetVariable(1), 0);
    EXPECT_EQ(rig.System().GetVariable(4), 1);

    // Actor, page and whether the present name is shown, each passed on unchanged.
    rig.Start({Line(kNameInput, {3, 1, 1})});
    ASSERT_TRUE(rig.Scripter().Step());
    EXPECT_EQ(rig.System().Scene, 4);
    EXPECT_EQ(world.NameInput.ActorId, 3);
    EXPECT_EQ(world.NameInput.Page, 1);
    EXPECT_EQ(world.NameInput.ShowName, 1);
}

TEST(MapCommandsTest, OtherScenesAreCalled) {
    // The game-over row has to stay last, because the music it starts is checked after the loop.
    const struct {
        int32_t code;
        int scene;
    } cases[] = {{kCallSave, 5}, {kCallMenu, 1}, {kGameOver, 7}};
    TCommandRig rig(
        WithDataBase([](TQorDataBase& db) { db.System().GameOverMusic.Name = "Lost"; }));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        rig.NewGame();
        rig.Start({Line(c.code)});
        ASSERT_TRUE(rig.Scripter().Step());
        EXPECT_EQ(rig.System().Scene, c.scene);
    }
    EXPECT_EQ(rig.System().CurrentMusic.Name, "Lost") << "the game-over music";
    rig.NewGame();
    // Returning to the title is done by an exception that leaves the script and the frame at once,
    // so it reaches the caller of Run.
    EXPECT_THROW(rig.Run({Line(kReturnToTitle)}), EVantorDrawReset);
}

TEST(MapCommandsTest, FreeInnStaysAndRestsWithoutAsking) {
    TCommandRig rig(WithDataBase([](TQorDataBase& db) {
        db.Players().Fill(1);
        auto& p = db.Players().ItemById(1).Parameters;
        // The first block of kParamLevels values is the maximum HP for each level. The party needs
        // a member with a known maximum, or the rest would have nothing to restore.
        std::fill(p.begin(), p.begin() + kParamLevels, uint16_t{100});
        db.System().PartyActors = {1};
        db.System().PartyCount = 1;
    }));
    TQorgPlayerItem& member = *rig.World().PartyInfo.Member(0);
    // One HP left makes the rest visible.
    member.FHp = 1;
    // With a price of 0 no window opens and no answer is awaited: the stay is carried out at once
    // and its case runs in the same call.
    rig.Run({Line(kInn, {0, 0}), Line(ScriptCode::kInnCaseStayed), Marker(1, 1),
             Line(ScriptCode::kInnCaseLeft), Marker(4, 1)});
    EXPECT_FALSE(rig.World().MessageWindow.Exists());
    EXPECT_FALSE(InnQuestionPending(rig.World()));
    EXPECT_EQ(rig.System().GetVariable(1), 1);
    EXPECT_EQ(rig.System().GetVariable(4), 0);
    EXPECT_EQ(member.FHp, member.GetMaxHp()) << "a stay rests the party, free or not";
    // The stay must leave the screen shown again, not dark.
    EXPECT_EQ(rig.Game().Draw().Board().Brightness(), 100);
}

TEST(MapCommandsTest, AnOpenInnQuestionLetsGoOfItsFrameWhenTheFrameGoes) {
    // Three ways in which the frame holding the answer can go while the question is open. Each has
    // to clear both the pending question and the window's pointer into that frame.
    const struct {
        const char* what;
        std::function<void(TCommandRig&)> drop;
    } cases[] = {
        {"the frame ends (a halt)", [](TCommandRig& rig) { rig.Scripter().EndFrame(); }},
        {"the interpreter is cleared", [](TCommandRig& rig) { rig.Scripter().Clear(); }},
        {"the game is reset", [](TCommandRig& rig) { rig.NewGame(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCommandRig rig;
        TCommandWorld& world = rig.World();
        // Enough gold for the price of 100, so a stay charged by mistake would show in the amount.
        world.PartyInfo.GainGold(500);
        rig.Run({Line(kInn, {1, 100}), Line(ScriptCode::kInnCaseStayed), Marker(1, 1)});
        ASSERT_TRUE(InnQuestionPending(world));
        ASSERT_NE(world.MessageWindow.ChoiceResult(), nullptr);
        c.drop(rig);
        // Read after the frame is dropped, because starting a new game changes the gold by itself.
        const int32_t gold = world.PartyInfo.Gold();
        EXPECT_FALSE(InnQuestionPending(world));
        EXPECT_EQ(world.MessageWindow.ChoiceResult(), nullptr);
        // Settling now must neither read the freed answer nor charge for a stay.
        SettleInnQuestion(world);
        rig.Frames(3);
        EXPECT_EQ(world.PartyInfo.Gold(), gold);
    }
}

TEST(MapCommandsTest, InnAsksAndTakesThePriceForAStay) {
    // At a price of 100, 150 gold leaves 50 after the stay. With only 50 the "Yes" line is drawn
    // in colour 3 instead of 0, cannot be chosen, and nothing is paid.
    const struct {
        int32_t gold;
        const char* stayLine;
        int32_t goldAfter;
        bool stays;
    } cases[] = {{150, "  \\C[0]Yes", 50, true}, {50, "  \\C[3]Yes", 50, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gold " << c.gold);
        TCommandRig rig(WithDataBase([](TQorDataBase& db) {
            // The first parameter of the inn command, 1, picks this entry of the vocabulary.
            db.Vocabulary().Inns[1] = {.Greeting = "Hello",
                                       .PriceText = " a night",
                                       .QuestionText = "Stay?",
                                       .StayCommand = "Yes",
                                       .CancelCommand = "No"};
            db.Vocabulary().CurrencyText = "G";
        }));
        TCommandWorld& world = rig.World();
        world.PartyInfo.GainGold(c.gold);
        // The wait keeps the frame while the test settles the question as the field's host does.
        rig.Run({Line(kInn, {1, 100}), Line(ScriptCode::kWait, {20}),
                 Line(ScriptCode::kInnCaseStayed), Marker(1, 1), Line(ScriptCode::kInnCaseLeft),
                 Marker(4, 1)});
        ASSERT_TRUE(InnQuestionPending(world));
        const std::vector<std::string> lines = world.MessageWindow.Lines();
        // The first literal is split after \x01 on purpose: a hex escape takes in all hex digits
        // that follow, so the 100 of the price would otherwise become part of it.
        EXPECT_EQ(lines, (std::vector<std::string>{"\\$Hello\x01"
                                                   "100G a night",
                                                   "Stay?", c.stayLine, "  \\C[0]No"}));
        EXPECT_TRUE(world.MessageWindow.GoldWindow().Exists());
        // The text appears bit by bit, and the key press is meant for the choice, not for the
        // typing.
        rig.Frames(80); // typed out
        rig.Tap(TKey::Enter);
        if (!c.stays) {
            EXPECT_TRUE(world.MessageWindow.Exists()) << "too little gold to stay";
            // The refused "Yes" leaves the question open, so cancelling is the way out and leads
            // to the case for leaving.
            rig.Tap(TKey::Escape);
        }
        rig.Frames(30);
        ASSERT_FALSE(world.MessageWindow.Exists());
        // The frames above may already have settled the question, so it is done here only if it is
        // still pending.
        if (InnQuestionPending(world)) {
            SettleInnQuestion(world);
        }
        // Long enough for the wait in the script to run out and the chosen case to run.
        rig.Frames(130);
        EXPECT_FALSE(InnQuestionPending(world));
        EXPECT_EQ(world.PartyInfo.Gold(), c.goldAfter);
        EXPECT_EQ(rig.System().GetVariable(1) != 0, c.stays);
        EXPECT_EQ(rig.System().GetVariable(4) != 0, !c.stays);
    }
}

// ---- the commands of a battle, outside one

TEST(MapCommandsTest, BattleBranchOutsideABattle) {
    // The first parameter is the kind of condition: 0 tests a switch, 1 a variable. For variables
    // follow its number, whether the other side is a constant or a variable, that side, and the
    // comparison, where 1 is "at least" and 4 is "less than". What cannot be judged here counts as
    // not holding.
    const struct {
        std::vector<int32_t> params;
        bool holds;
    } cases[] = {
        {{0, 3, 0}, true},        // switch 3 on
        {{0, 3, 1}, false},       // off
        {{1, 7, 0, 5, 1}, true},  // variable 7 >= 5
        {{1, 7, 1, 8, 4}, true},  // variable 7 < variable 8
        {{1, 7, 0, 5, 9}, false}, // no such comparison
        {{2, 1}, false},          // actors and enemies need a battle
        {{5, 1, 1}, false},       //
        {{0}, false},             // switch 0 does not exist
    };
    TCommandRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << c.params[0] << ", " << c.params.size() << " params");
        rig.NewGame();
        rig.System().SetSwitch(3, 1);
        // With 6 in variable 7 and 10 in variable 8, the rows work out as 6 >= 5 and 6 < 10.
        rig.System().SetVariable(7, 6);
        rig.System().SetVariable(8, 10);
        rig.Run({Line(ScriptCode::kBattleBranch, c.params), Marker(1, 1),
                 Line(ScriptCode::kBattleBranchElse), Marker(4, 1)});
        // Both markers are checked, so a script that ran neither branch or both of them would be
        // noticed.
        EXPECT_EQ(rig.System().GetVariable(1) != 0, c.holds);
        EXPECT_EQ(rig.System().GetVariable(4) != 0, !c.holds);
    }
}

// ---- bad input

// Every command on an empty parameter list: parameters read as 0 or the command's default, and
// what those name is checked like any other value.
TEST(MapCommandsTest, EmptyLinesNeverReachOutOfBounds) {
    // An error is expected where 0 has to name something that must exist, such as a troop, map,
    // event or picture slot; the other commands have to run through quietly.
    const struct {
        int32_t code;
        const char* error; // nullptr: none
    } cases[] = {
        {kForceFlee, nullptr},
        {kVehicleGraphic, nullptr},
        {kSystemMusic, nullptr},
        {kSystemSound, nullptr},
        {kScreenTransition, nullptr},
        {kStartBattle, kMsgInvalidTroop}, // troop 0
        {kOpenShop, nullptr},
        {kInn, nullptr},
        {kNameInput, nullptr},
        {kTransfer, kMsgInvalidMap},
        {kMemorizePlace, nullptr},
        {kRecallPlace, kMsgInvalidMap},
        {kRideVehicle, nullptr},
        {kVehiclePlace, nullptr},
        {kEventPlace, kMsgInvalidEvent},
        {kSwapEvents, kMsgInvalidEvent},
        {kTerrainId, nullptr},
        {kEventId, nullptr},
        {kEraseScreen, nullptr},
        {kShowScreen, nullptr},
        {kTintScreen, nullptr},
        {kFlashScreen, nullptr},
        {kShakeScreen, nullptr},
        {kPanScreen, nullptr},
        {kWeather, nullptr},
        {kShowPicture, kAssertPicture},
        {kMovePicture, kAssertPicture},
        {kErasePicture, kAssertPicture},
        {kMapAnimation, kMsgInvalidEvent},
        {kPartyVisibility, nullptr},
        {kFlashCharacter, kMsgInvalidEvent},
        {kMoveRoute, kMsgInvalidEvent},
        {kWaitMoves, nullptr},
        {kCancelMoves, nullptr},
        {kPlayMusic, nullptr},
        {kFadeOutMusic, nullptr},
        {kMemorizeMusic, nullptr},
        {kPlayMemorizedMusic, nullptr},
        {kPlaySound, nullptr},
        {kPlayMovie, nullptr},
        {kChangeChipSet, nullptr},
        {kChangePanorama, nullptr},
        {kEncounterSteps, nullptr},
        {kReplaceTile, nullptr},
        {kTeleportTarget, nullptr},
        {kAllowTeleport, nullptr},
        {kEscapeTarget, nullptr},
        {kAllowEscape, nullptr},
        {kCallSave, nullptr},
        {kAllowSave, nullptr},
        {kCallMenu, nullptr},
        {kAllowMenu, nullptr},
        {kGameOver, nullptr},
        {kEnemyHp, nullptr},
        {kEnemySp, nullptr},
        {kEnemyState, nullptr},
        {kShowEnemy, nullptr},
        {kBattleBackground, nullptr},
        {kBattleAnimation, nullptr},
        {ScriptCode::kBattleBranch, nullptr},
        {kEndBattle, nullptr},
    };
    TCommandRig rig;
    testing::internal::CaptureStderr(); // the empty movie name logs its line
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        // Some of these commands change the scene, open a window or leave a raised error behind,
        // so each starts from a new game.
        rig.NewGame();
        // An empty text stands for no error, so one comparison covers both an unexpected error and
        // a missing one.
        EXPECT_EQ(ErrorOf([&] { rig.Run({Line(c.code)}); }), c.error ? c.error : "");
    }
    // The captured text is thrown away, but the capture has to be ended, as the test library
    // allows one at a time.
    testing::internal::GetCapturedStderr();
}

// Only the 65 follows the announced length of 9, so eight bytes are missing. The route is decoded
// while the line runs, and reading past its end has to raise an error instead of making up a name.
TEST(MapCommandsTest, ABrokenRouteIsAReadError) {
    TCommandRig rig(TwoEvents());
    // Code 34 (change graphic) announces a name of 9 bytes that the line does not hold.
    EXPECT_THROW(rig.Run({Line(kMoveRoute, {1, 3, 0, 0, 34, 9, 65})}), std::runtime_error);
}

} // namespace
