/*
 * Runs the game-over scene one frame at a time against a rig whose asset directory holds a single
 * solid-colour picture, then reads back brightness, ticks, pixels and the log. The first frame
 * starts the scene; a later frame with a decision or cancel key leaves it by exception.
 */
#include "scenes/LS_GameOver.h"

#include "data/LD_System.h"
#include "scenes/SceneRig.h"

#include <gtest/gtest.h>

using namespace scenes;

namespace {

constexpr uint8_t kPictureIndex = 77;

struct TGameOverRig : TSceneRig {
    TQorSystem database;
    TQorGameOverScene scene{draw, input, assets, database};

    TGameOverRig() {
        // The file name has to match GameOverName below, and the picture is 320 by 240 so that
        // both corner pixels tested show its one colour.
        dir.Write("GameOver/End.xyz", SolidXyz(320, 240, kPictureIndex));
        database.GameOverName = "End";
    }
};

} // namespace

TEST(TQorGameOverScene, FadesInSlowlyAndShowsThePicture) {
    TGameOverRig rig;
    rig.Frame(rig.scene);
    EXPECT_TRUE(rig.scene.Started());
    EXPECT_EQ(rig.draw.FrameTicks(), 100u); // one step of brightness per frame
    EXPECT_EQ(rig.draw.Board().Brightness(), 100);
    EXPECT_EQ(rig.Pixel(0, 0), rig.scene.Sheet().Colors()[kPictureIndex]);
    EXPECT_EQ(rig.Pixel(319, 239), rig.scene.Sheet().Colors()[kPictureIndex]);
    EXPECT_TRUE(rig.log.empty()); // no music, no sound
}

TEST(TQorGameOverScene, OnlyDecisionOrCancelRestartsTheGame) {
    const struct {
        TKey key;
        bool resets;
    } cases[] = {{TKey::Enter, true},  {TKey::Z, true},      {TKey::Escape, true},
                 {TKey::X, true},      {TKey::Left, false},  {TKey::Down, false},
                 {TKey::Shift, false}, {TKey::Digit1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        TGameOverRig rig;
        rig.Frame(rig.scene);
        if (c.resets) {
            EXPECT_THROW(rig.Frame(rig.scene, {c.key}), EVantorDrawReset);
            EXPECT_FALSE(rig.scene.Started());
            EXPECT_EQ(rig.draw.Board().Brightness(), 0);
            // 100 ticks for the fade in and another 100 for the fade out before the throw.
            EXPECT_EQ(rig.draw.FrameTicks(), 200u);
        } else {
            rig.Frame(rig.scene, {c.key});
            EXPECT_TRUE(rig.scene.Started());
            EXPECT_EQ(rig.draw.Board().Brightness(), 100);
        }
    }
}

TEST(TQorGameOverScene, AMissingPictureIsAnError) {
    TGameOverRig rig;
    // End.xyz still exists; only the name asked for has no file.
    rig.database.GameOverName = "Elsewhere";
    EXPECT_THROW(rig.Frame(rig.scene), std::runtime_error);
}
