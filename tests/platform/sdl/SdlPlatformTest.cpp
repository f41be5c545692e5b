/*
 * Drives TSdlPlatform through real SDL and compares what comes out with what went in. Input tests
 * push SDL events or set virtual joystick inputs, then look at the results of ReadDevices, which
 * gives the current state plus the taps since the last reading, and of PumpEvents, which hands
 * over one-time events such as Quit and key-downs. Picture tests present a patterned 320x240 board
 * and read it back from the renderer or from the X server. Environment variables that steer SDL
 * must be set before the platform is opened, and TEnvGuard puts them back. The two death tests run
 * in child processes, so their settings do not reach the other tests.
 */
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Last: X11's macros (None, Bool) would break the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>
#undef None
#undef Bool

// Runs on a real X server (xvfb-run, 1024x768, no window manager).

namespace {

// Restores an environment variable when the test ends.
class TEnvGuard {
public:
    // The value is copied at once, because the pointer from getenv may become invalid when the
    // variable is changed later.
    explicit TEnvGuard(const char* name) : FName(name) {
        if (const char* v = std::getenv(name)) {
            FOld = v;
        }
    }
    ~TEnvGuard() {
        if (FOld) {
            setenv(FName.c_str(), FOld->c_str(), 1);
        } else {
            unsetenv(FName.c_str());
        }
    }
    // A null value removes the variable, which is not the same as setting it to an empty string.
    void Set(const char* value) {
        if (value) {
            setenv(FName.c_str(), value, 1);
        } else {
            unsetenv(FName.c_str());
        }
    }

private:
    std::string FName;
    // Empty optional means the variable was not set at all, so the destructor removes it instead
    // of leaving an empty value behind.
    std::optional<std::string> FOld;
};

// Red, green, blue, white and black in 5-6-5. Their channels are either zero or full, so widening
// them to 8 bits and cutting them back gives the same value whichever way a renderer widens.
constexpr uint16_t kPalette[] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000};

// Every pixel differs from its right and lower neighbours, so any smoothing of the stretch shows.
int PatternIndex(int x, int y) {
    // A step right adds 7, which is 2 modulo 5, and a step down adds 3, so neither can land on the
    // same index. For example (100,50) gives 0, (101,50) gives 2 and (100,51) gives 3. Coordinates
    // must not be negative, as the result indexes kPalette.
    return (x * 7 + y * 3) % 5;
}

std::vector<uint16_t> PatternBoard() {
    std::vector<uint16_t> board(320 * 240);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            board[static_cast<size_t>(y) * 320 + x] = kPalette[PatternIndex(x, y)];
        }
    }
    return board;
}

struct TOutput {
    int W = 0, H = 0;
    std::vector<uint32_t> Pixels; // ARGB
    // W is also the row length of Pixels. There is no bounds check, so callers first make sure
    // that the picture covers the point.
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * W + x]; }
};

// Copies the whole output into tightly packed rows of W * 4 bytes. A failed read is recorded as a
// test failure, but the buffer is still returned at its full size, so later lookups stay inside
// it.
TOutput ReadOutput(TSdlPlatform& platform) {
    TOutput out;
    SDL_GetRendererOutputSize(platform.Renderer(), &out.W, &out.H);
    out.Pixels.resize(static_cast<size_t>(out.W) * out.H);
    EXPECT_EQ(SDL_RenderReadPixels(platform.Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                   out.Pixels.data(), out.W * 4),
              0)
        << SDL_GetError();
    return out;
}

// What the X server shows in the window, as opposed to what the renderer holds.
TOutput ReadDisplayed(TSdlPlatform& platform) {
    SDL_SysWMinfo wm;
    // SDL looks at the version to know which layout of the structure the caller was built with, so
    // it has to be filled in before the call.
    SDL_VERSION(&wm.version);
    TOutput out;
    // On failure the result has zero width and height. The caller has to check the size before
    // using At, since there are no pixels to look up.
    if (SDL_GetWindowWMInfo(platform.Window(), &wm) != SDL_TRUE || wm.subsystem != SDL_SYSWM_X11) {
        ADD_FAILURE() << "not an X11 window";
        return out;
    }
    Display* display = wm.info.x11.display;
    // Waits until the server has carried out the drawing requests sent on this connection;
    // otherwise the image could miss part of the last frame. The 0 keeps waiting events in the
    // queue.
    XSync(display, 0);
    SDL_GetWindowSize(platform.Window(), &out.W, &out.H);
    XImage* image = XGetImage(display, wm.info.x11.window, 0, 0, static_cast<unsigned>(out.W),
                              static_cast<unsigned>(out.H), AllPlanes, ZPixmap);
    if (!image) {
        ADD_FAILURE() << "XGetImage failed";
        return out;
    }
    // Each channel from its mask, its top bits to the top of 8: the server may run at 16 bits.
    struct TChannel {
        int Shift = 0, Bits = 0;
        unsigned long Mask = 0;
        // Brings a channel of any width to 8 bits. With a red mask of 0xF800, Shift is 11 and Bits
        // is 5, so a full channel of 31 becomes 31 << 3 = 248. The low bits stay zero, which does
        // no harm because To565 drops them again.
        uint32_t Of(unsigned long pixel) const {
            const auto value = static_cast<uint32_t>((pixel >> Shift) & Mask);
            return Bits >= 8 ? value >> (Bits - 8) : value << (8 - Bits);
        }
    };
    // Counts the zero bits below the mask into Shift and the one bits after them into Bits. The
    // test for zero keeps an empty mask from looping for ever; such a channel then yields 0 for
    // any pixel.
    const auto channel = [](unsigned long mask) {
        TChannel c;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++c.Shift;
        }
        c.Mask = mask;
        while ((mask >> c.Bits) & 1) {
            ++c.Bits;
        }
        return c;
    };
    const TChannel red = channel(image->red_mask), green = channel(image->green_mask),
                   blue = channel(image->blue_mask);
    out.Pixels.resize(static_cast<size_t>(out.W) * out.H);
    for (int y = 0; y < out.H; ++y) {
        for (int x = 0; x < out.W; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // The window has no alpha of interest, so it is set to opaque to match the ARGB layout
            // of ReadOutput.
            out.Pixels[static_cast<size_t>(y) * out.W + x] =
                0xFF000000u | red.Of(p) << 16 | green.Of(p) << 8 | blue.Of(p);
        }
    }
    // Frees the pixel data together with the image structure; the image belongs to the caller of
    // XGetImage.
    XDestroyImage(image);
    return out;
}

// Back to 5-6-5 by dropping the low bits: renderers differ in how they widen the channels.
uint16_t To565(uint32_t argb) {
    // Shifts each channel to its 5-6-5 place and masks off the rest. A red of 248 and a red of 255
    // both come back as 31, so either way of widening passes. Alpha is ignored.
    return static_cast<uint16_t>(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) |
                                 ((argb >> 3) & 0x001F));
}

// Board pixels whose scaled blocks are checked corner to corner.
void ExpectBoardShown(const TOutput& out, TRect rect) {
    // A picture shrunk below 320 pixels gives a factor of 0, for which the block arithmetic below
    // has no meaning, so the check stops there.
    const int factor = rect.Width() / 320;
    ASSERT_GE(factor, 1);
    const struct {
        int x, y;
    } points[] = {{0, 0}, {319, 0}, {0, 239}, {319, 239}, {100, 50}, {101, 50}, {100, 51}};
    // The four corners catch a wrong offset or size, and the three neighbouring points near the
    // middle catch smoothing between blocks.
    for (const auto& p : points) {
        // Looks at the first and the last pixel on the diagonal of the scaled block. At factor 1
        // both are the same pixel.
        for (int sub : {0, factor - 1}) {
            SCOPED_TRACE(testing::Message() << "board " << p.x << "," << p.y << " sub " << sub);
            // At 1024x768 the factor is 3 and the left edge 32, so board column 319 with sub 2 is
            // read at 32 + 957 + 2 = 991, the last column of the picture.
            EXPECT_EQ(To565(out.At(rect.Left + p.x * factor + sub, rect.Top + p.y * factor + sub)),
                      kPalette[PatternIndex(p.x, p.y)]);
        }
    }
}

// Queues a key event that carries a scan code but no key symbol, so a mapping that looked at the
// symbol would fail the tests. The ASSERT leaves just this helper when the push fails; the calling
// test goes on with the failure recorded.
void PushKey(Uint32 type, SDL_Scancode sc, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void PushWindowEvent(TSdlPlatform& platform, Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    // Names the platform's real window, so that the event looks like one SDL sent for it.
    e.window.windowID = SDL_GetWindowID(platform.Window());
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// An empty list gives an empty set, and a key listed twice counts once.
TKeySet Keys(std::initializer_list<TKey> keys) {
    TKeySet set;
    for (TKey k : keys) {
        set.set(KeyIndex(k));
    }
    return set;
}

// Waits (bounded) until the renderer's output has the given size.
bool WaitForOutputSize(TSdlPlatform& platform, int w, int h) {
    // Resizing is asynchronous, so events are pumped between looks at the size. What PumpEvents
    // collects here is thrown away; a test that cares about pending events must take them before
    // calling this. After 200 rounds it gives up and returns false.
    for (int i = 0; i < 200; ++i) {
        TPlatformEvents events;
        platform.PumpEvents(events);
        int ow = 0;
        int oh = 0;
        SDL_GetRendererOutputSize(platform.Renderer(), &ow, &oh);
        if (ow == w && oh == h) {
            return true;
        }
        platform.WaitEvent(20);
    }
    return false;
}

// Fixture that hands out freshly opened platforms, with their start-up events already used up. A
// test owns the platform it gets, and a loop that opens one per case destroys it before the next
// is opened.
class TSdlPlatformTest : public testing::Test {
protected:
    std::unique_ptr<TSdlPlatform> Open(TDisplayMode mode, const char* title = "Test") {
        // SDL's X11 driver now and then fails to connect when it starts again right after the
        // last test's quit, and SDL then takes another video driver; a short pause avoids it.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        auto platform = std::make_unique<TSdlPlatform>(title, mode);
        // Let the window's start-up events (shown, focus) pass before the test feeds its own.
        TPlatformEvents events;
        platform->PumpEvents(events);
        TDeviceState state;
        // A reading clears the presses gathered before it. This one is dropped on purpose, so the
        // first reading in the test reports just the test's own input.
        platform->ReadDevices(state);
        return platform;
    }

    // Remembers the variable before the test body runs and restores it after the body's local
    // platform is gone. Tests change it through Set before they call Open.
    TEnvGuard FRenderDriver{"SDL_RENDER_DRIVER"};
};

} // namespace

// The factor is the smaller of width / 320 and height / 240, rounded down, and the space left over
// is split evenly. For 1024x768 both give 3, so the picture is 960x720 with margins of 64 / 2 = 32
// and 48 / 2 = 24.
TEST(IntegerScaleRect, LargestWholeFactorCentred) {
    // At 639x479 the factor is still 1, and odd margins round down: (639 - 320) / 2 = 159. Below
    // the board's size the 4:3 shape is kept instead of a whole factor: 100x300 gives a height of
    // 100 * 240 / 320 = 75. A zero or negative size gives an empty rectangle.
    const struct {
        int w, h;
        TRect expected;
    } cases[] = {
        {320, 240, TRect::Bounds(0, 0, 320, 240)},
        {640, 480, TRect::Bounds(0, 0, 640, 480)},
        {1024, 768, TRect::Bounds(32, 24, 960, 720)},
        {1920, 1080, TRect::Bounds(320, 60, 1280, 960)}, // height limits
        {1280, 1024, TRect::Bounds(0, 32, 1280, 960)},   // width limits
        {639, 479, TRect::Bounds(159, 119, 320, 240)},   // just short of 2x
        {160, 120, TRect::Bounds(0, 0, 160, 120)},       // smaller: shrunk, not cut
        {100, 300, TRect::Bounds(0, 112, 100, 75)},
        {0, 0, TRect{}},
        {-5, 10, TRect{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const TRect r = IntegerScaleRect(c.w, c.h);
        EXPECT_EQ(r.Left, c.expected.Left);
        EXPECT_EQ(r.Top, c.expected.Top);
        EXPECT_EQ(r.Right, c.expected.Right);
        EXPECT_EQ(r.Bottom, c.expected.Bottom);
    }
}

TEST_F(TSdlPlatformTest, WindowHasTitleAndSizeOfItsMode) {
    // Written as escaped bytes so that the test does not depend on how the compiler reads the
    // source file's encoding.
    const char* korean = "\xED\x85\x8C\xEC\x8A\xA4\xED\x8A\xB8"; // "테스트" in UTF-8
    const struct {
        TDisplayMode mode;
        int w, h;
    } cases[] = {{TDisplayMode::Window1x, 320, 240}, {TDisplayMode::Window2x, 640, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode));
        auto platform = Open(c.mode, korean);
        EXPECT_STREQ(SDL_GetWindowTitle(platform->Window()), korean);
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(platform->Window(), &w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // The desktop flag includes the plain full-screen bit, so a zero result rules out both
        // kinds of full screen.
        EXPECT_EQ(SDL_GetWindowFlags(platform->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
        platform->SetTitle("Other game");
        EXPECT_STREQ(SDL_GetWindowTitle(platform->Window()), "Other game");
    }
}

TEST_F(TSdlPlatformTest, PresentShowsTheBoardPixelForPixel) {
    const auto board = PatternBoard();
    const struct {
        const char* driver;
        TDisplayMode mode;
    } cases[] = {{"software", TDisplayMode::Window1x},
                 {"software", TDisplayMode::Window2x},
                 {"opengl", TDisplayMode::Window1x},
                 {"opengl", TDisplayMode::Window2x}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.driver << " mode " << static_cast<int>(c.mode));
        // Has to come before Open, because SDL looks at this variable when it creates the
        // renderer.
        FRenderDriver.Set(c.driver);
        auto platform = Open(c.mode);
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(platform->Renderer(), &info);
        // SDL may fall back to another renderer when the named one cannot be used. The name is
        // therefore compared, so that a result is not credited to the wrong driver.
        if (std::string(info.name) != c.driver) {
            continue; // that renderer is not available on this machine
        }
        platform->Present(board);
        const int factor = c.mode == TDisplayMode::Window1x ? 1 : 2;
        const TRect rect = platform->LastPresentRect();
        EXPECT_EQ(rect.Left, 0);
        EXPECT_EQ(rect.Top, 0);
        EXPECT_EQ(rect.Width(), 320 * factor);
        EXPECT_EQ(rect.Height(), 240 * factor);
        ExpectBoardShown(ReadOutput(*platform), rect);
    }
}

// The window keeps last frame's picture and is sent only what changed: every pixel of a frame
// that differs from the one before in scattered places must still arrive.
TEST_F(TSdlPlatformTest, PresentSendsEveryChangeSinceTheLastFrame) {
    FRenderDriver.Set("software");
    for (TDisplayMode mode : {TDisplayMode::Window1x, TDisplayMode::Window2x}) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode));
        auto platform = Open(mode);
        auto board = PatternBoard();
        // The first frame gives the window a known picture; the changes below are then measured
        // against it.
        platform->Present(board);
        const auto change = [&](int x, int y) {
            // Flipping all 16 bits makes the new colour differ in every channel. Flipping the same
            // pixel twice would undo the change, and the places chosen below do not overlap.
            board[static_cast<size_t>(y) * 320 + x] ^= 0xFFFF;
        };
        change(0, 0);
        change(319, 239);
        // A block of 11x4 neighbouring pixels, as opposed to the single ones around it.
        for (int y = 100; y < 104; ++y) {
            for (int x = 200; x < 211; ++x) {
                change(x, y);
            }
        }
        // Gives 13 rows from 5 to 233, with one pixel in each; in row 5 it is column 35.
        for (int y = 5; y < 240; y += 19) { // more separate places than are sent apart
            change((y * 7) % 320, y);
        }
        for (int frame = 0; frame < 2; ++frame) { // the second one changes nothing
            platform->Present(board);
            const TRect rect = platform->LastPresentRect();
            const int factor = rect.Width() / 320;
            // The renderer may hold the right picture while the window was sent too little, so
            // both are compared with the board.
            for (const TOutput& out : {ReadOutput(*platform), ReadDisplayed(*platform)}) {
                // Guards the unchecked lookups below, and also stops the test when ReadDisplayed
                // failed and returned an empty picture.
                ASSERT_GE(out.W, rect.Right);
                ASSERT_GE(out.H, rect.Bottom);
                // Mismatches are counted and reported once; at 2x a separate check per pixel could
                // print 307200 failures.
                int wrong = 0;
                for (int y = 0; y < 240 * factor; ++y) {
                    for (int x = 0; x < 320 * factor; ++x) {
                        // Dividing by the factor leads back from the output to the board: at 2x,
                        // output columns 638 and 639 both belong to board column 319.
                        wrong += To565(out.At(rect.Left + x, rect.Top + y)) !=
                                 board[static_cast<size_t>(y / factor) * 320 + x / factor];
                    }
                }
                EXPECT_EQ(wrong, 0) << "frame " << frame;
            }
        }
    }
}

TEST_F(TSdlPlatformTest, PresentRefusesAShortBoard) {
    FRenderDriver.Set("software");
    auto platform = Open(TDisplayMode::Window1x);
    // One row short: 76480 pixels instead of 76800.
    const std::vector<uint16_t> tooShort(320 * 239);
    EXPECT_THROW(platform->Present(tooShort), std::runtime_error);
}

TEST_F(TSdlPlatformTest, WindowModesResizeAndCentreTheWindow) {
    FRenderDriver.Set("software");
    auto platform = Open(TDisplayMode::Window1x);
    const auto board = PatternBoard();
    const struct {
        TDisplayMode mode;
        int w, h;
    } steps[] = {{TDisplayMode::Window2x, 640, 480}, {TDisplayMode::Window1x, 320, 240}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "to " << s.w << "x" << s.h);
        platform->SetDisplayMode(s.mode);
        EXPECT_EQ(platform->Mode(), s.mode);
        // The position and the picture are checked after the new size has arrived, since they
        // depend on it.
        ASSERT_TRUE(WaitForOutputSize(*platform, s.w, s.h));
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(platform->Window(), &w, &h);
        EXPECT_EQ(w, s.w);
        EXPECT_EQ(h, s.h);
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(platform->Window(), &x, &y);
        // The numbers rest on the 1024x768 test screen: a 640x480 window belongs at 192,144 and a
        // 320x240 one at 352,264.
        EXPECT_EQ(x, (1024 - s.w) / 2);
        EXPECT_EQ(y, (768 - s.h) / 2);
        platform->Present(board);
        ExpectBoardShown(ReadOutput(*platform), platform->LastPresentRect());
    }
}

TEST_F(TSdlPlatformTest, FullScreenScalesByWholeFactorOnBlack) {
    FRenderDriver.Set("software");
    auto platform = Open(TDisplayMode::Window2x);
    platform->SetDisplayMode(TDisplayMode::FullScreen);
    EXPECT_EQ(platform->Mode(), TDisplayMode::FullScreen);
    EXPECT_NE(SDL_GetWindowFlags(platform->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);

    // Xvfb has no window manager to carry out the full-screen request; do its part.
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    ASSERT_EQ(SDL_GetWindowWMInfo(platform->Window(), &wm), SDL_TRUE) << SDL_GetError();
    ASSERT_EQ(wm.subsystem, SDL_SYSWM_X11);
    const std::string id = std::to_string(wm.info.x11.window);
    // Moves and resizes the window from outside by its X window ID. The test needs the xdotool
    // program on the path; without it the command fails and the test stops here.
    ASSERT_EQ(
        std::system(("xdotool windowmove " + id + " 0 0 windowsize " + id + " 1024 768").c_str()),
        0);
    ASSERT_TRUE(WaitForOutputSize(*platform, 1024, 768));

    platform->Present(PatternBoard());
    const TRect rect = platform->LastPresentRect();
    EXPECT_EQ(rect.Left, 32);
    EXPECT_EQ(rect.Top, 24);
    EXPECT_EQ(rect.Width(), 960);
    EXPECT_EQ(rect.Height(), 720);
    const TOutput out = ReadOutput(*platform);
    ExpectBoardShown(out, rect);
    // The picture covers columns 32 to 991 and rows 24 to 743. The four points in the middle of
    // the list are the first pixels outside it on each side, and the others are two corners of the
    // screen.
    for (auto [x, y] :
         {std::pair{0, 0}, {31, 400}, {992, 400}, {500, 23}, {500, 744}, {1023, 767}}) {
        SCOPED_TRACE(testing::Message() << "border " << x << "," << y);
        EXPECT_EQ(out.At(x, y), 0xFF000000u);
    }

    // Going back is checked by flag and mode alone; the size is not waited for here.
    platform->SetDisplayMode(TDisplayMode::Window2x);
    EXPECT_EQ(SDL_GetWindowFlags(platform->Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_EQ(platform->Mode(), TDisplayMode::Window2x);
}

// Each key is pressed and released before the next, all on one platform, so a key left held would
// spoil the following cases. The table also shows that keypad keys stay apart from the main ones,
// while right Shift and left Ctrl turn into plain Shift and Ctrl.
TEST_F(TSdlPlatformTest, KeysAreMappedByScanCode) {
    auto platform = Open(TDisplayMode::Window1x);
    const struct {
        SDL_Scancode sc;
        TKey key;
    } cases[] = {
        {SDL_SCANCODE_UP, TKey::Up},
        {SDL_SCANCODE_RIGHT, TKey::Right},
        {SDL_SCANCODE_SPACE, TKey::Space},
        {SDL_SCANCODE_RETURN, TKey::Enter},
        {SDL_SCANCODE_KP_ENTER, TKey::KpEnter},
        {SDL_SCANCODE_ESCAPE, TKey::Escape},
        {SDL_SCANCODE_INSERT, TKey::Insert},
        {SDL_SCANCODE_0, TKey::Digit0},
        {SDL_SCANCODE_1, TKey::Digit1},
        {SDL_SCANCODE_9, TKey::Digit9},
        {SDL_SCANCODE_KP_0, TKey::Kp0},
        {SDL_SCANCODE_KP_1, TKey::Kp1},
        {SDL_SCANCODE_KP_9, TKey::Kp9},
        {SDL_SCANCODE_KP_PLUS, TKey::KpPlus},
        {SDL_SCANCODE_KP_MINUS, TKey::KpMinus},
        {SDL_SCANCODE_KP_MULTIPLY, TKey::KpMultiply},
        {SDL_SCANCODE_KP_DIVIDE, TKey::KpDivide},
        {SDL_SCANCODE_KP_PERIOD, TKey::KpDecimal},
        {SDL_SCANCODE_A, TKey::A},
        {SDL_SCANCODE_Z, TKey::Z},
        {SDL_SCANCODE_RSHIFT, TKey::Shift},
        {SDL_SCANCODE_LCTRL, TKey::Ctrl},
        {SDL_SCANCODE_F1, TKey::F1},
        {SDL_SCANCODE_F12, TKey::F12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scancode " << static_cast<int>(c.sc));
        TDeviceState state;
        PushKey(SDL_KEYDOWN, c.sc);
        platform->ReadDevices(state);
        EXPECT_EQ(state.Held, Keys({c.key}));
        EXPECT_EQ(state.PressedSince, Keys({c.key}));
        TPlatformEvents events;
        // ReadDevices has already taken the event from SDL, yet the key-down still has to arrive
        // here: the two calls keep separate records, and reading one does not empty the other.
        platform->PumpEvents(events);
        EXPECT_EQ(events.KeyDowns, Keys({c.key}));
        EXPECT_FALSE(events.AltEnter);

        PushKey(SDL_KEYUP, c.sc);
        platform->ReadDevices(state);
        EXPECT_TRUE(state.Held.none());
        EXPECT_TRUE(state.PressedSince.none()); // cleared by the previous read
    }
}

TEST_F(TSdlPlatformTest, HeldAndPressedFollowKeyEvents) {
    auto platform = Open(TDisplayMode::Window1x);
    TDeviceState state;

    // A tap between two reads still counts as a press.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_Z);
    PushKey(SDL_KEYUP, SDL_SCANCODE_Z);
    platform->ReadDevices(state);
    EXPECT_TRUE(state.Held.none());
    EXPECT_EQ(state.PressedSince, Keys({TKey::Z}));

    // Auto-repeat is not a new press, and unknown keys are not reported.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_X, KMOD_NONE, 1);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN);
    // X had no first key-down, so its repeat alone must not mark it as held either.
    platform->ReadDevices(state);
    EXPECT_TRUE(state.Held.none());
    EXPECT_TRUE(state.PressedSince.none());

    // Both Shift keys are one key: it stays held until the last one is released.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT);
    PushKey(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
    platform->ReadDevices(state);
    EXPECT_EQ(state.Held, Keys({TKey::Shift}));
    PushKey(SDL_KEYUP, SDL_SCANCODE_RSHIFT);
    platform->ReadDevices(state);
    EXPECT_TRUE(state.Held.none());
}

// Alt counts whether it was seen as a key going down or just as a flag on the Enter event. While
// it is down, neither Enter nor F4 appears in KeyDowns, and the Alt key itself does not appear
// there either.
TEST_F(TSdlPlatformTest, AltEnterIsReportedApartFromKeyDowns) {
    auto platform = Open(TDisplayMode::Window1x);
    const struct {
        const char* name;
        std::vector<std::pair<SDL_Scancode, Uint16>> downs; // scan code, modifier flags
        bool altEnter;
        TKeySet keyDowns;
    } cases[] = {
        {"Alt then Enter", {{SDL_SCANCODE_LALT, 0}, {SDL_SCANCODE_RETURN, 0}}, true, {}},
        {"Enter with Alt flag", {{SDL_SCANCODE_RETURN, KMOD_RALT}}, true, {}},
        {"Alt then keypad Enter", {{SDL_SCANCODE_RALT, 0}, {SDL_SCANCODE_KP_ENTER, 0}}, true, {}},
        {"Alt then F4", {{SDL_SCANCODE_LALT, 0}, {SDL_SCANCODE_F4, 0}}, false, {}},
        {"plain Enter", {{SDL_SCANCODE_RETURN, 0}}, false, Keys({TKey::Enter})},
        {"plain F4", {{SDL_SCANCODE_F4, 0}}, false, Keys({TKey::F4})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [sc, mod] : c.downs) {
            PushKey(SDL_KEYDOWN, sc, mod);
        }
        TPlatformEvents events;
        platform->PumpEvents(events);
        EXPECT_EQ(events.AltEnter, c.altEnter);
        EXPECT_EQ(events.KeyDowns, c.keyDowns);
        // Releases the keys again, because the platform is shared by all cases and an Alt still
        // held would turn the plain Enter case into Alt+Enter.
        for (const auto& [sc, mod] : c.downs) {
            PushKey(SDL_KEYUP, sc, mod);
        }
        TDeviceState state;
        platform->ReadDevices(state);
        EXPECT_TRUE(state.Held.none());
        platform->PumpEvents(events); // nothing left over for the next case
    }
}

TEST_F(TSdlPlatformTest, QuitIsReportedOnceAndSurvivesWaitEvent) {
    auto platform = Open(TDisplayMode::Window1x);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    TPlatformEvents events;
    platform->PumpEvents(events);
    EXPECT_TRUE(events.Quit);
    // A new object, so that the answer cannot be the flag left over from the first pump.
    TPlatformEvents later;
    platform->PumpEvents(later);
    EXPECT_FALSE(later.Quit);

    // An event taken while waiting is kept for the next pump.
    PushWindowEvent(*platform, SDL_WINDOWEVENT_CLOSE);
    platform->WaitEvent(5000);
    TPlatformEvents afterWait;
    platform->PumpEvents(afterWait);
    EXPECT_TRUE(afterWait.Quit);
}

TEST_F(TSdlPlatformTest, LosingFocusReleasesEverythingAndShowsTheCursor) {
    auto platform = Open(TDisplayMode::Window1x);
    EXPECT_TRUE(platform->IsActive());
    // SDL_QUERY returns the cursor's state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    // The key and the click are queued ahead of the focus loss, so the platform learns of them
    // first and then has to let them go. Neither press may survive, not even as a tap in
    // PressedSince.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&click), 1);
    PushWindowEvent(*platform, SDL_WINDOWEVENT_FOCUS_LOST);
    platform->WaitEvent(5000); // the focus change is handled while waiting, too
    TDeviceState state;
    platform->ReadDevices(state);
    EXPECT_FALSE(platform->IsActive());
    EXPECT_TRUE(state.Held.none());
    EXPECT_TRUE(state.PressedSince.none());
    EXPECT_FALSE(state.MouseLeft);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    PushWindowEvent(*platform, SDL_WINDOWEVENT_FOCUS_GAINED);
    // No pump or wait is needed here: a reading handles queued window events as well.
    platform->ReadDevices(state);
    EXPECT_TRUE(platform->IsActive());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

TEST_F(TSdlPlatformTest, MouseButtons) {
    auto platform = Open(TDisplayMode::Window1x);
    // Returns nothing, as ASSERT requires, and a failed push leaves just the lambda, not the test.
    const auto push = [](Uint32 type, Uint8 button) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    TDeviceState state;
    push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    platform->ReadDevices(state);
    EXPECT_FALSE(state.MouseLeft);
    EXPECT_TRUE(state.MouseRight);
    push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    // The right press was already reported by the reading above, so its release shows at once. The
    // tap further down differs: its press has not been reported yet and must still show.
    push(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    platform->ReadDevices(state);
    EXPECT_TRUE(state.MouseLeft);
    EXPECT_FALSE(state.MouseRight);

    // A click between two readings is seen once, as a press, and then not again.
    push(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    platform->ReadDevices(state);
    EXPECT_FALSE(state.MouseLeft);
    push(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    push(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    platform->ReadDevices(state);
    EXPECT_TRUE(state.MouseRight);
    platform->ReadDevices(state);
    EXPECT_FALSE(state.MouseRight);
}

// Virtual devices stand in for real pads: SDL maps a virtual game controller's buttons b0 a,
// b1 b, b2 x, b3 y, b4 back, b9/b10 shoulders, b11-b14 D-pad up, down, left, right; a0/a1 the
// left stick.
TEST_F(TSdlPlatformTest, GameControllerButtonsAndStick) {
    auto platform = Open(TDisplayMode::Window1x);
    // Without this hint SDL drops joystick input while the program has no keyboard focus, and the
    // test must not depend on focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    TDeviceState state;
    platform->ReadDevices(state);
    ASSERT_FALSE(state.PadAvailable);

    // Six axes, fifteen buttons and no hat; the D-pad is made of buttons 11 to 14. The call
    // returns a device index, or a negative number on failure.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));
    // The test holds its own handle next to the platform's, and it must close it itself.
    SDL_Joystick* pad = SDL_JoystickOpen(index); // to set its inputs
    ASSERT_NE(pad, nullptr);
    platform->ReadDevices(state); // hot-plug: the platform opens it on the added event
    EXPECT_TRUE(state.PadAvailable);

    // The D-pad replaces the stick on its own axis with the full range, -32768 for left or up and
    // 32767 for right or down. With the stick at 10000 and left pressed, PadX is -32768. Bits do
    // not follow the virtual button numbers: shoulders 9 and 10 become bits 4 and 5, and button 4
    // gives no bit at all.
    const struct {
        const char* name;
        std::vector<int> buttons;
        Sint16 x, y;
        uint32_t padButtons;
        int padX, padY;
    } cases[] = {
        {"centre", {}, 0, 0, 0, 0, 0},
        {"A", {0}, 0, 0, 1u << 0, 0, 0},
        {"B", {1}, 0, 0, 1u << 1, 0, 0},
        {"X", {2}, 0, 0, 1u << 2, 0, 0},
        {"Y", {3}, 0, 0, 1u << 3, 0, 0},
        {"shoulders", {9, 10}, 0, 0, (1u << 4) | (1u << 5), 0, 0},
        {"back is no game button", {4}, 0, 0, 0, 0, 0},
        {"stick", {}, -20000, 12345, 0, -20000, 12345},
        {"D-pad left beats the stick", {13}, 10000, 0, 0, -32768, 0},
        {"D-pad right and up", {14, 11}, 0, 0, 0, 32767, -32768},
        {"D-pad down", {12}, 0, -5000, 0, 0, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The virtual pad keeps its inputs from the case before, so all of its buttons are
        // released first.
        for (int b = 0; b < 15; ++b) {
            SDL_JoystickSetVirtualButton(pad, b, SDL_RELEASED);
        }
        for (int b : c.buttons) {
            SDL_JoystickSetVirtualButton(pad, b, SDL_PRESSED);
        }
        SDL_JoystickSetVirtualAxis(pad, 0, c.x);
        SDL_JoystickSetVirtualAxis(pad, 1, c.y);
        // SDL applies the virtual values when it next updates its joysticks, which happens within
        // this call.
        platform->ReadDevices(state);
        EXPECT_EQ(state.PadButtons, c.padButtons);
        EXPECT_EQ(state.PadX, c.padX);
        EXPECT_EQ(state.PadY, c.padY);
    }

    SDL_JoystickClose(pad);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    // The removal is noticed by the next reading, which must also clear the buttons.
    platform->ReadDevices(state);
    EXPECT_FALSE(state.PadAvailable);
    EXPECT_EQ(state.PadButtons, 0u);
}

TEST_F(TSdlPlatformTest, PlainJoystickButtonsAndHat) {
    auto platform = Open(TDisplayMode::Window1x);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Two axes, eight buttons and one hat. The unknown type keeps SDL from treating it as a game
    // controller, so the platform has to read it as a plain joystick.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 8, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_FALSE(SDL_IsGameController(index));
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    TDeviceState state;
    platform->ReadDevices(state);
    EXPECT_TRUE(state.PadAvailable);

    SDL_JoystickSetVirtualButton(stick, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(stick, 5, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(stick, 0, 3000);
    SDL_JoystickSetVirtualAxis(stick, 1, -3000);
    platform->ReadDevices(state);
    // Here button n becomes bit n directly, unlike on a game controller.
    EXPECT_EQ(state.PadButtons, (1u << 0) | (1u << 5));
    EXPECT_EQ(state.PadX, 3000);
    EXPECT_EQ(state.PadY, -3000);

    // The hat is pressed while both axes are still off centre, so this also shows that it
    // overrides them: 3000 becomes -32768 and -3000 becomes 32767.
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFTDOWN);
    platform->ReadDevices(state);
    EXPECT_EQ(state.PadX, -32768);
    EXPECT_EQ(state.PadY, 32767);

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
}

// A button or a D-pad direction pressed and released between two readings still shows once,
// as a key does; the window's event pump runs in between, as the frame wait does.
TEST_F(TSdlPlatformTest, PadTapsBetweenReadingsCountOnce) {
    auto platform = Open(TDisplayMode::Window1x);
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    const struct {
        const char* name;
        SDL_JoystickType type;
        int button; // virtual button index, or -1 for the hat
        Uint8 hat;
        uint32_t padBit; // what the game sees
        int padX, padY;
    } cases[] = {
        {"controller A", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 0, 1u << 0, 0, 0},
        {"controller right shoulder", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 10, 0, 1u << 5, 0, 0},
        {"joystick button 3", SDL_JOYSTICK_TYPE_UNKNOWN, 2, 0, 1u << 2, 0, 0},
        {"controller D-pad left", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 13, 0, 0, -32768, 0},
        {"controller D-pad down", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 12, 0, 0, 0, 32767},
        {"hat up", SDL_JOYSTICK_TYPE_UNKNOWN, -1, SDL_HAT_UP, 0, 0, -32768},
        {"hat right and down", SDL_JOYSTICK_TYPE_UNKNOWN, -1, SDL_HAT_RIGHTDOWN, 0, 32767, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same shape serves both device types: enough buttons for the D-pad of a controller
        // and a hat for the joystick cases.
        const int index = SDL_JoystickAttachVirtual(c.type, 2, 15, 1);
        ASSERT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* pad = SDL_JoystickOpen(index);
        ASSERT_NE(pad, nullptr);
        TDeviceState state;
        platform->ReadDevices(state);
        ASSERT_TRUE(state.PadAvailable);
        EXPECT_EQ(state.PadPressedSince, 0u);

        // Presses or releases whatever the case is about; a button index of -1 selects the hat.
        auto set = [&](bool down) {
            if (c.button >= 0) {
                SDL_JoystickSetVirtualButton(pad, c.button, down ? SDL_PRESSED : SDL_RELEASED);
            } else {
                SDL_JoystickSetVirtualHat(pad, 0, down ? c.hat : SDL_HAT_CENTERED);
            }
        };
        set(true);
        TPlatformEvents events;
        // Lets SDL see the press before it is taken back. Without a pump here the release would
        // overwrite the virtual value and no press would ever be noticed.
        platform->PumpEvents(events);
        set(false);
        platform->PumpEvents(events);
        // Neither of the pumps may use up the tap; it has to wait for this reading. A D-pad tap
        // shows as a full swing of the axis, although the direction is no longer held.
        platform->ReadDevices(state);
        EXPECT_EQ(state.PadButtons, 0u);
        EXPECT_EQ(state.PadPressedSince, c.padBit);
        EXPECT_EQ(state.PadX, c.padX);
        EXPECT_EQ(state.PadY, c.padY);
        platform->ReadDevices(state);
        EXPECT_EQ(state.PadPressedSince, 0u) << "cleared by the reading";
        EXPECT_EQ(state.PadX, 0);
        EXPECT_EQ(state.PadY, 0);

        // Detaching after each case makes the next one start without a pad and with no presses
        // remembered.
        SDL_JoystickClose(pad);
        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
        platform->ReadDevices(state);
        EXPECT_FALSE(state.PadAvailable);
    }
}

namespace {

// Plays silence and counts the frames asked for, which shows that the audio device is really
// running.
class TCountingSource final : public TAudioSource {
public:
    // A frame holds two samples, one per channel, so twice as many values as frames are written.
    void ReadFrames(int16_t* out, size_t frames) noexcept override {
        for (size_t i = 0; i < frames * 2; ++i) {
            out[i] = 0;
        }
        Frames += frames;
    }
    // Atomic because the audio device's thread adds to it while the test reads it.
    std::atomic<size_t> Frames{0};
};

} // namespace

TEST_F(TSdlPlatformTest, AudioOpensUnlessTheEnvironmentSaysNo) {
    // The guards also matter on a build server, where CI may be set already; the cases replace its
    // value and the old one returns afterwards.
    TEnvGuard driver("SDL_AUDIODRIVER");
    TEnvGuard ci("CI");
    TEnvGuard noAudio("ORV_NO_AUDIO");
    // SDL's dummy driver takes audio without any sound hardware.
    driver.Set("dummy");
    // CI blocks audio when it is "true" but not when it is "false". ORV_NO_AUDIO blocks it as soon
    // as it is set, even to an empty string, so there its presence counts and not its value.
    const struct {
        const char* ci;
        const char* noAudio;
        bool opens;
    } cases[] = {
        {nullptr, nullptr, true}, {"false", nullptr, true}, {"true", nullptr, false},
        {nullptr, "1", false},    {nullptr, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "CI=" << (c.ci ? c.ci : "(unset)")
                                        << " ORV_NO_AUDIO=" << (c.noAudio ? c.noAudio : "(unset)"));
        ci.Set(c.ci);
        noAudio.Set(c.noAudio);
        // Declared before the platform, so it is destroyed after it and outlives any use by the
        // device's thread.
        TCountingSource source;
        auto platform = Open(TDisplayMode::Window1x);
        platform->AttachAudio(&source);
        EXPECT_EQ(platform->HasAudioDevice(), c.opens);
        if (c.opens) {
            // The device thread pulls the source; wait (bounded) for its first buffer.
            for (int i = 0; i < 500 && source.Frames == 0; ++i) {
                platform->Delay(10);
            }
            EXPECT_GT(source.Frames.load(), 0u);
        }
        platform->AttachAudio(nullptr); // after this the source may go away
    }
}

TEST(TSdlPlatformDeathTest, ErrorWithoutADisplayGoesToStderrAfterLeavingFullScreen) {
    // The child starts in full screen and must print the error before the word "windowed", which
    // is chosen after ShowError returns. The pattern also shows the message format: title, colon,
    // text, with the carriage return turned into a space. The backslashes keep the brackets and
    // the dot literal.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            TSdlPlatform platform("Test", TDisplayMode::FullScreen);
            platform.ShowError("My Game", "Cannot read the file\r(Map0001.lmu)");
            const bool windowed =
                platform.Mode() == TDisplayMode::Window2x &&
                (SDL_GetWindowFlags(platform.Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
            std::fputs(windowed ? "windowed\n" : "still full screen\n", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "My Game: Cannot read the file \\(Map0001\\.lmu\\)\nwindowed");
}

TEST(TSdlPlatformDeathTest, NoVideoIsAnErrorWithSdlsReason) {
    // The exit code tells the outcomes apart: 0 for an exception with a text, 2 for one with an
    // empty text, and 1 when the constructor did not throw.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            try {
                TSdlPlatform platform("Test", TDisplayMode::Window2x);
            } catch (const std::runtime_error& e) {
                std::fprintf(stderr, "caught: %s\n", e.what());
                std::exit(std::string(e.what()).empty() ? 2 : 0);
            }
            std::exit(1);
        },
        testing::ExitedWithCode(0), "caught: .+");
}
