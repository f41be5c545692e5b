/*
 * Drives the audio facade the way the game does, by file path, and checks what comes out of its
 * mixer or what its MIDI, wave and MP3 players report. Most tests use THarmonyRig, which pulls
 * frames by hand from a fake platform, so sound advances only as far as a test renders and fades
 * follow a clock the test sets. Waves of one constant value make each gain and each sum readable
 * from a single sample. The last tests add a real synthesizer, a second thread, and the free
 * functions around the one global facade.
 */
#include "audio/AudioHarmony.h"

#include "audio/AudioTestSupport.h"
#include "audio/FluidSynthOut.h"
#include "audio/Harmony.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using namespace audiotest;

namespace {

// The first note stands at tick 96 rather than 0, which lets the position test see where playback
// starts.
std::vector<uint8_t> ShortMidi() {
    return MidiFile(48, {TTrackWriter().NoteOn(96, 0, 60).NoteOff(192, 0, 60)});
}

// With every frame equal, a rendered sample shows the gain directly, wherever in the wave it is
// read.
std::vector<uint8_t> DcWave(size_t frames, int16_t value = 10000) {
    return PcmWave(1, 44100, std::vector<int16_t>(frames, value));
}

// A facade on a fake platform whose MIDI goes to a recording synth, with MIDI and wave open.
struct THarmonyRig {
    // Harmony must stay the last member: it is built from Platform and its factory uses Sent, and
    // as the last one it is destroyed first, while both still exist.
    TFakePlatform Platform;
    std::vector<TSentMessage> Sent;
    TTempDir Dir;
    TAudioHarmony Harmony{Platform, [this] { return std::make_unique<TRecordingMidiOut>(Sent); }};

    // EXPECT rather than ASSERT, since a fatal assertion returns from its function with a value
    // and so does not compile in a constructor.
    THarmonyRig() {
        EXPECT_TRUE(Harmony.OpenMidi());
        EXPECT_TRUE(Harmony.OpenWave());
    }
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) {
        WriteFile(Dir / name, bytes);
        return (Dir / name).string();
    }
    // Samples are interleaved left and right: index 0 is the first left sample, index 1 the first
    // right one.
    std::vector<int16_t> Render(size_t frames) { return Pull(Harmony.Source(), frames); }
};

// The inner scope ends the facade before the platform, so that the detaching can be seen.
TEST(TAudioHarmony, AttachesItsMixerForItsLifetime) {
    TFakePlatform platform;
    {
        TAudioHarmony harmony(platform);
        EXPECT_EQ(platform.Attached, &harmony.Source());
    }
    EXPECT_EQ(platform.Attached, nullptr);
}

// The extension is deliberately wrong in several rows. Rows with a known signature but a damaged
// rest must fail as well, and then neither player may be left playing.
TEST(TAudioHarmony, ChoosesThePlayerByTheFirstBytes) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool played;
        bool midi, wave;
    } cases[] = {
        {"song.mid", ShortMidi(), true, true, false},
        {"song.wav", ShortMidi(), true, true, false}, // MIDI whatever the extension
        {"song.MP3", ShortMidi(), true, true, false},
        {"loop.wav", DcWave(100), true, false, true},
        {"loop.mid", DcWave(100), true, false, true},
        {"text.mid", {'h', 'e', 'l', 'l', 'o'}, false, false, false}, // no header, no music
        {"short.wav", {'R', 'I'}, false, false, false},
        {"broken.wav", {'R', 'I', 'F', 'F', 1, 0, 0, 0}, false, false, false},
        {"broken.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 7}, false, false, false},
        {"noise.mp3", std::vector<uint8_t>(300, 'x'), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each row, so that music from the row before cannot make a failed start
        // look like a success.
        THarmonyRig rig;
        EXPECT_EQ(rig.Harmony.PlayMusic(rig.File(c.name, c.bytes)), c.played);
        EXPECT_EQ(rig.Harmony.Midi()->Playing(), c.midi);
        EXPECT_EQ(rig.Harmony.Wave()->Music().IsPlaying(), c.wave);
        EXPECT_EQ(rig.Harmony.IsMusicPlaying(), c.played);
    }
    THarmonyRig rig;
    EXPECT_FALSE(rig.Harmony.PlayMusic((rig.Dir / "missing.mid").string()));
}

// Neither OpenMidi nor OpenWave is called here, so valid files must still be refused, and the
// queries must answer without a player behind them.
TEST(TAudioHarmony, PlaysMusicOnlyOnThePlayersThatAreOpen) {
    TFakePlatform platform;
    TTempDir dir;
    WriteFile(dir / "a.mid", ShortMidi());
    WriteFile(dir / "a.wav", DcWave(100));
    TAudioHarmony harmony(platform);
    EXPECT_FALSE(harmony.PlayMusic((dir / "a.mid").string()));
    EXPECT_FALSE(harmony.PlayMusic((dir / "a.wav").string()));
    EXPECT_FALSE(harmony.PlaySound((dir / "a.wav").string(), 100, 100, 50));
    EXPECT_FALSE(harmony.IsMusicPlaying());
    EXPECT_EQ(harmony.MusicPosition(), 0);
}

TEST(TAudioHarmony, ANewMusicStopsTheOldOne) {
    THarmonyRig rig;
    ASSERT_TRUE(rig.Harmony.PlayMusic(rig.File("a.mid", ShortMidi())));
    ASSERT_TRUE(rig.Harmony.PlayMusic(rig.File("b.wav", DcWave(44100))));
    EXPECT_FALSE(rig.Harmony.Midi()->Playing());
    EXPECT_TRUE(rig.Harmony.Wave()->Music().IsPlaying());
    EXPECT_FALSE(rig.Harmony.PlayMusic(rig.File("c.mid", {'x'})));
    EXPECT_FALSE(rig.Harmony.IsMusicPlaying()) << "a failed change leaves the music stopped";
}

TEST(TAudioHarmony, ReportsTheMusicPositionOfItsKind) {
    THarmonyRig rig;
    ASSERT_TRUE(rig.Harmony.PlayMusic(rig.File("a.mid", ShortMidi())));
    // Nothing has been rendered yet, but the position is already 72: playback starts 24 ticks
    // before the first note at 96, not at tick 0.
    EXPECT_EQ(rig.Harmony.MusicPosition(), 72) << "MIDI ticks";
    ASSERT_TRUE(rig.Harmony.PlayMusic(rig.File("b.wav", DcWave(3 * 44100))));
    rig.Render(2 * 44100 + 100);
    EXPECT_EQ(rig.Harmony.MusicPosition(), 2) << "whole seconds";
    rig.Harmony.StopMusic();
    EXPECT_EQ(rig.Harmony.MusicPosition(), 0);
}

// A render of 1024 frames follows each change before the sample is checked, which gives the mixer
// time to take the new gain up.
TEST(TAudioHarmony, FadesTheMusicAtOnceForZeroMilliseconds) {
    THarmonyRig rig;
    ASSERT_TRUE(rig.Harmony.PlayMusic(rig.File("a.wav", DcWave(44100))));
    EXPECT_EQ(rig.Render(1)[0], 10000);
    rig.Harmony.FadeOut(0);
    rig.Render(1024);
    EXPECT_EQ(rig.Render(1)[0], 0);
    rig.Harmony.FadeIn(0);
    rig.Render(1024);
    EXPECT_EQ(rig.Render(1)[0], 10000);
    // Volume and balance reach the wave music's every copy.
    rig.Harmony.SetVolume(50);
    rig.Harmony.SetBalance(0);
    rig.Render(1024);
    const auto frame = rig.Render(1);
    // Volume 50 leaves 1334 of 10000, about -17.5 dB. Balance 0 is fully left and takes about 30
    // dB more from the right: 1334 * 0.0316 = 42.
    EXPECT_NEAR(frame[0], 1334, 1);
    EXPECT_NEAR(frame[1], 42, 1);
}

// The fade follows the platform clock, not the frames rendered. At 1500, half of the 1000 ms have
// passed, and the level is the 1334 that volume 50 gives: the fade is even in volume steps, not in
// amplitude, where half would be 5000.
TEST(TAudioHarmony, FadesTheMusicInOverTime) {
    THarmonyRig rig;
    ASSERT_TRUE(rig.Harmony.PlayMusic(rig.File("a.wav", DcWave(44100))));
    rig.Platform.Now = 1000;
    rig.Harmony.FadeIn(1000);
    rig.Render(1024);
    EXPECT_EQ(rig.Render(1)[0], 0);
    rig.Platform.Now = 1500;
    rig.Render(1024);
    EXPECT_NEAR(rig.Render(1)[0], 1334, 1);
    rig.Platform.Now = 2000;
    rig.Render(1024);
    EXPECT_EQ(rig.Render(1)[0], 10000);
}

// A channel belongs to a file, not to one playback: the second start of a adds a copy on channel
// 0, and b keeps channel 1. The sum is 2 * 1000 + 100 = 2100.
TEST(TAudioHarmony, ReusesTheChannelThatHoldsTheSound) {
    THarmonyRig rig;
    const std::string a = rig.File("a.wav", DcWave(44100, 1000));
    const std::string b = rig.File("b.wav", DcWave(44100, 100));
    ASSERT_TRUE(rig.Harmony.PlaySound(a, 100, 100, 50));
    ASSERT_TRUE(rig.Harmony.PlaySound(b, 100, 100, 50));
    // The same file through another spelling of its path.
    ASSERT_TRUE(rig.Harmony.PlaySound((rig.Dir / "." / "a.wav").string(), 100, 100, 50));
    EXPECT_EQ(rig.Harmony.FindChannel(a), 0);
    EXPECT_EQ(rig.Harmony.FindChannel(b), 1);
    EXPECT_EQ(rig.Render(1)[0], 2100) << "two copies of a, one of b";
    EXPECT_FALSE(rig.Harmony.PlaySound(rig.File("bad.wav", {'R'}), 100, 100, 50));
    EXPECT_TRUE(rig.Harmony.StopSounds());
    EXPECT_EQ(rig.Render(1)[0], 0);
}

// No frames are rendered, so no sound can end and every channel stays busy. The literals 16 and 17
// below name the two extra files only while kSoundChannels is 16.
TEST(TAudioHarmony, CutsOffTheChannelAfterTheLastTakenWhenAllAreBusy) {
    THarmonyRig rig;
    std::vector<std::string> files;
    for (int i = 0; i < kSoundChannels + 2; ++i) {
        files.push_back(rig.File("s" + std::to_string(i) + ".wav", DcWave(44100, 1)));
    }
    for (int i = 0; i < kSoundChannels; ++i) {
        ASSERT_TRUE(rig.Harmony.PlaySound(files[static_cast<size_t>(i)], 100, 100, 50));
        EXPECT_EQ(rig.Harmony.FindChannel(files[static_cast<size_t>(i)]), i);
    }
    // The last channel taken was 15, so the search wraps round to 0 and then goes on to 1. The
    // files that were there are forgotten; channel 2 is untouched.
    ASSERT_TRUE(rig.Harmony.PlaySound(files[16], 100, 100, 50));
    ASSERT_TRUE(rig.Harmony.PlaySound(files[17], 100, 100, 50));
    EXPECT_EQ(rig.Harmony.FindChannel(files[16]), 0);
    EXPECT_EQ(rig.Harmony.FindChannel(files[17]), 1);
    EXPECT_EQ(rig.Harmony.FindChannel(files[0]), -1);
    EXPECT_EQ(rig.Harmony.FindChannel(files[2]), 2);
}

// Reserving loads the sound without playing it. The channel is then closed to other files even
// while idle, but its own sound still plays there.
TEST(TAudioHarmony, KeepsReservedChannelsForTheirSounds) {
    THarmonyRig rig;
    const std::string cursor = rig.File("cursor.wav", DcWave(100));
    const std::string other = rig.File("other.wav", DcWave(100));
    ASSERT_TRUE(rig.Harmony.ReserveSound(cursor));
    EXPECT_TRUE(rig.Harmony.IsReserved(0));
    EXPECT_EQ(rig.Harmony.FindReservedChannel(cursor), 0);
    ASSERT_TRUE(rig.Harmony.PlaySound(other, 100, 100, 50));
    EXPECT_EQ(rig.Harmony.FindChannel(other), 1) << "idle but reserved";
    ASSERT_TRUE(rig.Harmony.PlaySound(cursor, 100, 100, 50));
    EXPECT_TRUE(rig.Harmony.Wave()->Channel(0).IsPlaying());
    // Channel 2 would be the next one free, so a failed reservation must not leave it marked.
    EXPECT_FALSE(rig.Harmony.ReserveSound(rig.File("bad.wav", {})));
    EXPECT_FALSE(rig.Harmony.IsReserved(2));

    ASSERT_TRUE(rig.Harmony.ReleaseSound(cursor));
    EXPECT_FALSE(rig.Harmony.IsReserved(0));
    EXPECT_EQ(rig.Harmony.FindReservedChannel(cursor), -1);
    EXPECT_EQ(rig.Harmony.FindChannel(cursor), 0) << "released, still loaded";
}

// ShortMidi adds no tempo event, so MIDI's default of 500000 microseconds per quarter note
// applies, and 50 per cent doubles it to 1000000. A tempo of 0 must not divide by zero: the result
// is finite and close to the 50000000 that 1 per cent would give.
TEST(TAudioHarmony, ForwardsTempoToTheMidiSequencer) {
    THarmonyRig rig;
    ASSERT_TRUE(rig.Harmony.PlayMusic(rig.File("a.mid", ShortMidi())));
    rig.Harmony.SetTempo(50);
    EXPECT_EQ(rig.Harmony.Midi()->ScaledTempo(), 1000000u);
    rig.Harmony.SetTempo(0);
    EXPECT_EQ(rig.Harmony.Midi()->ScaledTempo(), 49999872u);
}

TEST(TAudioHarmony, PausesMusicOfEveryKindWhereItIsAndLetsItGoOn) {
    THarmonyRig rig;
    std::string mp3;
    if (OnPath("lame")) {
        WriteFile(rig.Dir / "tone.wav", DcWave(44100 * 3, 8000));
        mp3 = (rig.Dir / "tone.mp3").string();
        ASSERT_TRUE(
            RunQuietly("lame --quiet '" + (rig.Dir / "tone.wav").string() + "' '" + mp3 + "'"));
    }
    const std::string midi = rig.File(
        "long.mid", MidiFile(48, {TTrackWriter().NoteOn(0, 0, 60).NoteOff(48 * 100, 0, 60)}));
    const std::string wave = rig.File("long.wav", DcWave(44100 * 3));
    const std::string sound = rig.File("sound.wav", DcWave(44100, 1000));
    // Positions in finer units than MusicPosition gives.
    const auto position = [&rig](const std::string& kind) -> double {
        if (kind == "mid") {
            return rig.Harmony.Midi()->Position();
        }
        if (kind == "wav") {
            return rig.Harmony.Wave()->Music().Position();
        }
        return rig.Harmony.Mp3().Position();
    };
    // Each kind renders one second in all, a half and then two quarters, which is well inside the
    // 3-second files; a music that reached its end or looped would spoil the position checks.
    for (const std::string& file : {midi, wave, mp3}) {
        if (file.empty()) {
            continue; // no MP3 encoder
        }
        const std::string kind = file.substr(file.size() - 3);
        SCOPED_TRACE(kind);
        ASSERT_TRUE(rig.Harmony.PlayMusic(file));
        rig.Render(44100 / 2);
        const double before = position(kind);
        ASSERT_GT(before, 0.0);
        rig.Harmony.PauseMusic();
        // The sound shows that a pause holds back the music alone while the mixer goes on.
        rig.Harmony.PlaySound(sound, 100, 100, 50);
        const auto paused = rig.Render(44100 / 4);
        EXPECT_EQ(position(kind), before);
        // Paused music still counts as playing, so a caller cannot tell a pause by this query.
        EXPECT_TRUE(rig.Harmony.IsMusicPlaying());
        if (kind == "wav") {
            EXPECT_EQ(paused[1000], 1000) << "the sound alone: the music is silent";
        }
        rig.Harmony.ResumeMusic();
        rig.Render(44100 / 4);
        EXPECT_GT(position(kind), before);
        // The sound lasts a second and would otherwise be mixed into the next kind's check.
        rig.Harmony.StopSounds();
    }
    // A music started while paused waits as well.
    rig.Harmony.PauseMusic();
    ASSERT_TRUE(rig.Harmony.PlayMusic(wave));
    EXPECT_EQ(rig.Render(100)[0], 0);
    rig.Harmony.ResumeMusic();
    EXPECT_EQ(rig.Render(100)[0], 10000);
}

TEST(TAudioHarmony, SoundsMidiThroughTheDefaultSynthesizer) {
    if (!std::filesystem::exists(kDefaultSoundFont)) {
        GTEST_SKIP() << "the General MIDI soundfont is not installed";
    }
    TFakePlatform platform;
    TTempDir dir;
    WriteFile(dir / "a.mid",
              MidiFile(48, {TTrackWriter().NoteOn(0, 0, 60, 127).NoteOff(96, 0, 60)}));
    // No synth factory is passed, so OpenMidi builds the default one; the soundfont is set before
    // that.
    TAudioHarmony harmony(platform);
    harmony.SetSoundFont(kDefaultSoundFont);
    ASSERT_TRUE(harmony.OpenMidi());
    ASSERT_TRUE(harmony.PlayMusic((dir / "a.mid").string()));
    int peak = 0;
    for (int frame = 0; frame < 60; ++frame) { // one second, as the headless platform pulls it
        for (int16_t s : Pull(harmony.Source(), 735)) {
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
    }
    EXPECT_GT(peak, 1000);
    EXPECT_LT(peak, 32767) << "a single note must not clip";
}

// A device thread renders while the main thread changes everything; run under a thread
// sanitizer this finds unguarded state. The work is counted, not timed.
TEST(TAudioHarmony, ServesADeviceThreadWhileTheMainThreadControls) {
    THarmonyRig rig;
    const std::string midi = rig.File("a.mid", ShortMidi());
    const std::string wave = rig.File("b.wav", DcWave(2000));
    std::atomic<bool> stop = false;
    std::thread device([&] {
        std::vector<int16_t> out(2 * 256);
        while (!stop) {
            rig.Harmony.Source().ReadFrames(out.data(), 256);
        }
    });
    for (int i = 0; i < 200; ++i) {
        rig.Harmony.PlayMusic(i % 2 == 0 ? midi : wave);
        rig.Harmony.FadeIn(i % 3 == 0 ? 0 : 100);
        rig.Harmony.SetVolume(i % 101);
        rig.Harmony.SetTempo(50 + i);
        rig.Harmony.SetBalance(i % 101);
        rig.Harmony.PlaySound(wave, 100, 100 + i, 50);
        rig.Harmony.IsMusicPlaying();
        rig.Harmony.MusicPosition();
        // Four times, at 49, 99, 149 and 199, the wave player is closed and reopened while the
        // device thread may be reading from it.
        if (i % 50 == 49) {
            rig.Harmony.CloseWave();
            rig.Harmony.OpenWave();
        }
    }
    // The thread uses rig, stop and nothing of its own beyond the buffer, so it must be joined
    // before they go out of scope.
    stop = true;
    device.join();
    SUCCEED();
}

// The facade behind these functions is global, so this test needs that no other one left it
// created. It must also free it itself, before the local platform it is attached to goes away.
TEST(Harmony, AnswersFalseWithoutAFacade) {
    ASSERT_EQ(HarmonyInstance(), nullptr);
    EXPECT_FALSE(HarmonyPlayMusic("any.mid"));
    EXPECT_FALSE(HarmonyOpenWave());
    EXPECT_FALSE(HarmonyIsMusicPlaying());
    EXPECT_EQ(HarmonyMusicPosition(), 0);
    EXPECT_FALSE(HarmonyFree());

    TFakePlatform platform;
    ASSERT_TRUE(HarmonyCreate(platform));
    EXPECT_FALSE(HarmonyCreate(platform)) << "only one facade";
    EXPECT_EQ(platform.Attached, &HarmonyInstance()->Source());
    EXPECT_TRUE(HarmonyOpenWave());
    EXPECT_TRUE(HarmonyStopMusic());
    EXPECT_TRUE(HarmonyStopSounds());
    EXPECT_FALSE(HarmonyPlaySound("no such file.wav", 100, 100, 50));
    EXPECT_TRUE(HarmonyFree());
    EXPECT_EQ(platform.Attached, nullptr);
    EXPECT_EQ(HarmonyInstance(), nullptr);
}

} // namespace
