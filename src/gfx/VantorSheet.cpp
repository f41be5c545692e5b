#include "gfx/VantorSheet.h"

#include "base/Helpers.h"
#include "gfx/ImageFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

// Rounds to the nearest integer, halves to even, whatever the floating-point mode.
double RoundEven(double value) {
    const double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        return whole + 1.0;
    }
    return whole;
}

// Conversions of outside-controlled reals: NaN becomes 0 and huge values stop at a bound far
// beyond any board, so the cast is always defined.
constexpr double kCoordLimit = 1 << 30;
int TruncInt(double value) {
    if (!(value == value)) {
        return 0;
    }
    return static_cast<int>(std::clamp(value, -kCoordLimit, kCoordLimit));
}
int RoundInt(double value) {
    return TruncInt(RoundEven(value));
}
// 16.16 fixed point, rounded to the nearest step, halves away from zero (as llround, without
// the library call rotated drawing would pay twice a row). Exact: below 2^52 a real minus its
// truncation is computed without error.
inline int64_t ToFixed(double value) {
    constexpr double kLimit = kCoordLimit * 65536.0;
    const double scaled = value * 65536.0;
    if (!(scaled == scaled)) {
        return 0;
    }
    const double limited = std::clamp(scaled, -kLimit, kLimit);
    // Halves away from zero. Adding the half is exact from 0.5 up (the sum keeps the bits), and
    // below it the result is 0, which the sum could get wrong by rounding up to 1.
    if (std::fabs(limited) < 0.5) {
        return 0;
    }
    return static_cast<int64_t>(limited + std::copysign(0.5, limited));
}

// The clipping of every rectangle copy: first against the source, then against the
// destination. Done in 64 bits so extreme rectangles cannot overflow. False when nothing is left.
struct TClip {
    int Sx, Sy, Dx, Dy, W, H;
};
bool ClipCopy(TClip& out, TRect source, int dx, int dy, int srcWidth, int srcHeight, int dstWidth,
              int dstHeight) {
    int64_t sx = source.Left, sy = source.Top;
    int64_t w = int64_t{source.Right} - source.Left, h = int64_t{source.Bottom} - source.Top;
    int64_t x = dx, y = dy;
    if (sx < 0) {
        w += sx;
        x -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        y -= sy;
        sy = 0;
    }
    w = std::min(w, srcWidth - sx);
    h = std::min(h, srcHeight - sy);
    if (x < 0) {
        w += x;
        sx -= x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        sy -= y;
        y = 0;
    }
    w = std::min(w, dstWidth - x);
    h = std::min(h, dstHeight - y);
    if (w <= 0 || h <= 0) {
        return false;
    }
    out = {static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(x),
           static_cast<int>(y),  static_cast<int>(w),  static_cast<int>(h)};
    return true;
}

// How a sheet's pixels land on a board, fixed for one draw. Blends weigh the source by
// T = opacity + 1 and the board by 256 - opacity (257 in all).
struct TInk {
    const uint16_t* Colors;
    bool Transparent;
    bool Opaque;
    uint16_t T;

    explicit TInk(const TVantorSheet& sheet)
        : Colors(sheet.Colors().data()), Transparent(sheet.Transparent()),
          Opaque(sheet.Opacity() >= 255),
          T(static_cast<uint16_t>(std::clamp(sheet.Opacity(), 0, 254) + 1)) {}
};

// One pixel without a branch on its index, which for sprites is as random as the picture.
template <bool Transparent>
inline void PutOpaque(const uint16_t* colors, uint16_t& dest, uint8_t index) {
    if constexpr (Transparent) {
        // A mask rather than a condition: compilers turn the plain form back into a branch.
        // Done in full registers: 16-bit partial ones stall the merge.
        const uint32_t keep = static_cast<uint32_t>(index != 0) - 1u;
        const uint32_t colour = colors[index], old = dest;
        dest = static_cast<uint16_t>((colour & ~keep) | (old & keep));
    } else {
        dest = colors[index];
    }
}

// One channel of the blend. With u = 257 - t, (t·s + u·d) div 256 = d + (t·(s - d) + d) div 256
// rounded down (256·d leaves the floor unchanged), which costs one product instead of two; every
// term fits in 16 signed bits (|255·63| + 63), so the compiler can work on eight lanes at once.
inline int16_t BlendChannel(int16_t s, int16_t d, int16_t t) {
    return static_cast<int16_t>(d +
                                static_cast<int16_t>(static_cast<int16_t>(t * (s - d) + d) >> 8));
}

// Blends Count pixels of the sheet onto the board. With a fixed count and no branches the
// compiler does a block in vector registers even where it vectorises only such loops (-O2); the
// lookups become lane inserts, which also spares a round trip of the colours through memory.
constexpr int kBlendLanes = 16;
template <bool Transparent, int Count>
void BlendPixels(uint16_t* __restrict dst, const uint16_t* __restrict colors,
                 const uint8_t* __restrict indices, int16_t t) {
    for (int i = 0; i < Count; ++i) {
        const uint16_t s = colors[indices[i]], d = dst[i];
        const int16_t r =
            BlendChannel(static_cast<int16_t>(s >> 11), static_cast<int16_t>(d >> 11), t);
        const int16_t g = BlendChannel(static_cast<int16_t>((s >> 5) & 0x3F),
                                       static_cast<int16_t>((d >> 5) & 0x3F), t);
        const int16_t b =
            BlendChannel(static_cast<int16_t>(s & 0x1F), static_cast<int16_t>(d & 0x1F), t);
        const uint16_t out = static_cast<uint16_t>(r << 11 | g << 5 | b);
        dst[i] = (!Transparent || indices[i] != 0) ? out : d;
    }
}

template <bool Transparent>
void BlendRun(const TInk& ink, uint16_t* dst, const uint8_t* indices, int n) {
    const int16_t t = static_cast<int16_t>(ink.T);
    int i = 0;
    for (; i + kBlendLanes <= n; i += kBlendLanes) {
        BlendPixels<Transparent, kBlendLanes>(dst + i, ink.Colors, indices + i, t);
    }
    for (; i < n; ++i) {
        BlendPixels<Transparent, 1>(dst + i, ink.Colors, indices + i, t);
    }
}

// Blending of scattered samples (fetch(i) gives the index of pixel i): the indices are gathered
// in chunks first, then blended as a contiguous run.
template <bool Transparent, class TFetch>
void BlendSpan(const TInk& ink, uint16_t* dst, int n, TFetch fetch) {
    constexpr int kChunk = 256;
    uint8_t indices[kChunk];
    for (int at = 0; at < n; at += kChunk) {
        const int m = std::min(kChunk, n - at);
        for (int j = 0; j < m; ++j) {
            indices[j] = fetch(at + j);
        }
        BlendRun<Transparent>(ink, dst + at, indices, m);
    }
}

// Written so the compiler turns both loops into vector gathers and selects; __restrict tells
// it the board, the pixels and the cache do not overlap.
template <bool Transparent>
void SpanOpaque(const uint16_t* __restrict colors, uint16_t* __restrict dst,
                const uint8_t* __restrict src, int n) {
    int i = 0;
    if constexpr (Transparent) {
        for (; i < n; ++i) {
            const uint8_t k = src[i];
            const uint16_t c = colors[k], d = dst[i];
            dst[i] = k != 0 ? c : d;
        }
    } else {
        for (; i < n; ++i) {
            dst[i] = colors[src[i]];
        }
    }
}

void DrawSpan(const TInk& ink, uint16_t* dst, const uint8_t* src, int n) {
    if (ink.Opaque) {
        ink.Transparent ? SpanOpaque<true>(ink.Colors, dst, src, n)
                        : SpanOpaque<false>(ink.Colors, dst, src, n);
    } else {
        ink.Transparent ? BlendRun<true>(ink, dst, src, n) : BlendRun<false>(ink, dst, src, n);
    }
}

void DrawMappedSpan(const TInk& ink, uint16_t* dst, const uint8_t* srcRow, const int* map, int n) {
    if (ink.Opaque) {
        for (int i = 0; i < n; ++i) {
            ink.Transparent ? PutOpaque<true>(ink.Colors, dst[i], srcRow[map[i]])
                            : PutOpaque<false>(ink.Colors, dst[i], srcRow[map[i]]);
        }
        return;
    }
    auto fetch = [srcRow, map](int i) { return srcRow[map[i]]; };
    ink.Transparent ? BlendSpan<true>(ink, dst, n, fetch) : BlendSpan<false>(ink, dst, n, fetch);
}

// The first step k in [lo, hi] at which a test that turns from false to true as k grows (and
// never back) holds; hi when it never does in range. A floating-point guess of the crossing makes
// this a step or two of exact integer tests instead of 64-bit divisions on every row.
template <class TTest> int64_t FirstStep(int64_t lo, int64_t hi, double guess, TTest holds) {
    int64_t k = lo;
    if (guess >= static_cast<double>(hi)) {
        k = hi;
    } else if (guess > static_cast<double>(lo)) {
        k = static_cast<int64_t>(guess);
    }
    while (k > lo && holds(k - 1)) {
        --k;
    }
    while (k < hi && !holds(k)) {
        ++k;
    }
    return k;
}

// One sheet coordinate of a rotated draw: its 16.16 step per column and the range [Min, Max)
// that lies inside the source.
struct TRotatedAxis {
    int64_t Step, Min, Max;
    double Inverse; // 1 / Step, for the guesses; 0 when Step is 0

    TRotatedAxis(int64_t step, int low, int high)
        : Step(step), Min(int64_t{low} << 16), Max(int64_t{high} << 16),
          Inverse(step != 0 ? 1.0 / static_cast<double>(step) : 0.0) {}

    // The first step in [lo, hi] (hi when none) at which the coordinate of a row starting at a
    // has passed boundary in the direction of Step: reached it when the coordinate grows (or
    // stands), fallen below it when it shrinks. Exact integer tests, so the steps before it are
    // exactly those a per-pixel test would put on the near side.
    int64_t Crossing(int64_t lo, int64_t hi, int64_t a, int64_t boundary) const {
        if (Step == 0) {
            return a >= boundary ? lo : hi;
        }
        auto at = [a, this](int64_t k) { return a + k * Step; };
        const double guess = static_cast<double>(boundary - a) * Inverse;
        if (Step > 0) {
            return FirstStep(lo, hi, guess, [&](int64_t k) { return at(k) >= boundary; });
        }
        return FirstStep(lo, hi, guess, [&](int64_t k) { return at(k) < boundary; });
    }

    // Narrows the steps [lo, hi) of a row whose coordinate starts at a to those where it lies in
    // [Min, Max). The coordinate is monotonic in k, so the steps inside are one run.
    void Narrow(int64_t& lo, int64_t& hi, int64_t a) const {
        if (lo >= hi) {
            return;
        }
        if (Step == 0) {
            if (a < Min || a >= Max) {
                hi = lo;
            }
            return;
        }
        const int64_t nearSide = Step > 0 ? Min : Max, farSide = Step > 0 ? Max : Min;
        lo = Crossing(lo, hi, a, nearSide);
        hi = Crossing(lo, hi, a, farSide);
    }
};

// One run of a rotated row: every step is known to land inside the source, so the loop has no
// bounds test. u and v are 16.16 sheet coordinates, never negative here. Rows holds the start of
// each sheet row: a load there is cheaper in the loop than a multiply by the pitch.
struct TRotatedRun {
    const uint8_t* const* Rows;
    int64_t U, V, Du, Dv;

    // The index under the current position, then one step on.
    uint8_t Next() {
        const uint8_t k = Rows[V >> 16][U >> 16];
        U += Du;
        V += Dv;
        return k;
    }
};

template <bool Transparent>
inline void RotatedRunOpaque(const uint16_t* __restrict colors, uint16_t* __restrict dst,
                             const TRotatedRun& run, int n) {
    const uint8_t* const* __restrict rows = run.Rows;
    int64_t u = run.U, v = run.V;
    for (int i = 0; i < n; ++i, u += run.Du, v += run.Dv) {
        PutOpaque<Transparent>(colors, dst[i], rows[v >> 16][u >> 16]);
    }
}

// Kept out of line: the opaque loops, inlined where rows are drawn, are the common case.
[[gnu::noinline]] void RotatedRunBlend(const TInk& ink, uint16_t* dst, const TRotatedRun& run,
                                       int n) {
    // BlendSpan asks for the pixels in order, so the run can simply step.
    auto fetch = [at = run](int) mutable { return at.Next(); };
    ink.Transparent ? BlendSpan<true>(ink, dst, n, fetch) : BlendSpan<false>(ink, dst, n, fetch);
}

inline void DrawRotatedRun(const TInk& ink, uint16_t* dst, const TRotatedRun& run, int n) {
    if (!ink.Opaque) {
        RotatedRunBlend(ink, dst, run, n);
    } else if (ink.Transparent) {
        RotatedRunOpaque<true>(ink.Colors, dst, run, n);
    } else {
        RotatedRunOpaque<false>(ink.Colors, dst, run, n);
    }
}

// c on the scale 0..max moved by a percentage: above 100 toward max, below toward 0.
constexpr int ApplyFactor(int c, int factor, int max) {
    if (factor > 100) {
        return c + (factor - 100) * (max - c) / 100;
    }
    if (factor < 100) {
        return factor * c / 100;
    }
    return c;
}

} // namespace

// --- TVantorColorControl ---

void TVantorColorControl::SetDefault(bool update) {
    SetAll(100, 100, 100, 100, 0, 0, 0, 0, update);
}

void TVantorColorControl::SetTone(int red, int green, int blue, int saturation, bool update) {
    SetAll(red, green, blue, saturation, FFlashRed, FFlashGreen, FFlashBlue, FFlashLevel, update);
}

void TVantorColorControl::SetFlash(int red, int green, int blue, int level, bool update) {
    SetAll(FRed, FGreen, FBlue, FSaturation, red, green, blue, level, update);
}

void TVantorColorControl::SetAll(int red, int green, int blue, int saturation, int flashRed,
                                 int flashGreen, int flashBlue, int flashLevel, bool update) {
    if (red == FRed && green == FGreen && blue == FBlue && saturation == FSaturation &&
        flashRed == FFlashRed && flashGreen == FFlashGreen && flashBlue == FFlashBlue &&
        flashLevel == FFlashLevel) {
        return;
    }
    FRed = red;
    FGreen = green;
    FBlue = blue;
    FSaturation = saturation;
    FFlashRed = flashRed;
    FFlashGreen = flashGreen;
    FFlashBlue = flashBlue;
    FFlashLevel = flashLevel;
    if (update) {
        FOwner->RebuildColors();
    }
}

// --- TVantorSheet ---

TVantorSheet::TVantorSheet() = default;

TVantorSheet::TVantorSheet(const TVantorSheet& other) : FPixels(other.FPixels) {
    CopyState(other);
}

TVantorSheet& TVantorSheet::operator=(const TVantorSheet& other) {
    if (this != &other) {
        FPixels = other.FPixels;
        CopyState(other);
    }
    return *this;
}

TVantorSheet::TVantorSheet(TVantorSheet&& other) noexcept : FPixels(std::move(other.FPixels)) {
    CopyState(other);
    other.FPixels.clear();
    other.FWidth = other.FHeight = 0;
}

TVantorSheet& TVantorSheet::operator=(TVantorSheet&& other) noexcept {
    if (this != &other) {
        FPixels = std::move(other.FPixels);
        CopyState(other);
        other.FPixels.clear();
        other.FWidth = other.FHeight = 0;
    }
    return *this;
}

void TVantorSheet::CopyState(const TVantorSheet& other) {
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FPalette = other.FPalette;
    FColors = other.FColors;
    FTransparent = other.FTransparent;
    FOpacity = other.FOpacity;
    FAutoSize = other.FAutoSize;
    FTone = other.FTone;
    FTone.Rebind(*this);
    FScreenTone = other.FScreenTone;
    FScreenTone.Rebind(*this);
    FBrightness = other.FBrightness;
}

void TVantorSheet::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight) {
        return;
    }
    FWidth = width;
    FHeight = height;
    FPixels.assign(static_cast<size_t>(width) * height, 0);
}

void TVantorSheet::Clear() {
    std::fill(FPixels.begin(), FPixels.end(), 0);
    FPalette.fill(TPaletteEntry{});
    FColors.fill(0);
}

void TVantorSheet::FreePixels() {
    FPixels = {};
    FWidth = FHeight = 0;
}

void TVantorSheet::SetBrightness(int brightness) {
    if (brightness != FBrightness) {
        FBrightness = brightness;
        RebuildColors();
    }
}

void TVantorSheet::RebuildColors() {
    const TVantorColorControl &t1 = FTone, &t2 = FScreenTone;
    const int fr = Clamp(t1.FRed + t2.FRed - 100, 0, 200);
    const int fg = Clamp(t1.FGreen + t2.FGreen - 100, 0, 200);
    const int fb = Clamp(t1.FBlue + t2.FBlue - 100, 0, 200);
    const int fs = Clamp(t1.FSaturation + t2.FSaturation - 100, 0, 200);
    const int bright = FBrightness;
    const TVantorColorControl* flashes[2] = {&t1, &t2};
    // After the saturation every step works on one channel alone, so each channel's outcome is
    // worked out once per level (32 + 64 + 32 of them) instead of once per palette entry.
    // flash(t) gives a control's flash colour for the channel.
    auto channel = [&](int c, int factor, int max, int weight, auto flash) {
        c = ApplyFactor(c, factor, max);
        for (const TVantorColorControl* t : flashes) {
            const int level = t->FFlashLevel;
            if (level > 0) {
                c = (level * weight * flash(*t) + (32 - level) * c) / 32;
            }
        }
        if (bright != 100) {
            c = ApplyFactor(c, bright, max);
        }
        // Settings outside their ranges (a flash level above 32, say) must not bleed into the
        // neighbouring channel.
        return Clamp(c, 0, max);
    };
    std::array<uint16_t, 32> reds, blues;
    std::array<uint16_t, 64> greens;
    for (int c = 0; c < 32; ++c) {
        reds[c] = static_cast<uint16_t>(
            channel(c, fr, 31, 1, [](const TVantorColorControl& t) { return t.FFlashRed; }) << 11);
        blues[c] = static_cast<uint16_t>(
            channel(c, fb, 31, 1, [](const TVantorColorControl& t) { return t.FFlashBlue; }));
    }
    for (int c = 0; c < 64; ++c) {
        greens[c] = static_cast<uint16_t>(
            channel(c, fg, 63, 2, [](const TVantorColorControl& t) { return t.FFlashGreen; }) << 5);
    }
    for (int i = 0; i < 256; ++i) {
        const TPaletteEntry& p = FPalette[i];
        int r = p.Red / 8, g = p.Green / 4, b = p.Blue / 8;
        if (fs != 100) {
            // Green counts on its 0..63 scale here, which weights it double.
            const int e = (3 * r + 3 * g + b) / 10;
            if (fs < 100) {
                r = (e * (100 - fs) + fs * r) / 100;
                g = ((100 - fs) * 2 * e + fs * g) / 100;
                b = (e * (100 - fs) + fs * b) / 100;
            } else {
                const int w = 200 - fs, a = fs - 100;
                r = Clamp((w * r + a * (3 * r - 2 * e)) / 100, 0, 31);
                g = Clamp((w * g + a * (3 * g - 4 * e)) / 100, 0, 63);
                b = Clamp((w * b + a * (3 * b - 2 * e)) / 100, 0, 31);
            }
        }
        FColors[i] =
            static_cast<uint16_t>(reds[static_cast<size_t>(r)] | greens[static_cast<size_t>(g)] |
                                  blues[static_cast<size_t>(b)]);
    }
}

void TVantorSheet::AdoptColors(const TVantorSheet& twin) {
    if (&twin == this) {
        return;
    }
    FTone = twin.FTone;
    FTone.Rebind(*this);
    FScreenTone = twin.FScreenTone;
    FScreenTone.Rebind(*this);
    FBrightness = twin.FBrightness;
    // Compared as bytes: the entries have no padding, and the member-wise comparison costs a
    // picture's draw more than its colours do.
    static_assert(sizeof(TPaletteEntry) == 4);
    if (std::memcmp(FPalette.data(), twin.FPalette.data(), sizeof FPalette) == 0) {
        FColors = twin.FColors;
    } else {
        RebuildColors();
    }
}

void TVantorSheet::SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue) {
    if (index < 0 || index > 255) {
        throw std::logic_error("VantorSheet");
    }
    FPalette[index] = {red, green, blue, 0};
}

void TVantorSheet::RotateHue(int degrees) {
    if (degrees != 0) {
        for (int i = 1; i < 256; ++i) {
            TPaletteEntry& p = FPalette[i];
            const int red = p.Red, green = p.Green, blue = p.Blue;
            const int v = std::max({red, green, blue});
            const int d = v - std::min({red, green, blue});
            const int s = v == 0 ? 0 : d * 255 / v;
            if (s == 0) {
                p = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v), 0};
                continue;
            }
            double hue;
            if (red == v) {
                hue = static_cast<double>(green - blue) / d * 60.0;
            } else if (green == v) {
                hue = (static_cast<double>(blue - red) / d + 2.0) * 60.0;
            } else {
                hue = (static_cast<double>(red - green) / d + 4.0) * 60.0;
            }
            if (hue < 0) {
                hue += 360.0;
            }
            // Wrapped into 0..359 so negative turns work too.
            const int turned = ((RoundInt(hue + degrees) % 360) + 360) % 360;
            const int sector = turned / 60;
            const double f = turned / 60.0 - sector;
            const double c = s * v / 255.0;
            const double m = RoundEven(f * c), q = v - c;
            double nr, ng, nb;
            switch (sector) {
            case 0:
                nr = v, ng = m + q, nb = q;
                break;
            case 1:
                nr = v - m, ng = v, nb = q;
                break;
            case 2:
                nr = q, ng = v, nb = m + q;
                break;
            case 3:
                nr = q, ng = v - m, nb = v;
                break;
            case 4:
                nr = m + q, ng = q, nb = v;
                break;
            default:
                nr = v, ng = q, nb = v - m;
                break;
            }
            auto channel = [](double c8) {
                return static_cast<uint8_t>(std::clamp(RoundInt(c8), 0, 255));
            };
            p = {channel(nr), channel(ng), channel(nb), 0};
        }
    }
    RebuildColors();
}

void TVantorSheet::LoadFromBitmap(const TVantorBitmap& bitmap, TPoint origin) {
    if (bitmap.BitCount != 8) {
        throw EInvalidGraphic(kMsgInvalidGraphicFormat);
    }
    if (FAutoSize) {
        SetSize(bitmap.Width, bitmap.Height);
    }
    TClip clip;
    if (ClipCopy(clip, TRect::Bounds(origin.X, origin.Y, FWidth, FHeight), 0, 0, bitmap.Width,
                 bitmap.Height, FWidth, FHeight)) {
        for (int row = 0; row < clip.H; ++row) {
            std::memcpy(Row(clip.Dy + row) + clip.Dx, bitmap.Row(clip.Sy + row) + clip.Sx, clip.W);
        }
    }
    for (size_t i = 0; i < 256; ++i) {
        const TPaletteEntry entry = i < bitmap.Palette.size() ? bitmap.Palette[i] : TPaletteEntry{};
        FPalette[i] = {entry.Red, entry.Green, entry.Blue, 0};
    }
    RebuildColors();
}

void TVantorSheet::LoadFromFile(const std::filesystem::path& path, TPoint origin,
                                bool raiseErrors) {
    Clear();
    if (path.empty()) {
        return;
    }
    try {
        LoadFromBitmap(LoadImageFile(path), origin);
    } catch (const std::exception&) {
        if (raiseErrors) {
            throw;
        }
        Clear();
    }
}

void TVantorSheet::LoadFromMemory(std::span<const uint8_t> bytes, bool raiseErrors) {
    Clear();
    try {
        LoadFromBitmap(LoadImageMemory(bytes));
    } catch (const std::exception&) {
        if (raiseErrors) {
            throw;
        }
        Clear();
    }
}

void TVantorSheet::MirrorHorizontal() {
    for (int y = 0; y < FHeight; ++y) {
        std::reverse(Row(y), Row(y) + FWidth);
    }
}

bool TVantorSheet::SameContent(TRect a, TRect b) const {
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        return false;
    }
    if (a.Width() <= 0 || a.Height() <= 0) {
        return true;
    }
    auto inside = [this](TRect r) {
        return r.Left >= 0 && r.Top >= 0 && r.Right <= FWidth && r.Bottom <= FHeight;
    };
    if (!inside(a) || !inside(b)) {
        return false;
    }
    for (int y = 0; y < a.Height(); ++y) {
        if (std::memcmp(Row(a.Top + y) + a.Left, Row(b.Top + y) + b.Left, a.Width()) != 0) {
            return false;
        }
    }
    return true;
}

bool TVantorSheet::IsRectEmpty(TRect rect) const {
    const int left = std::max(rect.Left, 0), right = std::min(rect.Right, FWidth);
    for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, FHeight); ++y) {
        const uint8_t* row = Row(y);
        if (left < right && std::any_of(row + left, row + right, [](uint8_t k) { return k; })) {
            return false;
        }
    }
    return true;
}

bool TVantorSheet::IsRectFull(TRect rect) const {
    const int left = std::max(rect.Left, 0), right = std::min(rect.Right, FWidth);
    for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, FHeight); ++y) {
        const uint8_t* row = Row(y);
        if (left < right && std::find(row + left, row + right, 0) != row + right) {
            return false;
        }
    }
    return true;
}

void TVantorSheet::FillRect(TRect rect, uint8_t index) {
    const int left = std::max(rect.Left, 0), right = std::min(rect.Right, FWidth);
    for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, FHeight); ++y) {
        if (left < right) {
            std::fill(Row(y) + left, Row(y) + right, index);
        }
    }
}

void TVantorSheet::CopyFromSheet(int x, int y, TRect source, const TVantorSheet& from) {
    if (&from == this) {
        const TVantorSheet copy(from); // overlapping areas of one sheet
        CopyFromSheet(x, y, source, copy);
        return;
    }
    TClip clip;
    if (!ClipCopy(clip, source, x, y, from.FWidth, from.FHeight, FWidth, FHeight)) {
        return;
    }
    for (int row = 0; row < clip.H; ++row) {
        const uint8_t* src = from.Row(clip.Sy + row) + clip.Sx;
        uint8_t* dst = Row(clip.Dy + row) + clip.Dx;
        if (from.FTransparent) {
            for (int i = 0; i < clip.W; ++i) {
                if (src[i] != 0) {
                    dst[i] = src[i];
                }
            }
        } else {
            std::memcpy(dst, src, clip.W);
        }
    }
}

// --- TVantorBoard ---

void TVantorBoard::SetSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != FWidth || height != FHeight) {
        FWidth = width;
        FHeight = height;
        FPixels.assign(static_cast<size_t>(width) * height, 0);
    }
    Clear();
}

void TVantorBoard::Clear() {
    std::fill(FPixels.begin(), FPixels.end(), 0);
}

void TVantorBoard::CopyBoard(int x, int y, TRect source, const TVantorBoard& from) {
    TClip clip;
    if (!ClipCopy(clip, source, x, y, from.FWidth, from.FHeight, FWidth, FHeight)) {
        return;
    }
    // Rows are walked away from the overlap, so a board can copy onto itself.
    const bool upward = &from == this && clip.Dy > clip.Sy;
    for (int i = 0; i < clip.H; ++i) {
        const int row = upward ? clip.H - 1 - i : i;
        std::memmove(Row(clip.Dy + row) + clip.Dx, from.Row(clip.Sy + row) + clip.Sx,
                     static_cast<size_t>(clip.W) * sizeof(uint16_t));
    }
}

void TVantorBoard::StretchBoard(TRect dest, const TVantorBoard& from, TRect source) {
    const int dw = dest.Width(), dh = dest.Height();
    const int sw = source.Width(), sh = source.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    for (int y = std::max(dest.Top, 0); y < std::min(dest.Bottom, FHeight); ++y) {
        const int64_t srcY = source.Top + int64_t{y - dest.Top} * sh / dh;
        if (srcY < 0 || srcY >= from.FHeight) {
            continue;
        }
        const uint16_t* srcRow = from.Row(static_cast<int>(srcY));
        uint16_t* dstRow = Row(y);
        for (int x = std::max(dest.Left, 0); x < std::min(dest.Right, FWidth); ++x) {
            const int64_t srcX = source.Left + int64_t{x - dest.Left} * sw / dw;
            if (srcX >= 0 && srcX < from.FWidth) {
                dstRow[x] = srcRow[srcX];
            }
        }
    }
}

void TVantorBoard::FillRectColor(TRect rect, uint8_t red, uint8_t green, uint8_t blue) {
    auto adjust = [this](int c) {
        if (FBrightness < 100) {
            return c * FBrightness / 100;
        }
        if (FBrightness > 100) {
            return c + (FBrightness - 100) * (255 - c) / 100;
        }
        return c;
    };
    const int r = std::clamp(adjust(red), 0, 255), g = std::clamp(adjust(green), 0, 255),
              b = std::clamp(adjust(blue), 0, 255);
    FillRect565(rect, static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)));
}

void TVantorBoard::FillRect565(TRect rect, uint16_t colour) {
    const int left = std::max(rect.Left, 0), right = std::min(rect.Right, FWidth);
    for (int y = std::max(rect.Top, 0); y < std::min(rect.Bottom, FHeight); ++y) {
        if (left < right) {
            std::fill(Row(y) + left, Row(y) + right, colour);
        }
    }
}

void TVantorBoard::DrawMask(int x, int y, std::span<const uint8_t> mask, int w, int h,
                            uint16_t colour) {
    if (w <= 0 || h <= 0) {
        return;
    }
    if (mask.size() < static_cast<size_t>(w) * h) {
        throw std::logic_error("VantorSheet");
    }
    TClip clip;
    if (!ClipCopy(clip, TRect::Bounds(0, 0, w, h), x, y, w, h, FWidth, FHeight)) {
        return;
    }
    for (int row = 0; row < clip.H; ++row) {
        const uint8_t* src = mask.data() + static_cast<size_t>(clip.Sy + row) * w + clip.Sx;
        uint16_t* dst = Row(clip.Dy + row) + clip.Dx;
        for (int i = 0; i < clip.W; ++i) {
            if (src[i] != 0) {
                dst[i] = colour;
            }
        }
    }
}

void TVantorBoard::SyncBrightness(TVantorSheet& sheet) const {
    sheet.SetBrightness(FBrightness);
}

void TVantorBoard::DrawSheet(int x, int y, TRect source, TVantorSheet& sheet) {
    TClip clip;
    if (!ClipCopy(clip, source, x, y, sheet.Width(), sheet.Height(), FWidth, FHeight)) {
        return;
    }
    SyncBrightness(sheet);
    const TInk ink(sheet);
    for (int row = 0; row < clip.H; ++row) {
        DrawSpan(ink, Row(clip.Dy + row) + clip.Dx, sheet.Row(clip.Sy + row) + clip.Sx, clip.W);
    }
}

void TVantorBoard::DrawTiled(int x, int y, int columns, int rows, TRect tile, TVantorSheet& sheet) {
    const int tw = tile.Width(), th = tile.Height();
    if (tw <= 0 || th <= 0 || columns <= 0 || rows <= 0) {
        return;
    }
    if (tile.Left < 0 || tile.Top < 0 || tile.Right > sheet.Width() ||
        tile.Bottom > sheet.Height()) {
        // Copies cut by the sheet's edge leave gaps; those are drawn copy by copy.
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i) {
                DrawSheet(x + i * tw, y + j * th, tile, sheet);
            }
        }
        return;
    }
    const int64_t right = int64_t{x} + int64_t{columns} * tw;
    const int64_t bottom = int64_t{y} + int64_t{rows} * th;
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int width = static_cast<int>(std::min<int64_t>(right, FWidth)) - left;
    const int endY = static_cast<int>(std::min<int64_t>(bottom, FHeight));
    if (width <= 0 || top >= endY) {
        return;
    }
    SyncBrightness(sheet);
    const TInk ink(sheet);
    FTiledRow.resize(static_cast<size_t>(width));
    int lastRow = -1;
    for (int row = top; row < endY; ++row) {
        const int sy = tile.Top + static_cast<int>((int64_t{row} - y) % th);
        if (sy != lastRow) { // the tile's row laid out across the board's width
            const uint8_t* source = sheet.Row(sy) + tile.Left;
            int at = 0, sx = static_cast<int>((int64_t{left} - x) % tw);
            while (at < width) {
                const int n = std::min(tw - sx, width - at);
                std::memcpy(FTiledRow.data() + at, source + sx, static_cast<size_t>(n));
                at += n;
                sx = 0;
            }
            lastRow = sy;
        }
        DrawSpan(ink, Row(row) + left, FTiledRow.data(), width);
    }
}

void TVantorBoard::StretchDraw(TRect dest, TVantorSheet& sheet, TRect source) {
    const int64_t dw = int64_t{dest.Right} - dest.Left, dh = int64_t{dest.Bottom} - dest.Top;
    const int64_t sw = int64_t{source.Right} - source.Left,
                  sh = int64_t{source.Bottom} - source.Top;
    if (dw == sw && dh == sh) {
        DrawSheet(dest.Left, dest.Top, source, sheet);
        return;
    }
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    // The source column grows with the destination column, so the columns that fall inside
    // the sheet are one run.
    int left = std::max(dest.Left, 0), right = std::min(dest.Right, FWidth);
    auto sourceX = [&](int x) { return source.Left + (x - int64_t{dest.Left}) * sw / dw; };
    while (left < right && sourceX(left) < 0) {
        ++left;
    }
    while (left < right && sourceX(right - 1) >= sheet.Width()) {
        --right;
    }
    if (left >= right) {
        return;
    }
    FColumnMap.resize(static_cast<size_t>(right - left));
    for (int x = left; x < right; ++x) {
        FColumnMap[x - left] = static_cast<int>(sourceX(x));
    }
    SyncBrightness(sheet);
    const TInk ink(sheet);
    for (int y = std::max(dest.Top, 0); y < std::min(dest.Bottom, FHeight); ++y) {
        const int64_t sy = source.Top + (y - int64_t{dest.Top}) * sh / dh;
        if (sy < 0 || sy >= sheet.Height()) {
            continue;
        }
        DrawMappedSpan(ink, Row(y) + left, sheet.Row(static_cast<int>(sy)), FColumnMap.data(),
                       right - left);
    }
}

void TVantorBoard::DrawZoomed(int cx, int cy, TVantorSheet& sheet, TRect source, double halfWidth,
                              double halfHeight, double zoom) {
    if (zoom == 1.0) {
        DrawSheet(RoundInt(cx - halfWidth), RoundInt(cy - halfHeight), source, sheet);
        return;
    }
    StretchDraw({RoundInt(cx - zoom * halfWidth), RoundInt(cy - zoom * halfHeight),
                 RoundInt(cx + zoom * halfWidth), RoundInt(cy + zoom * halfHeight)},
                sheet, source);
}

void TVantorBoard::DrawRotated(int cx, int cy, TVantorSheet& sheet, TRect source, int px, int py,
                               uint8_t angle, double zoom) {
    RotatedDraw(cx, cy, sheet, nullptr, 0, source, px, py, angle, zoom);
}

void TVantorBoard::DrawRotatedHalves(int cx, int cy, TVantorSheet& top, TVantorSheet& bottom,
                                     int split, TRect source, int px, int py, uint8_t angle,
                                     double zoom) {
    if (top.Width() != bottom.Width() || top.Height() != bottom.Height()) {
        RotatedDraw(cx, cy, top, nullptr, 0, source, px, py, angle, zoom);
        RotatedDraw(cx, cy, bottom, nullptr, 0, source, px, py, angle, zoom);
        return;
    }
    RotatedDraw(cx, cy, top, &bottom, split, source, px, py, angle, zoom);
}

void TVantorBoard::RotatedDraw(int cx, int cy, TVantorSheet& top, TVantorSheet* bottom, int split,
                               TRect source, int px, int py, uint8_t angle, double zoom) {
    if (!(zoom > 0) || source.Width() <= 0 || source.Height() <= 0) {
        return;
    }
    const double sn = SinTable()[angle], cs = CosTable()[angle];
    const double w = source.Width(), h = source.Height();
    const int x0 = TruncInt(cx - zoom * (px * cs - py * sn));
    const int y0 = TruncInt(cy - zoom * (px * sn + py * cs));
    const int x1 = TruncInt(x0 + zoom * w * cs), y1 = TruncInt(y0 + zoom * w * sn);
    const int x2 = TruncInt(x0 - zoom * h * sn), y2 = TruncInt(y0 + zoom * h * cs);
    const int x3 = TruncInt(x2 + zoom * w * cs), y3 = TruncInt(y2 + zoom * w * sn);
    // The box includes its far corner: a quarter turn puts the picture's first column there.
    const int left = std::max({0, std::min({x0, x1, x2, x3})});
    const int right = std::min(FWidth, std::max({x0, x1, x2, x3}) + 1);
    const int ymin = std::max({0, std::min({y0, y1, y2, y3})});
    const int ymax = std::min(FHeight, std::max({y0, y1, y2, y3}) + 1);
    // Samples come from the part of the source rectangle inside the sheet.
    const int sl = std::max(source.Left, 0), st = std::max(source.Top, 0);
    const int sr = std::min(source.Right, top.Width());
    const int sb = std::min(source.Bottom, top.Height());
    if (left >= right || ymin >= ymax || sl >= sr || st >= sb) {
        return;
    }
    TVantorSheet& lower = bottom != nullptr ? *bottom : top;
    SyncBrightness(top);
    SyncBrightness(lower);
    const TInk topInk(top), bottomInk(lower);
    // Rounded rather than truncated to 16.16: at exact turns the tables' tiny errors (cos of a
    // quarter turn is 6e-17, not 0) would otherwise pull samples onto the previous pixel.
    const int64_t du = ToFixed(cs / zoom), dv = ToFixed(-sn / zoom);
    const TRotatedAxis uAxis(du, sl, sr), vAxis(dv, st, sb);
    const int64_t splitAt = int64_t{split} << 16;
    // Where v shrinks along a row, the bottom part of a row's run comes first.
    const bool topFirst = dv >= 0;
    const TInk& firstInk = topFirst ? topInk : bottomInk;
    const TInk& secondInk = topFirst ? bottomInk : topInk;
    // One table for both sheets: rows from the split down start in the bottom sheet.
    FSheetRows.resize(static_cast<size_t>(top.Height()));
    for (int row = 0; row < top.Height(); ++row) {
        FSheetRows[static_cast<size_t>(row)] = (row < split ? top : lower).Row(row);
    }
    const uint8_t* const* rows = FSheetRows.data();
    // Every row's run first, then the pixels: the rows' divisions and exact tests do not wait on
    // each other, so working them out together hides their latency, which a row's pixels
    // otherwise stand behind.
    FRotatedRows.resize(static_cast<size_t>(ymax - ymin));
    for (int y = ymin; y < ymax; ++y) {
        const double rx = left - cx, ry = y - cy;
        TRotatedRow& row = FRotatedRows[static_cast<size_t>(y - ymin)];
        row.U = ToFixed((rx * cs + ry * sn) / zoom + px + source.Left);
        row.V = ToFixed((-rx * sn + ry * cs) / zoom + py + source.Top);
        // The steps of this row whose sample lies inside the source: one run, found exactly.
        int64_t lo = 0, hi = right - left;
        uAxis.Narrow(lo, hi, row.U);
        vAxis.Narrow(lo, hi, row.V);
        // With two sheets the run parts where v crosses the split.
        row.Lo = static_cast<int>(lo);
        row.Hi = static_cast<int>(std::max(lo, hi));
        row.Mid = bottom != nullptr && lo < hi
                      ? static_cast<int>(vAxis.Crossing(lo, hi, row.V, splitAt))
                      : row.Hi;
    }
    for (int y = ymin; y < ymax; ++y) {
        const TRotatedRow& row = FRotatedRows[static_cast<size_t>(y - ymin)];
        uint16_t* dst = Row(y) + left;
        if (row.Lo < row.Mid) {
            const TRotatedRun run{rows, row.U + row.Lo * du, row.V + row.Lo * dv, du, dv};
            DrawRotatedRun(firstInk, dst + row.Lo, run, row.Mid - row.Lo);
        }
        if (row.Mid < row.Hi) {
            const TRotatedRun run{rows, row.U + row.Mid * du, row.V + row.Mid * dv, du, dv};
            DrawRotatedRun(secondInk, dst + row.Mid, run, row.Hi - row.Mid);
        }
    }
}

void TVantorBoard::DrawWaver(int cx, int cy, TVantorSheet& sheet, TRect source, double halfWidth,
                             double halfHeight, double zoom, int phase, int period,
                             double amplitude) {
    if (period <= 0) {
        return;
    }
    const int hwz = TruncInt(halfWidth * zoom), hhz = TruncInt(halfHeight * zoom);
    const int sw = source.Width(), sh = source.Height();
    const int drawnWidth = TruncInt(zoom * sw), drawnHeight = TruncInt(zoom * sh);
    if (hwz <= 0 || hhz <= 0 || sw <= 0 || sh <= 0 || drawnWidth <= 0 || drawnHeight <= 0) {
        return;
    }
    const int64_t left = int64_t{cx} - hwz, top = int64_t{cy} - hhz;
    // Columns mapped outside the sheet are dropped; the map grows with i, so they are the ends.
    FColumnMap.resize(static_cast<size_t>(drawnWidth));
    int first = drawnWidth, last = -1;
    for (int i = 0; i < drawnWidth; ++i) {
        const int64_t sx = source.Left + std::min<int64_t>(sw - 1, int64_t{sw} * i / (2 * hwz));
        FColumnMap[i] = static_cast<int>(sx);
        if (sx >= 0 && sx < sheet.Width()) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first > last) {
        return;
    }
    SyncBrightness(sheet);
    const TInk ink(sheet);
    const int64_t rowStart = std::max<int64_t>(0, -top);
    const int64_t rowEnd = std::min<int64_t>(drawnHeight, FHeight - top);
    for (int64_t j = rowStart; j < rowEnd; ++j) {
        const int64_t sy = source.Top + std::min<int64_t>(sh - 1, sh * j / (2 * hhz));
        if (sy < 0 || sy >= sheet.Height()) {
            continue;
        }
        // j counts from the picture's top, so the wave stays put as the picture scrolls.
        const int64_t step = (phase + int64_t{sh} * j * 256 / drawnHeight / period) % 256;
        const double wave = SinTable()[static_cast<size_t>((step + 256) % 256)];
        const int64_t shifted = left + TruncInt(zoom * amplitude * wave);
        const int64_t from = std::max<int64_t>({0, -shifted, first});
        const int64_t to = std::min<int64_t>({drawnWidth, FWidth - shifted, last + 1});
        if (from < to) {
            DrawMappedSpan(ink, Row(static_cast<int>(top + j)) + shifted + from,
                           sheet.Row(static_cast<int>(sy)), FColumnMap.data() + from,
                           static_cast<int>(to - from));
        }
    }
}
