/*
 * Checks TMP3Player from a caller's side: play a file, pull mixed frames, then ask for its state.
 * Tests that need sound encode a tone at run time with the lame command and skip themselves when
 * that yields no file; the refusal and clamping tests run without it. TMp3Rig joins the player to
 * a clock that the test sets by hand, so fades follow Now while the playing position follows the
 * frames rendered.
 */
#include "audio/MP3Player.h"

#include "audio/AudioErrors.h"
#include "audio/AudioTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace audiotest;

namespace {

constexpr size_t kSeconds1 = 44100;

// One second of a 440 Hz tone, encoded by lame into dir; empty when lame is missing.
std::string EncodeTone(const TTempDir& dir) {
    if (!OnPath("lame")) {
        return {};
    }
    std::vector<int16_t> pcm(kSeconds1);
    for (size_t i = 0; i < pcm.size(); ++i) {
        // The peak of 16000 leaves a margin over the 10000 that the loop test demands after lossy
        // encoding.
        pcm[i] = static_cast<int16_t>(
            std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 44100) * 16000);
    }
    WriteFile(dir / "tone.wav", PcmWave(1, 44100, pcm));
    const std::string mp3 = (dir / "tone.mp3").string();
    if (!RunQuietly("lame --quiet -b 128 '" + (dir / "tone.wav").string() + "' '" + mp3 + "'")) {
        return {};
    }
    return mp3;
}

struct TMp3Rig {
    uint32_t Now = 0;
    // The clock lambda captures this, so a rig has to stay where it was built; a copy's player
    // would go on reading the first rig's Now.
    TMP3Player Player{[this] { return Now; }};

    // Renders frame by frame until the music first loops; the frames it took.
    size_t FramesUntilLooped(size_t limit) {
        float acc[2];
        // Asking for one frame per call pins the loop to an exact frame; a larger block would only
        // show that it happened somewhere inside. A result equal to limit means no loop was seen.
        for (size_t n = 0; n < limit; ++n) {
            acc[0] = acc[1] = 0.0f;
            Player.MixInto(acc, 1, Now);
            if (Player.Looped()) {
                return n;
            }
        }
        return limit;
    }
    std::vector<float> Render(size_t frames) {
        std::vector<float> acc(2 * frames, 0.0f);
        Player.MixInto(acc.data(), frames, Now);
        return acc;
    }
};

float Peak(const std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

TEST(TMP3Player, PlaysAnEncodedFileToItsEndAndLoops) {
    TTempDir dir;
    const std::string mp3 = EncodeTone(dir);
    if (mp3.empty()) {
        GTEST_SKIP() << "lame is not installed";
    }
    // Tempo is a percentage of normal speed, so one pass takes 22050 output frames at 200 and
    // 88200 at 50.
    const struct {
        int tempo;
        size_t frames; // output frames for one pass
    } cases[] = {{100, kSeconds1}, {200, kSeconds1 / 2}, {50, 2 * kSeconds1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tempo " << c.tempo);
        TMp3Rig rig;
        rig.Player.Play(mp3);
        rig.Player.SetTempo(c.tempo);
        EXPECT_TRUE(rig.Player.Playing());
        // The encoder's delay and padding are removed by the decoder; allow one MPEG frame.
        const size_t frames = rig.FramesUntilLooped(4 * kSeconds1);
        // The allowance scales with the pass: one 1152-sample frame becomes 576 output frames at
        // tempo 200 and 2304 at 50.
        EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(c.frames),
                    1152.0 * c.frames / kSeconds1);
        EXPECT_LT(rig.Player.Position(), 0.01) << "a new pass starts at 0 s";
        EXPECT_GT(Peak(rig.Render(4410)), 10000.0f) << "still sounding after the loop";
        EXPECT_TRUE(rig.Player.Playing());
    }
}

TEST(TMP3Player, ReportsItsPositionInSeconds) {
    TTempDir dir;
    const std::string mp3 = EncodeTone(dir);
    if (mp3.empty()) {
        GTEST_SKIP() << "lame is not installed";
    }
    TMp3Rig rig;
    rig.Player.Play(mp3);
    rig.Render(kSeconds1 / 2);
    EXPECT_NEAR(rig.Player.Position(), 0.5, 0.001);
    rig.Player.Stop();
    EXPECT_FALSE(rig.Player.Playing());
    EXPECT_EQ(rig.Player.Position(), 0.0);
    EXPECT_EQ(Peak(rig.Render(100)), 0.0f);
}

TEST(TMP3Player, RefusesFilesWithoutAStream) {
    TTempDir dir;
    WriteFile(dir / "text.mp3", std::vector<uint8_t>(64, 'a'));
    WriteFile(dir / "empty.mp3", {});
    for (const char* name : {"text.mp3", "empty.mp3"}) {
        SCOPED_TRACE(name);
        TMp3Rig rig;
        EXPECT_THROW(rig.Player.Play((dir / name).string()), EMp3Error);
        EXPECT_FALSE(rig.Player.Playing());
    }
    // A file that cannot be opened is only required to raise some std::runtime_error, not
    // EMp3Error.
    TMp3Rig rig;
    EXPECT_THROW(rig.Player.Play((dir / "missing.mp3").string()), std::runtime_error);
}

TEST(TMP3Player, ClampsItsSettings) {
    // Balance and volume are held to 0..100, tempo to 1..10000, so a tempo of zero cannot be set.
    const struct {
        int value, balance, volume, tempo;
    } cases[] = {{-5, 0, 0, 1}, {50, 50, 50, 50}, {150, 100, 100, 150}, {20000, 100, 100, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "set to " << c.value);
        TMp3Rig rig;
        rig.Player.SetBalance(c.value);
        rig.Player.SetVolume(c.value);
        rig.Player.SetTempo(c.value);
        EXPECT_EQ(rig.Player.Balance(), c.balance);
        EXPECT_EQ(rig.Player.Volume(), c.volume);
        EXPECT_EQ(rig.Player.Tempo(), c.tempo);
    }
}

TEST(TMP3Player, FadesWithTheClock) {
    TTempDir dir;
    const std::string mp3 = EncodeTone(dir);
    if (mp3.empty()) {
        GTEST_SKIP() << "lame is not installed";
    }
    TMp3Rig rig;
    rig.Player.Play(mp3);
    rig.Now = 100;
    rig.Player.FadeIn(1000);
    EXPECT_EQ(rig.Player.FadeLevel(), 0);
    // The fade began at 100 and lasts 1000 ms, so at 350 it has covered 250 ms and stands at level
    // 25.
    rig.Now = 350;
    rig.Render(10);
    EXPECT_EQ(rig.Player.FadeLevel(), 25);
    rig.Player.FadeIn(1000); // ignored while fading in
    // The clock has not moved, so a restarted fade would show level 0 here instead of 25.
    rig.Render(10);
    EXPECT_EQ(rig.Player.FadeLevel(), 25);
    rig.Player.FadeOut(0);
    EXPECT_EQ(rig.Player.FadeLevel(), 0);
    // These 600 frames are thrown away: silence is required only after them, not from the first
    // frame after the drop.
    rig.Render(600);
    EXPECT_EQ(Peak(rig.Render(100)), 0.0f) << "silent at level 0";
    rig.Player.FadeIn(0);
    EXPECT_EQ(rig.Player.FadeLevel(), 100);
}

} // namespace
