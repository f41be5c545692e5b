/*
 * Checks the audio chain from its arithmetic (volume, balance, tempo, fades) through resampling
 * and summing to clipped 16-bit output, and then a fade over real music files. The math tests are
 * tables, with SCOPED_TRACE naming the row that failed. The last test starts music, stamps a fade,
 * renders one block and measures the level. Its clock is a plain variable, so pulling frames does
 * not move the time.
 */
#include "audio/AudioMixer.h"

#include "audio/AudioHarmony.h"
#include "audio/AudioTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace audiotest;

namespace {

// Rounds to nearest, with halves away from zero: 127 * 50 / 100 is 63.5 and gives 64, 7 * -1 / 2
// is -3.5 and gives -4. A zero divisor yields 0. The last row's product, 4000000000, does not fit
// a signed 32-bit int.
TEST(AudioMixerMath, MulDivRoundsHalfAwayFromZero) {
    const struct {
        int a, b, c, result;
    } cases[] = {{127, 50, 100, 64}, {1, 1, 2, 1}, {-1, 1, 2, -1}, {250, 100, 1000, 25},
                 {249, 1, 100, 2},   {5, 3, 0, 0}, {7, -1, 2, -4}, {2000000000, 2, 4, 1000000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " * " << c.b << " / " << c.c);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result);
    }
}

// Volume and level multiply into one percentage, and each percent below 100 costs 35 millibels: 50
// gives -1750, and 10^(-17.5 / 20) is 0.13335. Balance attenuates the far side by 60 millibels per
// step from 50. The two attenuations add in decibels, so their gains multiply.
TEST(AudioMixerMath, TurnsVolumeAndBalanceIntoGains) {
    const struct {
        int volume, level, balance;
        float left, right;
    } cases[] = {
        {100, 100, 50, 1.0f, 1.0f},
        {0, 100, 50, 0.0f, 0.0f},                     // silence, not -35 dB
        {100, 0, 50, 0.0f, 0.0f},                     // a fade at 0 is silent too
        {1, 100, 50, 0.01851f, 0.01851f},             // -34.65 dB
        {50, 100, 50, 0.13335f, 0.13335f},            // -17.5 dB
        {100, 50, 50, 0.13335f, 0.13335f},            // level scales like volume
        {100, 100, 0, 1.0f, 0.03162f},                // full left: right at -30 dB
        {100, 100, 100, 0.03162f, 1.0f},              // full right
        {100, 100, 75, 0.17783f, 1.0f},               // +1500: left at -15 dB
        {50, 100, 25, 0.13335f, 0.13335f * 0.17783f}, // both together
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", level " << c.level
                                        << ", balance " << c.balance);
        const TStereoGain gains = VoiceGains(c.volume, c.level, c.balance);
        EXPECT_NEAR(gains.Left, c.left, 1e-4);
        EXPECT_NEAR(gains.Right, c.right, 1e-4);
    }
    EXPECT_EQ(VolumeToMillibels(100, 100), 0);
    EXPECT_EQ(VolumeToMillibels(1, 1), -3500) << "1 * 1 div 100 is 0, yet the product is not";
}

// The result is rate * tempo / 100, held between 100 and 100000: 8000 at 1 % would be 80 and
// becomes 100. The rate is 64 bits wide, so 4000000000 clamps to the top and does not turn
// negative.
TEST(AudioMixerMath, ClampsThePlaybackFrequency) {
    const struct {
        int64_t rate;
        int tempo, frequency;
    } cases[] = {{22050, 200, 44100}, {22050, 100, 22050},    {44100, 50, 22050},
                 {8000, 1, 100},      {44100, 10000, 100000}, {4000000000, 100, 100000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.tempo << " %");
        EXPECT_EQ(TempoToFrequency(c.rate, c.tempo), c.frequency);
    }
    // A step is the distance moved in the source per output frame, in 32.32 fixed point: 1 << 32
    // is one whole frame.
    EXPECT_EQ(FrequencyToStep(44100), uint64_t{1} << 32);
    EXPECT_EQ(FrequencyToStep(22050), uint64_t{1} << 31);
}

// Each row starts a fade at time 1000 and reads it at a later time. The level is linear in the
// elapsed time: 750 of 1000 ms leaves 25 going out, 1 of 3 ms gives 33 going in. A fade over 0 ms
// is at its end level at once and no longer running.
TEST(TFadeState, MovesTheLevelWithTheClock) {
    const struct {
        const char* name;
        bool fadeIn;
        int ms;
        uint32_t at;
        int level;
        bool running;
    } cases[] = {
        {"in, quarter way", true, 1000, 1250, 25, true},
        {"in, done", true, 1000, 2000, 100, false},
        {"in, long past", true, 1000, 900000, 100, false},
        {"in over 0 ms", true, 0, 1000, 100, false},
        {"out, rounded", true, 3, 1001, 33, true},
        {"out, three quarters", false, 1000, 1750, 25, true},
        {"out, done", false, 1000, 2000, 0, false},
        {"out over 0 ms", false, 0, 1000, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFadeState fade;
        if (c.fadeIn) {
            fade.In(c.ms, 1000);
        } else {
            fade.Out(c.ms, 1000);
        }
        EXPECT_EQ(fade.Update(c.at), c.level);
        EXPECT_EQ(fade.FadingIn || fade.FadingOut, c.running);
    }
}

// The second In leaves the running fade alone, so the level at 750 still counts from time 0; a
// restart at 500 would give 25. Out begins at 100 although the fade-in had only reached 75, so the
// level jumps there.
TEST(TFadeState, IgnoresARepeatedFadeOfTheSameDirection) {
    TFadeState fade;
    fade.In(1000, 0);
    fade.Update(500);
    fade.In(1000, 500); // must not restart from 0
    EXPECT_EQ(fade.Update(750), 75);
    fade.Out(1000, 750); // the other direction takes over, from full level
    EXPECT_EQ(fade.Update(750), 100);
    EXPECT_EQ(fade.Update(1000), 75);
}

// Adds the same value to both channels of each frame. It must add and not assign, or it would wipe
// out the sources mixed before it.
struct TConstantSource final : TMixSource {
    float Value = 0.0f;
    void MixInto(float* acc, size_t frames, uint32_t) noexcept override {
        for (size_t i = 0; i < 2 * frames; ++i) {
            acc[i] += Value;
        }
    }
};

// Two sources of 20000 sum to 40000, which must saturate at 32767; a plain conversion to 16 bits
// could wrap to a negative sample.
TEST(TAudioMixer, SumsItsSourcesAndClipsTo16Bits) {
    TAudioMixer mixer([] { return 0u; });
    TConstantSource a, b;
    a.Value = 20000.0f;
    b.Value = 20000.0f;
    mixer.AddSource(&a);
    mixer.AddSource(&a); // added once only
    std::vector<int16_t> out(2 * 1000);
    mixer.ReadFrames(out.data(), 1000);
    EXPECT_EQ(out.front(), 20000);
    mixer.AddSource(&b);
    mixer.ReadFrames(out.data(), 1000);
    EXPECT_EQ(out.back(), 32767);
    a.Value = b.Value = -20000.0f;
    mixer.ReadFrames(out.data(), 1000);
    EXPECT_EQ(out.back(), -32768);
    mixer.RemoveSource(&a);
    mixer.RemoveSource(&b);
    mixer.ReadFrames(out.data(), 1000);
    EXPECT_EQ(out.back(), 0);
}

// Each output frame blends the source frames on either side of its position, so a position without
// a successor ends the run. Step 1.5 visits 0 and 1.5, giving 0 and 150, and stops at 3. Room for
// 16 frames exceeds every row, so the source sets the count.
TEST(ResampleAdd, InterpolatesBetweenSourceFrames) {
    const int16_t ramp[] = {0, 100, 200, 300};
    const struct {
        uint64_t step;
        std::vector<float> expected;
    } cases[] = {
        {uint64_t{1} << 32, {0, 100, 200}}, // the last frame needs its successor
        {uint64_t{1} << 31, {0, 50, 100, 150, 200, 250}},
        {uint64_t{3} << 31, {0, 150}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        TResampleVoice voice;
        voice.Step = c.step;
        voice.GainLeft = 1.0f;
        voice.GainRight = 0.5f;
        std::vector<float> acc(2 * 16, 0.0f);
        const size_t n = ResampleAdd(ramp, 4, 1, voice, acc.data(), 16);
        ASSERT_EQ(n, c.expected.size());
        for (size_t i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(acc[2 * i], c.expected[i]);
            EXPECT_FLOAT_EQ(acc[2 * i + 1], c.expected[i] * 0.5f);
        }
    }
}

// The device thread reads the clock once per block while the main thread stamps a fade whenever
// the game asks, so a fade can start after the time of the block being rendered. That must
// count as the fade's start, not as a fade already over.
TEST(TAudioMixer, FadesStampedAfterTheBlocksClockStartFromTheirStartLevel) {
    const bool haveLame = OnPath("lame");
    const struct {
        const char* kind;
        bool fadeIn;
        uint32_t stamp; // the block renders at 1005
    } cases[] = {
        {"wav", false, 1005}, {"wav", false, 1010}, {"wav", true, 1005},
        {"wav", true, 1010},  {"mid", false, 1005}, {"mid", false, 1010},
        {"mid", true, 1010},  {"mp3", false, 1010}, {"mp3", true, 1010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kind << (c.fadeIn ? " in" : " out") << " at " << c.stamp);
        const std::string kind = c.kind;
        if (kind == "mp3" && !haveLame) {
            continue;
        }
        TFakePlatform platform;
        // Declared before harmony, so it is destroyed after it: the recording synthesizer holds a
        // reference to this vector.
        std::vector<TSentMessage> sent;
        TAudioHarmony harmony(platform, [&] { return std::make_unique<TRecordingMidiOut>(sent); });
        ASSERT_TRUE(harmony.OpenMidi());
        ASSERT_TRUE(harmony.OpenWave());
        TTempDir dir;
        std::vector<uint8_t> bytes;
        if (kind == "wav") {
            // One second of a constant 10000, so an output sample shows the gain directly. The
            // test pulls 9825 of its 44100 frames.
            bytes = PcmWave(1, 44100, std::vector<int16_t>(44100, 10000));
        } else if (kind == "mid") {
            // 4800 ticks at 48 per quarter note are 100 quarters, or 50 seconds at MIDI's default
            // tempo, so the note outlasts the test.
            bytes = MidiFile(48, {TTrackWriter().NoteOn(0, 0, 60).NoteOff(4800, 0, 60)});
        } else {
            std::vector<int16_t> tone(44100);
            for (size_t i = 0; i < tone.size(); ++i) {
                tone[i] = static_cast<int16_t>(std::sin(static_cast<double>(i) / 10) * 16000);
            }
            WriteFile(dir / "tone.wav", PcmWave(1, 44100, tone));
            // The encoder writes the music file itself, so bytes stays empty and the write below
            // is skipped.
            ASSERT_TRUE(RunQuietly("lame --quiet '" + (dir / "tone.wav").string() + "' '" +
                                   (dir / "music.mp3").string() + "'"));
        }
        const std::string file = (dir / ("music." + kind)).string();
        if (!bytes.empty()) {
            WriteFile(file, bytes);
        }
        platform.Now = 800;
        ASSERT_TRUE(harmony.PlayMusic(file));
        Pull(harmony.Source(), 200 * 44); // past the MIDI start-up, volumes sent
        const size_t sentBefore = sent.size();
        // The MIDI level shows in the channel volumes sent since.
        const auto lastVolume = [&sent](size_t from) {
            int volume = -1;
            for (size_t i = from; i < sent.size(); ++i) {
                if (sent[i].IsControl(7) && sent[i].Channel() == 0) {
                    volume = sent[i].Data2();
                }
            }
            return volume;
        };
        // The fade takes its start from this clock, which then goes back to 1005 for the block.
        // With a stamp of 1010 the elapsed time is -5 ms; as a uint32_t that is 4294967291, which
        // would pass for a fade long over.
        platform.Now = c.stamp;
        if (c.fadeIn) {
            harmony.FadeIn(800);
        } else {
            harmony.FadeOut(800);
        }
        platform.Now = 1005;
        const std::vector<int16_t> block = Pull(harmony.Source(), 512);
        const int startLevel = c.fadeIn ? 0 : 100;
        if (kind == "wav") {
            // A fade-out keeps full level; a fade-in glides from the music's full level to its
            // silent start over the block, as every change of gain does.
            for (size_t frame = 0; frame < 512; ++frame) {
                const double gain = c.fadeIn ? 1.0 - static_cast<double>(frame) / 512 : 1.0;
                ASSERT_NEAR(block[2 * frame], 10000 * gain, 2) << "frame " << frame;
                ASSERT_EQ(block[2 * frame + 1], block[2 * frame]) << "frame " << frame;
            }
        } else if (kind == "mid") {
            EXPECT_EQ(lastVolume(sentBefore), startLevel);
        } else {
            EXPECT_EQ(harmony.Mp3().FadeLevel(), startLevel);
        }
        // Half way through, the level is half way, whatever the stamp.
        platform.Now = c.stamp + 400;
        Pull(harmony.Source(), 512);
        if (kind == "wav") {
            // The 512 frames pulled before carry the glide to its new gain, so this one frame
            // shows it settled: 10000 * 0.13335 is 1333.5.
            EXPECT_NEAR(Pull(harmony.Source(), 1)[0], 1334, 1) << "level 50 sounds like volume 50";
        } else if (kind == "mid") {
            EXPECT_EQ(lastVolume(sentBefore), 50);
        } else {
            EXPECT_EQ(harmony.Mp3().FadeLevel(), 50);
        }
    }
}

} // namespace
