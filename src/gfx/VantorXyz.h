#pragma once

#include "gfx/VantorBitmap.h"

#include <cstdint>
#include <span>

constexpr char kMsgInvalidXyz[] = "Invalid XYZ Image";

// The engine's own picture format: "XYZ1", width and height (16-bit little-endian), then one
// zlib stream of a 256-entry RGB palette followed by width x height palette indices, top row
// first. Decodes to an 8-bit bitmap.
class TVantorXyz : public TVantorBitmap {
public:
    // Decodes bytes from their start, replacing this picture. A stream that ends early leaves
    // the rest of the pixels 0. Throws EInvalidGraphic(kMsgInvalidXyz) or kMsgZlibError, also for
    // a stream holding more than the declared size.
    void LoadFromMemory(std::span<const uint8_t> bytes);
};
