/*
 * Keeps character sheets by name in three parallel vectors and draws single frames from them.
 * Callers get an index from Acquire and hand it to DrawSprite; marking all entries idle, acquiring
 * those still needed and then purging drops old ones. Purge moves later entries down, so an index
 * taken before it may no longer fit and has to be looked up again by name.
 */
#include "game/GR_CharSet.h"

#include "base/Helpers.h"
#include "engine/AssetLookup.h"

#include <stdexcept>

TQorCharSetGraphic::TQorCharSetGraphic(TAssetLookup& assets) : FAssets(assets) {}

int TQorCharSetGraphic::Acquire(const std::string& name) {
    int index = IndexOf(name);
    if (index < 0) {
        // Loaded aside first, so a picture that fails leaves no half entry behind.
        auto sheet = std::make_unique<TVantorSheet>();
        sheet->SetSize(kSheetWidth, kSheetHeight);
        sheet->SetTransparent(true);
        sheet->LoadFromFile(FAssets.FindAssetFile(name, "CharSet", ImageExtensions()), true);
        FNames.push_back(name);
        FSheets.push_back(std::move(sheet));
        FInUse.push_back(true);
        index = Count() - 1;
    }
    FInUse[static_cast<size_t>(index)] = true;
    return index;
}

int TQorCharSetGraphic::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < FNames.size(); ++i) {
        if (FNames[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TVantorSheet& TQorCharSetGraphic::Sheet(int index) {
    if (index < 0 || index >= Count()) {
        throw std::runtime_error(kAssertCharSet);
    }
    return *FSheets[static_cast<size_t>(index)];
}

void TQorCharSetGraphic::MarkAllIdle() {
    FInUse.assign(FInUse.size(), false);
}

void TQorCharSetGraphic::Purge() {
    size_t i = 0;
    // The bound leaves the last entry out of the scan. After an erase i stays put, because the
    // next entry has slid into its place.
    while (i + 1 < FNames.size()) {
        if (FInUse[i]) {
            ++i;
            continue;
        }
        // With 22 sheets, the first five of them idle, two are dropped and the loop stops at 20.
        if (FNames.size() <= static_cast<size_t>(kKeepSheets)) {
            break;
        }
        FNames.erase(FNames.begin() + static_cast<std::ptrdiff_t>(i));
        FSheets.erase(FSheets.begin() + static_cast<std::ptrdiff_t>(i));
        FInUse.erase(FInUse.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TQorCharSetGraphic::Clear() {
    FNames.clear();
    FSheets.clear();
    FInUse.clear();
}

void TQorCharSetGraphic::DrawSprite(TVantorBoard& board, int centreX, int bottomY, int sheetIndex,
                                    int character, int facing, int pattern, int bushDepth) {
    if (sheetIndex < 0 || sheetIndex >= Count() || character < 0 || character >= kCharacters ||
        facing < 0 || facing > 3 || pattern < 0 || pattern > 3 || bushDepth < 0 || bushDepth > 3) {
        return;
    }
    TVantorSheet& sheet = *FSheets[static_cast<size_t>(sheetIndex)];
    const TVantorColorControl& tone = sheet.Tone();
    // The colour channels are passed back unchanged; only saturation differs, 0 for grey and 100
    // otherwise.
    sheet.Tone().SetTone(tone.Red(), tone.Green(), tone.Blue(), FGreyMode ? 0 : 100, true);
    sheet.SetTransparent(FTransparent);
    // Pattern 3 shows the middle frame again, so counting 0..3 swings left, middle, right, middle.
    // Character 5, facing 2, pattern 3 starts at (96, 192).
    const int sx = (character % 4) * kCharacterWidth + (pattern == 3 ? 1 : pattern) * kFrameWidth;
    const int sy = (character / 4) * kCharacterHeight + facing * kFrameHeight;
    // Level 7 gives 45, and 22 for the bush part.
    const int full = 255 - 30 * Clamp(FOpacityLevel, 0, 7);
    const int half = full / 2;
    const int x = centreX - kFrameWidth / 2;
    const int top = bottomY - kFrameHeight;
    // Rows drawn at full opacity from the top; the rest at half, as if standing in a bush.
    static constexpr int kFullRows[4] = {kFrameHeight, 21, 16, 0};
    const int fullRows = kFullRows[bushDepth];
    if (fullRows > 0) {
        sheet.SetOpacity(full);
        board.DrawSheet(x, top, TRect::Bounds(sx, sy, kFrameWidth, fullRows), sheet);
    }
    if (fullRows < kFrameHeight) {
        sheet.SetOpacity(half);
        board.DrawSheet(x, top + fullRows,
                        TRect::Bounds(sx, sy + fullRows, kFrameWidth, kFrameHeight - fullRows),
                        sheet);
    }
    // The sheet is also handed out by Sheet, so the opacity goes back to full for its other users.
    sheet.SetOpacity(255);
}
