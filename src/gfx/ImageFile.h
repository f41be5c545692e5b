#pragma once

#include "gfx/VantorBitmap.h"

#include <cstdint>
#include <filesystem>
#include <span>

// 비트맵이 없습니다 ("there is no bitmap"): the picture decoded to nothing.
constexpr char kMsgNoBitmap[] =
    "\xBA\xF1\xC6\xAE\xB8\xCA\xC0\xCC\x20\xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9";
constexpr char kMsgCannotOpenImage[] = "Cannot open file";

// Decodes a picture chosen by its first bytes, whatever the file's name says: 0x89 "PNG" is
// PNG, "XYZ1" is XYZ, anything else is read as BMP. An empty result throws
// EInvalidGraphic(kMsgNoBitmap).
TVantorBitmap LoadImageMemory(std::span<const uint8_t> bytes);
// The same for a file; a file that cannot be read throws kMsgCannotOpenImage with its name.
TVantorBitmap LoadImageFile(const std::filesystem::path& path);
