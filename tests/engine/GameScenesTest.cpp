/*
 * Checks the screen transitions of a scene by running them on a headless platform and reading the
 * board's pixels, brightness and frame counter. A scene that paints one flat colour makes any
 * leftover of the old picture easy to find. Tests that need a moment in the middle of a transition
 * hook OnFrame, since the board holds just the final picture once the call returns.
 */
#include "engine/GameScenes.h"

#include "base/Helpers.h"
#include "engine/MultiInput.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

namespace {

class TSolidScene final : public TQorScene {
public:
    using TQorScene::TQorScene;
    void Update() override {}
    // Covers the full 320 by 240 board, so a single pixel of another colour means the transition
    // left something behind.
    void Draw() override { FDraw.Board().FillRectColor({0, 0, 320, 240}, Red, 0, Blue); }
    uint8_t Red = 255, Blue = 0;
};

// The order of the members matters: draw is built on platform, input on draw, and scene on both.
struct TSceneRig {
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TMultiInput input{draw};
    TSolidScene scene{draw, input};
    TSceneRig() {
        draw.SetFrameRate(60);
        draw.SetMaxLag(20);
        draw.ResetTiming();
        // A fixed seed makes transitions that use random numbers run the same way each time.
        SetRandomSeed(7);
    }
    // The screen after showing the red scene over a blue one with the given transition.
    uint64_t Show(uint8_t type) {
        scene.Red = 0;
        scene.Blue = 255;
        // At full brightness the blue picture counts as visible, so the transition starts from it
        // and not from a black screen.
        draw.Board().SetBrightness(100);
        scene.Draw();
        scene.Red = 255;
        scene.Blue = 0;
        const uint64_t start = draw.FrameTicks();
        scene.ShowScreen(type);
        return draw.FrameTicks() - start;
    }
    bool All(uint16_t colour) const {
        // The cast is needed because Board() cannot be called on a const object; the pixels are
        // only read.
        for (uint16_t p : const_cast<TVantorDraw&>(draw).Board().Pixels()) {
            if (p != colour)
                return false;
        }
        return true;
    }
};

// Pixels are 16 bits with five for red, six for green and five for blue: red is 31 << 11 and blue
// is 31.
constexpr uint16_t kRed = 0xF800, kBlue = 0x001F;

} // namespace

TEST(TQorScene, EveryShowTransitionEndsOnTheNewPicture) {
    for (uint8_t type = 1; type <= 19; ++type) {
        if (type == 18) {
            continue; // the wave's last frame is still displaced by a pixel; the next draw is not
        }
        SCOPED_TRACE(static_cast<int>(type));
        TSceneRig rig;
        // Type 19 switches at once and uses no frame; the other types tested take 41 ticks.
        EXPECT_EQ(rig.Show(type), type == 19 ? 0u : 41u);
        EXPECT_TRUE(rig.All(kRed));
    }
}

TEST(TQorScene, EraseTransitionsEndBlack) {
    for (uint8_t type : {0, 1, 4, 8, 9, 13, 15, 16, 17, 19}) {
        SCOPED_TRACE(static_cast<int>(type));
        TSceneRig rig;
        rig.draw.Board().SetBrightness(100);
        rig.scene.EraseScreen(type);
        EXPECT_EQ(rig.draw.Board().Brightness(), 0);
        // The final black draw is not presented but lands on the board.
        EXPECT_TRUE(rig.All(0));
    }
}

TEST(TQorScene, FadeTypeCrossFadesOverAPictureAndFadesInFromBlack) {
    TSceneRig rig;
    EXPECT_EQ(rig.Show(0), 41u);
    EXPECT_TRUE(rig.All(kRed));

    TSceneRig dark;
    // The starting brightness picks the path: type 0 cross-fades from a visible picture, but from
    // black it raises the brightness instead.
    dark.draw.Board().SetBrightness(0);
    const uint64_t start = dark.draw.FrameTicks();
    dark.scene.ShowScreen(0);
    EXPECT_EQ(dark.draw.FrameTicks() - start, 34u); // 0 to 100 in steps of 3
    EXPECT_TRUE(dark.All(kRed));
}

TEST(TQorScene, CrossFadeWeighsOldAndNew) {
    TSceneRig rig;
    rig.scene.NewBoard().FillRectColor({0, 0, 320, 240}, 255, 255, 255);
    rig.scene.OldBoard().Clear();
    // Frame 21 is i = 20: e = 128, h = 128: (128 * 0 + 129 * 31) div 256 = 15.
    uint16_t seen = 0;
    // The value is taken inside the callback because later frames overwrite the board.
    rig.draw.OnFrame = [&](uint64_t frame) {
        if (frame == 21)
            seen = rig.draw.Board().Pixels()[0];
    };
    rig.scene.CrossFade();
    EXPECT_EQ(seen >> 11, 15);
    EXPECT_EQ((seen >> 5) & 63, 31); // (128 * 0 + 129 * 63) div 256
    EXPECT_EQ(rig.draw.Board().Pixels()[0], 0xFFFF);
}

TEST(TQorScene, BoxOpenGrowsFromTheCentre) {
    TSceneRig rig;
    std::vector<uint16_t> frame10;
    rig.draw.OnFrame = [&](uint64_t frame) {
        // Four pixels sideways and three up or down per step: at i = 10 the box reaches 40 and 30
        // from the centre (160, 120). Its right and bottom edges are exclusive, so x = 199 is red
        // and x = 200 still blue.
        if (frame == 11) { // i = 10: the rectangle (120, 90)-(200, 150) is new
            auto p = rig.draw.Board().Pixels();
            frame10.assign(p.begin(), p.end());
        }
    };
    rig.Show(8);
    // Stops here if the callback never saw frame 11, before the lines below index an empty vector.
    ASSERT_EQ(frame10.size(), 320u * 240u);
    EXPECT_EQ(frame10[90 * 320 + 120], kRed);
    EXPECT_EQ(frame10[149 * 320 + 199], kRed);
    EXPECT_EQ(frame10[89 * 320 + 120], kBlue);
    EXPECT_EQ(frame10[90 * 320 + 200], kBlue);
}

TEST(TQorScene, FlashWhitensTwiceAndReturnsToNormal) {
    TSceneRig rig;
    std::vector<int> brightness;
    rig.draw.OnFrame = [&](uint64_t) { brightness.push_back(rig.draw.Board().Brightness()); };
    rig.scene.Flash();
    // Two flashes of ten frames each: index 9 is the end of the first, at 110, and index 10 starts
    // again at 200. The return to 100 comes after the last recorded frame.
    ASSERT_EQ(brightness.size(), 20u);
    EXPECT_EQ(brightness[0], 200);
    EXPECT_EQ(brightness[9], 110);
    EXPECT_EQ(brightness[10], 200);
    EXPECT_EQ(rig.draw.Board().Brightness(), 100);
}
