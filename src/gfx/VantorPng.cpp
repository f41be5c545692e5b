/*
 * Decodes a PNG held in memory into the base bitmap in one forward pass over its chunks.
 * LoadFromMemory checks the signature, then takes lengths, types and data from a bounds-checked
 * reader until IEND. IHDR must come before the first IDAT, because it sets the bitmap's format and
 * sizes the two row buffers. Compressed data passes through a single zlib stream that lives across
 * IDAT chunks; each row is inflated, unfiltered against the row above, then copied into the
 * bitmap. Failures leave by exception.
 */
#include "gfx/VantorPng.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

[[noreturn]] void Invalid() {
    throw std::runtime_error(kMsgInvalidPng);
}

// Ties the zlib stream to a scope, so the many throws during decoding still release it. It can't
// be copied, because two owners would both end the same zlib state.
class TInflater {
public:
    TInflater() {
        if (inflateInit(&FStream) != Z_OK) {
            throw std::runtime_error(kMsgZlibError);
        }
    }
    ~TInflater() { inflateEnd(&FStream); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
    z_stream& Stream() { return FStream; }

private:
    z_stream FStream{};
};

class TChunkReader {
public:
    explicit TChunkReader(std::span<const uint8_t> bytes) : FBytes(bytes) {}
    std::span<const uint8_t> Read(size_t count) {
        // Compares with what is left instead of adding count to FPos, which could wrap. FPos never
        // passes the end, so the subtraction can't wrap either. Truncated input ends here,
        // whichever chunk it breaks off in.
        if (count > FBytes.size() - FPos) {
            Invalid();
        }
        auto bytes = FBytes.subspan(FPos, count);
        FPos += count;
        return bytes;
    }
    uint32_t ReadU32() {
        const auto b = Read(4);
        // Big-endian. The top byte is widened to unsigned first, as shifting a promoted int by 24
        // would reach the sign bit for values from 0x80 up.
        return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    }
    std::array<uint8_t, 4> ReadType() {
        const auto b = Read(4);
        return {b[0], b[1], b[2], b[3]};
    }

private:
    std::span<const uint8_t> FBytes;
    size_t FPos = 0;
};

bool IsType(const std::array<uint8_t, 4>& type, const char (&name)[5]) {
    return std::memcmp(type.data(), name, 4) == 0;
}

// Undoes the row's filter in place; row[0] is the filter type, prev is the row above (zeros for
// the first). Unknown filter types leave the row as it came.
void Unfilter(std::vector<uint8_t>& row, const std::vector<uint8_t>& prev, size_t bpp) {
    const size_t size = row.size();
    switch (row[0]) {
    case 1:
        // The first pixel has no left neighbour and stays as it is. Sums wrap modulo 256: 200 +
        // 100 gives 44.
        for (size_t i = 1 + bpp; i < size; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        }
        break;
    case 2:
        for (size_t i = 1; i < size; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        }
        break;
    case 3:
        for (size_t i = 1; i < size; ++i) {
            // Index 0 is the filter byte, so with bpp 3 the bytes 1 to 3 have no left neighbour
            // and byte 4 is the first to use row[1].
            const int left = i > bpp ? row[i - bpp] : 0;
            row[i] = static_cast<uint8_t>(row[i] + (left + prev[i]) / 2);
        }
        break;
    case 4:
        for (size_t i = 1; i < size; ++i) {
            const int a = i > bpp ? row[i - bpp] : 0, b = prev[i], c = i > bpp ? prev[i - bpp] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Picks the neighbour closest to a + b - c, ties going to a, then b. With a = 50, b =
            // 60, c = 55, p is 55 and the distances are 5, 5 and 0, so c is the predictor.
            const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            row[i] = static_cast<uint8_t>(row[i] + predictor);
        }
        break;
    default:
        break;
    }
}

// Nothing is copied: zlib reads straight from the caller's bytes, and any input still pending is
// replaced.
void Feed(z_stream& z, std::span<const uint8_t> data) {
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
}

} // namespace

void TVantorPng::LoadFromMemory(std::span<const uint8_t> bytes) {
    // Resets the base part before anything can throw, so a failed load doesn't leave the previous
    // picture behind.
    static_cast<TVantorBitmap&>(*this) = TVantorBitmap{};
    TChunkReader reader(bytes);
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        Invalid();
    }
    reader.Read(8);
    TInflater inflater;
    z_stream& z = inflater.Stream();

    bool haveHeader = false, rgb = false;
    size_t bpp = 1;
    std::vector<uint8_t> row, prev;
    int nextRow = 0;
    std::array<TPaletteEntry, 256> palette{};

    for (;;) {
        const uint32_t length = reader.ReadU32();
        const auto type = reader.ReadType();
        if (IsType(type, "IHDR")) {
            // A second header would change the size under rows already decoded.
            if (length > 13 || haveHeader) {
                Invalid();
            }
            // Zero-filled, so fields a short header lacks read as 0.
            uint8_t header[13] = {};
            const auto data = reader.Read(length);
            std::memcpy(header, data.data(), data.size());
            const uint32_t width = static_cast<uint32_t>(header[0]) << 24 | header[1] << 16 |
                                   header[2] << 8 | header[3];
            const uint32_t height = static_cast<uint32_t>(header[4]) << 24 | header[5] << 16 |
                                    header[6] << 8 | header[7];
            const uint8_t depth = header[8], colourType = header[9], interlace = header[12];
            if (colourType != 2 && colourType != 3) {
                throw std::runtime_error(kMsgUnsupportedPng);
            }
            if (depth != 8) {
                if (colourType == 3) {
                    throw EInvalidGraphic(kMsgUnsupportedPng);
                }
                throw std::runtime_error(kMsgUnsupportedPng);
            }
            if (interlace != 0) {
                throw std::runtime_error(kMsgUnsupportedPng);
            }
            rgb = colourType == 2;
            const int bits = rgb ? 24 : 8;
            if (!FitsPixelLimit(width, height, bits)) {
                Invalid();
            }
            bpp = (bits + 7) / 8;
            SetFormat(static_cast<int>(width), static_cast<int>(height), bits);
            // One byte more than the pixels, for the filter type that leads each row.
            row.assign(RowBytes() + 1, 0);
            prev.assign(RowBytes() + 1, 0);
            haveHeader = true;
        } else if (IsType(type, "PLTE")) {
            if (length > 768) {
                Invalid();
            }
            const auto data = reader.Read(length);
            uint8_t table[768] = {};
            std::memcpy(table, data.data(), data.size());
            for (size_t i = 0; i < 256; ++i) {
                palette[i] = {table[3 * i], table[3 * i + 1], table[3 * i + 2], 0};
            }
        } else if (IsType(type, "IDAT")) {
            if (!haveHeader) {
                Invalid(); // no row buffers yet
            }
            Feed(z, reader.Read(length));
            // nextRow outlives the chunk, so the next IDAT goes on where this one stopped.
            for (; nextRow < Height; ++nextRow) {
                if (z.avail_in == 0) {
                    break; // the row continues in the next IDAT chunk
                }
                size_t filled = 0;
                for (;;) {
                    // Output is appended after the part already inflated. If a 301-byte row has
                    // 100 bytes still to come, filled is 201 and the next pass writes from there.
                    z.next_out = row.data() + filled;
                    z.avail_out = static_cast<uInt>(row.size() - filled);
                    const int result = inflate(&z, Z_NO_FLUSH);
                    // Z_BUF_ERROR only says no progress was possible: more input is needed.
                    if (result < 0 && result != Z_BUF_ERROR) {
                        throw std::runtime_error(kMsgZlibError);
                    }
                    filled = row.size() - z.avail_out;
                    if (filled == row.size()) {
                        break;
                    }
                    // A row cut by a chunk boundary must continue in the very next chunk. Each
                    // pass consumes a chunk, so a stream that has ended cannot loop forever.
                    reader.Read(4); // CRC of the chunk just used up
                    // Each pass reads the CRC of the chunk before it, so the last chunk's CRC is
                    // left for the read at the end of the outer loop.
                    const uint32_t nextLength = reader.ReadU32();
                    if (!IsType(reader.ReadType(), "IDAT")) {
                        Invalid();
                    }
                    Feed(z, reader.Read(nextLength));
                }
                Unfilter(row, prev, bpp);
                if (RowBytes() > 0) {
                    uint8_t* dst = Row(nextRow);
                    std::memcpy(dst, row.data() + 1, RowBytes());
                    // Red and blue are exchanged only in the bitmap's copy. The row buffer keeps
                    // the file's byte order, which the next row's filter needs.
                    if (rgb) {
                        for (size_t i = 0; i + 2 < RowBytes(); i += 3) {
                            std::swap(dst[i], dst[i + 2]);
                        }
                    }
                }
                // The unfiltered row becomes the one above; the older buffer is then wholly
                // overwritten by the next row.
                std::swap(row, prev);
            }
        } else if (IsType(type, "IEND")) {
            if (length != 0) {
                Invalid();
            }
            // The break skips the shared CRC read below, so IEND takes its own here.
            reader.Read(4);
            break;
        } else {
            reader.Read(length);
        }
        reader.Read(4); // CRC, not tested
    }
    // The palette reaches the bitmap only now, so a PLTE chunk may stand anywhere before IEND.
    if (BitCount == 8) {
        Palette.assign(palette.begin(), palette.end());
    }
}
