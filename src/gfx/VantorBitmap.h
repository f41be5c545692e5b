#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// A picture that cannot be used as a picture (wrong kind, empty, broken header).
class EInvalidGraphic : public std::runtime_error {
public:
    explicit EInvalidGraphic(const std::string& message) : std::runtime_error(message) {}
};

constexpr char kMsgInvalidBitmap[] = "Invalid bitmap";
// A zlib stream of a PNG or XYZ picture that does not inflate.
constexpr char kMsgZlibError[] = "Zlib Error";

// No decoder allocates more pixel bytes than this for one picture; a larger declared size is
// refused before anything is allocated. The biggest real pictures (panoramas) are far below it.
constexpr uint64_t kMaxPixelBytes = 64u << 20;

struct TPaletteEntry {
    uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
    friend bool operator==(const TPaletteEntry&, const TPaletteEntry&) = default;
};

// A decoded picture in the depth its file had. Rows are stored top first, each RowBytes() long
// without padding. Palette depths (1, 4, 8) pack pixels high bits first and carry 2^BitCount
// entries; 24 bits is blue, green, red per pixel; 32 bits is blue, green, red, unused.
struct TVantorBitmap {
    int Width = 0, Height = 0;
    int BitCount = 8;
    std::vector<TPaletteEntry> Palette;
    std::vector<uint8_t> Pixels;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    size_t RowBytes() const { return (static_cast<size_t>(Width) * BitCount + 7) / 8; }
    uint8_t* Row(int y) { return Pixels.data() + static_cast<size_t>(y) * RowBytes(); }
    const uint8_t* Row(int y) const { return Pixels.data() + static_cast<size_t>(y) * RowBytes(); }
    // Zero pixels, and a black palette for palette depths. The caller has checked the size.
    void SetFormat(int width, int height, int bitCount);
};

// Whether width x height pixels of bitCount bits stay within kMaxPixelBytes.
bool FitsPixelLimit(uint64_t width, uint64_t height, int bitCount);

// Reads a BMP file: 1, 4, 8, 24 or 32 bits (32 also with bit-field masks), uncompressed, RLE8 or
// RLE4, bottom-up or top-down, with an OS/2 or a Windows info header. Anything else, and any
// header or pixel data that does not fit the bytes, throws EInvalidGraphic(kMsgInvalidBitmap).
TVantorBitmap DecodeBmp(std::span<const uint8_t> bytes);
