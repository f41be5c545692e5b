/*
 * Turns volume, balance and tempo into gains and frequencies, runs fades, and resamples 16-bit
 * sound into a stereo float accumulator. ReadFrames drives the mixing: for each block it clears
 * the accumulator, lets the sources add to it in turn, then clips the sum to 16 bits. Summing in
 * floats lets loud sources overshoot the 16-bit range until that last step. Adding, removing and
 * rendering take the same lock, so the source list cannot change during a call.
 */
#include "audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int MulDiv(int a, int b, int c) {
    if (c == 0) {
        return 0;
    }
    const int64_t product = static_cast<int64_t>(a) * b;
    // Adding half the divisor to the magnitude rounds it: 5 * 1 / 2 becomes (5 + 1) / 2 = 3, and
    // -5 gives -3 because the sign is put back last.
    const int64_t half = (c < 0 ? -c : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

float MillibelsToGain(int millibels) {
    if (millibels <= kSilentMillibels) {
        return 0.0f;
    }
    if (millibels >= 0) {
        return 1.0f;
    }
    // Dividing by 100 gives decibels and by 20 the exponent, so -2000 is 10 to the power -1, a
    // gain of 0.1.
    return static_cast<float>(std::pow(10.0, millibels / 2000.0));
}

int VolumeToMillibels(int volume, int level) {
    if (volume * level == 0) {
        return kSilentMillibels;
    }
    // Volume 50 at level 100 gives 50 * 35 - 3500 = -1750. The division truncates, so volume 1 at
    // level 50 gives 0 * 35 - 3500 = -3500.
    return volume * level / 100 * 35 - 3500;
}

TStereoGain PanToGains(int panMillibels) {
    TStereoGain gains;
    if (panMillibels < 0) {
        gains.Right = MillibelsToGain(panMillibels);
    } else if (panMillibels > 0) {
        gains.Left = MillibelsToGain(-panMillibels);
    }
    return gains;
}

TStereoGain VoiceGains(int volume, int level, int balance) {
    const float gain = MillibelsToGain(VolumeToMillibels(volume, level));
    TStereoGain gains = PanToGains(BalanceToPan(balance));
    gains.Left *= gain;
    gains.Right *= gain;
    return gains;
}

int TempoToFrequency(int64_t baseRate, int tempo) {
    // Tempo 150 on 22050 gives 33075. The lower clamp keeps a step made from the result above 0,
    // which matters because ResampleAdd divides by the step.
    const int64_t frequency = static_cast<int64_t>(tempo) * baseRate / 100;
    return static_cast<int>(std::clamp<int64_t>(frequency, kMinFrequency, kMaxFrequency));
}

void TFadeState::In(int ms, uint32_t now) {
    if (FadingIn) {
        return;
    }
    FadingIn = true;
    FadingOut = false;
    Level = 0;
    Start = now;
    Time = static_cast<uint32_t>(std::max(ms, 0));
    // Finished here because Update could not: MulDiv answers 0 for a zero Time, so the level would
    // never move.
    if (Time == 0) {
        FadingIn = false;
        Level = 100;
    }
}

void TFadeState::Out(int ms, uint32_t now) {
    if (FadingOut) {
        return;
    }
    FadingOut = true;
    FadingIn = false;
    // Starts from 100 even when a fade in was cut short, just as In starts from 0.
    Level = 100;
    Start = now;
    Time = static_cast<uint32_t>(std::max(ms, 0));
    if (Time == 0) {
        FadingOut = false;
        Level = 0;
    }
}

int TFadeState::Update(uint32_t now) {
    if (!FadingIn && !FadingOut) {
        return Level;
    }
    // Elapsed time is capped so the product stays in range; past Time the fade is over anyway.
    const uint32_t elapsed = std::min(FadeElapsed(now, Start), Time);
    // A fade out of 2000 ms, 500 ms in, gives step 25 and level 75.
    const int step = MulDiv(static_cast<int>(elapsed), 100, static_cast<int>(Time));
    if (FadingIn) {
        Level = step;
        if (Level >= 100) {
            Level = 100;
            FadingIn = false;
        }
    } else {
        Level = 100 - step;
        if (Level <= 0) {
            Level = 0;
            FadingOut = false;
        }
    }
    return Level;
}

namespace {

// Most blocks keep their gains; gliding ones pay for the running sums, which the loop then
// waits on from frame to frame.
template <int Channels, bool Ramp>
void ResampleLoop(const int16_t* src, TResampleVoice& voice, float* acc, size_t count) {
    uint64_t pos = voice.Pos;
    const uint64_t step = voice.Step;
    float gl = voice.GainLeft, gr = voice.GainRight;
    const float dl = voice.DeltaLeft, dr = voice.DeltaRight;
    for (size_t k = 0; k < count; ++k) {
        // The upper 32 bits pick the frame and the lower ones the fraction. The following frame is
        // read too, so count must stop short of the last one.
        const int16_t* s = src + (pos >> 32) * Channels;
        // Interpolated in integers on a 15-bit fraction, one conversion per channel; each term
        // and the sum stay within 32 bits.
        const int32_t f = static_cast<int32_t>(static_cast<uint32_t>(pos) >> 17);
        const auto lerp = [f](int32_t a, int32_t b) {
            return static_cast<float>(a * 32768 + (b - a) * f) * (1.0f / 32768.0f);
        };
        const float l = lerp(s[0], s[Channels]);
        const float r = Channels == 2 ? lerp(s[1], s[3]) : l;
        acc[2 * k] += l * gl;
        acc[2 * k + 1] += r * gr;
        if constexpr (Ramp) {
            gl += dl;
            gr += dr;
        }
        pos += step;
    }
    voice.Pos = pos;
    if constexpr (Ramp) {
        voice.GainLeft = gl;
        voice.GainRight = gr;
    }
}

} // namespace

size_t ResampleAdd(const int16_t* src, size_t srcFrames, int channels, TResampleVoice& voice,
                   float* acc, size_t frames) {
    if (srcFrames < 2) {
        return 0;
    }
    const uint64_t limit = static_cast<uint64_t>(srcFrames - 1) << 32;
    if (voice.Pos >= limit) {
        return 0;
    }
    // Frames until the position reaches the last source frame, which has no successor here.
    const uint64_t possible = (limit - voice.Pos + voice.Step - 1) / voice.Step;
    // With 4 source frames and a step of 2.0 the limit is 3.0, which allows 2 frames, at 0 and 2.
    // Pos then ends at 4.0, past the limit, and another call on the same block adds nothing.
    const size_t count = static_cast<size_t>(std::min<uint64_t>(possible, frames));
    const bool ramp = voice.DeltaLeft != 0.0f || voice.DeltaRight != 0.0f;
    if (channels == 2) {
        if (ramp) {
            ResampleLoop<2, true>(src, voice, acc, count);
        } else {
            ResampleLoop<2, false>(src, voice, acc, count);
        }
    } else if (ramp) {
        ResampleLoop<1, true>(src, voice, acc, count);
    } else {
        ResampleLoop<1, false>(src, voice, acc, count);
    }
    return count;
}

TAudioMixer::TAudioMixer(TAudioClock clock) : FClock(std::move(clock)) {
    FSources.reserve(4);
}

void TAudioMixer::AddSource(TMixSource* source) {
    std::lock_guard lock(FMutex);
    if (std::find(FSources.begin(), FSources.end(), source) == FSources.end()) {
        FSources.push_back(source);
    }
}

void TAudioMixer::RemoveSource(TMixSource* source) {
    std::lock_guard lock(FMutex);
    std::erase(FSources, source);
}

void TAudioMixer::ReadFrames(int16_t* out, size_t frames) noexcept {
    try {
        std::lock_guard lock(FMutex);
        // One clock reading serves the whole call, so its blocks share the same now.
        const uint32_t now = FClock ? FClock() : 0;
        while (frames > 0) {
            const size_t n = std::min(frames, kBlock);
            std::fill_n(FAcc.begin(), 2 * n, 0.0f);
            for (TMixSource* source : FSources) {
                source->MixInto(FAcc.data(), n, now);
            }
            // Rounded half away from zero by hand: lrint is a library call per sample.
            for (size_t i = 0; i < 2 * n; ++i) {
                const float v = std::clamp(FAcc[i], -32768.0f, 32767.0f);
                out[i] = static_cast<int16_t>(static_cast<int32_t>(v < 0.0f ? v - 0.5f : v + 0.5f));
            }
            // Pointer and count move together, so the catch silences exactly the part not yet
            // finished.
            out += 2 * n;
            frames -= n;
        }
    } catch (...) {
        // A failing lock or clock: the device gets silence rather than an exception.
        std::memset(out, 0, frames * 2 * sizeof(int16_t));
    }
}
