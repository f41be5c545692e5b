/*
 * Feeds TMidiPlayer small MIDI files built in memory and compares the messages it sends with the
 * expected ones, including the millisecond of sending. TSequencer puts a recording output behind
 * the player, and rendering audio is what moves the song forward: RenderTo asks for frames, the
 * player sends what falls due, and the messages gather in Log. Fades instead follow Now, which the
 * tests set separately. The usual order is Load, Start, settings, then RenderTo. Further tests
 * cover malformed files, the event limit and the merging of tracks.
 */
#include "audio/MidiPlay.h"

#include "audio/AudioErrors.h"
#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

// A sequencer on a recording synth, rendered millisecond by millisecond of audio.
struct TSequencer {
    // Declared ahead of Player because the recording output is built on this vector; it must exist
    // before the player and outlive it, and members are destroyed in reverse order.
    std::vector<TSentMessage> Log;
    uint32_t Now = 0;
    TMidiPlayer Player{std::make_unique<TRecordingMidiOut>(Log), [this] { return Now; }};
    uint64_t Frames = 0;

    // Renders through the tick of millisecond ms.
    void RenderTo(uint32_t ms) {
        // The extra frame is the one that carries the tick of millisecond ms itself. Frames counts
        // from the beginning of the sequencer's life, so asking for a time already reached renders
        // nothing.
        const uint64_t target = uint64_t{ms} * kAudioRate / 1000 + 1;
        std::vector<float> acc;
        while (Frames < target) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(target - Frames, 735));
            acc.assign(2 * n, 0.0f);
            Player.MixInto(acc.data(), n, Now);
            Frames += n;
        }
    }
    // Rounds down, which undoes the extra frame in RenderTo: after RenderTo(ms) this gives ms
    // again, so RenderTo(RenderedMs() + 1) advances by exactly one millisecond.
    uint32_t RenderedMs() const { return static_cast<uint32_t>(Frames * 1000 / kAudioRate); }
    void Load(const std::vector<uint8_t>& file) { Player.LoadFromMemory(file); }

    // Returns a copy, so the result stays valid while Log grows. The index must not exceed Log's
    // size.
    std::vector<TSentMessage> Since(size_t from) const {
        return {Log.begin() + static_cast<std::ptrdiff_t>(from), Log.end()};
    }
    // The millisecond at which the first note-on of key went out, or 0.
    uint32_t NoteOnMs(int key) const {
        for (const auto& m : Log) {
            if (m.Status() == 0x90 && m.Data1() == key) {
                return m.Ms;
            }
        }
        return 0;
    }
};

TEST(TMidiPlayer, SendsTheStartupMessagesInOrder) {
    TSequencer s;
    s.Load(MidiFile(48, {TTrackWriter().NoteOn(0, 0, 60).NoteOff(48, 0, 60)}));
    // Loading alone already sends one message per channel: controller 121 with value 0. A message
    // is packed with its status in the low byte, then the first and second data bytes above it.
    ASSERT_EQ(s.Log.size(), 16u);
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(s.Log[static_cast<size_t>(c)].Message,
                  0x00007900u | static_cast<uint32_t>(0xB0 | c));
    }
    s.Log.clear();
    s.Player.Start();
    // Stops one millisecond before the first song event, so Log holds the startup messages and
    // nothing else.
    s.RenderTo(139);

    std::vector<TSentMessage> expected;
    expected.push_back({50, 0, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}});
    for (uint32_t c = 0; c < 16; ++c) {
        // Controllers 101 and 100 select a registered parameter and 6 and 38 set its value, so the
        // selection has to go out first. These four are sent for one channel before the next
        // channel begins.
        for (uint32_t control : {0x00006500u, 0x00006400u, 0x00020600u, 0x00002600u}) {
            expected.push_back({100, 0xB0 | c | control, {}});
        }
    }
    // Volume 100 goes to the sixteen channels at 120 ms and the centre pan, 64, at 130 ms; song
    // events at 140 ms can then override both.
    for (uint32_t c = 0; c < 16; ++c) {
        expected.push_back({120, 0xB0 | c | 0x0700u | 100u << 16, {}});
    }
    for (uint32_t c = 0; c < 16; ++c) {
        expected.push_back({130, 0xB0 | c | 0x0A00u | 64u << 16, {}});
    }
    ASSERT_EQ(s.Log.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "message " << i);
        EXPECT_EQ(s.Log[i].Ms, expected[i].Ms);
        EXPECT_EQ(s.Log[i].Message, expected[i].Message);
        EXPECT_EQ(s.Log[i].Bytes, expected[i].Bytes);
    }
    s.RenderTo(140);
    EXPECT_EQ(s.NoteOnMs(60), 140u);
}

TEST(TMidiPlayer, StartsHalfABeatBeforeTheFirstNote) {
    TSequencer s;
    // A program change before the note goes out at once; the note waits 24 ticks.
    s.Load(MidiFile(48, {TTrackWriter().At(0).Raw({0xC0, 0x05}).NoteOn(96, 0, 60)}));
    s.Player.Start();
    // Half a beat is 24 ticks at 48 per quarter, so the position starts at 96 - 24 = 72 and the
    // silence before the note is mostly skipped.
    EXPECT_EQ(s.Player.Position(), 72u);
    s.RenderTo(140);
    ASSERT_FALSE(s.Log.empty());
    EXPECT_EQ(s.Log.back().Message, 0x05C0u);
    // 24 ticks at 500000 us per quarter and 48 per quarter: 250 timer ticks from 140 ms.
    s.RenderTo(400);
    // The tick at 140 ms counts as the first, so the 250th falls at 140 + 249 = 389 ms.
    EXPECT_EQ(s.NoteOnMs(60), 389u);
}

TEST(TMidiPlayer, TempoScalesTheTimeToTheFirstNote) {
    const struct {
        int tempo;
        // Tempo 50 doubles the wait to 500 timer ticks, 140 + 499 = 639; tempo 200 halves it to
        // 125, 140 + 124 = 264.
        uint32_t noteMs;
    } cases[] = {{100, 389}, {50, 639}, {200, 264}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tempo " << c.tempo);
        TSequencer s;
        s.Load(MidiFile(48, {TTrackWriter().NoteOn(96, 0, 60)}));
        s.Player.Start();
        s.Player.SetTempo(c.tempo);
        s.RenderTo(700);
        EXPECT_EQ(s.NoteOnMs(60), c.noteMs);
    }
}

TEST(TMidiPlayer, HoldsTheScaledTempoAsQuotientTimesDivisor) {
    // The exact tempo is the file's value times 100 divided by the percentage, and the stored one
    // may be slightly smaller because a remainder is dropped. At 1 % it would be 50000000 but is
    // held as 49999872; at 300 % 166666 becomes 166665. The percentage is limited to 1..10000, so
    // 20000 gives 500000 / 100 = 5000.
    const struct {
        int tempo;
        uint32_t fileTempo; // 0: none in the file
        uint32_t scaled;
    } cases[] = {
        {100, 0, 500000},      {50, 0, 1000000},   {0, 0, 49999872}, // 0 % is raised to 1 %
        {-5, 0, 49999872},     {7, 0, 7142856},    {300, 0, 166665}, {20000, 0, 5000},
        {100, 250000, 250000}, {100, 0x000001, 1}, // a one-microsecond beat still divides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tempo " << c.tempo << ", file " << c.fileTempo);
        TSequencer s;
        TTrackWriter track;
        if (c.fileTempo != 0) {
            track.Tempo(0, c.fileTempo);
        }
        track.NoteOn(0, 0, 60);
        s.Load(MidiFile(48, {track}));
        s.Player.Start();
        s.Player.SetTempo(c.tempo);
        // Nothing has been rendered yet, so a tempo event at the very start of the file must
        // already be in force after Start.
        EXPECT_EQ(s.Player.ScaledTempo(), c.scaled);
    }
}

TEST(TMidiPlayer, LoopsBackToTheFirstEventAtTheMarker) {
    TSequencer s;
    // Both the note and the marker are at 192; the note, on the lower track, comes first.
    s.Load(MidiFile(
        48,
        {TTrackWriter().NoteOn(0, 0, 60).NoteOff(48, 0, 60).NoteOn(192, 0, 64).NoteOff(384, 0, 64),
         TTrackWriter().Control(192, 0, 111, 0)}));
    s.Player.Start();
    // Single milliseconds are used so that Log ends right at the jump and its last three messages
    // are the ones around it. The limit of 10000 ms keeps a player that fails to loop from hanging
    // the test.
    while (!s.Player.Looped() && s.RenderedMs() < 10000) {
        s.RenderTo(s.RenderedMs() + 1);
    }
    ASSERT_TRUE(s.Player.Looped());
    EXPECT_EQ(s.Player.Position(), 192u);
    ASSERT_GE(s.Log.size(), 3u);
    const auto& last = s.Log;
    const size_t n = last.size();
    EXPECT_EQ(last[n - 3].Message, 0x80u | 64u << 8) << "the last note ends";
    EXPECT_EQ(last[n - 2].Message, 0x90u | 64u << 8 | 100u << 16) << "the loop starts at its note";
    EXPECT_TRUE(last[n - 1].IsControl(111));
    // The jump costs no time: the note-off that ends the pass and the note-on that opens the next
    // share one millisecond.
    EXPECT_EQ(last[n - 2].Ms, last[n - 3].Ms);

    // The first note lies before the marker and never sounds again.
    const size_t mark = s.Log.size();
    // Six seconds cover about three more passes of the 2-second loop.
    s.RenderTo(s.RenderedMs() + 6000);
    for (const auto& m : s.Since(mark)) {
        EXPECT_FALSE(m.Status() == 0x90 && m.Data1() == 60);
    }
    EXPECT_TRUE(s.Player.Playing());
}

TEST(TMidiPlayer, RepeatsFromTheStartOrFallsSilentAtTheEnd) {
    // With the marker at tick 48, the end of the piece, the loop holds no note-on, so only the
    // first pass sounds. In both cases the player still counts as looped and playing.
    const struct {
        const char* name;
        bool markerAtEnd;
        bool repeats;
    } cases[] = {{"no marker: the whole piece repeats", false, true},
                 {"marker at the last event: silent after the end", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSequencer s;
        TTrackWriter track;
        track.NoteOn(0, 0, 60).NoteOff(48, 0, 60);
        if (c.markerAtEnd) {
            track.Control(48, 0, 111, 0);
        }
        s.Load(MidiFile(48, {track}));
        s.Player.Start();
        // The piece lasts half a second after the 140 ms startup, so 3000 ms leave room for
        // several passes if it repeats.
        s.RenderTo(3000);
        int noteOns = 0;
        for (const auto& m : s.Log) {
            noteOns += m.Status() == 0x90 ? 1 : 0;
        }
        EXPECT_TRUE(s.Player.Looped());
        EXPECT_TRUE(s.Player.Playing());
        EXPECT_EQ(noteOns > 1, c.repeats);
    }
}

TEST(TMidiPlayer, ScalesChannelVolumesAndPans) {
    // Song volumes are multiplied by the player's volume percentage. Pans are shifted by twice the
    // balance's distance from 50: balance 75 moves 64 to 114, while balance 0 would take 30 to -70
    // and is clamped.
    const struct {
        int control, value, volume, balance, sent;
    } cases[] = {
        {7, 127, 50, 50, 63}, // truncated twice: 127 * 50 div 100 = 63
        {7, 127, 100, 50, 127},  {7, 100, 0, 50, 0},     {10, 30, 100, 0, 0}, // clamped at 0
        {10, 30, 100, 100, 127},                                              // clamped at 127
        {10, 30, 100, 50, 30},   {10, 64, 100, 75, 114},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "controller " << c.control << " = " << c.value
                                        << ", volume " << c.volume << ", balance " << c.balance);
        TSequencer s;
        s.Load(MidiFile(48, {TTrackWriter().Control(0, 3, c.control, c.value).NoteOn(0, 3, 60)}));
        s.Player.Start();
        s.Player.SetVolume(c.volume);
        s.Player.SetBalance(c.balance);
        // Taken after the setters, so whatever they send at once is not mistaken for the song's
        // own controller; the check for 140 ms rules out the startup volumes and pans as well.
        const size_t mark = s.Log.size();
        s.RenderTo(140);
        int sent = -1;
        for (const auto& m : s.Since(mark)) {
            if (m.Ms == 140 && m.IsControl(c.control) && m.Channel() == 3) {
                sent = m.Data2();
            }
        }
        EXPECT_EQ(sent, c.sent);
    }
}

TEST(TMidiPlayer, AppliesVolumeChangesAtOnceWithRounding) {
    TSequencer s;
    s.Load(MidiFile(48, {TTrackWriter().Control(0, 0, 7, 127).NoteOn(0, 0, 60)}));
    s.Player.Start();
    // The song's volume of 127 reaches channel 0 only at 140 ms; without this step the channel
    // would still have its earlier value.
    s.RenderTo(140);
    const size_t mark = s.Log.size();
    s.Player.SetVolume(50);
    const auto sent = s.Since(mark);
    ASSERT_EQ(sent.size(), 16u);
    // The setter rounds 63.5 up to 64, whereas the same product is cut to 63 when a volume event
    // of the song is sent.
    EXPECT_EQ(sent[0].Data2(), 64) << "127 * 50 / 100 rounded";
    EXPECT_EQ(sent[1].Data2(), 50) << "an untouched channel keeps 100";
}

TEST(TMidiPlayer, FadesFollowTheClock) {
    TSequencer s;
    s.Load(MidiFile(48, {TTrackWriter().NoteOn(0, 0, 60).NoteOff(4800, 0, 60)}));
    s.Player.Start();
    s.RenderTo(140);
    // Gives the latest volume sent to channel 0, or -1 if there was none; a stretch without new
    // messages therefore repeats the former value.
    auto channelZeroVolume = [&] {
        int volume = -1;
        for (const auto& m : s.Log) {
            if (m.IsControl(7) && m.Channel() == 0) {
                volume = m.Data2();
            }
        }
        return volume;
    };
    s.Now = 1000;
    s.Player.FadeOut(1000);
    EXPECT_EQ(channelZeroVolume(), 100);
    s.Now = 1500;
    // Moving Now sends nothing by itself. Two milliseconds of audio let the player run a tick that
    // sees the new clock.
    s.RenderTo(s.RenderedMs() + 2);
    EXPECT_EQ(channelZeroVolume(), 50);
    // The fade itself would be at 45 by now, but only 50 ms have passed since the refresh at 1500.
    s.Now = 1550;
    s.RenderTo(s.RenderedMs() + 2);
    EXPECT_EQ(channelZeroVolume(), 50) << "refreshed at most every 100 ms";
    s.Now = 2600;
    s.RenderTo(s.RenderedMs() + 2);
    EXPECT_EQ(channelZeroVolume(), 0);

    // A fade of zero length takes effect inside the call, with no rendering needed.
    s.Player.FadeIn(0);
    EXPECT_EQ(channelZeroVolume(), 100);
    s.Player.FadeOut(0);
    EXPECT_EQ(channelZeroVolume(), 0);
    s.Player.FadeIn(400);
    // A quarter of the 400 ms fade, and also long enough for the next refresh to be due.
    s.Now += 100;
    s.RenderTo(s.RenderedMs() + 2);
    EXPECT_EQ(channelZeroVolume(), 25);
}

TEST(TMidiPlayer, SendsSystemExclusiveEventsInATickOfTheirOwn) {
    TSequencer s;
    s.Load(MidiFile(
        48, {TTrackWriter().At(0).Raw({0xF0, 0x04, 0x41, 0x10, 0x42, 0xF7}).NoteOn(0, 0, 60)}));
    s.Player.Start();
    s.RenderTo(141);
    ASSERT_GE(s.Log.size(), 2u);
    const auto& sysex = s.Log[s.Log.size() - 2];
    EXPECT_EQ(sysex.Ms, 140u);
    EXPECT_EQ(sysex.Bytes, (std::vector<uint8_t>{0xF0, 0x41, 0x10, 0x42, 0xF7}));
    // The note has the same song time as the system exclusive message but goes out one millisecond
    // later.
    EXPECT_EQ(s.Log.back().Ms, 141u);
    EXPECT_EQ(s.Log.back().Status(), 0x90);
}

TEST(TMidiPlayer, StopSilencesEveryChannel) {
    TSequencer s;
    s.Load(MidiFile(48, {TTrackWriter().NoteOn(0, 0, 60)}));
    s.Player.Start();
    s.RenderTo(150);
    const size_t mark = s.Log.size();
    s.Player.Stop();
    EXPECT_FALSE(s.Player.Playing());
    const auto sent = s.Since(mark);
    ASSERT_EQ(sent.size(), 32u);
    for (size_t c = 0; c < 16; ++c) {
        // Controller 64 with value 0 lifts the sustain pedal before controller 123 ends the notes;
        // a pedal still held could keep them sounding. The song has no note-off of its own, so
        // these messages are what silence it.
        EXPECT_EQ(sent[2 * c].Message, 0xB0u | c | 64u << 8);
        EXPECT_EQ(sent[2 * c + 1].Message, 0xB0u | c | 123u << 8);
    }
    s.RenderTo(400);
    EXPECT_EQ(s.Log.size(), mark + 32) << "nothing is sent once stopped";
}

TEST(TMidiPlayer, RefusesMalformedFiles) {
    const std::vector<uint8_t> good = MidiFile(48, {TTrackWriter().NoteOn(0, 0, 60)});
    auto withHeaderLength = [&](uint8_t length) {
        auto bytes = good;
        // Byte 7 is the low byte of the header's length, which is 6 in a valid file.
        bytes[7] = length;
        return bytes;
    };
    auto truncated = good;
    truncated.pop_back();
    auto noTrackTag = good;
    // The header takes 14 bytes, 4 for the tag, 4 for the length and 6 of content, so byte 14 is
    // the first letter of the track's tag.
    noTrackTag[14] = 'X';
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loadThrows; // header and track framing errors are reported; track contents not
    } cases[] = {
        {"not MThd", {'M', 'T', 'h', 'x', 0, 0, 0, 6, 0, 0, 0, 1, 0, 48}, true},
        {"header length 7", withHeaderLength(7), true},
        {"track shorter than its length", truncated, true},
        {"track without MTrk", noTrackTag, true},
        {"empty file", {}, true},
        {"running status before any status", MidiFile(48, {TTrackWriter().At(0).Raw({0x40, 0x40})}),
         false},
        {"tempo of two bytes", MidiFile(48, {TTrackWriter().At(0).Raw({0xFF, 0x51, 2, 1, 2})}),
         false},
        {"note missing its velocity", MidiFile(48, {TTrackWriter().At(0).Raw({0x90, 0x40})}),
         false},
        {"sysex longer than its track",
         MidiFile(48, {TTrackWriter().At(0).Raw({0xF0, 0x7F, 0x01})}), false},
        {"no tracks", MidiFile(48, {}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSequencer s;
        if (c.loadThrows) {
            EXPECT_THROW(s.Load(c.bytes), EInvalidMidiFile);
        } else {
            EXPECT_NO_THROW(s.Load(c.bytes));
            // Load swallows errors in the contents and leaves the player empty, so the same bytes
            // are also parsed and merged directly to prove that the error is detected there.
            EXPECT_THROW(MergeMidiTracks(ReadMidiFile(c.bytes)), EInvalidMidiFile);
        }
        EXPECT_EQ(s.Player.EventCount(), 0u);
        // Start on an empty player does nothing, whichever way the load failed.
        s.Player.Start();
        EXPECT_FALSE(s.Player.Playing());
    }
}

TEST(TMidiPlayer, CapsTheEventCount) {
    for (const size_t count : {kMaxMidiEvents, kMaxMidiEvents + 1}) {
        SCOPED_TRACE(testing::Message() << count << " events");
        TTrackWriter track;
        track.NoteOn(0, 0, 60);
        for (size_t i = 1; i < count; ++i) {
            track.At(0).Raw({0x3C, 0x40}); // running status
        }
        TSequencer s;
        s.Load(MidiFile(48, {track}));
        // A file one event over the limit loads without an exception but is dropped whole, not cut
        // down to the limit.
        EXPECT_EQ(s.Player.EventCount(), count <= kMaxMidiEvents ? count : 0u);
    }
}

TEST(MergeMidiTracks, OrdersByTimeThenTrack) {
    // At time 10 both tracks have an event and the first track's key 1 leads; at 20 its key 2 goes
    // before the second track's tempo change.
    const auto song = MergeMidiTracks(ReadMidiFile(
        MidiFile(96, {TTrackWriter().NoteOn(10, 0, 1).NoteOn(20, 0, 2),
                      TTrackWriter().NoteOn(10, 1, 3).NoteOn(15, 1, 4).Tempo(20, 400000)})));
    ASSERT_EQ(song.Events.size(), 5u);
    const uint32_t times[] = {10, 10, 15, 20, 20};
    // The -1 marks the tempo event, which is checked by its Tempo value instead of a key.
    const int keys[] = {1, 3, 4, 2, -1};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        EXPECT_EQ(song.Events[i].Time, times[i]);
        if (keys[i] >= 0) {
            EXPECT_EQ((song.Events[i].Message >> 8) & 0xFF, static_cast<uint32_t>(keys[i]));
        } else {
            EXPECT_EQ(song.Events[i].Tempo, 400000u);
        }
    }
    EXPECT_EQ(song.EndTime, 20u);
    EXPECT_EQ(song.Division, 96);
}

} // namespace
