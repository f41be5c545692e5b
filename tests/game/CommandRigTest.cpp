/*
 * Checks the command rig itself: where a new game starts, that a script runs to its end over
 * several frames, and that an unknown scene number throws.
 */
#include "game/CommandRig.h"

#include "game/DataCommands.h"
#include "game/LGD_Party.h"
#include "game/LGD_Scripter.h"
#include "game/MapCommands.h"

#include <gtest/gtest.h>
#include <stdexcept>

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
    // The wait of 1 lasts six frames, so it still runs after three and is over after nine.
    rig.Run({Line(ScriptCode::kWait, {1})}, 3);
    EXPECT_TRUE(rig.Scripter().IsRunning()) << "waits six frames";
    rig.Frames(6);
    EXPECT_FALSE(rig.Scripter().IsRunning());
}

} // namespace

namespace {

TEST(TFormQorGameMain, ASceneNumberWithoutASceneIsAnInternalError) {
    TCommandRig rig;
    rig.System().Scene = kSceneCount;
    EXPECT_THROW(rig.Frames(1), std::logic_error);
}

} // namespace
