#pragma once

#include "Canvas.h"

// The demo game's pictures, each drawn from code alone so that every run gives the same bytes.

// The 480 x 256 chipset "World": water with shores and deep water in three frames, animated
// flowers, a camp fire and a torch, twelve autotiles, ground, house and bridge chips, and trees,
// fences, a chest and furniture as upper chips. The chip numbers the demo's maps use are listed
// in ChipSetArt.cpp.
TCanvas DrawWorldChipSet();

// Character sheets, 288 x 256: eight characters of 3 walking frames in 4 facings each.
TCanvas DrawHeroSheet();
// Villagers 0..5; character 6 is a chest and 7 a door, shut when facing down, half open facing
// left, open facing right and up, the same in all three frames.
TCanvas DrawPeopleSheet();
// Character 0 a rowing boat, 1 a stone statue; the rest of the sheet stays clear.
TCanvas DrawVehicleSheet();
// 192 x 192: the eight heroes' faces in cells 0..7, the villagers' in 8..13.
TCanvas DrawFaceSet();

// Window skin, 160 x 80, and battle gauges and numbers, 80 x 96.
TCanvas DrawSystemGraphic();
TCanvas DrawSystem2Graphic();

// Screens and pictures.
TCanvas DrawSkyPanorama(); // 320 x 240, wraps on both axes
TCanvas DrawTitleScreen(); // 320 x 240
TCanvas DrawGameOverScreen();
TCanvas DrawBannerPicture(); // 192 x 48, clear around the ribbon
TCanvas DrawSunPicture();    // 64 x 64, clear around the sun

// Battle pictures: monsters (clear around them), a 320 x 160 backdrop and the 480 x 96 sheet of
// the "Hit" battle animation (five 96-pixel cells).
TCanvas DrawSlimeBattler(); // 48 x 40
TCanvas DrawBatBattler();   // 72 x 40
TCanvas DrawWolfBattler();  // 64 x 48
TCanvas DrawMeadowBackdrop();
TCanvas DrawHitSheet();
