#pragma once

#include "gfx/VantorSheet.h"
#include "platform/Platform.h"

#include <memory>
#include <string_view>

struct SDL_Window;
struct SDL_Renderer;

// Where a 320x240 picture goes on an output of outW x outH pixels: the largest whole scale that
// fits, centred (the rest stays black). An output smaller than the picture gets it shrunk to fit
// at 4:3, so nothing is cut off.
TRect IntegerScaleRect(int outW, int outH);

// The platform on SDL2: one window (320x240, 640x480 or desktop full screen), keyboard, mouse and
// the first game controller or joystick, the audio device and the message box. One instance per
// process: it starts SDL and shuts it down again.
class TSdlPlatform final : public TPlatform {
public:
    // Throws std::runtime_error with SDL's reason when no window can be opened.
    TSdlPlatform(std::string_view utf8Title, TDisplayMode mode);
    ~TSdlPlatform() override;
    TSdlPlatform(const TSdlPlatform&) = delete;
    TSdlPlatform& operator=(const TSdlPlatform&) = delete;

    uint32_t Milliseconds() override;
    void Delay(uint32_t ms) override;
    void Present(std::span<const uint16_t> rgb565) override;
    void SetDisplayMode(TDisplayMode mode) override;
    void SetTitle(std::string_view utf8Title) override;
    void PumpEvents(TPlatformEvents& events) override;
    void WaitEvent(uint32_t timeoutMs) override;
    bool IsActive() override;
    void ReadDevices(TDeviceState& state) override;
    void AttachAudio(TAudioSource* source) override;
    bool HasAudioDevice() const override;
    void ShowError(std::string_view caption, std::string_view message) override;

    TDisplayMode Mode() const;
    // Test and benchmark hooks.
    SDL_Window* Window() const;
    SDL_Renderer* Renderer() const;
    TRect LastPresentRect() const; // in output pixels

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
