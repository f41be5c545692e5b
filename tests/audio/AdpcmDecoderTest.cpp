/*
 * Checks the MS ADPCM decoder against blocks written by hand, whose samples can be worked out on
 * paper, and against files that sox both encoded and decoded. The hand-made tests pass
 * DecodeMsAdpcm a channel count, a block size and a coefficient table; the sox test goes through
 * ReadWaveFile, so the wave header is read as well. A mono block is a 7-byte header, which itself
 * yields two samples, then two samples per byte.
 */
#include "audio/AdpcmDecoder.h"

#include "audio/AudioErrors.h"
#include "audio/AudioTestSupport.h"
#include "audio/WaveFile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace audiotest;

namespace {

// Each pair weighs the last sample and the one before it in units of 256: {256, 0} repeats the
// last sample, {512, -256} continues the line through both. A block header picks a pair by its
// index, so the order matters.
const std::vector<std::pair<int16_t, int16_t>> kStandardCoefficients{
    {256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

TEST(DecodeMsAdpcm, ExpandsAHandMadeBlock) {
    TAdpcmFormat format{1, 9, 0, kStandardCoefficients};
    // Predictor 0, delta 16, sample1 100, sample2 50; nibbles +1 then 0, then -1 and +7.
    const std::vector<uint8_t> block{0, 16, 0, 100, 0, 50, 0, 0x10, 0xF7};
    // +1: 100 + 16 = 116, delta 230 * 16 / 256 = 14 -> floor 16
    // 0: 116; -1: 116 - 16 = 100; +7: 100 + 7 * 16 = 212.
    EXPECT_EQ(DecodeMsAdpcm(format, block), (std::vector<int16_t>{50, 100, 116, 116, 100, 212}));
}

// Each field of the 14-byte stereo header comes for left, then right. The one byte after it
// completes a third frame, so 6 samples come out.
TEST(DecodeMsAdpcm, InterleavesStereoNibblesHighFirst) {
    TAdpcmFormat format{2, 15, 0, kStandardCoefficients};
    // Left predictor 0, right predictor 2 (no prediction); deltas 16 and 32.
    const std::vector<uint8_t> block{0, 2, 16, 0, 32, 0, 10, 0, 20, 0, 5, 0, 6, 0, 0x12};
    // Frames: (5, 6), (10, 20), then left +1 -> 26, right +2 -> 0 + 64.
    EXPECT_EQ(DecodeMsAdpcm(format, block), (std::vector<int16_t>{5, 6, 10, 20, 26, 64}));
}

// The seven pairs are numbered 0 to 6, so the 7 in the block's first byte is the first index past
// the table.
TEST(DecodeMsAdpcm, RefusesUnusableFormats) {
    const std::vector<uint8_t> block{7, 16, 0, 0, 0, 0, 0, 0x11};
    const struct {
        const char* name;
        TAdpcmFormat format;
    } cases[] = {
        {"predictor outside the table", {1, 8, 0, kStandardCoefficients}},
        {"block smaller than its header", {1, 6, 0, kStandardCoefficients}},
        {"three channels", {3, 64, 0, kStandardCoefficients}},
        {"no coefficients", {1, 8, 0, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DecodeMsAdpcm(c.format, block), EAcmError);
    }
}

// A complete block always precedes the tail and must decode in full, even where the tail is
// shorter than its 7-byte header and adds nothing.
TEST(DecodeMsAdpcm, DecodesOnlyTheCompleteFramesOfAShortLastBlock) {
    TAdpcmFormat format{1, 9, 0, kStandardCoefficients};
    const std::vector<uint8_t> whole{0, 16, 0, 100, 0, 50, 0, 0x10, 0xF7};
    const std::vector<int16_t> wholeSamples{50, 100, 116, 116, 100, 212};
    const struct {
        const char* name;
        std::vector<uint8_t> tail;
        std::vector<int16_t> tailSamples;
    } cases[] = {
        {"one byte of nibbles", {0, 16, 0, 1, 0, 2, 0, 0x00}, {2, 1, 1, 1}},
        {"a header alone", {0, 16, 0, 1, 0, 2, 0}, {2, 1}},
        {"a cut header", {0, 16, 0, 1, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = whole;
        data.insert(data.end(), c.tail.begin(), c.tail.end());
        auto expected = wholeSamples;
        expected.insert(expected.end(), c.tailSamples.begin(), c.tailSamples.end());
        EXPECT_EQ(DecodeMsAdpcm(format, data), expected);
    }
}

TEST(DecodeMsAdpcm, SaturatesABrokenStreamInsteadOfOverflowing) {
    // No prediction, and a step that grows 2.4 times with every nibble of 7: unchecked, it
    // leaves 32 bits within a few bytes.
    TAdpcmFormat format{1, 7 + 40, 0, {{0, 0}, {-32768, -32768}}};
    // Delta 32767, both samples -32768, low byte first. Predictor 0 ignores the samples, so the
    // first nibble gives 7 * 32767 = 229369, clamped to 32767.
    std::vector<uint8_t> block{0, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80};
    block.resize(47, 0x77);
    const auto samples = DecodeMsAdpcm(format, block);
    ASSERT_EQ(samples.size(), 82u);
    // The first two samples are the header's -32768; the 40 nibble bytes make the other 80.
    for (size_t i = 2; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i], 32767) << "sample " << i;
    }
}

// The reference is sox's own encoder and decoder: ours must decode its files as it does.
TEST(DecodeMsAdpcm, MatchesSoxOnFilesItEncoded) {
    if (!OnPath("sox")) {
        GTEST_SKIP() << "sox is not installed";
    }
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        TTempDir dir;
        std::vector<int16_t> pcm;
        const size_t frames = 11025;
        for (size_t i = 0; i < frames; ++i) {
            const double t = static_cast<double>(i) / 22050.0;
            // A sweep with a step in it: the adaptation must follow both.
            const double sweep = std::sin(2 * std::numbers::pi * (200 + 3000 * t) * t) * 12000;
            // Only the second channel carries the step, which changes sign every 1000 frames.
            // Halving its sweep keeps the peak at 6000 + 6000 = 12000.
            for (int c = 0; c < channels; ++c) {
                const double step = (i / 1000) % 2 == 0 ? 6000.0 : -6000.0;
                pcm.push_back(static_cast<int16_t>(c == 0 ? sweep : sweep * 0.5 + step));
            }
        }
        WriteFile(dir / "in.wav", PcmWave(channels, 22050, pcm));
        const std::string in = (dir / "in.wav").string();
        const std::string adpcm = (dir / "adpcm.wav").string();
        const std::string back = (dir / "back.wav").string();
        ASSERT_TRUE(RunQuietly("sox '" + in + "' -e ms-adpcm '" + adpcm + "'"));
        ASSERT_TRUE(RunQuietly("sox '" + adpcm + "' -e signed-integer -b 16 '" + back + "'"));

        const TWaveData ours = ReadWaveFile(ReadFile(adpcm));
        const TWaveData reference = ReadWaveFile(ReadFile(back));
        EXPECT_EQ(ours.Channels, channels);
        EXPECT_EQ(ours.Rate, 22050);
        ASSERT_EQ(ours.Samples.size(), reference.Samples.size());
        // Decoded samples feed the next prediction, so an error can grow along a block; bounding
        // the worst sample catches that where an average could hide it.
        int worst = 0;
        for (size_t i = 0; i < ours.Samples.size(); ++i) {
            worst = std::max(worst, std::abs(ours.Samples[i] - reference.Samples[i]));
        }
        EXPECT_LE(worst, 2);
        // And the codec itself stayed close to the original.
        double error = 0;
        for (size_t i = 0; i < pcm.size(); ++i) {
            error += std::abs(ours.Samples[i] - pcm[i]);
        }
        EXPECT_LT(error / static_cast<double>(pcm.size()), 600.0);
    }
}

} // namespace
