/*
 * Runs short event scripts through a command rig and checks what each command leaves in variables,
 * switches, party, actors, events and the message window. GameSetup() supplies the small database
 * and map that the expected numbers rest on, and Set(), Var(), Branch() and MessageWithChoices()
 * assemble script lines. A typical test puts values in place, calls Run() and reads the state;
 * tables of cases repeat this with other parameters. Commands that wait for the player need more
 * steps: TypeOut() lets the page finish, then a key is tapped and further frames run before the
 * outcome is checked.
 */
#include "game/DataCommands.h"

#include "base/Helpers.h"
#include "data/Catalog.h"
#include "game/CommandRig.h"
#include "game/EventCommands.h"
#include "game/LGD_Event.h"
#include "game/LGD_Party.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_System.h"
#include "ui/MessageWindow.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using commandrig::Line;
using commandrig::TCommandRig;
using commandrig::TRigSetup;

// Lines that only close a block (not commands), and the codes this unit registers.
namespace Code {
using namespace DataCode;
constexpr int32_t kBranchEnd = 22011;
constexpr int32_t kChoicesEnd = 20141;
constexpr int32_t kBattleCommands = DataCode::kChangeBattleCommands;
constexpr int32_t kParty = DataCode::kPartyMembers;
} // namespace Code

// Actor ids run from 1 to this count, so tests use kActors + 1 as an id the database doesn't hold.
constexpr int kActors = 3;
constexpr int32_t kMaxHp = 100;

// The table holds one run of kParamLevels values per parameter, with level 1 at offset 0:
// parameter 1 at level 3 is at kParamLevels + 2. Giving every level the same value keeps a level
// change from altering the stats that tests compare with.
void FlatCurve(TQorPlayerItem& actor, int param, uint16_t value) {
    for (int level = 1; level <= kParamLevels; ++level) {
        actor.Parameters[static_cast<size_t>(param * kParamLevels + level - 1)] = value;
    }
}

// Three actors of 100 HP, 50 SP and 10 in every stat, actor 1 alone in the party; ten items
// (1 a weapon, 2 a shield, 3 a two-handed weapon), three states, five skills, two classes.
// Map 1 has event 1 at (2, 2) standing still on an action-button page.
TRigSetup GameSetup(std::function<void(TQorDataBase&)> more = {}) {
    TRigSetup setup;
    // more is captured by value because the stored function is called after this one has returned.
    setup.DataBase = [more](TQorDataBase& db) {
        db.Players().Fill(kActors);
        db.Items().Fill(10);
        db.Items().ItemById(1).ItemType = 1;
        db.Items().ItemById(2).ItemType = 2;
        db.Items().ItemById(3).ItemType = 1;
        db.Items().ItemById(3).TwoHanded = 1;
        db.Statuses().Fill(3);
        db.Skills().Fill(5);
        db.Jobs().Fill(2);
        db.System().PartyCount = 1;
        db.System().PartyActors = {1};
        for (int id = 1; id <= kActors; ++id) {
            TQorPlayerItem& actor = db.Players().ItemById(id);
            actor.Name = "Actor" + std::to_string(id);
            FlatCurve(actor, 0, kMaxHp);
            FlatCurve(actor, 1, 50);
            for (int param = 2; param < 6; ++param) {
                FlatCurve(actor, param, 10);
            }
        }
        // Runs last, so a test can override what was set above.
        if (more) {
            more(db);
        }
    };
    setup.Map = [](TQorMap& map, int mapId) {
        if (mapId == 1) {
            TQorEventItem& event = map.Events.FindOrAdd(1);
            event.X = 2;
            event.Y = 2;
            event.Pages.ItemById(1).Script = commandrig::Script({});
        }
    };
    return setup;
}

// Variable operation: target (p0, p1, p2), operator p3, operand (p4, p5, p6).
TQorEventScriptLine Var(int32_t first, int32_t op, int32_t source, int32_t a, int32_t b = 0,
                        int indent = 0) {
    // p0 is 0 here, so p1 alone names the target. For example, Var(2, 1, 0, 1) adds the constant 1
    // to variable 2, and Var(2, 0, 1, 1) copies variable 1 into variable 2. The indent matters
    // when the line sits in the body of a branch or loop.
    return Line(Code::kVariables, {0, first, 0, op, source, a, b}, {}, indent);
}

TQorEventScriptLine Set(int32_t variable, int32_t value, int indent = 0) {
    return Var(variable, 0, 0, value, 0, indent);
}

// Runs frames until the message window has typed its page (it is then waiting for a key).
void TypeOut(TCommandRig& rig) {
    const TQorMessageWindow& window = rig.World().MessageWindow;
    // The limit of 120 frames turns a window that never gets ready into a failed assertion instead
    // of an endless loop.
    for (int i = 0; i < 120 && !(window.IsReady() && window.TypingDone()); ++i) {
        rig.Frames(1);
    }
    // A failed ASSERT returns from this helper only, so the calling test would carry on with its
    // next statement.
    ASSERT_TRUE(window.IsReady() && window.TypingDone());
    rig.Frames(2);
}

// Results are held between -9999999 and 9999999. 2000000000 squared is 4 x 10^18, which still fits
// in 64 bits and is then cut to the top limit; INT_MIN / -1 gives 2147483648, which a 32-bit int
// can't hold, and ends at the same limit. Dividing 7 by 0 leaves 7, while the remainder is 0, just
// as 7 % 1 is.
TEST(DataCommands, VariableOperationsComputeInSixtyFourBitsAndClamp) {
    TCommandRig rig(GameSetup());
    TQorgSystem& system = rig.System();
    // Each row sets the variables in before, runs one operation and checks those in after. p0
    // chooses the target: 0 one variable, 1 the range p1 to p2, 2 the variable whose number is
    // held in variable p1. p3 is the operator, from 0 (set) to 5 (remainder), and p4 the source of
    // the operand.
    const struct {
        const char* name;
        std::vector<std::pair<int, int32_t>> before;
        std::vector<int32_t> params;
        // Neighbours are listed too where a range is written, so 3..5 also shows 2 and 6
        // untouched. A range from -3 to 2 reaches only variables 1 and 2, and 5..3 reaches none.
        std::vector<std::pair<int, int32_t>> after;
    } cases[] = {
        {"set", {}, {0, 1, 0, 0, 0, 42}, {{1, 42}}},
        {"add", {{1, 5}}, {0, 1, 0, 1, 0, 3}, {{1, 8}}},
        {"subtract", {{1, 5}}, {0, 1, 0, 2, 0, 3}, {{1, 2}}},
        {"multiply", {{1, 5}}, {0, 1, 0, 3, 0, 3}, {{1, 15}}},
        {"divide truncates toward 0", {{1, -7}}, {0, 1, 0, 4, 0, 2}, {{1, -3}}},
        {"remainder takes the dividend's sign", {{1, -7}}, {0, 1, 0, 5, 0, 3}, {{1, -1}}},
        {"divide by 0 divides by 1", {{1, 7}}, {0, 1, 0, 4, 0, 0}, {{1, 7}}},
        {"remainder by 0 is 0", {{1, 7}}, {0, 1, 0, 5, 0, 0}, {{1, 0}}},
        {"add past the top", {{1, 9999999}}, {0, 1, 0, 1, 0, 1}, {{1, 9999999}}},
        {"multiply past the bottom", {{1, -9999999}}, {0, 1, 0, 3, 0, 2}, {{1, -9999999}}},
        {"no 32-bit wrap", {{1, 2000000000}, {2, 2000000000}}, {0, 1, 0, 3, 1, 2}, {{1, 9999999}}},
        {"INT_MIN / -1", {{1, INT32_MIN}, {2, -1}}, {0, 1, 0, 4, 1, 2}, {{1, 9999999}}},
        {"a stored value out of range is clamped",
         {{1, 50000000}},
         {0, 1, 0, 1, 0, 0},
         {{1, 9999999}}},
        {"unknown operator", {{1, 5}}, {0, 1, 0, 6, 0, 3}, {{1, 5}}},
        {"operand variable", {{2, 17}}, {0, 1, 0, 0, 1, 2}, {{1, 17}}},
        {"operand indirect", {{2, 17}, {3, 2}}, {0, 1, 0, 0, 2, 3}, {{1, 17}}},
        {"operand variable 0 reads 0", {{1, 5}}, {0, 1, 0, 0, 1, 0}, {{1, 0}}},
        {"random of one value", {}, {0, 1, 0, 0, 3, 6, 6}, {{1, 6}}},
        {"items held", {}, {0, 1, 0, 0, 4, 5, 0}, {{1, 7}}},
        {"items equipped", {}, {0, 1, 0, 0, 4, 1, 1}, {{1, 1}}},
        {"items: other kind", {}, {0, 1, 0, 0, 4, 5, 2}, {{1, 0}}},
        {"actor level", {}, {0, 1, 0, 0, 5, 1, 0}, {{1, 1}}},
        {"actor max HP", {}, {0, 1, 0, 0, 5, 1, 4}, {{1, kMaxHp}}},
        {"actor weapon", {}, {0, 1, 0, 0, 5, 1, 10}, {{1, 1}}},
        {"actor: other kind", {}, {0, 1, 0, 0, 5, 1, 15}, {{1, 0}}},
        {"party map", {}, {0, 1, 0, 0, 6, kCharacterParty, 0}, {{1, 1}}},
        {"party x", {}, {0, 1, 0, 0, 6, kCharacterParty, 1}, {{1, 5}}},
        {"party facing down", {}, {0, 1, 0, 0, 6, kCharacterParty, 3}, {{1, 2}}},
        {"event y", {}, {0, 1, 0, 0, 6, 1, 2}, {{1, 2}}},
        {"gold", {}, {0, 1, 0, 0, 7, 0}, {{1, 300}}},
        {"members", {}, {0, 1, 0, 0, 7, 2}, {{1, 1}}},
        {"timer 1", {}, {0, 1, 0, 0, 7, 1}, {{1, 90}}},
        {"music position without audio", {{1, 5}}, {0, 1, 0, 0, 7, 8}, {{1, 0}}},
        {"enemy outside a battle", {{1, 5}}, {0, 1, 0, 0, 8, 1, 0}, {{1, 0}}},
        {"range", {}, {1, 3, 5, 0, 0, 9}, {{2, 0}, {3, 9}, {4, 9}, {5, 9}, {6, 0}}},
        {"range 5..3 changes nothing", {}, {1, 5, 3, 0, 0, 9}, {{3, 0}, {4, 0}, {5, 0}}},
        {"range from below 1", {}, {1, -3, 2, 0, 0, 9}, {{1, 9}, {2, 9}, {3, 0}}},
        {"variable 0", {}, {0, 0, 0, 0, 0, 9}, {{1, 0}}},
        {"by a variable's number", {{7, 4}}, {2, 7, 0, 0, 0, 9}, {{4, 9}, {7, 4}}},
        {"by a variable holding -1", {{7, -1}}, {2, 7, 0, 0, 0, 9}, {{7, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game clears what the row before left. The amounts that follow are those the
        // operand rows expect: 7 of item 5, one item 1 worn by actor 1, 300 gold and 90 seconds on
        // timer 1.
        rig.NewGame();
        rig.World().PartyInfo.AddItem(5, 7);
        rig.World().PartyInfo.AddItem(1, 1);
        rig.World().Players.Actor(1).ChangeEquipment(0, 1);
        rig.World().PartyInfo.GainGold(300);
        rig.World().PartyInfo.SetTimer(1, 90);
        for (const auto& [n, v] : c.before) {
            system.SetVariable(n, v);
        }
        rig.Run({Line(Code::kVariables, c.params)});
        for (const auto& [n, v] : c.after) {
            EXPECT_EQ(system.GetVariable(n), v) << "variable " << n;
        }
        EXPECT_FALSE(rig.Scripter().IsRunning());
    }
}

TEST(DataCommands, RandomOperandsLieInTheirRangeAndDifferPerVariable) {
    TCommandRig rig(GameSetup());
    // The fixed seed makes the twenty draws the same in each run, so the check for more than one
    // distinct value can't fail by chance.
    SetRandomSeed(12345);
    rig.Run({Line(Code::kVariables, {1, 1, 20, 0, 3, 9, 3})}); // reversed bounds 3..9
    std::set<int32_t> seen;
    for (int n = 1; n <= 20; ++n) {
        const int32_t v = rig.System().GetVariable(n);
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 9);
        seen.insert(v);
    }
    EXPECT_GT(seen.size(), 1u);
    // The bounds span 2^32 values, a count that doesn't fit in 32 bits. The drawn value isn't
    // compared; the command only has to complete.
    rig.Run({Line(Code::kVariables, {0, 1, 0, 0, 3, INT32_MIN, INT32_MAX})});
    SUCCEED() << "the full 32-bit span draws without overflow";
}

TEST(DataCommands, SwitchOperationsSetRangesToggleAndRefreshThePages) {
    TRigSetup setup = GameSetup();
    // The first builder is copied before setup.Map is replaced, so the new one can call it and
    // then add a page to the event it made. Page 2 needs switch 20, which makes the page shown
    // tell whether a refresh has taken place.
    const auto map = setup.Map;
    setup.Map = [map](TQorMap& m, int mapId) {
        map(m, mapId);
        if (mapId == 1) {
            TQorEventPageItem& page = m.Events.ItemById(1).Pages.FindOrAdd(2);
            page.Condition.Flags = TQorEventCondition::kSwitchA;
            page.Condition.SwitchAId = 20;
        }
    };
    TCommandRig rig(setup);
    TQorgSystem& system = rig.System();
    // p3 is 0 for on, 1 for off and 2 for toggle. With 2 and 4 on, toggling 3..5 turns 3 and 5 on
    // and 4 off, which leaves 2, 3 and 5.
    const struct {
        const char* name;
        std::vector<int32_t> params;
        std::vector<int> on; // switches 1..8 on afterwards, from 2 and 4 on before
    } cases[] = {
        {"one on", {0, 6, 0, 0}, {2, 4, 6}},
        {"one off", {0, 2, 0, 1}, {4}},
        {"range toggled", {1, 3, 5, 2}, {2, 3, 5}},
        {"range 5..3", {1, 5, 3, 0}, {2, 4}},
        {"by variable 1 (holding 7)", {2, 1, 0, 0}, {2, 4, 7}},
        {"unknown operation", {0, 6, 0, 3}, {2, 4}},
        {"switch 0", {0, 0, 0, 0}, {2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.NewGame();
        rig.Objects().Events().RefreshAll(); // switch 20 is off again
        system.SetSwitch(2, 1);
        system.SetSwitch(4, 1);
        system.SetVariable(1, 7);
        system.SetSwitch(20, 1); // set behind the pages' back: only a refresh shows it
        // Switch 20 is on by now, yet the event still shows page 1, as setting a switch directly
        // doesn't refresh the pages. Without this check, finding page 2 below would prove nothing.
        ASSERT_EQ(rig.Objects().Events().Find(1).PageId(), 1);
        rig.Run({Line(Code::kSwitches, c.params)});
        std::vector<int> on;
        for (int n = 1; n <= 8; ++n) {
            if (system.GetSwitch(n) != 0) {
                on.push_back(n);
            }
        }
        EXPECT_EQ(on, c.on);
        // Expected in every row, also in those that change no switch, such as switch 0 or the
        // range 5..3.
        EXPECT_EQ(rig.Objects().Events().Find(1).PageId(), 2) << "the pages were refreshed";
    }
}

TEST(DataCommands, GoldItemsAndTimersKeepTheirLimits) {
    TCommandRig rig(GameSetup());
    TQorgPartyInfo& party = rig.World().PartyInfo;
    rig.System().SetVariable(3, 60);
    // Variable 3 holds 60 and serves as a timer's seconds here and as an amount of gold in the
    // next run. Variable 2 was never set and so names item 0, which adds nothing: only item 4
    // counts as a kind. The last timer parameter is 1 for timer 2.
    rig.Run({
        Line(Code::kGold, {0, 0, 2000000}),
        Line(Code::kItems, {0, 0, 4, 0, 150}),
        Line(Code::kItems, {0, 1, 2, 1, 3}), // item in variable 2 (0: none), count in 3
        Line(Code::kTimer, {0, 1, 3, 0, 0, 1}),
    });
    EXPECT_EQ(party.Gold(), kGoldLimit);
    EXPECT_EQ(party.ItemCount(4), kItemCountLimit);
    EXPECT_EQ(party.ItemKindCount(), 1);
    EXPECT_EQ(party.TimerSeconds(2), 60);
    // Taking 98 of item 4 leaves 1, so the limit reached above is 99. The gold falls by the 60 in
    // variable 3.
    rig.Run({
        Line(Code::kGold, {1, 1, 3}),
        Line(Code::kItems, {1, 0, 4, 0, 98}),
        Line(Code::kTimer, {1, 0, 0, 1, 1, 1}),
    });
    EXPECT_EQ(party.Gold(), kGoldLimit - 60);
    EXPECT_EQ(party.ItemCount(4), 1);
    EXPECT_TRUE(party.Timer(2).Running);
    EXPECT_TRUE(party.Timer(2).Visible);
    // Taking more than is held stops at 0, for gold and items alike.
    rig.Run({
        Line(Code::kGold, {1, 0, 2000000}),
        Line(Code::kItems, {1, 0, 4, 0, 5}),
        Line(Code::kTimer, {2, 0, 0, 0, 0, 1}),
    });
    EXPECT_EQ(party.Gold(), 0);
    EXPECT_EQ(party.ItemCount(4), 0);
    EXPECT_FALSE(party.Timer(2).Running);
    EXPECT_THROW(rig.Run({Line(Code::kItems, {0, 0, 11, 0, 1})}), std::runtime_error)
        << "an item the database lacks";
}

// A branch whose body sets variable 10 to 1 and whose else case sets it to 2.
std::vector<TQorEventScriptLine> Branch(std::vector<int32_t> params, std::string text = {}) {
    // The two bodies are indented by 1, and the branch, else and closing lines by 0. A value other
    // than 1 or 2 in variable 10 would mean that neither body ran.
    return {Line(ScriptCode::kConditionalBranch, std::move(params), std::move(text)), Set(10, 1, 1),
            Line(ScriptCode::kElseCase), Set(10, 2, 1), Line(Code::kBranchEnd)};
}

TEST(DataCommands, ConditionalBranchesOfEveryKind) {
    TCommandRig rig(GameSetup());
    TQorgSystem& system = rig.System();
    // The first parameter is the kind of condition, and the rest depend on it. For variables (kind
    // 1) they are the variable, whether the operand is a constant or another variable, the
    // operand, and the comparison from 0 (equal) to 5 (not equal). An unknown kind or comparison
    // counts as false, so the else body runs.
    const struct {
        const char* name;
        std::vector<int32_t> params;
        bool holds;
        std::string text{};
    } cases[] = {
        {"switch on", {0, 1, 0}, true},
        {"switch on: is off", {0, 2, 0}, false},
        {"switch off", {0, 2, 1}, true},
        {"switch 0 reads off", {0, 0, 1}, true},
        {"variable equal", {1, 1, 0, 5, 0}, true},
        {"variable >= variable", {1, 1, 1, 2, 1}, true},
        {"variable <=", {1, 1, 0, 4, 2}, false},
        {"variable >", {1, 1, 0, 4, 3}, true},
        {"variable <", {1, 1, 0, 5, 4}, false},
        {"variable !=", {1, 1, 0, 5, 5}, false},
        {"variable: unknown comparison", {1, 1, 0, 5, 6}, false},
        {"timer 1 at least", {2, 30, 0}, true},
        {"timer 1 at most", {2, 29, 1}, false},
        {"gold at least", {3, 300, 0}, true},
        {"gold at most", {3, 299, 1}, false},
        {"item held", {4, 5, 0}, true},
        {"item equipped counts", {4, 1, 0}, true},
        {"item not held", {4, 6, 1}, true},
        {"actor in the party", {5, 1, 0}, true},
        {"actor not in the party", {5, 2, 0}, false},
        {"actor's name", {5, 1, 1}, true, "Actor1"},
        {"actor's name differs", {5, 1, 1}, false, "Actor2"},
        {"actor level", {5, 1, 2, 1}, true},
        {"actor level too low", {5, 1, 2, 2}, false},
        {"actor HP", {5, 1, 3, kMaxHp}, true},
        {"actor knows a skill", {5, 1, 4, 2}, true},
        {"actor equips an item", {5, 1, 5, 1}, true},
        {"actor: item 0 is no equipment", {5, 1, 5, 0}, false},
        {"actor holds a state", {5, 1, 6, 3}, true},
        {"actor: unknown kind", {5, 1, 7, 0}, false},
        {"party faces down", {6, kCharacterParty, 2}, true},
        {"event faces up", {6, 1, 0}, false},
        {"party rides the boat", {7, 0}, false},
        {"started by the action button", {8}, false},
        {"music played through (no audio)", {9}, false},
        {"timer 2 at most", {10, 0, 1}, true},
        {"unknown kind", {11}, false},
        {"short line: switch 0 is on?", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The values sit on the edges the rows test: with 30 seconds on timer 1, "at least 30"
        // holds and "at most 29" doesn't, and 300 gold is compared with 300 and 299 in the same
        // way.
        rig.NewGame();
        system.SetSwitch(1, 1);
        system.SetVariable(1, 5);
        system.SetVariable(2, 5);
        TQorgPartyInfo& party = rig.World().PartyInfo;
        party.GainGold(300);
        party.SetTimer(1, 30);
        party.AddItem(5, 1);
        party.AddItem(1, 1);
        TQorgPlayerItem& actor = rig.World().Players.Actor(1);
        actor.ChangeEquipment(0, 1);
        actor.LearnSkill(2);
        actor.AddState(3);
        rig.Run(Branch(c.params, c.text));
        EXPECT_EQ(system.GetVariable(10), c.holds ? 1 : 2);
    }
}

TEST(DataCommands, BranchesReadTheRunningEventAndErrorsOfTheirIds) {
    TCommandRig rig(GameSetup());
    TQorgSystem& system = rig.System();

    // Without an else case a false branch goes on at its closing line.
    rig.Run({Line(ScriptCode::kConditionalBranch, {0, 1, 0}), Set(10, 1, 1), Line(Code::kBranchEnd),
             Set(11, 1)});
    EXPECT_EQ(system.GetVariable(10), 0);
    EXPECT_EQ(system.GetVariable(11), 1);

    // The event's own frame: started by the action button, "this event" faces down.
    const auto script = commandrig::Script(Branch({8}));
    // Starting with 1 makes event 1 the event of the frame. The flag is set on that frame before
    // its first line runs, since the condition reads it there.
    rig.Scripter().Start(1, script);
    rig.Scripter().TopFrame()->FByActionKey = true;
    rig.Frames(1);
    EXPECT_EQ(system.GetVariable(10), 1);
    const auto faces = commandrig::Script(Branch({6, kCharacterThisEvent, 2}));
    rig.Scripter().Start(1, faces);
    rig.Frames(1);
    EXPECT_EQ(system.GetVariable(10), 1);

    // Ids the game doesn't hold raise an error instead of counting as false. A script started by
    // Run() belongs to no event, so "this event" can't be resolved there either.
    EXPECT_THROW(rig.Run(Branch({5, kActors + 1, 0})), std::runtime_error) << "no such actor";
    EXPECT_THROW(rig.Run(Branch({6, 99, 0})), std::runtime_error) << "no such event";
    EXPECT_THROW(rig.Run(Branch({6, kCharacterThisEvent, 0})), std::runtime_error)
        << "a common event is no event";
}

TEST(DataCommands, LabelsLoopsAndBreaks) {
    TCommandRig rig(GameSetup());
    TQorgSystem& system = rig.System();
    // The first of two equal labels wins.
    rig.Run({Line(ScriptCode::kJumpToLabel, {5}), Set(1, 1), Line(ScriptCode::kLabel, {5}),
             Var(2, 1, 0, 1), Line(ScriptCode::kLabel, {5}), Var(3, 1, 0, 1)});
    EXPECT_EQ(system.GetVariable(1), 0);
    EXPECT_EQ(system.GetVariable(2), 1);
    EXPECT_EQ(system.GetVariable(3), 1);

    // A loop counting to 3, left by a break inside a branch.
    rig.NewGame();
    // The loop body has indent 1 and the break 2. Variable 1 goes 1, 2, 3; at 3 the branch
    // (variable 1 >= 3) holds, and the break goes on behind the loop's end, where variable 2
    // copies the 3.
    rig.Run({Line(ScriptCode::kLoop), Var(1, 1, 0, 1, 0, 1),
             Line(ScriptCode::kConditionalBranch, {1, 1, 0, 3, 1}, {}, 1),
             Line(ScriptCode::kBreakLoop, {}, {}, 2), Line(Code::kBranchEnd, {}, {}, 1),
             Line(ScriptCode::kLoopEnd), Var(2, 0, 1, 1)});
    EXPECT_EQ(system.GetVariable(1), 3);
    EXPECT_EQ(system.GetVariable(2), 3);
    EXPECT_FALSE(rig.Scripter().IsRunning());
}

// A message of lines lines (the first and its continuations) and the choices that follow.
std::vector<TQorEventScriptLine> MessageWithChoices(int lines, int choices, int cancel) {
    // Each case leaves its own mark in variable 1: 10 for choice 0, 11 for choice 1 and 99 for the
    // cancel case, so a test can tell which one ran.
    std::vector<TQorEventScriptLine> script{Line(ScriptCode::kShowMessage, {}, "Line 1")};
    for (int i = 2; i <= lines; ++i) {
        script.push_back(Line(Code::kMessageLine, {}, "Line " + std::to_string(i)));
    }
    script.push_back(Line(ScriptCode::kShowChoices, {cancel}));
    for (int i = 0; i < choices; ++i) {
        script.push_back(Line(ScriptCode::kChoiceCase, {i}, "Choice " + std::to_string(i)));
        script.push_back(Set(1, 10 + i, 1));
    }
    // Cancel value 5 stands for a case of its own, numbered 4 and placed after the visible
    // choices.
    if (cancel == 5) {
        script.push_back(Line(ScriptCode::kChoiceCase, {4}, "Cancel"));
        script.push_back(Set(1, 99, 1));
    }
    script.push_back(Line(Code::kChoicesEnd));
    return script;
}

TEST(DataCommands, ChoicesShareTheMessagesPageWhenTheyFit) {
    // A page has four lines, shared by message and choices: 2 + 2 fits, while 2 + 3 needs a second
    // page. LineCount() includes the choices once they are on the page.
    const struct {
        int lines, choices, cancel;
        bool together;
    } cases[] = {
        {3, 2, 0, false}, // 3 + 2 > 4
        {2, 2, 0, true},  {1, 3, 0, true},
        {2, 3, 0, false}, {2, 2, 5, true}, // the cancel case is not shown: 2 + 3 - 1
        {3, 1, 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.lines << " lines, " << c.choices << " choices, cancel " << c.cancel);
        TCommandRig rig(GameSetup());
        const TQorMessageWindow& window = rig.World().MessageWindow;
        rig.Run(MessageWithChoices(c.lines, c.choices, c.cancel));
        EXPECT_TRUE(rig.System().EventMessage);
        EXPECT_EQ(window.LineCount(), c.together ? c.lines + c.choices : c.lines);
        EXPECT_EQ(window.ChoiceCount(), c.together ? c.choices : 0);
        if (!c.together) {
            // The message is dismissed; the choices then get a page of their own.
            TypeOut(rig);
            rig.Tap(TKey::Enter);
            rig.Frames(2);
            EXPECT_EQ(window.LineCount(), c.choices);
            EXPECT_EQ(window.ChoiceCount(), c.choices);
        }
        EXPECT_EQ(window.ChoiceCancel(), c.cancel);
        // The second choice is taken: its case runs, no other.
        TypeOut(rig);
        rig.Tap(TKey::Down);
        rig.Tap(TKey::Enter);
        rig.Frames(20);
        // With a single choice, Down has nowhere else to go and choice 0 is taken.
        EXPECT_EQ(rig.System().GetVariable(1), c.choices > 1 ? 11 : 10);
        EXPECT_FALSE(rig.Scripter().IsRunning());
    }
}

TEST(DataCommands, CancellingChoicesRunsTheCancelCase) {
    TCommandRig rig(GameSetup());
    rig.Run(MessageWithChoices(1, 2, 5));
    TypeOut(rig);
    // Escape picks the extra case that cancel value 5 stands for, not either of the two visible
    // choices.
    rig.Tap(TKey::Escape);
    rig.Frames(20);
    EXPECT_EQ(rig.System().GetVariable(1), 99);
    EXPECT_FALSE(rig.Scripter().IsRunning());
}

TEST(DataCommands, MessagesTakeTheirContinuationLinesAndAtMostFour) {
    TCommandRig rig(GameSetup());
    std::vector<TQorEventScriptLine> script{Line(ScriptCode::kShowMessage, {}, "One")};
    // This makes six lines in all, of which the page takes four. The last two are dropped, but
    // they must still be passed over together with the message.
    for (int i = 0; i < 5; ++i) {
        script.push_back(Line(Code::kMessageLine, {}, "More"));
    }
    script.push_back(Set(1, 1));
    rig.Run(script);
    const TQorMessageWindow& window = rig.World().MessageWindow;
    EXPECT_EQ(window.LineCount(), 4);
    EXPECT_EQ(rig.System().GetVariable(1), 0) << "waits for the message";
    TypeOut(rig);
    rig.Tap(TKey::Enter);
    rig.Frames(10);
    EXPECT_EQ(rig.System().GetVariable(1), 1);
    EXPECT_FALSE(rig.Scripter().IsRunning()) << "the continuation lines ran as nothing else";
}

TEST(DataCommands, NumberInputJoinsAMessageWithRoomAndStoresTheValue) {
    // The number input takes one line of the page: it fits after three message lines but not after
    // four.
    const struct {
        int lines;
        bool withMessage, together;
    } cases[] = {{1, true, true}, {3, true, true}, {4, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines");
        TCommandRig rig(GameSetup());
        // An old value in the target shows where the input starts: from 77, one step up on the
        // first digit would give 177, but 100 is expected, so it starts at 0.
        rig.System().SetVariable(5, 77);
        std::vector<TQorEventScriptLine> script;
        if (c.withMessage) {
            script.push_back(Line(ScriptCode::kShowMessage, {}, "How many?"));
            for (int i = 2; i <= c.lines; ++i) {
                script.push_back(Line(Code::kMessageLine, {}, "..."));
            }
        }
        script.push_back(Line(ScriptCode::kInputNumber, {3, 5}));
        rig.Run(script);
        const TQorMessageWindow& window = rig.World().MessageWindow;
        EXPECT_TRUE(rig.System().EventMessage);
        EXPECT_EQ(window.NumberDigits(), c.together || !c.withMessage ? 3 : 0);
        if (c.withMessage && !c.together) {
            TypeOut(rig);
            rig.Tap(TKey::Enter);
            rig.Frames(2);
            EXPECT_EQ(window.NumberDigits(), 3);
            EXPECT_EQ(window.LineCount(), 0) << "a page of its own";
        }
        TypeOut(rig);
        rig.Tap(TKey::Up); // the first of three digits: 100
        rig.Tap(TKey::Enter);
        rig.Frames(20);
        EXPECT_EQ(rig.System().GetVariable(5), 100);
        EXPECT_FALSE(rig.Scripter().IsRunning());
    }
}

TEST(DataCommands, MessageOptionsAndFaceGoToTheSystemState) {
    TCommandRig rig(GameSetup());
    TQorgSystem& system = rig.System();
    // The first and last options are set and the middle two are 0, so the later run without
    // parameters has something to reset.
    rig.Run({Line(ScriptCode::kMessageOptions, {1, 0, 0, 1}),
             Line(ScriptCode::kSelectFace, {5, 1, 0}, "")});
    EXPECT_EQ(system.MessageTransparent, 1);
    EXPECT_EQ(system.MessagePosition, 0);
    EXPECT_FALSE(system.MessageAutoPosition);
    EXPECT_TRUE(system.MessageContinueEvents);
    EXPECT_EQ(system.FaceName, "");
    EXPECT_EQ(system.FaceIndex, 5);
    EXPECT_EQ(system.FaceRight, 1);
    rig.Run({Line(ScriptCode::kMessageOptions, {})}); // a short line: every option 0
    EXPECT_EQ(system.MessageTransparent, 0);
    EXPECT_EQ(system.MessagePosition, 0);
    EXPECT_FALSE(system.MessageContinueEvents);
}

TEST(DataCommands, ActorCommandsPassTheirValues) {
    // Actor 2 may hold two weapons, so that the second one below goes to the other hand instead of
    // replacing the first.
    TCommandRig rig(
        GameSetup([](TQorDataBase& db) { db.Players().ItemById(2).TwoWeapons = true; }));
    TQorgPlayer& players = rig.World().Players;
    TQorgPartyInfo& party = rig.World().PartyInfo;
    TQorgSystem& system = rig.System();
    system.SetVariable(1, 2);   // an actor number
    system.SetVariable(2, 600); // an amount
    party.AddItem(1, 2);
    // Actor 2 has to join first, or the lines for the whole party would pass it by. In the lines
    // for experience, parameters, skills, equipment, HP and state, the first parameter picks the
    // actors: 0 the party, 1 one actor by number, 2 the actor whose number is in a variable.
    rig.Run({
        Line(Code::kParty, {0, 1, 1}),               // actor 2 (in variable 1) joins
        Line(Code::kExperience, {0, 0, 0, 1, 2, 0}), // everyone gains 600
        Line(Code::kParameters, {2, 1, 1, 2, 0, 3}), // actor 2: attack - 3
        Line(Code::kSkills, {1, 2, 0, 0, 4}),        // actor 2 learns skill 4
        Line(Code::kEquipment, {1, 2, 0, 0, 1}),     // a weapon: first hand
        Line(Code::kEquipment, {1, 2, 0, 0, 1}),     // and the second
        Line(Code::kHp, {0, 0, 1, 0, 30, 0}),        // everyone loses 30
        Line(Code::kState, {1, 1, 0, 2}),            // actor 1 gets state 2
        Line(Code::kActorName, {2}, "Bea"),          //
        Line(Code::kBattleCommands, {1, 2, 0, 0}),   // actor 2 removes command 0
        Line(Code::kActorFace, {3, 3}, "Other"),     // actor 3, not in the party
    });
    const TQorgPlayerItem& one = players.Actor(1);
    const TQorgPlayerItem& two = players.Actor(2);
    EXPECT_EQ(party.MemberCount(), 2);
    // The 600 points lift both members from level 1 to 2. Their HP below still counts down from
    // kMaxHp, because the curves are flat.
    EXPECT_EQ(one.FLevel, 2);
    EXPECT_EQ(two.FLevel, 2);
    EXPECT_EQ(two.FAttackBonus, -3);
    EXPECT_EQ(one.FAttackBonus, 0);
    EXPECT_TRUE(two.KnowsSkill(4));
    EXPECT_EQ(two.EquipmentAt(0), 1);
    EXPECT_EQ(two.EquipmentAt(1), 1) << "two weapons: the second hand";
    EXPECT_EQ(party.ItemCount(1), 0);
    EXPECT_EQ(one.FHp, kMaxHp - 30);
    EXPECT_EQ(two.FHp, kMaxHp - 30);
    EXPECT_TRUE(one.HasState(2));
    EXPECT_FALSE(two.HasState(2));
    EXPECT_EQ(two.GetName(), "Bea");
    EXPECT_EQ(players.Actor(3).GetFace().Name, "Other");
    EXPECT_EQ(players.Actor(3).GetFace().Index, 3);
    EXPECT_EQ(two.GetBattleCommand(0), 0) << "removing command 0 clears the list";

    // A two-handed weapon goes into the first hand and empties the second.
    party.AddItem(3, 1);
    rig.Run({Line(Code::kEquipment, {1, 2, 0, 0, 3})});
    EXPECT_EQ(two.EquipmentAt(0), 3);
    EXPECT_EQ(two.EquipmentAt(1), 0);
    // Removing every slot puts it all back in the bag.
    rig.Run({Line(Code::kEquipment, {1, 2, 1, 5})});
    EXPECT_EQ(two.EquipmentAt(0), 0);
    // The two copies of item 1 came back when item 3 took both hands; the last run returned item 3
    // itself.
    EXPECT_EQ(party.ItemCount(1), 2);
    EXPECT_EQ(party.ItemCount(3), 1);

    // A class change gets class, reset level, messages and both rules in order.
    rig.Run({Line(Code::kChangeClass, {1, 1, 1, 1, 0, 3, 1})});
    EXPECT_EQ(one.FClassId, 1);
    EXPECT_EQ(one.FLevel, 1) << "the level was reset";

    // Both ends of the id range are refused: 4 is past the last actor and 0 is below the first.
    EXPECT_THROW(rig.Run({Line(Code::kHp, {1, kActors + 1, 1, 0, 1})}), std::runtime_error);
    EXPECT_THROW(rig.Run({Line(Code::kActorName, {0}, "X")}), std::runtime_error);
}

TEST(DataCommands, DamageThatKillsThePartyEndsTheGameOnTheField) {
    // Actor 1 is the whole party, so its death is the party's. From 50 HP, losing 500 stops at 1
    // unless the last parameter allows death, and gaining 500 stops at kMaxHp.
    const struct {
        const char* name;
        std::vector<int32_t> params;
        int32_t hp;
        bool gameOver;
    } cases[] = {
        {"HP lowered, not lethal", {0, 0, 1, 0, 500, 0}, 1, false},
        {"HP lowered, lethal", {0, 0, 1, 0, 500, 1}, 0, true},
        {"HP raised", {0, 0, 0, 0, 500, 0}, kMaxHp, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own rig, as one of them ends the game.
        TCommandRig rig(GameSetup());
        rig.World().Players.Actor(1).FHp = 50;
        rig.Run({Line(Code::kHp, c.params)});
        EXPECT_EQ(rig.World().Players.Actor(1).FHp, c.hp);
        EXPECT_EQ(rig.System().Scene == 7, c.gameOver);
    }
}

TEST(DataCommands, SimulatedAttackStoresItsDamage) {
    TCommandRig rig(GameSetup());
    // 50 - 400 x 10 div 400 - 800 x 10 div 800 = 30, no variance.
    rig.Run({Line(Code::kSimulatedAttack, {1, 1, 50, 400, 800, 0, 1, 4})});
    EXPECT_EQ(rig.System().GetVariable(4), 30);
    EXPECT_EQ(rig.World().Players.Actor(1).FHp, kMaxHp - 30);
    // Defence above the attack: no damage, never a heal.
    rig.Run({Line(Code::kSimulatedAttack, {1, 1, 5, 4000, 0, 0, 1, 4})});
    EXPECT_EQ(rig.System().GetVariable(4), 0);
    EXPECT_EQ(rig.World().Players.Actor(1).FHp, kMaxHp - 30);
    // With variance 5 (c = 15) the damage of 30 lies in 23..38.
    for (int i = 0; i < 20; ++i) {
        // Actor 2 is outside the party, so wearing its HP down doesn't leave the party without a
        // living member.
        rig.Run({Line(Code::kSimulatedAttack, {1, 2, 50, 400, 800, 5, 1, 4})});
        // The variable gets the computed damage, not the HP lost: twenty hits of at least 23
        // exceed actor 2's 100 HP, yet each one must store 23 or more.
        const int32_t damage = rig.System().GetVariable(4);
        EXPECT_GE(damage, 30 - 7);
        EXPECT_LE(damage, 30 + 8);
    }
}

TEST(DataCommands, EraseEventStopsTheEventOfTheFrame) {
    TCommandRig rig(GameSetup());
    const auto script = commandrig::Script({Line(Code::kEraseEvent), Set(1, 1)});
    rig.Run({Line(Code::kEraseEvent)}); // a common event's frame erases nothing
    EXPECT_TRUE(rig.Objects().Events().Find(1).Active());
    // Started as event 1, the same command takes that event off the map.
    rig.Scripter().Start(1, script);
    rig.Frames(1);
    EXPECT_FALSE(rig.Objects().Events().Find(1).Active());
    EXPECT_EQ(rig.System().GetVariable(1), 1) << "the script goes on";
    // A new game on the same map starts from the map file again.
    rig.NewGame();
    EXPECT_TRUE(rig.Objects().Events().Find(1).Active());
    EXPECT_EQ(rig.System().GetVariable(1), 0);
}

TEST(DataCommands, CommentsSkipTheirContinuationLines) {
    TCommandRig rig(GameSetup());
    const auto script =
        commandrig::Script({Line(Code::kComment, {}, "note"), Line(Code::kCommentLine, {}, "more"),
                            Line(Code::kCommentLine, {}, "more"), Set(1, 1)});
    rig.Scripter().Start(0, script);
    // One step handles the comment together with its two continuation lines, at positions 0 to 2,
    // so the next position is that of the Set line, 3.
    ASSERT_TRUE(rig.Scripter().Step());
    EXPECT_EQ(rig.Scripter().TopFrame()->FIp, 3);
    // A comment at the end of a script stops at its end line.
    const auto last = commandrig::Script(
        {Line(Code::kComment, {}, "note"), Line(Code::kCommentLine, {}, "more")});
    rig.Scripter().Start(0, last);
    ASSERT_TRUE(rig.Scripter().Step());
    // Position 2 is the end line behind the two given. Skipping has to stop there and not run past
    // the script.
    EXPECT_EQ(rig.Scripter().TopFrame()->FIp, 2);
}

TEST(DataCommands, ShortLinesReadTheirMissingParametersAsZero) {
    // Read as zeros, the HP line adds 0 HP to the whole party and the branch asks for switch 0. A
    // row passes when nothing throws and the scene is still 0.
    const struct {
        const char* name;
        TQorEventScriptLine line;
    } cases[] = {
        {"message", Line(ScriptCode::kShowMessage)},
        {"choices", Line(ScriptCode::kShowChoices)},
        {"number input", Line(ScriptCode::kInputNumber)},
        {"face", Line(ScriptCode::kSelectFace)},
        {"switch", Line(Code::kSwitches)},
        {"variable: set variable 0", Line(Code::kVariables, {0})},
        {"variable: set variable 1 to 0", Line(Code::kVariables, {0, 1})},
        {"timer", Line(Code::kTimer)},
        {"gold", Line(Code::kGold)},
        {"items", Line(Code::kItems)},
        {"experience of the party", Line(Code::kExperience)},
        {"equipment of the party", Line(Code::kEquipment)},
        {"HP of the party", Line(Code::kHp)},
        {"simulated attack", Line(Code::kSimulatedAttack)},
        {"class change of the party", Line(Code::kChangeClass)},
        {"branch", Line(ScriptCode::kConditionalBranch)},
        {"erase event", Line(Code::kEraseEvent)},
        {"comment", Line(Code::kComment)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCommandRig rig(GameSetup());
        rig.System().SetVariable(1, 5);
        EXPECT_NO_THROW(rig.Run({c.line}));
        EXPECT_EQ(rig.System().Scene, 0);
    }
    TCommandRig rig(GameSetup());
    rig.System().SetVariable(1, 5);
    // With operator, source and operand absent, this sets variable 1 to the constant 0, so the 5
    // has to go.
    rig.Run({Line(Code::kVariables, {0, 1})});
    EXPECT_EQ(rig.System().GetVariable(1), 0);
}

} // namespace
