// The save slot summary is read from every slot file the title and save scenes list.

#include "game/DSaveHeader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TQorgSaveHeader header;
    ReadHeaderBytes({data, size}, "fuzz", header);
    return 0;
}
