#pragma once

#include "data/Catalog.h"
#include "data/LD_Event.h"

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A whole data file; a file that cannot be opened or written throws an error naming it.
std::vector<uint8_t> ReadDataFileBytes(const std::string& fileName);
void WriteDataFileBytes(const std::string& fileName, std::span<const uint8_t> bytes);

// A data unit stored as a file of its own: a signature string, then one record.
class TQorBaseMapUnit : public TCatalogItem {
public:
    explicit TQorBaseMapUnit(int32_t id = 0) : TCatalogItem(id) {}

    // Clears, then reads the signature and the record; a failed load leaves the unit cleared.
    virtual void LoadFromFile(const std::string& fileName);
    virtual void SaveToFile(const std::string& fileName);

    // The same on bytes in memory; errorText names them in read errors.
    void LoadFromBytes(std::span<const uint8_t> bytes, const std::string& errorText);
    std::vector<uint8_t> SaveToBytes() const;

protected:
    virtual std::string_view Signature() const = 0;
};

class TQorMapTree;

// What the random map generator reads of its map besides the mode and the tiles.
// Kind index (0..161) of a lower-layer tile number: water 0..2, animated 3..5, autotiles 6..17,
// lower chips from 18; -1 for a negative number. Larger numbers give indices past 161.
int TileKindOf(int tileNumber);

struct TMapGeneratorSettings {
    int32_t MapId = 0;       // vehicles that start on this map keep their cells
    int32_t Generator30 = 0; // above 0: passages widened, the maze denser
    int32_t Generator31 = 4; // room width setting (rooms mode)
    int32_t Generator32 = 2; // room height setting (rooms mode)
    // 0 no floor on the outer ring, 1 two wall rows (and the open area one row lower),
    // 2 and 3 the floor variants (the caller passes T3 for a variant that is off),
    // 4 and 5 decorations 2 and 3.
    std::array<bool, 6> Flags{};
};

// The generator's modes (GeneratorMode); any other value cuts no passages.
inline constexpr int kGenerateTunnels = 0;
inline constexpr int kGenerateRooms = 1;
inline constexpr int kGenerateMaze = 2;
inline constexpr int kGenerateOpen = 3;

// The generator keeps the stored tiles of a layer it cannot work on: its random points need
// 3 x 4 cells, and its working grids are bounded so a file claiming a huge generated map costs
// nothing.
inline constexpr int kGeneratorMinWidth = 3;
inline constexpr int kGeneratorMinHeight = 4;
inline constexpr int64_t kGeneratorMaxCells = int64_t{2048} * 2048;

// One tile layer. Width x Height 16-bit tile ids, row by row from the top left. Cells that no
// loaded data covers hold DefaultTile; such a layer stores no array until a tile is set, so a
// file that claims a huge size without its tiles costs nothing.
class TQorMapLayer {
public:
    static constexpr int kAutoTileKinds = 18; // water, animated and autotile kinds 0..17

    explicit TQorMapLayer(uint16_t defaultTile) : FDefaultTile(defaultTile) { Reset(); }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    uint16_t DefaultTile() const { return FDefaultTile; }

    // Wraps x on LoopX and y on LoopY; -1 for a cell still outside.
    int TileAt(int x, int y) const;
    // Cells outside the layer are ignored.
    void SetTile(int x, int y, int tileId);
    // A W x H layer of DefaultTile with the overlapping part of the old tiles.
    void Resize(int width, int height);
    // 20 x 15 cells of DefaultTile.
    void Reset();

    // Width x Height entries, or none while every cell holds DefaultTile.
    std::span<const uint16_t> StoredTiles() const { return FTiles; }
    // Takes the tiles of a W x H layer; other counts leave every cell DefaultTile.
    void Assign(int width, int height, std::vector<uint16_t> tiles);

    // The auto-tiling pen. Writes the kind of tile (a tile number) into (x, y) with the
    // autotile or water pattern its neighbours ask for: a neighbour of another kind sets an
    // edge bit, unless it continues this kind (LinkedAutoTiles) or both are water or animated
    // tiles. Bits outside mask keep the cell's present pattern. Wraps on looping axes; a cell
    // still outside is left alone.
    void AutoTileCell(int x, int y, int tile, int mask);
    // AutoTileCell of PenTile at (x, y) with every bit, then the edges of the eight neighbours
    // that face it.
    void PaintTile(int x, int y);

    // Replaces the whole layer with a random layout (Random, so a seed repeats it). tiles are
    // T0..T17: the lower layer (isUpper false) uses T0 fill, T1 and T2 walls, T3 floor, T4 and
    // T5 floor variants; the upper layer uses the decorations T6..T17 (open mode only). The
    // cells of the events, of start (none when startX < 0) and of the vehicles that start on
    // settings.MapId always become floor and are joined to the passages, those on the map's
    // edge through the cell next to them. A layer smaller than kGeneratorMinWidth x
    // kGeneratorMinHeight or larger than kGeneratorMaxCells is kept.
    void Generate(bool isUpper, int mode, int startX, int startY, const TQorEvent& events,
                  const TQorMapTree& mapTree, const std::array<uint16_t, 18>& tiles,
                  const TMapGeneratorSettings& settings);

    bool LoopX = false;
    bool LoopY = false;
    uint16_t PenTile = 0; // what PaintTile writes
    // Per kind 0..17, the autotile kind (6..17) that continues it, or -1 (the chipset's).
    std::array<int, kAutoTileKinds> LinkedAutoTiles = MakeNoLinks();

private:
    static constexpr std::array<int, kAutoTileKinds> MakeNoLinks() {
        std::array<int, kAutoTileKinds> links{};
        links.fill(-1);
        return links;
    }
    size_t CellCount() const { return static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight); }
    // Brings (x, y) into the layer on looping axes; false for a cell still outside.
    bool Wrap(int& x, int& y) const;
    // The tiles around (x, y) in the pen's neighbour order, -1 for cells outside.
    std::array<int, 8> NeighbourTiles(int x, int y) const;

    int FWidth = 0;
    int FHeight = 0;
    uint16_t FDefaultTile;
    std::vector<uint16_t> FTiles;
};

class TQorMap;

// Chunks 71 and 72: a layer's tiles, accepted only when the chunk holds exactly the map's
// Width x Height cells (both sizes come earlier in the record).
class TQorMapLayerChunk : public TCatalogCustomChunk {
public:
    void Bind(TQorMap& map, TQorMapLayer& layer) {
        FMap = &map;
        FLayer = &layer;
    }

    void Read(TCatalogReader& reader, size_t length) override;
    void Write(TCatalogWriter& writer) const override;
    bool IsDefault() const override { return false; } // always written
    void Clear() override;
    nlohmann::json ToJson() const override;
    void FromJson(const nlohmann::json& json) override;

private:
    TQorMap* FMap = nullptr;
    TQorMapLayer* FLayer = nullptr;
};

inline constexpr char kMapUnitSignature[] = "QorMapUnit";

// One map file (Map0001.lmu ...): size, chipset, the two tile layers, panorama, the random
// map generator's settings and the events. Id is the map id.
class TQorMap : public TQorBaseMapUnit {
public:
    explicit TQorMap(int32_t id = 0) : TQorBaseMapUnit(id) { Clear(); }

    // "Map%.4d.lmu" of the id.
    static std::string MapFileName(int32_t id);
    // Loads MapFileName(id) from the game folder (ends with '/'), then takes the id.
    void LoadMap(int32_t id, const std::string& gameFolder);
    // Adds 1 to SaveCount before writing.
    void SaveToFile(const std::string& fileName) override;

    void Describe(TCatalogDescriber& d) override;
    // Layers take Width x Height and the loop flags of ScrollType.
    void AfterLoad() override;

    // Width, Height and both layers.
    void Resize(int width, int height);
    // The distinct character sets that the pages of the events name, in order of appearance.
    std::vector<std::string> CharSetNames() const;

    int32_t ChipSetId = 1;
    int32_t Width = 20;
    int32_t Height = 15;
    uint8_t ScrollType = 0; // 0 none, 1 loops vertically, 2 horizontally, 3 both
    bool PanoramaEnabled = false;
    std::string PanoramaName;
    bool PanoramaHScroll = false;
    bool PanoramaVScroll = false;
    bool PanoramaHAuto = false;
    int32_t PanoramaHSpeed = 0;
    bool PanoramaVAuto = false;
    int32_t PanoramaVSpeed = 0;
    bool GeneratorEnabled = false;
    int32_t GeneratorMode = 0;
    bool Generator2A = false;
    int32_t Generator2B = 0;
    int32_t Generator2C = 0;
    int32_t Generator2D = 0;
    int32_t Generator2E = 0;
    int32_t Generator2F = 0;
    int32_t Generator30 = 0;
    int32_t Generator31 = 4;
    int32_t Generator32 = 2; // 2 when absent; the writer leaves out 1
    std::array<bool, 6> GeneratorFlags{true, true, true, true, true, true};
    std::array<int16_t, 18> GeneratorCells1{};
    std::array<int16_t, 18> GeneratorCells2{};
    std::array<int16_t, 18> GeneratorTiles{};
    TQorMapLayer LowerLayer{0};
    TQorMapLayer UpperLayer{10000};
    TQorEvent Events;
    int32_t SaveCount = 0; // revision counter of the file

protected:
    std::string_view Signature() const override { return kMapUnitSignature; }

private:
    TQorMapLayerChunk FLowerChunk;
    TQorMapLayerChunk FUpperChunk;
};
