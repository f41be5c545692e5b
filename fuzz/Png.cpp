// Feeds raw bytes to the PNG decoder and hands the result to a sheet, as a game picture would be.
#include "gfx/VantorPng.h"
#include "gfx/VantorSheet.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TVantorPng png;
        png.LoadFromMemory({data, size});
        TVantorSheet sheet;
        sheet.SetAutoSize(true);
        sheet.LoadFromBitmap(png);
    } catch (const std::exception&) {
        // A refused picture is a correct outcome.
    }
    return 0;
}
