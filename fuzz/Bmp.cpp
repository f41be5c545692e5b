// Feeds raw bytes to the BMP reader and, for 8-bit results, hands them to a sheet.
#include "gfx/VantorBitmap.h"
#include "gfx/VantorSheet.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const TVantorBitmap bitmap = DecodeBmp({data, size});
        // The pixel buffer must hold every row the header promises.
        if (!bitmap.Empty() && bitmap.Pixels.size() != bitmap.RowBytes() * bitmap.Height) {
            __builtin_trap();
        }
        TVantorSheet sheet;
        sheet.SetAutoSize(true);
        sheet.LoadFromBitmap(bitmap);
    } catch (const std::exception&) {
        // A refused picture is a correct outcome.
    }
    return 0;
}
