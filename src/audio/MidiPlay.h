#pragma once

#include "audio/AudioMixer.h"
#include "audio/MidiOut.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

constexpr size_t kMaxMidiEvents = 100000;
constexpr int kMidiChannels = 16;

struct TMidiEvent {
    uint32_t Time = 0;         // ticks
    uint32_t Message = 0;      // status | data1 << 8 | data2 << 16; 0 for meta and system exclusive
    uint32_t Tempo = 0;        // microseconds per quarter note, for a tempo event
    int SysEx = -1;            // index of the F0 event's record in the system-exclusive list
    uint32_t Length = 0;       // data length
    std::vector<uint8_t> Data; // meta: FF, type, data; system exclusive: status, data
};
using TMidiEventList = std::vector<TMidiEvent>;

// One system-exclusive message ready to send.
struct TMidiSysEx {
    std::vector<uint8_t> Bytes;
};

// A file parsed into one time-ordered list.
struct TMidiSong {
    uint16_t Division = 0; // ticks per quarter note
    TMidiEventList Events;
    std::vector<TMidiSysEx> SysEx; // entry 0 is the General MIDI reset
    uint32_t EndTime = 0;
    uint32_t LoopTime = 0;
    size_t LoopIndex = 0;
};

// A file's header and tracks, each positioned after its first delta time.
struct TMidiTrack {
    std::vector<uint8_t> Data;
    size_t Pos = 0;
    uint8_t RunningStatus = 0;
    uint32_t Time = 0; // of the next event
    bool HasBytes() const { return Pos < Data.size(); }
};
struct TMidiFileImage {
    uint16_t Format = 0;
    uint16_t Division = 0;
    std::vector<TMidiTrack> Tracks;
};

// Checks the header and copies the tracks; raises EInvalidMidiFile.
TMidiFileImage ReadMidiFile(std::span<const uint8_t> bytes);
// Merges the tracks into one list by time (lowest track first on ties); raises EInvalidMidiFile.
TMidiSong MergeMidiTracks(TMidiFileImage image);

// The MIDI sequencer. Its tick runs from the audio rendering, once per millisecond of rendered
// sound, so timing is exact and the same with a device or without; the main thread's calls and
// the rendering thread share one lock. Startup steps count rendered milliseconds; fades read
// the clock.
class TMidiPlayer final : public TMixSource {
public:
    TMidiPlayer(std::unique_ptr<TMidiOut> out, TAudioClock clock);
    ~TMidiPlayer() override;
    TMidiPlayer(const TMidiPlayer&) = delete;
    TMidiPlayer& operator=(const TMidiPlayer&) = delete;

    // A malformed header raises EInvalidMidiFile; malformed tracks leave the music silent.
    void Load(const std::string& file);
    void LoadFromMemory(std::span<const uint8_t> bytes);
    void Start();
    void Stop();
    void FadeIn(int ms);
    void FadeOut(int ms);
    void SetBalance(int balance);
    void SetVolume(int volume);
    void SetTempo(int tempo);
    // A paused sequencer neither advances nor sounds; its notes go on where they stopped.
    void SetPaused(bool paused);

    bool Playing() const;
    bool Looped() const;
    uint32_t Position() const; // ticks
    size_t EventCount() const;
    // The tempo in effect as quotient times divisor, microseconds per quarter note.
    uint32_t ScaledTempo() const;

    void MixInto(float* acc, size_t frames, uint32_t now) noexcept override;

private:
    void StopLocked();
    void Tick(uint32_t now);
    void ComputeTiming();
    void UpdateFadeLevel(uint32_t now);
    void SendVolumes(uint32_t now);
    void SendPans();
    void SendChannelEvent(const TMidiEvent& event);
    void SendControl(int channel, int control, int value);

    mutable std::mutex FMutex;
    std::unique_ptr<TMidiOut> FOut;
    TAudioClock FClock;
    TMidiSong FSong;
    uint32_t FTicksPerTimer = 0; // division * timer period in microseconds
    uint32_t FTempoMicros = 500000;
    uint32_t FTempoQuotient = 500000;
    uint32_t FTempoDivisor = 1;
    std::array<int, kMidiChannels> FChannelVolume{};
    std::array<int, kMidiChannels> FChannelPan{};
    size_t FEventIndex = 0;
    uint32_t FPosition = 0;
    uint64_t FRemainder = 0;
    int FBalance = 50;
    int FVolume = 100;
    int FTempo = 100;
    bool FFadingIn = false;
    bool FFadingOut = false;
    uint32_t FFadeTime = 0;
    int FFadeLevel = 100;
    int FFadeStartLevel = 100;
    bool FResetSent = false;
    bool FControllersSent = false;
    bool FVolumesSent = false;
    bool FPansSent = false;
    uint32_t FFadeStart = 0;
    uint32_t FLastVolumeTime = 0;
    uint32_t FElapsed = 0; // rendered milliseconds since Start
    bool FPlaying = false;
    bool FLooped = false;
    bool FPaused = false;
    // Tick n falls at the end of rendered millisecond n, on frame (n + 1) * 44100 / 1000.
    uint64_t FFrames = 0;
    uint64_t FTicks = 0;
    std::array<float, 2 * 64> FRender{};
};
