// The "World" chipset. Layout of the 480 x 256 picture (pixels):
//   water        x 0..95, y 0..127: shore pieces, open, deep water; three frames 16 apart
//   animated     (48, 64) flowers, (64, 64) camp fire, (80, 64) wall torch; four frames down
//   autotiles    kinds 0..11 (tile numbers 4000 + 50 k): 0 dirt path, 1 sand, 2 tall grass,
//                3 hedge, 4 red roof, 5 blue roof, 6 stone wall, 7 cobbled square, 8 wooden
//                floor, 9 red carpet, 10 flower bed, 11 forest
//   water kinds  0 (tile numbers 0..) shore of grass, 1 (1000..) shore of sand, 2 (2000..)
//                deep sea
//   lower chips  (tile number 5000 + c), see kLower* below
//   upper chips  (tile number 10000 + u), see kUpper* below; chip 0 stays empty
#include "DemoArt.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using TPixelPainter = std::function<TRgb(int x, int y)>;
// d: distance in pixels from the pixel's centre to the nearest tile edge where the material
// stops (negative where the outside shows through a rounded corner); x, y: the pixel in its tile.
using TEdgePainter = std::function<TRgb(double d, int x, int y)>;

// Lower chips.
enum : int {
    // The value of each name is its chip number, and LowerX and LowerY turn it into a place in the
    // picture. Inserting a name in the middle moves every later tile and changes its number, so
    // new ones belong at the end.
    kLowerGrass,
    kLowerGrassTufts,
    kLowerGrassFlowers,
    kLowerDirt,
    kLowerSand,
    kLowerCobbles,
    kLowerWoodFloor,
    kLowerStoneFloor,
    kLowerDark,
    kLowerPlaster,
    kLowerPlasterWindow,
    kLowerPlasterBase,
    kLowerLogWall,
    kLowerDoor,
    kLowerDoorway,
    kLowerBrick,
    kLowerBrickWindow,
    kLowerStairs,
    kLowerBridgeAcross,
    kLowerBridgeDown,
    kLowerCliff,
    kLowerCliffFoot,
    kLowerCounter,
    kLowerGarden,
};

// Upper chips.
enum : int {
    // Chip 0 is never painted and so stays clear. As with the lower chips, the order fixes both
    // place and number. The parts of a larger object need not be neighbours in the picture,
    // because PlaceObject looks up each chip separately.
    kUpperEmpty,
    kUpperTreeTop, // drawn above the characters ("star") by the chipset's data
    kUpperTreeTrunk,
    kUpperPineTop,
    kUpperPineTrunk,
    kUpperBush,
    kUpperRock,
    kUpperFenceAcross,
    kUpperFenceDown,
    kUpperFencePost,
    kUpperSign,
    kUpperChestShut,
    kUpperChestOpen,
    kUpperBarrel,
    kUpperPot,
    kUpperWell,
    kUpperTable,
    kUpperStool,
    kUpperBedHead,
    kUpperBedFoot,
    kUpperShelfTop,
    kUpperShelfBottom,
    kUpperBigTreeTopLeft, // a 2 x 2 tree: top row star, bottom row with the trunk
    kUpperBigTreeTopRight,
    kUpperBigTreeBottomLeft,
    kUpperBigTreeBottomRight,
    kUpperFlowerPot,
    kUpperLampTop,
    kUpperLampPost,
    kUpperGrave,
    kUpperCrate,
};

// Colour ramps, darkest first.
constexpr TRgb kGrass[] = {
    {40, 100, 48}, {64, 132, 56}, {86, 160, 64}, {118, 188, 78}, {160, 212, 102}};
constexpr TRgb kDirt[] = {{92, 60, 36}, {132, 92, 54}, {164, 122, 74}, {194, 154, 100}};
constexpr TRgb kSand[] = {{172, 142, 84}, {208, 180, 116}, {230, 206, 146}, {244, 228, 180}};
constexpr TRgb kWater[] = {
    {28, 64, 136}, {44, 96, 176}, {64, 124, 204}, {116, 172, 232}, {220, 238, 250}};
constexpr TRgb kDeep[] = {{16, 30, 84}, {22, 44, 108}, {34, 64, 140}};
constexpr TRgb kStone[] = {{60, 60, 70}, {100, 100, 110}, {138, 138, 146}, {176, 176, 184}};
// Roof reads entries 0 to 3 of the ramp it is given, so this ramp and the blue one both need at
// least four colours.
constexpr TRgb kRed[] = {{100, 30, 30}, {150, 46, 40}, {190, 70, 54}, {224, 112, 86}};
constexpr TRgb kBlue[] = {{30, 44, 100}, {46, 70, 150}, {70, 102, 190}, {110, 142, 222}};
constexpr TRgb kWood[] = {{70, 42, 24}, {110, 70, 38}, {146, 98, 54}, {180, 132, 80}};
constexpr TRgb kPlaster[] = {{150, 134, 112}, {204, 188, 160}, {230, 218, 194}};
constexpr TRgb kLeaf[] = {{22, 66, 38}, {36, 98, 46}, {60, 134, 54}, {100, 172, 70}};
constexpr TRgb kCarpet[] = {{100, 20, 36}, {150, 30, 50}, {184, 48, 64}};
constexpr TRgb kGold[] = {{150, 110, 30}, {210, 170, 50}, {250, 220, 110}};
constexpr TRgb kBlack = {20, 16, 24};
constexpr TRgb kWhite = {248, 248, 240};

TRgb Dark(TRgb c) {
    return Shade(c, 45);
}

int LowerX(int c) {
    // Chips fill strips 6 across and 16 down, 96 chips and 96 pixels wide, starting at x = 192.
    // Chip 15 is at (240, 32); chip 100 would be in the next strip at (352, 0).
    return 192 + c / 96 * 96 + c % 6 * 16;
}
int LowerY(int c) {
    return c % 96 / 6 * 16;
}
int UpperX(int u) {
    // Upper chips start halfway down a strip, hence the 48 added to the number: chip 0 is at (288,
    // 128) and chip 48 would be at (384, 0). As 48 is a multiple of 6, the column is still u % 6.
    return 288 + (u + 48) / 96 * 96 + u % 6 * 16;
}
int UpperY(int u) {
    return (u + 48) % 96 / 6 * 16;
}

// The painter is given coordinates inside the tile, from 0 to 15, and not positions in the
// picture. A texture therefore looks the same wherever its tile is placed.
void PaintTile(TCanvas& c, int ox, int oy, const TPixelPainter& paint) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            c.Put(ox + x, oy + y, paint(x, y));
        }
    }
}

// Textures repeat every 16 pixels so that neighbouring tiles join without a seam.
TRgb Grass(int x, int y) {
    const int h = Hash(x, y, 11);
    // Blades: a light tip over a dark root at a few fixed spots.
    static constexpr int kTufts[][2] = {{3, 4}, {11, 2}, {7, 10}, {13, 13}, {1, 13}};
    for (const auto& t : kTufts) {
        // A tuft is two light pixels with a dark one below and between them: {3, 4} lights (2, 4)
        // and (4, 4) and darkens (3, 5). Tufts are tested before the grain so that noise cannot
        // break them up.
        if (y == t[1] && (x == t[0] - 1 || x == t[0] + 1)) {
            return kGrass[3];
        }
        if (y == t[1] + 1 && x == t[0]) {
            return kGrass[1];
        }
    }
    // The hash is a byte, so about 9 percent of the pixels turn dark (0 to 21) and 7 percent light
    // (237 to 255). The rest keep the middle green.
    return h < 22 ? kGrass[1] : h > 236 ? kGrass[3] : kGrass[2];
}

TRgb Dirt(int x, int y) {
    const int h = Hash(x, y, 12);
    // Three pebbles, each a light pixel with a dark one right under it as its shadow. The
    // remaining pixels get the same kind of grain as the grass, with a seed of their own.
    if ((x == 4 && y == 5) || (x == 12 && y == 11) || (x == 9 && y == 2)) {
        return kDirt[3];
    }
    if ((x == 4 && y == 6) || (x == 12 && y == 12) || (x == 9 && y == 3)) {
        return kDirt[1];
    }
    return h < 28 ? kDirt[1] : h > 240 ? kDirt[3] : kDirt[2];
}

TRgb Sand(int x, int y) {
    const int h = Hash(x, y, 13);
    return h < 24 ? kSand[1] : h > 232 ? kSand[3] : kSand[2];
}

TRgb ShallowWater(int x, int y, int frame) {
    // Two short ripples per tile that drift one pixel a frame.
    const int a = (x - frame + 16) % 16, b = (x + frame) % 16;
    // The first ripple drifts right and the second left: at frame 0 they cover x = 2 to 5 and 9 to
    // 12, at frame 1 x = 3 to 6 and 8 to 11. The 16 added above keeps the remainder from going
    // negative when x is less than frame.
    if ((y == 3 && a >= 2 && a <= 5) || (y == 11 && b >= 9 && b <= 12)) {
        return kWater[3];
    }
    // The row under each ripple has a shadow two pixels wide, set in by one at both ends and
    // moving with it.
    if ((y == 4 && a >= 3 && a <= 4) || (y == 12 && b >= 10 && b <= 11)) {
        return kWater[1];
    }
    return kWater[2];
}

TRgb DeepWater(int x, int y, int frame) {
    // The ripples drift the opposite way to those of the shallow water, the upper one left and the
    // lower one right. They also lie on other rows.
    const int a = (x + frame) % 16, b = (x - frame + 16) % 16;
    if ((y == 5 && a >= 4 && a <= 7) || (y == 13 && b >= 11 && b <= 14)) {
        return kDeep[2];
    }
    return kDeep[1];
}

// The flags describe one quarter of a tile, not the whole tile: H is the left or right edge
// nearest to the pixel, V the nearest top or bottom edge. Diagonal means that both edges continue
// and only the corner between them is outside.
struct TOpenSides {
    bool H = false, V = false, Diagonal = false; // the material stops across that side
};

double EdgeDistance(int x, int y, TOpenSides out, double radius) {
    // The tile is folded at its middle so that one formula serves all four corners. u and v run
    // from 0.5 at an edge to 7.5 beside the centre line.
    const double u = (x < 8 ? x : 15 - x) + 0.5, v = (y < 8 ? y : 15 - y) + 0.5;
    if (out.H && out.V) {
        if (u < radius && v < radius) {
            // Near an outer corner the distance is measured to an arc of the given radius. With
            // radius 6, pixel (0, 0) gives 6 - hypot(5.5, 5.5), about -1.8, so it lies outside.
            // Where u or v reaches the radius this meets the straight-edge distance, leaving no
            // step.
            return radius - std::hypot(radius - u, radius - v);
        }
        return std::min(u, v);
    }
    if (out.H) {
        return u;
    }
    if (out.V) {
        return v;
    }
    if (out.Diagonal) {
        // Distance to the corner point itself. At pixel (0, 0) it is about 0.71 - 0.2 = 0.51,
        // close to the 0.5 that a straight edge gives.
        return std::hypot(u, v) - 0.2; // meets the straight edges of the neighbours
    }
    // No edge is near. The value lies above every threshold the edge painters test, so they paint
    // the inside of the material.
    return 99;
}

// An autotile block of 3 x 4 tiles: the single patch, a plain tile (compared by the player to
// find continuing autotiles, so it must not repeat another block's patch), the inner corners,
// then the 3 x 3 patch whose edges and corners the compositions pick.
void DrawAutoBlock(TCanvas& c, int bx, int by, double radius, const TEdgePainter& paint) {
    for (int ty = 0; ty < 4; ++ty) {
        for (int tx = 0; tx < 3; ++tx) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const bool right = x >= 8, bottom = y >= 8;
                    TOpenSides out;
                    if (ty == 0) {
                        // In the top row the same flags hold for all four quarters: the single
                        // patch is closed all round, the plain tile has no edges and the third
                        // tile has only its four corners open.
                        out = tx == 0 ? TOpenSides{true, true, false}
                                      : TOpenSides{false, false, tx == 2};
                    } else {
                        // In the 3 x 3 patch only the outer halves of the outer tiles have an
                        // edge. In its top left tile, pixel (3, 3) has both edges and gets the
                        // rounded corner, while (12, 3) has only the upper one. The middle tile
                        // has none.
                        out.H = (tx == 0 && !right) || (tx == 2 && right);
                        out.V = (ty == 1 && !bottom) || (ty == 3 && bottom);
                    }
                    c.Put(bx + tx * 16 + x, by + ty * 16 + y,
                          paint(EdgeDistance(x, y, out, radius), x, y));
                }
            }
        }
    }
}

// One column of water shore pieces (single pool, vertical channel, horizontal channel, inner
// corners) for one frame.
void DrawShoreColumn(TCanvas& c, int ox, int frame, bool sandy) {
    // The row index is also the tile's row in the picture, so this order fixes the layout. An
    // entry with only H set has land to the left and right, which makes a vertical channel.
    const TOpenSides rows[4] = {
        {true, true, false}, {true, false, false}, {false, true, false}, {false, false, true}};
    for (int ty = 0; ty < 4; ++ty) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // After the subtraction, zero is the waterline. Along a straight left shore, x = 0
                // to 2 is land, x = 3 the dark bank, x = 4 foam, x = 5 light water, and from x = 6
                // the open texture with its ripples.
                const double e = EdgeDistance(x, y, rows[ty], 7) - 3; // 3 pixels of land
                TRgb colour;
                if (e < 0) {
                    colour = sandy ? Sand(x, y) : Grass(x, y);
                } else if (e < 1) {
                    colour = sandy ? kSand[0] : kDirt[1];
                } else if (e < 2) {
                    // Foam that breaks up differently in each frame.
                    colour = Hash(x, y, 40 + frame) < 170 ? kWater[4] : kWater[3];
                } else if (e < 3) {
                    colour = kWater[3];
                } else {
                    colour = ShallowWater(x, y, frame);
                }
                c.Put(ox + x, ty * 16 + y, colour);
            }
        }
    }
}

void DrawWater(TCanvas& c) {
    for (int f = 0; f < 3; ++f) {
        // Each kind of shore takes three columns, one per frame: grass at x = 0, 16 and 32, sand
        // at x = 48, 64 and 80. The open and deep tiles below have no shore, so they are painted
        // once per frame, under the grass columns.
        DrawShoreColumn(c, 16 * f, f, false);
        DrawShoreColumn(c, 48 + 16 * f, f, true);
        const int ox = 16 * f;
        PaintTile(c, ox, 64, [f](int x, int y) { return ShallowWater(x, y, f); });
        // Open water with deep water reaching in at each corner.
        PaintTile(c, ox, 80, [f](int x, int y) {
            // u and v are distances to the nearest edges, so r is the distance to the nearest
            // corner. Deep water fills a quarter circle of radius 5 there, with a ring one pixel
            // wide between the two textures.
            const double u = (x < 8 ? x : 15 - x) + 0.5, v = (y < 8 ? y : 15 - y) + 0.5;
            const double r = std::hypot(u, v);
            return r < 5 ? DeepWater(x, y, f) : r < 6 ? kWater[1] : ShallowWater(x, y, f);
        });
        // Deep water with open water at each corner; on its own, a deep hole in the shallows.
        PaintTile(c, ox, 96, [f](int x, int y) {
            // Here the distance is taken from the middle of the tile, at (8, 8). The deep disc of
            // radius 7.5 almost reaches the edges, and the corners stay shallow.
            const double r = std::hypot(x + 0.5 - 8, y + 0.5 - 8);
            return r < 7.5 ? DeepWater(x, y, f) : r < 8.5 ? kWater[1] : ShallowWater(x, y, f);
        });
        PaintTile(c, ox, 112, [f](int x, int y) { return DeepWater(x, y, f); });
    }
}

// Frame f (0..3) of the three animated tiles.
void DrawAnimated(TCanvas& c) {
    for (int f = 0; f < 4; ++f) {
        // The sway goes 0, 1, 0, -1, so the four frames loop without a jump from the last to the
        // first.
        const int sway = f == 1 ? 1 : f == 3 ? -1 : 0;
        const int y0 = 64 + 16 * f;
        // Flowers nodding in the wind.
        PaintTile(c, 48, y0, Grass);
        const struct {
            int X, Y;
            TRgb Petal;
        } flowers[] = {{4, 5, {236, 80, 96}}, {11, 3, {250, 220, 80}}, {8, 11, {240, 240, 250}}};
        for (const auto& fl : flowers) {
            // Only the head moves with the sway; the stem below keeps its column, which makes the
            // flower nod. The positions leave room for this: the flower at X = 11 reaches at most
            // column 13.
            const int hx = 48 + fl.X + sway, hy = y0 + fl.Y;
            c.Put(48 + fl.X, hy + 2, kGrass[0]);
            c.Put(48 + fl.X, hy + 3, kGrass[0]);
            c.Put(hx - 1, hy, fl.Petal);
            c.Put(hx + 1, hy, fl.Petal);
            c.Put(hx, hy - 1, fl.Petal);
            c.Put(hx, hy + 1, Shade(fl.Petal, 80));
            c.Put(hx, hy, kGold[1]);
        }
        // Camp fire: logs on dirt with a flame that flickers.
        PaintTile(c, 64, y0, Dirt);
        c.Fill(64 + 3, y0 + 11, 10, 2, kWood[1]);
        c.Fill(64 + 4, y0 + 12, 8, 1, kWood[0]);
        c.Line(64 + 3, y0 + 13, 64 + 12, y0 + 10, kWood[2]);
        for (int y = 0; y < 10; ++y) {
            // The flame widens by a pixel on each side every two rows, and odd frames are one
            // narrower. The maximum with 0 keeps at least one pixel at the tip.
            const int half = std::max(0, (y + 1) / 2 - (f % 2));
            // In frames 1 and 3 every third row is pushed aside by the sway, and adding f changes
            // which rows these are. In frames 0 and 2 the sway is zero and the flame stands
            // straight.
            const int cx = 64 + 8 + ((y + f) % 3 == 0 ? sway : 0);
            for (int x = -half; x <= half; ++x) {
                // Yellow inside, then one orange and one red pixel on each side. In the last row
                // of frame 0, half is 5: up to 3 from the middle is yellow, 4 is orange and 5 is
                // red.
                const TRgb flame = std::abs(x) < half - 1 ? TRgb{255, 236, 120}
                                   : std::abs(x) < half   ? TRgb{248, 160, 40}
                                                          : TRgb{210, 70, 30};
                // Frames 0 and 2 have the same widths and no sway, so moving frame 2 down one row
                // is what tells them apart.
                c.Put(cx + x - (y < 2 ? 0 : 0), y0 + 1 + y + (f == 2 ? 1 : 0), flame);
            }
        }
        // A torch on a stone wall.
        PaintTile(c, 80, y0, [](int x, int y) {
            // Bricks are 16 x 8 with the lower course shifted by half a brick: the upright joint
            // is at x = 0 in the upper course and at x = 8 in the lower one.
            const bool mortar = y % 8 == 7 || (x + (y / 8) * 8) % 16 == 0;
            return mortar ? kStone[1] : (Hash(x, y, 5) < 40 ? kStone[3] : kStone[2]);
        });
        c.Fill(80 + 7, y0 + 8, 2, 6, kWood[1]);
        c.Fill(80 + 6, y0 + 7, 4, 1, kStone[0]);
        for (int y = 0; y < 5; ++y) {
            // From top to bottom the torch flame is 1, 3, 3, 5 and 5 pixels wide. Only its two
            // upper rows follow the sway, so it stays attached to the torch.
            const int half = y < 1 ? 0 : y < 3 ? 1 : 2;
            for (int x = -half; x <= half; ++x) {
                c.Put(80 + 8 + x + (y < 2 ? sway : 0), y0 + 2 + y,
                      std::abs(x) < half ? TRgb{255, 236, 120} : TRgb{248, 150, 40});
            }
        }
    }
}

TRgb Roof(double d, int x, int y, const TRgb* ramp) {
    // A negative distance is the part cut off by the rounded corner, where the ground shows. The
    // next pixel inward is the dark line of the eaves.
    if (d < 0) {
        return Grass(x, y);
    }
    if (d < 1) {
        return ramp[0];
    }
    // Shingles are 8 x 4 pixels and every second row is shifted by 4. A tile holds four such rows,
    // an even number, so the shift carries on correctly into the tile below.
    const int row = y / 4, col = (x + (row % 2) * 4) % 8;
    if (y % 4 == 3) {
        return ramp[0];
    }
    if (col == 0) {
        return ramp[1];
    }
    return y % 4 == 0 ? ramp[3] : ramp[2];
}

void DrawAutoTiles(TCanvas& c) {
    // The top left corner of each block in units of 8 pixels: {18, 24} means (144, 192). The
    // position in this table is the kind number, so reordering it would give the materials other
    // tile numbers.
    constexpr int kBases[12][2] = {{0, 16}, {6, 16}, {0, 24},  {6, 24},  {12, 0},  {18, 0},
                                   {12, 8}, {18, 8}, {12, 16}, {18, 16}, {12, 24}, {18, 24}};
    auto at = [&](int k) { return std::pair{kBases[k][0] * 8, kBases[k][1] * 8}; };
    // 0 dirt path: two pixels of grass, a dark rim, then earth.
    {
        auto [x, y] = at(0);
        // The tests go from the outside inward, so the cut-off corners with their negative
        // distances also count as grass. Rounding comes from the radius of 6 and has no code of
        // its own here.
        DrawAutoBlock(c, x, y, 6, [](double d, int px, int py) {
            return d < 2 ? Grass(px, py) : d < 3 ? kDirt[1] : Dirt(px, py);
        });
    }
    // 1 sand.
    {
        auto [x, y] = at(1);
        DrawAutoBlock(c, x, y, 6, [](double d, int px, int py) {
            return d < 2 ? Grass(px, py) : d < 3 ? kSand[0] : Sand(px, py);
        });
    }
    // 2 tall grass: dark blades over a darker ground.
    {
        auto [x, y] = at(2);
        DrawAutoBlock(c, x, y, 5, [](double d, int px, int py) {
            if (d < 1) {
                return Grass(px, py);
            }
            if (d < 2) {
                return kGrass[0];
            }
            // One column in four is a blade, and it moves one pixel to the right with each band of
            // four rows: x = 0, 4, 8, 12 in the first band and x = 1, 5, 9, 13 in the second. The
            // top row of a band gets the light tip.
            const int blade = (px * 5 + (py / 4) * 3) % 4;
            return py % 4 == 0 && blade == 0 ? kGrass[4] : blade == 0 ? kGrass[2] : kGrass[1];
        });
    }
    // 3 hedge: rounded leaves with a dark rim.
    {
        auto [x, y] = at(3);
        DrawAutoBlock(c, x, y, 5, [](double d, int px, int py) {
            if (d < 1) {
                return Grass(px, py);
            }
            if (d < 2) {
                return kLeaf[0];
            }
            // Each 8 x 8 cell is one round leaf, with rings that darken away from its middle at
            // 3.5. Cells of 8 fit the tile twice, so the leaves join across tiles.
            const int lx = px % 8, ly = py % 8;
            const double r = std::hypot(lx - 3.5, ly - 3.5);
            return r < 2 ? kLeaf[3] : r < 3.5 ? kLeaf[2] : kLeaf[1];
        });
    }
    // 4 red roof, 5 blue roof: shingles with dark eaves.
    {
        auto [x, y] = at(4);
        // A radius of 2 rounds the roof very little: only the corner pixel itself comes out
        // negative, at about -0.12, and shows grass.
        DrawAutoBlock(c, x, y, 2, [](double d, int px, int py) { return Roof(d, px, py, kRed); });
    }
    {
        auto [x, y] = at(5);
        DrawAutoBlock(c, x, y, 2, [](double d, int px, int py) { return Roof(d, px, py, kBlue); });
    }
    // 6 stone wall: bricks with a light top edge.
    {
        auto [x, y] = at(6);
        DrawAutoBlock(c, x, y, 1.5, [](double d, int px, int py) {
            if (d < 0) {
                return Grass(px, py);
            }
            if (d < 1) {
                return kStone[0];
            }
            // Same brick pattern as the wall behind the torch, but with its own seed and threshold
            // for the light specks.
            const bool mortar = py % 8 == 7 || (px + (py / 8) * 8) % 16 == 0;
            return mortar ? kStone[1] : Hash(px, py, 6) < 30 ? kStone[3] : kStone[2];
        });
    }
    // 7 cobbled square.
    {
        auto [x, y] = at(7);
        DrawAutoBlock(c, x, y, 4, [](double d, int px, int py) {
            if (d < 1) {
                return Grass(px, py);
            }
            if (d < 2) {
                return kStone[1];
            }
            // Stones are 8 x 8 and the right column is shifted down by half a stone. Row and
            // column 0 of a stone are the joint, and its upper left part is lit: (2, 2) sums to 4
            // and is light, (10, 2) becomes 2 + 6 and is not.
            const int cx = px % 8, cy = (py + (px / 8) * 4) % 8;
            if (cx == 0 || cy == 0) {
                return kStone[1];
            }
            return cx + cy < 5 ? kStone[3] : kStone[2];
        });
    }
    // 8 wooden floor on dark.
    {
        auto [x, y] = at(8);
        DrawAutoBlock(c, x, y, 1, [](double d, int px, int py) {
            if (d < 1) {
                return kBlack;
            }
            const int plank = py / 4;
            // Planks are four rows high and the fourth row is the gap. Multiplying by 5 staggers
            // the end joints, which fall at x = 0, 11, 6 and 1. The plain wooden floor chip uses
            // the same formula and seed, so the two match.
            if (py % 4 == 3 || (px + plank * 5) % 16 == 0) {
                return kWood[1];
            }
            return Hash(px, py, 8) < 40 ? kWood[3] : kWood[2];
        });
    }
    // 9 red carpet with a golden hem, on the wooden floor.
    {
        auto [x, y] = at(9);
        DrawAutoBlock(c, x, y, 1, [](double d, int px, int py) {
            if (d < 1) {
                // The outermost pixel repeats the plank rows of the wooden floor, so the carpet
                // seems to lie on it. Inside follow one pixel of gold hem and one of dark edge.
                return py % 4 == 3 ? kWood[1] : kWood[2];
            }
            if (d < 2) {
                return kGold[1];
            }
            if (d < 3) {
                return kCarpet[0];
            }
            return (px + py) % 8 == 0 ? kCarpet[2] : kCarpet[1];
        });
    }
    // 10 flower bed on dark soil.
    {
        auto [x, y] = at(10);
        DrawAutoBlock(c, x, y, 4, [](double d, int px, int py) {
            if (d < 1) {
                return Grass(px, py);
            }
            if (d < 2) {
                return kWood[1];
            }
            // Flowers stand in cells of 6 pixels, each column of cells shifted by 3. The centre is
            // at (2, 2) and the petals are the four pixels directly beside it.
            const int fx = px % 6, fy = (py + (px / 6) * 3) % 6;
            constexpr TRgb kPetals[] = {{236, 80, 96}, {250, 220, 80}, {200, 120, 230}};
            if (fx == 2 && fy == 2) {
                return kGold[2];
            }
            if (std::abs(fx - 2) + std::abs(fy - 2) == 1) {
                return kPetals[(px / 6 + py / 6) % 3];
            }
            return fx == 0 ? kLeaf[1] : kDirt[0];
        });
    }
    // 11 forest: rows of tree crowns.
    {
        auto [x, y] = at(11);
        DrawAutoBlock(c, x, y, 5, [](double d, int px, int py) {
            if (d < 1) {
                return Grass(px, py);
            }
            if (d < 2) {
                return kLeaf[0];
            }
            // The lower row of crowns is shifted by half a crown, so the trees stand in gaps.
            // Brightness drops in rings around (3, 3), and what lies beyond 4.2 is the dark space
            // between the trees.
            const int lx = (px + (py / 8) * 4) % 8, ly = py % 8;
            const double r = std::hypot(lx - 3, ly - 3);
            return r < 1.5 ? kLeaf[3] : r < 3.2 ? kLeaf[2] : r < 4.2 ? kLeaf[1] : kLeaf[0];
        });
    }
}

// A tile of a plaster house wall: beams at the top, plaster below.
TRgb Plaster(int x, int y) {
    if (y < 2) {
        return y == 0 ? kWood[2] : kWood[1];
    }
    // Each tile has a one-pixel post on both sides, so two wall tiles next to each other form a
    // post two pixels wide.
    if (x == 0 || x == 15) {
        return kWood[1];
    }
    return Hash(x, y, 9) < 24 ? kPlaster[0] : kPlaster[1];
}

TRgb Brick(int x, int y) {
    // Courses are four rows high and bricks 8 wide, shifted by 4 in every second course. Both
    // sizes divide 16, so walls of any length join without a break.
    if (y % 4 == 3 || (x + (y / 4 % 2) * 4) % 8 == 0) {
        return kStone[1];
    }
    return Hash(x, y, 7) < 30 ? kStone[3] : kStone[2];
}

void DrawWindow(TCanvas& c, int ox, int oy) {
    // This draws over a wall tile that is already painted, so it must come after it. The layers
    // run from frame to glass to glint to bars, and the bars cover part of the glint. The sill
    // sticks out one pixel on each side of the frame.
    c.Fill(ox + 3, oy + 4, 10, 8, kWood[0]);
    c.Fill(ox + 4, oy + 5, 8, 6, {120, 170, 220});
    c.Fill(ox + 4, oy + 5, 3, 2, {200, 228, 248});
    c.Fill(ox + 7, oy + 5, 2, 6, kWood[1]);
    c.Fill(ox + 4, oy + 7, 8, 1, kWood[1]);
    c.Fill(ox + 2, oy + 12, 12, 1, kWood[2]);
}

void DrawLowerChips(TCanvas& c) {
    // Finds the place from the chip's number, so the order of the calls below does not matter.
    // Only the window overlays depend on their wall being painted first.
    auto tile = [&](int chip, const TPixelPainter& paint) {
        PaintTile(c, LowerX(chip), LowerY(chip), paint);
    };
    auto at = [](int chip) { return std::pair{LowerX(chip), LowerY(chip)}; };
    tile(kLowerGrass, [](int x, int y) {
        // The same colours and thresholds as the tufted grass, but without the tufts and with
        // another seed, so the two chips can be mixed without an obvious repeat.
        const int h = Hash(x, y, 21);
        return h < 22 ? kGrass[1] : h > 236 ? kGrass[3] : kGrass[2];
    });
    tile(kLowerGrassTufts, Grass);
    tile(kLowerGrassFlowers, [](int x, int y) {
        if ((x == 4 && y == 4) || (x == 11 && y == 10)) {
            return kGold[2];
        }
        if ((std::abs(x - 4) + std::abs(y - 4) == 1) ||
            (std::abs(x - 11) + std::abs(y - 10) == 1)) {
            return kWhite;
        }
        return Grass(x, y);
    });
    tile(kLowerDirt, Dirt);
    tile(kLowerSand, Sand);
    tile(kLowerCobbles, [](int x, int y) {
        // The formula of the cobbled autotile without its edge, so this chip continues that
        // surface.
        const int cx = x % 8, cy = (y + (x / 8) * 4) % 8;
        if (cx == 0 || cy == 0) {
            return kStone[1];
        }
        return cx + cy < 5 ? kStone[3] : kStone[2];
    });
    tile(kLowerWoodFloor, [](int x, int y) {
        if (y % 4 == 3 || (x + (y / 4) * 5) % 16 == 0) {
            return kWood[1];
        }
        return Hash(x, y, 8) < 40 ? kWood[3] : kWood[2];
    });
    tile(kLowerStoneFloor, [](int x, int y) {
        if (x % 8 == 7 || y % 8 == 7) {
            return kStone[1];
        }
        // Slabs are 8 x 8 with the joint in their last row and column. The six pixels nearest the
        // upper left corner are lit.
        return (x % 8) + (y % 8) < 3 ? kStone[3] : kStone[2];
    });
    tile(kLowerDark, [](int, int) { return kBlack; });
    tile(kLowerPlaster, Plaster);
    tile(kLowerPlasterWindow, Plaster);
    {
        auto [x, y] = at(kLowerPlasterWindow);
        DrawWindow(c, x, y);
    }
    tile(kLowerPlasterBase, [](int x, int y) {
        if (y >= 11) {
            return y == 11 ? kStone[0] : Brick(x, y);
        }
        // Adding 2 to y skips the beam at the top of Plaster, so this tile can go under another
        // plaster tile without a second beam. Rows 12 to 15 below hold exactly one course of
        // bricks.
        return Plaster(x, y + 2);
    });
    tile(kLowerLogWall, [](int x, int y) {
        const int log = y % 5;
        if (log == 4) {
            return kWood[0];
        }
        return log == 0 ? kWood[3] : (x + y * 3) % 11 == 0 ? kWood[1] : kWood[2];
    });
    tile(kLowerDoor, [](int x, int y) {
        // The tests work inward: wall, then frame, then handle, then planks. As the outer part
        // comes from Plaster, the door fits between plain wall tiles.
        if (x < 2 || x > 13 || y < 1) {
            return Plaster(x, y);
        }
        if (x == 2 || x == 13 || y == 1) {
            return kWood[0];
        }
        if (x == 11 && y == 9) {
            return kGold[2];
        }
        return x % 4 == 0 ? kWood[1] : kWood[2];
    });
    tile(kLowerDoorway, [](int x, int y) {
        // Wall and frame are the same as in the door chip, so exchanging one for the other changes
        // only what is inside the frame.
        if (x < 2 || x > 13 || y < 1) {
            return Plaster(x, y);
        }
        if (x == 2 || x == 13 || y == 1) {
            return kWood[0];
        }
        return y > 12 ? kWood[1] : kBlack;
    });
    tile(kLowerBrick, Brick);
    tile(kLowerBrickWindow, Brick);
    {
        auto [x, y] = at(kLowerBrickWindow);
        DrawWindow(c, x, y);
    }
    tile(kLowerStairs, [](int x, int y) {
        // Each step is four rows: a light edge, two rows of tread and a dark row beneath it. Four
        // steps fill the tile, so stairs can be stacked.
        const int step = y % 4;
        if (x < 1 || x > 14) {
            return kStone[0];
        }
        return step == 0 ? kStone[3] : step == 3 ? kStone[0] : kStone[2];
    });
    tile(kLowerBridgeAcross, [](int x, int y) {
        // The rails take the two rows at the top and bottom, dark on the outside. The planks
        // between are three pixels wide with a dark gap, and their pattern repeats every 4 pixels,
        // so bridges of any length join.
        if (y < 2 || y > 13) {
            return y == 0 || y == 15 ? kWood[0] : kWood[1];
        }
        if (x % 4 == 3) {
            return kWood[0];
        }
        return x % 4 == 0 ? kWood[3] : kWood[2];
    });
    tile(kLowerBridgeDown, [](int x, int y) {
        // The bridge above with x and y exchanged, so a change to one should be made to the other.
        if (x < 2 || x > 13) {
            return x == 0 || x == 15 ? kWood[0] : kWood[1];
        }
        if (y % 4 == 3) {
            return kWood[0];
        }
        return y % 4 == 0 ? kWood[3] : kWood[2];
    });
    auto rock = [](int x, int y) {
        // Stones are 9 x 6 and each course is shifted by 5. The light row and column next to the
        // joints make them look raised.
        const int cx = (x + (y / 6) * 5) % 9, cy = y % 6;
        if (cy == 5 || cx == 0) {
            return kDirt[0];
        }
        return cy == 0 || cx == 1 ? kDirt[3] : kDirt[2];
    };
    tile(kLowerCliff, rock);
    // The rock painter is captured by copy and called for the upper 12 rows, so the foot continues
    // the cliff above it. The rows below a dark line are grass.
    tile(kLowerCliffFoot, [rock](int x, int y) {
        if (y >= 12) {
            return y == 12 ? kDirt[0] : Grass(x, y);
        }
        return rock(x, y);
    });
    tile(kLowerCounter, [](int x, int y) {
        // The first six rows are the top, seen from above, and the rest is the front with a board
        // joint every 8 pixels.
        if (y < 6) {
            return y == 0 ? kWood[3] : y == 5 ? kWood[0] : kWood[2];
        }
        return x % 8 == 0 ? kWood[0] : kWood[1];
    });
    tile(kLowerGarden, [](int x, int y) {
        // Cells are 5 pixels wide and each column is shifted by 2, so the flowers do not stand in
        // straight rows. In the first column the centres are at y = 2, 7 and 12, in the second at
        // y = 0, 5, 10 and 15.
        const int fx = x % 5, fy = (y + (x / 5) * 2) % 5;
        constexpr TRgb kPetals[] = {{236, 80, 96}, {250, 220, 80}, {200, 120, 230}};
        if (fx == 2 && fy == 2) {
            return kGold[2];
        }
        if (std::abs(fx - 2) + std::abs(fy - 2) == 1) {
            return kPetals[(x / 5 + y / 5) % 3];
        }
        return Grass(x, y);
    });
}

// Draws an object of w x h pixels into a scratch canvas, outlines it, and places it as upper
// chips starting at the given chips (row by row, width w / 16).
void PlaceObject(TCanvas& c, std::initializer_list<int> chips, int w, int h,
                 const std::function<void(TCanvas&)>& draw) {
    // The object is drawn and outlined as a whole and only then cut into tiles, so no dark line
    // appears where two of its chips meet. Both w and h have to be multiples of 16, with one chip
    // number for each tile.
    TCanvas scratch(w, h);
    draw(scratch);
    scratch.Outline(0, 0, w, h, Dark);
    int i = 0;
    for (int chip : chips) {
        // Counts through the tiles row by row. For a 32-pixel object the third chip has i = 2,
        // giving tx = 0 and ty = 1, the lower left quarter.
        const int tx = i % (w / 16), ty = i / (w / 16);
        c.Blit(UpperX(chip), UpperY(chip), scratch, tx * 16, ty * 16, 16, 16, false);
        ++i;
    }
}

// A round crown of leaves lit from the top left.
void Crown(TCanvas& s, int x, int y, int w, int h) {
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            // Scales the box to -1 to 1 in both directions, measured at pixel centres, so r > 1
            // cuts out an ellipse whatever its size.
            const double u = (i + 0.5 - cx) / (w / 2.0), v = (j + 0.5 - cy) / (h / 2.0);
            const double r = u * u + v * v;
            if (r > 1) {
                continue;
            }
            // Light grows toward the top left, and the hash adds up to about 0.32 either way,
            // which roughens the borders between the three greens. In the middle of the crown only
            // this noise is left.
            const double light = -u * 0.6 - v * 0.8 + (Hash(i, j, 3) - 128) / 400.0;
            s.Put(i, j, light > 0.55 ? kLeaf[3] : light > -0.1 ? kLeaf[2] : kLeaf[1]);
        }
    }
    // Clumps: small dark arcs that break up the ball.
    for (int k = 0; k < w * h / 40; ++k) {
        // The number of clumps follows the area: 14 x 22 gives 308 / 40 = 7. The maximum with 1
        // avoids a remainder by zero when the crown is 4 pixels or less across. Position plays no
        // part in the hash, so crowns of equal size get the same clumps.
        const int i = x + 2 + Hash(k, w, 4) % std::max(1, w - 4);
        const int j = y + 2 + Hash(k, h, 5) % std::max(1, h - 4);
        // Both pixels must already be drawn, otherwise a clump near the rim would add leaves
        // outside the round shape.
        if (!s.IsClear(i, j) && !s.IsClear(i + 1, j)) {
            s.Put(i, j, kLeaf[1]);
            s.Put(i + 1, j, kLeaf[0]);
        }
    }
}

void Trunk(TCanvas& s, int x, int y, int w, int h) {
    s.Fill(x, y, w, h, kWood[1]);
    s.Fill(x, y, 1, h, kWood[2]);
    // The bottom row is one pixel wider on each side, like roots spreading, so the caller has to
    // leave room beside the trunk.
    s.Fill(x - 1, y + h - 1, w + 2, 1, kWood[0]);
}

void DrawUpperChips(TCanvas& c) {
    PlaceObject(c, {kUpperTreeTop, kUpperTreeTrunk}, 16, 32, [](TCanvas& s) {
        // The trunk comes first because the crown reaches down to row 22 and has to cover its top
        // at row 20. The cut at row 16 leaves the upper chip with leaves only.
        Trunk(s, 6, 20, 4, 10);
        Crown(s, 1, 1, 14, 22);
    });
    PlaceObject(c, {kUpperPineTop, kUpperPineTrunk}, 16, 32, [](TCanvas& s) {
        Trunk(s, 7, 24, 3, 6);
        for (int layer = 0; layer < 3; ++layer) {
            const int top = 1 + layer * 7;
            for (int j = 0; j < 10; ++j) {
                // Lower layers spread faster: in the last row half is 6, 8 and 9. At 9 the layer
                // is wider than the canvas, and Put drops the pixel that is over on each side.
                const int half = 2 + j * (3 + layer) / 6;
                for (int i = -half; i < half; ++i) {
                    // The left part of each row is lit and the last two rows are dark. Layers are
                    // 10 rows high but start 7 rows apart, so the next one covers the middle of
                    // that dark hem and leaves it visible at the sides.
                    s.Put(8 + i, top + j, i < -half / 3 ? kLeaf[2] : j > 7 ? kLeaf[0] : kLeaf[1]);
                }
            }
        }
    });
    PlaceObject(c, {kUpperBush}, 16, 16, [](TCanvas& s) { Crown(s, 1, 3, 14, 12); });
    PlaceObject(c, {kUpperRock}, 16, 16, [](TCanvas& s) {
        s.Ellipse(2, 5, 12, 10, kStone[2]);
        s.Ellipse(3, 6, 6, 4, kStone[3]);
        s.Fill(4, 13, 9, 1, kStone[1]);
    });
    PlaceObject(c, {kUpperFenceAcross}, 16, 16, [](TCanvas& s) {
        // The rails run from edge to edge, so fence tiles placed side by side connect. With no
        // clear pixel at their ends, no rim is drawn across the join.
        s.Fill(0, 5, 16, 2, kWood[3]);
        s.Fill(0, 10, 16, 2, kWood[2]);
        s.Fill(6, 2, 4, 13, kWood[2]);
        s.Fill(6, 2, 4, 1, kWood[3]);
    });
    PlaceObject(c, {kUpperFenceDown}, 16, 16, [](TCanvas& s) {
        // The pole fills all 16 rows for the same reason as the rails of the other fence, so that
        // tiles placed one below the other connect.
        s.Fill(7, 0, 2, 16, kWood[2]);
        s.Fill(6, 4, 4, 8, kWood[2]);
        s.Fill(6, 4, 4, 1, kWood[3]);
    });
    PlaceObject(c, {kUpperFencePost}, 16, 16, [](TCanvas& s) {
        s.Fill(6, 2, 4, 13, kWood[2]);
        s.Fill(6, 2, 4, 1, kWood[3]);
    });
    PlaceObject(c, {kUpperSign}, 16, 16, [](TCanvas& s) {
        s.Fill(7, 9, 2, 6, kWood[1]);
        s.Fill(2, 2, 12, 8, kWood[3]);
        s.Fill(4, 4, 8, 1, kWood[1]);
        s.Fill(4, 6, 6, 1, kWood[1]);
    });
    auto chest = [](bool open) {
        // The returned painter keeps its own copy of the flag, since the parameter is gone by the
        // time PlaceObject calls it. Both states share the same box, so the chest does not move
        // when it opens.
        return [open](TCanvas& s) {
            s.Fill(2, 7, 12, 7, kWood[2]);
            s.Fill(2, 13, 12, 1, kWood[1]);
            s.Fill(2, 9, 12, 1, kGold[1]);
            if (open) {
                s.Fill(2, 2, 12, 5, kWood[1]);
                s.Fill(3, 6, 10, 2, kBlack);
                s.Fill(6, 6, 3, 1, kGold[2]);
            } else {
                s.Fill(2, 4, 12, 4, kWood[3]);
                s.Fill(2, 7, 12, 1, kWood[1]);
                s.Fill(7, 7, 2, 3, kGold[2]);
            }
        };
    };
    PlaceObject(c, {kUpperChestShut}, 16, 16, chest(false));
    PlaceObject(c, {kUpperChestOpen}, 16, 16, chest(true));
    PlaceObject(c, {kUpperBarrel}, 16, 16, [](TCanvas& s) {
        s.Fill(3, 3, 10, 12, kWood[2]);
        s.Fill(3, 3, 2, 12, kWood[3]);
        s.Fill(3, 5, 10, 1, kStone[1]);
        s.Fill(3, 12, 10, 1, kStone[1]);
        // The lid goes on last to cover the straight upper edge of the staves and give the barrel
        // a round top.
        s.Ellipse(3, 1, 10, 4, kWood[1]);
    });
    PlaceObject(c, {kUpperPot}, 16, 16, [](TCanvas& s) {
        s.Ellipse(3, 5, 10, 10, {184, 110, 70});
        s.Ellipse(4, 6, 4, 4, {220, 150, 100});
        s.Fill(5, 3, 6, 3, {160, 90, 60});
        s.Fill(6, 3, 4, 1, kBlack);
    });
    PlaceObject(c, {kUpperWell}, 16, 16, [](TCanvas& s) {
        s.Ellipse(1, 3, 14, 12, kStone[2]);
        s.Ellipse(4, 5, 8, 6, kWater[1]);
        s.Fill(5, 7, 3, 1, kWater[3]);
        s.Fill(1, 0, 2, 9, kWood[1]);
        s.Fill(13, 0, 2, 9, kWood[1]);
        // The beam is drawn after both posts so that it lies across their upper ends.
        s.Fill(1, 0, 14, 2, kRed[1]);
    });
    PlaceObject(c, {kUpperTable}, 16, 16, [](TCanvas& s) {
        s.Fill(1, 3, 14, 7, kWood[3]);
        s.Fill(1, 9, 14, 2, kWood[1]);
        s.Fill(2, 11, 2, 4, kWood[1]);
        s.Fill(12, 11, 2, 4, kWood[1]);
    });
    PlaceObject(c, {kUpperStool}, 16, 16, [](TCanvas& s) {
        s.Ellipse(4, 6, 8, 4, kWood[3]);
        s.Fill(5, 9, 2, 5, kWood[1]);
        s.Fill(9, 9, 2, 5, kWood[1]);
    });
    PlaceObject(c, {kUpperBedHead, kUpperBedFoot}, 16, 32, [](TCanvas& s) {
        s.Fill(1, 1, 14, 29, kWood[1]);
        s.Fill(2, 3, 12, 26, kWhite);
        s.Fill(3, 4, 10, 5, {230, 230, 244});
        // The blanket covers rows 12 to 28 and so crosses the cut at row 16. Drawing the bed in
        // one piece keeps it continuous between the two chips.
        s.Fill(2, 12, 12, 17, {80, 120, 200});
        s.Fill(2, 12, 12, 2, {120, 160, 230});
    });
    PlaceObject(c, {kUpperShelfTop, kUpperShelfBottom}, 16, 32, [](TCanvas& s) {
        s.Fill(0, 0, 16, 31, kWood[1]);
        constexpr TRgb kBooks[] = {{170, 40, 40}, {50, 90, 170}, {60, 140, 70}, {200, 170, 60}};
        for (int shelf = 0; shelf < 3; ++shelf) {
            const int y = 2 + shelf * 10;
            s.Fill(1, y, 14, 8, kWood[0]);
            for (int b = 0; b < 6; ++b) {
                // Every second book starts a row lower and is a row shorter, so all of them stand
                // on the same level. Adding the shelf number shifts both heights and colours, so
                // the three shelves do not look alike.
                s.Fill(2 + b * 2, y + 1 + (b + shelf) % 2, 2, 7 - (b + shelf) % 2,
                       kBooks[(b + shelf) % 4]);
            }
        }
    });
    PlaceObject(c,
                {kUpperBigTreeTopLeft, kUpperBigTreeTopRight, kUpperBigTreeBottomLeft,
                 kUpperBigTreeBottomRight},
                32, 32, [](TCanvas& s) {
                    Trunk(s, 13, 22, 6, 9);
                    s.Fill(11, 30, 10, 1, kWood[0]);
                    Crown(s, 1, 1, 30, 24);
                    // A few red apples.
                    for (const auto& a : {std::pair{8, 8}, {20, 6}, {24, 15}, {12, 17}}) {
                        // The apples have to follow the crown, which would otherwise paint over
                        // them. Each is a light pixel with a darker one to its right.
                        s.Put(a.first, a.second, {220, 40, 40});
                        s.Put(a.first + 1, a.second, {180, 20, 30});
                    }
                });
    PlaceObject(c, {kUpperFlowerPot}, 16, 16, [](TCanvas& s) {
        s.Fill(4, 9, 8, 6, {184, 110, 70});
        s.Fill(3, 9, 10, 2, {210, 140, 90});
        // The leaves reach row 9 and overlap the rim of the pot by one row, so the plant does not
        // float above it. The blossoms go on top of the leaves.
        Crown(s, 3, 2, 10, 8);
        s.Put(6, 4, {236, 80, 96});
        s.Put(9, 5, {250, 220, 80});
        s.Put(7, 7, {236, 80, 96});
    });
    PlaceObject(c, {kUpperLampTop, kUpperLampPost}, 16, 32, [](TCanvas& s) {
        // The pole runs from row 8 to row 29 and so passes through both chips. The lamp itself
        // lies entirely in the upper one.
        s.Fill(7, 8, 2, 22, kStone[0]);
        s.Fill(5, 29, 6, 2, kStone[1]);
        s.Fill(5, 2, 6, 6, {250, 230, 140});
        s.Fill(6, 3, 2, 3, kWhite);
        s.Fill(4, 1, 8, 1, kStone[1]);
        s.Fill(4, 8, 8, 1, kStone[1]);
    });
    PlaceObject(c, {kUpperGrave}, 16, 16, [](TCanvas& s) {
        s.Fill(4, 4, 8, 10, kStone[2]);
        s.Ellipse(4, 1, 8, 6, kStone[2]);
        s.Fill(7, 4, 2, 6, kStone[1]);
        s.Fill(5, 6, 6, 1, kStone[1]);
        s.Fill(3, 14, 10, 1, kStone[1]);
    });
    PlaceObject(c, {kUpperCrate}, 16, 16, [](TCanvas& s) {
        s.Fill(2, 3, 12, 12, kWood[2]);
        // The frame and the diagonal brace share one dark colour. The light strip comes last and
        // covers the start of the brace, just under the top of the frame.
        s.Frame(2, 3, 12, 12, kWood[1]);
        s.Line(3, 4, 12, 13, kWood[1]);
        s.Fill(3, 4, 10, 1, kWood[3]);
    });
}

} // namespace

TCanvas DrawWorldChipSet() {
    // All the chips share one palette, so their colours together must stay within the 255 that
    // IndexOf can hand out. The painters below fill separate areas, so their order does not change
    // the picture, though it can change which index a colour gets.
    TCanvas c(480, 256, {0, 0, 0});
    DrawWater(c);
    DrawAnimated(c);
    DrawAutoTiles(c);
    DrawLowerChips(c);
    DrawUpperChips(c);
    return c;
}
