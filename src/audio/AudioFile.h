#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reads a whole file; a missing or unreadable file raises std::runtime_error.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// A reader over outside bytes: every read is checked against the bytes left and a short read
// calls fail, which throws the file kind's error.
class TAudioReader {
public:
    using TFail = void (*)();
    TAudioReader(std::span<const uint8_t> bytes, TFail fail) : FBytes(bytes), FFail(fail) {}

    std::span<const uint8_t> Bytes(size_t count) {
        if (count > FBytes.size() - FPos) { // not FPos + count > size: that sum can wrap
            FFail();
        }
        auto bytes = FBytes.subspan(FPos, count);
        FPos += count;
        return bytes;
    }
    uint8_t U8() { return Bytes(1)[0]; }
    uint16_t U16LE() {
        auto b = Bytes(2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    uint32_t U32LE() {
        auto b = Bytes(4);
        return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    uint16_t U16BE() {
        auto b = Bytes(2);
        return static_cast<uint16_t>(b[0] << 8 | b[1]);
    }
    uint32_t U32BE() {
        auto b = Bytes(4);
        return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
               static_cast<uint32_t>(b[2]) << 8 | static_cast<uint32_t>(b[3]);
    }
    bool Tag(std::string_view tag) {
        auto b = Bytes(tag.size());
        return std::equal(b.begin(), b.end(), tag.begin(),
                          [](uint8_t x, char c) { return x == static_cast<uint8_t>(c); });
    }
    size_t Left() const { return FBytes.size() - FPos; }

private:
    std::span<const uint8_t> FBytes;
    TFail FFail;
    size_t FPos = 0;
};
