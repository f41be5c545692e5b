// Feeds raw bytes to the database loader. Beyond not crashing: what the tool reads (keepRaw)
// must be written back exactly as it was read, also through JSON, and what the player reads
// must read back as what it wrote.
#include "data/DataBaseObj.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    {
        TQorDataBase base;
        try {
            base.LoadFromBytes(bytes, "fuzz", true);
        } catch (const std::exception&) {
            return 0;
        }
        const std::vector<uint8_t> again = base.SaveToBytes();
        if (!std::ranges::equal(again, bytes)) {
            std::abort();
        }
        TQorDataBase fromJson;
        fromJson.FromJson(base.ToJson());
        if (fromJson.SaveToBytes() != again) {
            std::abort();
        }
    }
    TQorDataBase base;
    base.LoadFromBytes(bytes, "fuzz");
    const std::vector<uint8_t> written = base.SaveToBytes();
    TQorDataBase reread;
    reread.LoadFromBytes(written, "rewritten");
    if (reread.SaveToBytes() != written) {
        std::abort();
    }
    return 0;
}
