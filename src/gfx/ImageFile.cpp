/*
 * Picks a decoder from a picture's leading bytes, with files first read whole into memory so that
 * both entry points share one path and one check for an empty result.
 */
#include "gfx/ImageFile.h"

#include "gfx/VantorPng.h"
#include "gfx/VantorXyz.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

TVantorBitmap LoadImageMemory(std::span<const uint8_t> bytes) {
    TVantorBitmap bitmap;
    // The size test comes first because memcmp would read past a shorter span; three bytes or none
    // go to DecodeBmp.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "\x89PNG", 4) == 0) {
        TVantorPng png;
        png.LoadFromMemory(bytes);
        bitmap = std::move(png);
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "XYZ1", 4) == 0) {
        TVantorXyz xyz;
        xyz.LoadFromMemory(bytes);
        bitmap = std::move(xyz);
    } else {
        bitmap = DecodeBmp(bytes);
    }
    if (bitmap.Empty()) {
        throw EInvalidGraphic(kMsgNoBitmap);
    }
    return bitmap;
}

TVantorBitmap LoadImageFile(const std::filesystem::path& path) {
    std::error_code error;
    std::ifstream file(path, std::ios::binary);
    // On some systems a directory opens as a stream without error, hence the second test; the
    // error code keeps that test from throwing.
    if (!file || std::filesystem::is_directory(path, error)) {
        throw std::runtime_error(std::string(kMsgCannotOpenImage) + " \"" + path.string() + "\"");
    }
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file),
                                     std::istreambuf_iterator<char>()};
    return LoadImageMemory(bytes);
}
