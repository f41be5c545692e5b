// A map unit file from raw bytes. A read error is a correct outcome. Whatever loads must write
// and read back; a field whose writer default differs from its absent value (ActorId 0 reads
// back as 1) may change once, after which the bytes must be stable. JSON keeps the exact bytes.
#include "data/CatalogJson.h"
#include "data/LD_Map.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TQorMap map;
    try {
        map.LoadFromBytes({data, size}, "fuzz");
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::vector<uint8_t> bytes = map.SaveToBytes();
    TQorMap again;
    again.LoadFromBytes(bytes, "again");
    const std::vector<uint8_t> settled = again.SaveToBytes();
    again.LoadFromBytes(settled, "settled");
    if (again.SaveToBytes() != settled) {
        __builtin_trap();
    }
    TQorMap fromJson;
    RecordFromJson(fromJson, RecordToJson(map));
    if (fromJson.SaveToBytes() != bytes) {
        __builtin_trap();
    }
    return 0;
}
