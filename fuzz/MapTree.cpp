// The map tree file from raw bytes. A read error is a correct outcome. Whatever loads must write
// and read back; a field whose writer default differs from its absent value (TroopId 0 reads
// back as 1) may change once, after which the bytes must be stable. JSON keeps the exact bytes.
// Lookups along hostile parent chains must end.
#include "data/CatalogJson.h"
#include "data/LD_MapTree.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

std::vector<uint8_t> Write(const TQorMapTree& tree) {
    TCatalogWriter writer;
    tree.WriteFile(writer);
    return writer.TakeBytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TQorMapTree tree;
    try {
        TCatalogReader reader({data, size}, "fuzz");
        tree.ReadFile(reader);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const std::vector<uint8_t> bytes = Write(tree);
    TQorMapTree again;
    TCatalogReader reader(bytes, "again");
    again.ReadFile(reader);
    const std::vector<uint8_t> settled = Write(again);
    TCatalogReader settledReader(settled, "settled");
    again.ReadFile(settledReader);
    if (Write(again) != settled) {
        __builtin_trap();
    }
    TQorMapTree fromJson;
    CatalogFromJson(fromJson, CatalogToJson(tree));
    RecordFromJson(fromJson.StartPosition, RecordToJson(tree.StartPosition));
    fromJson.TreeOrder = tree.TreeOrder;
    fromJson.ActiveMapId = tree.ActiveMapId;
    if (Write(fromJson) != bytes) {
        __builtin_trap();
    }
    // A missing entry is an error; a loop is not.
    for (int index = 0; index < tree.Count(); ++index) {
        const int32_t id = tree.ItemAt(index)->Id();
        try {
            tree.InheritedMusic(id);
            tree.InheritedPermission(id, TMapPermission::Save);
            tree.InheritedBackdrop(id);
        } catch (const std::runtime_error&) {
        }
        tree.EncounterTroops(id, 0, 0);
    }
    return 0;
}
