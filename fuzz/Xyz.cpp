// Feeds raw bytes to the XYZ decoder and hands the result to a sheet, as a game picture would be.
#include "gfx/VantorSheet.h"
#include "gfx/VantorXyz.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        TVantorXyz xyz;
        xyz.LoadFromMemory({data, size});
        TVantorSheet sheet;
        sheet.SetAutoSize(true);
        sheet.LoadFromBitmap(xyz);
    } catch (const std::exception&) {
        // A refused picture is a correct outcome.
    }
    return 0;
}
