#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>
#include <algorithm>
#include <bitset>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kBoardWidth = 320;
constexpr int kBoardHeight = 240;
constexpr size_t kBoardPixels = static_cast<size_t>(kBoardWidth) * kBoardHeight;
constexpr int kAudioBufferFrames = 1024;

struct TSdlDeleter {
    void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
    void operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
    void operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
    void operator()(SDL_GameController* p) const { SDL_GameControllerClose(p); }
    void operator()(SDL_Joystick* p) const { SDL_JoystickClose(p); }
};

template <typename T> using TSdlPtr = std::unique_ptr<T, TSdlDeleter>;

[[noreturn]] void ThrowSdlError() {
    throw std::runtime_error(SDL_GetError());
}

// Starts SDL's video; the first member of the platform's state, so SDL is shut down last and also
// when a later step of the constructor throws.
struct TSdlSession {
    TSdlSession() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            ThrowSdlError();
        }
    }
    ~TSdlSession() { SDL_Quit(); }
    TSdlSession(const TSdlSession&) = delete;
    TSdlSession& operator=(const TSdlSession&) = delete;
};

TKey Offset(TKey first, int n) {
    return static_cast<TKey>(static_cast<int>(first) + n);
}

// Keys by position, so the key table means the same keys on every layout.
TKey KeyFromScancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        return Offset(TKey::A, sc - SDL_SCANCODE_A);
    }
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        return Offset(TKey::Digit1, sc - SDL_SCANCODE_1);
    }
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        return Offset(TKey::Kp1, sc - SDL_SCANCODE_KP_1);
    }
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
        return Offset(TKey::F1, sc - SDL_SCANCODE_F1);
    }
    switch (sc) {
    case SDL_SCANCODE_0:
        return TKey::Digit0;
    case SDL_SCANCODE_KP_0:
        return TKey::Kp0;
    case SDL_SCANCODE_UP:
        return TKey::Up;
    case SDL_SCANCODE_DOWN:
        return TKey::Down;
    case SDL_SCANCODE_LEFT:
        return TKey::Left;
    case SDL_SCANCODE_RIGHT:
        return TKey::Right;
    case SDL_SCANCODE_SPACE:
        return TKey::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
        return TKey::Enter;
    case SDL_SCANCODE_KP_ENTER:
        return TKey::KpEnter;
    case SDL_SCANCODE_ESCAPE:
        return TKey::Escape;
    case SDL_SCANCODE_INSERT:
        return TKey::Insert;
    case SDL_SCANCODE_TAB:
        return TKey::Tab;
    case SDL_SCANCODE_BACKSPACE:
        return TKey::Backspace;
    case SDL_SCANCODE_KP_PLUS:
        return TKey::KpPlus;
    case SDL_SCANCODE_KP_MINUS:
        return TKey::KpMinus;
    case SDL_SCANCODE_KP_MULTIPLY:
        return TKey::KpMultiply;
    case SDL_SCANCODE_KP_DIVIDE:
        return TKey::KpDivide;
    case SDL_SCANCODE_KP_PERIOD:
    case SDL_SCANCODE_KP_DECIMAL:
        return TKey::KpDecimal;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return TKey::Shift;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return TKey::Ctrl;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return TKey::Alt;
    default:
        return TKey::None;
    }
}

// A game controller's buttons in joystick order: bit n is joystick button n + 1, where 1 and 3
// decide, 2 cancels and 4 to 6 act as Shift.
constexpr SDL_GameControllerButton kControllerButtons[] = {SDL_CONTROLLER_BUTTON_A,
                                                           SDL_CONTROLLER_BUTTON_B,
                                                           SDL_CONTROLLER_BUTTON_X,
                                                           SDL_CONTROLLER_BUTTON_Y,
                                                           SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                           SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};

// A hat's directions: -1 left or up, 1 right or down.
int HatX(Uint8 hat) {
    return ((hat & SDL_HAT_RIGHT) != 0) - ((hat & SDL_HAT_LEFT) != 0);
}
int HatY(Uint8 hat) {
    return ((hat & SDL_HAT_DOWN) != 0) - ((hat & SDL_HAT_UP) != 0);
}

// The hat direction of a controller's D-pad button; centred for the other buttons.
Uint8 DpadHat(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return SDL_HAT_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return SDL_HAT_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return SDL_HAT_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return SDL_HAT_RIGHT;
    default:
        return SDL_HAT_CENTERED;
    }
}

// The pad bit of a controller button, or -1 for buttons the game does not use.
int ControllerButtonBit(int button) {
    for (size_t bit = 0; bit < std::size(kControllerButtons); ++bit) {
        if (kControllerButtons[bit] == button) {
            return static_cast<int>(bit);
        }
    }
    return -1;
}

// 5-6-5 to opaque 8-8-8 as SDL widens it: each channel's top bits repeated into its low ones.
// A function object, so that the scaling loops inline it.
constexpr auto Widen565 = [](uint16_t p) -> uint32_t {
    const uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
};
constexpr auto Keep565 = [](uint16_t p) { return p; };

// One row piece of the board widened and repeated factor times across. Whole blocks of a fixed
// size, so that the compiler vectorises them without a cost estimate for an unknown count.
template <typename TOut, typename TConvert>
[[gnu::always_inline]] inline void ScaleRow(const uint16_t* __restrict src, size_t count,
                                            int factor, TOut* __restrict out, TConvert convert) {
    constexpr size_t kBlock = 16;
    size_t x = 0;
    if (factor == 1) {
        for (; x + kBlock <= count; x += kBlock) {
            for (size_t i = 0; i < kBlock; ++i) {
                out[x + i] = convert(src[x + i]);
            }
        }
        for (; x < count; ++x) {
            out[x] = convert(src[x]);
        }
    } else if (factor == 2) {
        for (; x + kBlock <= count; x += kBlock) {
            for (size_t i = 0; i < kBlock; ++i) {
                out[2 * (x + i)] = out[2 * (x + i) + 1] = convert(src[x + i]);
            }
        }
        for (; x < count; ++x) {
            out[2 * x] = out[2 * x + 1] = convert(src[x]);
        }
    } else {
        for (; x < count; ++x) {
            std::fill_n(out + x * static_cast<size_t>(factor), factor, convert(src[x]));
        }
    }
}

// Widening is most of the cost of a present: twice as wide with AVX2, where the processor has it.
[[gnu::target_clones("avx2", "default")]] void WidenRow(const uint16_t* src, size_t count,
                                                        int factor, uint32_t* out) {
    ScaleRow(src, count, factor, out, Widen565);
}

void CopyRow(const uint16_t* src, size_t count, int factor, uint16_t* out) {
    ScaleRow(src, count, factor, out, Keep565);
}

// A part of the board that differs from what the output shows: rows [Top, Bottom), columns
// [Left, Right).
struct TBoardBand {
    int Top = 0, Bottom = 0, Left = 0, Right = 0;
};

// One band of the board, replicated by a whole factor into a picture whose board pixel (0, 0)
// is at out: each row is converted once, then copied to the factor's further rows. 32-bit
// pictures get the widened colours, 16-bit ones the board's own.
void ScaleBand(std::span<const uint16_t> board, int factor, uint8_t* out, int pitch, bool wide,
               const TBoardBand& band) {
    const size_t bytes = wide ? sizeof(uint32_t) : sizeof(uint16_t);
    const size_t count = static_cast<size_t>(band.Right - band.Left);
    for (int y = band.Top; y < band.Bottom; ++y) {
        uint8_t* first = out + static_cast<std::ptrdiff_t>(y) * factor * pitch +
                         static_cast<std::ptrdiff_t>(band.Left) * factor * bytes;
        const uint16_t* src = board.data() + static_cast<size_t>(y) * kBoardWidth + band.Left;
        if (wide) {
            WidenRow(src, count, factor, reinterpret_cast<uint32_t*>(first));
        } else {
            CopyRow(src, count, factor, reinterpret_cast<uint16_t*>(first));
        }
        for (int k = 1; k < factor; ++k) {
            std::memcpy(first + static_cast<std::ptrdiff_t>(k) * pitch, first,
                        count * static_cast<size_t>(factor) * bytes);
        }
    }
}

// Runs of changed rows with fewer unchanged rows between them than this are sent as one piece:
// each piece costs a request to the display server.
constexpr int kBandGap = 8;
constexpr size_t kMaxBands = 8;

// Where now differs from shown, as at most kMaxBands bands (the last one takes the rest).
void ChangedBands(std::span<const uint16_t> now, std::span<const uint16_t> shown,
                  std::vector<TBoardBand>& bands) {
    bands.clear();
    int lastChanged = -kBandGap - 1;
    for (int y = 0; y < kBoardHeight; ++y) {
        const uint16_t* a = now.data() + static_cast<size_t>(y) * kBoardWidth;
        const uint16_t* b = shown.data() + static_cast<size_t>(y) * kBoardWidth;
        if (std::memcmp(a, b, kBoardWidth * sizeof(uint16_t)) == 0) {
            continue;
        }
        int left = 0;
        while (a[left] == b[left]) {
            ++left;
        }
        int right = kBoardWidth;
        while (a[right - 1] == b[right - 1]) {
            --right;
        }
        if (bands.empty() || (y - lastChanged > kBandGap && bands.size() < kMaxBands)) {
            bands.push_back({y, y + 1, left, right});
        } else {
            TBoardBand& band = bands.back();
            band.Bottom = y + 1;
            band.Left = std::min(band.Left, left);
            band.Right = std::max(band.Right, right);
        }
        lastChanged = y;
    }
}

void WindowSize(TDisplayMode mode, int& w, int& h) {
    const int factor = mode == TDisplayMode::Window1x ? 1 : 2;
    w = kBoardWidth * factor;
    h = kBoardHeight * factor;
}

bool AudioDisabledByEnvironment() {
    const char* ci = std::getenv("CI");
    return (ci && std::strcmp(ci, "true") == 0) || std::getenv("ORV_NO_AUDIO");
}

// Error texts break lines with \r; a message box wants \n.
std::string BoxText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string OneLine(std::string_view text) {
    std::string out(text);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return out;
}

} // namespace

TRect IntegerScaleRect(int outW, int outH) {
    if (outW <= 0 || outH <= 0) {
        return {};
    }
    const int factor = std::min(outW / kBoardWidth, outH / kBoardHeight);
    int w = 0;
    int h = 0;
    if (factor >= 1) {
        w = kBoardWidth * factor;
        h = kBoardHeight * factor;
    } else if (int64_t{outW} * 3 <= int64_t{outH} * 4) {
        w = outW;
        h = outW * 3 / 4;
    } else {
        h = outH;
        w = outH * 4 / 3;
    }
    return TRect::Bounds((outW - w) / 2, (outH - h) / 2, w, h);
}

struct TSdlPlatform::TImpl {
    TSdlSession Session;
    TSdlPtr<SDL_Window> Window;
    TSdlPtr<SDL_Renderer> Renderer;
    TSdlPtr<SDL_Texture> Texture;
    // Software rendering only: the board widened to the window's format, so that the scaled copy
    // is a same-format stretch instead of SDL's slow per-pixel converting blit.
    TSdlPtr<SDL_Texture> Staging;
    // Software rendering at a whole factor into a window surface of a format we write: the board
    // is scaled straight into the surface and only what changed is converted and sent. Shown is
    // the board as the surface holds it; empty when the surface must be drawn whole.
    std::vector<uint16_t> Shown;
    SDL_Surface* ShownSurface = nullptr;
    int ShownWidth = 0, ShownHeight = 0;
    std::vector<TBoardBand> Bands; // this frame's changes, kept to spare allocations
    std::vector<SDL_Rect> Rects;
    bool SoftwareRenderer = false;
    TDisplayMode Mode = TDisplayMode::Window2x;
    TDisplayMode WindowMode = TDisplayMode::Window2x; // the one to return to from full screen
    TRect LastRect;

    bool Active = true;
    TPlatformEvents Pending; // kept until the next PumpEvents
    TKeySet Held;
    TKeySet PressedSince;
    uint32_t PadPressedSince = 0; // pad button-downs since the last reading, like PressedSince
    // D-pad directions pressed since the last reading (-1, 0, 1 each way): a tap released
    // before the reading still moves once.
    int PadTapX = 0, PadTapY = 0;
    std::bitset<SDL_NUM_SCANCODES> ScanHeld; // left and right Shift share one key
    bool MouseLeft = false;
    bool MouseRight = false;
    // Went down since the last reading: a click shorter than a frame is still seen once.
    bool MouseLeftClicked = false;
    bool MouseRightClicked = false;

    bool PadSystem = false;
    TSdlPtr<SDL_GameController> Controller;
    TSdlPtr<SDL_Joystick> Joystick; // only for devices SDL knows no controller mapping for
    SDL_JoystickID PadId = -1;

    bool AudioTried = false;
    SDL_AudioDeviceID AudioDevice = 0;
    TAudioSource* Source = nullptr; // read by the audio thread under the device lock

    ~TImpl() {
        if (AudioDevice != 0) {
            SDL_CloseAudioDevice(AudioDevice);
        }
        Controller.reset();
        Joystick.reset();
    }

    void CreateTexture() {
        Texture.reset(SDL_CreateTexture(Renderer.get(), SDL_PIXELFORMAT_RGB565,
                                        SDL_TEXTUREACCESS_STREAMING, kBoardWidth, kBoardHeight));
        if (!Texture) {
            ThrowSdlError();
        }
        Staging.reset();
        if (SoftwareRenderer) {
            // Without it the plain converting copy still works, only slower.
            Staging.reset(SDL_CreateTexture(Renderer.get(), SDL_GetWindowPixelFormat(Window.get()),
                                            SDL_TEXTUREACCESS_TARGET, kBoardWidth, kBoardHeight));
        }
    }

    // The board at a whole factor straight into the window's surface, sending only the rows and
    // columns that changed; false when the surface is not one this writes.
    bool PresentToSurface(std::span<const uint16_t> board, const SDL_Rect& dest, int factor) {
        SDL_Window* w = Window.get();
        SDL_Surface* surface = SDL_GetWindowSurface(w);
        if (!surface || SDL_MUSTLOCK(surface) || dest.x < 0 || dest.y < 0 ||
            dest.x + dest.w > surface->w || dest.y + dest.h > surface->h) {
            return false;
        }
        const Uint32 format = surface->format->format;
        const bool wide = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
        if (!wide && format != SDL_PIXELFORMAT_RGB565) {
            return false;
        }
        const bool whole = Shown.size() != kBoardPixels || surface != ShownSurface ||
                           surface->w != ShownWidth || surface->h != ShownHeight;
        Rects.clear();
        if (whole) {
            if (dest.w != surface->w || dest.h != surface->h) {
                SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            }
            Shown.resize(kBoardPixels);
            ShownSurface = surface;
            ShownWidth = surface->w;
            ShownHeight = surface->h;
            Bands.assign(1, {0, kBoardHeight, 0, kBoardWidth});
            Rects.push_back({0, 0, surface->w, surface->h});
        } else {
            ChangedBands(board, Shown, Bands);
            if (Bands.empty()) {
                return true; // the display already shows this frame
            }
        }
        auto* origin = static_cast<uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(dest.y) * surface->pitch +
                       static_cast<std::ptrdiff_t>(dest.x) * surface->format->BytesPerPixel;
        for (const TBoardBand& b : Bands) {
            ScaleBand(board, factor, origin, surface->pitch, wide, b);
            for (int y = b.Top; y < b.Bottom; ++y) {
                const size_t row = static_cast<size_t>(y) * kBoardWidth;
                std::copy(board.begin() + static_cast<std::ptrdiff_t>(row + b.Left),
                          board.begin() + static_cast<std::ptrdiff_t>(row + b.Right),
                          Shown.begin() + static_cast<std::ptrdiff_t>(row + b.Left));
            }
            if (!whole) {
                Rects.push_back({dest.x + b.Left * factor, dest.y + b.Top * factor,
                                 (b.Right - b.Left) * factor, (b.Bottom - b.Top) * factor});
            }
        }
        SDL_UpdateWindowSurfaceRects(w, Rects.data(), static_cast<int>(Rects.size()));
        return true;
    }

    // The texture to stretch onto the output: the board itself, or its widened copy.
    SDL_Texture* PictureToStretch(bool scaled) {
        if (!scaled || !Staging) {
            return Texture.get();
        }
        SDL_Renderer* r = Renderer.get();
        if (SDL_SetRenderTarget(r, Staging.get()) != 0) {
            return Texture.get();
        }
        const bool copied = SDL_RenderCopy(r, Texture.get(), nullptr, nullptr) == 0;
        SDL_SetRenderTarget(r, nullptr);
        return copied ? Staging.get() : Texture.get();
    }

    void SetActive(bool active) {
        Active = active;
        if (!active) {
            Held.reset();
            PressedSince.reset();
            PadPressedSince = 0;
            PadTapX = PadTapY = 0;
            ScanHeld.reset();
            MouseLeft = MouseLeftClicked = false;
            MouseRight = MouseRightClicked = false;
        }
        SDL_ShowCursor(active ? SDL_DISABLE : SDL_ENABLE);
    }

    void OpenPad(int index) {
        if (SDL_IsGameController(index)) {
            Controller.reset(SDL_GameControllerOpen(index));
            if (Controller) {
                PadId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Controller.get()));
                return;
            }
        }
        Joystick.reset(SDL_JoystickOpen(index));
        if (Joystick) {
            PadId = SDL_JoystickInstanceID(Joystick.get());
        }
    }

    void OpenFirstPad() {
        for (int i = 0; i < SDL_NumJoysticks() && !Controller && !Joystick; ++i) {
            OpenPad(i);
        }
    }

    void ClosePad() {
        Controller.reset();
        Joystick.reset();
        PadId = -1;
    }

    void KeyDown(const SDL_KeyboardEvent& key) {
        const TKey k = KeyFromScancode(key.keysym.scancode);
        if (key.repeat != 0 || k == TKey::None) {
            return;
        }
        ScanHeld.set(key.keysym.scancode);
        Held.set(KeyIndex(k));
        PressedSince.set(KeyIndex(k));
        const bool alt = Held.test(KeyIndex(TKey::Alt)) || (key.keysym.mod & KMOD_ALT) != 0;
        if (alt) {
            if (k == TKey::Enter || k == TKey::KpEnter) {
                Pending.AltEnter = true;
            }
        } else {
            Pending.KeyDowns.set(KeyIndex(k));
        }
    }

    void KeyUp(const SDL_KeyboardEvent& key) {
        const TKey k = KeyFromScancode(key.keysym.scancode);
        if (k == TKey::None) {
            return;
        }
        ScanHeld.reset(key.keysym.scancode);
        bool stillHeld = false; // the other Shift, Ctrl or Alt may still be down
        for (size_t sc = 0; sc < ScanHeld.size() && !stillHeld; ++sc) {
            stillHeld = ScanHeld.test(sc) && KeyFromScancode(static_cast<SDL_Scancode>(sc)) == k;
        }
        Held.set(KeyIndex(k), stillHeld);
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            Pending.Quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.windowID != SDL_GetWindowID(Window.get())) {
                break;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                SetActive(true);
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                SetActive(false);
            } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                Pending.Quit = true;
            } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       e.window.event == SDL_WINDOWEVENT_SHOWN ||
                       e.window.event == SDL_WINDOWEVENT_RESTORED) {
                Shown.clear(); // the display may have lost the picture: send it whole
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.scancode < SDL_NUM_SCANCODES) {
                KeyDown(e.key);
            }
            break;
        case SDL_KEYUP:
            if (e.key.keysym.scancode < SDL_NUM_SCANCODES) {
                KeyUp(e.key);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT) {
                MouseLeft = down;
                MouseLeftClicked = MouseLeftClicked || down;
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                MouseRight = down;
                MouseRightClicked = MouseRightClicked || down;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
            if (Controller && e.cbutton.which == PadId) {
                if (const int bit = ControllerButtonBit(e.cbutton.button); bit >= 0) {
                    PadPressedSince |= 1u << bit;
                }
                TapDpad(DpadHat(e.cbutton.button));
            }
            break;
        case SDL_JOYHATMOTION:
            if (Joystick && e.jhat.which == PadId && e.jhat.hat == 0) {
                TapDpad(e.jhat.value);
            }
            break;
        case SDL_JOYBUTTONDOWN:
            // A controller's raw joystick events are left to its own mapped ones above.
            if (Joystick && e.jbutton.which == PadId && e.jbutton.button < 32) {
                PadPressedSince |= 1u << e.jbutton.button;
            }
            break;
        case SDL_JOYDEVICEADDED:
            if (PadSystem && !Controller && !Joystick) {
                OpenPad(e.jdevice.which);
            }
            break;
        case SDL_JOYDEVICEREMOVED:
            if (PadSystem && e.jdevice.which == PadId) {
                ClosePad();
                OpenFirstPad();
            }
            break;
        case SDL_RENDER_DEVICE_RESET:
            CreateTexture();
            break;
        default:
            break;
        }
    }

    // Remembers the directions of a D-pad press until the next reading.
    void TapDpad(Uint8 hat) {
        if (const int dx = HatX(hat); dx != 0) {
            PadTapX = dx;
        }
        if (const int dy = HatY(hat); dy != 0) {
            PadTapY = dy;
        }
    }

    // One read of the display connection, then the queue: SDL_PollEvent would read it again
    // for every event.
    void Drain() {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
            Handle(e);
        }
    }

    void ReadPad(TDeviceState& state) const {
        state.PadAvailable = Controller || Joystick;
        state.PadX = 0;
        state.PadY = 0;
        state.PadButtons = 0;
        int dx = 0;
        int dy = 0;
        if (Controller) {
            SDL_GameController* c = Controller.get();
            state.PadX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
            state.PadY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
            dx = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) -
                 SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            dy = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN) -
                 SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
            for (size_t bit = 0; bit < std::size(kControllerButtons); ++bit) {
                if (SDL_GameControllerGetButton(c, kControllerButtons[bit])) {
                    state.PadButtons |= 1u << bit;
                }
            }
        } else if (Joystick) {
            SDL_Joystick* j = Joystick.get();
            if (SDL_JoystickNumAxes(j) >= 2) {
                state.PadX = SDL_JoystickGetAxis(j, 0);
                state.PadY = SDL_JoystickGetAxis(j, 1);
            }
            if (SDL_JoystickNumHats(j) >= 1) {
                const Uint8 hat = SDL_JoystickGetHat(j, 0);
                dx = HatX(hat);
                dy = HatY(hat);
            }
            const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
            for (int b = 0; b < buttons; ++b) {
                if (SDL_JoystickGetButton(j, b)) {
                    state.PadButtons |= 1u << b;
                }
            }
        }
        // A tap since the last reading counts where the D-pad is now at rest that way.
        if (dx == 0) {
            dx = PadTapX;
        }
        if (dy == 0) {
            dy = PadTapY;
        }
        // The D-pad is digital: full deflection, over whatever the stick says.
        if (dx != 0) {
            state.PadX = dx < 0 ? -32768 : 32767;
        }
        if (dy != 0) {
            state.PadY = dy < 0 ? -32768 : 32767;
        }
    }

    void OpenAudio() {
        if (AudioDisabledByEnvironment() || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return;
        }
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = kAudioBufferFrames;
        want.callback = &TImpl::AudioCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware wants.
        AudioDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (AudioDevice == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return;
        }
        SDL_PauseAudioDevice(AudioDevice, 0);
    }

    static void AudioCallback(void* user, Uint8* stream, int len) noexcept {
        auto* self = static_cast<TImpl*>(user);
        const size_t frames = static_cast<size_t>(len) / (2 * sizeof(int16_t));
        if (self->Source) {
            self->Source->ReadFrames(reinterpret_cast<int16_t*>(stream), frames);
        } else {
            std::memset(stream, 0, static_cast<size_t>(len));
        }
    }
};

TSdlPlatform::TSdlPlatform(std::string_view utf8Title, TDisplayMode mode)
    : FImpl(std::make_unique<TImpl>()) {
    TImpl& s = *FImpl;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0"); // the core paces the frames
    // A 320 x 240 board needs no graphics card: scaling it in software costs no more per frame,
    // while an OpenGL stack (often a software rasteriser with its compiler) adds a quarter of a
    // second to the start and some 85 MB to the process. Default priority: SDL_RENDER_DRIVER
    // and SDL_FRAMEBUFFER_ACCELERATION in the environment still choose another.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);

    s.Mode = mode;
    if (mode != TDisplayMode::FullScreen) {
        s.WindowMode = mode;
    }
    int w = 0;
    int h = 0;
    WindowSize(s.WindowMode, w, h);
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (mode == TDisplayMode::FullScreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    const std::string title(utf8Title);
    s.Window.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    w, h, flags));
    if (!s.Window) {
        ThrowSdlError();
    }
    s.Renderer.reset(SDL_CreateRenderer(s.Window.get(), -1, 0));
    if (!s.Renderer) {
        ThrowSdlError();
    }
    SDL_RendererInfo info{};
    s.SoftwareRenderer = SDL_GetRendererInfo(s.Renderer.get(), &info) == 0 &&
                         (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    s.CreateTexture();
    SDL_StopTextInput(); // no input method: keys only
    s.SetActive(true);

    // Without controller support the game still runs on the keyboard.
    s.PadSystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (s.PadSystem) {
        s.OpenFirstPad();
    }
}

TSdlPlatform::~TSdlPlatform() = default;

uint32_t TSdlPlatform::Milliseconds() {
    return SDL_GetTicks();
}

void TSdlPlatform::Delay(uint32_t ms) {
    SDL_Delay(ms);
}

void TSdlPlatform::Present(std::span<const uint16_t> rgb565) {
    if (rgb565.size() < kBoardPixels) {
        throw std::runtime_error("SdlPlatform");
    }
    TImpl& s = *FImpl;
    SDL_Renderer* r = s.Renderer.get();
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(r, &outW, &outH);
    s.LastRect = IntegerScaleRect(outW, outH);
    const SDL_Rect dest{s.LastRect.Left, s.LastRect.Top, s.LastRect.Width(), s.LastRect.Height()};
    const int factor = dest.w % kBoardWidth == 0 ? dest.w / kBoardWidth : 0;
    if (s.SoftwareRenderer && factor >= 1 && s.PresentToSurface(rgb565, dest, factor)) {
        return;
    }
    s.Shown.clear(); // the renderer draws over the surface
    if (SDL_UpdateTexture(s.Texture.get(), nullptr, rgb565.data(),
                          kBoardWidth * static_cast<int>(sizeof(uint16_t))) != 0) {
        return; // a lost device comes back with SDL_RENDER_DEVICE_RESET; skip this frame
    }
    SDL_Texture* source = s.PictureToStretch(dest.w != kBoardWidth || dest.h != kBoardHeight);
    // A picture that covers the output leaves nothing to clear (on the software renderer the
    // output keeps its pixels from frame to frame).
    if (!s.SoftwareRenderer || dest.w != outW || dest.h != outH) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
    }
    SDL_RenderCopy(r, source, nullptr, &dest);
    SDL_RenderPresent(r);
}

void TSdlPlatform::SetDisplayMode(TDisplayMode mode) {
    TImpl& s = *FImpl;
    SDL_Window* w = s.Window.get();
    if (mode == TDisplayMode::FullScreen) {
        // Refused (no desktop mode to fill): the game goes on in its window.
        if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
            s.Mode = mode;
        }
        return;
    }
    if ((SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        SDL_SetWindowFullscreen(w, 0);
    }
    int width = 0;
    int height = 0;
    WindowSize(mode, width, height);
    SDL_SetWindowSize(w, width, height);
    SDL_SetWindowPosition(w, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    s.Mode = mode;
    s.WindowMode = mode;
}

void TSdlPlatform::SetTitle(std::string_view utf8Title) {
    SDL_SetWindowTitle(FImpl->Window.get(), std::string(utf8Title).c_str());
}

void TSdlPlatform::PumpEvents(TPlatformEvents& events) {
    TImpl& s = *FImpl;
    s.Drain();
    events.Quit = events.Quit || s.Pending.Quit;
    events.KeyDowns |= s.Pending.KeyDowns;
    events.AltEnter = events.AltEnter || s.Pending.AltEnter;
    s.Pending = {};
}

void TSdlPlatform::WaitEvent(uint32_t timeoutMs) {
    SDL_Event e;
    const int timeout = static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX));
    if (SDL_WaitEventTimeout(&e, timeout) == 1) {
        FImpl->Handle(e);
    }
}

bool TSdlPlatform::IsActive() {
    return FImpl->Active;
}

void TSdlPlatform::ReadDevices(TDeviceState& state) {
    TImpl& s = *FImpl;
    s.Drain(); // also updates the controller state
    state.Held = s.Held;
    state.PressedSince = s.PressedSince;
    s.PressedSince.reset();
    state.MouseLeft = s.MouseLeft || s.MouseLeftClicked;
    state.MouseRight = s.MouseRight || s.MouseRightClicked;
    s.MouseLeftClicked = s.MouseRightClicked = false;
    s.ReadPad(state);
    state.PadPressedSince = state.PadAvailable ? s.PadPressedSince : 0;
    s.PadPressedSince = 0;
    s.PadTapX = s.PadTapY = 0;
}

void TSdlPlatform::AttachAudio(TAudioSource* source) {
    TImpl& s = *FImpl;
    if (!s.AudioTried && source) {
        s.AudioTried = true; // one try: a missing device stays missing for the run
        s.OpenAudio();
    }
    if (s.AudioDevice == 0) {
        s.Source = source;
        return;
    }
    SDL_LockAudioDevice(s.AudioDevice);
    s.Source = source;
    SDL_UnlockAudioDevice(s.AudioDevice);
}

bool TSdlPlatform::HasAudioDevice() const {
    return FImpl->AudioDevice != 0;
}

void TSdlPlatform::ShowError(std::string_view caption, std::string_view message) {
    TImpl& s = *FImpl;
    if (s.Mode == TDisplayMode::FullScreen) {
        SetDisplayMode(s.WindowMode); // the box must not hide behind a full-screen picture
    }
    const std::string cap(caption);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, cap.c_str(), BoxText(message).c_str(),
                                 s.Window.get()) != 0) {
        std::cerr << cap << ": " << OneLine(message) << std::endl;
    }
}

TDisplayMode TSdlPlatform::Mode() const {
    return FImpl->Mode;
}

SDL_Window* TSdlPlatform::Window() const {
    return FImpl->Window.get();
}

SDL_Renderer* TSdlPlatform::Renderer() const {
    return FImpl->Renderer.get();
}

TRect TSdlPlatform::LastPresentRect() const {
    return FImpl->LastRect;
}
