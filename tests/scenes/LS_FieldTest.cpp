/*
 * Runs the field scene against a small game written to a temporary folder, and checks walking,
 * transfers, vehicles, encounters, scene changes, drawing and the message window. The fixture's
 * constructor prepares database, map tree and map files; a test may change these, then calls
 * Start, which builds the run-time objects and enters map 1. After that Hold, Frame and Press feed
 * keys through the headless platform into the scene's update and draw. Map events are fakes that
 * run a callback when started. The data members outlive a second Start, so what one table case
 * changes is still there in the next.
 */
#include "scenes/LS_Field.h"

#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/GR_CharSet.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_Map.h"
#include "game/LGD_Panorama.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Picture.h"
#include "game/LGD_Player.h"
#include "game/LGD_Screen.h"
#include "game/LGD_Ship.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "scenes/FieldScriptHost.h"
#include "support/Bmp8.h"
#include "support/TempDir.h"
#include "ui/MessageWindow.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Lower chips of the test chipset.
constexpr int kGrass = 5000;    // terrain 1, open
constexpr int kWall = 5001;     // terrain 1, closed
constexpr int kWater = 5002;    // terrain 2, closed on foot, boats pass
// Wall and water follow at 19 and 20, in step with chip numbers 5001 and 5002.
constexpr int kLowerIndex = 18; // array index of the first lower chip

// A map event that only stands there; starting it runs OnStart, as its script would.
class TFakeEvent : public TQorgCharacter {
public:
    TFakeEvent(int32_t id, TCharacterWorld& world, TQorgSystem& system)
        : TQorgCharacter(id, world, system) {
        Clear();
    }
    // Left empty so that the event stays where the test put it.
    void UpdateIdle() override {}

    int Trigger = 0;
    bool HasPage = true;
    std::function<void()> OnStart;
    int Starts = 0;
};

// Indexes count from 0, while the ids given by AddEvent count from 1. A wrong index throws instead
// of reading past the list.
class TFakeEvents final : public TFieldEvents {
public:
    int Count() const override { return static_cast<int>(List.size()); }
    TQorgCharacter& Character(int index) override { return *List.at(static_cast<size_t>(index)); }
    bool HasPage(int index) const override { return List.at(static_cast<size_t>(index))->HasPage; }
    int Trigger(int index) const override { return List.at(static_cast<size_t>(index))->Trigger; }
    // Runs the callback to its end within the call. Nothing is left running afterwards, which is
    // why AnyStarted can answer false.
    bool Start(int index, bool /*byActionKey*/) override {
        TFakeEvent& e = *List.at(static_cast<size_t>(index));
        ++e.Starts;
        if (e.OnStart) {
            e.OnStart();
        }
        return true;
    }
    bool AnyStarted() const override { return false; }
    void RefreshPages() override {}
    void UpdateCommonEvents() override {}
    bool CommonEventReady() const override { return false; }

    std::vector<std::unique_ptr<TFakeEvent>> List;
};

// Answers the message window's questions about the party with empty values. The tests' one line of
// text, "first", names no actor.
class TNoParty final : public TMessageParty {
public:
    std::string ActorName(int) override { return ""; }
    int LeaderId() override { return 0; }
    int ScreenY() override { return 0; }
};

// A game folder with two 30 x 20 maps of grass, built through our writers; the field runs
// on the headless platform with scripted keys.
class TQorFieldSceneTest : public testing::Test {
protected:
    TQorFieldSceneTest() {
        // A sheet filled with palette index 1, so that any map pixel has one known colour; the
        // frame test relies on it.
        dir.Write("ChipSet/tiles.bmp", Bmp8(480, 256, 1));
        TQorChipSetItem& chips = db.ChipSets().FindOrAdd(1);
        chips.FileName = "tiles";
        // Closes the wall, then the water, to walkers. Water also gets terrain 2, whose ground
        // entry below opens it to the boat and the ship but not to a landing airship.
        chips.LowerPassability[kLowerIndex + 1] = 0;
        chips.LowerPassability[kLowerIndex + 2] = 0;
        chips.Terrain[kLowerIndex + 2] = 2;
        db.Grounds().FindOrAdd(1).Name = "grass";
        TQorGroundItem& water = db.Grounds().FindOrAdd(2);
        water.BoatPass = water.ShipPass = true;
        water.AirshipLand = false;
        db.MonGroups().FindOrAdd(1).Name = "slimes";
        // Named so that the boat test can recognise it as the current music once the party is
        // aboard.
        db.System().BoatMusic.Name = "boat";
        tree.FindOrAdd(0); // the game itself, at the top of the tree
        for (int id : {1, 2}) {
            TQorMapTreeItem& entry = tree.FindOrAdd(id);
            entry.EncounterSteps = 0;
            WriteMap(id, MakeMap());
        }
        // Puts the boat at (20, 10), one tile to the right of the (19, 10) at which both boat
        // tests start.
        tree.StartPosition.BoatMapId = 1;
        tree.StartPosition.BoatX = 20;
        tree.StartPosition.BoatY = 10;
    }

    // Hands back a map that is still in memory, so that a test can change tiles or events before
    // WriteMap saves it.
    static std::unique_ptr<TQorMap> MakeMap(int w = 30, int h = 20) {
        auto map = std::make_unique<TQorMap>();
        map->Resize(w, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                map->LowerLayer.SetTile(x, y, kGrass);
                map->UpperLayer.SetTile(x, y, kUpperChipBase);
            }
        }
        return map;
    }
    // Takes the map over and replaces any file of the same id. The field sees the new file when it
    // next loads that map; a transfer within the map does not reread it.
    void WriteMap(int id, std::unique_ptr<TQorMap> m) {
        m->SaveToFile(dir.Str() + TQorMap::MapFileName(id));
    }

    // Creates the run-time objects (after the data is in place) and enters map 1 at (x, y).
    void Start(int x = 10, int y = 10, bool testPlay = false) {
        // Table tests call Start once per case, so the objects of the case before must go first.
        Stop();
        // Forgets keys that an earlier case left down.
        platform.Devices() = TDeviceState{};
        input.ClearInput(); // no key of an earlier case is still seen
        // The order matters from here on: each object takes references to ones made before it. The
        // party, for example, needs the world, the system, the map and the party info.
        system = std::make_unique<TQorgSystem>(db, assets, draw, audio);
        map = std::make_unique<TQorgMap>(mapFile, db.ChipSets(), tree, chipGraphic, panorama,
                                         *system, assets);
        world = std::make_unique<TFieldWorld>(*map, db, charSets, chipGraphic, screen);
        players = std::make_unique<TQorgPlayer>(db, *system, hooks);
        info = std::make_unique<TQorgPartyInfo>(db, *system, *players, hooks);
        party = std::make_unique<TQorgParty>(*world, *system, *map, mapFile, panorama, db, tree,
                                             *info, screen, input);
        // Kinds count from 1 and the array from 0: the boat is ships[0], the ship ships[1], the
        // airship ships[2].
        for (int kind = 1; kind <= 3; ++kind) {
            ships[kind - 1] = std::make_unique<TQorgShip>(kind, *world, *system, db, tree, *map);
        }
        windowContext = std::make_unique<TWindowContext>(
            TWindowContext{system->SystemGraphic(), input, draw.Board(), system->WindowHost()});
        window = std::make_unique<TQorMessageWindow>(*windowContext, system->MessageSettings(),
                                                     noParty, testPlay);
        scene = std::make_unique<TQorFieldScene>(TFieldContext{
            .Draw = draw,
            .Input = input,
            .System = *system,
            .DataBase = db,
            .MapTree = tree,
            .MapFile = mapFile,
            .Assets = assets,
            .Map = *map,
            .Panorama = panorama,
            .Screen = screen,
            .Pictures = pictures,
            .World = *world,
            .Party = *party,
            .Boat = *ships[0],
            .Ship = *ships[1],
            .Airship = *ships[2],
            .PartyInfo = *info,
            .MessageWindow = *window,
            .Battle = battle,
            .Events = &events,
            .TestPlay = testPlay,
        });
        // Enters the map by the same two steps as a transfer in play: the request is noted, then
        // carried out.
        scene->RequestTransfer(1, x, y, 0);
        scene->ProcessTransfer();
    }

    // Borrowers go before what they borrow.
    void Stop() {
        // The exact reverse of the order in Start. Resetting an empty pointer does nothing, so
        // this also works before the first Start.
        scene.reset();
        window.reset();
        windowContext.reset();
        for (auto& ship : ships) {
            ship.reset();
        }
        party.reset();
        info.reset();
        players.reset();
        world.reset();
        map.reset();
        system.reset();
    }
    ~TQorFieldSceneTest() override { Stop(); }

    // Call it after Start, since the event is built from *world and *system. The returned
    // reference stays valid when more events are added, because the list holds pointers. Trigger 0
    // waits for the decision key, as with the clerk below; 1 starts on touch, as with the door.
    TFakeEvent& AddEvent(int x, int y, int trigger, int layer = kLayerSame) {
        events.List.push_back(std::make_unique<TFakeEvent>(
            static_cast<int32_t>(events.List.size() + 1), *world, *system));
        TFakeEvent& e = *events.List.back();
        e.SetPosition(1, x, y);
        e.Trigger = trigger;
        e.SetLayer(layer);
        return e;
    }

    void Hold(TKey key, bool down = true) {
        auto& d = platform.Devices();
        // A press is noted only when the key goes from up to down; holding a key that is already
        // down is no second press.
        if (down && !d.Held[KeyIndex(key)]) {
            d.PressedSince.set(KeyIndex(key));
        }
        d.Held.set(KeyIndex(key), down);
    }
    void Frame() {
        ++system->FrameCount;
        input.Poll();
        scene->Update();
        // The update may have switched to another scene, and then the field must not draw over it.
        if (system->Scene == 0) {
            scene->Draw();
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
        }
    }
    // Taps a key: one frame down, then frames until the party stands again.
    void Press(TKey key) {
        // One frame down is enough for one step, where a longer hold could start another.
        Hold(key);
        Frame();
        Hold(key, false);
        // Capped at 64 frames, so that a party that never comes to rest fails the checks instead
        // of hanging the test. A blocked step skips the loop.
        for (int i = 0; i < 64 && (party->Moving() || party->Boarding()); ++i) {
            Frame();
        }
        Frames(2);
    }
    void Step(TKey key, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            Press(key);
        }
    }

    // These members come before the pointers because the run-time objects borrow them. Among
    // themselves the order counts too: draw needs the platform, input needs draw, and the asset
    // lookup needs the folder's path.
    TTempDir dir;
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TMultiInput input{draw};
    TAssetLookup assets{dir.Str(), std::string{}};
    THarmonyAudio audio;
    TQorDataBase db;
    TQorMapTree tree;
    TQorMap mapFile;
    TQorChipSetGraphic chipGraphic{assets};
    TQorgPanorama panorama{assets};
    TQorCharSetGraphic charSets{assets};
    TQorgScreen screen;
    TQorgPicture pictures{assets};
    TQorgHooks hooks;
    TNoParty noParty;
    TBattleSetup battle;
    TFakeEvents events;
    std::unique_ptr<TQorgSystem> system;
    std::unique_ptr<TQorgMap> map;
    std::unique_ptr<TFieldWorld> world;
    std::unique_ptr<TQorgPlayer> players;
    std::unique_ptr<TQorgPartyInfo> info;
    std::unique_ptr<TQorgParty> party;
    std::unique_ptr<TQorgShip> ships[3];
    std::unique_ptr<TWindowContext> windowContext;
    std::unique_ptr<TQorMessageWindow> window;
    std::unique_ptr<TQorFieldScene> scene;
};

TEST_F(TQorFieldSceneTest, WalksWithTheInputAndTheViewFollows) {
    const struct {
        TKey key;
        int dx, dy, facing;
    } cases[] = {{TKey::Right, 1, 0, kDirRight},
                 {TKey::Left, -1, 0, kDirLeft},
                 {TKey::Down, 0, 1, kDirDown},
                 {TKey::Up, 0, -1, kDirUp}};
    // Far enough from the edges for the view to follow. It shows 20 x 15 tiles, so it can scroll
    // 10 tiles across and 5 down on this map; the walk uses 6 to 7 and 3 to 4.
    Start(15, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key));
        // Read anew for each case, since the cases walk on from one another.
        const int x = party->X(), y = party->Y();
        Step(c.key);
        EXPECT_EQ(party->X(), x + c.dx);
        EXPECT_EQ(party->Y(), y + c.dy);
        EXPECT_EQ(party->Facing(), c.facing);
        EXPECT_FALSE(party->Moving());
        // The party keeps its place in the view: 9 tiles from the left, 7 from the top.
        EXPECT_EQ(party->X() * 256 - map->ScrollX(), kPanHomeX);
        EXPECT_EQ(party->Y() * 256 - map->ScrollY(), kPanHomeY);
        // The middle of the tenth column: nine tiles of 16 pixels, plus half a tile.
        EXPECT_EQ(party->ScreenX(), 9 * 16 + 8);
    }
    EXPECT_EQ(info->FStepCount, 4);
}

TEST_F(TQorFieldSceneTest, WallsBlockUnlessTestPlayCtrlWalksThrough) {
    const struct {
        bool testPlay, ctrl;
        int expectedX;
    } cases[] = {{false, false, 10}, {false, true, 10}, {true, false, 10}, {true, true, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "test play " << c.testPlay << ", ctrl " << c.ctrl);
        auto m = MakeMap();
        m->LowerLayer.SetTile(11, 10, kWall);
        WriteMap(1, std::move(m));
        Start(10, 10, c.testPlay);
        Hold(TKey::Ctrl, c.ctrl);
        Step(TKey::Right);
        // No frame runs after this, so Through() must already be back to false when the step
        // itself is over.
        Hold(TKey::Ctrl, false);
        EXPECT_EQ(party->X(), c.expectedX);
        // A blocked party still turns towards the wall.
        EXPECT_EQ(party->Facing(), kDirRight);
        EXPECT_FALSE(party->Through());
    }
}

TEST_F(TQorFieldSceneTest, TouchingATransferEventMovesThePartyToTheOtherMap) {
    Start(10, 10);
    // Shown first so that there is something for the change of map to erase.
    pictures.ItemAt(1).Show(TPictureShow{.Name = "none"});
    TFakeEvent& door = AddEvent(11, 10, 1, kLayerBelow); // a doormat: stepped on

    // The event only asks for the transfer; the scene carries it out during the frames that Step
    // runs. The last argument, 3, turns the party down.
    door.OnStart = [this] { scene->RequestTransfer(2, 3, 4, 3); };
    Step(TKey::Right);
    EXPECT_EQ(door.Starts, 1);
    EXPECT_EQ(party->MapId(), 2);
    EXPECT_EQ(mapFile.Id(), 2);
    EXPECT_EQ(party->X(), 3);
    EXPECT_EQ(party->Y(), 4);
    EXPECT_EQ(party->Direction(), kDirDown);
    EXPECT_FALSE(scene->TransferPending());
    // Centring on column 3 would give (3 - 9) * 256 = -1536, which is cut to 0.
    EXPECT_EQ(map->ScrollX(), 0); // recentred, clamped at the map's left edge
    EXPECT_EQ(draw.Board().Brightness(), 100);
    EXPECT_EQ(pictures.ItemAt(1).Name(), ""); // another map: the pictures are erased
}

TEST_F(TQorFieldSceneTest, ATransferToTheSameMapOnlyRecentresTheView) {
    Start(10, 10);
    mapFile.LowerLayer.SetTile(0, 0, kWall); // a reload would bring back the file's grass
    scene->RequestTransfer(1, 15, 12, 0);
    scene->ProcessTransfer();
    EXPECT_EQ(mapFile.LowerLayer.TileAt(0, 0), kWall);
    EXPECT_EQ(party->X(), 15);
    EXPECT_EQ(map->ScrollX(), 15 * 256 - kPanHomeX);
    // Row 12 less the 7 rows above the party is 5 tiles, exactly as far down as a map of 20 rows
    // scrolls with 15 in view.
    EXPECT_EQ(map->ScrollY(), 12 * 256 - kPanHomeY);
}

TEST_F(TQorFieldSceneTest, ABrokenDestinationIsReportedWithTheGamesMessage) {
    enum class TFault { MissingFile, DamagedFile, UnknownChipSet };
    const struct {
        TFault fault;
        const char* message; // nullptr: the reader's own text
    } cases[] = {{TFault::MissingFile, nullptr},
                 {TFault::DamagedFile, nullptr},
                 {TFault::UnknownChipSet, kMsgInvalidChipSet}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(c.fault));
        Start(10, 10);
        // Map 3 gets its place in the tree, so that the fault lies in the file or its chipset and
        // not in an unknown id.
        tree.FindOrAdd(3);
        // Clears away what an earlier case wrote. Removing a file that is not there is no error.
        std::filesystem::remove(dir.Path() / TQorMap::MapFileName(3));
        if (c.fault == TFault::DamagedFile) {
            dir.Write(TQorMap::MapFileName(3), std::string("\x06QorMap\x01\xff\xff", 10));
        } else if (c.fault == TFault::UnknownChipSet) {
            auto m = MakeMap();
            // The database has chipset 1 alone, so the map itself loads but its chipset cannot be
            // found.
            m->ChipSetId = 7;
            WriteMap(3, std::move(m));
        }
        scene->RequestTransfer(3, 1, 1, 0);
        // Written out instead of using EXPECT_THROW because the text of the error is checked too.
        // Without the ADD_FAILURE, a transfer that went through would pass unnoticed.
        try {
            scene->ProcessTransfer();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
            EXPECT_NE(std::string(e.what()), "");
        }
    }
}

TEST_F(TQorFieldSceneTest, BoardsTheBoatSailsAndLeavesOnlyOntoFreeLand) {
    auto m = MakeMap();
    // A strip of water from the boat's tile to the right edge, with grass above and below it.
    for (int x = 20; x < 30; ++x) {
        m->LowerLayer.SetTile(x, 10, kWater);
    }
    WriteMap(1, std::move(m));
    Start(19, 10);
    TQorgShip& boat = *ships[0];
    // An assertion, since the rest of the test makes no sense if the boat is elsewhere.
    ASSERT_EQ(boat.X(), 20);
    Step(TKey::Right); // the boat is in the way on foot
    EXPECT_EQ(party->X(), 19);

    // The blocked step has turned the party towards the boat, which is what the decision key acts
    // on.
    Press(TKey::Enter);
    EXPECT_TRUE(party->Aboard());
    EXPECT_EQ(party->VehicleKind(), kVehicleBoat);
    EXPECT_EQ(party->X(), 20);
    EXPECT_EQ(system->CurrentMusic.Name, "boat");

    Step(TKey::Right, 2); // sails on the water, the boat along
    EXPECT_EQ(party->X(), 22);
    EXPECT_EQ(boat.X(), 22);
    // The boat stays on its row, but the party now faces (22, 9), where the event is about to
    // stand.
    Step(TKey::Up); // the grass is no water
    EXPECT_EQ(party->Y(), 10);

    AddEvent(22, 9, 0); // leaving onto an event is refused
    Press(TKey::Enter);
    EXPECT_TRUE(party->Aboard());

    Step(TKey::Right);
    Step(TKey::Up); // turns to face the free grass
    Press(TKey::Enter);
    EXPECT_FALSE(party->Aboard());
    EXPECT_EQ(party->VehicleKind(), kVehicleNone);
    EXPECT_EQ(party->X(), 23);
    EXPECT_EQ(party->Y(), 9);
    EXPECT_EQ(boat.X(), 23);
    EXPECT_EQ(boat.Y(), 10);
    EXPECT_EQ(boat.Facing(), kDirLeft); // parked
    EXPECT_EQ(party->Speed(), party->WalkSpeed());
}

TEST_F(TQorFieldSceneTest, AnEncounterSetsTheTroopAndSwitchesToTheBattle) {
    const struct {
        bool troopAllowsGrass;
        int scene;
    } cases[] = {{true, 2}, {false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "allowed " << c.troopAllowsGrass);
        // One step per battle at the most: the chance of the first step is 2.
        TQorMapTreeItem& entry = tree.FindOrAdd(1);
        entry.EncounterSteps = 1;
        // The tree keeps its entries from case to case, so the list is emptied before it is filled
        // again.
        entry.Encounters.Clear();
        entry.Encounters.FindOrAdd(1).TroopId = 1;
        TQorMonGroupItem& troop = db.MonGroups().FindOrAdd(1);
        // One entry covers terrain 1, the grass. With its flag at 0 the troop may not appear
        // there, and the step must pass without a battle.
        troop.TerrainSetCount = 1;
        troop.TerrainSet = {static_cast<uint8_t>(c.troopAllowsGrass ? 1 : 0)};
        db.Grounds().FindOrAdd(1).BackdropName = "meadow";
        // Cleared so that the second case cannot pass or fail on the troop set by the first.
        battle = TBattleSetup{};
        Start(10, 10);
        Step(TKey::Right);
        EXPECT_EQ(system->Scene, c.scene);
        // The pending encounter is used up in both cases, even when no troop fits the terrain.
        EXPECT_FALSE(party->EncounterPending());
        if (c.scene == 2) {
            EXPECT_EQ(battle.TroopId, 1);
            EXPECT_EQ(battle.Backdrop, "meadow");
            EXPECT_EQ(battle.TerrainId, 1);
            EXPECT_TRUE(battle.EscapeAllowed);
            EXPECT_FALSE(battle.EventBattle);
            EXPECT_TRUE(battle.FromShownScreen);
            EXPECT_FALSE(scene->Shown());
        } else {
            EXPECT_EQ(battle.TroopId, 0);
        }
    }
}

TEST_F(TQorFieldSceneTest, MenuAndDebugKeysChangeTheScene) {
    const struct {
        TKey key;
        bool testPlay, menuAllowed;
        int scene;
    } cases[] = {{TKey::Escape, false, true, 1},
                 {TKey::Escape, false, false, 0},
                 {TKey::F9, true, true, 8},
                 {TKey::F9, false, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key));
        Start(10, 10, c.testPlay);
        // Set after Start because Start creates a new system.
        system->MenuAllowed = c.menuAllowed;
        Hold(c.key);
        // Keeps the key down for three frames, so that the scene chosen must also last while the
        // key is still held.
        Frames(3);
        Hold(c.key, false);
        EXPECT_EQ(system->Scene, c.scene);
    }
}

TEST_F(TQorFieldSceneTest, PressingDecisionReachesAcrossACounter) {
    // The counter blocks the way at (11, 10), with the clerk right behind it, two tiles from the
    // party.
    db.ChipSets().FindOrAdd(1).UpperPassability[1] = kPassCounter; // no edge passes
    auto m = MakeMap();
    m->UpperLayer.SetTile(11, 10, kUpperChipBase + 1);
    WriteMap(1, std::move(m));
    Start(10, 10);
    TFakeEvent& clerk = AddEvent(12, 10, 0);
    Step(TKey::Right);
    EXPECT_EQ(party->X(), 10);
    // Walking against the counter must not start the clerk; this makes the later count of 1 the
    // work of the decision key.
    EXPECT_EQ(clerk.Starts, 0);
    Press(TKey::Enter);
    EXPECT_EQ(clerk.Starts, 1);
}

TEST_F(TQorFieldSceneTest, TheDatabasesFrameIsDrawnOverTheMap) {
    // Index 200 shows as grey 200; the chipset's index 1 as grey 1.
    const auto grey = [](int v) {
        // Packs a grey into 16 bits as 5 red, 6 green and 5 blue bits. For 200 that is 25, 50 and
        // 25, together 52825; grey 1 comes out as 0, so the two corners differ clearly.
        return static_cast<uint16_t>((v >> 3) << 11 | (v >> 2) << 5 | (v >> 3));
    };
    const struct {
        int showFrame;
        uint16_t corner;
    } cases[] = {{0, grey(1)}, {1, grey(200)}};
    // Covers the full 320 x 240 screen in one colour, so that a single corner pixel tells whether
    // the frame was drawn.
    dir.Write("Frame/border.bmp", Bmp8(320, 240, 200));
    db.System().FrameName = "border";
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "show frame " << c.showFrame);
        db.System().ShowFrame = c.showFrame;
        Start(10, 10);
        Frame();
        EXPECT_EQ(draw.Board().Row(0)[0], c.corner);
    }
    db.System().FrameName = "missing";
    db.System().ShowFrame = 1;
    // No new Start is needed: drawing looks for the frame under its present name, and a missing
    // file is an error.
    EXPECT_THROW(scene->Draw(), std::runtime_error);
}

// Two actors of 100 HP in the party.
void AddMembers(TQorDataBase& db) {
    db.Players().Fill(2);
    for (int actor = 1; actor <= 2; ++actor) {
        auto& p = db.Players().ItemById(actor).Parameters;
        // Fills the first parameter for every level, so that the maximum of 100 HP holds whatever
        // level an actor starts at.
        std::fill(p.begin(), p.begin() + kParamLevels, uint16_t{100});
    }
    db.System().PartyActors = {1, 2};
    db.System().PartyCount = 2;
}

TEST_F(TQorFieldSceneTest, TheGameIsOverOnlyWhenEveryMemberHasFallen) {
    const struct {
        bool withMembers;
        int hp1, hp2;
        int scene;
    } cases[] = {{true, 0, 0, 7}, {true, 0, 5, 0}, {true, 5, 0, 0}, {false, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hp " << c.hp1 << ", " << c.hp2);
        if (c.withMembers) {
            AddMembers(db);
        } else {
            // Undoes the members added by the earlier cases. An empty party has nobody who could
            // have fallen, so the game goes on.
            db.System().PartyActors.clear();
            db.System().PartyCount = 0;
        }
        Start(10, 10);
        for (int actor = 1; actor <= 2 && c.withMembers; ++actor) {
            // The actors are set up before the party info, whose Reset then puts them in the
            // party.
            players->FindOrAdd(actor).Reset();
        }
        info->Reset();
        if (c.withMembers) {
            info->Member(0)->FHp = c.hp1;
            info->Member(1)->FHp = c.hp2;
        }
        // Called directly, so that the result depends on the HP just set and not on anything a
        // frame might do.
        scene->CheckGameOver();
        EXPECT_EQ(system->Scene, c.scene);
    }
}

TEST_F(TQorFieldSceneTest, TheInnRecoversThePartyAndComesBackToTheMap) {
    AddMembers(db);
    Start(10, 10);
    for (int actor = 1; actor <= 2; ++actor) {
        players->FindOrAdd(actor).Reset();
    }
    info->Reset();
    // One wounded and one fallen member: the rest must heal the first and also bring back the
    // second.
    info->Member(0)->FHp = 1;
    info->Member(1)->FHp = 0;
    TQorMusic townMusic;
    townMusic.Name = "town";
    system->PlayMusic(townMusic);
    // Has run its full course on return. No frames follow, so the brightness and the music must
    // already be restored.
    scene->Rest();
    EXPECT_EQ(info->Member(0)->FHp, 100);
    EXPECT_EQ(info->Member(1)->FHp, 100);
    EXPECT_EQ(system->CurrentMusic.Name, "town");
    EXPECT_EQ(draw.Board().Brightness(), 100);
    EXPECT_EQ(system->Scene, 0);
}

TEST_F(TQorFieldSceneTest, TheZoomCentreIsThePartyOnTheScreen) {
    // So near the corner that the view cannot scroll, which makes screen places plain tile places:
    // (56, 48), the middle of the tile across and its lower edge down.
    Start(3, 2);
    const TPoint centre = scene->TransitionCentre();
    EXPECT_EQ(centre.X, 3 * 16 + 8);
    EXPECT_EQ(centre.Y, 2 * 16 + 16);
}

} // namespace

TEST_F(TQorFieldSceneTest, AWindowStillClosingIsNotReusedByTheNextMessage) {
    Start(10, 10);
    window->Open();
    window->AddLine("first");
    Frames(12); // open and typed out
    ASSERT_TRUE(window->IsReady());
    window->Close();
    Frames(2);
    // The state under test: the window still exists but no longer counts as open.
    ASSERT_TRUE(window->Exists()) << "still closing";
    EXPECT_FALSE(window->IsOpen());
    // The next page therefore opens with its animation instead of popping in at full size.
    window->Open();
    EXPECT_FALSE(window->IsReady());
}

TEST_F(TQorFieldSceneTest, TheDrawRequestOfAClosingWindowEndsOnceDrawn) {
    Start(10, 10);
    window->Open();
    window->AddLine("first");
    Frames(12);
    window->Close();
    // Frames that run late: updates without drawing, until the window's last closing stage.
    for (int i = 0; i < 20 && !scene->ForceDraw(); ++i) {
        ++system->FrameCount;
        input.Poll();
        scene->Update();
    }
    ASSERT_TRUE(scene->ForceDraw());
    // One draw takes the window off the screen and so settles the request.
    scene->Draw();
    EXPECT_FALSE(scene->ForceDraw());
    for (int i = 0; i < 5; ++i) {
        scene->Update();
        EXPECT_FALSE(scene->ForceDraw()) << "the window is gone: late frames may be skipped";
    }
}

TEST_F(TQorFieldSceneTest, EnteringAMapLoadsTheSheetsOfItsPages) {
    dir.Write("CharSet/ghost.bmp", Bmp8(288, 256, 1));
    const auto withGhost = [this](const char* sheet) {
        auto m = MakeMap();
        TQorEventItem& e = m->Events.FindOrAdd(1);
        e.X = e.Y = 3;
        e.Pages.FindOrAdd(2).CharSetName = sheet; // a later page counts too
        WriteMap(2, std::move(m));
    };
    withGhost("ghost");
    Start(10, 10);
    // Empties the cache, so that the sheet found below must have come from entering map 2.
    charSets.Clear();
    scene->RequestTransfer(2, 5, 5, 0);
    scene->ProcessTransfer();
    EXPECT_GE(charSets.IndexOf("ghost"), 0);
    EXPECT_TRUE(charSets.InUse(charSets.IndexOf("ghost")));

    // A sheet the game lacks fails on the way in, not when the page first shows it.
    withGhost("nobody");
    // Leaves map 2 first, because a transfer within the same map would not read the changed file.
    scene->RequestTransfer(1, 5, 5, 0);
    scene->ProcessTransfer();
    scene->RequestTransfer(2, 5, 5, 0);
    EXPECT_THROW(scene->ProcessTransfer(), std::runtime_error);
}

TEST_F(TQorFieldSceneTest, ATransferWithinTheMapAnchorsTheParallaxAndRefreshesTheGraphic) {
    dir.Write("Panorama/sky.bmp", Bmp8(640, 240, 1));
    dir.Write("CharSet/hero.bmp", Bmp8(288, 256, 1));
    dir.Write("CharSet/mage.bmp", Bmp8(288, 256, 1));
    AddMembers(db);
    db.Players().ItemById(1).CharSetName = "hero";
    auto m = MakeMap();
    m->PanoramaEnabled = true;
    m->PanoramaName = "sky";
    m->PanoramaHScroll = true; // parallax: the picture moves with the view
    WriteMap(1, std::move(m));
    Start(10, 10);
    players->FindOrAdd(1).Reset();
    info->Reset();
    party->RefreshGraphic();
    ASSERT_EQ(party->GraphicName(), "hero");
    // Changes the actor without refreshing the party's graphic, so that "mage" can appear below
    // only if the transfer refreshes it.
    players->FindOrAdd(1).SetCharSet("mage", 2, false);

    scene->RequestTransfer(1, 20, 10, 0);
    scene->ProcessTransfer();
    // Column 20 less the 9 tiles to its left would be 11, but a map of 30 columns with 20 in view
    // stops at 10 tiles, or 2560.
    EXPECT_EQ(map->ScrollX(), 30 * 256 - 20 * 256);
    EXPECT_EQ(panorama.OffsetX(), map->ScrollX()) << "as on entering the map at this view";
    EXPECT_EQ(party->GraphicName(), "mage");
    EXPECT_EQ(party->GraphicIndex(), 2);
}

TEST_F(TQorFieldSceneTest, TheMainScriptWaitsWhileAVehicleIsBoardedOrLeftOrTheAirshipMoves) {
    auto m = MakeMap();
    m->LowerLayer.SetTile(20, 10, kWater);
    WriteMap(1, std::move(m));
    Start(19, 10);
    TQorMessagePool pool;
    // Shares the party, ships and window with the scene, so it reports on what the frames below
    // do.
    TFieldScriptHostImpl host(draw, input, *window, pool, *party, *ships[0], *ships[1], *ships[2],
                              false);
    TQorMusic townMusic;
    townMusic.Name = "town";
    townMusic.FadeIn = 1500;
    system->PlayMusic(townMusic);
    // The first frame of each change, then the frames until it is over.
    const auto transition = [&](TKey key) {
        Hold(key);
        Frame();
        Hold(key, false);
        const bool during = host.VehicleTransition();
        Frames(40);
        return during;
    };
    // The boat blocks this step, so the party stays at (19, 10) and ends up facing the boat it
    // boards next.
    EXPECT_TRUE(transition(TKey::Right) == false) << "walking is no transition";
    EXPECT_TRUE(transition(TKey::Enter)) << "boarding the boat";
    ASSERT_TRUE(party->Aboard());
    EXPECT_FALSE(host.VehicleTransition());
    Hold(TKey::Left); // face the grass the party came from
    Frame();
    Hold(TKey::Left, false);
    Frames(2);
    EXPECT_TRUE(transition(TKey::Enter)) << "leaving the boat";
    ASSERT_FALSE(party->Aboard());
    // The map's music comes back with its own fade-in.
    EXPECT_EQ(system->CurrentMusic.Name, "town");
    // The fade-in time must come back along with the name: the music is remembered whole while the
    // boat's plays.
    EXPECT_EQ(system->CurrentMusic.FadeIn, 1500);

    // Placed on the party's own tile, since the airship is boarded from where it stands and not by
    // facing it as with the boat.
    ships[2]->SetPosition(1, party->X(), party->Y());
    EXPECT_TRUE(transition(TKey::Enter)) << "the airship rising";
    ASSERT_TRUE(party->Aboard());
    EXPECT_FALSE(host.VehicleTransition());
    // The party has not moved since take-off, so the airship comes down on grass, where landing is
    // allowed.
    EXPECT_TRUE(transition(TKey::Enter)) << "the airship landing";
    EXPECT_FALSE(party->Aboard());
}
