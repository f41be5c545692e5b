/*
 * Builds a BMP file in memory as a byte string, from the headers through the grey palette to the
 * padded pixel rows, so that a test needs no picture on disk.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit bottom-up BMP whose palette entry i is (i, i, i); pixels are rows top first.
inline std::string Bmp8(int width, int height, const std::vector<uint8_t>& pixels) {
    std::string out;
    auto le16 = [&](uint32_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>((v >> 8) & 0xFF);
    };
    // The low half goes out first, so 0x12345678 becomes the bytes 78 56 34 12, the order BMP
    // uses.
    auto le32 = [&](uint32_t v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    };
    // BMP rows fill a multiple of four bytes: a width of 5 gives (5 + 3) & ~3 = 8, so three zero
    // bytes end each row.
    const int stride = (width + 3) & ~3;
    // File header, info header and 256 palette entries of four bytes: the pixels start at byte
    // 1078.
    const uint32_t offset = 14 + 40 + 1024;
    out += "BM";
    le32(offset + static_cast<uint32_t>(stride * height));
    le32(0);
    le32(offset);
    for (uint32_t v : {40u, static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) {
        le32(v);
    }
    le16(1);
    le16(8);
    for (uint32_t v : {0u, static_cast<uint32_t>(stride * height), 0u, 0u, 256u, 0u}) {
        le32(v);
    }
    for (int i = 0; i < 256; ++i) {
        out.append(3, static_cast<char>(i));
        out += '\0';
    }
    // A positive height in the header means bottom-up storage, so the last input row is written
    // first. The vector must hold width * height bytes.
    for (int y = height - 1; y >= 0; --y) {
        out.append(reinterpret_cast<const char*>(pixels.data()) + y * width, width);
        out.append(static_cast<size_t>(stride - width), '\0');
    }
    return out;
}

// The same, every pixel one index.
inline std::string Bmp8(int width, int height, uint8_t index) {
    return Bmp8(width, height, std::vector<uint8_t>(static_cast<size_t>(width * height), index));
}
