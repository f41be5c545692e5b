/*
 * Plays loaded sounds by adding their voices into a buffer of interleaved stereo floats.
 * Main-thread calls change state under the player's single mutex; the rendering thread enters
 * through MixInto, which takes that mutex once and mixes the music buffer, then the channels.
 * Loading empties the buffer, decodes with the mutex free and then installs the result, so
 * rendering meets either no sound or a complete one. Voice positions and steps are 32.32 fixed
 * point, with the frame index in the high half.
 */
#include "audio/WavePlayer.h"

#include "audio/AudioErrors.h"
#include "audio/AudioFile.h"
#include "base/Helpers.h"

#include <algorithm>
#include <stdexcept>

TWaveBuffer::TWaveBuffer(TWavePlayer& player) : FPlayer(player) {}

void TWaveBuffer::Load(const std::string& file) {
    Unload();
    LoadFromMemory(ReadWholeFile(file), file);
}

void TWaveBuffer::LoadFromMemory(std::span<const uint8_t> bytes, const std::string& name) {
    Unload();
    // Decoded outside the lock: a long ADPCM file must not stall the other sounds.
    auto data = std::make_shared<const TWaveData>(ReadWaveFile(bytes));
    Install(std::move(data), name);
}

// Every slot starts afresh, so volume, tempo, balance and fade settings made for the former sound
// do not carry over. FPaused does: a buffer paused before loading stays silent.
void TWaveBuffer::Install(std::shared_ptr<const TWaveData> data, const std::string& name) {
    std::lock_guard lock(FPlayer.FMutex);
    FData = std::move(data);
    FBaseFrequency = FData->Rate;
    FFileName = name;
    FNextSlot = 0;
    for (TSlot& slot : FSlots) {
        slot = TSlot{};
        slot.Frequency = TempoToFrequency(FBaseFrequency, slot.Tempo);
        slot.Voice.Step = FrequencyToStep(slot.Frequency);
    }
}

void TWaveBuffer::Unload() {
    std::shared_ptr<const TWaveData> old;
    {
        std::lock_guard lock(FPlayer.FMutex);
        old = std::move(FData);
        FData.reset();
        FFileName.clear();
        FSlots.fill(TSlot{});
    }
    // old is freed here, outside the lock.
}

bool TWaveBuffer::Loaded() const {
    std::lock_guard lock(FPlayer.FMutex);
    return FData != nullptr;
}

// Any negative slot means all of them, and a slot of kWaveSlots or more is ignored. The caller
// holds the lock.
template <class F> void TWaveBuffer::ForSlots(int slot, F apply) {
    if (slot < 0) {
        for (TSlot& s : FSlots) {
            apply(s);
        }
    } else if (slot < kWaveSlots) {
        apply(FSlots[static_cast<size_t>(slot)]);
    }
}

void TWaveBuffer::Play(int volume, int tempo, bool loop, int balance) {
    std::lock_guard lock(FPlayer.FMutex);
    if (!FData) {
        return;
    }
    // Slots are taken in turn whether idle or not: after a load, the fifth Play returns to slot 0
    // and cuts off the first sound, even if slot 1 has already finished.
    const int s = FNextSlot;
    TSlot& slot = FSlots[static_cast<size_t>(s)];
    slot.Fade.Clear();
    slot.Volume = Clamp(volume, 0, 100);
    slot.Tempo = Clamp(tempo, 1, 10000);
    slot.Frequency = TempoToFrequency(FBaseFrequency, slot.Tempo);
    slot.Voice.Step = FrequencyToStep(slot.Frequency);
    slot.Balance = Clamp(balance, 0, 100);
    slot.Voice.Pos = 0;
    slot.Loop = loop;
    slot.Playing = true;
    // Without this the new sound would glide from the gains the slot's previous one ended on.
    slot.Started = false;
    FNextSlot = (s + 1) % kWaveSlots;
}

void TWaveBuffer::Stop() {
    std::lock_guard lock(FPlayer.FMutex);
    for (TSlot& slot : FSlots) {
        slot.Playing = false;
    }
}

void TWaveBuffer::FadeIn(int ms) {
    const uint32_t now = FPlayer.FClock();
    std::lock_guard lock(FPlayer.FMutex);
    if (FSlots[0].Fade.FadingIn) {
        return;
    }
    for (TSlot& slot : FSlots) {
        slot.Fade.FadingIn = false; // slot 0 decides; the others follow it
        slot.Fade.In(ms, now);
    }
}

void TWaveBuffer::FadeOut(int ms) {
    const uint32_t now = FPlayer.FClock();
    std::lock_guard lock(FPlayer.FMutex);
    if (FSlots[0].Fade.FadingOut) {
        return;
    }
    for (TSlot& slot : FSlots) {
        slot.Fade.FadingOut = false;
        slot.Fade.Out(ms, now);
    }
}

// Settings made here last until the slot's next Play, which replaces volume, tempo and balance
// with its own arguments.
void TWaveBuffer::SetBalance(int slot, int balance) {
    std::lock_guard lock(FPlayer.FMutex);
    ForSlots(slot, [&](TSlot& s) { s.Balance = Clamp(balance, 0, 100); });
}

void TWaveBuffer::SetVolume(int slot, int volume) {
    std::lock_guard lock(FPlayer.FMutex);
    ForSlots(slot, [&](TSlot& s) { s.Volume = Clamp(volume, 0, 100); });
}

void TWaveBuffer::SetTempo(int slot, int tempo) {
    std::lock_guard lock(FPlayer.FMutex);
    ForSlots(slot, [&](TSlot& s) {
        s.Tempo = Clamp(tempo, 1, 10000);
        s.Frequency = TempoToFrequency(FBaseFrequency, s.Tempo);
        s.Voice.Step = FrequencyToStep(s.Frequency);
    });
}

void TWaveBuffer::SetPaused(bool paused) {
    std::lock_guard lock(FPlayer.FMutex);
    FPaused = paused;
}

bool TWaveBuffer::IsPlaying() const {
    std::lock_guard lock(FPlayer.FMutex);
    return std::any_of(FSlots.begin(), FSlots.end(), [](const TSlot& s) { return s.Playing; });
}

double TWaveBuffer::Position() const {
    std::lock_guard lock(FPlayer.FMutex);
    for (const TSlot& slot : FSlots) {
        if (slot.Playing && FBaseFrequency > 0) {
            // Divides by the sound's own rate, so tempo does not distort it: frame 66150 at 44100
            // Hz is 1.5 seconds into the sound.
            return static_cast<double>(slot.Voice.Pos >> 32) / FBaseFrequency;
        }
    }
    return 0.0;
}

int TWaveBuffer::Frequency(int slot) const {
    std::lock_guard lock(FPlayer.FMutex);
    return FSlots[static_cast<size_t>(Clamp(slot, 0, kWaveSlots - 1))].Frequency;
}

void TWaveBuffer::MixLocked(float* acc, size_t frames, uint32_t now) noexcept {
    if (!FData || FPaused) {
        return;
    }
    const TWaveData& data = *FData;
    const size_t total = data.Frames();
    const int channels = data.Channels;
    const int16_t* samples = data.Samples.data();
    for (TSlot& slot : FSlots) {
        if (!slot.Playing) {
            continue;
        }
        // Stopping an empty sound here also keeps the loop wrap below from taking a remainder by
        // zero.
        if (total == 0) {
            slot.Playing = false;
            continue;
        }
        const int level = slot.Fade.Update(now);
        if (slot.GainsFor[0] != slot.Volume || slot.GainsFor[1] != level ||
            slot.GainsFor[2] != slot.Balance) {
            slot.Gains = VoiceGains(slot.Volume, level, slot.Balance);
            slot.GainsFor[0] = slot.Volume;
            slot.GainsFor[1] = level;
            slot.GainsFor[2] = slot.Balance;
        }
        const TStereoGain target = slot.Gains;
        TResampleVoice& voice = slot.Voice;
        if (!slot.Started) {
            voice.GainLeft = target.Left;
            voice.GainRight = target.Right;
            slot.Started = true;
        }
        // Glide to the new gains over the block, so fades and volume changes do not click.
        voice.DeltaLeft = (target.Left - voice.GainLeft) / static_cast<float>(frames);
        voice.DeltaRight = (target.Right - voice.GainRight) / static_cast<float>(frames);
        float* out = acc;
        size_t left = frames;
        while (left > 0 && slot.Playing) {
            const size_t done = ResampleAdd(samples, total, channels, voice, out, left);
            out += 2 * done;
            left -= done;
            if (left == 0) {
                break;
            }
            // The last frame has no successor in the data: the loop start or itself follows.
            const size_t index = static_cast<size_t>(voice.Pos >> 32);
            // A step above one frame can jump over the last frame; then there is nothing to mix,
            // only the end to handle.
            if (index < total) {
                // A looping voice blends into frame 0: with f = 0.25, a last sample of 100 and a
                // first of 20 give 80. A one-shot voice blends the last frame with itself and so
                // holds its value.
                const size_t nextIndex = slot.Loop ? 0 : index;
                const float f =
                    static_cast<float>(static_cast<uint32_t>(voice.Pos)) / 4294967296.0f;
                const int16_t* a = samples + index * static_cast<size_t>(channels);
                const int16_t* b = samples + nextIndex * static_cast<size_t>(channels);
                // Mono gives 0, so both sides read the same sample; stereo gives 1, the right one.
                const int ch2 = channels - 1;
                const float l = a[0] + (b[0] - a[0]) * f;
                const float r = a[ch2] + (b[ch2] - a[ch2]) * f;
                out[0] += l * voice.GainLeft;
                out[1] += r * voice.GainRight;
                voice.GainLeft += voice.DeltaLeft;
                voice.GainRight += voice.DeltaRight;
                voice.Pos += voice.Step;
                out += 2;
                --left;
            }
            if ((voice.Pos >> 32) >= total) {
                if (slot.Loop) {
                    // The overshoot is kept so that the loop stays in time: for a sound of 100
                    // frames, 340.25 becomes 240.25, then 40.25.
                    voice.Pos -= static_cast<uint64_t>(total) << 32;
                    // A step longer than the whole sound wraps more than once.
                    voice.Pos %= static_cast<uint64_t>(total) << 32;
                } else {
                    slot.Playing = false;
                }
            }
        }
        // Ends exactly on the target: the added deltas round, and a voice that stopped mid-block
        // has glided only part of the way.
        voice.GainLeft = target.Left;
        voice.GainRight = target.Right;
    }
}

// The music buffer gets a reference to a player still under construction, which works because its
// constructor only stores it.
TWavePlayer::TWavePlayer(TAudioClock clock)
    : FClock(std::move(clock)), FMusic(std::make_unique<TWaveBuffer>(*this)) {}

TWavePlayer::~TWavePlayer() = default;

void TWavePlayer::SetChannelCount(int n) {
    const size_t count = static_cast<size_t>(std::max(n, 0));
    // Declared before the lock, so the removed buffers and their sound data are freed after it is
    // released.
    std::vector<std::unique_ptr<TWaveBuffer>> removed;
    std::lock_guard lock(FMutex);
    while (FChannels.size() > count) {
        removed.push_back(std::move(FChannels.back()));
        FChannels.pop_back();
    }
    while (FChannels.size() < count) {
        FChannels.push_back(std::make_unique<TWaveBuffer>(*this));
    }
}

int TWavePlayer::ChannelCount() const {
    std::lock_guard lock(FMutex);
    return static_cast<int>(FChannels.size());
}

// The lock covers the lookup only. The reference survives growth of the list, since the buffers
// live behind pointers, but not a SetChannelCount that removes its buffer.
TWaveBuffer& TWavePlayer::Channel(int index) {
    std::lock_guard lock(FMutex);
    if (index < 0 || static_cast<size_t>(index) >= FChannels.size()) {
        throw std::out_of_range("WavePlayer");
    }
    return *FChannels[static_cast<size_t>(index)];
}

// MixLocked depends on this lock and must not take it again, as std::mutex is not recursive.
void TWavePlayer::MixInto(float* acc, size_t frames, uint32_t now) noexcept {
    std::lock_guard lock(FMutex);
    FMusic->MixLocked(acc, frames, now);
    for (const auto& channel : FChannels) {
        channel->MixLocked(acc, frames, now);
    }
}
