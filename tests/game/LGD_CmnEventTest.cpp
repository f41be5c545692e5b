/*
 * Checks the run-time list of common events against database records built in code: lookup,
 * parallel scripts, the choice of an autorun script, and saving and loading. Each test builds a
 * TCommonWorld, changes its records or switches, then calls the list and looks at the outcome.
 * Scripts report through variable 1, which the counting command raises, so a test can tell how
 * many counting lines ran. Triggers, conditions and scripts set after the list is built still take
 * effect, while a changed number of records is taken up by Rebuild or by AddMissing after a load.
 */
#include "game/LGD_CmnEvent.h"

#include "data/LD_CmnEvent.h"
#include "game/ActorWorld.h"
#include "support/FakeScriptHost.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCount = 9001; // variable 1 += 1
constexpr int32_t kYield = 9003; // waits for the next frame

// Script({kCount, kYield, kCount}) gives four lines at indexes 0 to 3, the last being the end
// line.
TQorEventScriptList Script(std::initializer_list<int32_t> codes) {
    TQorEventScriptList script;
    for (const int32_t code : codes) {
        script.Add({.Code = code, .Indent = 0, .Text = {}, .Params = {}});
    }
    // Added for an empty list of codes too, so Script({}) holds one line and still counts as empty
    // for autorun.
    script.Add({}); // the end line
    return script;
}

// Database common events built in code and their run-time list; the scene is given after the
// list is made, as the game's start-up does.
struct TCommonWorld {
    explicit TCommonWorld(int count = 3) {
        Records.Fill(count);
        for (int id = 1; id <= count; ++id) {
            Records.ItemById(id).Script = Script({kCount});
        }
        // The handler captures this, so the world must stay at its address while scripts can run.
        // Returning true lets the script go on to its next line in the same frame.
        Commands.Register(kCount,
                          [this](TQorgBaseScripter&, TQorgScriptData&, const TQorEventScriptLine&) {
                              Actors.system.SetVariable(1, Actors.system.GetVariable(1) + 1);
                              return true;
                          });
        Commands.Register(kYield, [](TQorgBaseScripter&, TQorgScriptData&,
                                     const TQorEventScriptLine&) { return false; });
        List = MakeList();
        // Makes the items from Records, so the records have to be filled before this.
        List->Rebuild();
    }

    // Leaves out Rebuild, so that a test can fill the list from a stream instead. Lists made here
    // share the records, commands and variables of this world.
    std::unique_ptr<TQorgCommonEvent> MakeList() {
        auto list = std::make_unique<TQorgCommonEvent>(Records, Actors.system, Commands);
        list->SetScriptHost(&Host);
        return list;
    }

    TQorCommonEventItem& Record(int id) { return Records.ItemById(id); }
    void SetSwitch(int id, bool on) { Actors.system.SetSwitch(id, on ? 1 : 0); }
    int32_t Counted() const { return Actors.system.GetVariable(1); }

    TActorWorld Actors;
    TQorCommonEvent Records;
    TQorgCommandTable Commands;
    TFakeScriptHost Host;
    // Declared last and so destroyed first, while the objects handed to the list still exist.
    std::unique_ptr<TQorgCommonEvent> List;
};

TEST(TQorgCommonEvent, HoldsOneItemPerDatabaseCommonEvent) {
    TCommonWorld world(3);
    ASSERT_EQ(world.List->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(world.List->ItemAt(i).Id(), i + 1);
    }
    // Passes only if f throws a std::runtime_error with exactly this text; a normal return is
    // reported as a failure.
    const auto raises = [](const std::function<void()>& f) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kMsgInvalidCommonEvent);
        }
    };
    // ItemAt counts from 0, so 3 is the first index past three items. Script takes a database id,
    // which starts at 1, so there the first bad value is 4.
    raises([&] { world.List->ItemAt(3); });
    raises([&] { world.List->ItemAt(-1); });
    raises([&] { world.List->Script(4); });
    // Compares addresses: the list hands out the record's own script, not a copy.
    EXPECT_EQ(&world.List->Script(2), &world.Record(2).Script);

    world.Records.Fill(1); // the database of a game that has fewer common events now
    world.List->Rebuild();
    EXPECT_EQ(world.List->Count(), 1);
}

TEST(TQorgCommonEventItem, RunsInParallelWhileItsSwitchHolds) {
    const struct {
        const char* name;
        uint8_t trigger;
        bool switchCondition, switchOn;
        int32_t runs; // over three frames
    } cases[] = {
        {"parallel", TQorCommonEventItem::kTriggerParallel, false, false, 3},
        {"parallel, switch on", TQorCommonEventItem::kTriggerParallel, true, true, 3},
        {"parallel, switch off", TQorCommonEventItem::kTriggerParallel, true, false, 0},
        {"autorun", TQorCommonEventItem::kTriggerAutoStart, false, false, 0},
        {"called", TQorCommonEventItem::kTriggerCall, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCommonWorld world(2);
        TQorCommonEventItem& record = world.Record(2);
        record.Trigger = c.trigger;
        record.SwitchCondition = c.switchCondition;
        // Set in every case, but it matters only with SwitchCondition: the first case has switch 5
        // off and still runs three times.
        record.SwitchId = 5;
        world.SetSwitch(5, c.switchOn);
        for (int frame = 0; frame < 3; ++frame) {
            world.List->UpdateParallel();
        }
        // The script has one counting line and starts over each frame, so three frames give 3.
        EXPECT_EQ(world.Counted(), c.runs);
        EXPECT_EQ(world.List->ItemAt(1).Scripter().IsRunning(), c.runs > 0);
        EXPECT_FALSE(world.List->ItemAt(0).Scripter().IsRunning());
    }
}

TEST(TQorgCommonEventItem, AParallelScriptPausesWithItsSwitchAndResumes) {
    TCommonWorld world(1);
    TQorCommonEventItem& record = world.Record(1);
    record.Trigger = TQorCommonEventItem::kTriggerParallel;
    record.SwitchCondition = true;
    record.SwitchId = 2;
    record.Script = Script({kCount, kYield, kCount});
    world.SetSwitch(2, true);
    // Counts at index 0 and stops at the wait at index 1, which leaves the variable at 1.
    world.List->UpdateParallel();
    ASSERT_EQ(world.Counted(), 1);
    world.SetSwitch(2, false);
    world.List->UpdateParallel();
    EXPECT_EQ(world.Counted(), 1);
    world.SetSwitch(2, true);
    world.List->UpdateParallel(); // on from the line after the wait
    EXPECT_EQ(world.Counted(), 2);
    EXPECT_EQ(world.List->ItemAt(0).Scripter().TopFrame()->FEventId, 0);
    EXPECT_TRUE(world.Host.EndedEvents.empty()); // a common event is no map event
}

TEST(TQorgCommonEventItem, IsReadyToAutorunOnlyWithAScriptAndItsSwitch) {
    const struct {
        const char* name;
        uint8_t trigger;
        bool emptyScript, switchCondition, switchOn;
        bool ready;
    } cases[] = {
        {"autorun", TQorCommonEventItem::kTriggerAutoStart, false, false, false, true},
        {"empty script", TQorCommonEventItem::kTriggerAutoStart, true, false, false, false},
        {"switch on", TQorCommonEventItem::kTriggerAutoStart, false, true, true, true},
        {"switch off", TQorCommonEventItem::kTriggerAutoStart, false, true, false, false},
        {"parallel", TQorCommonEventItem::kTriggerParallel, false, false, false, false},
        {"called", TQorCommonEventItem::kTriggerCall, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCommonWorld world(3);
        TQorCommonEventItem& record = world.Record(2);
        record.Trigger = c.trigger;
        record.SwitchCondition = c.switchCondition;
        record.SwitchId = 8;
        if (c.emptyScript) {
            record.Script = Script({});
        }
        world.SetSwitch(8, c.switchOn);
        // Index 1 is record 2. The other two records keep their default trigger, so the list's
        // answers below depend on this item alone.
        EXPECT_EQ(world.List->ItemAt(1).IsAutorunReady(), c.ready);
        EXPECT_EQ(world.List->AnyAutorunReady(), c.ready);
        EXPECT_EQ(world.List->AutorunScript(), c.ready ? &record.Script : nullptr);
    }
}

TEST(TQorgCommonEvent, TheFirstReadyAutorunComesFirst) {
    TCommonWorld world(3);
    world.Record(2).Trigger = TQorCommonEventItem::kTriggerAutoStart;
    world.Record(3).Trigger = TQorCommonEventItem::kTriggerAutoStart;
    // Records 2 and 3 are both ready here, and the lower id wins.
    EXPECT_EQ(world.List->AutorunScript(), &world.Record(2).Script);
    // Switch 1 was never turned on, so record 2 stops being ready and the search goes on to record
    // 3, without a Rebuild.
    world.Record(2).SwitchCondition = true;
    world.Record(2).SwitchId = 1;
    EXPECT_EQ(world.List->AutorunScript(), &world.Record(3).Script);
}

TEST(TQorgCommonEvent, ASavedListComesBackAndGainsNewCommonEvents) {
    TCommonWorld world(2);
    TQorCommonEventItem& record = world.Record(2);
    record.Trigger = TQorCommonEventItem::kTriggerParallel;
    record.Script = Script({kCount, kYield, kCount});
    world.List->UpdateParallel();
    ASSERT_EQ(world.Counted(), 1);

    TCatalogWriter writer;
    world.List->SaveToStream(writer);
    TCatalogWriter one;
    world.List->ItemAt(1).SaveToStream(one);
    // Stops the test before the index below could read from an empty buffer.
    ASSERT_GE(one.Bytes().size(), 1u);
    EXPECT_EQ(one.Bytes()[0], 1); // the interpreter is chunk 1

    // The game gained a common event since the save.
    world.Records.FindOrAdd(3).Script = Script({kCount});
    std::unique_ptr<TQorgCommonEvent> loaded = world.MakeList();
    TCatalogReader reader(writer.Bytes(), "save");
    loaded->LoadFromStream(reader);
    // Loading brings back the two saved items; this adds one for record 3, which the save doesn't
    // know.
    loaded->AddMissing();
    ASSERT_EQ(loaded->Count(), 3);
    EXPECT_FALSE(loaded->ItemAt(2).Scripter().IsRunning());
    ASSERT_TRUE(loaded->ItemAt(1).Scripter().IsRunning());
    // Indexes 0 and 1 ran before the save, so the restored position is the next line to run.
    EXPECT_EQ(loaded->ItemAt(1).Scripter().TopFrame()->FIp, 2);
    loaded->UpdateParallel();
    // The loaded list counts in the same variable as the first one, so its one remaining counting
    // line takes it from 1 to 2.
    EXPECT_EQ(world.Counted(), 2);
}

TEST(TQorgCommonEvent, ASavedItemWithoutADatabaseRecordStaysIdle) {
    TCommonWorld world(3);
    world.Record(3).Trigger = TQorCommonEventItem::kTriggerParallel;
    TCatalogWriter writer;
    world.List->SaveToStream(writer);

    world.Records.Fill(2); // the game lost a common event since the save
    std::unique_ptr<TQorgCommonEvent> loaded = world.MakeList();
    TCatalogReader reader(writer.Bytes(), "save");
    loaded->LoadFromStream(reader);
    loaded->AddMissing();
    // The saved item is kept though its record is gone, so the count is 3 and not 2.
    ASSERT_EQ(loaded->Count(), 3);
    EXPECT_EQ(loaded->ItemAt(2).Record(), nullptr);
    EXPECT_FALSE(loaded->ItemAt(2).IsAutorunReady());
    // The parallel trigger was set on the lost record, so without that record nothing starts and
    // the variable stays 0.
    loaded->UpdateParallel();
    EXPECT_EQ(world.Counted(), 0);
}

} // namespace
