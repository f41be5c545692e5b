/*
 * Tests the party as it moves on a map: encounter chance, view panning, terrain damage, vehicles,
 * teleporting, the decision key and its saved record. The fixture writes a small map to a
 * temporary folder, builds the game objects on a headless platform and puts the party at (10, 10).
 * TFakeHost takes the scene's place: it answers the party's and the map's questions from a list of
 * events and records what was started. No scene loop runs, so the tests advance frames and steps
 * themselves.
 */
#include "game/LGD_Party.h"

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
#include "game/LGD_Player.h"
#include "game/LGD_Screen.h"
#include "game/LGD_Ship.h"
#include "game/LGD_System.h"
#include "game/LGD_Teleport.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "scenes/LS_Field.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kGrass = 5000; // terrain 1
constexpr int kWater = 5002; // terrain 2: boats, no airship landing
// Position of kGrass in the chipset's LowerPassability and Terrain tables. kWater is two tile
// numbers higher, so its entry is kLowerIndex + 2.
constexpr int kLowerIndex = 18;

// The scene's side of the party, recorded.
class TFakeHost final : public TPartyHost, public TQorgMapHost {
public:
    // Starts only the first event that matches in place, layer and trigger, and logs its id in
    // Started. The result tells the party whether anything was there to start.
    bool StartEventsAt(int x, int y, bool sameLayer, int trigger, bool /*byActionKey*/) override {
        for (const auto& e : Events) {
            if (e.X == x && e.Y == y && e.SameLayer == sameLayer && e.Trigger == trigger) {
                Started.push_back(e.Id);
                return true;
            }
        }
        return false;
    }
    bool EventWithPageAt(int x, int y, bool sameLayerOnly) const override {
        for (const auto& e : Events) {
            if (e.X == x && e.Y == y && (!sameLayerOnly || e.SameLayer)) {
                return true;
            }
        }
        return false;
    }
    bool EventsWaiting() const override { return false; }
    bool MessageWindowExists() const override { return false; }
    bool WalkThroughHeld() const override { return false; }
    TBattleSetup& Battle() override { return Setup; }
    void CallBattle() override { ++Battles; }

    int32_t PartyMapId() const override { return Party->MapId(); }
    int PartyX() const override { return Party->X(); }
    int PartyY() const override { return Party->Y(); }
    void GenerateMap(TQorMap&, const TQorChipSetGraphic&, int, int) override {}
    void MapEntered(int viewOffsetX, int viewOffsetY) override {
        Party->SetPanX(viewOffsetX);
        Party->SetPanY(viewOffsetY);
    }

    struct TEvent {
        int32_t Id;
        int X, Y;
        bool SameLayer;
        int Trigger;
    };
    std::vector<TEvent> Events;
    std::vector<int32_t> Started;
    TBattleSetup Setup;
    int Battles = 0;
    // Not owned. It stays null until the fixture has built the party, and the getters above use it
    // unchecked, so it must be set before anything asks the host for a position.
    TQorgParty* Party = nullptr;
};

// The party on a 30 x 20 map of grass with a strip of water in row 15, without a scene.
class TQorgPartyTest : public testing::Test {
protected:
    TQorgPartyTest() {
        TQorChipSetItem& chips = db.ChipSets().FindOrAdd(1);
        chips.LowerPassability[kLowerIndex + 2] = 0;
        chips.Terrain[kLowerIndex + 2] = 2;
        db.Grounds().FindOrAdd(1);
        TQorGroundItem& water = db.Grounds().FindOrAdd(2);
        water.BoatPass = water.ShipPass = true;
        water.AirshipLand = false;
        db.Players().Fill(2);
        for (int actor = 1; actor <= 2; ++actor) {
            auto& p = db.Players().ItemById(actor).Parameters;
            std::fill(p.begin(), p.begin() + kParamLevels, uint16_t{100});
        }
        db.System().PartyActors = {1, 2};
        db.System().PartyCount = 2;
        db.System().BoatCharSet = "boat";
        tree.FindOrAdd(0);
        tree.FindOrAdd(1);
        // Entry 2 is an area inside map 1, not a map with a file of its own. The teleport test
        // needs such a target.
        tree.FindOrAdd(2).EntryType = TQorMapTreeItem::kEntryArea;
        tree.ItemById(2).ParentId = 1;
        auto map = std::make_unique<TQorMap>();
        map->Resize(30, 20);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 30; ++x) {
                map->LowerLayer.SetTile(x, y, y == 15 ? kWater : kGrass);
                map->UpperLayer.SetTile(x, y, kUpperChipBase);
            }
        }
        // mapFile starts out empty and gets its tiles from this saved file once the party is
        // placed on map 1, so the file has to exist before SetPosition.
        map->SaveToFile(dir.Str() + TQorMap::MapFileName(1));

        system = std::make_unique<TQorgSystem>(db, assets, draw, audio);
        gameMap = std::make_unique<TQorgMap>(mapFile, db.ChipSets(), tree, chipGraphic, panorama,
                                             *system, assets);
        world = std::make_unique<TFieldWorld>(*gameMap, db, charSets, chipGraphic, screen);
        players = std::make_unique<TQorgPlayer>(db, *system, hooks);
        for (int actor = 1; actor <= 2; ++actor) {
            players->FindOrAdd(actor).Reset();
        }
        info = std::make_unique<TQorgPartyInfo>(db, *system, *players, hooks);
        info->Reset();
        party = std::make_unique<TQorgParty>(*world, *system, *gameMap, mapFile, panorama, db, tree,
                                             *info, screen, input);
        // Party and vehicles need each other. The vehicles are built first and given the party,
        // and the party receives the three vehicles below through SetVehicles. Kinds count from 1,
        // the array from 0.
        for (int kind = 1; kind <= 3; ++kind) {
            ships[kind - 1] =
                std::make_unique<TQorgShip>(kind, *world, *system, db, tree, *gameMap);
            ships[kind - 1]->SetParty(party.get());
        }
        host.Party = party.get();
        party->SetHost(&host);
        party->SetVehicles(ships[0].get(), ships[1].get(), ships[2].get());
        gameMap->SetHost(&host);
        world->Attach(party.get(), ships[0].get(), ships[1].get(), ships[2].get(), nullptr,
                      nullptr);
        // Comes after all the wiring, because a map change can call back into the host, which
        // reads its Party pointer.
        party->SetPosition(1, 10, 10);
    }

    TQorgShip& Airship() { return *ships[2]; }

    // The order of these members matters. The initialisers of draw, input, assets and the graphics
    // use members declared above them. The pointers come last, so the objects they own are
    // destroyed before the database, map and assets those objects were built on.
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
    TQorgHooks hooks;
    TFakeHost host;
    std::unique_ptr<TQorgSystem> system;
    std::unique_ptr<TQorgMap> gameMap;
    std::unique_ptr<TFieldWorld> world;
    std::unique_ptr<TQorgPlayer> players;
    std::unique_ptr<TQorgPartyInfo> info;
    std::unique_ptr<TQorgParty> party;
    std::unique_ptr<TQorgShip> ships[3];
};

TEST(TQorgPartyEncounter, TheChanceGrowsWithTheStepsSinceTheLastBattle) {
    // 25 encounter steps on terrain of rate 100: the count grows by 100 a step.
    const struct {
        // The count divided by 25 picks a factor on the base chance of 1/25. Step 4 gives 400 / 25
        // = 16 and the factor 1/16, so 1/400. Step 5 gives 20 and 1/8, step 10 gives 40 and 1/4,
        // step 25 gives 100 and 2. From 180, at step 45, the factor stays 16. Steps on both sides
        // of a threshold are listed to pin it down.
        int step;
        double chance;
    } cases[] = {{1, 1.0 / 400}, {4, 1.0 / 400},  {5, 1.0 / 200}, {10, 1.0 / 100},
                 {15, 1.0 / 50}, {24, 1.0 / 50},  {25, 2.0 / 25}, {35, 4.0 / 25},
                 {44, 8.0 / 25}, {45, 16.0 / 25}, {90, 16.0 / 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        EXPECT_DOUBLE_EQ(TQorgParty::EncounterChance(100 * c.step, 100, 25), c.chance);
    }
    // Half the terrain rate halves the chance: 1/400 becomes 1/800. With 0 encounter steps the
    // chance is 0, not a division by zero.
    EXPECT_DOUBLE_EQ(TQorgParty::EncounterChance(100, 50, 25), 1.0 / 800);
    EXPECT_EQ(TQorgParty::EncounterChance(100, 100, 0), 0);
}

TEST_F(TQorgPartyTest, PansUpToTheMapEdgeAndBack) {
    // At (10, 10) the view's top-left is (1, 3): one tile of room to the left, three upward.
    ASSERT_EQ(gameMap->ScrollX(), 256);
    party->Pan(kDirLeft, 4, 4); // 32 a frame
    // Four tiles of 256 units at 32 a frame take 1024 / 32 = 32 frames. The map has only 256 units
    // of room, so the view stops after 8 of them, and PanX ends one tile from home instead of
    // four.
    EXPECT_EQ(party->PanFramesLeft(), 32);
    for (int i = 0; i < 40; ++i) {
        party->SetProcessed(false);
        party->Update();
    }
    EXPECT_EQ(gameMap->ScrollX(), 0);
    EXPECT_EQ(party->PanX(), kPanHomeX + 256); // stopped where the map stopped
    EXPECT_EQ(party->PanY(), kPanHomeY);
    party->PanReturn(6);
    for (int i = 0; i < 10; ++i) {
        party->SetProcessed(false);
        party->Update();
    }
    EXPECT_EQ(party->PanX(), kPanHomeX);
    EXPECT_EQ(gameMap->ScrollX(), 256);
    EXPECT_EQ(party->PanFramesLeft(), 0);
}

TEST_F(TQorgPartyTest, SavesOnlyWhatDiffersFromTheDefaults) {
    auto saved = [](const TQorgParty& p) {
        TCatalogWriter writer;
        p.SaveToStream(writer);
        return writer.TakeBytes();
    };
    // The chunk ids of a record: [id][length][payload]... up to a 0 id or the end.
    auto chunkIds = [](const std::vector<uint8_t>& bytes) {
        std::vector<int> ids;
        size_t pos = 0;
        // Reads a number of seven bits a byte, high part first; a set top bit means another byte
        // follows. The bytes 0x81 0x03 give 1 * 128 + 3 = 131, the id expected below.
        auto next = [&] {
            int v = 0;
            while (pos < bytes.size()) {
                const uint8_t b = bytes[pos++];
                v = v << 7 | (b & 0x7F);
                if (!(b & 0x80)) {
                    break;
                }
            }
            return v;
        };
        while (pos < bytes.size()) {
            const int id = next();
            if (id == 0) {
                break;
            }
            ids.push_back(id);
            // Skips the payload. The right side of += is evaluated first since C++17, so pos has
            // already moved past the length bytes when the length is added.
            pos += static_cast<size_t>(next());
        }
        return ids;
    };
    TQorgParty fresh(*world, *system, *gameMap, mapFile, panorama, db, tree, *info, screen, input);
    // Of the party's own chunks only the revision counters, which saving always stores.
    std::vector<int> own;
    for (int id : chunkIds(saved(fresh))) {
        if (id > 100) {
            own.push_back(id);
        }
    }
    EXPECT_EQ(own, (std::vector<int>{131}));
    EXPECT_EQ(fresh.MapSaveCount(), mapFile.SaveCount);
    party->Pan(kDirDown, 2, 1);
    party->SetViewFollows(false);
    party->SetEncounterPending(true);
    // Changed after the party was placed and before saving: the record must carry the map's count
    // at the time of saving.
    mapFile.SaveCount = 7;
    const std::vector<uint8_t> bytes = saved(*party);
    TQorgParty loaded(*world, *system, *gameMap, mapFile, panorama, db, tree, *info, screen, input);
    TCatalogReader reader(bytes, "party");
    loaded.LoadFromStream(reader);
    // Two tiles down are 2 * 256 = 512 units, and panning down lowers the value. The target is
    // checked because no frame has run to move the view itself.
    EXPECT_EQ(loaded.PanTargetY(), kPanHomeY - 512);
    EXPECT_FALSE(loaded.ViewFollows());
    EXPECT_TRUE(loaded.EncounterPending());
    EXPECT_EQ(loaded.MapSaveCount(), 7);
    EXPECT_EQ(loaded.MapId(), 1);
    EXPECT_EQ(loaded.X(), 10);
    EXPECT_EQ(loaded.Speed(), 4);
}

TEST_F(TQorgPartyTest, TerrainDamageNeverFellsAMemberNorRaisesTheFallen) {
    db.Grounds().ItemById(1).Damage = 30;
    TQorgPlayerItem& first = *info->Member(0);
    TQorgPlayerItem& second = *info->Member(1);
    first.FHp = 20;
    second.FHp = 0;
    // The damage falls as soon as the move starts. 20 - 30 is held at 1, and a member at 0 stays
    // at 0.
    party->Move(kDirRight);
    EXPECT_EQ(first.FHp, 1);
    EXPECT_EQ(second.FHp, 0);
    EXPECT_GT(screen.FlashLevel(), 0);

    db.Grounds().ItemById(1).Damage = -50;
    // Finishes the first move so that the next can begin. Damage of -50 then heals: 1 + 50 = 51,
    // still without raising the fallen member.
    party->AdvanceStep(kStepUnits);
    party->Move(kDirRight);
    EXPECT_EQ(first.FHp, 51);
    EXPECT_EQ(second.FHp, 0);
}

TEST_F(TQorgPartyTest, AnAirshipThatCannotLandRisesAgain) {
    const struct {
        int y;
        bool lands;
    } cases[] = {{10, true}, {15, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.y);
        Airship().SetPosition(1, 10, c.y);
        party->SetPosition(1, 10, c.y);
        ASSERT_TRUE(party->TryVehicle()); // boards the airship on the party's tile
        EXPECT_EQ(party->VehicleKind(), kVehicleAirship);
        EXPECT_TRUE(party->Flying());
        // Runs the take-off until AirshipStep reports that nothing is left to do; only then does
        // the next TryVehicle start a landing.
        while (party->AirshipStep()) {
        }
        EXPECT_EQ(Airship().Ascend(), 0);
        ASSERT_TRUE(party->TryVehicle()); // starts the landing
        EXPECT_EQ(Airship().Descend(), kAirshipHeight);
        // The descent takes 32 frames. On grass in row 10 the party ends up on foot. Row 15 is
        // water with AirshipLand off, so the party stays aboard and the whole climb is set up
        // again. LeaveVehicle then puts the party on foot for the next row.
        for (int frame = 0; frame < 32; ++frame) {
            EXPECT_TRUE(party->AirshipStep());
        }
        EXPECT_EQ(party->Aboard(), !c.lands);
        EXPECT_EQ(party->Flying(), !c.lands);
        EXPECT_EQ(Airship().Ascend(), c.lands ? 0 : kAirshipHeight);
        party->LeaveVehicle();
        EXPECT_FALSE(party->Aboard());
        EXPECT_FALSE(Airship().Flying());
    }
}

TEST_F(TQorgPartyTest, VehiclesKeepToTheirTerrain) {
    TQorgShip& boat = *ships[0];
    boat.SetPosition(1, 10, 15);
    // The boat stays at (10, 15) throughout, which is why the ship may not enter that tile in the
    // last row even though it is water. The airship may cross grass, but x = 30 lies outside a map
    // whose columns run from 0 to 29.
    const struct {
        int kind, toX, toY;
        bool allowed;
    } cases[] = {{kVehicleBoat, 11, 15, true},     {kVehicleBoat, 11, 14, false},
                 {kVehicleShip, 11, 15, true},     {kVehicleAirship, 11, 14, true},
                 {kVehicleAirship, 30, 14, false}, {kVehicleShip, 10, 15, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " to " << c.toX << ", " << c.toY);
        TQorgShip& v = *ships[c.kind - 1];
        if (c.kind != kVehicleBoat) {
            v.SetPosition(1, 9, 15);
        }
        EXPECT_EQ(v.CanMove(v.X(), v.Y(), c.toX, c.toY), c.allowed);
    }
}

TEST_F(TQorgPartyTest, AGraphicOverrideEqualToTheDatabasesIsNone) {
    TQorgShip& boat = *ships[0];
    EXPECT_EQ(boat.CurrentGraphicName(), "boat");
    boat.SetGraphicOverride("raft", 2);
    EXPECT_EQ(boat.CurrentGraphicName(), "raft");
    EXPECT_EQ(boat.CurrentGraphicIndex(), 2);
    // Name and index now equal the database's, so the override is dropped rather than stored.
    // Otherwise the name change below would not show.
    boat.SetGraphicOverride("boat", 0);
    EXPECT_EQ(boat.CurrentGraphicName(), "boat");
    db.System().BoatCharSet = "barge"; // a later database change shows through
    EXPECT_EQ(boat.CurrentGraphicName(), "barge");
}

TEST_F(TQorgPartyTest, TeleportTargetsKeepTheirMapIds) {
    TQorgTeleport list;
    list.Set(5, 1, 2, false, 0);
    list.Set(9, 3, 4, true, 12);
    list.Set(12, 5, 6, false, 0);
    list.Remove(9);
    list.Remove(0); // the escape target always stays
    ASSERT_EQ(list.Count(), 3);
    // ItemAt takes a position and Find a map id. After the removal the list holds the ids 0, 5 and
    // 12, so position 3 and id 9 both raise the same error.
    EXPECT_EQ(list.ItemAt(0).Id(), 0);
    EXPECT_EQ(list.Find(12).FX, 5);
    EXPECT_EQ(list.Find(5).FY, 2);
    const struct {
        const char* what;
        std::function<void()> call;
    } missing[] = {{"removed", [&] { list.Find(9); }}, {"past the end", [&] { list.ItemAt(3); }}};
    for (const auto& m : missing) {
        SCOPED_TRACE(m.what);
        try {
            m.call();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kAssertTeleport);
        }
    }
}

TEST_F(TQorgPartyTest, TeleportingToAnAreaLandsOnItsMapAndTurnsTheSwitchOn) {
    TQorgTeleport list;
    list.Set(2, 4, 5, true, 12);
    party->SetDirection(kDirLeft);
    // Entry 2 is an area, so the party lands on its parent, map 1. It faced left before, which
    // makes the turn to face down visible.
    TQorgTeleport::TeleportTo(list.Find(2), *party, tree);
    EXPECT_EQ(party->MapId(), 1);
    EXPECT_EQ(party->X(), 4);
    EXPECT_EQ(party->Y(), 5);
    EXPECT_EQ(party->Direction(), kDirDown);
    EXPECT_EQ(party->Facing(), kDirDown);
    EXPECT_EQ(system->GetSwitch(12), 1);
}

TEST_F(TQorgPartyTest, TheDecisionKeyReachesAcrossCountersOnly) {
    db.ChipSets().ItemById(1).UpperPassability[1] = kPassCounter;
    gameMap->Setup(false);
    // The event is three tiles to the right of the party, so tiles 11 and 12 lie between them. The
    // key reaches it once both are counters.
    host.Events = {{1, 13, 10, true, 0}};
    party->SetDirection(kDirRight);
    EXPECT_FALSE(party->CheckEventsAhead(0, true)); // two tiles of grass between
    mapFile.UpperLayer.SetTile(11, 10, kUpperChipBase + 1);
    mapFile.UpperLayer.SetTile(12, 10, kUpperChipBase + 1);
    EXPECT_TRUE(party->CheckEventsAhead(0, true));
    EXPECT_FALSE(party->CheckEventsAhead(1, false)); // touches never reach across
    EXPECT_EQ(host.Started, (std::vector<int32_t>{1}));
}

} // namespace
