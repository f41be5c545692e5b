/*
 * Covers wave sound from file bytes to mixed output. The ReadWaveFile tests check which files are
 * accepted and how their samples become 16-bit values; the rest load generated samples into a
 * TWaveBuffer, play it and inspect what comes out. TWaveRig puts the player behind a TAudioMixer,
 * so expected values include volume, balance, resampling and overlapping copies. Playback moves
 * with the frames rendered, whereas fades also need the clock in Now to be set.
 */
#include "audio/WavePlayer.h"

#include "audio/AudioErrors.h"
#include "audio/AudioTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace audiotest;

namespace {

std::vector<int16_t> Constant(size_t frames, int16_t value) {
    return std::vector<int16_t>(frames, value);
}

// Rising values make the playing position readable from the output; frames times step has to stay
// within 16 bits.
std::vector<int16_t> Ramp(size_t frames, int step) {
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<int16_t>(static_cast<int>(i) * step);
    }
    return samples;
}

// A wave player with two channels behind a mixer, on a clock the test sets.
struct TWaveRig {
    uint32_t Now = 0;
    TWavePlayer Player{[this] { return Now; }};
    // The mixer is given a pointer to Player. Being declared after it, the mixer is destroyed
    // first and does not outlive its source.
    TAudioMixer Mixer{[this] { return Now; }};
    TWaveRig() {
        Player.SetChannelCount(2);
        Mixer.AddSource(&Player);
    }
    TWaveBuffer& Load(int channel, int rate, const std::vector<int16_t>& samples) {
        TWaveBuffer& buffer = Player.Channel(channel);
        buffer.LoadFromMemory(PcmWave(1, static_cast<uint32_t>(rate), samples), "sound");
        return buffer;
    }
    // The output is interleaved stereo: frame i has its left sample at 2 * i and its right one at
    // 2 * i + 1.
    std::vector<int16_t> Render(size_t frames) { return Pull(Mixer, frames); }
};

TEST(ReadWaveFile, AcceptsPcmAndRefusesOtherFormats) {
    const auto fmt16 = FormatChunk(1, 1, 22050, 16);
    const std::vector<uint8_t> pcm{0x34, 0x12, 0xFF, 0xFF};
    auto shortData = RiffFile({{"fmt ", fmt16}, {"data", pcm}});
    shortData.resize(shortData.size() - 1);
    auto riffx = RiffFile({{"fmt ", fmt16}, {"data", pcm}});
    riffx[3] = 'X';
    // As common tools write them: odd-length chunks, each followed by its pad byte.
    const auto padded = RiffFile(
        {{"LIST", {'I', 'N', 'F', 'O', 'x'}}, {"fmt ", fmt16}, {"bext", {7}}, {"data", pcm}});
    auto cutInList = RiffFile({{"LIST", {'I', 'N', 'F', 'O', 'x'}}, {"fmt ", fmt16}});
    // Keeps the 12-byte RIFF header, the 8-byte chunk header and 3 of the 5 bytes the chunk
    // promises.
    cutInList.resize(12 + 8 + 3);
    // An odd data chunk ending the file without its pad still plays.
    auto oddData = RiffFile({{"fmt ", fmt16}, {"data", {0x34, 0x12, 0xFF, 0xFF, 0x55}}});
    // Removes the pad byte only. The fifth data byte, 0x55, is half a sample and is dropped, so
    // the same two samples remain as in the plain file.
    oddData.pop_back();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool valid;
    } cases[] = {
        {"plain", RiffFile({{"fmt ", fmt16}, {"data", pcm}}), true},
        {"a chunk before the format",
         RiffFile({{"LIST", {1, 2, 3, 4, 5, 6}},
                   {"fmt ", fmt16},
                   {"fact", {0, 0, 0, 0}},
                   {"data", pcm}}),
         true},
        {"odd chunks with their pad bytes", padded, true},
        {"odd data chunk without its pad at the end", oddData, true},
        {"ends inside a chunk", cutInList, false},
        {"format tag 3", RiffFile({{"fmt ", FormatChunk(3, 1, 22050, 32)}, {"data", pcm}}), false},
        {"not RIFF", riffx, false},
        {"data past the end", shortData, false},
        {"no data chunk", RiffFile({{"fmt ", fmt16}}), false},
        {"data before the format", RiffFile({{"data", pcm}, {"fmt ", fmt16}}), false},
        {"format chunk cut short", RiffFile({{"fmt ", {1, 0, 1, 0, 0x22, 0x56}}, {"data", pcm}}),
         false},
        {"no channels", RiffFile({{"fmt ", FormatChunk(1, 0, 22050, 16)}, {"data", pcm}}), false},
        {"12-bit samples", RiffFile({{"fmt ", FormatChunk(1, 1, 22050, 12)}, {"data", pcm}}),
         false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.valid) {
            // The accepted files carry the same samples: bytes 34 12 are 0x1234 in little-endian
            // order, and FF FF is -1.
            const TWaveData wave = ReadWaveFile(c.bytes);
            EXPECT_EQ(wave.Channels, 1);
            EXPECT_EQ(wave.Rate, 22050);
            EXPECT_EQ(wave.Samples, (std::vector<int16_t>{0x1234, -1}));
        } else {
            EXPECT_THROW(ReadWaveFile(c.bytes), EInvalidWaveFile);
        }
    }
}

TEST(ReadWaveFile, ConvertsSampleSizesTo16Bits) {
    // Eight-bit samples are unsigned around 128, so 255 becomes 127 * 256 = 32512. Wider samples
    // keep their two highest bytes: 99 34 12 gives 0x1234.
    const struct {
        int channels, bits;
        std::vector<uint8_t> data;
        std::vector<int16_t> samples;
    } cases[] = {
        {1, 8, {0, 128, 255}, {-32768, 0, 32512}},
        {2, 8, {0, 255, 128}, {-32768, 32512}}, // the odd byte is a partial frame
        {1, 24, {0x99, 0x34, 0x12, 0x00, 0x00, 0x80}, {0x1234, -32768}},
        {1, 32, {0, 0, 0xFF, 0x7F}, {32767}},
        {2, 16, {1, 0, 2, 0, 3, 0, 4, 0}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels of " << c.bits << " bits");
        const TWaveData wave = ReadWaveFile(
            RiffFile({{"fmt ", FormatChunk(1, c.channels, 8000, c.bits)}, {"data", c.data}}));
        EXPECT_EQ(wave.Channels, c.channels);
        EXPECT_EQ(wave.Samples, c.samples);
    }
}

TEST(TWaveBuffer, AppliesVolumeAndBalance) {
    // Volume is not linear: 50 leaves 1334 of 10000. Balance weakens only the side it moves away
    // from, and even at the extreme that side keeps 316, about 30 dB down. Values outside 0..100
    // act like the nearest limit.
    const struct {
        int volume, balance;
        int left, right;
    } cases[] = {{100, 50, 10000, 10000}, {100, 0, 10000, 316}, {100, 100, 316, 10000},
                 {50, 50, 1334, 1334},    {0, 50, 0, 0},        {100, -20, 10000, 316},
                 {150, 50, 10000, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", balance " << c.balance);
        TWaveRig rig;
        // Play takes volume, tempo, loop flag and balance, in that order.
        rig.Load(0, 44100, Constant(1000, 10000)).Play(c.volume, 100, false, c.balance);
        const auto out = rig.Render(10);
        EXPECT_NEAR(out[0], c.left, 1);
        EXPECT_NEAR(out[1], c.right, 1);
    }
}

TEST(TWaveBuffer, PlaysAtTheTemposFrequency) {
    // The frequency is the file's rate times the tempo percentage, held to 100..100000 Hz: 8000 at
    // 1 % would be 80 and is raised to 100. Output runs at 44100 Hz, so 22050 Hz steps half a
    // sample per frame and interpolates 0, 5, 10, 15; at 100000 Hz the second value is 22.675,
    // rounded to 23.
    const struct {
        int rate, tempo, frequency;
        std::vector<int16_t> first; // left channel of the first frames
    } cases[] = {
        {22050, 200, 44100, {0, 10, 20, 30}},
        {22050, 100, 22050, {0, 5, 10, 15}},
        {44100, 300, 100000, {0, 23, 45, 68}}, // clamped: step 2.2675...
        {8000, 1, 100, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz at " << c.tempo << " %");
        TWaveRig rig;
        TWaveBuffer& buffer = rig.Load(0, c.rate, Ramp(1000, 10));
        buffer.Play(100, c.tempo, false, 50);
        EXPECT_EQ(buffer.Frequency(0), c.frequency);
        const auto out = rig.Render(4);
        for (size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(out[2 * i], c.first[i]) << "frame " << i;
        }
    }
}

TEST(TWaveBuffer, OverlapsFourCopiesAndRestartsTheFirstOnTheFifth) {
    TWaveRig rig;
    TWaveBuffer& buffer = rig.Load(0, 44100, Constant(1000, 1000));
    // The plays fall at frames 0, 10, 20, 30 and 40, and 50 frames have gone by when the loop
    // ends. The fifth play takes over the copy begun at frame 0 instead of adding a fifth.
    for (int i = 0; i < 5; ++i) {
        buffer.Play(100, 100, false, 50);
        rig.Render(10);
    }
    // Copies started at frames 10, 20 and 30 and the restarted first one at 40.
    EXPECT_EQ(rig.Render(1)[0], 4000);
    // Frame 50 was used by the check above, so this covers 51 to 1009, the last frame of the copy
    // that started at 10.
    rig.Render(959);
    EXPECT_EQ(rig.Render(1)[0], 3000) << "frame 1010: the copy from frame 10 has ended";
    rig.Render(29);
    EXPECT_EQ(rig.Render(1)[0], 0) << "frame 1040: all done";
    EXPECT_FALSE(buffer.IsPlaying());
}

TEST(TWaveBuffer, LoopsOrStopsAtTheEnd) {
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        TWaveRig rig;
        TWaveBuffer& buffer = rig.Load(0, 44100, Ramp(100, 100));
        buffer.Play(100, 100, loop, 50);
        const auto out = rig.Render(150);
        EXPECT_EQ(out[2 * 99], 9900);
        // Frame 120 of a 100-frame sound is sample 20 of the second pass, 20 * 100 = 2000.
        EXPECT_EQ(out[2 * 120], loop ? 2000 : 0);
        EXPECT_EQ(buffer.IsPlaying(), loop);
    }
}

TEST(TWaveBuffer, ReportsThePositionOfTheFirstPlayingCopy) {
    TWaveRig rig;
    TWaveBuffer& buffer = rig.Load(0, 22050, Constant(44100, 1));
    EXPECT_EQ(buffer.Position(), 0.0);
    buffer.Play(100, 100, false, 50);
    rig.Render(22050);
    // Position is in seconds of the sound: 22050 output frames at 44100 Hz are half a second,
    // whatever the file's own rate.
    EXPECT_DOUBLE_EQ(buffer.Position(), 0.5);
    buffer.Stop();
    EXPECT_EQ(buffer.Position(), 0.0);
}

TEST(TWaveBuffer, FadesWithTheClock) {
    TWaveRig rig;
    TWaveBuffer& music = rig.Player.Music();
    music.LoadFromMemory(PcmWave(1, 44100, Constant(44100, 10000)), "music");
    music.Play(100, 100, true, 50);
    rig.Now = 1000;
    music.FadeOut(1000);
    // Renders once at the starting time, so the fade is seen at full level before the clock jumps.
    rig.Render(1);
    rig.Now = 1500;
    rig.Render(512); // the gain glides over one block
    EXPECT_NEAR(rig.Render(1)[0], 1334, 1) << "level 50 sounds like volume 50";
    rig.Now = 2000;
    // The clock has reached the end of the fade, but the gain still needs this block to glide down
    // to zero.
    rig.Render(512);
    EXPECT_EQ(rig.Render(1)[0], 0);
    music.FadeIn(0);
    rig.Render(512);
    EXPECT_EQ(rig.Render(1)[0], 10000);
}

TEST(TWavePlayer, ResizesItsChannelList) {
    TWavePlayer player([] { return 0u; });
    // A negative count is treated as zero, and the list can grow again after shrinking.
    const struct { int requested, count; } cases[] = {{16, 16}, {3, 3}, {-4, 0}, {5, 5}};
    for (const auto& c : cases) {
        player.SetChannelCount(c.requested);
        EXPECT_EQ(player.ChannelCount(), c.count);
    }
    // Indices start at 0, so with five channels 4 is the last valid one.
    EXPECT_THROW(player.Channel(5), std::out_of_range);
}

TEST(TWaveBuffer, IsEmptyAfterAFailedLoad) {
    TWaveRig rig;
    TWaveBuffer& buffer = rig.Load(0, 44100, Constant(100, 1));
    // The buffer held a good sound before this call. A failed load discards it, so a later Play
    // stays silent instead of repeating the old sound.
    EXPECT_THROW(buffer.LoadFromMemory({}, "broken"), EInvalidWaveFile);
    EXPECT_FALSE(buffer.Loaded());
    EXPECT_EQ(buffer.FileName(), "");
    buffer.Play(100, 100, false, 50);
    EXPECT_FALSE(buffer.IsPlaying());
}

} // namespace
