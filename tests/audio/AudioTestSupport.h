/*
 * Builds MIDI and WAV files byte by byte and stands in for the synthesizer and the platform, so
 * audio tests need no device and no real clock. The Put functions append to a byte vector; the
 * track, chunk and file builders are layered on them, and WriteFile stores the result, usually
 * inside a TTempDir. On the playing side, a test sets the fake clock, pulls frames and then
 * inspects the recorded messages.
 */
#pragma once

#include "audio/MidiOut.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

// Builders and fakes shared by the audio tests. Every fixture is made here, in memory or in a
// temporary directory.
namespace audiotest {

// Writes the low 16 bits, low byte first, and drops the rest: 0x1234 becomes 34 12.
inline void PutU16LE(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32LE(std::vector<uint8_t>& out, uint32_t v) {
    PutU16LE(out, v & 0xFFFF);
    PutU16LE(out, v >> 16);
}
inline void PutU16BE(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
inline void PutU32BE(std::vector<uint8_t>& out, uint32_t v) {
    PutU16BE(out, v >> 16);
    PutU16BE(out, v & 0xFFFF);
}
inline void PutTag(std::vector<uint8_t>& out, std::string_view tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}
// Writes MIDI's variable-length number: seven bits per byte, high group first, with the top bit
// set on all but the last byte. The groups come out lowest first, hence the reversal: 300 is 2 *
// 128 + 44 and becomes 82 2C. Zero still takes one byte.
inline void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) {
        out.push_back(static_cast<uint8_t>(bytes[--n] | 0x80));
    }
    out.push_back(bytes[0]);
}

// One MIDI track written event by event with absolute times.
class TTrackWriter {
public:
    // Files store the delay since the previous event, so the absolute time is turned into a
    // difference here: events at 0 and 4800 get delays 0 and 4800. Times must not decrease, or the
    // unsigned difference wraps. One event must follow each call.
    TTrackWriter& At(uint32_t time) {
        PutVlq(FBytes, time - FTime);
        FTime = time;
        return *this;
    }
    TTrackWriter& Raw(std::vector<uint8_t> bytes) {
        FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The channel is merged into the status byte, so it must lie in 0 to 15.
    TTrackWriter& NoteOn(uint32_t time, int channel, int key, int velocity = 100) {
        return At(time).Raw({static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key),
                             static_cast<uint8_t>(velocity)});
    }
    TTrackWriter& NoteOff(uint32_t time, int channel, int key) {
        return At(time).Raw(
            {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), uint8_t{0}});
    }
    TTrackWriter& Control(uint32_t time, int channel, int control, int value) {
        return At(time).Raw({static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(control),
                             static_cast<uint8_t>(value)});
    }
    // The tempo is microseconds per quarter note in 24 bits, high byte first: 500000 becomes 07 A1
    // 20.
    TTrackWriter& Tempo(uint32_t time, uint32_t micros) {
        return At(time).Raw({0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16),
                             static_cast<uint8_t>(micros >> 8), static_cast<uint8_t>(micros)});
    }
    // MidiFile adds no end marker of its own, so a track has one only if the test writes it.
    TTrackWriter& EndOfTrack(uint32_t time) { return At(time).Raw({0xFF, 0x2F, 0x00}); }
    const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
    std::vector<uint8_t> FBytes;
    uint32_t FTime = 0;
};

// More than one track makes a format 1 file, otherwise format 0. Each track's length counts its
// event bytes without the tag and the length field.
inline std::vector<uint8_t> MidiFile(uint16_t division, const std::vector<TTrackWriter>& tracks) {
    std::vector<uint8_t> out;
    PutTag(out, "MThd");
    PutU32BE(out, 6);
    PutU16BE(out, tracks.size() > 1 ? 1 : 0);
    PutU16BE(out, static_cast<uint32_t>(tracks.size()));
    PutU16BE(out, division);
    for (const auto& track : tracks) {
        PutTag(out, "MTrk");
        PutU32BE(out, static_cast<uint32_t>(track.Bytes().size()));
        out.insert(out.end(), track.Bytes().begin(), track.Bytes().end());
    }
    return out;
}

struct TRiffChunk {
    std::string Id;
    std::vector<uint8_t> Data;
};

// The body is built first because the RIFF size covers it all, from the WAVE tag on. A chunk's own
// size leaves out the pad byte: 3 data bytes are recorded as 3 but take 4. Ids must be four
// characters, as in "fmt " with its space.
inline std::vector<uint8_t> RiffFile(const std::vector<TRiffChunk>& chunks) {
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    for (const auto& chunk : chunks) {
        PutTag(body, chunk.Id);
        PutU32LE(body, static_cast<uint32_t>(chunk.Data.size()));
        body.insert(body.end(), chunk.Data.begin(), chunk.Data.end());
        if (chunk.Data.size() % 2 != 0) {
            body.push_back(0); // the pad byte of an odd-length chunk
        }
    }
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    PutU32LE(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Align is the size of one frame in bytes: 16-bit stereo gives 4, and at 44100 Hz a byte rate of
// 176400.
inline std::vector<uint8_t> FormatChunk(uint16_t tag, int channels, uint32_t rate, int bits) {
    std::vector<uint8_t> fmt;
    const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
    PutU16LE(fmt, tag);
    PutU16LE(fmt, static_cast<uint32_t>(channels));
    PutU32LE(fmt, rate);
    PutU32LE(fmt, rate * align);
    PutU16LE(fmt, align);
    PutU16LE(fmt, static_cast<uint32_t>(bits));
    return fmt;
}

// A 16-bit PCM WAV file of the given interleaved samples.
inline std::vector<uint8_t> PcmWave(int channels, uint32_t rate,
                                    const std::vector<int16_t>& samples) {
    std::vector<uint8_t> data;
    for (int16_t s : samples) {
        PutU16LE(data, static_cast<uint16_t>(s));
    }
    return RiffFile({{"fmt ", FormatChunk(1, channels, rate, 16)}, {"data", data}});
}

// The stream closes on return, so another program can read the whole file straight afterwards.
inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector.
inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A directory removed with everything in it when the test ends.
class TTempDir {
public:
    TTempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orv-audio-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable string, and the path
        // is taken after the call. If it fails, FPath stays empty.
        if (mkdtemp(pattern.data()) != nullptr) {
            FPath = pattern;
        }
    }
    ~TTempDir() {
        std::error_code error;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(FPath, error);
    }
    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::string& name) const { return FPath / name; }

private:
    std::filesystem::path FPath;
};

inline bool OnPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command quietly; true when it succeeded.
inline bool RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A synthesizer that records what it is sent, stamped with the millisecond of rendered audio.
struct TSentMessage {
    uint32_t Ms = 0;
    uint32_t Message = 0; // 0 for a long message
    std::vector<uint8_t> Bytes;

    // Short messages pack the status in the lowest byte and the data bytes above it: 0x3207B0 is a
    // control change on channel 0 setting control 7 to 50. A long message has status 0, so
    // IsControl is false for it.
    int Status() const { return static_cast<int>(Message & 0xF0); }
    int Channel() const { return static_cast<int>(Message & 0x0F); }
    int Data1() const { return static_cast<int>((Message >> 8) & 0xFF); }
    int Data2() const { return static_cast<int>((Message >> 16) & 0xFF); }
    bool IsControl(int control) const { return Status() == 0xB0 && Data1() == control; }
};

// Time advances only through Render, so messages sent between two renders share a stamp. The log
// is borrowed and must outlive this object.
class TRecordingMidiOut final : public TMidiOut {
public:
    explicit TRecordingMidiOut(std::vector<TSentMessage>& log) : FLog(log) {}
    void ShortMessage(uint32_t message) override { FLog.push_back({Ms(), message, {}}); }
    void LongMessage(std::span<const uint8_t> bytes) override {
        FLog.push_back({Ms(), 0, {bytes.begin(), bytes.end()}});
    }
    void Render(float* stereo, size_t frames) noexcept override {
        std::fill_n(stereo, 2 * frames, 0.0f);
        FFrames += frames;
    }

private:
    // Ticks fall on frame n * 44.1, so rounding up gives the tick's millisecond.
    uint32_t Ms() const {
        // Frame 44 is 0.998 ms, which rounding down would stamp as 0 and this stamps as 1.
        return static_cast<uint32_t>((FFrames * 1000 + kAudioRate - 1) / kAudioRate);
    }
    std::vector<TSentMessage>& FLog;
    uint64_t FFrames = 0;
};

// A platform whose clock the test sets, recording the audio source attached to it.
class TFakePlatform final : public TPlatform {
public:
    uint32_t Now = 0;
    TAudioSource* Attached = nullptr;
    int AttachCalls = 0;

    uint32_t Milliseconds() override { return Now; }
    // Advances the clock at once instead of sleeping.
    void Delay(uint32_t ms) override { Now += ms; }
    void Present(std::span<const uint16_t>) override {}
    void SetDisplayMode(TDisplayMode) override {}
    void SetTitle(std::string_view) override {}
    void PumpEvents(TPlatformEvents&) override {}
    void WaitEvent(uint32_t) override {}
    bool IsActive() override { return true; }
    void ReadDevices(TDeviceState&) override {}
    void AttachAudio(TAudioSource* source) override {
        Attached = source;
        ++AttachCalls;
    }
    void ShowError(std::string_view, std::string_view) override {}
};

// Pulls frames from a source and returns them.
inline std::vector<int16_t> Pull(TAudioSource& source, size_t frames) {
    // Samples are interleaved stereo, two per frame. The frames are requested in a single call, so
    // the count also sets the block size the source sees.
    std::vector<int16_t> out(2 * frames);
    source.ReadFrames(out.data(), frames);
    return out;
}

} // namespace audiotest
