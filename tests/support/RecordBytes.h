#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <utility>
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

// A record of the given chunks (id, payload) and its 00; ids and lengths below 128 take one
// byte each.
inline TBytes Record(const std::vector<std::pair<int, TBytes>>& chunks) {
    TBytes bytes;
    for (const auto& [id, payload] : chunks) {
        bytes.push_back(static_cast<uint8_t>(id));
        bytes.push_back(static_cast<uint8_t>(payload.size()));
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    }
    bytes.push_back(0x00);
    return bytes;
}

// A record of one chunk.
inline TBytes OneChunk(int id, const TBytes& payload) {
    return Record({{id, payload}});
}

inline TBytes IntegerPayload(int32_t value) {
    TCatalogWriter writer;
    writer.WriteCompressedInteger(value);
    return writer.TakeBytes();
}

} // namespace record_bytes
