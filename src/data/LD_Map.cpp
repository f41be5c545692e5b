#include "data/LD_Map.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using json = nlohmann::json;

constexpr int kResetWidth = 20;
constexpr int kResetHeight = 15;

} // namespace

std::vector<uint8_t> ReadDataFileBytes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in) {
        throw std::runtime_error("Cannot open file \"" + fileName + "\"");
    }
    const std::streamoff size = in.tellg();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    in.seekg(0);
    if (size < 0 || !in.read(reinterpret_cast<char*>(bytes.data()),
                             static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("Cannot read file \"" + fileName + "\"");
    }
    return bytes;
}

void WriteDataFileBytes(const std::string& fileName, std::span<const uint8_t> bytes) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("Cannot create file \"" + fileName + "\"");
    }
}

// ---- TQorBaseMapUnit

void TQorBaseMapUnit::LoadFromFile(const std::string& fileName) {
    Clear();
    const std::vector<uint8_t> bytes = ReadDataFileBytes(fileName);
    LoadFromBytes(bytes, fileName);
}

void TQorBaseMapUnit::SaveToFile(const std::string& fileName) {
    WriteDataFileBytes(fileName, SaveToBytes());
}

void TQorBaseMapUnit::LoadFromBytes(std::span<const uint8_t> bytes, const std::string& errorText) {
    Clear();
    try {
        TCatalogReader reader(bytes, errorText);
        if (reader.ReadCountedString() != Signature()) {
            throw std::runtime_error(kMsgInvalidSignature);
        }
        LoadFromStream(reader);
    } catch (...) {
        Clear(); // no half-loaded map survives a failure
        throw;
    }
}

std::vector<uint8_t> TQorBaseMapUnit::SaveToBytes() const {
    TCatalogWriter writer;
    writer.WriteCountedString(Signature());
    SaveToStream(writer);
    return writer.TakeBytes();
}

// ---- TQorMapLayer

int TQorMapLayer::TileAt(int x, int y) const {
    if (LoopX && FWidth > 0) {
        x %= FWidth;
        if (x < 0) {
            x += FWidth;
        }
    }
    if (LoopY && FHeight > 0) {
        y %= FHeight;
        if (y < 0) {
            y += FHeight;
        }
    }
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight) {
        return -1;
    }
    if (FTiles.empty()) {
        return FDefaultTile;
    }
    return FTiles[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(FWidth)];
}

void TQorMapLayer::SetTile(int x, int y, int tileId) {
    if (x < 0 || x >= FWidth || y < 0 || y >= FHeight) {
        return;
    }
    if (FTiles.empty()) {
        FTiles.assign(CellCount(), FDefaultTile);
    }
    FTiles[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(FWidth)] =
        static_cast<uint16_t>(tileId);
}

void TQorMapLayer::Resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (FTiles.empty()) { // all DefaultTile before, and so after
        FWidth = width;
        FHeight = height;
        return;
    }
    std::vector<uint16_t> tiles(static_cast<size_t>(width) * static_cast<size_t>(height),
                                FDefaultTile);
    const int copyWidth = std::min(width, FWidth);
    const int copyHeight = std::min(height, FHeight);
    for (int y = 0; y < copyHeight; ++y) {
        const auto from = FTiles.begin() + static_cast<ptrdiff_t>(y) * FWidth;
        std::copy(from, from + copyWidth, tiles.begin() + static_cast<ptrdiff_t>(y) * width);
    }
    FTiles = std::move(tiles);
    FWidth = width;
    FHeight = height;
}

void TQorMapLayer::Reset() {
    FWidth = kResetWidth;
    FHeight = kResetHeight;
    FTiles.assign(CellCount(), FDefaultTile);
}

void TQorMapLayer::Assign(int width, int height, std::vector<uint16_t> tiles) {
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    if (tiles.size() == CellCount()) {
        FTiles = std::move(tiles);
    } else {
        FTiles.clear();
    }
}

// ---- TQorMapLayerChunk

void TQorMapLayerChunk::Read(TCatalogReader& reader, size_t length) {
    const int32_t width = FMap->Width;
    const int32_t height = FMap->Height;
    if (width < 0 || height < 0) {
        return;
    }
    const uint64_t cells = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (length != cells * 2) {
        return; // skipped: the layer keeps its default tiles
    }
    const auto bytes = reader.ReadBytes(length); // fits the chunk: nothing is allocated on trust
    std::vector<uint16_t> tiles(static_cast<size_t>(cells));
    for (size_t i = 0; i < tiles.size(); ++i) {
        tiles[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    FLayer->Assign(width, height, std::move(tiles));
}

void TQorMapLayerChunk::Write(TCatalogWriter& writer) const {
    for (const uint16_t tile : FLayer->StoredTiles()) {
        writer.WriteByte(static_cast<uint8_t>(tile));
        writer.WriteByte(static_cast<uint8_t>(tile >> 8));
    }
}

void TQorMapLayerChunk::Clear() {
    FLayer->Reset();
}

json TQorMapLayerChunk::ToJson() const {
    const auto tiles = FLayer->StoredTiles();
    return json(std::vector<uint16_t>(tiles.begin(), tiles.end()));
}

void TQorMapLayerChunk::FromJson(const json& j) {
    if (!j.is_array()) {
        throw std::runtime_error("JSON map layer: not an array of tile ids");
    }
    std::vector<uint16_t> tiles;
    tiles.reserve(j.size());
    for (const json& tile : j) {
        if (!tile.is_number_unsigned() || tile.get<uint64_t>() > 0xFFFF) {
            throw std::runtime_error("JSON map layer: a tile id outside 0 .. 65535");
        }
        tiles.push_back(static_cast<uint16_t>(tile.get<uint64_t>()));
    }
    FLayer->Assign(FMap->Width, FMap->Height, std::move(tiles));
}

// ---- TQorMap

std::string TQorMap::MapFileName(int32_t id) {
    char name[32];
    std::snprintf(name, sizeof name, "Map%.4d.lmu", id);
    return name;
}

void TQorMap::LoadMap(int32_t id, const std::string& gameFolder) {
    LoadFromFile(gameFolder + MapFileName(id));
    SetId(id);
}

void TQorMap::SaveToFile(const std::string& fileName) {
    ++SaveCount;
    TQorBaseMapUnit::SaveToFile(fileName);
}

void TQorMap::Describe(TCatalogDescriber& d) {
    FLowerChunk.Bind(*this, LowerLayer);
    FUpperChunk.Bind(*this, UpperLayer);
    d.Integer(1, "ChipSetId", ChipSetId, 1);
    d.Integer(2, "Width", Width, 20);
    d.Integer(3, "Height", Height, 15);
    d.Byte(11, "ScrollType", ScrollType);
    d.Boolean(31, "PanoramaEnabled", PanoramaEnabled, false);
    d.String(32, "PanoramaName", PanoramaName, true);
    d.Boolean(33, "PanoramaHScroll", PanoramaHScroll, false);
    d.Boolean(34, "PanoramaVScroll", PanoramaVScroll, false);
    d.Boolean(35, "PanoramaHAuto", PanoramaHAuto, false);
    d.Integer(36, "PanoramaHSpeed", PanoramaHSpeed, 0);
    d.Boolean(37, "PanoramaVAuto", PanoramaVAuto, false);
    d.Integer(38, "PanoramaVSpeed", PanoramaVSpeed, 0);
    d.Boolean(40, "GeneratorEnabled", GeneratorEnabled, false);
    d.Integer(41, "GeneratorMode", GeneratorMode, 0);
    d.Boolean(42, "Generator2A", Generator2A, false);
    d.Integer(43, "Generator2B", Generator2B, 0);
    d.Integer(44, "Generator2C", Generator2C, 0);
    d.Integer(45, "Generator2D", Generator2D, 0);
    d.Integer(46, "Generator2E", Generator2E, 0);
    d.Integer(47, "Generator2F", Generator2F, 0);
    d.Integer(48, "Generator30", Generator30, 0);
    d.Integer(49, "Generator31", Generator31, 4);
    d.Integer(50, "Generator32", Generator32, 1, 2);
    static constexpr const char* kFlagNames[] = {
        "GeneratorFlags[0]", "GeneratorFlags[1]", "GeneratorFlags[2]",
        "GeneratorFlags[3]", "GeneratorFlags[4]", "GeneratorFlags[5]",
    };
    for (size_t k = 0; k < GeneratorFlags.size(); ++k) {
        d.Boolean(51 + static_cast<int>(k), kFlagNames[k], GeneratorFlags[k], true);
    }
    d.Fixed(60, "GeneratorCells1", std::span<int16_t>(GeneratorCells1));
    d.Fixed(61, "GeneratorCells2", std::span<int16_t>(GeneratorCells2));
    d.Fixed(62, "GeneratorTiles", std::span<int16_t>(GeneratorTiles));
    d.Custom(71, "LowerTiles", FLowerChunk);
    d.Custom(72, "UpperTiles", FUpperChunk);
    d.Catalog(81, "Events", Events);
    d.Integer(91, "SaveCount", SaveCount, 0);
}

void TQorMap::AfterLoad() {
    // A layer chunk of the wrong length was skipped; the layer then holds only DefaultTile.
    for (TQorMapLayer* layer : {&LowerLayer, &UpperLayer}) {
        if (layer->Width() != Width || layer->Height() != Height) {
            layer->Assign(Width, Height, {});
        }
        layer->LoopX = ScrollType == 2 || ScrollType == 3;
        layer->LoopY = ScrollType == 1 || ScrollType == 3;
    }
}

void TQorMap::Resize(int width, int height) {
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    LowerLayer.Resize(Width, Height);
    UpperLayer.Resize(Width, Height);
}

std::vector<std::string> TQorMap::CharSetNames() const {
    std::vector<std::string> names;
    for (int e = 0; e < Events.Count(); ++e) {
        const TQorEventPage& pages = Events.ItemAt(e)->Pages;
        for (int p = 0; p < pages.Count(); ++p) {
            const std::string& name = pages.ItemAt(p)->CharSetName;
            if (!name.empty() && std::ranges::find(names, name) == names.end()) {
                names.push_back(name);
            }
        }
    }
    return names;
}
