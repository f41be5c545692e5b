#include "gfx/VantorDraw.h"

#include "base/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace {

// "메모리가 부족합니다"
constexpr std::string_view kMsgOutOfMemory = "\xb8\xde\xb8\xf0\xb8\xae\xb0\xa1 \xba\xce\xc1\xb7"
                                             "\xc7\xd5\xb4\xcf\xb4\xd9";

} // namespace

TVantorDraw::TVantorDraw(TPlatform& platform)
    : FPlatform(platform), FBoard(kScreenWidth, kScreenHeight),
      FClockBase(platform.Milliseconds()) {}

void TVantorDraw::SetFrameRate(int rate) {
    if (rate <= 0) {
        return;
    }
    FFrameRate = rate;
    FFrameInterval = 1000.0 / rate;
}

void TVantorDraw::SetScreenMode(TScreenMode mode) {
    if (mode == FScreenMode) {
        return;
    }
    FScreenMode = mode;
    if (FInitialized) {
        ApplyScreenMode();
        ResetTiming();
    }
}

void TVantorDraw::SetScreenZoom(bool zoom) {
    if (zoom == FScreenZoom) {
        return;
    }
    FScreenZoom = zoom;
    if (FInitialized) {
        ApplyScreenMode();
        ResetTiming();
    }
}

void TVantorDraw::ToggleScreenMode() {
    SetScreenMode(FScreenMode == TScreenMode::smWindow ? TScreenMode::smFullScreen
                                                       : TScreenMode::smWindow);
}

void TVantorDraw::Initialize() {
    FInitialized = true;
    ApplyScreenMode();
}

void TVantorDraw::ApplyScreenMode() {
    if (FScreenMode == TScreenMode::smFullScreen) {
        FPlatform.SetDisplayMode(TDisplayMode::FullScreen);
    } else {
        FPlatform.SetDisplayMode(FScreenZoom ? TDisplayMode::Window2x : TDisplayMode::Window1x);
    }
}

void TVantorDraw::Present() {
    FPlatform.Present(FBoard.Pixels());
}

int TVantorDraw::GetLag() {
    const double behind =
        static_cast<double>(ElapsedTime()) - FSecondStart - FFrameInSecond * FFrameInterval;
    // Halves go to the even integer (the default rounding mode).
    return static_cast<int>(std::nearbyint(behind / FFrameInterval));
}

void TVantorDraw::ResetTiming() {
    FSecondStart = ElapsedTime();
    FFrameInSecond = 0;
}

double TVantorDraw::FrameDue() const {
    return FSecondStart + FFrameInSecond * FFrameInterval;
}

uint32_t TVantorDraw::SleepBeforeRelease(uint32_t now) const {
    // Frames are released strictly after their time, at the first whole millisecond past it.
    const double due = FrameDue();
    if (now + 1.0 > due) {
        return 1;
    }
    // Capped, so that a schedule far ahead of the clock (which pacing never makes) cannot put
    // the program to sleep for long; the caller sleeps again if need be.
    return std::min(static_cast<uint32_t>(std::floor(due)) + 1 - now,
                    static_cast<uint32_t>(FFrameInterval) + 2);
}

void TVantorDraw::WaitFrame() {
    for (;;) {
        // One sleep until the frame is due, instead of waking every millisecond: the platform
        // queues key presses meanwhile. A frame already due still gives away a millisecond.
        const uint32_t start = ElapsedTime();
        const uint32_t sleep = SleepBeforeRelease(start);
        FPlatform.Delay(sleep);
        if (GetLag() > FMaxLag) {
            ResetTiming(); // drop the backlog instead of catching it up
        }
        // Where the first millisecond of the wait ended.
        const uint32_t t0 = sleep == 1 ? ElapsedTime() : start + 1;
        PumpMessages();
        while (!(ElapsedTime() > FrameDue())) { // a sleep may end early
            FPlatform.Delay(SleepBeforeRelease(ElapsedTime()));
            PumpMessages();
        }
        // Each schedule second is anchored to whole 1000 ms steps, so the rounding of the frame
        // interval never accumulates.
        if (++FFrameInSecond >= FFrameRate) {
            FSecondStart += 1000;
            FFrameInSecond = 0;
        }
        if (ElapsedTime() > t0 + 2 * FFrameInterval) {
            ResetTiming();
        }
        FPlatform.AudioFrame();
        ++FFrameTicks;
        if (OnFrame) {
            OnFrame(FFrameTicks);
        }
        if (FPlatform.IsActive()) {
            return;
        }
        // Frozen while the window is not active; no catching up afterwards.
        while (!FPlatform.IsActive()) {
            FPlatform.WaitEvent(100);
            PumpMessages();
        }
        ResetTiming();
    }
}

void TVantorDraw::PumpMessages() {
    TPlatformEvents events;
    FPlatform.PumpEvents(events);
    if (events.Quit) {
        throw EVantorDrawAbort{};
    }
    if (FScript) {
        RefreshDevices();
        events.KeyDowns = FScriptKeyDowns;
        events.AltEnter = false;
        FScriptKeyDowns.reset();
    }
    HandleKeys(events.KeyDowns, events.AltEnter);
}

void TVantorDraw::HandleKeys(const TKeySet& keyDowns, bool altEnter) {
    if (keyDowns[KeyIndex(TKey::F4)] || altEnter) {
        ToggleScreenMode();
    }
    if (keyDowns[KeyIndex(TKey::F5)]) {
        SetScreenZoom(!FScreenZoom);
    }
    if (keyDowns[KeyIndex(TKey::F12)]) {
        RaiseReset();
    }
}

void TVantorDraw::RaiseReset() {
    throw EVantorDrawReset{};
}

void TVantorDraw::RefreshDevices() {
    if (FScript) {
        TKeySet keyDowns;
        FScript->DevicesForFrame(FFrameTicks + 1, FDevices, keyDowns);
        FScriptKeyDowns |= keyDowns;
    } else {
        FPlatform.ReadDevices(FDevices);
    }
    FPendingPressed |= FDevices.PressedSince;
    FPendingPadPressed |= FDevices.PadPressedSince;
    FDevices.PressedSince.reset();
    FDevices.PadPressedSince = 0;
}

TDeviceState TVantorDraw::TakeDevices() {
    RefreshDevices();
    TDeviceState state = FDevices;
    state.PressedSince = FPendingPressed;
    state.PadPressedSince = FPendingPadPressed;
    FPendingPressed.reset();
    FPendingPadPressed = 0;
    return state;
}

bool TVantorDraw::KeyHeld(TKey key) {
    RefreshDevices();
    return FDevices.Held[KeyIndex(key)];
}

void TVantorDraw::ShowError(const std::string& titleCp949, const std::string& messageCp949) {
    if (FScreenMode == TScreenMode::smFullScreen) {
        SetScreenMode(TScreenMode::smWindow);
    }
    FPlatform.ShowError(Cp949ToUtf8(titleCp949), Cp949ToUtf8(messageCp949));
}

int TVantorDraw::Run(const std::function<void()>& onMain, const std::string& titleCp949) {
    for (;;) {
        try {
            onMain();
            WaitFrame();
        } catch (const EVantorDrawReset&) {
            continue; // the next run starts the game afresh
        } catch (const EVantorDrawAbort&) {
            return 0;
        } catch (const std::bad_alloc&) {
            ShowError(titleCp949, std::string(kMsgOutOfMemory));
            return 1;
        } catch (const std::exception& e) {
            ShowError(titleCp949, e.what());
            return 1;
        }
    }
}
