/*
 * Converts the player's data files to JSON and back, for four kinds: database, map tree, map and
 * save. A binary file is recognised by its leading signature, a JSON document by its "kind".
 * Dumping loads the bytes, turns them into fields, then rebuilds a file from those fields and
 * compares it with the input; if they differ, the whole file is kept as hex next to the fields.
 * Building goes from the fields, or returns the kept bytes once the fields are shown to match
 * them. Building may call dumping, but dumping only calls the field builder, so the two do not
 * recurse.
 */
#include "DataFiles.h"

#include "SaveFiles.h"
#include "data/CatalogJson.h"
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "game/DSaveHeader.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

using json = nlohmann::json;

namespace {

constexpr char kKeyKind[] = "kind";
// The whole file, when the fields alone would not rebuild it byte for byte.
constexpr char kKeyFile[] = "__file";
// Bytes after a map's record: the player ignores them, a rebuild keeps them.
constexpr char kKeyTail[] = "__tail";

// A new kind needs a branch in both recognisers, in BuildFields, in CheckLoads and in
// DumpDataFile.
enum class TFileKind { fkDataBase, fkMapTree, fkMap, fkSave };

// Reads only the counted string at the start. A runtime error while reading it, as with a file too
// short to hold one, is reported as a missing signature.
TFileKind KindOfSignature(std::span<const uint8_t> bytes, const std::string& fileName) {
    std::string signature;
    try {
        TCatalogReader reader(bytes, fileName);
        signature = reader.ReadCountedString();
    } catch (const std::runtime_error&) {
        throw std::runtime_error(fileName + ": not a data file (no signature)");
    }
    if (signature == kDataBaseSignature) {
        return TFileKind::fkDataBase;
    }
    if (signature == kMapTreeSignature) {
        return TFileKind::fkMapTree;
    }
    if (signature == kMapUnitSignature) {
        return TFileKind::fkMap;
    }
    if (signature == kSaveDataSignature) {
        return TFileKind::fkSave;
    }
    throw std::runtime_error(fileName + ": unknown data file kind (signature " +
                             TextToJson(signature).dump() + ")");
}

TFileKind KindOfJson(const json& j) {
    // The order of the tests matters: the key may only be looked up in a const JSON object once it
    // is known to be there.
    if (!j.is_object() || !j.contains(kKeyKind) || !j[kKeyKind].is_string()) {
        throw std::runtime_error("JSON: no \"kind\"");
    }
    const std::string kind = j[kKeyKind].get<std::string>();
    if (kind == "database") {
        return TFileKind::fkDataBase;
    }
    if (kind == "maptree") {
        return TFileKind::fkMapTree;
    }
    if (kind == "map") {
        return TFileKind::fkMap;
    }
    if (kind == "save") {
        return TFileKind::fkSave;
    }
    throw std::runtime_error("JSON: unknown kind \"" + kind + "\"");
}

json DumpMap(std::span<const uint8_t> bytes, const std::string& fileName) {
    TQorMap map;
    TCatalogReader reader(bytes, fileName, true);
    // Steps over the signature, which KindOfSignature has already matched; the map's record starts
    // right after it.
    reader.ReadCountedString();
    map.LoadFromStream(reader);
    json out{{kKeyKind, "map"}, {"map", RecordToJson(map)}};
    // The tail key appears only when bytes are left over, so an ordinary map has none.
    if (!reader.AtEnd()) {
        out[kKeyTail] = BytesToHex(reader.ReadBytes(reader.Remaining()));
    }
    return out;
}

json DumpMapTree(std::span<const uint8_t> bytes, const std::string& fileName) {
    TQorMapTree tree;
    TCatalogReader reader(bytes, fileName, true);
    // ReadFile gets the reader at the very first byte, so unlike in DumpMap no signature is read
    // beforehand.
    tree.ReadFile(reader);
    return {{kKeyKind, "maptree"},
            {"entries", CatalogToJson(tree)},
            {"order", tree.TreeOrder},
            {"activeMapId", tree.ActiveMapId},
            {"startPosition", RecordToJson(tree.StartPosition)}};
}

// Works from the fields alone and ignores "__file". Database and save return their bytes directly;
// map tree and map fill the writer, which is emptied at the end.
std::vector<uint8_t> BuildFields(const json& j) {
    TCatalogWriter writer;
    switch (KindOfJson(j)) {
    case TFileKind::fkDataBase: {
        TQorDataBase base;
        base.FromJson(j);
        return base.SaveToBytes();
    }
    case TFileKind::fkMapTree: {
        TQorMapTree tree;
        // All four keys that DumpMapTree writes are required, and checked up front because
        // indexing a const JSON object with a missing key is undefined.
        for (const char* key : {"entries", "order", "activeMapId", "startPosition"}) {
            if (!j.contains(key)) {
                throw std::runtime_error(std::string("JSON map tree: no \"") + key + "\"");
            }
        }
        CatalogFromJson(tree, j["entries"]);
        tree.TreeOrder = j["order"].get<std::vector<int32_t>>();
        tree.ActiveMapId = j["activeMapId"].get<int32_t>();
        RecordFromJson(tree.StartPosition, j["startPosition"]);
        tree.WriteFile(writer);
        break;
    }
    case TFileKind::fkMap: {
        if (!j.contains("map")) {
            throw std::runtime_error("JSON map: no \"map\"");
        }
        TQorMap map;
        RecordFromJson(map, j["map"]);
        // The signature that DumpMap stepped over has to be put back before the record.
        writer.WriteCountedString(kMapUnitSignature);
        map.SaveToStream(writer); // a rebuild: the revision counter stays as it is
        // The tail is optional and goes last, where DumpMap found it.
        if (const auto tail = j.find(kKeyTail); tail != j.end()) {
            if (!tail->is_string()) {
                throw std::runtime_error("JSON map: \"__tail\" is not a hex string");
            }
            writer.WriteBytes(HexToBytes(tail->get<std::string>()));
        }
        break;
    }
    case TFileKind::fkSave:
        if (!j.contains("sections")) {
            throw std::runtime_error("JSON save: no \"sections\"");
        }
        return BuildSaveFile(j["sections"]);
    }
    return writer.TakeBytes();
}

// The player's own load of the bytes, so that kept bytes are ones it accepts.
void CheckLoads(std::span<const uint8_t> bytes, TFileKind kind, const std::string& name) {
    // The loaded objects are thrown away; what counts is whether loading throws.
    switch (kind) {
    case TFileKind::fkDataBase: {
        TQorDataBase base;
        base.LoadFromBytes(bytes, name);
        break;
    }
    case TFileKind::fkMapTree: {
        TQorMapTree tree;
        TCatalogReader reader(bytes, name);
        tree.ReadFile(reader);
        break;
    }
    case TFileKind::fkMap: {
        TQorMap map;
        map.LoadFromBytes(bytes, name);
        break;
    }
    case TFileKind::fkSave:
        CheckSaveFile(bytes, name);
        break;
    }
}

} // namespace

json DumpDataFile(std::span<const uint8_t> bytes, const std::string& fileName) {
    // Throws for an unknown signature, so everything below deals with one of the four kinds.
    const TFileKind kind = KindOfSignature(bytes, fileName);
    // The player's reading first: what it refuses is refused here, with its message.
    CheckLoads(bytes, kind, fileName);
    json out;
    switch (kind) {
    case TFileKind::fkDataBase: {
        TQorDataBase base;
        base.LoadFromBytes(bytes, fileName, true);
        out = base.ToJson();
        break;
    }
    case TFileKind::fkMapTree:
        out = DumpMapTree(bytes, fileName);
        break;
    case TFileKind::fkMap:
        out = DumpMap(bytes, fileName);
        break;
    case TFileKind::fkSave:
        out = {{kKeyKind, "save"}, {"sections", DumpSaveSections(bytes, fileName)}};
        break;
    }
    // Whatever the fields cannot say (bytes after the record, unusual encodings of the file's
    // own blocks) is kept by keeping the file.
    bool rebuilds = false;
    try {
        // A difference in length counts as well as a difference in any byte.
        rebuilds = std::ranges::equal(BuildFields(out), bytes);
    } catch (const std::runtime_error&) {
        // Fields the builder refuses: the kept file is the only way back.
    }
    // The fields stay in the document beside the hex, so it can still be read; BuildDataFile
    // refuses edits to them while the hex is there.
    if (!rebuilds) {
        out[kKeyFile] = BytesToHex(bytes);
    }
    return out;
}

std::vector<uint8_t> BuildDataFile(const json& j) {
    const TFileKind kind = KindOfJson(j);
    if (const auto file = j.find(kKeyFile); file != j.end()) {
        if (!file->is_string()) {
            throw std::runtime_error("JSON: \"__file\" is not a hex string");
        }
        std::vector<uint8_t> bytes = HexToBytes(file->get<std::string>());
        // The kept bytes must load as the kind the JSON declares. The key stands in for the file
        // name in error messages.
        CheckLoads(bytes, kind, kKeyFile);
        // The kept file stands for the fields only while they are the ones it holds: an edit
        // must never be lost to it.
        json given = j;
        // The key is removed from both sides so that only the fields are compared; the fresh dump
        // normally has one too, since these bytes did not rebuild.
        given.erase(kKeyFile);
        json held = DumpDataFile(bytes, kKeyFile);
        held.erase(kKeyFile);
        // If activeMapId was changed from 3 to 4, the dump of the kept bytes still says 3, and the
        // build stops with the name of the differing field.
        if (given != held) {
            throw std::runtime_error("JSON field \"" + JsonFirstDifference(given, held) +
                                     "\": edited, but the file is kept as its bytes "
                                     "(\"__file\"), which would override the edit; remove "
                                     "\"__file\" to build the file from its fields");
        }
        return bytes;
    }
    return BuildFields(j);
}
