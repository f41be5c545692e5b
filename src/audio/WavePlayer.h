#pragma once

#include "audio/AudioMixer.h"
#include "audio/WaveFile.h"

#include <array>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

constexpr int kWaveSlots = 4;

class TWavePlayer;

// One loaded sound with four voices (slots), so it can overlap itself up to four times. Its
// methods run on the main thread and take the player's lock; the sound data is shared,
// immutable, with the rendering thread.
class TWaveBuffer {
public:
    explicit TWaveBuffer(TWavePlayer& player);

    // Raises EInvalidWaveFile, EAcmError or a file error; the buffer is then empty.
    void Load(const std::string& file);
    void LoadFromMemory(std::span<const uint8_t> bytes, const std::string& name);
    // Nothing when no file is loaded. Plays on the next slot, which it first stops and rewinds.
    void Play(int volume, int tempo, bool loop, int balance);
    void Stop();
    void FadeIn(int ms);
    void FadeOut(int ms);
    // slot -1 means all four.
    void SetBalance(int slot, int balance);
    void SetVolume(int slot, int volume);
    void SetTempo(int slot, int tempo);
    // A paused buffer keeps its voices where they are, silent.
    void SetPaused(bool paused);
    bool IsPlaying() const;
    // Seconds played by the first playing slot; 0 when none plays.
    double Position() const;
    void Unload();

    const std::string& FileName() const { return FFileName; }
    bool Loaded() const;
    int Frequency(int slot) const;

private:
    friend class TWavePlayer;
    struct TSlot {
        bool Playing = false;
        bool Loop = false;
        bool Started = false; // gains jump rather than glide on the first block
        TResampleVoice Voice;
        int Balance = 50;
        int Volume = 100;
        int Tempo = 100;
        int Frequency = 0;
        TFadeState Fade;
        // The gains last computed and what they came from, so a steady voice skips pow().
        int GainsFor[3] = {-1, -1, -1};
        TStereoGain Gains;
    };
    template <class F> void ForSlots(int slot, F apply);
    void Install(std::shared_ptr<const TWaveData> data, const std::string& name);
    void MixLocked(float* acc, size_t frames, uint32_t now) noexcept;

    TWavePlayer& FPlayer;
    std::shared_ptr<const TWaveData> FData;
    std::string FFileName;
    int FNextSlot = 0;
    int FBaseFrequency = 0;
    bool FPaused = false;
    std::array<TSlot, kWaveSlots> FSlots;
};

// The wave music buffer and the sound channels, mixed on the rendering thread.
class TWavePlayer final : public TMixSource {
public:
    explicit TWavePlayer(TAudioClock clock);
    ~TWavePlayer() override;

    // n below 0 counts as 0.
    void SetChannelCount(int n);
    int ChannelCount() const;
    TWaveBuffer& Channel(int index);
    TWaveBuffer& Music() { return *FMusic; }

    void MixInto(float* acc, size_t frames, uint32_t now) noexcept override;

private:
    friend class TWaveBuffer;
    mutable std::mutex FMutex;
    TAudioClock FClock;
    std::unique_ptr<TWaveBuffer> FMusic;
    std::vector<std::unique_ptr<TWaveBuffer>> FChannels;
};
