/*
 * Paints the demo's full-screen pictures and its system graphics in code. Each Draw function
 * creates its own canvas, paints it from back to front and returns it by value, while the helpers
 * in the unnamed namespace paint onto a canvas handed to them. Later paint covers earlier paint,
 * so the order of the calls is part of each picture, and an outline has to follow the shape it
 * surrounds. Lettering is built on a small scratch canvas first, so that its rim is worked out
 * from the glyphs alone and not from the background. The functions share no mutable state and can
 * run in any order.
 */
#include "DemoArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr TRgb kInk = {20, 20, 40};
constexpr TRgb kWhite = {255, 255, 255};

// Handed to Outline as the colour rule, so that a rim takes a dark tone of the colour it is given
// instead of one fixed ink.
TRgb Rim(TRgb c) {
    return Shade(c, 30);
}

// A 5 x 7 character stretched to 5 x 14 with a dark rim, for the 8 x 16 digit cells.
void TallGlyph(TCanvas& c, int x, int y, char ch, TRgb top, TRgb bottom) {
    // The character is drawn once at its natural size and serves only as a mask; its white never
    // reaches the result.
    TCanvas small(5, 7);
    small.Text(0, 0, std::string_view(&ch, 1), 1, kWhite);
    TCanvas cell(8, 16);
    for (int j = 0; j < 14; ++j) {
        for (int i = 0; i < 5; ++i) {
            // Halving j doubles each glyph row. The colour changes at j = 7, so the middle glyph
            // row, drawn at j = 6 and 7, is split between the two tones.
            if (!small.IsClear(i, j / 2)) {
                // The offset of one leaves an empty pixel round the 5 x 14 glyph, which is the
                // room the rim needs inside the cell.
                cell.Put(1 + i, 1 + j, j < 7 ? top : bottom);
            }
        }
    }
    cell.Outline(0, 0, 8, 16, [](TRgb) { return kInk; });
    c.Blit(x, y, cell, 0, 0, 8, 16);
}

// Big outlined text: a vertical two-tone fill, a dark rim and a drop shadow.
void TitleText(TCanvas& c, int x, int y, std::string_view text, int scale, TRgb top, TRgb bottom,
               TRgb shadowColour) {
    // The scratch canvas ends up TextWidth + 6 pixels wide and 7 * scale + 6 high, which leaves
    // space for the rim and the shadow. Callers that centre a title use the same + 6, so change
    // both together.
    const int w = TCanvas::TextWidth(text, scale) + 4, h = 7 * scale + 4;
    TCanvas s(w + 2, h + 2);
    s.Text(2, 2, text, scale, top);
    // Recolours the lower three of the seven glyph rows. At scale 4 the text covers rows 2 to 29
    // and the second tone starts at row 18. This has to come before the outline, or the rim in
    // those rows would be repainted too.
    for (int j = 2 + 4 * scale; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            if (!s.IsClear(i, j)) {
                s.Put(i, j, bottom);
            }
        }
    }
    s.Outline(0, 0, w + 2, h + 2, Rim);
    // A drop shadow one pixel down and right of the rim.
    std::vector<std::pair<int, int>> shadow;
    // The shadow pixels are collected first and painted afterwards. Painting during the scan would
    // let each new shadow pixel cast another one and smear the shadow down to the corner. Both
    // loops start at 1 because they look one pixel up and left.
    for (int j = 1; j < h + 2; ++j) {
        for (int i = 1; i < w + 2; ++i) {
            if (s.IsClear(i, j) && !s.IsClear(i - 1, j - 1)) {
                shadow.emplace_back(i, j);
            }
        }
    }
    for (const auto& [i, j] : shadow) {
        s.Put(i, j, shadowColour);
    }
    c.Blit(x, y, s, 0, 0, w + 2, h + 2);
}

// Vertical gradient in bands, so a picture keeps a small palette.
void Gradient(TCanvas& c, int x, int y, int w, int h, TRgb top, TRgb bottom, int bands) {
    for (int j = 0; j < h; ++j) {
        // Bands run from 0 to bands - 1 and the mixing weight from 0 to 256, so the last band is
        // fully the bottom colour. With 150 rows and 14 bands, row 149 gives band 13 and weight
        // 256. The max avoids a division by zero for a single band.
        const int band = j * bands / h;
        c.Fill(x, y + j, w, 1, Mix(top, bottom, band * 256 / std::max(1, bands - 1)));
    }
}

// Builds a cloud from three overlapping ellipses, sized in fractions of w. With wrap set, whatever
// crosses the left or right edge reappears on the opposite side; there is no wrapping from top to
// bottom.
void Cloud(TCanvas& c, int x, int y, int w, bool wrap) {
    const TRgb light = {250, 250, 255}, shade = {210, 220, 240};
    auto blob = [&](int bx, int by, int bw, int bh, TRgb colour) {
        // Wrapping draws three copies, one canvas width apart. On a 320-pixel canvas a blob at x
        // 300 and 40 wide also appears at -20, which fills columns 0 to 19. Without wrap the loop
        // runs once with dx = 0.
        for (int dx = wrap ? -c.Width() : 0; dx <= (wrap ? c.Width() : 0); dx += c.Width()) {
            c.Ellipse(bx + dx, by, bw, bh, colour);
        }
    };
    // All shaded blobs come before the light ones, since a later shaded blob would cover the light
    // part of its neighbour. The light copies are narrower and end four pixels higher, which
    // leaves a shaded underside.
    blob(x, y + w / 6, w, w / 4, shade);
    blob(x + w / 8, y, w / 2, w / 3, shade);
    blob(x + w / 3, y - w / 10, w / 2, w / 3, shade);
    blob(x + 2, y + w / 6 - 2, w - 4, w / 4 - 2, light);
    blob(x + w / 8 + 2, y - 2, w / 2 - 4, w / 3 - 2, light);
    blob(x + w / 3 + 2, y - w / 10 - 2, w / 2 - 4, w / 3 - 2, light);
}

// Rolling hills: a ridge line from a sum of sines, filled below.
void Hills(TCanvas& c, int base, int height, double phase, TRgb colour, TRgb edge) {
    for (int x = 0; x < c.Width(); ++x) {
        // One turn of t spans the canvas, and the sines use whole multiples of it, so the ridge
        // meets itself at the left and right edges.
        const double t = x * 2 * std::numbers::pi / c.Width();
        // The bracket stays between 0.1 and 1.0, so the ridge lies between base - height and
        // roughly base - height / 10. For base 170 and height 40 that is about rows 130 to 166.
        const int ridge = base - static_cast<int>(height * (0.55 + 0.3 * std::sin(2 * t + phase) +
                                                            0.15 * std::sin(5 * t + 2 * phase)));
        c.Fill(x, ridge, 1, c.Height() - ridge, colour);
        // The edge pixel lies inside the column just filled, so it has to be painted second.
        c.Put(x, ridge, edge);
    }
}

void Mountains(TCanvas& c, int base, TRgb colour, TRgb snow) {
    // Each entry holds the centre column, the half width at the foot and the height. Later peaks
    // overlap earlier ones.
    const int peaks[][3] = {{40, 70, 60}, {110, 50, 70}, {190, 80, 55}, {270, 60, 65}};
    for (const auto& p : peaks) {
        for (int j = 0; j < p[2]; ++j) {
            // The half width grows in proportion to the row. For the first peak, row 30 of 60
            // gives 30 * 70 / 60 = 35 pixels to each side.
            const int half = j * p[1] / p[2];
            const int y = base - p[2] + j;
            c.Fill(p[0] - half, y, 2 * half + 1, 1, j < p[2] / 5 ? snow : colour);
            // Repaints the right half, centre column included, in a darker tone so the light seems
            // to come from the left. The top fifth counts as snow: 12 rows of a 60-row peak.
            c.Fill(p[0], y, half + 1, 1, j < p[2] / 5 ? Shade(snow, 85) : Shade(colour, 85));
        }
    }
}

} // namespace

// Lays out the 160 x 80 sheet: window background, frame, cursors and shop icons in the top 32
// rows, then a strip of flat colours, digits and shadows, then two rows of text colours. The
// positions are fixed cells, so a shape must not spill into its neighbour.
TCanvas DrawSystemGraphic() {
    TCanvas c(160, 80);
    // Window background: a deep blue, lighter at the top.
    Gradient(c, 0, 0, 32, 32, {64, 96, 192}, {16, 28, 96}, 16);

    // Frame: dark rim, a light and a mid line, a dark inner line; clear inside.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (x >= 8 && x < 24 && y >= 8 && y < 24) {
                continue; // the arrows live here
            }
            // Distance from the nearest border, measured to the pixel's centre: 0.5 on the
            // outermost ring, 1.5 on the next.
            double e = std::min({x, y, 31 - x, 31 - y}) + 0.5;
            const double cx = x < 16 ? 4.0 : 28.0, cy = y < 16 ? 4.0 : 28.0;
            if (std::abs(x + 0.5 - cx) <= 4 && std::abs(y + 0.5 - cy) <= 4 && (x < 4 || x >= 28) &&
                (y < 4 || y >= 28)) {
                // In the four 4 x 4 corner blocks the distance is taken from a circle instead,
                // which rounds the frame. Pixel (0, 0) is 4.95 from the circle's centre, giving
                // -0.45, and stays clear.
                e = 4.5 - std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            }
            static constexpr TRgb kRamp[] = {
                {24, 24, 56}, {236, 240, 252}, {156, 176, 224}, {36, 48, 100}};
            // The test for e >= 0 must come before the cast, because the cast rounds -0.45 to 0
            // and would paint the corner pixel dark.
            if (e >= 0 && e < 4) {
                c.Put(32 + x, y, kRamp[static_cast<int>(e)]);
            }
        }
    }
    // Arrows: a white triangle over a dark rim.
    for (int j = 0; j < 4; ++j) {
        // The first triangle widens downward from row 10 and the second upward from row 21, so
        // they point up and down. Both are centred on x = 48 and reach a width of 8.
        c.Fill(48 - j - 1, 10 + j, 2 * j + 2, 1, kWhite);
        c.Fill(48 - j - 1, 21 - j, 2 * j + 2, 1, kWhite);
    }
    // Each arrow is outlined in its own 16 x 8 half.
    c.Outline(40, 8, 16, 8, [](TRgb) { return kInk; });
    c.Outline(40, 16, 16, 8, [](TRgb) { return kInk; });

    // Cursor, two brightness steps for blinking: a bright rounded frame, a light inside.
    for (int f = 0; f < 2; ++f) {
        const int ox = 64 + 32 * f;
        const TRgb edge = f == 0 ? TRgb{255, 255, 255} : TRgb{200, 216, 250};
        const TRgb inner = f == 0 ? TRgb{120, 156, 236} : TRgb{96, 130, 214};
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const int e = std::min({x, y, 31 - x, 31 - y});
                const bool corner = (x == 0 || x == 31) && (y == 0 || y == 31);
                if (corner) {
                    continue;
                }
                c.Put(ox + x, y, e == 0 ? edge : e == 1 ? Shade(edge, 85) : inner);
            }
        }
    }

    // Shop icons, four frames each: better (green up), same (white bar), worse (red down),
    // equipped (gold E).
    for (int frame = 0; frame < 4; ++frame) {
        // The bob sequence 0, -1, 0, 1 makes the arrows rock. It is added for the green arrow and
        // subtracted for the red one, so both move toward their own tips at the same time. Even at
        // the extremes a free row remains for the rim inside the 8 x 8 cell.
        const int ox = 128 + 8 * frame, bob = frame == 1 ? -1 : frame == 3 ? 1 : 0;
        for (int j = 0; j < 3; ++j) {
            c.Fill(ox + 3 - j, 2 + j + bob, 2 * j + 2, 1, {96, 230, 96});
            c.Fill(ox + 3 - j, 16 + 5 - j - bob, 2 * j + 2, 1, {240, 90, 90});
        }
        c.Fill(ox + 3, 5 + bob, 2, 1, {96, 230, 96});
        c.Fill(ox + 3, 18 - bob, 2, 1, {240, 90, 90});
        c.Fill(ox + 1, 11, 6, 2, frame % 2 ? TRgb{220, 220, 230} : kWhite);
        const TRgb gold = frame % 2 ? TRgb{230, 190, 60} : TRgb{255, 224, 100};
        c.Fill(ox + 2, 25, 4, 1, gold);
        c.Fill(ox + 2, 27, 3, 1, gold);
        c.Fill(ox + 2, 29, 4, 1, gold);
        c.Fill(ox + 2, 25, 1, 5, gold);
        // The four icons of a frame are stacked in 8-pixel rows, and each cell is outlined
        // separately.
        for (int r = 0; r < 4; ++r) {
            c.Outline(ox, 8 * r, 8, 8, [](TRgb) { return kInk; });
        }
    }

    // The screen background colour (pixel 0, 32) and the text shadow colour (pixel 16, 32).
    c.Fill(0, 32, 16, 16, {16, 16, 40});
    c.Fill(16, 32, 16, 16, {8, 8, 16});

    // Timer digits and colon.
    for (int d = 0; d < 10; ++d) {
        TallGlyph(c, 32 + 8 * d, 32, static_cast<char>('0' + d), kWhite, {200, 210, 240});
    }
    TallGlyph(c, 112, 32, ':', kWhite, {200, 210, 240});

    // Vehicle shadow: a soft outer and a darker inner ellipse, drawn over each other.
    c.Ellipse(128 + 1, 32 + 9, 14, 6, {40, 40, 48});
    c.Ellipse(144 + 3, 32 + 10, 10, 4, {24, 24, 32});

    // Text colours: each a four-step gradient from light at the top.
    static constexpr TRgb kText[20][2] = {
        {{255, 255, 255}, {196, 200, 220}}, {{176, 208, 255}, {100, 140, 236}},
        {{255, 236, 120}, {236, 176, 40}},  {{160, 160, 170}, {108, 108, 120}},
        {{255, 196, 96}, {236, 120, 32}},   {{255, 120, 120}, {216, 40, 48}},
        {{150, 244, 150}, {56, 184, 64}},   {{150, 240, 244}, {48, 180, 200}},
        {{255, 180, 224}, {228, 100, 176}}, {{210, 170, 255}, {148, 96, 232}},
        {{224, 176, 128}, {168, 112, 64}},  {{120, 140, 220}, {56, 72, 176}},
        {{200, 232, 255}, {120, 190, 240}}, {{220, 255, 120}, {150, 210, 40}},
        {{255, 224, 160}, {220, 170, 90}},  {{230, 230, 240}, {160, 170, 190}},
        {{96, 96, 112}, {48, 48, 64}},      {{255, 160, 160}, {220, 110, 130}},
        {{120, 220, 200}, {40, 160, 150}},  {{230, 210, 255}, {180, 160, 230}},
    };
    for (int k = 0; k < 20; ++k) {
        // Twenty 16 x 16 swatches in two rows of ten, starting at row 48.
        const int ox = 16 * (k % 10), oy = 48 + 16 * (k / 10);
        for (int j = 0; j < 16; ++j) {
            // Rows 0 to 6 give step 0, rows 7 to 9 step 1, rows 10 to 12 step 2 and rows 13 to 15
            // step 3, with weights 0, 85, 170 and 256. The clamp catches the first rows, where (j
            // - 4) / 3 is -1.
            const int step = std::clamp((j - 4) / 3, 0, 3);
            c.Fill(ox, oy + j, 16, 1, Mix(kText[k][0], kText[k][1], step * 256 / 3));
        }
    }
    return c;
}

TCanvas DrawSystem2Graphic() {
    TCanvas c(80, 96);
    // Marker 1: a bouncing gold arrow; marker 2: a turning white sparkle.
    for (int e = 0; e < 3; ++e) {
        const int ox = 16 * e;
        for (int j = 0; j < 5; ++j) {
            // Rows shrink from 10 pixels to 2, so the arrow points down; adding e lowers it by one
            // pixel per frame.
            c.Fill(ox + 8 - (5 - j), 4 + j + e, 2 * (5 - j), 1,
                   j < 2 ? TRgb{255, 236, 120} : TRgb{236, 176, 40});
        }
        // The sparkle's arms reach 2, 3 and then 4 pixels from the centre at row 24.
        const int arm = 2 + e;
        c.Fill(ox + 8 - arm, 16 + 8, 2 * arm, 1, kWhite);
        c.Fill(ox + 7, 16 + 8 - arm, 2, 2 * arm, kWhite);
        c.Fill(ox + 7, 16 + 7, 2, 3, {255, 240, 160});
    }
    // One call can rim all six cells because every shape leaves free pixels along its cell's
    // border, so no rim runs into the next cell.
    c.Outline(0, 0, 48, 32, [](TRgb) { return kInk; });

    // Gauges: caps and an empty middle round a dark bar; the fills cover its inside.
    static constexpr TRgb kFill[3][2] = {{{240, 200, 60}, {255, 250, 200}},
                                         {{80, 210, 90}, {190, 255, 190}},
                                         {{80, 140, 240}, {190, 220, 255}}};
    for (int kind = 0; kind < 3; ++kind) {
        const int oy = 32 + 16 * kind;
        const TRgb frame = {200, 204, 220}, inside = {30, 30, 44};
        c.Fill(10, oy + 5, 6, 6, frame); // left cap
        c.Fill(11, oy + 6, 5, 4, inside);
        c.Fill(16, oy + 5, 16, 1, frame); // empty middle
        c.Fill(16, oy + 10, 16, 1, frame);
        c.Fill(16, oy + 6, 16, 4, inside);
        c.Fill(32, oy + 5, 6, 6, frame); // right cap
        c.Fill(32, oy + 6, 5, 4, inside);
        // Clearing the four outermost corner pixels rounds the caps.
        c.Erase(10, oy + 5);
        c.Erase(10, oy + 10);
        c.Erase(37, oy + 5);
        c.Erase(37, oy + 10);
        for (int f = 0; f < 2; ++f) {
            // The fills use rows 6 to 9 of the cell, the same four rows as the dark inside, so
            // they leave the frame lines visible. Each column is identical, so a fill can be
            // repeated or cut at any width.
            const int ox = 48 + 16 * f;
            c.Fill(ox, oy + 6, 16, 2, Shade(kFill[kind][f], 115));
            c.Fill(ox, oy + 8, 16, 2, kFill[kind][f]);
        }
    }
    // Large digits for battle numbers.
    for (int d = 0; d < 10; ++d) {
        TallGlyph(c, 8 * d, 80, static_cast<char>('0' + d), kWhite, {255, 230, 140});
    }
    return c;
}

TCanvas DrawSkyPanorama() {
    TCanvas c(320, 240);
    // Lightest at mid height, the same colour at top and bottom so the picture wraps.
    for (int y = 0; y < 240; ++y) {
        // The weight t climbs from 0 at row 0 to 1 at row 120 and falls back, so row 239 lands in
        // band 0 again, next to row 0. Row 60 has t = 0.5, band 5 and mixing weight 116.
        const double t = (1 - std::cos(y * 2 * std::numbers::pi / 240)) / 2;
        const int band = static_cast<int>(t * 11);
        c.Fill(0, y, 320, 1, Mix({60, 110, 210}, {170, 210, 250}, band * 256 / 11));
    }
    // Clouds wrap only sideways, so their heights are chosen to keep them clear of the top and
    // bottom edges, where the picture would show a cut.
    Cloud(c, 20, 40, 70, true);
    Cloud(c, 150, 90, 90, true);
    Cloud(c, 260, 30, 60, true);
    Cloud(c, 80, 170, 80, true);
    Cloud(c, 230, 200, 70, true);
    return c;
}

TCanvas DrawTitleScreen() {
    TCanvas c(320, 240);
    Gradient(c, 0, 0, 320, 150, {24, 40, 110}, {250, 180, 130}, 14);
    // Stars in the upper sky.
    for (int i = 0; i < 40; ++i) {
        // The scaling suits hash values of 0 to 255: 255 becomes column 318 and row 59.
        const int x = Hash(i, 1, 77) * 320 / 256, y = Hash(i, 2, 77) * 60 / 256;
        c.Put(x, y, i % 3 ? TRgb{255, 255, 220} : TRgb{180, 200, 255});
    }
    c.Ellipse(236, 96, 34, 34, {255, 230, 150}); // the setting sun
    c.Ellipse(241, 101, 24, 24, {255, 246, 200});
    Mountains(c, 150, {110, 100, 150}, {236, 230, 250});
    c.Fill(0, 150, 320, 90, {96, 110, 130}); // the plain at the mountains' feet
    Hills(c, 170, 40, 0.5, {70, 130, 80}, {110, 170, 100});
    Hills(c, 205, 36, 2.1, {40, 96, 60}, {70, 130, 70});
    // A castle on the far hill.
    const TRgb wall = {60, 56, 90}, lit = {255, 220, 120};
    c.Fill(60, 118, 44, 24, wall);
    c.Fill(56, 104, 10, 38, wall);
    c.Fill(98, 104, 10, 38, wall);
    c.Fill(76, 96, 12, 22, wall);
    // Battlements: blocks of 4 pixels every 9 pixels, standing on the wall's top edge at row 118.
    for (int i = 0; i < 5; ++i) {
        c.Fill(60 + i * 9, 115, 4, 3, wall);
    }
    for (const int x : {56, 76, 98}) {
        for (int j = 0; j < 8; ++j) {
            // Each roof widens from 2 to 12 pixels over eight rows and ends directly above its
            // tower, whose top is row 96 in the middle and row 104 at the sides. The formula for
            // the start row has to follow any change to the tower heights.
            c.Fill(x + 5 - j * 6 / 8 - 1, (x == 76 ? 88 : 96) + j, 2 * (j * 6 / 8) + 2, 1,
                   {150, 50, 60});
        }
    }
    c.Fill(80, 104, 3, 4, lit);
    c.Fill(60, 112, 2, 3, lit);
    c.Fill(102, 112, 2, 3, lit);
    c.Fill(78, 132, 8, 10, {30, 24, 40});
    // Centres the whole scratch canvas of TitleText, including its 6 extra pixels; the plain text
    // below has no such margin.
    TitleText(c, 160 - (TCanvas::TextWidth("ORV QUEST", 4) + 6) / 2, 28, "ORV QUEST", 4,
              {255, 236, 130}, {236, 160, 40}, {40, 20, 60});
    c.Text(160 - TCanvas::TextWidth("A SMALL ADVENTURE", 1) / 2, 72, "A SMALL ADVENTURE", 1,
           {240, 240, 255});
    return c;
}

TCanvas DrawGameOverScreen() {
    TCanvas c(320, 240);
    // Dark red fading to black toward the edges.
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // An elliptical distance: 0 at the centre, 1 at the middle of each edge and about 1.41
            // in the corners.
            const double r = std::hypot((x - 160) / 160.0, (y - 120) / 120.0);
            // Seven bands, black from distance 1 outward. Corners would reach band 8 and a weight
            // beyond 256, so the clamp is needed. Pixel (240, 120) has distance 0.5, band 3 and
            // weight 128.
            const int band = std::clamp(static_cast<int>(r * 6), 0, 6);
            c.Put(x, y, Mix({90, 16, 24}, {0, 0, 0}, band * 256 / 6));
        }
    }
    // A grave with a sword before it.
    const TRgb stone = {120, 116, 130}, stoneLit = {160, 156, 170};
    c.Fill(136, 140, 48, 50, stone);
    // The ellipse overlaps the block's upper part and gives the stone its rounded top.
    c.Ellipse(136, 120, 48, 40, stone);
    c.Ellipse(142, 126, 20, 16, stoneLit);
    c.Fill(156, 140, 8, 30, Shade(stone, 70));
    c.Fill(146, 150, 28, 7, Shade(stone, 70));
    c.Fill(120, 190, 80, 4, {40, 30, 30});
    c.Fill(202, 150, 3, 40, {200, 204, 220});
    c.Fill(196, 146, 15, 3, {200, 160, 60});
    c.Fill(202, 140, 3, 6, {120, 70, 40});
    TitleText(c, 160 - (TCanvas::TextWidth("GAME OVER", 5) + 6) / 2, 44, "GAME OVER", 5,
              {255, 110, 100}, {200, 30, 40}, {0, 0, 0});
    return c;
}

TCanvas DrawBannerPicture() {
    TCanvas c(192, 48);
    const TRgb cloth = {190, 40, 50}, fold = {130, 24, 36}, hem = {250, 210, 90};
    // Tails behind the ends, then the ribbon.
    for (const int side : {0, 1}) {
        const int x = side == 0 ? 0 : 160;
        c.Fill(x, 16, 32, 22, fold);
        for (int j = 0; j < 11; ++j) {
            c.Erase(side == 0 ? x + j / 2 : x + 31 - j / 2, 16 + j);
            c.Erase(side == 0 ? x + j / 2 : x + 31 - j / 2, 37 - j);
        }
    }
    // Covers the inner 12 columns of both tails, which makes them seem to pass behind the ribbon.
    c.Fill(20, 8, 152, 26, cloth);
    c.Fill(20, 10, 152, 1, hem);
    c.Fill(20, 31, 152, 1, hem);
    // The strips of tail still visible below the ribbon's ends are darkened to look folded under
    // it.
    c.Fill(20, 34, 12, 4, Shade(fold, 70));
    c.Fill(160, 34, 12, 4, Shade(fold, 70));
    TitleText(c, 96 - (TCanvas::TextWidth("WELCOME!", 2) + 6) / 2, 12, "WELCOME!", 2,
              {255, 255, 255}, {250, 220, 150}, {90, 10, 20});
    c.Outline(0, 0, 192, 48, Rim);
    return c;
}

TCanvas DrawSunPicture() {
    TCanvas c(64, 64);
    // Rays: eight thin wedges, then the disc with a lighter centre.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Adding 0.5 measures from pixel centres, which keeps the sun symmetrical about the
            // canvas centre at 32.
            const double dx = x + 0.5 - 32, dy = y + 0.5 - 32, r = std::hypot(dx, dy);
            // The angle in eighths of a turn, so each ray lies on a whole number, and wedge is the
            // distance to the nearest ray, at most 0.5.
            const double a = std::atan2(dy, dx) * 8 / (2 * std::numbers::pi);
            const double wedge = std::abs(a - std::round(a));
            // The permitted distance shrinks from 0.18 at the centre to 0 at radius 31, so the
            // rays taper to points. Halfway out it is 0.09.
            if (r < 31 && wedge < 0.18 * (1 - r / 31)) {
                c.Put(x, y, {255, 200, 60});
            }
        }
    }
    c.Ellipse(14, 14, 36, 36, {255, 190, 40});
    c.Ellipse(17, 17, 30, 30, {255, 220, 80});
    c.Ellipse(22, 20, 16, 14, {255, 244, 170});
    c.Fill(24, 30, 3, 3, {120, 60, 20}); // a friendly face
    c.Fill(37, 30, 3, 3, {120, 60, 20});
    c.Line(26, 38, 37, 38, {200, 90, 30});
    // Raising both ends of the mouth by one pixel turns the line into a smile.
    c.Put(25, 37, {200, 90, 30});
    c.Put(38, 37, {200, 90, 30});
    c.Outline(0, 0, 64, 64, [](TRgb x) { return Shade(x, 70); });
    return c;
}
