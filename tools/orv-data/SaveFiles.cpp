#include "SaveFiles.h"

#include "app/GameObjects.h"
#include "data/CatalogJson.h"
#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/DSaveData.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "ui/GameWindows.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

using json = nlohmann::json;

namespace {

constexpr char kKeyId[] = "id";
constexpr char kKeyRecord[] = "record";
constexpr char kKeyList[] = "list";
constexpr char kKeyHex[] = "hex";

// The run-time objects of a game without a game: an empty database, no map, no pictures. Only
// their chunk tables are used.
class TSaveWorld {
public:
    TSaveWorld()
        : FDraw(FPlatform), FAssets(std::string(), std::nullopt), FInput(FDraw),
          FSystem(FDataBase, FAssets, FDraw, FAudio), FWindows{FSystem.SystemGraphic(), FInput,
                                                               FDraw.Board(), FSystem.WindowHost()},
          FObjects(FDraw, FDataBase, FMapTree, FMapFile, FAssets, FSystem, FInput, FWindows, FHooks,
                   false) {
        // Stored events need the map they stand on: the map's table leaves them as they are.
        FObjects.Map().SetEvents(nullptr);
    }

    // The section's object: a record or a list; both nullptr for a section kept as bytes.
    void Find(int32_t id, TCatalogBaseItem*& record, TCatalog*& list) {
        const TSaveSection section = SaveSectionObject(FObjects.SaveObjects(), FHeader, id);
        record = section.Record;
        list = section.List;
    }

    // The party stores the revision counters of the game's files when it is written; here the
    // ones it was read with are the game's.
    void TakePartyCounters() {
        FMapFile.SaveCount = FObjects.Party().MapSaveCount();
        FDataBase.System().SaveCount = FObjects.Party().DatabaseSaveCount();
    }

    std::vector<uint8_t> Save(int32_t id, const TCatalogBaseItem* record, const TCatalog* list) {
        if (id == kSaveSectionParty) {
            TakePartyCounters();
        }
        TCatalogWriter writer;
        if (record) {
            record->SaveToStream(writer);
        } else if (list) {
            list->SaveToStream(writer);
        }
        return writer.TakeBytes();
    }

private:
    THeadlessPlatform FPlatform;
    TVantorDraw FDraw;
    TQorDataBase FDataBase;
    TQorMapTree FMapTree;
    TQorMap FMapFile;
    TAssetLookup FAssets;
    THarmonyAudio FAudio;
    TMultiInput FInput;
    TQorgSystem FSystem;
    TWindowContext FWindows;
    TQorgHooks FHooks;
    TGameObjects FObjects;
    TQorgSaveHeader FHeader;
};

// The section by its fields, or nothing when they would not give its bytes back.
json DumpSection(TSaveWorld& world, int32_t id, std::span<const uint8_t> payload,
                 const std::string& fileName) {
    TCatalogBaseItem* record;
    TCatalog* list;
    world.Find(id, record, list);
    if (!record && !list) {
        return nullptr;
    }
    try {
        TCatalogReader reader(payload, fileName, true);
        json fields;
        if (record) {
            if (id == kSaveSectionParty) {
                // Checked against its canonical bytes the party would store the tool's counters:
                // first its own are taken.
                TCatalogReader plain(payload, fileName);
                record->LoadFromStream(plain);
                world.TakePartyCounters();
            }
            record->LoadFromStream(reader);
            fields = RecordToJson(*record);
        } else {
            list->LoadFromStream(reader);
            fields = CatalogToJson(*list);
        }
        if (!reader.AtEnd() || !std::ranges::equal(world.Save(id, record, list), payload)) {
            return nullptr;
        }
        return fields;
    } catch (const std::exception&) {
        // An after-load step that needs a file of the game: the bytes stand for the section.
        return nullptr;
    }
}

} // namespace

void CheckSaveFile(std::span<const uint8_t> bytes, const std::string& fileName) {
    TCatalogReader reader(bytes, fileName);
    if (reader.ReadCountedString() != kSaveDataSignature) {
        throw std::runtime_error(kMsgInvalidSignature);
    }
    while (!reader.AtEnd()) {
        reader.ReadCompressedInteger();
        reader.ReadBytes(static_cast<uint32_t>(reader.ReadCompressedInteger()));
    }
}

json DumpSaveSections(std::span<const uint8_t> bytes, const std::string& fileName) {
    CheckSaveFile(bytes, fileName);
    TSaveWorld world;
    TCatalogReader reader(bytes, fileName);
    reader.ReadCountedString();
    json sections = json::array();
    while (!reader.AtEnd()) {
        const int32_t id = reader.ReadCompressedInteger();
        const auto payload =
            reader.ReadBytes(static_cast<uint32_t>(reader.ReadCompressedInteger()));
        json entry{{kKeyId, id}};
        TCatalogBaseItem* record;
        TCatalog* list;
        world.Find(id, record, list);
        if (json fields = DumpSection(world, id, payload, fileName); !fields.is_null()) {
            entry[record ? kKeyRecord : kKeyList] = std::move(fields);
        } else {
            entry[kKeyHex] = BytesToHex(payload);
        }
        sections.push_back(std::move(entry));
    }
    return sections;
}

std::vector<uint8_t> BuildSaveFile(const json& sections) {
    if (!sections.is_array()) {
        throw std::runtime_error("JSON save: \"sections\" is not an array");
    }
    TSaveWorld world;
    TCatalogWriter writer;
    writer.WriteCountedString(kSaveDataSignature);
    for (const json& entry : sections) {
        if (!entry.is_object() || !entry.contains(kKeyId)) {
            throw std::runtime_error("JSON save: a section without \"id\"");
        }
        const int32_t id = Int32FromJson(entry[kKeyId], "save section", kKeyId);
        std::vector<uint8_t> payload;
        TCatalogBaseItem* record;
        TCatalog* list;
        world.Find(id, record, list);
        if (const auto hex = entry.find(kKeyHex); hex != entry.end()) {
            if (!hex->is_string()) {
                throw std::runtime_error("JSON save: \"hex\" is not a string");
            }
            payload = HexToBytes(hex->get<std::string>());
        } else if (record && entry.contains(kKeyRecord)) {
            RecordFromJson(*record, entry[kKeyRecord]);
            payload = world.Save(id, record, nullptr);
        } else if (list && entry.contains(kKeyList)) {
            CatalogFromJson(*list, entry[kKeyList]);
            payload = world.Save(id, nullptr, list);
        } else {
            throw std::runtime_error("JSON save: section " + std::to_string(id) +
                                     " has neither its fields nor \"hex\"");
        }
        writer.WriteCompressedInteger(id);
        writer.WriteCompressedInteger(static_cast<int32_t>(payload.size()));
        writer.WriteBytes(payload);
    }
    return writer.TakeBytes();
}
