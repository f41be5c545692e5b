/*
 * Paints character sheets and a face set entirely from code, with no picture files read. A person
 * is described by a small record of colours and shapes, which one painter turns into walking
 * frames and another into a portrait. Every figure is first drawn on a small scratch canvas, then
 * outlined there, then copied into its cell of the sheet, so a rim cannot spill into a
 * neighbouring cell. The painters work back to front: later fills cover earlier ones, so the order
 * of the statements is part of the picture. The four functions at the end build and return the
 * finished sheets.
 */
#include "DemoArt.h"

#include <cmath>
#include <cstdlib>

namespace {

enum class THair { Short, Long, Spiky, Bald, Ponytail };
enum class THat { None, Wizard, Helmet, Bandana, Hood };

// The tables below fill this record by position, so a field added anywhere but at the end shifts
// their values. Fields left out of an entry take the defaults given here. Legs is not read when
// Robe is set, which is why robed entries carry a plain {0, 0, 0} there.
struct TLook {
    TRgb Skin, HairColour, Coat, Trim, Legs;
    THair Hair = THair::Short;
    THat Hat = THat::None;
    TRgb HatColour{};
    bool Beard = false;
    bool Robe = false; // a long coat that hides the legs
};

constexpr TRgb kSkin = {250, 208, 168};
constexpr TRgb kShoes = {80, 52, 36};
constexpr TRgb kEye = {40, 32, 48};
constexpr TRgb kWhite = {250, 250, 246};

// Outline calls this with the colour of the neighbouring drawn pixel, so each part gets a dark
// version of its own colour as its rim: skin {250, 208, 168} gives about {100, 83, 67}.
TRgb Rim(TRgb c) {
    return Shade(c, 40);
}

// Facing 0 up, 1 right, 2 down, 3 left; frame 0..2 (1 standing). Draws into a clear 24 x 32
// canvas, without the outline.
void DrawPerson(TCanvas& s, const TLook& look, int facing, int frame) {
    const bool side = facing == 1 || facing == 3;
    const bool back = facing == 0;
    // Frames 0 and 2 are the two opposite strides, step 1 and -1, and frame 1 is 0. The limbs
    // below take their offsets from the value or the sign of step.
    const int step = frame == 1 ? 0 : frame == 0 ? 1 : -1;
    // Added to the body, arms, head, hair, hat and face, but not to the legs, so the feet keep
    // their height while the figure dips by one pixel.
    const int bob = frame == 1 ? 0 : 1; // the body dips between steps

    // Legs and shoes.
    if (!look.Robe) {
        if (side) {
            // The legs move two pixels each in opposite directions: step 1 puts them at x = 8 and
            // 13, step -1 at 12 and 9. Standing, they are at 10 and 11 and overlap, and the darker
            // leg, drawn second, lies on top.
            const int a = 10 - 2 * step, b = 11 + 2 * step;
            s.Fill(a, 25, 3, 5, look.Legs);
            s.Fill(b, 25, 3, 5, Shade(look.Legs, 80));
            s.Fill(a - 1, 29, 4, 2, kShoes);
            s.Fill(b - 1, 29, 4, 2, Shade(kShoes, 80));
        } else {
            // Seen from the front or back a stride is a lifted foot: that leg is one row shorter
            // and its shoe sits one row higher. Step 1 lifts the leg at x = 13, step -1 the one at
            // x = 8.
            const int liftLeft = step < 0 ? 1 : 0, liftRight = step > 0 ? 1 : 0;
            s.Fill(8, 25, 3, 5 - liftLeft, look.Legs);
            s.Fill(13, 25, 3, 5 - liftRight, look.Legs);
            s.Fill(8, 29 - liftLeft, 3, 2, kShoes);
            s.Fill(13, 29 - liftRight, 3, 2, kShoes);
        }
    } else {
        s.Fill(7, 25, 10, 5, look.Coat);
        s.Fill(7, 29, 10, 1, Shade(look.Coat, 75));
        if (step != 0) {
            // Under a robe only the tips of the shoes show. In a stride the lifted foot is left
            // out, the same side as in the branch with legs.
            s.Fill(step > 0 ? 8 : 13, 30, 3, 1, kShoes);
        } else {
            s.Fill(8, 30, 3, 1, kShoes);
            s.Fill(13, 30, 3, 1, kShoes);
        }
    }

    // Body.
    const int top = 17 + bob;
    const int bodyX = side ? 8 : 7, bodyW = side ? 8 : 10;
    // The height is 26 - top, so the lower edge stays on row 25 whether or not the body dips. That
    // row overlaps the first row of the legs, leaving no gap at the waist.
    s.Fill(bodyX, top, bodyW, 26 - top, look.Coat);
    s.Fill(bodyX, top, bodyW, 1, Shade(look.Coat, 115));
    s.Fill(bodyX + bodyW - 2, top + 1, 2, 25 - top, Shade(look.Coat, 80));
    // The belt stays on row 24 and comes after the shading so that it crosses the whole coat. The
    // strip down the front, drawn next, ends on row 23, just above it.
    s.Fill(bodyX, 24, bodyW, 1, look.Trim); // belt
    if (!side && !back) {
        s.Fill(11, top, 2, 24 - top, look.Trim); // the front of the coat
    }

    // Arms swing against the legs.
    if (side) {
        // The arm moves by step while the lighter leg moves by -2 * step, so they swing opposite
        // ways. The hand follows with the same offset to stay attached.
        s.Fill(11 + step, top + 1, 3, 6, Shade(look.Coat, 90));
        s.Fill(11 + step, top + 7, 3, 2, look.Skin);
    } else {
        // The raised arm is on the other side from the lifted foot: at step 1 the arm at x = 5
        // goes up one pixel while the leg at x = 13 is lifted. Sleeve and hand must use the same
        // condition.
        s.Fill(5, top + 1 - (step > 0 ? 1 : 0), 2, 6, Shade(look.Coat, 90));
        s.Fill(17, top + 1 - (step < 0 ? 1 : 0), 2, 6, Shade(look.Coat, 90));
        s.Fill(5, top + 7 - (step > 0 ? 1 : 0), 2, 2, look.Skin);
        s.Fill(17, top + 7 - (step < 0 ? 1 : 0), 2, 2, look.Skin);
    }

    // Head.
    const int hy = 3 + bob;
    // The head is 15 rows high from hy, so its last row falls on the top row of the body. Both
    // include bob, which keeps that one-row overlap in every frame.
    s.Ellipse(5, hy, 14, 15, look.Skin);
    s.Fill(14, hy + 6, 3, 7, Shade(look.Skin, 92));

    // Hair.
    const TRgb hair = look.HairColour, hairDark = Shade(look.HairColour, 75),
               hairLight = Shade(look.HairColour, 125);
    // Hair goes over the skin but under hats and facial features. A bald look skips the whole
    // block, including the style switch.
    if (look.Hair != THair::Bald) {
        if (back) {
            // From behind, hair fills the same box as the head and hides all the skin. From the
            // other sides the cap is only 9 rows high, leaving the face free.
            s.Ellipse(5, hy, 14, 15, hair);
            s.Fill(8, hy + 2, 4, 1, hairLight);
        } else {
            s.Ellipse(5, hy, 14, 9, hair);
            s.Fill(8, hy + 1, 4, 1, hairLight);
            if (side) {
                // The back of the head is hair; the face looks toward facing.
                s.Fill(facing == 3 ? 12 : 5, hy + 3, 7, 8, hair);
            } else {
                s.Fill(5, hy + 4, 2, 6, hair);
                s.Fill(17, hy + 4, 2, 6, hair);
                s.Fill(9, hy + 6, 2, 1, hairDark); // fringe
                s.Fill(13, hy + 6, 2, 1, hairDark);
            }
        }
        switch (look.Hair) {
        case THair::Long:
            if (side) {
                // This block lies at the back of the head for facing 3. That is the only side view
                // PlacePerson asks for, since facing right is made by mirroring it.
                s.Fill(13, hy + 8, 6, 10, hair);
            } else if (!back) {
                s.Fill(4, hy + 6, 2, 10, hair);
                s.Fill(18, hy + 6, 2, 10, hair);
            } else {
                s.Fill(6, hy + 12, 12, 5, hair);
                s.Fill(7, hy + 17, 10, 1, hairDark);
            }
            break;
        case THair::Spiky:
            // Each spike is three pixels, two at the base and one as the tip above. The four
            // spikes stand 4 pixels apart, from x = 6 to x = 19.
            for (int i = 0; i < 4; ++i) {
                s.Put(6 + 4 * i, hy - 1, hair);
                s.Put(7 + 4 * i, hy - 2, hair);
                s.Put(7 + 4 * i, hy - 1, hair);
            }
            break;
        case THair::Ponytail:
            if (back) {
                s.Fill(10, hy + 12, 4, 8, hairDark);
            } else if (side) {
                s.Fill(facing == 3 ? 18 : 3, hy + 6, 3, 8, hairDark);
            }
            break;
        // Short hair needs nothing beyond the cap painted above.
        default:
            break;
        }
    }

    // Hats.
    switch (look.Hat) {
    case THat::Wizard:
        // The cone widens by one pixel a row around x = 12: j = 3 gives 5 pixels from x = 10, j =
        // 8 gives 10 pixels from x = 7. Its last row is hy + 2, right above the brim, and the trim
        // band is later painted over that row.
        for (int j = 0; j < 9; ++j) {
            const int w = 2 + j;
            s.Fill(12 - w / 2 + (j < 3 ? 2 - j : 0), hy - 6 + j, w, 1,
                   Shade(look.HatColour, j < 3 ? 115 : 100));
        }
        s.Fill(3, hy + 3, 18, 2, look.HatColour);
        s.Fill(3, hy + 4, 18, 1, Shade(look.HatColour, 75));
        s.Fill(8, hy + 2, 8, 1, look.Trim);
        break;
    case THat::Helmet:
        // The helmet reaches down to row hy + 8, where the eyes begin. The face is drawn after the
        // hats, so the eyes still show, just below the dark visor line on row hy + 7.
        s.Ellipse(5, hy - 1, 14, 10, look.HatColour);
        s.Fill(6, hy, 4, 1, Shade(look.HatColour, 130));
        if (!back) {
            s.Fill(side ? (facing == 3 ? 6 : 12) : 7, hy + 7, side ? 6 : 10, 1,
                   Shade(look.HatColour, 70));
        }
        s.Fill(11, hy - 3, 2, 3, look.Trim); // crest
        break;
    case THat::Bandana:
        s.Fill(5, hy + 2, 14, 3, look.HatColour);
        if (back || side) {
            // The knot hangs at the back of the head, so it is at x = 18 when facing left and in
            // the middle when seen from behind. From the front it is hidden and not drawn.
            s.Fill(side ? (facing == 3 ? 18 : 3) : 11, hy + 4, 3, 4, look.HatColour);
        }
        break;
    case THat::Hood:
        // The hood covers the whole head first, and a smaller skin ellipse then opens it again for
        // the face. Seen from behind it stays closed.
        s.Ellipse(4, hy - 1, 16, 14, look.HatColour);
        if (!back) {
            if (side) {
                s.Ellipse(facing == 3 ? 5 : 9, hy + 4, 10, 10, look.Skin);
            } else {
                s.Ellipse(7, hy + 4, 10, 10, look.Skin);
            }
        }
        break;
    case THat::None:
        break;
    }

    // Face.
    if (!back) {
        const int ey = hy + 8;
        if (side) {
            const int ex = facing == 3 ? 7 : 16;
            s.Fill(ex, ey, 1, 3, kEye);
            s.Put(facing == 3 ? 5 : 18, ey + 3, Shade(look.Skin, 90)); // nose
        } else {
            s.Fill(9, ey, 1, 3, kEye);
            s.Fill(14, ey, 1, 3, kEye);
            s.Put(8, ey + 3, {244, 160, 150}); // cheeks
            s.Put(15, ey + 3, {244, 160, 150});
        }
        // The beard comes after the cheeks and covers them in the front view. In the left side
        // view it starts at x = 6, so the nose at x = 5 stays visible.
        if (look.Beard) {
            if (side) {
                s.Fill(facing == 3 ? 6 : 11, ey + 3, 7, 6, look.HairColour);
            } else {
                s.Fill(8, ey + 3, 8, 6, look.HairColour);
                s.Fill(9, ey + 9, 6, 2, look.HairColour);
            }
        }
    }
}

// Draws each of the 12 frames of character index into a scratch canvas, outlines it and
// places it; with mirrorRight, facing right is facing left mirrored.
template <typename TDraw>
void PlaceCharacter(TCanvas& sheet, int index, TDraw draw, bool mirrorRight) {
    for (int facing = 0; facing < 4; ++facing) {
        for (int frame = 0; frame < 3; ++frame) {
            // A new canvas for each frame keeps the mirroring and the outline from touching any
            // other frame.
            TCanvas s(24, 32);
            const bool mirror = mirrorRight && facing == 1;
            draw(s, mirror ? 3 : facing, frame);
            if (mirror) {
                s.MirrorRect(0, 0, 24, 32);
            }
            // The outline has to wait until the figure is complete, because it fills clear pixels
            // next to drawn ones. Anything drawn later could cover the rim or stick out without
            // one.
            s.Outline(0, 0, 24, 32, Rim);
            // A character takes 72 x 128 pixels, three frames across and four facings down, with
            // four characters to a row. Index 6, facing 3, frame 2 lands at x = 2 * 72 + 48 = 192
            // and y = 128 + 96 = 224. Clear pixels are copied too, so the cell is replaced as a
            // whole.
            sheet.Blit(index % 4 * 72 + frame * 24, index / 4 * 128 + facing * 32, s, 0, 0, 24, 32,
                       false);
        }
    }
}

// The look is captured by reference, which is enough because PlaceCharacter finishes all its calls
// before it returns.
void PlacePerson(TCanvas& sheet, int index, const TLook& look) {
    PlaceCharacter(
        sheet, index,
        [&look](TCanvas& s, int facing, int frame) { DrawPerson(s, look, facing, frame); }, true);
}

// The heroes first, then the villagers: the face set uses the same looks in the same order.
const TLook kHeroes[8] = {
    // Hero: brown spiky hair, blue tunic.
    {kSkin, {120, 70, 40}, {60, 100, 200}, {230, 190, 80}, {90, 70, 60}, THair::Spiky},
    // Mage: long violet hair, red robe.
    {kSkin,
     {130, 80, 170},
     {190, 50, 60},
     {250, 220, 120},
     {0, 0, 0},
     THair::Long,
     THat::None,
     {},
     false,
     true},
    // Knight: helmet and steel.
    {kSkin,
     {90, 60, 40},
     {150, 160, 176},
     {200, 50, 50},
     {80, 80, 100},
     THair::Short,
     THat::Helmet,
     {176, 184, 200}},
    // Thief: green with a bandana.
    {kSkin,
     {60, 50, 40},
     {70, 140, 80},
     {120, 80, 50},
     {90, 70, 50},
     THair::Short,
     THat::Bandana,
     {210, 60, 60}},
    // Old wizard: white beard, pointed hat.
    {kSkin,
     {236, 236, 236},
     {70, 60, 160},
     {240, 210, 90},
     {0, 0, 0},
     THair::Short,
     THat::Wizard,
     {80, 70, 180},
     true,
     true},
    // Priestess: golden hair, white robe.
    {kSkin,
     {240, 200, 90},
     {240, 240, 236},
     {90, 150, 220},
     {0, 0, 0},
     THair::Long,
     THat::None,
     {},
     false,
     true},
    // Monk: bald, orange.
    {{230, 180, 140}, {0, 0, 0}, {230, 140, 40}, {140, 60, 30}, {120, 70, 40}, THair::Bald},
    // Archer: red ponytail, forest green.
    {kSkin, {200, 80, 40}, {50, 110, 70}, {170, 130, 70}, {110, 80, 50}, THair::Ponytail},
};
// Six looks leave cells 6 and 7 of the people sheet for the chest and the door. Together with the
// eight heroes they take 14 of the 16 cells of the face set.
const TLook kVillagers[6] = {
    {kSkin, {70, 50, 40}, {170, 130, 80}, {110, 80, 50}, {90, 80, 70}, THair::Short},
    {kSkin,
     {150, 90, 50},
     {200, 110, 150},
     {250, 240, 230},
     {0, 0, 0},
     THair::Long,
     THat::None,
     {},
     false,
     true},
    {kSkin, {240, 190, 80}, {90, 170, 220}, {250, 250, 250}, {60, 80, 140}, THair::Spiky},
    {kSkin,
     {210, 210, 210},
     {120, 110, 100},
     {80, 60, 50},
     {0, 0, 0},
     THair::Bald,
     THat::None,
     {},
     true,
     true},
    {kSkin,
     {80, 50, 30},
     {110, 150, 90},
     {240, 220, 120},
     {90, 70, 50},
     THair::Short,
     THat::Hood,
     {150, 90, 50}},
    {kSkin,
     {60, 40, 30},
     {60, 80, 150},
     {230, 200, 70},
     {60, 60, 80},
     THair::Short,
     THat::Helmet,
     {150, 150, 160}},
};

// A chest (open = 0 shut, 1 half open, 2 open) standing on the frame's bottom tile.
void DrawChest(TCanvas& s, int open) {
    constexpr TRgb kWood[] = {{110, 70, 38}, {146, 98, 54}, {180, 132, 80}};
    constexpr TRgb kGold[] = {{210, 170, 50}, {250, 220, 110}};
    s.Fill(5, 22, 14, 8, kWood[1]);
    s.Fill(5, 29, 14, 1, kWood[0]);
    s.Fill(5, 24, 14, 1, kGold[0]);
    s.Fill(6, 23, 2, 7, kWood[2]);
    if (open == 0) {
        s.Fill(5, 17, 14, 5, kWood[2]);
        s.Fill(5, 17, 14, 1, {200, 156, 100});
        s.Fill(5, 21, 14, 1, kWood[0]);
        s.Fill(11, 20, 2, 4, kGold[1]);
    } else {
        // The raised lid ends on row 20 in both stages and grows upward: 4 rows from row 17 when
        // half open, 7 rows from row 14 when open. Rows 21 and 22 then become the dark inside, on
        // which the gold is painted last.
        const int lid = open == 1 ? 4 : 7;
        s.Fill(5, 21 - lid, 14, lid, kWood[0]);
        s.Fill(6, 21 - lid + 1, 12, lid - 1, kWood[1]);
        s.Fill(6, 21, 12, 2, {40, 28, 24});
        if (open == 2) {
            s.Fill(8, 21, 8, 1, kGold[1]);
            s.Put(10, 20, kGold[1]);
        }
    }
}

// A wooden door (open = 0 shut, 1 ajar, 2 open) in a frame on the bottom of the character.
void DrawDoor(TCanvas& s, int open) {
    constexpr TRgb kFrame = {90, 56, 30}, kPlank = {150, 100, 56}, kPlankDark = {118, 78, 42};
    s.Fill(3, 8, 18, 24, kFrame);
    s.Fill(5, 10, 14, 22, {24, 18, 22});
    // The leaf keeps its left edge and narrows as the door opens, from 14 columns to 6 to none.
    // What it no longer covers shows the dark opening painted before it.
    const int width = open == 0 ? 14 : open == 1 ? 6 : 0;
    for (int x = 0; x < width; ++x) {
        s.Fill(5 + x, 10, 1, 22, x % 4 == 3 ? kPlankDark : kPlank);
    }
    // The handle and the cross boards span the full leaf, so they are drawn only when it is shut;
    // otherwise they would hang over the dark opening.
    if (open == 0) {
        s.Fill(15, 20, 2, 2, {250, 220, 110});
        s.Fill(5, 14, 14, 1, kPlankDark);
        s.Fill(5, 26, 14, 1, kPlankDark);
    }
}

// A rowing boat seen from above, its bow toward the facing; frames 0 and 2 bob one pixel.
void DrawBoat(TCanvas& s, int facing, int frame) {
    constexpr TRgb kHull = {120, 76, 40}, kHullLight = {168, 116, 66}, kDeck = {196, 150, 96};
    constexpr TRgb kSeat = {96, 60, 32}, kFoam = {236, 244, 250};
    const int bob = frame == 1 ? 0 : 1;
    if (facing == 0 || facing == 2) {
        s.Ellipse(5, 5 + bob, 14, 26, kHull);
        s.Ellipse(7, 7 + bob, 10, 22, kDeck);
        s.Fill(7, 12 + bob, 10, 2, kSeat);
        s.Fill(7, 22 + bob, 10, 2, kSeat);
        s.Fill(8, 8 + bob, 2, 18, kHullLight);
        // Foam trails behind the boat: at the bottom when it faces up, at the top when it faces
        // down. It does not take bob, so the hull moves against it.
        const int wake = facing == 0 ? 30 : 4;
        s.Fill(9, wake, 6, 1, kFoam);
    } else {
        s.Ellipse(1, 16 + bob, 22, 14, kHull);
        s.Ellipse(3, 18 + bob, 18, 10, kDeck);
        s.Fill(8, 18 + bob, 2, 10, kSeat);
        s.Fill(15, 18 + bob, 2, 10, kSeat);
        s.Fill(4, 19 + bob, 16, 1, kHullLight);
        s.Fill(facing == 1 ? 0 : 23, 22, 1, 4, kFoam);
    }
}

// A weathered stone figure on a plinth whose eyes glow in the middle frame.
void DrawStatue(TCanvas& s, int, int frame) {
    constexpr TRgb kStone[] = {{84, 84, 96}, {124, 124, 134}, {164, 164, 172}};
    s.Fill(4, 26, 16, 5, kStone[0]);
    s.Fill(4, 26, 16, 1, kStone[2]);
    s.Fill(7, 14, 10, 12, kStone[1]);
    s.Fill(7, 14, 2, 12, kStone[2]);
    s.Ellipse(7, 4, 10, 11, kStone[1]);
    s.Fill(8, 5, 3, 2, kStone[2]);
    const TRgb eye = frame == 1 ? TRgb{250, 60, 60} : TRgb{150, 40, 40};
    s.Put(10, 9, eye);
    s.Put(13, 9, eye);
    s.Fill(5, 16, 2, 7, kStone[0]);
    s.Fill(17, 16, 2, 7, kStone[0]);
}

TRgb FaceRim(TRgb c) {
    return Shade(c, 45);
}

// A 48 x 48 bust: head, hair, eyes and shoulders.
void DrawFace(TCanvas& s, const TLook& look) {
    const TRgb skinShade = Shade(look.Skin, 88);
    // The shoulder ellipse is 22 rows high from row 37 and runs past the bottom of the 48-pixel
    // canvas, so the bust is cut off by the edge.
    s.Ellipse(2, 37, 44, 22, look.Coat);
    s.Fill(20, 39, 8, 9, look.Trim);
    s.Fill(19, 30, 10, 9, skinShade);
    s.Ellipse(10, 6, 28, 32, look.Skin);
    s.Fill(32, 18, 4, 14, skinShade);
    s.Ellipse(7, 19, 5, 8, look.Skin); // ears
    s.Ellipse(36, 19, 5, 8, skinShade);

    const TRgb hair = look.HairColour, hairDark = Shade(hair, 75), hairLight = Shade(hair, 120);
    switch (look.Hair) {
    case THair::Long:
        // Long hair adds the two side curtains and then falls through to share the cap and fringe,
        // which must come after the curtains to cover their upper ends.
        s.Fill(6, 14, 7, 30, hair);
        s.Fill(35, 14, 7, 30, hairDark);
        [[fallthrough]];
    case THair::Short:
    case THair::Ponytail:
        s.Ellipse(8, 2, 32, 20, hair);
        for (int i = 0; i < 6; ++i) {
            // Strands are 4 pixels wide with a 1-pixel gap, and their lengths alternate between 3
            // and 5 rows.
            s.Fill(11 + i * 5, 14, 4, 3 + i % 2 * 2, hair); // fringe
        }
        s.Fill(14, 5, 8, 2, hairLight);
        if (look.Hair == THair::Ponytail) {
            s.Ellipse(36, 8, 9, 14, hairDark);
        }
        break;
    case THair::Spiky:
        s.Ellipse(8, 3, 32, 19, hair);
        for (int i = 0; i < 5; ++i) {
            for (int j = 0; j < 6; ++j) {
                s.Fill(8 + i * 7 + j / 2, j, 7 - j, 1, hair);
            }
        }
        for (int i = 0; i < 6; ++i) {
            s.Fill(11 + i * 5, 14, 4, 4 - i % 2 * 2, hair);
        }
        s.Fill(14, 6, 8, 2, hairLight);
        break;
    case THair::Bald:
        s.Fill(16, 9, 6, 2, Shade(look.Skin, 112));
        break;
    }
    // Hats cover the hair, but must come before the eyes: the helmet reaches row 24, while the
    // eyes start on row 21.
    switch (look.Hat) {
    case THat::Wizard:
        for (int j = 0; j < 12; ++j) {
            // Each row is two pixels wider than the one above, and (12 - j) / 3 pushes the upper
            // rows to the right so the tip leans. Row 0 is 6 pixels from x = 25, row 11 is 28
            // pixels from x = 10.
            const int w = 6 + j * 2;
            s.Fill(24 - w / 2 + (12 - j) / 3, j, w, 1,
                   j < 4 ? Shade(look.HatColour, 115) : look.HatColour);
        }
        s.Fill(4, 12, 40, 4, look.HatColour);
        s.Fill(4, 15, 40, 1, Shade(look.HatColour, 75));
        s.Fill(12, 11, 24, 1, look.Trim);
        break;
    case THat::Helmet:
        s.Ellipse(7, 1, 34, 24, look.HatColour);
        s.Fill(7, 14, 34, 4, Shade(look.HatColour, 80));
        s.Fill(13, 4, 8, 2, Shade(look.HatColour, 125));
        s.Fill(22, 0, 4, 6, look.Trim);
        break;
    case THat::Bandana:
        s.Fill(8, 10, 32, 6, look.HatColour);
        s.Fill(8, 10, 32, 1, Shade(look.HatColour, 125));
        s.Fill(38, 14, 6, 8, Shade(look.HatColour, 80));
        break;
    case THat::Hood:
        s.Ellipse(4, 0, 40, 26, look.HatColour);
        s.Fill(4, 13, 8, 30, look.HatColour);
        s.Fill(36, 13, 8, 30, Shade(look.HatColour, 80));
        // These two skin shapes reopen the face inside the hood, and also wipe out the fringe that
        // was drawn there.
        s.Ellipse(12, 9, 24, 12, look.Skin);
        s.Fill(12, 14, 24, 6, look.Skin);
        break;
    case THat::None:
        break;
    }

    // Eyes: white, iris, a highlight; brows in the hair's colour.
    for (int side = 0; side < 2; ++side) {
        const int ex = side == 0 ? 15 : 28;
        s.Fill(ex, 21, 5, 6, kWhite);
        // Adding side moves the iris, pupil and highlight of the second eye one pixel to the
        // right. The irises cover x = 16 to 18 and x = 30 to 32, both inside their 5-pixel whites.
        s.Fill(ex + 1 + side, 21, 3, 6, {60, 70, 120});
        s.Fill(ex + 2 + side, 22, 1, 4, kEye);
        s.Put(ex + 1 + side, 22, kWhite);
        // A bald look may have a hair colour that means nothing, such as black, so its brows come
        // from the skin instead.
        const TRgb brow = look.Hair == THair::Bald ? Shade(look.Skin, 60) : hairDark;
        s.Fill(ex, 19, 5, 1, brow);
    }
    s.Put(24, 28, skinShade); // nose
    s.Put(23, 29, skinShade);
    s.Fill(21, 32, 6, 1, {170, 80, 80}); // mouth
    s.Put(20, 31, {170, 80, 80});
    s.Put(27, 31, {170, 80, 80});
    s.Fill(13, 28, 3, 1, {244, 160, 150});
    s.Fill(32, 28, 3, 1, {244, 160, 150});
    if (look.Beard) {
        s.Ellipse(13, 27, 22, 18, hair);
        // The beard has just covered the mouth, so the lips are painted again on top of it.
        s.Fill(20, 31, 8, 2, {150, 80, 80});
        s.Fill(16, 27, 16, 2, hairLight); // moustache
    }
}

} // namespace

// The sheet is exactly four by two characters of 72 x 128. All of them share one palette of at
// most 255 drawn colours, and every Shade result that differs counts toward it.
TCanvas DrawHeroSheet() {
    TCanvas sheet(288, 256);
    for (int i = 0; i < 8; ++i) {
        PlacePerson(sheet, i, kHeroes[i]);
    }
    return sheet;
}

TCanvas DrawPeopleSheet() {
    TCanvas sheet(288, 256);
    for (int i = 0; i < 6; ++i) {
        PlacePerson(sheet, i, kVillagers[i]);
    }
    // Facing 2 (down, the default) shut, 3 (left) half open, 1 (right) and 0 (up) open, so an
    // event opens them by turning.
    auto stage = [](int facing) { return facing == 2 ? 0 : facing == 3 ? 1 : 2; };
    // No mirroring here: the facing selects how far the chest is open. With mirroring, facing 1
    // would be drawn as facing 3 and show the half-open stage instead of the open one.
    PlaceCharacter(
        sheet, 6, [&](TCanvas& s, int facing, int) { DrawChest(s, stage(facing)); }, false);
    PlaceCharacter(
        sheet, 7, [&](TCanvas& s, int facing, int) { DrawDoor(s, stage(facing)); }, false);
    return sheet;
}

TCanvas DrawVehicleSheet() {
    TCanvas sheet(288, 256);
    // The boat handles all four facings itself, because its foam depends on the direction, so
    // mirroring is off. Cells 2 to 7 of this sheet stay clear.
    PlaceCharacter(sheet, 0, DrawBoat, false);
    PlaceCharacter(sheet, 1, DrawStatue, false);
    return sheet;
}

TCanvas DrawFaceSet() {
    TCanvas sheet(192, 192);
    int cell = 0;
    auto place = [&](const TLook& look) {
        TCanvas s(48, 48);
        DrawFace(s, look);
        s.Outline(0, 0, 48, 48, FaceRim);
        // The counter runs on across both loops, so the villagers follow the heroes directly. Cell
        // 9, for example, goes to x = 48, y = 96.
        sheet.Blit(cell % 4 * 48, cell / 4 * 48, s, 0, 0, 48, 48, false);
        ++cell;
    };
    for (const TLook& look : kHeroes) {
        place(look);
    }
    for (const TLook& look : kVillagers) {
        place(look);
    }
    return sheet;
}
