/*
 * Converts a 5-6-5 board to a packed RGB buffer, has libpng encode that in memory, then writes the
 * finished bytes in one go. The file is opened only after encoding has succeeded, so an empty
 * board or a libpng error leaves a file already at the path untouched. Empty boards, libpng errors
 * and write errors all end in Fail, which throws.
 */
#include "gfx/PngWriter.h"

#include "gfx/VantorSheet.h"

#include <cstdint>
#include <fstream>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& why) {
    throw std::runtime_error("Cannot write \"" + path.string() + "\": " + why);
}

// libpng's simplified writer reports errors by result, so nothing unwinds through C code.
struct TPngImage {
    png_image Image{};
    TPngImage() { Image.version = PNG_IMAGE_VERSION; }
    ~TPngImage() { png_image_free(&Image); }
    TPngImage(const TPngImage&) = delete;
    TPngImage& operator=(const TPngImage&) = delete;
};

} // namespace

void SaveBoardPng(const TVantorBoard& board, const std::filesystem::path& path) {
    const int width = board.Width(), height = board.Height();
    if (width <= 0 || height <= 0) {
        Fail(path, "empty picture");
    }
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = board.Row(y);
        for (int x = 0; x < width; ++x) {
            // For example, red 16 becomes 128 | 4 = 132, and green 32 becomes 128 | 2 = 130.
            const unsigned c = row[x], r = c >> 11, g = (c >> 5) & 0x3F, b = c & 0x1F;
            *out++ = static_cast<uint8_t>(r << 3 | r >> 2);
            *out++ = static_cast<uint8_t>(g << 2 | g >> 4);
            *out++ = static_cast<uint8_t>(b << 3 | b >> 2);
        }
    }

    TPngImage png;
    png.Image.width = static_cast<png_uint_32>(width);
    png.Image.height = static_cast<png_uint_32>(height);
    png.Image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // This first pass only measures. The second needs a buffer of that size, and the row stride 0
    // tells libpng the rows are packed without padding.
    if (!png_image_write_get_memory_size(png.Image, size, 0, rgb.data(), 0, nullptr)) {
        Fail(path, png.Image.message);
    }
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&png.Image, encoded.data(), &size, 0, rgb.data(), 0, nullptr)) {
        Fail(path, png.Image.message);
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(size));
    // Closing flushes what is still buffered, so testing the stream afterwards also catches a late
    // write failure, as well as a failed open.
    file.close();
    if (!file) {
        Fail(path, "write error");
    }
}
