#pragma once

#include "audio/AudioMixer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// MP3 music on libmpg123: the file is read into memory when it starts and decoded as it plays,
// on the rendering thread. It always loops from its start; the tempo resamples.
class TMP3Player final : public TMixSource {
public:
    explicit TMP3Player(TAudioClock clock);
    ~TMP3Player() override;
    TMP3Player(const TMP3Player&) = delete;
    TMP3Player& operator=(const TMP3Player&) = delete;

    // Raises EMp3Error (or a file error) when the file holds no MP3 stream.
    void Play(const std::string& file);
    void Stop();
    void SetBalance(int balance);
    void SetVolume(int volume);
    void SetTempo(int tempo);
    void FadeIn(int ms);
    void FadeOut(int ms);
    // Paused music keeps its place, silent.
    void SetPaused(bool paused);

    bool Playing() const;
    bool Looped() const;     // reached its end at least once
    double Position() const; // seconds into the current pass
    int Balance() const;
    int Volume() const;
    int Tempo() const;
    int FadeLevel() const;

    void MixInto(float* acc, size_t frames, uint32_t now) noexcept override;

private:
    class TStream;
    void UpdateStep();

    mutable std::mutex FMutex;
    TAudioClock FClock;
    std::unique_ptr<TStream> FStream;
    bool FPlaying = false;
    bool FLooped = false;
    bool FPaused = false;
    int FBalance = 50;
    int FVolume = 100;
    int FTempo = 100;
    TFadeState FFade;
    TResampleVoice FVoice;
    bool FStarted = false;
};
