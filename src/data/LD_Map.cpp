/*
 * Reads, writes, edits and generates maps. File bytes enter through LoadFromBytes, which checks
 * the signature and hands the rest to the stream reader; TQorMap::Describe names the fields, and
 * the two tile chunks measure themselves against the map's Width and Height, which therefore have
 * to be known first. AfterLoad then fits the layers to that size and derives their looping. A
 * layer with an empty tile vector stands for one filled with its default tile. The generator plans
 * on a separate floor grid and turns it into tiles through the same auto-tiling that PaintTile
 * uses.
 */
#include "data/LD_Map.h"

#include "base/Helpers.h"
#include "data/LD_MapTree.h"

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
    // Opening at the end makes tellg report the size. An empty file gives an empty vector, while a
    // size of -1 from a failed tellg is turned into an error below.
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
    // Closing flushes the last buffered bytes, so the state is tested only afterwards; a failed
    // open, write or flush all end in the same exception.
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

bool TQorMapLayer::Wrap(int& x, int& y) const {
    // The remainder keeps the sign of the left operand: in a looping layer 20 wide, x = -1 stays
    // -1 and is lifted to 19, while x = 20 becomes 0. The size test avoids a division by zero, and
    // an axis that does not loop is left for the range check at the end.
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
    return x >= 0 && x < FWidth && y >= 0 && y < FHeight;
}

// The result -1 stands for no cell, which TileKind passes on as kind -1 and AutoTileCell takes as
// nothing to do. x and y are local copies, so wrapping them does not reach the caller.
int TQorMapLayer::TileAt(int x, int y) const {
    if (!Wrap(x, y)) {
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
        // The first write turns the implied default layer into real cells, or there would be
        // nothing to index.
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
    // Rows are copied one at a time because the row length changes: from 20 x 15 to 25 x 10, 20
    // cells of 10 rows survive, the five new columns hold the default tile and the lower five rows
    // are dropped.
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
    // A tile list of another length is not cut or padded but dropped, which leaves a layer of
    // default tiles at the new size; AfterLoad passes an empty list to get just that.
    if (tiles.size() == CellCount()) {
        FTiles = std::move(tiles);
    } else {
        FTiles.clear();
    }
}

// ---- the auto-tiling pen

namespace {

constexpr int kLowerChipTile = 5000; // autotile and water patterns exist below it
// Below 5000 a tile number is a block of 50 plus a pattern: 4123 is block 82, pattern 23.
constexpr int kPatterns = 50;
constexpr int kBlankPattern = 49; // stands for pattern 0

// Edge bits: a set bit means the neighbour on that side differs and the tile needs an edge.
constexpr int kUpLeft = 1;
constexpr int kUpRight = 2;
constexpr int kDownRight = 4;
constexpr int kDownLeft = 8;
constexpr int kLeft = 16;
constexpr int kUp = 32;
constexpr int kRight = 64;
constexpr int kDown = 128;
constexpr int kAllBits = 255;

struct TNeighbour {
    int Dx, Dy;
    int Bit;         // the bit this neighbour sets
    int RefreshMask; // the neighbour's own bits that face the centre cell and their corners
};
// In the order PaintTile refreshes them; DeepWaterCorners reads kinds by these indices.
constexpr std::array<TNeighbour, 8> kNeighbours{{
    {-1, -1, kUpLeft, kDownRight},
    {0, -1, kUp, kDown | kDownLeft | kDownRight},
    {1, -1, kUpRight, kDownLeft},
    {-1, 0, kLeft, kRight | kDownRight | kUpRight},
    {1, 0, kRight, kLeft | kDownLeft | kUpLeft},
    {-1, 1, kDownLeft, kUpRight},
    {0, 1, kDown, kUp | kUpLeft | kUpRight},
    {1, 1, kDownRight, kUpLeft},
}};
enum : size_t {
    kAtUpLeft,
    kAtUp,
    kAtUpRight,
    kAtLeft,
    kAtRight,
    kAtDownLeft,
    kAtDown,
    kAtDownRight
};

// The edge bits each autotile and water pattern draws, in the numbering of the composition
// tables; 47..49 draw none.
constexpr std::array<uint8_t, kPatterns> kPatternBits{
    0,  1,  2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15, 25,
    27, 29, 31,  35,  39,  43,  47,  70,  78,  71,  79,  140, 141, 142, 143, 95, 175,
    59, 63, 103, 111, 206, 207, 157, 159, 127, 191, 223, 239, 255, 0,   0,   0,
};

// A side edge runs into both corners beside it.
constexpr int Canonical(int bits) {
    // An upper edge alone, 32, becomes 32 + 1 + 2 = 35. This folds the 256 combinations onto the
    // 47 that have a pattern.
    if (bits & kLeft) {
        bits |= kUpLeft | kDownLeft;
    }
    if (bits & kUp) {
        bits |= kUpLeft | kUpRight;
    }
    if (bits & kRight) {
        bits |= kUpRight | kDownRight;
    }
    if (bits & kDown) {
        bits |= kDownRight | kDownLeft;
    }
    return bits;
}

// Inverts kPatternBits for all 256 edge sets: 32 and 35 both lead to pattern 20. The search ends
// at 46 because patterns 47 to 49 also have no bits and, as later matches overwrite earlier ones,
// would displace pattern 0.
constexpr std::array<uint8_t, 256> MakePatternOfBits() {
    std::array<uint8_t, 256> table{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int p = 0; p < 47; ++p) {
            if (kPatternBits[static_cast<size_t>(p)] == Canonical(bits)) {
                table[static_cast<size_t>(bits)] = static_cast<uint8_t>(p);
            }
        }
    }
    return table;
}
constexpr std::array<uint8_t, 256> kPatternOfBits = MakePatternOfBits();

// An edge set without a match keeps the table's initial 0, whose bits then differ from the wanted
// ones, so a gap shows up here and stops the build.
constexpr bool EveryEdgeSetHasAPattern() {
    for (int bits = 0; bits < 256; ++bits) {
        if (kPatternBits[kPatternOfBits[static_cast<size_t>(bits)]] != Canonical(bits)) {
            return false;
        }
    }
    return true;
}
static_assert(EveryEdgeSetHasAPattern());

// The kind of each block of 50 tile numbers below the lower chips.
constexpr std::array<int8_t, kLowerChipTile / kPatterns> MakeKindOfBlock() {
    // Whole thousands below 3000 share a kind, so 2000 to 2999 are kind 2; above that the kind
    // goes up with each block: 3050 gives 4 and 4100 gives 8.
    std::array<int8_t, kLowerChipTile / kPatterns> kinds{};
    for (int block = 0; block < kLowerChipTile / kPatterns; ++block) {
        const int tile = block * kPatterns;
        kinds[static_cast<size_t>(block)] =
            static_cast<int8_t>(tile < 3000   ? tile / 1000
                                : tile < 4000 ? 3 + (tile - 3000) / 50
                                              : 6 + (tile - 4000) / 50);
    }
    return kinds;
}
constexpr std::array<int8_t, kLowerChipTile / kPatterns> kKindOfBlock = MakeKindOfBlock();

// Branch-free where it can be: neighbours of mixed kinds are the rule.
int TileKind(int tile) {
    // Needed before the division, which rounds towards zero and would put -1 in block 0, a water
    // kind.
    if (tile < 0) {
        return -1;
    }
    // From 5000 on, a tile is its own kind, numbered on from 18: 5000 is 18, 5001 is 19.
    return tile >= kLowerChipTile ? tile - (kLowerChipTile - 18)
                                  : kKindOfBlock[static_cast<size_t>(tile / kPatterns)];
}

// The kind's tile with pattern 0 and no deep-water corners.
int KindBaseTile(int kind) {
    // Goes back from kind to tile number: 4 gives 3050, 8 gives 4100 and 18 gives 5000. The caller
    // has to add pattern and corners again.
    if (kind < 3) {
        return 1000 * kind;
    }
    if (kind < 6) {
        return 3000 + 50 * (kind - 3);
    }
    if (kind < 18) {
        return 4000 + 50 * (kind - 6);
    }
    return kind + (kLowerChipTile - 18);
}

// Which of the four corners of a water cell show deep water: shallow water (kinds 0 and 1)
// where it meets deep water (kind 2) on both sides and at the corner, deep water where it
// meets shallow water or the layer's end.
int DeepWaterCorners(int kind, int bits, const std::array<int, 8>& around) {
    // around holds kinds here, not tile numbers. For deep water the test < 2 takes in kinds 0 and
    // 1 and also the -1 outside the layer.
    const auto side = [&](size_t at) { return kind == 2 ? around[at] < 2 : around[at] == 2; };
    const auto corner = [&](size_t at, int bit) {
        return kind == 2 ? around[at] < 2 : (bits & bit) == 0;
    };
    // Values 1, 2, 4 and 8 for upper left, upper right, lower left and lower right; AutoTileCell
    // multiplies the sum by 50, so 15 adds 750 and stays within the kind's thousand.
    int corners = 0;
    if (corner(kAtUpLeft, kUpLeft) && side(kAtUp) && side(kAtLeft)) {
        corners |= 1;
    }
    if (corner(kAtUpRight, kUpRight) && side(kAtUp) && side(kAtRight)) {
        corners |= 2;
    }
    if (corner(kAtDownLeft, kDownLeft) && side(kAtDown) && side(kAtLeft)) {
        corners |= 4;
    }
    if (corner(kAtDownRight, kDownRight) && side(kAtDown) && side(kAtRight)) {
        corners |= 8;
    }
    return corners;
}

} // namespace

int TileKindOf(int tileNumber) {
    return TileKind(tileNumber);
}

std::array<int, 8> TQorMapLayer::NeighbourTiles(int x, int y) const {
    // Inner cells have eight real neighbours, so they are read straight from three rows without
    // wrapping or range checks. The list must follow the order of kNeighbours, with the centre,
    // row[1], left out.
    if (x > 0 && y > 0 && x + 1 < FWidth && y + 1 < FHeight && !FTiles.empty()) {
        const size_t w = static_cast<size_t>(FWidth);
        const uint16_t* above =
            &FTiles[static_cast<size_t>(x - 1) + static_cast<size_t>(y - 1) * w];
        const uint16_t* row = above + w;
        const uint16_t* below = row + w;
        return {above[0], above[1], above[2], row[0], row[2], below[0], below[1], below[2]};
    }
    std::array<int, 8> tiles{};
    for (size_t i = 0; i < kNeighbours.size(); ++i) {
        tiles[i] = TileAt(x + kNeighbours[i].Dx, y + kNeighbours[i].Dy);
    }
    return tiles;
}

// Recomputes one cell's pattern from the kinds around it. mask picks the edge bits to judge anew;
// the others are carried over from the pattern in tile, which lets PaintTile refresh a neighbour
// without judging its far sides again. Cells outside the layer and tile -1 are ignored, so callers
// need no checks of their own.
void TQorMapLayer::AutoTileCell(int x, int y, int tile, int mask) {
    if (!Wrap(x, y) || tile < 0) {
        return;
    }
    if (tile < kLowerChipTile && tile % kPatterns == kBlankPattern) {
        tile -= kBlankPattern;
    }
    const int kind = TileKind(tile);
    std::array<int, 8> around = NeighbourTiles(x, y);
    int newBits = 0;
    for (size_t i = 0; i < kNeighbours.size(); ++i) {
        const int other = TileKind(around[i]);
        around[i] = other;
        // As unsigned, kind -1 becomes huge, so one comparison rejects both ends. The link is
        // looked up for the neighbour, not for this cell.
        const int otherLink = static_cast<unsigned>(other) < kAutoTileKinds
                                  ? LinkedAutoTiles[static_cast<size_t>(other)]
                                  : -1;
        // Water and animated tiles never draw edges against each other.
        const bool edge =
            (other != -1) & (other != kind) & (otherLink != kind) & !((kind < 6) & (other < 6));
        newBits |= edge ? kNeighbours[i].Bit : 0;
    }
    const int oldBits =
        tile < kLowerChipTile ? kPatternBits[static_cast<size_t>(tile % kPatterns)] : 0;
    // For the cell right of a painted one the mask is 16 + 8 + 1 = 25: those three bits are new,
    // the other five come from its old pattern.
    const int bits = ((newBits & mask) | (oldBits & ~mask)) & kAllBits;
    int result = KindBaseTile(kind);
    if (result < kLowerChipTile) {
        result += kPatternOfBits[static_cast<size_t>(bits)];
    }
    if (kind < 3) {
        // A deep-water cell surrounded by shallow water draws no edges and shows all four corners:
        // 2000 + 0 + 15 * 50 = 2750.
        result += kPatterns * DeepWaterCorners(kind, bits, around);
    }
    if (result != TileAt(x, y)) {
        SetTile(x, y, result);
    }
}

void TQorMapLayer::PaintTile(int x, int y) {
    // The painted cell goes first with all bits, because the neighbours judge themselves by the
    // kind it has afterwards. They then renew only the bits that face it; beyond the layer TileAt
    // gives -1 and nothing happens.
    AutoTileCell(x, y, PenTile, kAllBits);
    for (const TNeighbour& n : kNeighbours) {
        AutoTileCell(x + n.Dx, y + n.Dy, TileAt(x + n.Dx, y + n.Dy), n.RefreshMask);
    }
}

// ---- the random map generator

namespace {

struct TMapCell {
    int X = 0, Y = 0;
};

constexpr int32_t kUnclaimed = 32767;
constexpr int32_t kFirstOwner = 30000;

// A working grid of the generator, one value a cell; reads outside give 0, writes outside are
// dropped.
template <typename T> class TGrid {
public:
    TGrid(int width, int height, T fill)
        : FWidth(width), FHeight(height),
          FCells(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

    bool Inside(int x, int y) const { return x >= 0 && x < FWidth && y >= 0 && y < FHeight; }
    T At(int x, int y) const { return Inside(x, y) ? FCells[Index(x, y)] : T{}; }
    void Set(int x, int y, T value) {
        if (Inside(x, y)) {
            FCells[Index(x, y)] = value;
        }
    }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }

private:
    size_t Index(int x, int y) const {
        return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(FWidth);
    }
    int FWidth, FHeight;
    std::vector<T> FCells;
};

using TFloorGrid = TGrid<uint16_t>; // 0 no floor, else the tile that goes there

// Where the passages meet: the events' cells, random cells, the vehicles that start on this
// map and the start cell, shuffled; each brought one cell in from the map's edge, so that the
// passages run inside an outer ring that may be kept free of floor. Kept are the cells
// themselves, which become floor as well, so that an event, vehicle or party on the edge is
// joined to the passages through the cell next to it.
struct TGeneratorCells {
    std::vector<TMapCell> Points;
    std::vector<TMapCell> Kept;
};

// Points has one slot per event, then (width + height) / 100 + 5 more: a 20 x 15 map with 3 events
// gets 8. The first extra slot is for the start cell and the next three are for vehicles, so at
// least one stays random.
TGeneratorCells GeneratorCells(int width, int height, int startX, int startY,
                               const TQorEvent& events, const TQorMapTree& mapTree, int32_t mapId) {
    const int eventCount = events.Count();
    TGeneratorCells cells;
    std::vector<TMapCell>& points = cells.Points;
    points.resize(static_cast<size_t>(eventCount + (width + height) / 100 + 5));
    // Clamps the cell into the map and records it in Kept, then returns it moved off the edge: in
    // a map 20 wide, x = 19 is kept as 19 but gives a point at 18.
    const auto keep = [&](int x, int y) {
        const TMapCell cell{Clamp(x, 0, width - 1), Clamp(y, 0, height - 1)};
        cells.Kept.push_back(cell);
        TMapCell in = cell;
        in.X = in.X == 0 ? 1 : in.X;
        in.X = in.X == width - 1 ? width - 2 : in.X;
        in.Y = in.Y == 0 ? 1 : in.Y;
        in.Y = in.Y == height - 1 ? height - 2 : in.Y;
        return in;
    };
    for (int i = 0; i < eventCount; ++i) {
        const TQorEventItem& e = *events.ItemAt(i);
        points[static_cast<size_t>(i)] = keep(e.X, e.Y);
    }
    // Random cells stay off the edges: columns 1 to width - 2, rows 2 to height - 2. Vehicles and
    // the start cell overwrite their slots afterwards.
    for (size_t i = static_cast<size_t>(eventCount); i < points.size(); ++i) {
        points[i].X = Random(width - 2) + 1;
        points[i].Y = Random(height - 3) + 2;
    }
    const TQorMapStartPosition& start = mapTree.StartPosition;
    for (int vehicle = 1; vehicle <= 3; ++vehicle) {
        if (start.StartMapId(vehicle) != 0 && start.StartMapId(vehicle) == mapId) {
            points[static_cast<size_t>(eventCount + vehicle)] =
                keep(start.StartX(vehicle), start.StartY(vehicle));
        }
    }
    // A negative startX means that no start cell was given.
    if (startX >= 0) {
        points[static_cast<size_t>(eventCount)] = keep(startX, startY);
    }
    // The passages join points in list order, so shuffling decides their layout; otherwise they
    // would follow the order of the events.
    for (size_t i = 0; i < points.size(); ++i) {
        std::swap(points[i], points[static_cast<size_t>(Random(static_cast<int>(points.size())))]);
    }
    return cells;
}

// An L-shaped corridor of floor; returns where the next corridor starts.
TMapCell Corridor(TFloorGrid& floor, TMapCell from, TMapCell to, uint16_t tile) {
    // Both shapes run along one end's row and the other end's column, so the two ends are joined.
    // From (2, 3) to (6, 8), the first covers row 3 and column 6, the second row 8 and column 2.
    const int x0 = from.X, y0 = from.Y, x1 = to.X, y1 = to.Y;
    TMapCell branch = to;
    const int left = std::min(x0, x1), right = std::max(x0, x1);
    int row = 0, column = 0;
    if (x0 == x1 || y0 == y1 || Random(2) == 0) {
        // Along the row of the left end, from left to right; any of its cells may become the
        // next start, so corridors branch.
        row = x0 >= x1 ? y1 : y0;
        column = x0 >= x1 ? x0 : x1;
        for (int x = left; x <= right; ++x) {
            floor.Set(x, row, tile);
            // With several hits the last one wins; without any, the next corridor starts at the
            // end point.
            if (Random(16) == 15) {
                branch = {x, row};
            }
        }
    } else {
        row = x0 > x1 ? y0 : y1;
        column = x0 > x1 ? x1 : x0;
        for (int x = right; x >= left; --x) {
            floor.Set(x, row, tile);
        }
    }
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y) {
        floor.Set(column, y, tile);
    }
    return branch;
}

void Corridors(TFloorGrid& floor, std::span<const TMapCell> points, uint16_t tile) {
    // Needs at least one point, which GeneratorCells provides by its five extra slots. As the next
    // start lies on the corridor just laid, the passages stay in one piece.
    TMapCell start = points[0];
    for (size_t i = 1; i < points.size(); ++i) {
        start = Corridor(floor, start, points[i], tile);
    }
}

// Carves rooms by ownership: a path that crosses cells of another id spreads into a room, and at
// the end whatever has an owner becomes floor.
class TRooms {
public:
    TRooms(int width, int height, const TMapGeneratorSettings& settings)
        : FOwner(width, height, kUnclaimed), FHalfWidth(settings.Generator31 / 2),
          FHalfHeight(settings.Generator32 / 2) {}

    // Paths from each point to the next, a room wherever a path meets another one, and a room
    // around every point.
    void Cut(TFloorGrid& floor, std::span<const TMapCell> points, uint16_t tile) {
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const int32_t id = kFirstOwner + static_cast<int32_t>(i);
            const TMapCell from = points[i], to = points[i + 1];
            const int stepX = to.X > from.X ? 1 : -1, stepY = to.Y > from.Y ? 1 : -1;
            // Along the start's row, then along the target's column. Both loops stop short of the
            // target, which gets its floor from the room around it below.
            for (int x = from.X; x != to.X; x += stepX) {
                Claim(x, from.Y, id);
            }
            for (int y = from.Y; y != to.Y; y += stepY) {
                Claim(to.X, y, id);
            }
        }
        for (size_t i = 0; i < points.size(); ++i) {
            Room(points[i].X, points[i].Y, kFirstOwner + static_cast<int32_t>(i));
        }
        for (int y = 0; y < FOwner.Height(); ++y) {
            for (int x = 0; x < FOwner.Width(); ++x) {
                floor.Set(x, y, FOwner.At(x, y) != kUnclaimed ? tile : 0);
            }
        }
    }

private:
    void Claim(int x, int y, int32_t id) {
        // The room takes the path's own id, so the path's next cells inside it no longer count as
        // a meeting and do not open a room each.
        const int32_t owner = FOwner.At(x, y);
        if (owner != kUnclaimed && owner != id) {
            Room(x, y, id);
        }
        FOwner.Set(x, y, id);
    }

    // The four draws in this order: left, top, right, bottom.
    void Room(int x, int y, int32_t id) {
        // A random 0 or 1 is added to the half size on each side: half 2 gives 5 to 7 columns.
        // Separate statements fix the order of the draws, and 64-bit sums keep large settings from
        // overflowing before they are cut to the grid.
        const int64_t left = std::max<int64_t>(0, x - (Random(2) + int64_t{FHalfWidth}));
        const int64_t top = std::max<int64_t>(0, y - (Random(2) + int64_t{FHalfHeight}));
        const int64_t right =
            std::min<int64_t>(x + Random(2) + int64_t{FHalfWidth}, FOwner.Width() - 1);
        const int64_t bottom =
            std::min<int64_t>(y + Random(2) + int64_t{FHalfHeight}, FOwner.Height() - 1);
        for (int64_t j = top; j <= bottom; ++j) {
            for (int64_t i = left; i <= right; ++i) {
                FOwner.Set(static_cast<int>(i), static_cast<int>(j), id);
            }
        }
    }

    TGrid<int32_t> FOwner; // kUnclaimed, or the path or room that claimed the cell
    int32_t FHalfWidth, FHalfHeight;
};

// Lays walks on a coarse lattice, 4 columns by FStepY rows, so that parallel passages stay apart.
class TMaze {
public:
    TMaze(TFloorGrid& floor, const TMapGeneratorSettings& settings, uint16_t tile)
        : FFloor(floor), FTile(tile),
          FStepY(settings.Generator30 < 1 ? (settings.Flags[1] ? 8 : 6)
                                          : (settings.Flags[1] ? 6 : 5)) {}

    // Random walks from all four sides, stopped by the border and by each other, then the
    // corridors between the points.
    void Cut(std::span<const TMapCell> points) {
        const int width = FFloor.Width(), height = FFloor.Height();
        SetBorder(FTile); // stops the walks
        for (int y = 1; y < height - 1; y += FStepY) {
            Walk(1, y, kHeadRight);
            // Last lattice column: for width 20 this is 18 / 4 * 4 + 1 = 17, in line with 1, 5, 9
            // and 13.
            Walk((width - 2) / 4 * 4 + 1, y, kHeadLeft);
        }
        for (int x = 1; x < width - 1; x += kStepX) {
            Walk(x, 1, kHeadDown);
            Walk(x, (height - 2) / 4 * 4 + 1, kHeadUp);
        }
        // The walks may leave separate pieces; the corridors tie the points together, before the
        // border that stopped the walks is taken out again.
        Corridors(FFloor, points, FTile);
        SetBorder(0);
    }

private:
    static constexpr int kHeadUp = 0, kHeadRight = 1, kHeadDown = 2, kHeadLeft = 3;
    static constexpr int kStepX = 4;

    void SetBorder(uint16_t value) {
        const int width = FFloor.Width(), height = FFloor.Height();
        for (int y = 0; y < height; ++y) {
            FFloor.Set(0, y, value);
            FFloor.Set(width - 1, y, value);
        }
        for (int x = 0; x < width; ++x) {
            FFloor.Set(x, 0, value);
            FFloor.Set(x, height - 1, value);
        }
    }

    // Keeps to heading more often than not; never turns straight back.
    void Walk(int x, int y, int heading) {
        int back = (heading + 2) % 4;
        // Each step lays at least four new cells, so a walk ends long before this; the cap
        // only matters for a floor tile of 0, which never blocks.
        const int64_t maxSteps = int64_t{FFloor.Width()} * FFloor.Height() + 1;
        for (int64_t step = 0; step < maxSteps; ++step) {
            // Draws 4 to 7 and the heading's own number go ahead, 5 out of 8, unless that would be
            // straight back. A draw of the way back becomes the next direction clockwise, such as
            // up instead of left.
            int r = Random(8);
            if (r > 3) {
                r = heading;
            }
            if (r == back) {
                r = (r + 1) % 4;
            }
            // The first step has to follow the heading, so 3 walks in 8 end before laying a cell.
            if (step == 0 && r != heading) {
                return;
            }
            back = (r + 2) % 4;
            const int dx = r == kHeadRight ? 1 : r == kHeadLeft ? -1 : 0;
            const int dy = r == kHeadDown ? 1 : r == kHeadUp ? -1 : 0;
            // A step spans one lattice distance, which keeps the walk on the lattice. It lays its
            // current cell but not the next node: going right from x = 1 covers 1 to 4 and
            // continues at 5.
            const int length = dx != 0 ? kStepX : FStepY;
            for (int i = 0; i < length; ++i) {
                const int cx = x + dx * i, cy = y + dy * i;
                if (!FFloor.Inside(cx, cy) || FFloor.At(cx, cy) != 0) {
                    return;
                }
                FFloor.Set(cx, cy, FTile);
            }
            x += dx * length;
            y += dy * length;
        }
    }

    TFloorGrid& FFloor;
    uint16_t FTile;
    int FStepY;
};

// Rows below the top that the open area and the decorations leave free.
int OpenTop(const TMapGeneratorSettings& settings) {
    return settings.Flags[1] ? 2 : 1;
}

enum : size_t { kFill = 0, kWall = 1, kWallTop = 2, kFloor = 3, kVariantA = 4, kVariantB = 5 };
constexpr size_t kFirstDecoration = 6;
constexpr uint16_t kEmptyUpperTile = 10000;

// Decorations of the open area, 2 x 2 upper tiles each, tried at every cell with their own
// odds; floor marks the cells taken (and the kept ones, which stay free).
void PlaceDecorations(TQorMapLayer& layer, TFloorGrid& floor, const std::array<uint16_t, 18>& tiles,
                      const TMapGeneratorSettings& settings) {
    static constexpr TMapCell kPieces[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int j = OpenTop(settings); j <= floor.Height() - 3; ++j) {
        for (int k = 1; k <= floor.Width() - 3; ++k) {
            for (size_t d = 0; d < 3; ++d) {
                // The flags are tested before the draw, so a decoration that is switched off uses
                // up no random number.
                const bool tried = d == 0   ? Random(32) == 0
                                   : d == 1 ? settings.Flags[4] && Random(64) == 0
                                            : settings.Flags[5] && Random(128) == 0;
                const auto piece = [&](size_t i) { return tiles[kFirstDecoration + 4 * d + i]; };
                // The upper left cell has to be free in any case; the other three may be taken
                // where the piece is the empty tile.
                bool fits = tried && floor.At(k, j) == 0;
                for (size_t i = 1; i < 4 && fits; ++i) {
                    fits = floor.At(k + kPieces[i].X, j + kPieces[i].Y) == 0 ||
                           piece(i) == kEmptyUpperTile;
                }
                if (!fits) {
                    continue;
                }
                for (size_t i = 0; i < 4; ++i) {
                    const int x = k + kPieces[i].X, y = j + kPieces[i].Y;
                    // An empty piece may overlap another decoration; it must not erase it.
                    if (floor.At(x, y) == 0) {
                        layer.SetTile(x, y, piece(i));
                        floor.Set(x, y, piece(i));
                    }
                }
            }
        }
    }
}

// After the passages: widening, the kept cells and their neighbours, the outer ring, the
// scattered floor variants.
void FinishFloor(TFloorGrid& floor, const TGeneratorCells& cells,
                 const std::array<uint16_t, 18>& tiles, const TMapGeneratorSettings& settings) {
    const int width = floor.Width(), height = floor.Height();
    const uint16_t ground = tiles[kFloor];
    if (settings.Generator30 > 0) { // one cell wider to the left, then one taller upwards
        // Going left to right, a cell looks at a right neighbour this pass has not changed yet, so
        // floor grows by one cell; the other direction would smear it across the row. The pass
        // upwards relies on the same order.
        for (int y = 1; y < height; ++y) {
            for (int x = 1; x < width - 1; ++x) {
                if (floor.At(x + 1, y) != 0) {
                    floor.Set(x, y, floor.At(x + 1, y));
                }
            }
        }
        for (int y = 1; y < height - 1; ++y) {
            for (int x = 1; x < width; ++x) {
                if (floor.At(x, y + 1) != 0) {
                    floor.Set(x, y, floor.At(x, y + 1));
                }
            }
        }
    }
    // Gives the points a 3 x 3 patch of ground; they lie at least one cell in, so its rim may
    // touch the outer ring, which Flags[0] clears next.
    for (const TMapCell& p : cells.Points) {
        for (const TNeighbour& n : kNeighbours) {
            floor.Set(p.X + n.Dx, p.Y + n.Dy, ground);
        }
    }
    if (settings.Flags[0]) {
        for (int y = 0; y < height; ++y) {
            floor.Set(0, y, 0);
            floor.Set(width - 1, y, 0);
        }
        for (int x = 0; x < width; ++x) {
            floor.Set(x, 0, 0);
            floor.Set(x, height - 1, 0);
        }
    }
    // Has to follow the clearing of the ring: an event at x = 0 gets its floor back here and is
    // joined through the point at x = 1.
    for (const std::vector<TMapCell>* list : {&cells.Points, &cells.Kept}) {
        for (const TMapCell& p : *list) {
            floor.Set(p.X, p.Y, ground);
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only plain ground is varied: about 3 cells in 16 become variant A and 1 in 16
            // variant B. A ground tile of 0 means no floor and is left alone.
            if (ground != 0 && floor.At(x, y) == ground) {
                const int r = Random(16);
                if (r >= 1 && r <= 3) {
                    floor.Set(x, y, tiles[kVariantA]);
                } else if (r == 4) {
                    floor.Set(x, y, tiles[kVariantB]);
                }
            }
        }
    }
}

// Wall faces above the floor. A gap of one row (two with the second wall row) between floors
// is filled with floor instead; the tests read the floor grid, which walls do not change.
void PlaceWalls(TQorMapLayer& layer, const TFloorGrid& floor, const std::array<uint16_t, 18>& tiles,
                const TMapGeneratorSettings& settings) {
    const uint16_t ground = tiles[kFloor];
    const auto isFloor = [&](int x, int y) { return floor.At(x, y) != 0; };
    for (int y = 1; y < floor.Height(); ++y) {
        for (int x = 0; x < floor.Width(); ++x) {
            if (!isFloor(x, y) || isFloor(x, y - 1)) {
                continue;
            }
            int lower = y >= 2 && isFloor(x, y - 2) ? ground : tiles[kWall];
            int upper = -1;
            if (settings.Flags[1] && y >= 2 && !isFloor(x, y - 2)) {
                upper = tiles[kWallTop];
                // With floor in rows 5 and 2, y = 5 finds rows 4 and 3 between them and turns both
                // into ground.
                if (y >= 3 && isFloor(x, y - 3)) {
                    upper = ground;
                    lower = ground;
                }
            }
            layer.SetTile(x, y - 1, lower);
            if (upper >= 0) {
                layer.SetTile(x, y - 2, upper);
            }
        }
    }
}

} // namespace

void TQorMapLayer::Generate(bool isUpper, int mode, int startX, int startY, const TQorEvent& events,
                            const TQorMapTree& mapTree, const std::array<uint16_t, 18>& tiles,
                            const TMapGeneratorSettings& settings) {
    const int width = FWidth, height = FHeight;
    // A layer outside these limits is left as it is. The product is formed in 64 bits, where it
    // cannot overflow.
    if (width < kGeneratorMinWidth || height < kGeneratorMinHeight ||
        int64_t{width} * height > kGeneratorMaxCells) {
        return;
    }
    const TGeneratorCells cells =
        GeneratorCells(width, height, startX, startY, events, mapTree, settings.MapId);
    TFloorGrid floor(width, height, 0);

    // The upper layer is emptied in any mode; only the open mode puts something on it. Its floor
    // grid serves merely to mark cells as taken.
    if (isUpper) {
        FTiles.assign(CellCount(), FDefaultTile);
        if (mode == kGenerateOpen) {
            for (const std::vector<TMapCell>* list : {&cells.Points, &cells.Kept}) {
                for (const TMapCell& p : *list) {
                    floor.Set(p.X, p.Y, 1); // no decoration here
                }
            }
            PlaceDecorations(*this, floor, tiles, settings);
        }
        return;
    }

    const uint16_t ground = tiles[kFloor];
    FTiles.assign(CellCount(), tiles[kFill]);
    switch (mode) {
    case kGenerateTunnels:
        Corridors(floor, cells.Points, ground);
        break;
    case kGenerateRooms:
        TRooms(width, height, settings).Cut(floor, cells.Points, ground);
        break;
    case kGenerateMaze:
        TMaze(floor, settings, ground).Cut(cells.Points);
        break;
    case kGenerateOpen:
        for (int y = OpenTop(settings); y < height; ++y) {
            for (int x = 1; x < width; ++x) {
                floor.Set(x, y, ground);
            }
        }
        break;
    default:
        break;
    }
    FinishFloor(floor, cells, tiles, settings);

    // Painting each cell with the pen in turn keeps every edge in step with the neighbours,
    // so the layout is the same as writing the final kinds and auto-tiling every cell once.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (floor.At(x, y) != 0) {
                SetTile(x, y, floor.At(x, y));
            }
        }
    }
    PlaceWalls(*this, floor, tiles, settings);
    // A last pass with the full mask brings edges in line with the walls. It changes patterns but
    // not kinds, so the order of the cells does not matter.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            AutoTileCell(x, y, TileAt(x, y), kAllBits);
        }
    }
}

// ---- TQorMapLayerChunk

void TQorMapLayerChunk::Read(TCatalogReader& reader, size_t length) {
    // The chunk has no size of its own and relies on the map's Width and Height being read
    // already; 20 x 15 needs exactly 600 bytes.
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
        // Low byte first: 136 and 19 give 136 + 19 * 256 = 5000.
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
        // Negative and fractional numbers fail the first test; comparing at 64 bits catches 65536
        // before the cast could turn it into 0.
        if (!tile.is_number_unsigned() || tile.get<uint64_t>() > 0xFFFF) {
            throw std::runtime_error("JSON map layer: a tile id outside 0 .. 65535");
        }
        tiles.push_back(static_cast<uint16_t>(tile.get<uint64_t>()));
    }
    // A list of the wrong length is not an error: Assign falls back to default tiles.
    FLayer->Assign(FMap->Width, FMap->Height, std::move(tiles));
}

// ---- TQorMap

std::string TQorMap::MapFileName(int32_t id) {
    char name[32];
    // Pads to at least four digits: 12 gives Map0012.lmu, 12345 gives Map12345.lmu.
    std::snprintf(name, sizeof name, "Map%.4d.lmu", id);
    return name;
}

void TQorMap::LoadMap(int32_t id, const std::string& gameFolder) {
    // The folder is joined as it stands, so it has to end in a separator. If loading throws, the
    // id is not set.
    LoadFromFile(gameFolder + MapFileName(id));
    SetId(id);
}

void TQorMap::SaveToFile(const std::string& fileName) {
    // Raised before the write so that the file carries the new count; a failed save keeps the
    // raised value.
    ++SaveCount;
    TQorBaseMapUnit::SaveToFile(fileName);
}

void TQorMap::Describe(TCatalogDescriber& d) {
    // Bound anew on each call, so the chunks work on this map's layers even after the object has
    // been copied.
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
        // On a 30 x 20 map whose tile chunk was skipped, the layer still has its 20 x 15 from
        // Clear and is replaced by a default layer of the right size.
        if (layer->Width() != Width || layer->Height() != Height) {
            layer->Assign(Width, Height, {});
        }
        // ScrollType 1 loops vertically, 2 horizontally, 3 both ways. The layers hold the derived
        // flags, so a later change of ScrollType does not reach them by itself.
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
            // Keeps the order of first appearance; the comparison is exact, so names that differ
            // in case are listed separately.
            if (!name.empty() && std::ranges::find(names, name) == names.end()) {
                names.push_back(name);
            }
        }
    }
    return names;
}
