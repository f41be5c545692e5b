#include "game/CommandRig.h"

#include "game/DataCommands.h"
#include "game/LGD_Party.h"
#include "game/LGD_Scripter.h"
#include "game/MapCommands.h"

#include <gtest/gtest.h>

namespace {

using commandrig::Line;
using commandrig::TCommandRig;

TEST(TCommandRigTest, StartsOnTheFieldAndRunsAScriptToItsEnd) {
    commandrig::TRigSetup setup;
    setup.StartX = 3;
    setup.StartY = 4;
    TCommandRig rig(setup);
    EXPECT_EQ(rig.System().Scene, kSceneField);
    EXPECT_EQ(rig.Objects().Party().MapId(), 1);
    EXPECT_EQ(rig.Objects().Party().X(), 3);
    EXPECT_EQ(rig.Objects().Party().Y(), 4);
    rig.Run({Line(ScriptCode::kWait, {1})}, 3);
    EXPECT_TRUE(rig.Scripter().IsRunning()) << "waits six frames";
    rig.Frames(6);
    EXPECT_FALSE(rig.Scripter().IsRunning());
}

} // namespace

namespace {

TEST(TFormQorGameMain, AMissingSceneGoesBackToTheMapAndAShopVisitBuysNothing) {
    TCommandRig rig;
    for (const int scene : {kSceneMenu, kSceneName, kSceneDebug}) {
        SCOPED_TRACE(scene);
        rig.System().Scene = static_cast<uint8_t>(scene);
        rig.Frames(1);
        EXPECT_EQ(rig.System().Scene, kSceneField);
    }
    // The shop's block then takes its "nothing traded" case.
    constexpr int32_t kShopEnd = 20722; // closes the block; not a command
    rig.Run({Line(MapCode::kOpenShop, {0, 0, 0, 0, 1}), Line(ScriptCode::kShopCase0),
             Line(DataCode::kVariables, {0, 1, 1, 0, 0, 1}, {}, 1), Line(ScriptCode::kShopCase1),
             Line(DataCode::kVariables, {0, 1, 1, 0, 0, 2}, {}, 1), Line(kShopEnd)},
            3);
    EXPECT_EQ(rig.System().Scene, kSceneField);
    EXPECT_EQ(rig.System().GetVariable(1), 2);
    EXPECT_FALSE(rig.Scripter().IsRunning());
}

} // namespace
