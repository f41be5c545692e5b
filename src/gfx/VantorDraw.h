#pragma once

#include "gfx/VantorSheet.h"
#include "platform/Platform.h"

#include <cstdint>
#include <functional>
#include <string>

// Control flow, not errors: nothing that catches std::exception may swallow them.
struct EVantorDrawAbort {}; // the application is ending (a normal exit)
struct EVantorDrawReset {}; // F12: restart the game from its reset

enum class TScreenMode : uint8_t { smWindow, smFullScreen };

// Replaces the devices with something else (scripted input); frame is the number of the frame
// about to run, 1 for the first.
class TDeviceScript {
public:
    virtual ~TDeviceScript() = default;
    virtual void DevicesForFrame(uint64_t frame, TDeviceState& state, TKeySet& keyDowns) = 0;
};

// The display frame: owns the screen board, shows it through the platform, paces the frame loop
// with a bounded lag and turns the display keys into mode switches and resets.
class TVantorDraw {
public:
    static constexpr int kScreenWidth = 320;
    static constexpr int kScreenHeight = 240;

    explicit TVantorDraw(TPlatform& platform);

    TPlatform& Platform() { return FPlatform; }
    TVantorBoard& Board() { return FBoard; }

    int FrameRate() const { return FFrameRate; }
    void SetFrameRate(int rate);
    double FrameInterval() const { return FFrameInterval; }
    int MaxLag() const { return FMaxLag; }
    void SetMaxLag(int lag) { FMaxLag = lag <= 1 ? 1 : lag; }
    TScreenMode ScreenMode() const { return FScreenMode; }
    void SetScreenMode(TScreenMode mode);
    bool ScreenZoom() const { return FScreenZoom; }
    void SetScreenZoom(bool zoom);
    bool UseMovie() const { return FUseMovie; }
    void SetUseMovie(bool use) { FUseMovie = use; }
    void ToggleScreenMode();

    void Initialize();
    void Present();
    void WaitFrame();
    int GetLag();
    void ResetTiming();
    void PumpMessages();
    [[noreturn]] void RaiseReset();
    uint32_t ElapsedTime() { return FPlatform.Milliseconds() - FClockBase; }

    // Devices as the input object and the reset wait see them. Presses collected since the last
    // TakeDevices are kept until taken.
    TDeviceState TakeDevices();
    bool KeyHeld(TKey key);
    bool IsActive() { return FPlatform.IsActive(); }
    void SetDeviceScript(TDeviceScript* script) { FScript = script; }

    // Frame waits completed since start (every wait counts, nested loops included).
    uint64_t FrameTicks() const { return FFrameTicks; }
    // Called after every completed frame wait; may throw EVantorDrawAbort to end the run.
    std::function<void(uint64_t frame)> OnFrame;

    // Runs onMain again after every reset until the program ends; returns the exit code.
    int Run(const std::function<void()>& onMain, const std::string& titleCp949);
    // Leaves full screen and shows the error box.
    void ShowError(const std::string& titleCp949, const std::string& messageCp949);

private:
    void ApplyScreenMode();
    // The schedule time of the next frame (ms of ElapsedTime) and how long to sleep from now
    // to release it.
    double FrameDue() const;
    uint32_t SleepBeforeRelease(uint32_t now) const;
    void RefreshDevices();
    void HandleKeys(const TKeySet& keyDowns, bool altEnter);

    TPlatform& FPlatform;
    TVantorBoard FBoard;
    int FFrameRate = 20;
    double FFrameInterval = 50.0;
    int FMaxLag = 4;
    TScreenMode FScreenMode = TScreenMode::smFullScreen;
    bool FScreenZoom = false;
    bool FUseMovie = true;
    bool FInitialized = false;
    uint32_t FClockBase = 0;
    uint32_t FSecondStart = 0;
    int FFrameInSecond = 0;
    uint64_t FFrameTicks = 0;
    TDeviceScript* FScript = nullptr;
    TDeviceState FDevices;
    TKeySet FPendingPressed;
    uint32_t FPendingPadPressed = 0;
    TKeySet FScriptKeyDowns;
};
