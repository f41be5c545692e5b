#pragma once

#include "gfx/VantorSheet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TAssetLookup;

// The unit named by a broken invariant of the character sheet cache (a sheet index it lacks).
inline constexpr char kAssertCharSet[] = "GR_CharSet";

// The character sheets of the current map, kept by name, and the sprite drawing. A sheet holds
// 8 characters (4 across, 2 down) of 72x128 pixels: 3 frames of 24x32 across and one row per
// facing (up, right, down, left).
class TQorCharSetGraphic {
public:
    static constexpr int kSheetWidth = 288;
    static constexpr int kSheetHeight = 256;
    static constexpr int kCharacterWidth = 72;
    static constexpr int kCharacterHeight = 128;
    static constexpr int kFrameWidth = 24;
    static constexpr int kFrameHeight = 32;
    static constexpr int kCharacters = 8;
    // Purging keeps at least this many sheets, so maps visited in turn reuse them.
    static constexpr int kKeepSheets = 20;

    explicit TQorCharSetGraphic(TAssetLookup& assets);

    // The index of the sheet of that name, loaded from the CharSet folder when absent (a
    // picture that cannot be loaded raises its error and leaves the cache as it was). Either
    // way the entry is marked in use.
    int Acquire(const std::string& name);
    // -1 when the name is not cached.
    int IndexOf(const std::string& name) const;
    // Throws kAssertCharSet for an index outside the cache.
    TVantorSheet& Sheet(int index);
    int Count() const { return static_cast<int>(FNames.size()); }
    const std::string& Name(int index) const { return FNames.at(static_cast<size_t>(index)); }
    bool InUse(int index) const { return FInUse.at(static_cast<size_t>(index)); }

    void MarkAllIdle();
    // Drops sheets not in use from the front while more than kKeepSheets remain; the newest
    // entry always stays.
    void Purge();
    void Clear();

    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool transparent) { FTransparent = transparent; }
    int OpacityLevel() const { return FOpacityLevel; }
    void SetOpacityLevel(int level) { FOpacityLevel = level; }
    bool GreyMode() const { return FGreyMode; }
    void SetGreyMode(bool grey) { FGreyMode = grey; }

    // One frame with its bottom centre at (centreX, bottomY). Bush depth 1..3 draws the bottom
    // 11, 16 or all 32 rows at half opacity; other depths draw nothing, and so do a sheet,
    // character, facing or pattern out of range.
    void DrawSprite(TVantorBoard& board, int centreX, int bottomY, int sheetIndex, int character,
                    int facing, int pattern, int bushDepth);

private:
    TAssetLookup& FAssets;
    std::vector<std::string> FNames;
    std::vector<std::unique_ptr<TVantorSheet>> FSheets; // stable while the list changes
    std::vector<bool> FInUse;
    bool FTransparent = true; // index 0 is not drawn
    int FOpacityLevel = 0;    // 0..7: opacity 255 - 30 x level
    bool FGreyMode = false;   // drawn without colour (the shop's party display)
};
