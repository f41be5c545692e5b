#pragma once

// Small encoders for test pictures: PNG chunks and XYZ files on zlib's compress, BMP headers by
// hand, and a reference PNG encoder on libpng for the row filters.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <png.h>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace pictures {

using TBytes = std::vector<uint8_t>;

inline TBytes Zlib(std::span<const uint8_t> data, int level = Z_BEST_COMPRESSION) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    TBytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level);
    out.resize(size);
    return out;
}

inline void PutBE32(TBytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}
inline void PutLE16(TBytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLE32(TBytes& out, uint32_t v) {
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, v >> 16);
}
inline void Append(TBytes& out, std::span<const uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// --- PNG ---

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

inline void PngChunk(TBytes& out, const char* type, std::span<const uint8_t> data) {
    PutBE32(out, static_cast<uint32_t>(data.size()));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    Append(out, data);
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
    PutBE32(out, static_cast<uint32_t>(crc));
}

inline TBytes IhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType,
                       uint8_t interlace = 0) {
    TBytes data;
    PutBE32(data, width);
    PutBE32(data, height);
    data.insert(data.end(), {depth, colourType, 0, 0, interlace});
    return data;
}

struct TPngParts {
    TBytes Ihdr;
    TBytes Palette;                  // PLTE data; empty for none
    TBytes Rows;                     // filter byte and row data per row, before compression
    size_t IdatSize = 0;             // bytes of compressed data per IDAT chunk; 0 for one chunk
    std::vector<TBytes> ExtraChunks; // whole chunks placed before the first IDAT
};

inline TBytes MakePng(const TPngParts& parts) {
    TBytes out(std::begin(kPngSignature), std::end(kPngSignature));
    PngChunk(out, "IHDR", parts.Ihdr);
    for (const auto& chunk : parts.ExtraChunks) {
        Append(out, chunk);
    }
    if (!parts.Palette.empty()) {
        PngChunk(out, "PLTE", parts.Palette);
    }
    const TBytes compressed = Zlib(parts.Rows);
    const size_t step = parts.IdatSize == 0 ? compressed.size() : parts.IdatSize;
    for (size_t at = 0; at < compressed.size(); at += step) {
        const size_t n = std::min(step, compressed.size() - at);
        PngChunk(out, "IDAT", std::span(compressed).subspan(at, n));
    }
    PngChunk(out, "IEND", {});
    return out;
}

inline TBytes MakePng(TBytes ihdr, TBytes palette, TBytes rows) {
    return MakePng(TPngParts{std::move(ihdr), std::move(palette), std::move(rows), 0, {}});
}

// Unfiltered rows (filter byte 0) of packed pixel bytes.
inline TBytes PlainRows(std::span<const uint8_t> pixels, size_t rowBytes) {
    TBytes rows;
    for (size_t at = 0; at < pixels.size(); at += rowBytes) {
        rows.push_back(0);
        Append(rows, pixels.subspan(at, rowBytes));
    }
    return rows;
}

inline void LibpngWrite(png_structp png, png_bytep data, size_t size) {
    auto* out = static_cast<TBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// libpng's encoder with one fixed row filter (PNG_FILTER_NONE .. PNG_FILTER_PAETH). pixels are
// packed rows (RGB or palette indices); palette is 768 bytes for colour type 3.
inline bool LibpngEncode(int width, int height, int colourType, int filter, const uint8_t* pixels,
                         const uint8_t* palette, TBytes* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, LibpngWrite, nullptr);
    png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 256; ++i) {
            colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
        }
        png_set_PLTE(png, info, colours, 256);
    }
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
    png_write_info(png, info);
    const int rowBytes = colourType == PNG_COLOR_TYPE_PALETTE ? width : width * 3;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, pixels + static_cast<size_t>(y) * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// --- XYZ ---

inline TBytes XyzHeader(uint16_t width, uint16_t height) {
    TBytes out{'X', 'Y', 'Z', '1'};
    PutLE16(out, width);
    PutLE16(out, height);
    return out;
}

// palette: 768 bytes; pixels: width x height indices.
inline TBytes MakeXyz(uint16_t width, uint16_t height, std::span<const uint8_t> palette,
                      std::span<const uint8_t> pixels, int level = Z_BEST_COMPRESSION) {
    TBytes raw(palette.begin(), palette.end());
    Append(raw, pixels);
    TBytes out = XyzHeader(width, height);
    Append(out, Zlib(raw, level));
    return out;
}

// --- BMP ---

struct TBmpParts {
    int32_t Width = 0, Height = 0; // negative height: top-down
    uint16_t BitCount = 8;
    uint32_t Compression = 0;
    uint32_t ColorsUsed = 0;
    uint32_t HeaderSize = 40; // 12: OS/2 core header (3-byte palette entries)
    TBytes Palette;           // entries as stored (blue, green, red[, 0])
    TBytes Masks;             // bit-field masks after a 40-byte header
    TBytes Data;              // pixel data as stored
};

inline TBytes MakeBmp(const TBmpParts& p) {
    TBytes info;
    PutLE32(info, p.HeaderSize);
    if (p.HeaderSize == 12) {
        PutLE16(info, static_cast<uint16_t>(p.Width));
        PutLE16(info, static_cast<uint16_t>(p.Height));
        PutLE16(info, 1);
        PutLE16(info, p.BitCount);
    } else {
        PutLE32(info, static_cast<uint32_t>(p.Width));
        PutLE32(info, static_cast<uint32_t>(p.Height));
        PutLE16(info, 1);
        PutLE16(info, p.BitCount);
        PutLE32(info, p.Compression);
        PutLE32(info, static_cast<uint32_t>(p.Data.size()));
        PutLE32(info, 2835);
        PutLE32(info, 2835);
        PutLE32(info, p.ColorsUsed);
        PutLE32(info, 0);
        info.resize(p.HeaderSize, 0);
    }
    const uint32_t offBits =
        static_cast<uint32_t>(14 + info.size() + p.Masks.size() + p.Palette.size());
    TBytes out{'B', 'M'};
    PutLE32(out, static_cast<uint32_t>(offBits + p.Data.size()));
    PutLE32(out, 0);
    PutLE32(out, offBits);
    Append(out, info);
    Append(out, p.Masks);
    Append(out, p.Palette);
    Append(out, p.Data);
    return out;
}

// A 4-byte-entry palette of count entries where entry i is (red i, green 2i, blue 3i).
inline TBytes RampPalette(int count) {
    TBytes out;
    for (int i = 0; i < count; ++i) {
        out.insert(out.end(), {static_cast<uint8_t>(3 * i), static_cast<uint8_t>(2 * i),
                               static_cast<uint8_t>(i), 0});
    }
    return out;
}

} // namespace pictures
