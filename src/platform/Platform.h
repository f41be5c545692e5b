#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The only door between the core and the machine. The SDL build and the headless build implement
// it; everything else (compositing, mixing, input mapping, pacing) is core code.

// Keys by position (scan code), so the key table works on any keyboard layout.
enum class TKey : uint8_t {
    None,
    Up,
    Down,
    Left,
    Right,
    Space,
    Enter,
    Escape,
    Insert,
    Tab,
    Backspace,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Kp0,
    Kp1,
    Kp2,
    Kp3,
    Kp4,
    Kp5,
    Kp6,
    Kp7,
    Kp8,
    Kp9,
    KpPlus,
    KpMinus,
    KpMultiply,
    KpDivide,
    KpDecimal,
    KpEnter,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Shift,
    Ctrl,
    Alt,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};
constexpr size_t kKeyCount = static_cast<size_t>(TKey::Count);
using TKeySet = std::bitset<kKeyCount>;

constexpr size_t KeyIndex(TKey key) {
    return static_cast<size_t>(key);
}

// Devices as sampled by the platform. Key-down and pad button-down events are collected into
// PressedSince and PadPressedSince as they arrive, so a press released before the next read
// still counts.
struct TDeviceState {
    TKeySet Held;
    TKeySet PressedSince;
    bool PadAvailable = false;
    int PadX = 0, PadY = 0;       // -32768..32767, 0 centre
    uint32_t PadButtons = 0;      // bit n: button n + 1
    uint32_t PadPressedSince = 0; // as PadButtons
    bool MouseLeft = false, MouseRight = false;
};

enum class TDisplayMode : uint8_t { Window1x, Window2x, FullScreen };

// Pulled by the audio device on its own thread (or, headless, once per frame).
class TAudioSource {
public:
    virtual ~TAudioSource() = default;
    // Fills frames stereo 16-bit sample frames at 44,100 Hz.
    virtual void ReadFrames(int16_t* out, size_t frames) noexcept = 0;
};

constexpr int kAudioRate = 44100;

// What happened since the last pump: window events and the key-downs the display frame handles.
struct TPlatformEvents {
    bool Quit = false;     // the window was closed (Alt+F4 included)
    TKeySet KeyDowns;      // keys that went down while Alt was not held
    bool AltEnter = false; // Enter went down while Alt was held
};

class TPlatform {
public:
    virtual ~TPlatform() = default;
    virtual uint32_t Milliseconds() = 0;
    virtual void Delay(uint32_t ms) = 0;
    virtual void Present(std::span<const uint16_t> rgb565) = 0; // 320x240, top row first
    virtual void SetDisplayMode(TDisplayMode mode) = 0;
    virtual void SetTitle(std::string_view utf8Title) = 0;
    // Handles pending window events; ORs what happened into events.
    virtual void PumpEvents(TPlatformEvents& events) = 0;
    // Blocks until an event arrives or timeoutMs passes (used while the window is inactive).
    virtual void WaitEvent(uint32_t timeoutMs) = 0;
    virtual bool IsActive() = 0;
    // Current device state; clears PressedSince and PadPressedSince.
    virtual void ReadDevices(TDeviceState& state) = 0;
    virtual void AttachAudio(TAudioSource* source) = 0; // nullptr detaches
    // Called once per display frame; a device-less platform renders that frame's audio here.
    virtual void AudioFrame() {}
    virtual bool HasAudioDevice() const { return false; }
    virtual void ShowError(std::string_view caption, std::string_view message) = 0; // UTF-8
};
