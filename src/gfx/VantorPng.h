#pragma once

#include "gfx/VantorBitmap.h"

#include <cstdint>
#include <span>

constexpr char kMsgInvalidPng[] = "Invalid PNG Image";
constexpr char kMsgUnsupportedPng[] = "Unsupported PNG Image";

// The PNG subset games use: 8-bit RGB (decoded to 24 bits, blue first) or 8-bit palette
// (decoded to 8 bits with 256 entries, those the PLTE chunk lacks black), not interlaced. Only
// IHDR, PLTE, IDAT and IEND are read; CRCs are not tested.
class TVantorPng : public TVantorBitmap {
public:
    // Decodes bytes from their start, replacing this picture. Throws kMsgInvalidPng,
    // kMsgUnsupportedPng (EInvalidGraphic for a palette image of another depth) or kMsgZlibError.
    void LoadFromMemory(std::span<const uint8_t> bytes);
};
