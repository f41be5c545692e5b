// orv-data check on built games: one broken reference of each kind, and the bundled demo.
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "support/GameFolder.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#ifdef ORV_DATA_TOOL

namespace {

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" occurs twice in "aaa". The tests compare the exact count, so a finding that is printed
// twice makes them fail.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TQorEventScriptLine Line(int32_t code, std::vector<int32_t> params, std::string text = {}) {
    TQorEventScriptLine line;
    line.Code = code;
    line.Text = std::move(text);
    line.Params = std::move(params);
    return line;
}

} // namespace

// The test breaks references in the database, the map tree and the maps of a minimal game, then
// runs the tool on that folder as a separate process. A change made in memory reaches the tool
// only through the matching SaveToFile, so the saves must come before RunProgram.
TEST(OrvDataCheck, ReportsEachBrokenReferenceOnceWithItsPlace) {
    TTempDir dir;
    const std::string game = WriteMinimalGame(dir, "game") + "/";
    TQorDataBase base;
    base.LoadFromFile(game + kDataBaseFileName);
    base.Players().ItemById(1).CharSetName = "Nobody";
    base.Skills().ItemById(1).AnimationId = 9;
    TQorItemItem& sword = base.Items().ItemById(1);
    sword.ItemType = 1; // a weapon: its attack plays an animation
    sword.AnimationId = 7;
    TQorAnimationItem& animation = base.Animations().ItemById(1);
    TQorAnimationTimingItem& timing = animation.Timings.FindOrAdd(1);
    timing.Frame = 3;
    timing.Sound.Name = "Clang";
    animation.MarkChanged();
    TQorGroundItem& terrain = base.Grounds().ItemById(1);
    terrain.BackgroundType = 1; // frame layers: the backdrop is not used
    // No row of the expected table mentions this name. A check that looked it up in spite of the
    // background type would add an output line and fail the total count below.
    terrain.BackdropName = "Unused";
    terrain.FrontFrameName = "Mist";
    // Pose counts from 0 and the message from 1, so this is reported as pose 1.
    base.Animations2().ItemById(1).Pose(0).FileName = "Hero";
    base.SaveToFile(game + kDataBaseFileName);

    TQorMapTree tree;
    tree.LoadFromFile(game + kMapTreeFileName);
    tree.FindOrAdd(2).ParentId = 0; // a damaged map file
    tree.FindOrAdd(3).ParentId = 0; // no map file at all
    tree.TreeOrder = {0, 1, 2, 3};
    tree.SaveToFile(game + kMapTreeFileName);
    // 0x0a is the length of the ten-letter signature, and a single byte follows it. The data stops
    // there, which leads to the read error expected below.
    dir.Write("game/Map0002.lmu", "\x0a"
                                  "QorMapUnit\x05");

    TQorMap map(1);
    map.LoadFromFile(game + TQorMap::MapFileName(1));
    TQorEventItem& event = map.Events.FindOrAdd(1);
    TQorEventPageItem& page = event.Pages.FindOrAdd(1);
    // With the script emptied first, the nth Add below is the "line n" of the expected texts.
    page.Script.Clear();
    page.Script.Add(Line(10810, {9, 1, 1}));                 // transfer to a map that is not there
    page.Script.Add(Line(10810, {1, 30, 2}));                // to a cell outside the 20 x 15 map
    page.Script.Add(Line(10210, {0, 5, 0, 0}));              // switch 5 of 1
    page.Script.Add(Line(11510, {0, 100, 100, 50}, "Gone")); // music that no folder holds
    page.Script.Add(Line(1005, {4}));                        // common event 4 of 1
    page.Script.Add(Line(10220, {0, 1, 0, 0, 0, 7}));        // a valid line: nothing to report
    page.Script.Add(Line(0, {}));
    map.SaveToFile(game + TQorMap::MapFileName(1));

    // The rows hold only the start of some output lines, so they are looked up as substrings.
    // Their number is also the expected number of findings: whoever adds a broken reference above
    // must add a row here.
    const struct {
        const char* line;
    } expected[] = {
        {"ORV_RT.ldb: actor 1: CharSet/Nobody exists neither in the game nor in the runtime "
         "package"},
        {"ORV_RT.ldb: skill 1: battle animation 9 is beyond the database's 1"},
        {"ORV_RT.ldb: item 1: battle animation 7 is beyond the database's 1"},
        {"ORV_RT.ldb: battle animation 1, frame 3: Sound/Clang exists neither"},
        {"ORV_RT.ldb: terrain 1: Frame/Mist exists neither"},
        {"ORV_RT.ldb: battler animation 1, pose 1: BattleCharSet/Hero exists neither"},
        {"ORV_RT.lmt: map tree entry 3 (): Map0003.lmu does not exist"},
        {"Map0002.lmu: file: "},
        {"Map0001.lmu: map 1, event 1, page 1, line 1: map 9 does not exist"},
        {"Map0001.lmu: map 1, event 1, page 1, line 2: cell (30, 2) is outside map 1 (20 x 15)"},
        {"Map0001.lmu: map 1, event 1, page 1, line 3: switch 5 is beyond the database's 1"},
        {"Map0001.lmu: map 1, event 1, page 1, line 4: Music/Gone exists neither"},
        {"Map0001.lmu: map 1, event 1, page 1, line 5: common event 4 is beyond the database's 1"},
    };
    const TProgramResult result = RunProgram(ORV_DATA_TOOL, {"check", game});
    EXPECT_EQ(result.ExitCode, 1) << result.Output;
    for (const auto& e : expected) {
        SCOPED_TRACE(e.line);
        EXPECT_EQ(Occurrences(result.Output, e.line), 1u) << result.Output;
    }
    EXPECT_NE(result.Output.find("read error at byte"), std::string::npos) << result.Output;
    // The loop shows that each of the thirteen texts appears once; thirteen line ends then leave
    // no room for a further finding, such as one for the valid script line.
    EXPECT_EQ(Occurrences(result.Output, "\n"), std::size(expected)) << result.Output;

    const TProgramResult json = RunProgram(ORV_DATA_TOOL, {"check", "--json", game});
    EXPECT_EQ(json.ExitCode, 1);
    const auto findings = nlohmann::json::parse(json.Output);
    // Stops the test on a wrong size, because the indexing below needs at least eight findings.
    ASSERT_EQ(findings.size(), std::size(expected));
    // The tool's order differs from the table's, which has Map0002.lmu at index 7. Six database
    // findings and one map tree finding make seven, so index 7 is the first one of Map0001.lmu.
    EXPECT_EQ(findings[7]["file"], "Map0001.lmu");
    EXPECT_EQ(findings[7]["place"], "map 1, event 1, page 1, line 1");
    EXPECT_EQ(findings[7]["problem"], "map 9 does not exist");
}

TEST(OrvDataCheck, UsageAndFolderErrors) {
    TTempDir dir;
    const struct {
        std::vector<std::string> args;
        int code;
        const char* says;
    } cases[] = {
        {{"check"}, 2, "usage: orv-data"},
        {{"check", "a", "b"}, 2, "usage: orv-data"},
        {{"check", "--frobnicate", "a"}, 2, "usage: orv-data"},
        {{"check", dir.Str() + "missing"}, 1, "does not exist"},
        // A folder without data files: each is reported, and nothing else is tried.
        {{"check", dir.Str()}, 1, "ORV_RT.lmt: file: Cannot open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const TProgramResult result = RunProgram(ORV_DATA_TOOL, c.args);
        // Exit code 1 stands for a missing folder as well as for one without data files; only the
        // text tells these cases apart.
        EXPECT_EQ(result.ExitCode, c.code) << result.Output;
        EXPECT_NE(result.Output.find(c.says), std::string::npos) << result.Output;
    }
}

#ifdef ORV_DEMO_GAME
TEST(OrvDataCheck, TheDemoIsClean) {
    // The demo is built separately, so its absence skips the test instead of failing it. The
    // database file serves as the sign that it was built.
    if (!std::filesystem::exists(std::string(ORV_DEMO_GAME) + "/ORV_RT.ldb")) {
        GTEST_SKIP() << "the demo game is not built";
    }
    const TProgramResult result = RunProgram(ORV_DATA_TOOL, {"check", ORV_DEMO_GAME});
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    EXPECT_EQ(result.Output, "");
}
#endif

#endif
