#pragma once

#include "platform/Platform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The clock that fades read (the platform's Milliseconds). The mixer calls it on the audio
// device's thread, so it must be safe to call from there.
using TAudioClock = std::function<uint32_t()>;

// Volumes and pans are in hundredths of a decibel, as the players compute them.
constexpr int kSilentMillibels = -10000;
// Sample frequencies a voice may play at.
constexpr int kMinFrequency = 100;
constexpr int kMaxFrequency = 100000;

// a * b / c rounded half away from zero; 0 when c is 0.
int MulDiv(int a, int b, int c);
// 0 dB is 1.0; -10000 and below is silence.
float MillibelsToGain(int millibels);
// A voice's volume 0..100 at fade level 0..100: 0 at full volume and level, -35 dB just above
// zero, silence at zero.
int VolumeToMillibels(int volume, int level);
// Balance 0..100 (50 centre) as a pan: -3000 full left .. +3000 full right.
constexpr int BalanceToPan(int balance) {
    return balance * 60 - 3000;
}

struct TStereoGain {
    float Left = 1.0f, Right = 1.0f;
};
// A pan attenuates the far side only: negative pans lower the right channel.
TStereoGain PanToGains(int panMillibels);
// Volume, level and balance as left and right gains.
TStereoGain VoiceGains(int volume, int level, int balance);

// Playback frequency of a sound whose own rate is baseRate at tempo percent, clamped.
int TempoToFrequency(int64_t baseRate, int tempo);
// Source frames per output frame in 32.32 fixed point.
constexpr uint64_t FrequencyToStep(int frequency) {
    return (static_cast<uint64_t>(frequency) << 32) / static_cast<uint64_t>(kAudioRate);
}

// Milliseconds of a fade that started at start, at now. The rendering thread reads the clock
// once per block while the main thread stamps fades as they come, so a fade may start after the
// block's now: that counts as 0, not as a wrapped difference that would end the fade at once.
constexpr uint32_t FadeElapsed(uint32_t now, uint32_t start) {
    const auto elapsed = static_cast<int32_t>(now - start);
    return elapsed > 0 ? static_cast<uint32_t>(elapsed) : 0;
}

// The fade of one voice, shared by the wave and MP3 players: a level 0..100 that rises or falls
// linearly over Time milliseconds of the platform clock.
struct TFadeState {
    bool FadingIn = false;
    bool FadingOut = false;
    uint32_t Time = 0;  // ms
    int Level = 100;    // 0..100
    uint32_t Start = 0; // ms

    void Clear() { *this = TFadeState{}; }
    // Both are ignored while a fade of the same direction runs; 0 ms takes effect at once.
    void In(int ms, uint32_t now);
    void Out(int ms, uint32_t now);
    // Advances the level to now and returns it.
    int Update(uint32_t now);
};

// Resamples a block of interleaved 16-bit frames (1 or 2 channels) by linear interpolation and
// adds it into acc (interleaved stereo floats, 16-bit scale). pos and step are 32.32 fixed point
// in source frames; the gains move linearly from gain to gain + delta * frames. Stops before
// the frame whose successor is beyond srcFrames and returns the frames written.
struct TResampleVoice {
    uint64_t Pos = 0;
    uint64_t Step = uint64_t{1} << 32;
    float GainLeft = 0.0f, GainRight = 0.0f;
    float DeltaLeft = 0.0f, DeltaRight = 0.0f;
};
size_t ResampleAdd(const int16_t* src, size_t srcFrames, int channels, TResampleVoice& voice,
                   float* acc, size_t frames);

// Something the mixer sums: it adds its sound for the next frames into acc.
class TMixSource {
public:
    virtual ~TMixSource() = default;
    // acc holds frames interleaved stereo floats in 16-bit scale; now is the clock, for fades.
    virtual void MixInto(float* acc, size_t frames, uint32_t now) noexcept = 0;
};

// The one audio source given to the platform: sums the players, clips to 16 bits. Its lock is
// held while it renders, so a source removed on the main thread is never used afterwards.
class TAudioMixer final : public TAudioSource {
public:
    explicit TAudioMixer(TAudioClock clock);

    void AddSource(TMixSource* source);
    void RemoveSource(TMixSource* source);
    void ReadFrames(int16_t* out, size_t frames) noexcept override;

private:
    static constexpr size_t kBlock = 512;

    std::mutex FMutex;
    TAudioClock FClock;
    std::vector<TMixSource*> FSources;
    std::array<float, 2 * kBlock> FAcc{};
};
