#pragma once

#include "platform/Platform.h"

#include <array>
#include <cstdint>

class TVantorDraw;

// The 25 logical buttons; the values are bit numbers in the button sets.
enum class TButton : uint8_t {
    Down,
    Left,
    Right,
    Up,
    Decision,
    Cancel,
    MouseLeft,
    MouseRight,
    ShiftKey,
    CtrlKey,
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
    Plus,
    Minus,
    Multiply,
    Divide,
    Decimal,
    Count
};
constexpr int kButtonCount = static_cast<int>(TButton::Count);
using TButtons = uint32_t;
constexpr TButtons ButtonBit(TButton b) {
    return TButtons{1} << static_cast<int>(b);
}

// Turns keyboard, game pad and mouse into the logical buttons, with a snapshot per frame.
class TMultiInput {
public:
    static constexpr int kKeySlots = 8;

    explicit TMultiInput(TVantorDraw& draw);

    // Once per frame: takes the snapshot (held, pressed since the last poll, repeat, direction).
    void Poll();
    // Drops what was pressed meanwhile (after fades and transitions).
    void ClearInput();

    TButtons HeldNow() const { return FHeldNow; }
    TButtons Pressed() const { return FPressed; }
    TButtons Repeat() const { return FRepeat; }
    bool IsHeld(TButton b) const { return (FHeldNow & ButtonBit(b)) != 0; }
    bool IsPressed(TButton b) const { return (FPressed & ButtonBit(b)) != 0; }
    bool IsRepeat(TButton b) const { return (FRepeat & ButtonBit(b)) != 0; }
    // 0 none, 2 down, 4 left, 6 right, 8 up.
    int Direction() const { return FDirection; }
    int RepeatInterval() const { return FRepeatInterval; }

    using TKeyMap = std::array<std::array<TKey, kKeySlots>, kButtonCount>;
    static const TKeyMap& DefaultKeyMap();
    // Buttons held in a device state: keys (unless Alt is held), pad, mouse and modifiers.
    TButtons ButtonsOf(const TDeviceState& state) const;
    // Buttons of a key set alone.
    TButtons KeyButtons(const TDeviceState& state, const TKeySet& keys) const;

private:
    TVantorDraw& FDraw;
    const TKeyMap& FKeyMap;
    TButtons FHeld = 0;
    TKeySet FPrevKeys;     // keys held at the last poll
    uint32_t FPrevPad = 0; // pad buttons held at the last poll
    TButtons FHeldNow = 0, FPressed = 0, FRepeat = 0;
    int FRepeatButton = 0;
    int FRepeatCount = 0;
    int FRepeatInterval = 4;
    int FDirection = 0;
    bool FHorizontalLast = false;
};
