#include "engine/MultiInput.h"

#include "gfx/VantorDraw.h"

#include <bit>

namespace {

// Dead zone: a quarter of the half range either side of the centre.
constexpr int kPadMargin = (65535 / 2) * 25 / 100;

TMultiInput::TKeyMap MakeDefaultKeyMap() {
    TMultiInput::TKeyMap map{};
    auto set = [&map](TButton b, std::initializer_list<TKey> keys) {
        int slot = 0;
        for (TKey k : keys) {
            map[static_cast<int>(b)][slot++] = k;
        }
    };
    set(TButton::Down, {TKey::Down, TKey::Kp2, TKey::J});
    set(TButton::Left, {TKey::Left, TKey::Kp4, TKey::H});
    set(TButton::Right, {TKey::Right, TKey::Kp6, TKey::L});
    set(TButton::Up, {TKey::Up, TKey::Kp8, TKey::K});
    // The numeric pad's Enter is the same key code as the main one where these games come from.
    set(TButton::Decision, {TKey::Space, TKey::Enter, TKey::Z, TKey::KpEnter});
    set(TButton::Cancel,
        {TKey::Escape, TKey::Kp0, TKey::Insert, TKey::X, TKey::C, TKey::V, TKey::B, TKey::N});
    for (int n = 0; n < 10; ++n) {
        set(static_cast<TButton>(static_cast<int>(TButton::Digit0) + n),
            {static_cast<TKey>(static_cast<int>(TKey::Kp0) + n),
             static_cast<TKey>(static_cast<int>(TKey::Digit0) + n)});
    }
    set(TButton::Plus, {TKey::KpPlus});
    set(TButton::Minus, {TKey::KpMinus});
    set(TButton::Multiply, {TKey::KpMultiply});
    set(TButton::Divide, {TKey::KpDivide});
    set(TButton::Decimal, {TKey::KpDecimal});
    return map;
}

// Pad buttons as logical buttons; bit n is button n + 1.
TButtons PadButtonRoles(uint32_t padButtons) {
    TButtons s = 0;
    if (padButtons & 0b101)
        s |= ButtonBit(TButton::Decision); // buttons 1 and 3
    if (padButtons & 0b010)
        s |= ButtonBit(TButton::Cancel); // button 2
    if (padButtons & 0b111000)
        s |= ButtonBit(TButton::ShiftKey); // buttons 4 to 6
    return s;
}

} // namespace

const TMultiInput::TKeyMap& TMultiInput::DefaultKeyMap() {
    static const TKeyMap map = MakeDefaultKeyMap();
    return map;
}

TMultiInput::TMultiInput(TVantorDraw& draw) : FDraw(draw), FKeyMap(DefaultKeyMap()) {}

TButtons TMultiInput::KeyButtons(const TDeviceState& state, const TKeySet& keys) const {
    TButtons s = 0;
    // The keyboard is not read while Alt is held: Alt+Enter belongs to the display.
    if (!state.Held[KeyIndex(TKey::Alt)]) {
        for (int b = 0; b < kButtonCount; ++b) {
            for (TKey k : FKeyMap[b]) {
                if (k != TKey::None && keys[KeyIndex(k)]) {
                    s |= TButtons{1} << b;
                    break;
                }
            }
        }
    }
    if (keys[KeyIndex(TKey::Shift)])
        s |= ButtonBit(TButton::ShiftKey);
    if (keys[KeyIndex(TKey::Ctrl)])
        s |= ButtonBit(TButton::CtrlKey);
    return s;
}

TButtons TMultiInput::ButtonsOf(const TDeviceState& state) const {
    TButtons s = KeyButtons(state, state.Held);
    if (state.PadAvailable) {
        if (state.PadX < -kPadMargin)
            s |= ButtonBit(TButton::Left);
        if (state.PadX > kPadMargin)
            s |= ButtonBit(TButton::Right);
        if (state.PadY < -kPadMargin)
            s |= ButtonBit(TButton::Up);
        if (state.PadY > kPadMargin)
            s |= ButtonBit(TButton::Down);
        s |= PadButtonRoles(state.PadButtons);
    }
    if (state.MouseLeft)
        s |= ButtonBit(TButton::MouseLeft);
    if (state.MouseRight)
        s |= ButtonBit(TButton::MouseRight);
    return s;
}

void TMultiInput::Poll() {
    const TDeviceState state = FDraw.TakeDevices();
    if (!FDraw.IsActive()) {
        FHeld = FHeldNow = FPressed = FRepeat = 0;
        FPrevKeys.reset();
        FPrevPad = 0;
        return;
    }
    const TButtons prev = FHeld;
    FHeld = ButtonsOf(state);
    // A key or pad button that went down since the last poll counts even when it is up again
    // already, but not as a second key of a button that stayed held (Enter while Z is held).
    // A key held at the last poll and now, and not pressed since, was held all the while.
    TButtons downs = KeyButtons(state, state.PressedSince);
    const TKeySet stayedKeys = FPrevKeys & state.Held & ~state.PressedSince;
    TButtons stayed = KeyButtons(state, stayedKeys);
    if (state.PadAvailable) {
        downs |= PadButtonRoles(state.PadPressedSince);
        stayed |= PadButtonRoles(FPrevPad & state.PadButtons & ~state.PadPressedSince);
    }
    FPressed = (FHeld & ~prev) | (downs & ~stayed);
    FPrevKeys = state.Held;
    FPrevPad = state.PadAvailable ? state.PadButtons : 0;
    FHeldNow = FHeld;

    if (FPressed != 0) {
        FRepeatCount = 1;
        FRepeatButton = 31 - std::countl_zero(FPressed);
    }
    FRepeat = 0;
    if (FRepeatCount > 0 && (FHeldNow & (TButtons{1} << FRepeatButton))) {
        if (FRepeatCount == 1 ||
            (FRepeatCount >= 6 * FRepeatInterval && FRepeatCount % FRepeatInterval == 0)) {
            FRepeat = TButtons{1} << FRepeatButton;
        }
        ++FRepeatCount;
    }

    int dy = 0, dx = 0;
    if (IsHeld(TButton::Down))
        ++dy;
    if (IsHeld(TButton::Up))
        --dy;
    if (IsHeld(TButton::Left))
        --dx;
    if (IsHeld(TButton::Right))
        ++dx;
    if (dx != 0 && dy != 0) {
        if (FHorizontalLast) {
            dx = 0;
        } else {
            dy = 0;
        }
    } else if (dx != 0) {
        FHorizontalLast = true;
    } else if (dy != 0) {
        FHorizontalLast = false;
    }
    FDirection = dy > 0 ? 2 : dx < 0 ? 4 : dx > 0 ? 6 : dy < 0 ? 8 : 0;
}

void TMultiInput::ClearInput() {
    Poll();
    Poll();
}
