// demo-art OUTPUT-FOLDER: draws the demo game's pictures into the folder's System, System2,
// ChipSet, CharSet, FaceSet, Panorama, Title, GameOver, Picture, Monster, Backdrop and Battle
// sub-folders as 8-bit
// paletted PNG files.
#include "DemoArt.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>

// Returns 2 for a wrong argument count, 1 when an exception stops the run and 0 once all pictures
// are written. Pictures finished before a failure stay in the folder.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-art OUTPUT-FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // One row per output file. Name has no extension, and a folder may occur in several rows.
    const struct {
        const char* Folder;
        const char* Name;
        // A plain function pointer, so a picture is drawn only when the loop reaches its row.
        TCanvas (*Draw)();
    } pictures[] = {
        {"System", "System", DrawSystemGraphic},  {"System2", "System2", DrawSystem2Graphic},
        {"ChipSet", "World", DrawWorldChipSet},   {"CharSet", "Hero", DrawHeroSheet},
        {"CharSet", "People", DrawPeopleSheet},   {"CharSet", "Vehicles", DrawVehicleSheet},
        {"FaceSet", "Faces", DrawFaceSet},        {"Panorama", "Sky", DrawSkyPanorama},
        {"Title", "Title", DrawTitleScreen},      {"GameOver", "GameOver", DrawGameOverScreen},
        {"Picture", "Banner", DrawBannerPicture}, {"Picture", "Sun", DrawSunPicture},
        {"Monster", "Slime", DrawSlimeBattler},   {"Monster", "Bat", DrawBatBattler},
        {"Monster", "Wolf", DrawWolfBattler},     {"Backdrop", "Meadow", DrawMeadowBackdrop},
        {"Battle", "Hit", DrawHitSheet},
    };
    try {
        for (const auto& p : pictures) {
            const std::filesystem::path folder = root / p.Folder;
            // An existing folder is accepted, which allows shared folders and repeated runs; a
            // real failure throws and ends in the handler below.
            std::filesystem::create_directories(folder);
            WritePalettedPng(p.Draw(), folder / (std::string(p.Name) + ".png"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo-art: %s\n", e.what());
        return 1;
    }
    return 0;
}
