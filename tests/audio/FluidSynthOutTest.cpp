/*
 * Tests the synthesizer by its loudness: messages go in, a stretch of audio is rendered, and its
 * peak is compared with a threshold. The tests that need real sound skip themselves when the
 * default soundfont is absent; the others check the silent fallback, the refusal of a bad file and
 * the choice of soundfont path.
 */
#include "audio/FluidSynthOut.h"

#include "audio/AudioTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <stdlib.h>

using namespace audiotest;

namespace {

// The buffer starts at full scale, so samples that Render left alone or merely added to would show
// up as a peak of about 1, even in silence.
float RenderPeak(TFluidSynthOut& out, size_t frames) {
    std::vector<float> buffer(2 * frames, 1.0f); // overwritten, never added to
    out.Render(buffer.data(), frames);
    float peak = 0.0f;
    for (float s : buffer) {
        peak = std::max(peak, std::abs(s));
    }
    return peak;
}

TEST(TFluidSynthOut, IsSilentWithoutASoundFont) {
    TTempDir dir;
    TFluidSynthOut out((dir / "none.sf2").string());
    EXPECT_FALSE(out.HasSoundFont());
    out.ShortMessage(0x7F3C90); // note on, full velocity
    EXPECT_EQ(RenderPeak(out, 4410), 0.0f);
}

TEST(TFluidSynthOut, RefusesAFileThatIsNoSoundFont) {
    TTempDir dir;
    WriteFile(dir / "fake.sf2", std::vector<uint8_t>(1000, 'x'));
    TFluidSynthOut out((dir / "fake.sf2").string());
    EXPECT_FALSE(out.HasSoundFont());
}

TEST(TFluidSynthOut, PlaysNotesWithTheDefaultSoundFont) {
    if (!std::filesystem::exists(kDefaultSoundFont)) {
        GTEST_SKIP() << "the General MIDI soundfont is not installed";
    }
    TFluidSynthOut out(kDefaultSoundFont);
    ASSERT_TRUE(out.HasSoundFont());
    EXPECT_LT(RenderPeak(out, 4410), 0.001f);
    out.ShortMessage(0x7F3C90);
    EXPECT_GT(RenderPeak(out, 4410), 0.01f);
    out.LongMessage(std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}); // GM on: reset
    out.ShortMessage(0x7BB0);                                                  // all notes off
    // One second is rendered and thrown away so that the note's release can die down before the
    // next measurement.
    RenderPeak(out, 44100);
    EXPECT_LT(RenderPeak(out, 4410), 0.001f);
}

// The synthesizer runs at half the rate and is widened to the output's: rendering in pieces
// of any size (the sequencer renders a millisecond, 44 or 45 frames, at a time) gives the same
// sound as one piece.
TEST(TFluidSynthOut, SoundsTheSameWhateverThePiecesRendered) {
    if (!std::filesystem::exists(kDefaultSoundFont)) {
        GTEST_SKIP() << "the General MIDI soundfont is not installed";
    }
    TFluidSynthOut whole(kDefaultSoundFont), pieces(kDefaultSoundFont);
    for (TFluidSynthOut* out : {&whole, &pieces}) {
        out->ShortMessage(0x7F4590); // note on, A4
        out->ShortMessage(0x603091); // another channel, C3
    }
    constexpr size_t kFrames = 4410;
    std::vector<float> a(2 * kFrames), b(2 * kFrames);
    whole.Render(a.data(), kFrames);
    // Odd sizes make pieces end between two half-rate frames, so the synthesizer must carry its
    // position over. The sizes repeat, and the last piece is cut to the 75 frames left.
    const size_t sizes[] = {1, 44, 45, 7, 600, 2, 513};
    for (size_t at = 0, i = 0; at < kFrames; ++i) {
        const size_t n = std::min(sizes[i % std::size(sizes)], kFrames - at);
        pieces.Render(b.data() + 2 * at, n);
        at += n;
    }
    EXPECT_EQ(a, b);
    float peak = 0.0f;
    for (float v : a) {
        peak = std::max(peak, std::abs(v));
    }
    // Two silent buffers would also be equal, so the sound itself is checked.
    EXPECT_GT(peak, 0.01f);
}

TEST(ChooseSoundFont, PrefersTheExplicitChoiceThenTheEnvironment) {
    const char* saved = std::getenv("ORV_SOUNDFONT");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards saved only
    // tells whether the variable was set. If it was not, it stays unset.
    const std::string restore = saved != nullptr ? saved : "";
    setenv("ORV_SOUNDFONT", "/env.sf2", 1);
    EXPECT_EQ(ChooseSoundFont("/chosen.sf2"), "/chosen.sf2");
    EXPECT_EQ(ChooseSoundFont(""), "/env.sf2");
    unsetenv("ORV_SOUNDFONT");
    EXPECT_EQ(ChooseSoundFont(""), kDefaultSoundFont);
    if (saved != nullptr) {
        setenv("ORV_SOUNDFONT", restore.c_str(), 1);
    }
}

} // namespace
