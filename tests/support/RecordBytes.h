#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <vector>

// Records to and from their bytes, for tests of the chunk tables.
namespace record_bytes {

using TBytes = std::vector<uint8_t>;

inline TBytes Save(const TCatalogBaseItem& record) {
    TCatalogWriter writer;
    record.SaveToStream(writer);
    return writer.TakeBytes();
}

inline void Load(TCatalogBaseItem& record, const TBytes& bytes) {
    TCatalogReader reader(bytes, "test");
    record.LoadFromStream(reader);
}

// A record of one chunk (ids and lengths below 128 take one byte).
inline TBytes OneChunk(int id, const TBytes& payload) {
    TBytes bytes{static_cast<uint8_t>(id), static_cast<uint8_t>(payload.size())};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(0x00);
    return bytes;
}

inline TBytes IntegerPayload(int32_t value) {
    TCatalogWriter writer;
    writer.WriteCompressedInteger(value);
    return writer.TakeBytes();
}

} // namespace record_bytes
