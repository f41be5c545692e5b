#pragma once

#include "platform/Platform.h"

#include <cstdio>
#include <memory>
#include <string>

// No window, no audio device, no frame pacing: the clock is virtual and advances only through
// Delay, so fades and timing behave as at 60 frames a second and every run repeats exactly.
class THeadlessPlatform final : public TPlatform {
public:
    THeadlessPlatform();
    ~THeadlessPlatform() override;

    uint32_t Milliseconds() override { return FClock; }
    void Delay(uint32_t ms) override {
        FClock += ms;
        ++FDelays;
    }
    void Present(std::span<const uint16_t> rgb565) override;
    void SetDisplayMode(TDisplayMode mode) override { FMode = mode; }
    void SetTitle(std::string_view utf8Title) override { FTitle = utf8Title; }
    void PumpEvents(TPlatformEvents& events) override;
    void WaitEvent(uint32_t timeoutMs) override { FClock += timeoutMs; }
    bool IsActive() override { return true; }
    void ReadDevices(TDeviceState& state) override;
    void AttachAudio(TAudioSource* source) override { FAudio = source; }
    void AudioFrame() override;
    void ShowError(std::string_view caption, std::string_view message) override;

    // Renders 735 stereo frames per display frame into a 16-bit 44,100 Hz WAV file.
    void SetAudioOut(const std::string& path);

    // Test hooks.
    TDeviceState& Devices() { return FDevices; }
    TDisplayMode Mode() const { return FMode; }
    const std::string& Title() const { return FTitle; }
    int PresentCount() const { return FPresents; }
    int DelayCount() const { return FDelays; }
    void RequestQuit() { FQuitRequested = true; }

private:
    void FinishWav();

    uint32_t FClock = 0;
    TDisplayMode FMode = TDisplayMode::Window2x;
    std::string FTitle;
    TDeviceState FDevices;
    TAudioSource* FAudio = nullptr;
    int FPresents = 0;
    int FDelays = 0;
    bool FQuitRequested = false;
    std::FILE* FWav = nullptr;
    uint32_t FWavFrames = 0;
};
