/*
 * Paints demo battle pictures from plain shapes and arithmetic, each on a fresh canvas returned by
 * value. Monsters are built from overlapping shapes, later ones covering earlier ones, and get
 * their rim last, because the outline fills clear pixels beside painted ones. The backdrop and the
 * hit sheet go without a rim.
 */
#include "DemoArt.h"

#include <algorithm>
#include <cmath>

namespace {

TRgb Rim(TRgb c) {
    return Shade(c, 35);
}

// A round body with a lighter belly, two eyes and a rim: the shape of every demo monster.
TCanvas Blob(int w, int h, TRgb body, TRgb belly, int eyeGap) {
    TCanvas c(w, h);
    c.Ellipse(2, h / 5, w - 4, h - h / 5 - 2, body);
    c.Ellipse(w / 4, h / 2, w / 2, h / 2 - 4, belly);
    for (int side : {-1, 1}) {
        const int ex = w / 2 + side * eyeGap - 2;
        c.Fill(ex, h / 2 - 4, 5, 6, {250, 250, 250});
        c.Fill(ex + 1, h / 2 - 2, 3, 4, {20, 20, 40});
    }
    c.Outline(0, 0, w, h, Rim);
    return c;
}

} // namespace

TCanvas DrawSlimeBattler() {
    return Blob(48, 40, {72, 168, 232}, {150, 210, 248}, 7);
}

TCanvas DrawBatBattler() {
    TCanvas c = Blob(40, 32, {120, 72, 150}, {170, 120, 190}, 5);
    TCanvas wide(72, 40);
    wide.Blit(16, 4, c, 0, 0, 40, 32);
    // Wings: a fan of lines on both sides.
    for (int i = 0; i < 6; ++i) {
        wide.Line(18, 16, 2, 4 + 5 * i, {90, 50, 120});
        wide.Line(54, 16, 70, 4 + 5 * i, {90, 50, 120});
    }
    // The body was blitted with its own rim, so this pass rings it a second time: a channel of 120
    // became 42 there and becomes 14 here.
    wide.Outline(0, 0, 72, 40, Rim);
    return wide;
}

TCanvas DrawWolfBattler() {
    TCanvas c(64, 48);
    const TRgb fur = {150, 140, 130};
    c.Ellipse(10, 16, 44, 24, fur); // body
    c.Ellipse(2, 8, 22, 18, fur);   // head
    c.Fill(4, 4, 5, 7, fur);        // ears
    c.Fill(14, 4, 5, 7, fur);
    for (int leg : {14, 24, 38, 48}) {
        c.Fill(leg, 36, 5, 11, Shade(fur, 80));
    }
    c.Line(54, 26, 63, 14, fur); // tail
    c.Fill(7, 14, 3, 3, {240, 200, 40});
    c.Outline(0, 0, 64, 48, Rim);
    return c;
}

TCanvas DrawMeadowBackdrop() {
    TCanvas c(320, 160);
    for (int y = 0; y < 160; ++y) {
        // Mix clamps its weight, so the gradient a row does not use just rests at an end colour.
        // At y = 120 the grass weight is 128, halfway.
        const TRgb sky = Mix({120, 176, 240}, {208, 232, 248}, y * 256 / 80);
        const TRgb grass = Mix({112, 176, 80}, {64, 128, 48}, (y - 80) * 256 / 80);
        for (int x = 0; x < 320; ++x) {
            TRgb p = y < 80 ? sky : grass;
            if (y >= 80 && Hash(x, y, 7) < 24) {
                // At most 80 sky, 80 grass, 80 darkened grass colours and one for the hills keep
                // the picture within the palette's 255 drawable colours.
                p = Shade(p, 85);
            }
            c.Put(x, y, p);
        }
    }
    // Far hills on the horizon.
    for (int x = 0; x < 320; ++x) {
        // The sum can dip below zero: at x = 99 top is 82, so that column gets no hill.
        const int top = 80 - static_cast<int>(10 + 8 * std::sin(x / 23.0) + 5 * std::sin(x / 9.0));
        for (int y = top; y < 80; ++y) {
            c.Put(x, y, {96, 150, 110});
        }
    }
    return c;
}

TCanvas DrawHitSheet() {
    // Five 96-pixel cells of a growing, fading star burst.
    TCanvas c(480, 96);
    for (int cell = 0; cell < 5; ++cell) {
        // The radius runs from 8 to 40, so the rays stay inside their 96-pixel cell.
        const int cx = cell * 96 + 48, r = 8 + 8 * cell;
        const TRgb core = Mix({255, 255, 220}, {255, 160, 40}, cell * 50);
        for (int ray = 0; ray < 8; ++ray) {
            const double a = ray * 3.14159265358979 / 4 + cell * 0.2;
            c.Line(cx, 48, cx + static_cast<int>(r * std::cos(a)),
                   48 + static_cast<int>(r * std::sin(a)), core);
        }
        c.Ellipse(cx - r / 3, 48 - r / 3, 2 * (r / 3) + 1, 2 * (r / 3) + 1, core);
    }
    return c;
}
