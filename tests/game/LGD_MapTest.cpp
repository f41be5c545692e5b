/*
 * Tests the field map: how it enters a map, scrolls, answers questions about tiles and
 * passability, draws itself in two passes and goes through a save. The fixture connects a map
 * object to real catalogs, a chipset picture, a panorama and a headless platform, while small
 * fakes take the place of the party and the events. A test builds a map in memory, and Enter
 * writes it to a temporary folder, tells the fake host where the party stands and runs Setup,
 * which loads it into the shared FUnit. From then on the tests change FUnit, the chipset records
 * or the fake event list directly, and the map object answers from that shared state. The drawing
 * tests use pictures whose palette index can be read back from a screen pixel.
 */
#include "game/LGD_Map.h"

#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_Panorama.h"
#include "game/LGD_System.h"
#include "gfx/PictureBuilders.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Plays the party for the map: Setup asks it for the map id and position, and the calls that come
// back are recorded for the tests to count and compare.
class TFakeHost : public TQorgMapHost {
public:
    int32_t PartyMapId() const override { return MapId; }
    int PartyX() const override { return X; }
    int PartyY() const override { return Y; }
    void GenerateMap(TQorMap& map, const TQorChipSetGraphic&, int partyX, int partyY) override {
        Generated.push_back({partyX, partyY});
        // MakeMap fills the lower layer with 5001 by default, so a 5007 in the corner proves that
        // the generator was given the loaded map itself and that its change stays visible.
        map.LowerLayer.SetTile(0, 0, 5007);
    }
    void MapEntered(int viewOffsetX, int viewOffsetY) override {
        Entered.push_back({viewOffsetX, viewOffsetY});
    }

    // Id 1 is also the default id in Enter and the map tree entry that the fixture fills in.
    int32_t MapId = 1;
    int X = 0, Y = 0;
    std::vector<TPoint> Generated;
    std::vector<TPoint> Entered;
};

// A saved event record, enough to see the list go through the save.
class TFakeEventItem : public TCatalogItem {
public:
    // Clear sets X to the default declared in Describe, so a new record starts at 0.
    explicit TFakeEventItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }
    void Describe(TCatalogDescriber& d) override { d.Integer(1, "X", X, 0); }
    int32_t X = 0;
};

// Keeps two independent lists: Events is what the map asks about when it looks for events on a
// tile, and Saved is the catalog that goes through the save. Setup refills Events from the loaded
// map, so a test that wants its own events must assign them after Enter.
class TFakeEvents : public TQorgMapEvents {
public:
    void Rebuild(const TQorEvent& mapEvents) override {
        Events.clear();
        for (int i = 0; i < mapEvents.Count(); ++i) {
            const TQorEventItem& e = *mapEvents.ItemAt(i);
            // Just the id and position are copied; the flags for level, graphic and passing
            // through keep their defaults, and tests that need them build the entries by hand.
            Events.push_back({.Id = e.Id(), .X = e.X, .Y = e.Y});
        }
    }
    int Count() const override { return static_cast<int>(Events.size()); }
    // The checked at() turns an index outside the list into an exception, so a wrong loop bound in
    // the map fails the test visibly.
    TMapEventInfo Info(int index) const override { return Events.at(static_cast<size_t>(index)); }
    TCatalog& List() override { return Saved; }

    std::vector<TMapEventInfo> Events;
    TCatalogOf<TFakeEventItem> Saved;
};

// Writes each scroll notice as text, such as "screen right 16". Several observers share one log,
// which shows the order between them as well as the calls. The log is held by reference and must
// outlive the observer.
class TRecordingObserver : public TMapScrollObserver {
public:
    TRecordingObserver(std::vector<std::string>& log, std::string name)
        : FLog(log), FName(std::move(name)) {}
    void MapScrolledRight(int d) override { Note("right", d); }
    void MapScrolledLeft(int d) override { Note("left", d); }
    void MapScrolledDown(int d) override { Note("down", d); }
    void MapScrolledUp(int d) override { Note("up", d); }

private:
    void Note(const char* way, int d) {
        FLog.push_back(FName + " " + way + " " + std::to_string(d));
    }
    std::vector<std::string>& FLog;
    std::string FName;
};

// Index i shows as red i & 31, green i >> 5, blue 0.
uint16_t CodeColour(int i) {
    // The result is a 16-bit colour with five bits of red, six of green and five of blue. Index 50
    // gives red 18 and green 1, which is 0x9020.
    return static_cast<uint16_t>((i & 31) << 11 | (i >> 5) << 5);
}

// Sets up the palette whose entries come out on the board as CodeColour. The shifts by 3 and 2
// widen the five and six bit values to bytes: index 50 becomes red 144 and green 4, which shrink
// back to 18 and 1.
void SetCodePalette(TVantorSheet& sheet) {
    for (int i = 0; i < 256; ++i) {
        sheet.SetPaletteEntry(i, static_cast<uint8_t>((i & 31) << 3),
                              static_cast<uint8_t>((i >> 5) << 2), 0);
    }
    sheet.RebuildColors();
}

constexpr uint16_t kCleared = 0xF81F; // no code colour has blue
// Pure blue, so it can be confused neither with a code colour nor with kCleared, which has full
// red as well.
constexpr uint16_t kCharacter = 0x001F;

// Holds everything a field map needs. Members are constructed in the order of their declaration,
// so the folder, the catalogs, the system and the two pictures must stay above FMap, whose
// constructor receives them.
class TQorgMapTest : public testing::Test {
protected:
    TQorgMapTest()
        : FAssets(FDir.Str(), std::string{}), FGraphic(FAssets), FPanorama(FAssets),
          FMap(FUnit, FChipSets, FTree, FGraphic, FPanorama, FSystem, FAssets) {
        // Ids 1 and 2 are the chipsets that exist; tests use 9 as an id that is missing.
        FChipSets.FindOrAdd(1);
        FChipSets.FindOrAdd(2).Name = "second";
        FTree.FindOrAdd(1).EncounterSteps = 25;
        // The host and the events are declared after FMap, so they can be handed over only here,
        // when they have been constructed.
        FMap.SetHost(&FHost);
        FMap.SetEvents(&FEvents);
    }

    // Returns the catalog's own record, so flags written through it take effect in the map's next
    // answer without another Setup.
    TQorChipSetItem& ChipSet(int id = 1) { return FChipSets.ItemById(id); }

    // A map of one lower and one upper tile everywhere.
    static std::unique_ptr<TQorMap> MakeMap(int w, int h, uint8_t scrollType = 0, int lower = 5001,
                                            int upper = 10000) {
        auto map = std::make_unique<TQorMap>();
        map->Resize(w, h);
        map->ScrollType = scrollType;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                map->LowerLayer.SetTile(x, y, lower);
                map->UpperLayer.SetTile(x, y, upper);
            }
        }
        return map;
    }

    // Saves the map under the given id, moves the fake party there and runs Setup. The host must
    // be set first because Setup asks it which map to load. The map passed in is just the source
    // of the file: afterwards the map in play is FUnit, so later edits must go there. With reset
    // false the overrides made by events stay in force.
    void Enter(TQorMap& map, int x = 0, int y = 0, int32_t id = 1, bool reset = true) {
        map.SaveToFile(FDir.Str() + TQorMap::MapFileName(id));
        FHost.MapId = id;
        FHost.X = x;
        FHost.Y = y;
        FMap.Setup(reset);
    }

    TTempDir FDir;
    TAssetLookup FAssets;
    // The map in play, filled by Setup; tests change its cells directly.
    TQorMap FUnit;
    TQorChipSet FChipSets;
    TQorMapTree FTree;
    TQorDataBase FDataBase;
    THeadlessPlatform FPlatform;
    TVantorDraw FDraw{FPlatform};
    THarmonyAudio FAudio;
    TQorgSystem FSystem{FDataBase, FAssets, FDraw, FAudio};
    TQorChipSetGraphic FGraphic;
    TQorgPanorama FPanorama;
    TQorgMap FMap;
    TFakeHost FHost;
    TFakeEvents FEvents;
};

TEST_F(TQorgMapTest, SetupCentresTheViewOnTheParty) {
    // The party stands 9 tiles from the left and 7 from the top of a view of 20 by 15 tiles, and a
    // tile is 256 units. At (15, 12) that gives 6 * 256 = 1536 and 5 * 256 = 1280. At (39, 29) it
    // would give 7680 and 5632, which stop at 20 * 256 = 5120 and 15 * 256 = 3840.
    const struct {
        int x, y, scrollX, scrollY;
    } cases[] = {{15, 12, 1536, 1280}, {0, 0, 0, 0}, {39, 29, 5120, 3840}, {9, 7, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // Cleared for each case so that the size check below proves one notice per Setup.
        FHost.Entered.clear();
        Enter(*MakeMap(40, 30), c.x, c.y);
        EXPECT_EQ(FMap.ScrollX(), c.scrollX);
        EXPECT_EQ(FMap.ScrollY(), c.scrollY);
        ASSERT_EQ(FHost.Entered.size(), 1u);
        EXPECT_EQ(FHost.Entered[0].X, kPartyViewOffsetX);
        EXPECT_EQ(FHost.Entered[0].Y, kPartyViewOffsetY);
    }
}

TEST_F(TQorgMapTest, SetupLoadsTheMapItsChipSetAndItsEvents) {
    auto map = MakeMap(25, 20);
    map->ChipSetId = 2;
    // Each event sets one coordinate and leaves the other at its default; the list is expected in
    // id order, 4 before 9.
    map->Events.FindOrAdd(4).X = 3;
    map->Events.FindOrAdd(9).Y = 6;
    Enter(*map, 0, 0, 7);
    EXPECT_EQ(FUnit.Id(), 7);
    EXPECT_EQ(FMap.Width(), 25);
    EXPECT_EQ(FMap.ChipSetId(), 2);
    EXPECT_EQ(FMap.ChipSet(), &ChipSet(2));
    EXPECT_EQ(FGraphic.ChipSet(), &ChipSet(2));
    EXPECT_TRUE(FGraphic.Sheet().Transparent());
    ASSERT_EQ(FEvents.Count(), 2);
    EXPECT_EQ(FEvents.Events[0].Id, 4);
    EXPECT_EQ(FEvents.Events[0].X, 3);
    EXPECT_EQ(FEvents.Events[1].Y, 6);
    // The generator is off for this map, so the host must not be asked to fill it.
    EXPECT_TRUE(FHost.Generated.empty());
}

// A map with the generator switched on goes to the host together with the party's position, so the
// generated layout can take account of where the party stands.
TEST_F(TQorgMapTest, SetupHandsGeneratedMapsToTheGenerator) {
    auto map = MakeMap(30, 30);
    map->GeneratorEnabled = true;
    Enter(*map, 12, 17);
    ASSERT_EQ(FHost.Generated.size(), 1u);
    EXPECT_EQ(FHost.Generated[0].X, 12);
    EXPECT_EQ(FHost.Generated[0].Y, 17);
    EXPECT_EQ(FMap.LowerTile(0, 0), 5007);
}

// Overrides made by events are kept apart from the map file. The same map is entered twice, first
// keeping them and then with a reset, so the differences come from the reset argument alone.
TEST_F(TQorgMapTest, SetupWithResetForgetsTheOverridesOfThePreviousMap) {
    Enter(*MakeMap(20, 15));
    FMap.SetChipSetId(2);
    FMap.ReplaceTile(0, 3, 5);
    FMap.ReplaceTile(1, 0, 1);
    FMap.SetEncounterSteps(5);
    FMap.SetPanoramaHSpeed(3);

    Enter(*MakeMap(20, 15), 0, 0, 1, false); // kept: the chipset override stays in force
    EXPECT_EQ(FMap.ChipSetId(), 2);
    EXPECT_EQ(FGraphic.ChipSet(), &ChipSet(2));
    EXPECT_EQ(FMap.LowerMap(3), 5);

    // After the reset the values come from their own sources again: the chipset from the map file,
    // the encounter steps from the map tree, and both tables map each checked chip to itself.
    Enter(*MakeMap(20, 15), 0, 0, 1, true);
    EXPECT_EQ(FMap.ChipSetId(), 1);
    EXPECT_EQ(FMap.ChipSet(), &ChipSet(1));
    EXPECT_EQ(FGraphic.ChipSet(), &ChipSet(1));
    EXPECT_EQ(FMap.LowerMap(3), 3);
    EXPECT_EQ(FMap.UpperMap(0), 0);
    EXPECT_EQ(FMap.EncounterSteps(), 25);
    EXPECT_EQ(FMap.PanoramaHSpeed(), 0);
}

TEST_F(TQorgMapTest, RefusesMissingMapsAndChipSets) {
    // Runs an action and returns the text of its exception. The fallback text makes an action that
    // throws nothing fail the comparison instead of passing unnoticed.
    auto message = [&](auto&& action) -> std::string {
        try {
            action();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    };
    // Enter writes a file for id 0 before Setup runs, yet the id is refused.
    EXPECT_EQ(message([&] { Enter(*MakeMap(20, 15), 0, 0, 0); }), kMsgInvalidMap);
    auto badChipSet = MakeMap(20, 15);
    badChipSet->ChipSetId = 9;
    EXPECT_EQ(message([&] { Enter(*badChipSet); }), kMsgInvalidChipSet);

    Enter(*MakeMap(20, 15));
    // The new id has to be looked up before anything changes: after the refusal both the id and
    // the picture's chipset are still the old ones.
    EXPECT_EQ(message([&] { FMap.SetChipSetId(9); }), kMsgInvalidChipSet);
    EXPECT_EQ(FMap.ChipSetId(), 1); // left as it was
    EXPECT_EQ(FGraphic.ChipSet(), &ChipSet(1));

    // A second map object on the same data but without SetHost and SetEvents. Setup and IsPassable
    // depend on those two and must stop with the assertion text.
    TQorgMap hostless(FUnit, FChipSets, FTree, FGraphic, FPanorama, FSystem, FAssets);
    EXPECT_EQ(message([&] { hostless.Setup(true); }), kAssertMap);
    EXPECT_EQ(message([&] { hostless.IsPassable(0, 0, 0, 0); }), kAssertMap);
}

TEST_F(TQorgMapTest, ScrollingClampsOrWrapsEachAxis) {
    // Scroll type 1 loops down, 2 across, 3 both ways and 0 not at all. A looping axis takes the
    // position modulo the map's size: on a map 30 wide, 30 * 256 + 7 becomes 7. Another axis is
    // held between 0 and the map's size less the view, so 40 tiles across allow (40 - 20) * 256 =
    // 5120.
    const struct {
        int w, h;
        uint8_t scrollType;
        int requestX, requestY, scrollX, scrollY;
    } cases[] = {
        {20, 15, 2, -256, 0, 19 * 256, 0}, // loops across: wraps to the last tile
        {20, 15, 0, 700, 900, 0, 0},       // exactly one screen: never moves
        {20, 15, 0, -700, -900, 0, 0},
        {40, 30, 0, 100000, 100000, 5120, 3840},
        {40, 30, 0, 1000, -1, 1000, 0},
        {30, 20, 3, 30 * 256 + 7, -20 * 256 * 3 - 1, 7, 20 * 256 - 1},
        {30, 20, 1, -5, -5, 0, 20 * 256 - 5}, // loops down only
        {10, 8, 0, 3000, 3000, 0, 0},         // smaller than the screen: stays at the corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " type " << int{c.scrollType}
                                        << " to " << c.requestX << ", " << c.requestY);
        Enter(*MakeMap(c.w, c.h, c.scrollType));
        FMap.SetScrollX(c.requestX);
        FMap.SetScrollY(c.requestY);
        EXPECT_EQ(FMap.ScrollX(), c.scrollX);
        EXPECT_EQ(FMap.ScrollY(), c.scrollY);
    }
}

// The scroll methods return whether the view moved, and observers are told in the order they were
// added. A request against the edge returns false and sends nothing, so pictures and the screen
// can't drift away from a view that stood still.
TEST_F(TQorgMapTest, ScrollNoticesFollowOnlyARealMove) {
    std::vector<std::string> log;
    TRecordingObserver pictures(log, "pictures"), screen(log, "screen");
    FMap.AddScrollObserver(&pictures);
    FMap.AddScrollObserver(&screen);
    auto map = MakeMap(40, 30);
    map->PanoramaEnabled = true; // a blank panorama that follows with parallax
    map->PanoramaHScroll = true;
    Enter(*map);

    EXPECT_FALSE(FMap.ScrollLeft(16)); // already at the left edge
    EXPECT_FALSE(FMap.ScrollUp(16));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(FMap.ScrollRight(16));
    EXPECT_TRUE(FMap.ScrollDown(32));
    EXPECT_TRUE(FMap.ScrollUp(8));
    // Down 32 and then up 8 leaves 24; the single step right leaves 16.
    EXPECT_EQ(FMap.ScrollX(), 16);
    EXPECT_EQ(FMap.ScrollY(), 24);
    EXPECT_EQ(log,
              (std::vector<std::string>{"pictures right 16", "screen right 16", "pictures down 32",
                                        "screen down 32", "pictures up 8", "screen up 8"}));
    EXPECT_EQ(FPanorama.OffsetX(), 16); // the panorama heard first
}

TEST_F(TQorgMapTest, WrapsAndValidatesCoordinatesOnLoopingAxesOnly) {
    // The map is 20 by 15 tiles. On a looping axis any distance wraps, also below zero: x -21
    // becomes 19 after adding 20 twice, and y -16 becomes 14. On an axis that doesn't loop the
    // coordinate is returned unchanged, is not valid, and reading a tile there gives -1.
    const struct {
        uint8_t scrollType;
        int x, y;
        bool valid;
        int wrappedX, wrappedY;
    } cases[] = {
        {0, 0, 0, true, 0, 0},    {0, 20, 0, false, 20, 0}, {0, 0, -1, false, 0, -1},
        {2, -1, 0, true, 19, 0},  {2, 45, 3, true, 5, 3},   {2, 3, 15, false, 3, 15},
        {1, -1, 0, false, -1, 0}, {1, 4, -16, true, 4, 14}, {3, -21, 31, true, 19, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int{c.scrollType} << " at " << c.x << ", " << c.y);
        Enter(*MakeMap(20, 15, c.scrollType));
        EXPECT_EQ(FMap.IsValid(c.x, c.y), c.valid);
        EXPECT_EQ(FMap.WrapX(c.x), c.wrappedX);
        EXPECT_EQ(FMap.WrapY(c.y), c.wrappedY);
        EXPECT_EQ(FMap.LowerTile(c.x, c.y), c.valid ? 5001 : -1);
    }
}

// Replacement works on chip numbers, with one table for each layer, and leaves the stored tiles
// alone. Lower chips are numbered from 5000 and upper ones from 10000, so 5003 and 10003 are both
// chip 3 of their layer.
TEST_F(TQorgMapTest, SubstitutesChipsThroughChainedReplacements) {
    auto map = MakeMap(20, 15);
    map->LowerLayer.SetTile(0, 0, 5003);
    map->LowerLayer.SetTile(1, 0, 5005);
    map->LowerLayer.SetTile(2, 0, 4003); // autotiles and water are never substituted
    map->LowerLayer.SetTile(3, 0, 3);
    map->UpperLayer.SetTile(0, 0, 10003);
    map->UpperLayer.SetTile(1, 0, 10200); // past the table: left as it is
    Enter(*map);
    FMap.ReplaceTile(0, 3, 5);
    // Chip 3 already shows as 5, so replacing 5 by 9 takes it along: cells with 5003 and with 5005
    // both read 5009.
    FMap.ReplaceTile(0, 5, 9);
    FMap.ReplaceTile(1, 3, 144); // no such chip
    FMap.ReplaceTile(2, 3, 7);   // no such layer
    EXPECT_EQ(FMap.LowerTile(0, 0), 5009);
    EXPECT_EQ(FMap.LowerTile(1, 0), 5009);
    EXPECT_EQ(FMap.LowerTile(2, 0), 4003);
    EXPECT_EQ(FMap.LowerTile(3, 0), 3);
    EXPECT_EQ(FMap.LowerTile(4, 0), 5001);
    EXPECT_EQ(FMap.UpperTile(0, 0), 10003);
    EXPECT_EQ(FMap.UpperTile(1, 0), 10200);
    // A valid replacement in the upper table changes 10003 to 10000 and leaves the lower table's
    // answer as it was.
    FMap.ReplaceTile(1, 3, 0);
    EXPECT_EQ(FMap.UpperTile(0, 0), 10000);
    EXPECT_EQ(FMap.LowerTile(0, 0), 5009);
}

// Each direction tests one bit of a chip's flags: 0 down is 1, 1 left is 2, 2 right is 4 and 3 up
// is 8. Bit 16 marks a star tile, which passes the question on to the ground once its own edge is
// open. Direction 4 asks whether any edge is open.
TEST_F(TQorgMapTest, PassabilityAsksTheUpperTileFirstAndStarTilesDeferToTheGround) {
    Enter(*MakeMap(20, 15));
    // Flags 13 are 1 + 4 + 8, so the left edge is closed. With bit 32 on the ground the tile's
    // pattern, its number modulo 50, decides as well: 4020 and 5020 both have pattern 20 and pass,
    // while 4000 has pattern 0 and doesn't.
    const struct {
        const char* what;
        int lower, lowerFlags, upper, upperFlags, dir;
        bool passable;
    } cases[] = {
        {"open both", 5000, 15, 10001, 15, 0, true},
        {"non-star upper decides alone", 5000, 0, 10001, 15, 0, true},
        {"upper closes the edge", 5000, 15, 10001, 14, 0, false},
        {"upper open downward only, going up", 5000, 15, 10001, 1, 3, false},
        {"upper open downward only, going down", 5000, 15, 10001, 1, 0, true},
        {"star upper over open ground", 5000, 15, 10001, 31, 1, true},
        {"star upper over ground closed on the left", 5000, 13, 10001, 31, 1, false},
        {"star upper over ground open on the right", 5000, 4, 10001, 31, 2, true},
        {"wall top, pattern 20", 4020, 32, 10001, 31, 0, true},
        {"wall top, pattern 0", 4000, 32, 10001, 31, 0, false},
        {"wall top, pattern 46", 4046, 32, 10001, 31, 3, true},
        {"pattern 20 without the wall-top bit", 4020, 0, 10001, 31, 0, false},
        {"the rule reads any lower chip's pattern", 5020, 32, 10001, 31, 2, true},
        {"no single edge, upper closed", 5000, 15, 10001, 0, 4, false},
        {"no single edge, star upper without edges", 5000, 15, 10001, 16, 4, false},
        {"no single edge, non-star upper", 5000, 0, 10001, 1, 4, true},
        {"no single edge, star over closed ground", 5000, 0, 10001, 31, 4, false},
        {"no single edge, star over one open edge", 5000, 8, 10001, 31, 4, true},
        {"no single edge, star over a wall top", 4033, 32, 10001, 31, 4, true},
        {"no such direction", 5000, 15, 10001, 15, 5, false},
        {"negative direction", 5000, 15, 10001, 15, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags are emptied for each case so that nothing set for an earlier tile stays
        // behind. TileIndex turns a tile number into its place in the table.
        ChipSet().LowerPassability.fill(0);
        ChipSet().LowerPassability[static_cast<size_t>(TQorChipSetItem::TileIndex(c.lower))] =
            static_cast<uint8_t>(c.lowerFlags);
        ChipSet().UpperPassability[1] = static_cast<uint8_t>(c.upperFlags);
        // The cell is changed in the loaded map, so the cases need no new Setup.
        FUnit.LowerLayer.SetTile(1, 1, c.lower);
        FUnit.UpperLayer.SetTile(1, 1, c.upper);
        EXPECT_EQ(FMap.IsPassable(1, 1, 0, c.dir), c.passable);
    }
}

// The map loops across but not down. Wrapping must come before the range check, or column -1 would
// be refused; rows -1 and 15 have no tile, and even the question without a direction answers no.
TEST_F(TQorgMapTest, PassabilityOffTheMapAndAtLoopingEdges) {
    Enter(*MakeMap(20, 15, 2));
    EXPECT_TRUE(FMap.IsPassable(-1, 0, 0, 0));  // wraps across
    EXPECT_FALSE(FMap.IsPassable(0, -1, 0, 0)); // no tile above the map
    EXPECT_FALSE(FMap.IsPassable(0, 15, 0, 4));
}

// An event drawn as a chip below the characters takes the place of the upper tile in the
// passability rule. Each case after the first differs from the closed blocker in one respect, so
// each condition is shown to matter by itself.
TEST_F(TQorgMapTest, TileGraphicEventsBelowTheCharactersActAsTheUpperTile) {
    Enter(*MakeMap(20, 15));                 // star upper chip 0 over open ground
    // Chips 5 and 6 are the two kinds an event can show here: 5 has no open edge, and 6 is open on
    // each side but lets the ground decide.
    ChipSet().UpperPassability[5] = 0;       // a closed tile
    ChipSet().UpperPassability[6] = 16 | 15; // a star tile
    const TMapEventInfo blocker{
        .Id = 3, .X = 2, .Y = 2, .BelowCharacters = true, .TileGraphic = true, .TileIndex = 5};
    const struct {
        const char* what;
        TMapEventInfo event;
        int32_t exceptId;
        bool passable;
    } cases[] = {
        {"a closed tile", blocker, 0, false},
        {"the event itself moving", blocker, 3, true},
        {"a star tile event",
         {.Id = 3, .X = 2, .Y = 2, .BelowCharacters = true, .TileGraphic = true, .TileIndex = 6},
         0,
         true},
        {"through",
         {.Id = 3,
          .X = 2,
          .Y = 2,
          .Through = true,
          .BelowCharacters = true,
          .TileGraphic = true,
          .TileIndex = 5},
         0,
         true},
        {"at the characters' level",
         {.Id = 3, .X = 2, .Y = 2, .TileGraphic = true, .TileIndex = 5},
         0,
         true},
        {"a character graphic",
         {.Id = 3, .X = 2, .Y = 2, .BelowCharacters = true, .TileIndex = 5},
         0,
         true},
        {"elsewhere",
         {.Id = 3, .X = 2, .Y = 3, .BelowCharacters = true, .TileGraphic = true, .TileIndex = 5},
         0,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the list that Setup rebuilt from the map, which had no events.
        FEvents.Events = {c.event};
        EXPECT_EQ(FMap.IsPassable(2, 2, c.exceptId, 0), c.passable);
    }
    // The last matching event in the list wins.
    FEvents.Events = {
        blocker,
        {.Id = 8, .X = 2, .Y = 2, .BelowCharacters = true, .TileGraphic = true, .TileIndex = 6}};
    // The answer is a tile number, 10000 plus the event's tile index. Leaving out event 8 uncovers
    // event 3 and its chip 5.
    EXPECT_EQ(FMap.TileEventAt(2, 2, 0), 10006);
    EXPECT_EQ(FMap.TileEventAt(2, 2, 8), 10005);
    // The star tile of event 8 hides the closed one beneath it, and the open ground then lets the
    // party through.
    EXPECT_TRUE(FMap.IsPassable(2, 2, 0, 0));
}

// When events share a tile the later entry in the list is returned, and 0 means that none stands
// there. Event 7 gives no Y, so it stands in row 0.
TEST_F(TQorgMapTest, FindsTheLastEventStandingOnATile) {
    Enter(*MakeMap(20, 15));
    FEvents.Events = {{.Id = 3, .X = 2, .Y = 2}, {.Id = 5, .X = 2, .Y = 2}, {.Id = 7, .X = 4}};
    EXPECT_EQ(FMap.EventIdAt(2, 2), 5);
    EXPECT_EQ(FMap.EventIdAt(4, 0), 7);
    EXPECT_EQ(FMap.EventIdAt(0, 0), 0);
}

TEST_F(TQorgMapTest, EncounterStepsComeFromTheMapTreeUnlessAnEventSetThem) {
    Enter(*MakeMap(20, 15));
    EXPECT_EQ(FMap.EncounterSteps(), 25);
    // Zero is a value an event can set, so it must not be taken for "not set" and fall back to the
    // tree's 25.
    FMap.SetEncounterSteps(0);
    EXPECT_EQ(FMap.EncounterSteps(), 0);
}

// The drawing tests use a chipset with a few plain chips, all named by their index.
class TQorgMapDrawTest : public TQorgMapTest {
protected:
    // Palette indices, each with a colour of its own. Index 0 is left out because it is the one
    // that shows as a hole.
    static constexpr int kSolid = 10, kHoled = 11, kUpperStar = 21, kUpperPlain = 22;
    static constexpr int kSky = 50;

    TQorgMapDrawTest() {
        TVantorSheet sheet;
        sheet.SetSize(480, 256);
        SetCodePalette(sheet);
        // Chips are 16 pixels square on the sheet, and these places are what the tile numbers
        // 5000, 5001, 10001 and 10002 draw from.
        sheet.FillRect(TRect::Bounds(192, 0, 16, 16), kSolid);        // lower chip 0
        sheet.FillRect(TRect::Bounds(208, 0, 16, 16), kHoled);        // lower chip 1 ...
        sheet.Row(0)[208] = 0;                                        // ... with one hole
        sheet.FillRect(TRect::Bounds(304, 128, 16, 16), kUpperStar);  // upper chip 1
        sheet.FillRect(TRect::Bounds(320, 128, 16, 16), kUpperPlain); // upper chip 2
        // The name matches the one given to LoadFromSheet, and no such picture is written to the
        // folder: the sheet made here has to stay loaded when Enter runs Setup.
        ChipSet().FileName = "plain";
        FGraphic.LoadFromSheet(sheet, "plain");

        WritePanorama("Sky", 32, 32);
        // Pixels that the map leaves alone keep this colour, so a test can tell "not drawn" from
        // "drawn".
        FBoard.FillRect565(TRect::Bounds(0, 0, 320, 240), kCleared);
    }

    // A panorama picture of one colour, kSky.
    void WritePanorama(const std::string& name, int w, int h) {
        // The same colours as SetCodePalette, here as the red, green and blue bytes of a PNG
        // palette, so sky pixels can also be compared with CodeColour.
        pictures::TBytes palette;
        for (int i = 0; i < 256; ++i) {
            palette.insert(palette.end(), {static_cast<uint8_t>((i & 31) << 3),
                                           static_cast<uint8_t>((i >> 5) << 2), 0});
        }
        const std::vector<uint8_t> pixels(static_cast<size_t>(w * h), kSky);
        // Bit depth 8 with colour type 3 is a PNG whose pixels are palette indices, one byte each.
        const auto png = pictures::MakePng(pictures::IhdrData(w, h, 8, 3), palette,
                                           pictures::PlainRows(pixels, static_cast<size_t>(w)));
        FDir.Write("Panorama/" + name + ".png", std::string(png.begin(), png.end()));
    }

    // The default lower tile is the holed chip, so the sky shows at one pixel of each cell, its
    // top left corner.
    static std::unique_ptr<TQorMap> SkyMap(int w, int h, uint8_t scrollType = 0) {
        auto map = MakeMap(w, h, scrollType);
        map->PanoramaEnabled = true;
        map->PanoramaName = "Sky";
        return map;
    }

    uint16_t At(int x, int y) const { return FBoard.Row(y)[x]; }

    TVantorBoard FBoard{320, 240};
};

TEST_F(TQorgMapDrawTest, DrawsStarTilesAfterTheCharactersAndThePanoramaOnlyWhereItShows) {
    // Lower chip 0 has entry 18 in the passability table. The star bit on a ground chip moves it
    // to the pass after the characters, as it does for upper chips.
    ChipSet().LowerPassability[18] = 15 | 16; // lower chip 0: a star tile
    ChipSet().UpperPassability[1] = 15 | 16;
    ChipSet().UpperPassability[2] = 15;
    auto map = SkyMap(10, 15); // narrower than the screen
    map->LowerLayer.SetTile(1, 0, 5000);
    map->UpperLayer.SetTile(2, 0, 10001);
    map->UpperLayer.SetTile(3, 0, 10002);
    Enter(*map);

    // Cells are 16 pixels wide, so x 20 lies in column 1, 37 in column 2 and 53 in column 3. The
    // map ends at pixel 160, which puts 165 outside it.
    FMap.DrawBelowCharacters(FBoard, 0, 0, {});
    EXPECT_EQ(At(0, 0), CodeColour(kSky)); // through the hole of a holed chip
    EXPECT_EQ(At(5, 5), CodeColour(kHoled));
    EXPECT_EQ(At(20, 5), kCleared);           // solid star chip: no panorama, not yet drawn
    EXPECT_EQ(At(37, 5), CodeColour(kHoled)); // the star upper tile waits
    EXPECT_EQ(At(53, 5), CodeColour(kUpperPlain));
    EXPECT_EQ(At(165, 5), kCleared); // off the map: nothing at all

    // Stands for a character over columns 2 and 3, painted between the passes: the star tile must
    // then cover it and the plain upper tile must not.
    FBoard.FillRect565(TRect::Bounds(32, 0, 32, 16), kCharacter);
    FMap.DrawAboveCharacters(FBoard);
    EXPECT_EQ(At(20, 5), CodeColour(kSolid));
    EXPECT_EQ(At(37, 5), CodeColour(kUpperStar)); // over the character
    EXPECT_EQ(At(53, 5), kCharacter);             // the character over the plain upper tile
    EXPECT_EQ(At(165, 5), kCleared);
}

TEST_F(TQorgMapDrawTest, DrawsLoopingMapsAcrossTheirEdgesAndWithTheShake) {
    auto map = SkyMap(10, 15, 2);
    map->LowerLayer.SetTile(0, 0, 5000);
    Enter(*map);
    // The map is 160 pixels wide and repeats across the screen. With the view at column 9, column
    // 0 starts at pixel 16, so x 21 is inside it. A shake of -3 puts column 0 at pixels -3 to 12
    // and the hole of column 1 at 13.
    const struct {
        int scrollX, shakeX;
        int x;
        uint16_t colour;
    } cases[] = {
        {0, 0, 165, CodeColour(kSolid)}, // map column 0 again, after column 9
        {0, 0, 5, CodeColour(kSolid)},     {9 * 256, 0, 21, CodeColour(kSolid)},
        {0, 2, 2 + 5, CodeColour(kSolid)}, // the shake moves the map right by 2 pixels
        {0, 2, 1, CodeColour(kHoled)},     // and column 9 shows at the left
        {0, -3, 12, CodeColour(kSolid)},   // the shake moves it left by 3
        {0, -3, 13, CodeColour(kSky)},     // the hole of column 1 at its new place
        {0, -3, 14, CodeColour(kHoled)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scroll " << c.scrollX << ", shake " << c.shakeX << ", x " << c.x);
        FMap.SetScrollX(c.scrollX);
        FBoard.FillRect565(TRect::Bounds(0, 0, 320, 240), kCleared);
        FMap.DrawBelowCharacters(FBoard, c.shakeX, 0, {});
        // Both passes are drawn, so the colours checked don't depend on which of them draws a
        // chip. The row read is 0, the one with the holes.
        FMap.DrawAboveCharacters(FBoard);
        EXPECT_EQ(At(c.x, 0), c.colour);
    }
}

TEST_F(TQorgMapDrawTest, ThePanoramaFollowsTheViewAndAnEventsChoice) {
    WritePanorama("Wide", 400, 300);
    auto map = MakeMap(40, 30);
    map->PanoramaEnabled = true;
    map->PanoramaName = "Wide";
    Enter(*map, 30, 20); // the view stops at 5120 across, 3328 down
    // Without parallax the picture's spare 80 x 60 pixels are spread over the map's range.
    EXPECT_EQ(FPanorama.OffsetX(), 80 * 5120 * 2 / 320);
    EXPECT_EQ(FPanorama.OffsetY(), 60 * 3328 * 2 / 240);
    FMap.ScrollLeft(256);
    EXPECT_EQ(FPanorama.OffsetX(), 80 * 4864 * 2 / 320);

    // The event's follow setting is given before its panorama is named, so it is in place when
    // SetPanorama puts the choice in force. Only the horizontal setting is changed, which is why
    // the vertical offset stays fitted.
    FMap.SetPanoramaHScroll(true);
    FMap.SetPanorama("Wide");
    EXPECT_TRUE(FMap.UsePanorama());
    EXPECT_EQ(FMap.PanoramaName(), "Wide");
    EXPECT_EQ(FPanorama.OffsetX(), 4864);                // with parallax: the view's own position
    EXPECT_EQ(FPanorama.OffsetY(), 60 * 3328 * 2 / 240); // still fitted
}

// The field's view below the characters is copied from the last frame when nothing it shows
// changed; after each change here it must still be what a fresh drawing gives.
TEST_F(TQorgMapDrawTest, AnUnchangedViewIsTheFreshDrawingAfterEveryChange) {
    // Source pixels of many colours, so any other piece shows, and index 0 in every fifth one
    // in a colour of its own, so the colour key shows too.
    TVantorSheet noise;
    noise.SetSize(480, 256);
    SetCodePalette(noise);
    noise.SetPaletteEntry(0, 0, 0, 255);
    noise.RebuildColors();
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 480; ++x) {
            // The modulo keeps the other pixels between 1 and 250, so index 0 appears just in the
            // diagonal lines meant for the colour key.
            noise.Row(y)[x] =
                (x + y) % 5 == 0 ? 0 : static_cast<uint8_t>((x * 7 + y * 13) % 250 + 1);
        }
    }
    noise.FillRect(TRect::Bounds(288, 128, 16, 16), 0); // upper chip 0 shows nothing
    FGraphic.LoadFromSheet(noise, "noise");
    ChipSet().FileName = "noise";
    auto map = MakeMap(40, 30, 0, 5003, 10000);
    // The party's place leaves the view at the top left corner, so rows 3, 5, 7 and 9 are on the
    // screen. Each holds another kind of tile, so that a kind whose change went unnoticed would
    // show as an old picture.
    for (int x = 0; x < 40; ++x) {
        map->UpperLayer.SetTile(x, 9, 10004);
        map->LowerLayer.SetTile(x, 3, 3000 + 50 * (x % 3));           // animated tiles
        map->LowerLayer.SetTile(x, 5, (x % 3) * 1000 + x % 50);       // water with its edges
        map->LowerLayer.SetTile(x, 7, 4000 + 50 * (x % 12) + x % 47); // autotiles
    }
    Enter(*map, 5, 4);
    TMapTone tone;
    int shake = 0;
    TVantorBoard fresh{320, 240};
    // The changes add up: each step starts from the state the earlier ones left, and the first two
    // check a full drawing and then a repeated one. The lambdas change the test's own tone, shake
    // and sheet by reference.
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"first frame", [] {}},
        {"nothing changed", [] {}},
        {"a frame that moves nothing", [&] { ++FSystem.FrameCount; }},
        {"the animated tiles' next frame", [&] { FSystem.FrameCount += 6; }},
        {"the water's next frame", [&] { FSystem.FrameCount += 24; }},
        {"a pixel of scrolling", [&] { FMap.SetScrollX(FMap.ScrollX() + 16); }},
        {"a shake", [&] { shake = 3; }},
        {"the view standing still", [] {}},
        {"the tone", [&] { tone.Red = 60; }},
        {"the brightness", [&] { FBoard.SetBrightness(40); }},
        {"a replaced chip", [&] { FMap.ReplaceTile(0, 3, 9); }},
        {"a changed cell", [&] { FUnit.LowerLayer.SetTile(6, 6, 5001); }},
        {"another picture",
         [&] {
             noise.FillRect(TRect::Bounds(0, 0, 480, 128), 77);
             FGraphic.LoadFromSheet(noise, "half");
         }},
        {"the chipset's opacity", [&] { FGraphic.SetOpacityLevel(3); }},
        {"no colour key", [&] { FGraphic.SetTransparent(false); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // FBoard keeps its content between steps, as the screen does between frames, so pixels
        // that should have been redrawn would still be there from the step before.
        FMap.DrawViewBelowCharacters(FBoard, shake, 0, tone);
        fresh.SetBrightness(FBoard.Brightness());
        // DrawBelowCharacters leaves pixels off the map untouched, so the board must be emptied
        // first. This matters with the shake: one pixel of scrolling and a shake of 3 bare two
        // columns at the left edge.
        fresh.Clear();
        FMap.DrawBelowCharacters(fresh, shake, 0, tone);
        // Stops at the first difference, since the later steps build on this one.
        ASSERT_TRUE(
            std::equal(FBoard.Pixels().begin(), FBoard.Pixels().end(), fresh.Pixels().begin()));
    }
}

// Each override is given a value that differs from the default, so a field lost on the way through
// the record shows up as the map's own value.
TEST_F(TQorgMapTest, SavedFieldsComeBackWithTheOverridesInForce) {
    Enter(*MakeMap(40, 30));
    FMap.SetScrollX(1234);
    FMap.SetScrollY(567);
    FMap.SetEncounterSteps(9);
    FMap.SetChipSetId(2);
    FMap.ReplaceTile(0, 4, 8);
    FMap.ReplaceTile(1, 2, 3);
    FMap.SetPanoramaVSpeed(-2);
    FEvents.Saved.FindOrAdd(6).X = 11;
    TCatalogWriter writer;
    FMap.SaveToStream(writer);

    // Loading a game enters the saved map first, then reads the record.
    Enter(*MakeMap(40, 30));
    // Emptied so that event 6 can come back only from the record.
    FEvents.Saved.Clear();
    TCatalogReader reader(writer.Bytes(), "save");
    FMap.LoadFromStream(reader);
    EXPECT_EQ(FMap.ScrollX(), 1234);
    EXPECT_EQ(FMap.ScrollY(), 567);
    EXPECT_EQ(FMap.EncounterSteps(), 9);
    EXPECT_EQ(FMap.ChipSetId(), 2);
    EXPECT_EQ(FMap.ChipSet(), &ChipSet(2));
    // Reading the id is not enough: loading must also hand the saved chipset to the picture, since
    // Enter had just put chipset 1 there.
    EXPECT_EQ(FGraphic.ChipSet(), &ChipSet(2));
    EXPECT_EQ(FMap.LowerMap(4), 8);
    EXPECT_EQ(FMap.LowerMap(5), 5);
    EXPECT_EQ(FMap.UpperMap(2), 3);
    EXPECT_EQ(FMap.PanoramaVSpeed(), 0); // no panorama name: the map's own settings
    ASSERT_NE(FEvents.Saved.Find(6), nullptr);
    EXPECT_EQ(FEvents.Saved.Find(6)->X, 11);

    // A record without the tables keeps them identity; encounters default to the tree's.
    TCatalogWriter empty;
    // A single zero byte ends the record before its first field. The overrides of the previous
    // load are still in force here, so reading must first return them to their defaults.
    empty.WriteByte(0);
    TCatalogReader emptyReader(empty.Bytes(), "save");
    FMap.LoadFromStream(emptyReader);
    EXPECT_EQ(FMap.LowerMap(4), 4);
    EXPECT_EQ(FMap.EncounterSteps(), 25);
    EXPECT_EQ(FMap.ChipSetId(), 1);
    EXPECT_EQ(FMap.ChipSet(), &ChipSet(1));
}

} // namespace
