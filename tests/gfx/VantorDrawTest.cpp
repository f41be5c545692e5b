/*
 * Checks frame pacing, lag counting, display keys and the restart loop of the draw object on a
 * headless platform. Time passes through the platform's Delay, both for a frame's own work and for
 * the sleep inside WaitFrame, so the tests can demand exact milliseconds. ResetTiming starts the
 * schedule, WaitFrame moves it on by one frame, and GetLag tells how far the clock has run past
 * the next due frame.
 */
#include "gfx/VantorDraw.h"

#include "platform/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

TEST(TVantorDraw, ReleasesFramesOnTheScheduleOfEachSecond) {
    THeadlessPlatform platform;
    TVantorDraw draw(platform);
    draw.SetFrameRate(60);
    draw.SetMaxLag(20);
    draw.ResetTiming();
    // Frame k of a second is released strictly after k * 16.67 ms; the 61st frame starts a new
    // second exactly 1000 ms after the previous one began (plus the 1 ms sleep of each wait).
    for (int frame = 0; frame < 130; ++frame) {
        SCOPED_TRACE(frame);
        // Counted before the frame's own Delay, so that call is included: frame 1 expects two, its
        // work and the wait's sleep, while frame 3 does no work and expects one.
        const int delays = platform.DelayCount();
        if (frame % 3 != 0) {
            platform.Delay(frame % 3); // the frame's own work
        }
        draw.WaitFrame();
        const int second = frame / 60, k = frame % 60;
        // Integer division drops the fraction: k = 1 gives 16 and k = 59 gives 983. One
        // millisecond more is the first whole one past the exact time, 17 after 16.67 and 984
        // after 983.33.
        const uint32_t due = 1000 * second + (k == 0 ? 0 : static_cast<uint32_t>(k * 1000 / 60));
        EXPECT_EQ(draw.ElapsedTime(), due + 1);
        EXPECT_EQ(draw.GetLag(), -1); // the next frame is not due yet
        // One sleep to the frame's time, not one per millisecond.
        EXPECT_EQ(platform.DelayCount() - delays, frame % 3 == 0 ? 1 : 2);
    }
    EXPECT_EQ(draw.FrameTicks(), 130u);
}

TEST(TVantorDraw, DropsABacklogLongerThanMaxLag) {
    THeadlessPlatform platform;
    TVantorDraw draw(platform);
    draw.SetFrameRate(60);
    draw.SetMaxLag(20);
    draw.ResetTiming();
    draw.WaitFrame();
    platform.Delay(200); // 12 frames behind: caught up frame by frame
    // The next frame was due at 16.67 ms and the clock reads 201, so the lag is (201 - 16.67) /
    // 16.67 = 11.06 frames.
    EXPECT_EQ(draw.GetLag(), 11);
    const uint32_t before = draw.ElapsedTime();
    draw.WaitFrame();
    EXPECT_EQ(draw.ElapsedTime(), before + 1);
    platform.Delay(1000); // a stall: the schedule restarts from now
    draw.WaitFrame();
    EXPECT_EQ(draw.GetLag(), -1);
}

TEST(TVantorDraw, RoundsLagHalvesToEvenAndClampsSettings) {
    THeadlessPlatform platform;
    TVantorDraw draw(platform);
    draw.SetFrameRate(100); // 10 ms frames
    draw.SetFrameRate(0);   // ignored
    EXPECT_EQ(draw.FrameRate(), 100);
    draw.SetMaxLag(0);
    EXPECT_EQ(draw.MaxLag(), 1);
    draw.ResetTiming();
    // Times count from ResetTiming, so the loop delays by the differences. With 10 ms frames, 15
    // is 1.5 frames and 25 is 2.5, and both round to 2.
    const struct {
        uint32_t ms;
        int lag;
    } cases[] = {{4, 0}, {5, 0}, {15, 2}, {25, 2}, {35, 4}, {36, 4}};
    uint32_t elapsed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        platform.Delay(c.ms - elapsed);
        elapsed = c.ms;
        EXPECT_EQ(draw.GetLag(), c.lag);
    }
}

TEST(TVantorDraw, DisplayKeysSwitchModesAndReset) {
    THeadlessPlatform platform;
    TVantorDraw draw(platform);
    draw.SetScreenZoom(true);
    draw.SetScreenMode(TScreenMode::smWindow);
    draw.Initialize();
    EXPECT_EQ(platform.Mode(), TDisplayMode::Window2x);

    struct TKeyScript final : TDeviceScript {
        TKey key = TKey::None;
        void DevicesForFrame(uint64_t, TDeviceState& state, TKeySet& keyDowns) override {
            if (key != TKey::None) {
                state.Held.set(KeyIndex(key));
                keyDowns.set(KeyIndex(key));
                // Cleared so that one assignment presses the key in a single frame and the next
                // pump starts with no key down.
                key = TKey::None;
            }
        }
    } script;
    draw.SetDeviceScript(&script);
    script.key = TKey::F5;
    draw.PumpMessages();
    EXPECT_EQ(platform.Mode(), TDisplayMode::Window1x);
    script.key = TKey::F4;
    draw.PumpMessages();
    EXPECT_EQ(platform.Mode(), TDisplayMode::FullScreen);
    script.key = TKey::F12;
    EXPECT_THROW(draw.PumpMessages(), EVantorDrawReset);
    platform.RequestQuit();
    EXPECT_THROW(draw.PumpMessages(), EVantorDrawAbort);
}

TEST(TVantorDraw, RunRestartsOnResetAndReportsErrors) {
    THeadlessPlatform platform;
    TVantorDraw draw(platform);
    int runs = 0;
    const int code = draw.Run(
        [&] {
            if (++runs < 3) {
                throw EVantorDrawReset{};
            }
            throw EVantorDrawAbort{};
        },
        "Game");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(runs, 3);

    testing::internal::CaptureStderr();
    // The carriage return becomes a space, so the message stays on one line of output.
    EXPECT_EQ(draw.Run([] { throw std::runtime_error("broken\rdata"); }, "Game"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Game: broken data\n");
}
