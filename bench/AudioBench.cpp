// Offline rendering speed of the audio path: a dense 16-channel MIDI piece on FluidSynth plus 16
// sound effects, and the wave mixer alone. The counter x_realtime is seconds of sound rendered
// per second of CPU; the aims are 40 with MIDI and 500 for the mixer alone.

#include "audio/AudioMixer.h"
#include "audio/FluidSynthOut.h"
#include "audio/MidiPlay.h"
#include "audio/WavePlayer.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// Measures sound generated entirely in memory: DenseMidi and EffectWave write a MIDI file and WAV
// files byte by byte, and the players load them as if read from disk. Setup happens before the
// timed loop; each iteration then pulls one minute of interleaved stereo out of a TAudioMixer in
// small chunks. kSeconds sets the length of the piece, the amount rendered and the counter's
// numerator, so the three stay in step. The mixer is given plain pointers to the players, which
// are declared before it and so outlive it.
constexpr int kSeconds = 60;
// One sixtieth of a second at 44,100 Hz; the output buffers hold twice as many samples, for two
// channels.
constexpr size_t kFramesPerDisplayFrame = 735;

// Appends the lowest bytes of v, most significant first, as MIDI headers need; higher bytes are
// dropped. PutBE(out, 96, 2) appends 00 60.
void PutBE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Writes a MIDI variable-length number: groups of 7 bits are collected lowest first, then emitted
// in reverse with 0x80 set on all but the last. 200 becomes 81 48. Five groups hold 35 bits,
// enough for any uint32_t.
void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t bytes[5];
    int n = 0;
    // The test comes last so that zero still yields one byte; a delta time may not be empty.
    do {
        bytes[n++] = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
    } while (v != 0);
    while (n > 1) {
        out.push_back(static_cast<uint8_t>(bytes[--n] | 0x80));
    }
    out.push_back(bytes[0]);
}

// 16 tracks, one per channel, at 120 beats a minute for a minute: eighth notes everywhere,
// triads on the two lowest channels, controller sweeps and pitch bends in between.
std::vector<uint8_t> DenseMidi() {
    constexpr uint32_t kDivision = 96;
    constexpr uint32_t kEighth = kDivision / 2;
    // In ticks: 96 per beat times 2 beats a second times 60 seconds is 11520, or 240 eighths. The
    // 2 holds only with the tempo event below.
    constexpr uint32_t kEnd = kDivision * 2 * kSeconds; // 120 beats
    std::vector<uint8_t> file{'M', 'T', 'h', 'd'};
    // Header length 6, then format 1 (tracks played together), the track count and the ticks per
    // beat.
    PutBE(file, 6, 4);
    PutBE(file, 1, 2);
    PutBE(file, 16, 2);
    PutBE(file, kDivision, 2);
    for (uint32_t channel = 0; channel < 16; ++channel) {
        std::vector<uint8_t> track;
        uint32_t last = 0;
        // Takes absolute ticks and stores the distance from the previous event. Times must not go
        // backwards within a track, as the unsigned difference would wrap to a huge delay.
        auto event = [&](uint32_t time, std::initializer_list<uint8_t> bytes) {
            PutVlq(track, time - last);
            last = time;
            track.insert(track.end(), bytes);
        };
        const auto status = static_cast<uint8_t>(channel);
        // In format 1 the tempo in the first track governs all the others.
        if (channel == 0) {
            event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}); // 500000 us per beat
        }
        event(0, {static_cast<uint8_t>(0xC0 | status), static_cast<uint8_t>(channel * 7 % 128)});
        for (uint32_t t = 0, step = 0; t < kEnd; t += kEighth, ++step) {
            // Keys run from 36 to 83, so even the fifth of a triad (key + 7) stays below the MIDI
            // limit of 127. Channel 1 at step 3 gives 36 + 26 = 62.
            const auto key = static_cast<uint8_t>(36 + (channel * 5 + step * 7) % 48);
            const bool chord = channel < 2;
            if (step % 8 == 0) {
                event(t, {static_cast<uint8_t>(0xB0 | status), 10,
                          static_cast<uint8_t>((step * 13 + channel * 8) % 128)});
            }
            event(t, {static_cast<uint8_t>(0x90 | status), key, 96});
            if (chord) {
                event(t, {static_cast<uint8_t>(0x90 | status), static_cast<uint8_t>(key + 4), 80});
                event(t, {static_cast<uint8_t>(0x90 | status), static_cast<uint8_t>(key + 7), 80});
            }
            // The bend comes 8 ticks into the note, before its release at tick 40, so it acts on a
            // sounding note. Its high byte lies between 50 and 78, around the centre of 64.
            if (step % 4 == 2) {
                event(t + 8, {static_cast<uint8_t>(0xE0 | status), 0,
                              static_cast<uint8_t>(48 + step % 32)});
            }
            event(t + kEighth - 8, {static_cast<uint8_t>(0x80 | status), key, 0});
            if (chord) {
                event(t + kEighth - 8,
                      {static_cast<uint8_t>(0x80 | status), static_cast<uint8_t>(key + 4), 0});
                event(t + kEighth - 8,
                      {static_cast<uint8_t>(0x80 | status), static_cast<uint8_t>(key + 7), 0});
            }
        }
        // The last release is at kEnd - 8; ending the track here pads it to the full minute.
        event(kEnd, {0xFF, 0x2F, 0x00});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        // The chunk length precedes the events, which is why each track is built in its own vector
        // first.
        PutBE(file, static_cast<uint32_t>(track.size()), 4);
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

// A second of a decaying tone as a 16-bit WAV file; the rates and channel counts vary.
std::vector<uint8_t> EffectWave(int index) {
    const uint32_t rate = index % 3 == 0 ? 22050 : (index % 3 == 1 ? 44100 : 11025);
    const uint16_t channels = index % 2 == 0 ? 1 : 2;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < rate; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The pitch rises from 300 Hz for index 0 to 1050 Hz for index 15; the peak of 8000 fits a
        // 16-bit sample.
        const double v =
            std::sin(2 * std::numbers::pi * (300 + 50 * index) * t) * std::exp(-3 * t) * 8000;
        for (uint16_t c = 0; c < channels; ++c) {
            // The sample goes through int16_t to uint16_t to get its two's complement bits, stored
            // low byte first: -2 becomes FE FF.
            const auto s = static_cast<uint16_t>(static_cast<int16_t>(v));
            data.push_back(static_cast<uint8_t>(s));
            data.push_back(static_cast<uint8_t>(s >> 8));
        }
    }
    std::vector<uint8_t> file{'R', 'I', 'F', 'F'};
    auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            file.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    // 36 counts what follows this field before the samples: 4 for WAVE, 24 for the format chunk, 8
    // for the data chunk's header.
    le(static_cast<uint32_t>(36 + data.size()), 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(16, 4);
    le(1, 2);
    le(channels, 2);
    le(rate, 4);
    le(rate * channels * 2, 4);
    le(channels * 2u, 2);
    le(16, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    le(static_cast<uint32_t>(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

// The channel count is set before any channel is fetched. Starting the effects once is enough for
// all iterations, since they loop.
void StartEffects(TWavePlayer& wave) {
    wave.SetChannelCount(16);
    for (int i = 0; i < 16; ++i) {
        TWaveBuffer& channel = wave.Channel(i);
        channel.LoadFromMemory(EffectWave(i), "effect");
        // Looping, so all 16 sound for the whole minute, at tempos that resample.
        channel.Play(80, 70 + 10 * i, true, (i * 37) % 101);
    }
}

// Renders whole chunks, rounding up if the minute is not a multiple of the chunk size. Each chunk
// overwrites the last, so out needs only 2 * kFramesPerDisplayFrame samples.
void RenderMinute(TAudioSource& source, std::vector<int16_t>& out) {
    const size_t total = static_cast<size_t>(kSeconds) * kAudioRate;
    for (size_t done = 0; done < total; done += kFramesPerDisplayFrame) {
        source.ReadFrames(out.data(), kFramesPerDisplayFrame);
    }
    benchmark::DoNotOptimize(out.data());
}

void BM_MidiAndSixteenSounds(benchmark::State& state) {
    if (!std::filesystem::exists(kDefaultSoundFont)) {
        state.SkipWithError("the General MIDI soundfont is not installed");
        return;
    }
    // A clock that stands still: players and mixer see no time pass, however long the rendering
    // takes.
    const auto clock = [] { return 0u; };
    TMidiPlayer midi(std::make_unique<TFluidSynthOut>(kDefaultSoundFont), clock);
    midi.LoadFromMemory(DenseMidi());
    TWavePlayer wave(clock);
    StartEffects(wave);
    TAudioMixer mixer(clock);
    mixer.AddSource(&midi);
    mixer.AddSource(&wave);
    std::vector<int16_t> out(2 * kFramesPerDisplayFrame);
    for (auto _ : state) {
        // The piece lasts just the minute rendered, so it must be started again each time or later
        // iterations would render less music.
        midi.Start();
        RenderMinute(mixer, out);
    }
    // The library multiplies the value by the iterations and divides by the measured time: three
    // iterations in 3 seconds give 60.
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kSeconds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MidiAndSixteenSounds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Leaves out the synthesizer, so it needs no soundfont, and nothing has to be restarted between
// iterations because the effects loop.
void BM_MixSixteenSounds(benchmark::State& state) {
    const auto clock = [] { return 0u; };
    TWavePlayer wave(clock);
    StartEffects(wave);
    TAudioMixer mixer(clock);
    mixer.AddSource(&wave);
    std::vector<int16_t> out(2 * kFramesPerDisplayFrame);
    for (auto _ : state) {
        RenderMinute(mixer, out);
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kSeconds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MixSixteenSounds)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
