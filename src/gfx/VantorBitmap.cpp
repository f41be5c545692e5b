/*
 * Parses a BMP held in memory into a TVantorBitmap. DecodeBmp reads the headers through a
 * bounds-checked view, settles depth, compression and size, and only then lets SetFormat allocate
 * zeroed pixels and a black palette. Palette entries are filled next, and the pixel data goes one
 * of three ways: run-length decoding, channel extraction through bit masks, or a plain row copy.
 * The rows end up top first whichever way the file stores them. Header and bounds failures throw
 * EInvalidGraphic, while a run-length stream that stops early gives a partial picture.
 */
#include "gfx/VantorBitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>

void TVantorBitmap::SetFormat(int width, int height, int bitCount) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    BitCount = bitCount;
    // RowBytes() reads Width and BitCount, so both must be set before this line. At 1 bit, a width
    // of 10 takes 2 bytes per row.
    Pixels.assign(RowBytes() * Height, 0);
    Palette.assign(bitCount <= 8 ? size_t{1} << bitCount : 0, TPaletteEntry{});
}

bool FitsPixelLimit(uint64_t width, uint64_t height, int bitCount) {
    // Each factor is checked first, so the product cannot wrap.
    if (width > kMaxPixelBytes || height > kMaxPixelBytes) {
        return false;
    }
    // Bits are rounded up to whole bytes per row. The limit is inclusive: 4096 x 4096 at 32 bits
    // is 16384 * 4096 bytes, exactly 64 MiB, and passes.
    const uint64_t rowBytes = (width * static_cast<uint64_t>(bitCount) + 7) / 8;
    return rowBytes <= kMaxPixelBytes && rowBytes * height <= kMaxPixelBytes;
}

namespace {

[[noreturn]] void Invalid() {
    throw EInvalidGraphic(kMsgInvalidBitmap);
}

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3 };

class TBmpBytes {
public:
    explicit TBmpBytes(std::span<const uint8_t> bytes) : FBytes(bytes) {}
    size_t Size() const { return FBytes.size(); }
    // Bounds-checked little-endian fields at absolute offsets.
    uint32_t U32(size_t at) const {
        Need(at, 4);
        // The top byte is widened to unsigned first, since shifting it as an int could reach the
        // sign bit.
        return FBytes[at] | FBytes[at + 1] << 8 | FBytes[at + 2] << 16 |
               static_cast<uint32_t>(FBytes[at + 3]) << 24;
    }
    uint16_t U16(size_t at) const {
        Need(at, 2);
        return static_cast<uint16_t>(FBytes[at] | FBytes[at + 1] << 8);
    }
    std::span<const uint8_t> Bytes(size_t at, size_t count) const {
        Need(at, count);
        return FBytes.subspan(at, count);
    }
    std::span<const uint8_t> From(size_t at) const {
        Need(at, 0);
        return FBytes.subspan(at);
    }

private:
    void Need(size_t at, size_t count) const {
        // Comparing count with the bytes left avoids at + count, which could wrap. An offset equal
        // to the size passes with count 0, so From can return an empty span.
        if (at > FBytes.size() || count > FBytes.size() - at) {
            Invalid();
        }
    }
    std::span<const uint8_t> FBytes;
};

// One channel of a bit-field pixel, widened or narrowed to 8 bits.
uint8_t MaskChannel(uint32_t value, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    // A zero mask has to be gone by now: it would give a shift of 32, which is undefined for a
    // 32-bit value.
    const int shift = std::countr_zero(mask);
    const int bits = std::bit_width(mask >> shift); // a gapped mask is read as its span
    const uint32_t channel = (value & mask) >> shift;
    if (bits >= 8) {
        return static_cast<uint8_t>(channel >> (bits - 8));
    }
    // Scales so that the largest channel value becomes 255. With mask 0x7C00 the shift is 10 and
    // bits is 5, so 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
    return static_cast<uint8_t>(channel * 255 / ((1u << bits) - 1));
}

// Replays the run-length codes onto a bitmap that SetFormat has already zeroed, so pixels skipped
// by a delta or an early line end keep index 0. Here y counts rows in file order, and put turns it
// into a stored row. Only the loop condition bounds y, while x is checked for every pixel.
void DecodeRle(std::span<const uint8_t> data, bool rle4, TVantorBitmap& bitmap, bool bottomUp) {
    const int width = bitmap.Width, height = bitmap.Height;
    auto put = [&](int x, int y, uint8_t index) {
        if (x < 0 || x >= width) {
            return; // runs past the row end are dropped, as the next row starts on its own code
        }
        uint8_t* row = bitmap.Row(bottomUp ? height - 1 - y : y);
        if (rle4) {
            // Two pixels share a byte, the even column in the high half, so the other half must be
            // preserved.
            uint8_t& byte = row[x / 2];
            byte = (x % 2 == 0) ? static_cast<uint8_t>((byte & 0x0F) | index << 4)
                                : static_cast<uint8_t>((byte & 0xF0) | (index & 0x0F));
        } else {
            row[x] = index;
        }
    };
    // Coordinates are int64 so a long run of deltas cannot overflow; drawing stops past the top.
    int64_t x = 0, y = 0;
    size_t pos = 0;
    // A stream cut short ends the picture where it stops; the pixels not reached stay 0.
    while (pos + 2 <= data.size() && y < height) {
        const uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // x advances even past the right edge, where nothing is drawn. In RLE4 the two halves
            // of value alternate: count 5 with value 0x12 draws 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i, ++x) {
                if (x < width) {
                    const uint8_t index =
                        rle4 ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F) : value;
                    put(static_cast<int>(x), static_cast<int>(y), index);
                }
            }
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // delta: right and up (toward later rows in the file)
            if (pos + 2 > data.size()) {
                break;
            }
            x += data[pos];
            y += data[pos + 1];
            pos += 2;
        } else { // absolute run of value pixels, padded to a 16-bit boundary
            // Five RLE4 pixels take 3 bytes, and pos then moves on by 4 to skip the padding.
            const size_t bytes = rle4 ? (value + 1u) / 2 : value;
            if (bytes > data.size() - pos) {
                break;
            }
            for (int i = 0; i < value; ++i, ++x) {
                if (x < width) {
                    const uint8_t byte = data[pos + (rle4 ? i / 2 : i)];
                    const uint8_t index =
                        rle4 ? static_cast<uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte;
                    put(static_cast<int>(x), static_cast<int>(y), index);
                }
            }
            // Only the pixel bytes were checked above. If the final pad byte is absent, pos lands
            // one past the end and the loop condition stops the decoding.
            pos += (bytes + 1) & ~size_t{1};
        }
    }
}

} // namespace

TVantorBitmap DecodeBmp(std::span<const uint8_t> fileBytes) {
    const TBmpBytes file(fileBytes);
    // 18 bytes cover the 14-byte file header and the size field that opens the info header.
    if (file.Size() < 18 || fileBytes[0] != 'B' || fileBytes[1] != 'M') {
        Invalid();
    }
    const uint32_t offBits = file.U32(10);
    const uint32_t headerSize = file.U32(14);
    const size_t info = 14;

    int64_t width = 0, height = 0;
    int bitCount = 0;
    uint32_t compression = kBiRgb, colorsUsed = 0;
    size_t paletteEntrySize = 4;
    uint32_t masks[3] = {0, 0, 0};
    size_t paletteStart = 0;
    if (headerSize == 12) { // OS/2 1.x: 16-bit sizes, 3-byte palette entries
        width = file.U16(info + 4);
        height = file.U16(info + 6);
        bitCount = file.U16(info + 10);
        paletteEntrySize = 3;
        paletteStart = info + 12;
    } else if (headerSize >= 40 && headerSize <= 124) {
        // Width and height are signed here, unlike in the 12-byte header. A negative height marks
        // a top-down picture.
        width = static_cast<int32_t>(file.U32(info + 4));
        height = static_cast<int32_t>(file.U32(info + 8));
        bitCount = file.U16(info + 14);
        compression = file.U32(info + 16);
        colorsUsed = file.U32(info + 32);
        paletteStart = info + headerSize;
        if (compression == kBiBitFields) {
            // The masks follow a plain info header; later headers hold them inside.
            const size_t at = info + 40;
            for (int i = 0; i < 3; ++i) {
                masks[i] = file.U32(at + 4 * i);
            }
            // With a 40-byte header the three masks lie between header and palette, so the palette
            // starts 12 bytes later.
            if (headerSize == 40) {
                paletteStart += 12;
            }
        }
    } else {
        Invalid();
    }
    if (paletteStart > file.Size()) {
        Invalid();
    }

    const bool valid =
        (compression == kBiRgb &&
         (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32)) ||
        (compression == kBiRle8 && bitCount == 8) || (compression == kBiRle4 && bitCount == 4) ||
        (compression == kBiBitFields && bitCount == 32);
    const bool bottomUp = height >= 0;
    // The int64_t height lets even the lowest 32-bit value be negated without overflow.
    const int64_t rows = bottomUp ? height : -height;
    // The order matters: the depth is known to be supported and the width not negative before the
    // size is computed. Passing the limit also guarantees that both sizes fit the int casts below.
    if (!valid || width < 0 || !FitsPixelLimit(static_cast<uint64_t>(width), rows, bitCount)) {
        Invalid();
    }

    TVantorBitmap bitmap;
    bitmap.SetFormat(static_cast<int>(width), static_cast<int>(rows), bitCount);
    size_t paletteEnd = paletteStart;
    if (bitCount <= 8) {
        const uint32_t full = 1u << bitCount;
        // A count of 0 or one too large means a full table. An 8-bit file declaring 16 colours has
        // 16 entries read, and the other 240 stay black.
        const uint32_t count = (colorsUsed == 0 || colorsUsed > full) ? full : colorsUsed;
        const auto table = file.Bytes(paletteStart, count * paletteEntrySize);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* entry = table.data() + i * paletteEntrySize;
            // Entries are stored blue, green, red in the file. The fourth byte of the longer form
            // is dropped.
            bitmap.Palette[i] = {entry[2], entry[1], entry[0], 0};
        }
        paletteEnd += table.size();
    }
    // Some writers leave the pixel offset 0; the pixels then follow the palette.
    const size_t pixelStart = offBits != 0 ? offBits : paletteEnd;
    // The pixels may not start inside the basic headers: the lowest offset is 26 for a 12-byte
    // header and 54 for the larger ones.
    if (pixelStart < info + std::min<size_t>(headerSize, 40)) {
        Invalid();
    }
    const auto data = file.From(pixelStart);
    // An empty picture is returned only after its header has been validated, and before the size
    // check below, which relies on at least one row.
    if (bitmap.Empty()) {
        return bitmap;
    }

    if (compression == kBiRle8 || compression == kBiRle4) {
        DecodeRle(data, compression == kBiRle4, bitmap, bottomUp);
        return bitmap;
    }
    const size_t rowBytes = bitmap.RowBytes();
    // File rows are padded to 4 bytes, stored rows are not: three 24-bit pixels take 9 bytes but
    // advance the source by 12.
    const size_t stride = (rowBytes + 3) & ~size_t{3};
    // The last row's padding may be missing; its pixels may not.
    if (data.size() < stride * (bitmap.Height - 1) + rowBytes) {
        Invalid();
    }
    for (int r = 0; r < bitmap.Height; ++r) {
        const uint8_t* src = data.data() + stride * r;
        uint8_t* dst = bitmap.Row(bottomUp ? bitmap.Height - 1 - r : r);
        if (compression == kBiBitFields) {
            for (int x = 0; x < bitmap.Width; ++x) {
                const uint8_t* p = src + 4 * x;
                const uint32_t v =
                    p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
                // The masks come in red, green, blue order while the bitmap stores blue first,
                // hence the reversed indexes.
                dst[4 * x] = MaskChannel(v, masks[2]);
                dst[4 * x + 1] = MaskChannel(v, masks[1]);
                dst[4 * x + 2] = MaskChannel(v, masks[0]);
                dst[4 * x + 3] = 0;
            }
        } else {
            // Packed indexes and blue-first colour bytes already have the stored layout, so only
            // the padding is left out.
            std::memcpy(dst, src, rowBytes);
        }
    }
    return bitmap;
}
