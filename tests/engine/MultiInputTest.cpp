/*
 * Drives the input class with made-up key and pad states and checks what each poll reports. A rig
 * chains a headless platform, a draw object and the input. Tests change the platform's device
 * state, call Poll once per simulated frame and then read the buttons. Two things pass between rig
 * and poll: the state held now, and the presses noted since the last poll, which let a key that
 * went down and up between frames still count. All changes for a frame must therefore be made
 * before its Poll.
 */
#include "engine/MultiInput.h"

#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"

#include <gtest/gtest.h>

namespace {

struct TInputRig {
    THeadlessPlatform platform;
    TVantorDraw draw{platform};
    TMultiInput input{draw};

    // The press is noted only when the key goes from up to down, so holding a held key again adds
    // no new press. Letting go clears the held state but leaves a noted press for the next poll.
    void Hold(TKey key, bool down = true) {
        auto& d = platform.Devices();
        if (down && !d.Held[KeyIndex(key)]) {
            d.PressedSince.set(KeyIndex(key));
        }
        d.Held.set(KeyIndex(key), down);
    }
    void Tap(TKey key) { // down and up again before the next poll
        platform.Devices().PressedSince.set(KeyIndex(key));
    }
};

} // namespace

TEST(TMultiInput, RepeatsOnThePressThenFromTheTwentyFourthFrame) {
    TInputRig rig;
    rig.Hold(TKey::Down);
    std::vector<int> repeatFrames;
    for (int frame = 1; frame <= 40; ++frame) {
        rig.input.Poll();
        if (rig.input.IsRepeat(TButton::Down)) {
            repeatFrames.push_back(frame);
        }
        EXPECT_EQ(rig.input.IsPressed(TButton::Down), frame == 1);
    }
    // The first repeat comes with the press on frame 1, the next on frame 24, and from there one
    // every 4 frames: 28, 32, 36, 40.
    EXPECT_EQ(repeatFrames, (std::vector<int>{1, 24, 28, 32, 36, 40}));

    // Releasing freezes the count; a new press starts again from 1.
    rig.Hold(TKey::Down, false);
    rig.input.Poll();
    EXPECT_EQ(rig.input.Repeat(), 0u);
    rig.Hold(TKey::Down);
    rig.input.Poll();
    EXPECT_TRUE(rig.input.IsRepeat(TButton::Down));
}

TEST(TMultiInput, KeepsShortPressesAndPicksTheHigherButtonToRepeat) {
    TInputRig rig;
    rig.Tap(TKey::Z);
    rig.input.Poll();
    EXPECT_TRUE(rig.input.IsPressed(TButton::Decision));
    EXPECT_FALSE(rig.input.IsHeld(TButton::Decision));
    // The rig never clears the noted press itself, so this second poll shows that the first one
    // used it up.
    rig.input.Poll();
    EXPECT_FALSE(rig.input.IsPressed(TButton::Decision));

    rig.Hold(TKey::Up);
    rig.Hold(TKey::X);
    rig.input.Poll();
    // Comparing with a single bit also proves that Up is not reported, although both keys went
    // down before the same poll.
    EXPECT_EQ(rig.input.Repeat(), ButtonBit(TButton::Cancel));

    // Keypad 0 is both Cancel and Digit0.
    TInputRig pad;
    pad.Hold(TKey::Kp0);
    pad.input.Poll();
    EXPECT_TRUE(pad.input.IsHeld(TButton::Cancel));
    EXPECT_TRUE(pad.input.IsHeld(TButton::Digit0));
}

TEST(TMultiInput, DirectionFollowsTheAxisPressedLast) {
    TInputRig rig;
    // The steps build on each other, because one rig keeps its keys down from step to step.
    // Directions are numbered as on a numeric pad. Up gives 8, adding Left gives 4, and letting
    // Left go falls back to 8, since Up is still down. Adding Down to Up cancels to 0.
    const struct {
        std::vector<TKey> down, up;
        int direction;
    } steps[] = {
        {{TKey::Up}, {}, 8},
        {{TKey::Left}, {}, 4},
        {{}, {TKey::Left}, 8},
        {{TKey::Down}, {}, 0},
        {{}, {TKey::Up, TKey::Down}, 0},
        {{TKey::Right, TKey::Down}, {}, 6}, // from nothing to a diagonal: horizontal wins
        {{}, {TKey::Right}, 2},
        {{TKey::Left}, {}, 4},
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(n++);
        for (TKey k : s.down)
            rig.Hold(k);
        for (TKey k : s.up)
            rig.Hold(k, false);
        // One poll for the whole step makes Right and Down arrive together, which is what the
        // diagonal case needs.
        rig.input.Poll();
        EXPECT_EQ(rig.input.Direction(), s.direction);
    }
}

TEST(TMultiInput, AltSilencesTheKeyboardButNotTheModifiers) {
    TInputRig rig;
    rig.Hold(TKey::Alt);
    rig.Hold(TKey::Enter);
    rig.Hold(TKey::Shift);
    rig.input.Poll();
    // Enter alone does give Decision, as the press-counting cases below show, so it is Alt that
    // holds it back here.
    EXPECT_FALSE(rig.input.IsHeld(TButton::Decision));
    EXPECT_FALSE(rig.input.IsPressed(TButton::Decision));
    EXPECT_TRUE(rig.input.IsHeld(TButton::ShiftKey));
}

TEST(TMultiInput, PadHasADeadZoneAndButtonRoles) {
    TInputRig rig;
    auto& d = rig.platform.Devices();
    d.PadAvailable = true;
    // The dead zone ends somewhere between 8000 and 9000: the first gives nothing, the second a
    // direction. Negative Y is up, and a stick pushed both ways holds two directions at once. The
    // whole mask is compared, so an extra button fails a case too.
    const struct {
        int x, y;
        uint32_t buttons;
        TButtons held;
    } cases[] = {
        {8000, -8000, 0, 0},
        {9000, 0, 0, ButtonBit(TButton::Right)},
        {-9000, 9000, 0, ButtonBit(TButton::Left) | ButtonBit(TButton::Down)},
        {0, -32768, 0b000001, ButtonBit(TButton::Up) | ButtonBit(TButton::Decision)},
        {0, 0, 0b000110, ButtonBit(TButton::Cancel) | ButtonBit(TButton::Decision)},
        {0, 0, 0b100000, ButtonBit(TButton::ShiftKey)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " buttons " << c.buttons);
        d.PadX = c.x;
        d.PadY = c.y;
        d.PadButtons = c.buttons;
        rig.input.Poll();
        EXPECT_EQ(rig.input.HeldNow(), c.held);
    }
}

TEST(TMultiInput, CountsAPressWhenTheButtonGoesDown) {
    // Decision has several sources: Enter, Z, Space and pad buttons. A second source going down
    // while another is held is no new press, because the button as a whole was down already. The
    // same source let go and pressed again is one.
    const struct {
        const char* name;
        std::vector<TKey> heldBefore; // held through the previous poll
        std::vector<TKey> holds, taps;
        uint32_t padHeldBefore, padTaps;
        bool pressed;
    } cases[] = {
        {"Enter", {}, {TKey::Enter}, {}, 0, 0, true},
        {"numeric-pad Enter", {}, {TKey::KpEnter}, {}, 0, 0, true},
        {"numeric-pad Enter tapped", {}, {}, {TKey::KpEnter}, 0, 0, true},
        {"Enter while Z is held", {TKey::Z}, {TKey::Enter}, {}, 0, 0, false},
        {"Enter tapped while Z is held", {TKey::Z}, {}, {TKey::Enter}, 0, 0, false},
        {"pad button 1 tapped", {}, {}, {}, 0, 0b001, true},
        {"pad button 3 tapped while 1 is held", {}, {}, {}, 0b001, 0b100, false},
        {"pad button tapped while Space is held", {TKey::Space}, {}, {}, 0, 0b001, false},
        {"Z tapped while the pad's button 1 is held", {}, {}, {TKey::Z}, 0b001, 0, false},
        // Let go and pressed again between two polls: a new press.
        {"Z pressed again", {TKey::Z}, {}, {TKey::Z}, 0, 0, true},
        {"pad button 1 pressed again", {}, {}, {}, 0b001, 0b001, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TInputRig rig;
        auto& d = rig.platform.Devices();
        d.PadAvailable = true;
        for (TKey k : c.heldBefore) {
            rig.Hold(k);
        }
        d.PadButtons = c.padHeldBefore;
        rig.input.Poll();
        // The first poll reports the press of the keys held beforehand, the second sees them
        // merely held. With a single poll the assertion below would fail for the cases that start
        // with a held key.
        rig.input.Poll();
        ASSERT_FALSE(rig.input.IsPressed(TButton::Decision));
        for (TKey k : c.holds) {
            rig.Hold(k);
        }
        // Tapping a key that is already held marks a press and leaves it held, which is how "Z
        // pressed again" is made.
        for (TKey k : c.taps) {
            rig.Tap(k);
        }
        d.PadPressedSince = c.padTaps; // pressed and released again before the poll
        rig.input.Poll();
        EXPECT_EQ(rig.input.IsPressed(TButton::Decision), c.pressed);
        // Keys from the holds list are still down here, so this also checks that holding does not
        // count as pressing again.
        rig.input.Poll();
        EXPECT_FALSE(rig.input.IsPressed(TButton::Decision)) << "counted once";
    }
}
