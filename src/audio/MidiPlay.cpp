/*
 * Turns a Standard MIDI File into one time-ordered event list and plays it in step with the audio
 * being rendered. ReadMidiFile splits the bytes into tracks, MergeMidiTracks decodes them into a
 * song, and TMidiPlayer holds that song. MixInto counts rendered frames, runs Tick once per
 * millisecond of them, and renders the synthesizer between ticks, so messages take effect at the
 * right place in the sound. Setters and rendering share the player's state under FMutex. Load
 * comes before Start, and volume, tempo, balance and fades come after it, because Start resets
 * them.
 */
#include "audio/MidiPlay.h"

#include "audio/AudioErrors.h"
#include "audio/AudioFile.h"
#include "base/Helpers.h"

#include <algorithm>
#include <queue>
#include <utility>

namespace {

// Also handed to TAudioReader as its failure callback, so header and track errors raise the same
// exception.
[[noreturn]] void FailMidi() {
    throw EInvalidMidiFile();
}

constexpr uint32_t kTimerPeriodMicros = 1000;
constexpr uint32_t kDefaultTempo = 500000;
constexpr int kLoopController = 111;
const std::vector<uint8_t> kGeneralMidiOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

// Startup steps after Start, in rendered milliseconds.
constexpr uint32_t kResetAt = 50;
constexpr uint32_t kControllersAt = 100;
constexpr uint32_t kVolumesAt = 120;
constexpr uint32_t kPansAt = 130;
constexpr uint32_t kEventsAt = 140;

// Reads one byte of a track; the track's end is the end of its data.
uint8_t TrackByte(TMidiTrack& track) {
    if (!track.HasBytes()) {
        FailMidi();
    }
    return track.Data[track.Pos++];
}

// Seven bits per byte, high group first; a set top bit means another byte follows. Bytes 81 48
// give (1 << 7) | 0x48 = 200.
uint32_t TrackVlq(TMidiTrack& track) {
    uint32_t value = 0;
    uint8_t b = 0;
    do {
        b = TrackByte(track);
        value = (value << 7) | (b & 0x7Fu);
    } while (b & 0x80);
    return value;
}

void TrackBytes(TMidiTrack& track, uint32_t count, std::vector<uint8_t>& to) {
    // Compares with what is left instead of adding count to Pos, so a huge length cannot overflow
    // the test. Pos never exceeds the data size.
    if (count > track.Data.size() - track.Pos) {
        FailMidi();
    }
    const auto first = track.Data.begin() + static_cast<std::ptrdiff_t>(track.Pos);
    to.insert(to.end(), first, first + count);
    track.Pos += count;
}

bool IsTempoEvent(const TMidiEvent& event) {
    // Message is 0 only for meta and system events, since a channel message has a status byte of
    // at least 0x80 in its low byte.
    return event.Message == 0 && event.Data.size() >= 2 && event.Data[0] == 0xFF &&
           event.Data[1] == 0x51;
}

// Matches on any channel and ignores the controller's value.
bool IsLoopMarker(uint32_t message) {
    return (message & 0xF0) == 0xB0 && ((message >> 8) & 0xFF) == kLoopController;
}

// Expects the delta time to be consumed already, with track.Time holding the event's absolute
// time. Leaves Pos just after the event.
TMidiEvent ReadEvent(TMidiTrack& track, TMidiSong& song) {
    TMidiEvent event;
    event.Time = track.Time;
    const uint8_t status = TrackByte(track);
    if (status > 0xEF) {
        if (status == 0xFF) {
            const uint8_t type = TrackByte(track);
            const uint32_t length = TrackVlq(track);
            // Status and type come first in Data, so a tempo's three payload bytes sit at indexes
            // 2 to 4. Payload 07 A1 20 gives 0x07A120 = 500000 microseconds per beat.
            event.Data = {status, type};
            TrackBytes(track, length, event.Data);
            event.Length = length;
            if (type == 0x51) {
                if (length != 3) {
                    FailMidi();
                }
                event.Tempo = static_cast<uint32_t>(event.Data[2]) << 16 |
                              static_cast<uint32_t>(event.Data[3]) << 8 | event.Data[4];
            }
        } else {
            const uint32_t length = TrackVlq(track);
            event.Data = {status};
            TrackBytes(track, length, event.Data);
            event.Length = length;
            if (status == 0xF0) {
                // The index is taken before the push, so it names the entry being added. Entry 0
                // is already the reset message placed by MergeMidiTracks.
                event.SysEx = static_cast<int>(song.SysEx.size());
                song.SysEx.push_back(TMidiSysEx{event.Data});
            }
        }
        // Returns without touching RunningStatus, so a meta or system event between channel
        // messages does not end a running status.
        return event;
    }
    uint8_t command = status;
    uint8_t data1 = 0;
    if (status & 0x80) {
        track.RunningStatus = status;
        data1 = TrackByte(track);
    } else {
        if (track.RunningStatus == 0) {
            FailMidi();
        }
        // Running status: the byte just read is already the first data byte, and the command is
        // the track's last one. After 90 3C 40, the bytes 3E 40 are another note-on.
        command = track.RunningStatus;
        data1 = status;
    }
    uint8_t data2 = 0;
    // Program change (C0) and channel pressure (D0) carry one data byte; reading a second would
    // swallow the next delta time.
    if (command < 0xC0 || command > 0xDF) {
        data2 = TrackByte(track);
    }
    // Packed as TMidiOut::ShortMessage expects: 90 3C 40 becomes 0x00403C90.
    event.Message =
        command | static_cast<uint32_t>(data1) << 8 | static_cast<uint32_t>(data2) << 16;
    return event;
}

} // namespace

TMidiFileImage ReadMidiFile(std::span<const uint8_t> bytes) {
    TAudioReader reader(bytes, FailMidi);
    if (!reader.Tag("MThd") || reader.U32BE() != 6) {
        FailMidi();
    }
    TMidiFileImage image;
    image.Format = reader.U16BE();
    const uint16_t trackCount = reader.U16BE();
    image.Division = reader.U16BE();
    // Each track needs at least its 8-byte header, so a lying count cannot reserve much.
    image.Tracks.reserve(std::min<size_t>(trackCount, reader.Left() / 8));
    for (uint16_t i = 0; i < trackCount; ++i) {
        if (!reader.Tag("MTrk")) {
            FailMidi();
        }
        const uint32_t length = reader.U32BE();
        const auto data = reader.Bytes(length);
        TMidiTrack& track = image.Tracks.emplace_back();
        track.Data.assign(data.begin(), data.end());
        // From here on track.Time is the absolute time of the track's next event. A track with no
        // data at all fails here.
        track.Time = TrackVlq(track);
    }
    return image;
}

// Takes the image by value because decoding advances each track's position, time and running
// status.
TMidiSong MergeMidiTracks(TMidiFileImage image) {
    TMidiSong song;
    song.Division = image.Division;
    // Must stay the first entry: Tick sends SysEx[0] as the startup reset.
    song.SysEx.push_back(TMidiSysEx{kGeneralMidiOn});

    // Next event time, then track number: the earliest event, lowest track first on ties.
    using TEntry = std::pair<uint32_t, size_t>;
    // std::greater turns the queue into a min-heap. Each track has at most one entry, which is put
    // back only when another event follows.
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<>> next;
    for (size_t i = 0; i < image.Tracks.size(); ++i) {
        if (image.Tracks[i].HasBytes()) {
            next.emplace(image.Tracks[i].Time, i);
        }
    }
    size_t runStart = 0; // first list position of the current run of equal times
    while (!next.empty()) {
        const size_t index = next.top().second;
        next.pop();
        TMidiTrack& track = image.Tracks[index];
        if (song.Events.size() >= kMaxMidiEvents) {
            FailMidi();
        }
        TMidiEvent event = ReadEvent(track, song);
        if (song.Events.empty() || song.Events.back().Time != event.Time) {
            runStart = song.Events.size();
        }
        if (IsLoopMarker(event.Message)) {
            song.LoopTime = event.Time;
            // Looping returns to the first event at the marker's time, not to the marker, so
            // simultaneous events merged ahead of it are replayed too. With times 0, 96, 96 and
            // the marker last, LoopIndex is 1. A later marker replaces an earlier one.
            song.LoopIndex = runStart;
        }
        song.Events.push_back(std::move(event));
        if (track.HasBytes()) {
            track.Time += TrackVlq(track);
            next.emplace(track.Time, index);
        }
    }
    if (song.Events.empty()) {
        FailMidi();
    }
    song.EndTime = song.Events.back().Time;
    return song;
}

TMidiPlayer::TMidiPlayer(std::unique_ptr<TMidiOut> out, TAudioClock clock)
    : FOut(std::move(out)), FClock(std::move(clock)) {
    FChannelVolume.fill(100);
    FChannelPan.fill(64);
}

TMidiPlayer::~TMidiPlayer() {
    std::lock_guard lock(FMutex);
    // Silences held notes while FOut still exists.
    StopLocked();
}

void TMidiPlayer::Load(const std::string& file) {
    LoadFromMemory(ReadWholeFile(file));
}

void TMidiPlayer::LoadFromMemory(std::span<const uint8_t> bytes) {
    {
        std::lock_guard lock(FMutex);
        // The old song is stopped and dropped before parsing, so if the header is rejected and the
        // exception leaves this method, Start finds an empty song and does nothing.
        StopLocked();
        FSong = TMidiSong{};
    }
    // Parsed outside the lock, so the music does not stall the sound effects meanwhile.
    TMidiFileImage image = ReadMidiFile(bytes);
    const uint16_t division = image.Division;
    TMidiSong song;
    try {
        song = MergeMidiTracks(std::move(image));
    } catch (const EInvalidMidiFile&) {
        // Broken tracks leave the music silent rather than failing the load.
        song = TMidiSong{};
        song.Division = division;
    }
    std::lock_guard lock(FMutex);
    FSong = std::move(song);
    // Ticks per beat times microseconds per timer step. Tick divides the running sum by
    // microseconds per beat to get song ticks, so the fraction is kept in integers.
    FTicksPerTimer = static_cast<uint32_t>(division) * kTimerPeriodMicros;
    for (int channel = 0; channel < kMidiChannels; ++channel) {
        // Controller 121 resets the channel's controllers, so the last song's pitch bend or pedal
        // does not carry over.
        SendControl(channel, 121, 0);
    }
}

void TMidiPlayer::Start() {
    std::lock_guard lock(FMutex);
    StopLocked();
    if (FSong.Events.empty()) {
        return;
    }
    FEventIndex = 0;
    FPosition = 0;
    FRemainder = 0;
    FBalance = 50;
    FVolume = 100;
    FTempo = 100;
    FFadingIn = FFadingOut = false;
    FFadeLevel = FFadeStartLevel = 100;
    // Clearing these makes Tick go through the whole startup sequence again.
    FResetSent = FControllersSent = FVolumesSent = FPansSent = false;

    FTempoMicros = kDefaultTempo;
    // The first tempo event sets the starting speed wherever it stands in the song; Tick applies
    // each one when it is reached.
    const auto tempo = std::find_if(FSong.Events.begin(), FSong.Events.end(), IsTempoEvent);
    if (tempo != FSong.Events.end()) {
        FTempoMicros = tempo->Tempo;
    }
    ComputeTiming();

    // Skip leading silence: start half a beat before the first note, marker or sysex.
    const auto first = std::find_if(FSong.Events.begin(), FSong.Events.end(), [](const auto& e) {
        return (e.Message & 0xF0) == 0x90 || IsLoopMarker(e.Message) || e.SysEx >= 0;
    });
    if (first != FSong.Events.end()) {
        const uint32_t half = FSong.Division / 2u;
        // The comparison keeps the unsigned subtraction from wrapping. With division 480 and a
        // first note at 960, play starts at 720. FEventIndex stays 0, so the skipped setup events,
        // such as program changes, are all sent on the first event tick.
        FPosition = first->Time > half ? first->Time - half : 0;
    }
    FChannelVolume.fill(100);
    FChannelPan.fill(64);
    FPlaying = true;
    FLooped = false;
    FElapsed = 0;
}

void TMidiPlayer::Stop() {
    std::lock_guard lock(FMutex);
    StopLocked();
}

void TMidiPlayer::StopLocked() {
    if (!FPlaying) {
        return;
    }
    FPlaying = false;
    FLooped = false;
    for (int channel = 0; channel < kMidiChannels; ++channel) {
        // The sustain pedal (64) is released before all notes off (123), since a held pedal would
        // keep the notes sounding.
        SendControl(channel, 64, 0);
        SendControl(channel, 123, 0);
    }
}

void TMidiPlayer::FadeIn(int ms) {
    const uint32_t now = FClock();
    std::lock_guard lock(FMutex);
    FFadingIn = true;
    FFadingOut = false;
    FFadeStartLevel = FFadeLevel = 0;
    FFadeStart = now;
    FFadeTime = static_cast<uint32_t>(std::max(ms, 0));
    // A zero time finishes at once. It also keeps UpdateFadeLevel from dividing by zero, as a
    // fading flag is only left set with a positive FFadeTime.
    if (FFadeTime == 0) {
        FFadingIn = false;
        FFadeLevel = 100;
    }
    // Before the startup volumes have gone out only the state changes; Tick's volume step then
    // sends it.
    if (FVolumesSent) {
        SendVolumes(now);
    }
}

void TMidiPlayer::FadeOut(int ms) {
    const uint32_t now = FClock();
    std::lock_guard lock(FMutex);
    // Brings the level up to date so the new fade continues from where a running one has got. The
    // time given is for a full 100 to 0: from level 60, a 1000 ms fade is silent after about 600
    // ms.
    UpdateFadeLevel(now);
    FFadingOut = true;
    FFadingIn = false;
    FFadeStartLevel = FFadeLevel;
    FFadeStart = now;
    FFadeTime = static_cast<uint32_t>(std::max(ms, 0));
    if (FFadeTime == 0) {
        FFadingOut = false;
        FFadeLevel = 0;
    }
    if (FVolumesSent) {
        SendVolumes(now);
    }
}

void TMidiPlayer::SetBalance(int balance) {
    std::lock_guard lock(FMutex);
    FBalance = Clamp(balance, 0, 100);
    if (FPansSent) {
        SendPans();
    }
}

void TMidiPlayer::SetVolume(int volume) {
    const uint32_t now = FClock();
    std::lock_guard lock(FMutex);
    FVolume = Clamp(volume, 0, 100);
    if (FVolumesSent) {
        SendVolumes(now);
    }
}

void TMidiPlayer::SetTempo(int tempo) {
    std::lock_guard lock(FMutex);
    // The lower bound of 1 matters, because ComputeTiming divides by FTempo.
    FTempo = Clamp(tempo, 1, 10000);
    ComputeTiming();
}

void TMidiPlayer::SetPaused(bool paused) {
    std::lock_guard lock(FMutex);
    FPaused = paused;
}

bool TMidiPlayer::Playing() const {
    std::lock_guard lock(FMutex);
    return FPlaying;
}

bool TMidiPlayer::Looped() const {
    std::lock_guard lock(FMutex);
    return FLooped;
}

uint32_t TMidiPlayer::Position() const {
    std::lock_guard lock(FMutex);
    return FPosition;
}

size_t TMidiPlayer::EventCount() const {
    std::lock_guard lock(FMutex);
    return FSong.Events.size();
}

uint32_t TMidiPlayer::ScaledTempo() const {
    std::lock_guard lock(FMutex);
    // The tempo really in use, which can be slightly below the requested one when the division
    // left a remainder.
    return FTempoQuotient * FTempoDivisor;
}

// Splits the scaled beat length into a quotient below 65536 and a divisor of 1 to 128, taking the
// smallest divisor with the least remainder. At 500000 microseconds and tempo 150 the scaled
// length is 333333: divisor 5 gives too large a quotient, 6 leaves 3, 7 leaves 0, so the result is
// 47619 * 7.
void TMidiPlayer::ComputeTiming() {
    // A tempo of 0 microseconds would divide by zero below; the shortest beat stands in.
    const uint64_t scaled = std::max<uint64_t>(uint64_t{FTempoMicros} * 100 / FTempo, 1);
    uint32_t divisor = 0;
    uint64_t bestRemainder = 0;
    for (uint32_t d = 1; d <= 128; ++d) {
        if (scaled / d < 65536 && (divisor == 0 || scaled % d < bestRemainder)) {
            divisor = d;
            bestRemainder = scaled % d;
        }
    }
    if (divisor == 0) {
        // Reached when even 128 leaves too large a quotient, from 8388608 up. At 500000
        // microseconds and tempo 1, 50000000 becomes 48828 * 1024 = 49999872.
        divisor = 1024;
    }
    FTempoDivisor = divisor;
    FTempoQuotient = static_cast<uint32_t>(scaled / divisor);
}

void TMidiPlayer::UpdateFadeLevel(uint32_t now) {
    if (!FFadingIn && !FFadingOut) {
        return;
    }
    // Capping at FFadeTime keeps step within 0 to 100. A fade-out from 80 over 1000 ms stands at
    // 80 - 25 = 55 after 250 ms.
    const uint32_t elapsed = std::min(FadeElapsed(now, FFadeStart), FFadeTime);
    const int step = MulDiv(static_cast<int>(elapsed), 100, static_cast<int>(FFadeTime));
    if (FFadingIn) {
        FFadeLevel = FFadeStartLevel + step;
        if (FFadeLevel >= 100) {
            FFadeLevel = 100;
            FFadingIn = false;
        }
    } else {
        FFadeLevel = FFadeStartLevel - step;
        if (FFadeLevel <= 0) {
            FFadeLevel = 0;
            FFadingOut = false;
        }
    }
}

void TMidiPlayer::SendVolumes(uint32_t now) {
    // Updating first means the call that ends a fade also sends its final level, although the
    // fading flag is cleared by then.
    UpdateFadeLevel(now);
    for (int channel = 0; channel < kMidiChannels; ++channel) {
        // The song's own channel volume, scaled by the player's volume and the fade: 100 at volume
        // 50 and fade level 50 gives 25.
        const int volume = MulDiv(MulDiv(FChannelVolume[channel], FVolume, 100), FFadeLevel, 100);
        SendControl(channel, 7, Clamp(volume, 0, 127));
    }
    FLastVolumeTime = now;
}

void TMidiPlayer::SendPans() {
    for (int channel = 0; channel < kMidiChannels; ++channel) {
        // Balance 50 leaves the song's pan alone, and each step either way moves it by 2. Pan 64
        // at balance 75 becomes 114; at balance 0 it would be -36 and is held at 0.
        SendControl(channel, 10, Clamp(FChannelPan[channel] + 2 * FBalance - 100, 0, 127));
    }
}

void TMidiPlayer::SendControl(int channel, int control, int value) {
    FOut->ShortMessage(static_cast<uint32_t>(0xB0 | channel) | static_cast<uint32_t>(control) << 8 |
                       static_cast<uint32_t>(value) << 16);
}

void TMidiPlayer::SendChannelEvent(const TMidiEvent& event) {
    const uint32_t message = event.Message;
    const int channel = static_cast<int>(message & 0x0F);
    if ((message & 0xF0) == 0xB0) {
        const uint32_t control = (message >> 8) & 0xFF;
        const int value = static_cast<int>((message >> 16) & 0x7F);
        if (control == 7) {
            // Remembers the song's unscaled value, so later volume or fade changes start from it
            // and do not compound.
            FChannelVolume[channel] = value;
            SendControl(channel, 7, Clamp(value * FVolume / 100 * FFadeLevel / 100, 0, 127));
            return;
        }
        if (control == 10) {
            FChannelPan[channel] = value;
            SendControl(channel, 10, Clamp(value + 2 * FBalance - 100, 0, 127));
            return;
        }
    }
    FOut->ShortMessage(message);
}

void TMidiPlayer::Tick(uint32_t now) {
    if (!FPlaying) {
        return;
    }
    // Counting stops at kEventsAt, so the counter cannot overflow in a long song.
    if (FElapsed < kEventsAt) {
        ++FElapsed;
    }
    // Each startup step takes a tick of its own.
    if (!FResetSent) {
        if (FElapsed >= kResetAt) {
            // Entry 0 exists whenever FPlaying is set, because Start refuses a song without events
            // and a merged song begins with it.
            FOut->LongMessage(FSong.SysEx[0].Bytes);
            FResetSent = true;
            FElapsed = kResetAt;
        }
        return;
    }
    if (!FControllersSent) {
        if (FElapsed >= kControllersAt) {
            // Pitch-bend range of 2 semitones on every channel.
            for (int channel = 0; channel < kMidiChannels; ++channel) {
                // Controllers 101 and 100 select registered parameter 0, the bend range; 6 and 38
                // then set its semitones and cents, so the selection has to come first.
                SendControl(channel, 101, 0);
                SendControl(channel, 100, 0);
                SendControl(channel, 6, 2);
                SendControl(channel, 38, 0);
            }
            FControllersSent = true;
        }
        return;
    }
    if (!FVolumesSent) {
        if (FElapsed >= kVolumesAt) {
            SendVolumes(now);
            FVolumesSent = true;
        }
        return;
    }
    if (!FPansSent) {
        if (FElapsed >= kPansAt) {
            SendPans();
            FPansSent = true;
        }
        return;
    }
    if (FElapsed < kEventsAt) {
        return;
    }

    // The remainder carries over, so rounding never accumulates as drift. With division 480 and
    // 500000 microseconds per beat, the first tick adds 480000 and moves nothing; the second
    // reaches 960000, moves one song tick and keeps 460000.
    FRemainder += FTicksPerTimer;
    const uint64_t scaled = uint64_t{FTempoQuotient} * FTempoDivisor;
    FPosition += static_cast<uint32_t>(FRemainder / scaled);
    FRemainder %= scaled;
    // A running fade resends the sixteen channel volumes at most every 100 ms, not on every tick.
    if ((FFadingIn || FFadingOut) && FadeElapsed(now, FLastVolumeTime) >= 100) {
        SendVolumes(now);
    }

    const auto& events = FSong.Events;
    bool wrapped = false;
    for (;;) {
        while (FEventIndex < events.size() && events[FEventIndex].Time <= FPosition) {
            const TMidiEvent& event = events[FEventIndex++];
            if (event.Message != 0) {
                SendChannelEvent(event);
            } else if (IsTempoEvent(event)) {
                FTempoMicros = event.Tempo;
                ComputeTiming();
            } else if (event.SysEx >= 0) {
                FOut->LongMessage(FSong.SysEx[static_cast<size_t>(event.SysEx)].Bytes);
                // A system-exclusive message ends the tick. FEventIndex is already past it, so
                // other events due now go out on the next tick.
                return;
            }
        }
        if (FEventIndex < events.size()) {
            return;
        }
        FLooped = true;
        // One wrap per tick at most, so a loop of events all at one time cannot spin.
        if (FSong.LoopTime >= FSong.EndTime || wrapped) {
            // Without a stretch to repeat, the song stays at its end: FPlaying remains set,
            // FLooped is true and no more events are sent.
            return;
        }
        FEventIndex = FSong.LoopIndex;
        // Taking the loop event's own time makes it due at once, so the next pass of this for loop
        // sends it in the same tick.
        FPosition = events[FEventIndex].Time;
        FRemainder = 0;
        wrapped = true;
    }
}

void TMidiPlayer::MixInto(float* acc, size_t frames, uint32_t now) noexcept {
    try {
        while (frames > 0) {
            // Derived from the total tick count, not by adding a rounded step, so ticks do not
            // drift. At a rate of 44100 the boundaries fall at frames 44, 88, 132 and so on, with
            // the tenth at exactly 441.
            const uint64_t tickFrame = (FTicks + 1) * kAudioRate / 1000;
            // Taken anew for each slice, so a setter on another thread waits for one slice at
            // most, not the whole buffer.
            std::lock_guard lock(FMutex);
            if (FPaused) {
                // Neither FFrames nor FTicks moves while paused, so play resumes at the same
                // point.
                return;
            }
            if (FFrames >= tickFrame) {
                Tick(now);
                ++FTicks;
                continue;
            }
            const size_t n = static_cast<size_t>(
                std::min<uint64_t>({frames, tickFrame - FFrames, FRender.size() / 2}));
            // Rendering goes on after the song has stopped, so released notes can die away.
            FOut->Render(FRender.data(), n);
            for (size_t i = 0; i < 2 * n; ++i) {
                // Scales the synthesizer's -1.0 to 1.0 to the 16-bit sample range and adds,
                // keeping what other sources have mixed in.
                acc[i] += FRender[i] * 32768.0f;
            }
            acc += 2 * n;
            frames -= n;
            FFrames += n;
        }
    } catch (...) {
        // A failing synthesizer must not take the device thread down; the music goes quiet.
        std::lock_guard lock(FMutex);
        // Unwinding has already released the lock taken inside the try block, so taking it again
        // here cannot deadlock.
        FPlaying = false;
    }
}
