/*
 * Turns a database animation record into drawable cells and per-frame effects. SetAnimation loads
 * the picture, makes a second sheet with each cell flipped in place, and spreads the record's
 * timings over three tables indexed by 0-based frame; the flash and shake queries read those
 * tables, while drawing and sounds go back to the record. The record is borrowed, so it has to
 * outlive its use here. The map variant pairs one such graphic with a target character:
 * PrepareAnimation chooses the record and ResolveTarget the character that the later flash and
 * position calls work on.
 */
#include "game/GR_Animation.h"

#include "data/DataBaseObj.h"
#include "data/LD_Animation.h"
#include "engine/AssetLookup.h"
#include "game/LGD_Character.h"

#include <algorithm>
#include <utility>

TQorAnimationGraphic::TQorAnimationGraphic(TAssetLookup* assets, TSoundSink sounds)
    : FAssets(assets), FSounds(std::move(sounds)) {}

// The emptied name makes the next request for a named picture load it again. The load counter is
// left running.
void TQorAnimationGraphic::Clear() {
    FRecord = nullptr;
    FPictureName.clear();
    FSheet.FreePixels();
    FMirrorSheet.FreePixels();
    FTargetFlashes.clear();
    FScreenFlashes.clear();
    FShakes.clear();
    FMirrored = false;
}

int TQorAnimationGraphic::FrameCount() const {
    return FRecord ? FRecord->Frames.Count() : 0;
}

int TQorAnimationGraphic::CellSize() const {
    return FRecord && FRecord->LargeCells ? kAnimationLargeCellSize : kAnimationCellSize;
}

void TQorAnimationGraphic::SetAnimation(const TQorAnimationItem* record, bool mirrored,
                                        bool noTimings) {
    FRecord = record;
    FMirrored = mirrored;
    if (!record) {
        return;
    }
    LoadPicture(record->FileName, record->LargeCells);
    if (!noTimings) {
        BuildTables();
    }
}

void TQorAnimationGraphic::LoadPicture(const std::string& name, bool large) {
    // The cell size counts as well as the name, because large cells come from another folder. The
    // width test keeps a name that was noted without any pixels from passing as loaded.
    if (name == FPictureName && large == FPictureLarge && FSheet.Width() > 0) {
        return;
    }
    FPictureName = name;
    FPictureLarge = large;
    if (!FAssets) {
        return;
    }
    ++FPictureLoads;
    const std::string path =
        FAssets->FindAssetFile(name, large ? "Battle2" : "Battle", ImageExtensions());
    FSheet.SetAutoSize(true);
    FSheet.SetTransparent(true);
    FSheet.LoadFromFile(path, true);
    FMirrorSheet = FSheet;
    const int side = large ? kAnimationLargeCellSize : kAnimationCellSize;
    for (int y = 0; y < FMirrorSheet.Height(); ++y) {
        uint8_t* row = FMirrorSheet.Row(y);
        // Each cell is reversed within its own columns, so it keeps its index and one source
        // rectangle serves both sheets. With side 96, columns 0..95 swap among themselves, then
        // 96..191; a leftover strip narrower than a cell stays as it is.
        for (int left = 0; left + side <= FMirrorSheet.Width(); left += side) {
            std::reverse(row + left, row + left + side);
        }
    }
}

void TQorAnimationGraphic::BuildTables() {
    // An animation of 12 frames gets 22 entries, indices 0..21.
    const size_t size = static_cast<size_t>(FrameCount() + kAnimationTableSlack);
    FTargetFlashes.assign(size, {});
    FScreenFlashes.assign(size, {});
    FShakes.assign(size, kShakeNone);
    const TQorAnimationTiming& timings = FRecord->Timings;
    for (int i = 0; i < timings.Count(); ++i) {
        const TQorAnimationTimingItem& t = *timings.ItemAt(i);
        // Timing frames count from 1 and table indices from 0, so the timing's own frame is index
        // f - 1.
        const int f = t.Frame;
        // The flash decays over six frames from the timing's own.
        for (int j = f - 1; j <= f + 4; ++j) {
            if (j < 0 || j >= static_cast<int>(size)) {
                continue;
            }
            // The factor runs from 7/6 down to 2/6, and the cap holds the strength to 31. Power 30
            // gives 31 (cut from 35), 30, 25, 20, 15, 10.
            const TAnimationFlash flash{t.FlashRed, t.FlashGreen, t.FlashBlue,
                                        std::min(31, t.FlashPower * (f - j + 6) / 6)};
            if (t.FlashScope == 1) {
                FTargetFlashes[static_cast<size_t>(j)] = flash;
            } else if (t.FlashScope == 2) {
                FScreenFlashes[static_cast<size_t>(j)] = flash;
            }
            // The shake is written whatever the flash scope is. Where the spans of two timings
            // overlap, the one later in the list wins, even with a code of no shake.
            FShakes[static_cast<size_t>(j)] = t.Shake;
        }
    }
}

void TQorAnimationGraphic::DrawCell(TVantorBoard& board, int x, bool mirrored, bool withFlash,
                                    int cellIndex, int frame, int y,
                                    const TVantorColorControl* tint) {
    if (!FRecord || FSheet.Width() == 0) {
        return;
    }
    const TQorAnimationPatternItem* pattern = FRecord->Frames.ItemAt(frame);
    if (!pattern) {
        return;
    }
    const TQorAnimationCellItem* cell = pattern->Cells.ItemAt(cellIndex);
    if (!cell || !cell->Visible) {
        return;
    }
    const int side = CellSize();
    const int index = std::max(0, cell->CellIndex);
    // Cells are numbered along rows of five: index 7 with side 96 is column 2, row 1, so the
    // source starts at (192, 96).
    const TRect source = TRect::Bounds(index % kAnimationCellColumns * side,
                                       index / kAnimationCellColumns * side, side, side);
    TVantorSheet& sheet = mirrored ? FMirrorSheet : FSheet;
    int red = cell->Red, green = cell->Green, blue = cell->Blue, saturation = cell->Saturation;
    // Both tones are percentages and multiply: a cell's red of 150 under a tint of 50 becomes 75.
    if (tint) {
        red = red * tint->Red() / 100;
        green = green * tint->Green() / 100;
        blue = blue * tint->Blue() / 100;
        saturation = saturation * tint->Saturation() / 100;
    }
    const TAnimationFlash flash = withFlash ? TargetFlash(frame) : TAnimationFlash{};
    // The sheet is shared by all cells, so tone and opacity are set anew for each one; otherwise a
    // cell would take over the look of the one drawn before it.
    sheet.Tone().SetAll(red, green, blue, saturation, flash.Red, flash.Green, flash.Blue,
                        flash.Strength, true);
    sheet.SetOpacity((100 - cell->Transparency) * 255 / 100);
    // Negating the offset mirrors the layout around the anchor, while the flipped sheet mirrors
    // the picture inside each cell. Both are needed for a true mirror image.
    const int cx = x + (mirrored ? -cell->X : cell->X);
    const double half = side / 2.0;
    board.DrawZoomed(cx, y + cell->Y, sheet, source, half, half, cell->Zoom / 100.0);
}

void TQorAnimationGraphic::DrawFrame(TVantorBoard& board, int x, bool mirrored, int frame, int y) {
    if (!FRecord) {
        return;
    }
    const TQorAnimationPatternItem* pattern = FRecord->Frames.ItemAt(frame);
    if (!pattern) {
        return;
    }
    // Cells are drawn in list order, so later ones cover earlier ones. The target flash is left
    // off the cells here.
    for (int i = 0; i < pattern->Cells.Count(); ++i) {
        DrawCell(board, x, mirrored, false, i, frame, y);
    }
}

void TQorAnimationGraphic::PlaySounds(int frame) {
    if (!FRecord || !FSounds) {
        return;
    }
    const TQorAnimationTiming& timings = FRecord->Timings;
    for (int i = 0; i < timings.Count(); ++i) {
        const TQorAnimationTimingItem& t = *timings.ItemAt(i);
        // A timing with frame 1 sounds when the 0-based frame is 0. The loop goes on after a
        // match, since several timings may share a frame.
        if (t.Frame == frame + 1 && !t.Sound.IsOff()) {
            FSounds(t.Sound);
        }
    }
}

namespace {

// Frames outside the table, or an empty table, give a zero value: no flash, or shake code 0.
// Callers need no range check of their own.
template <class T> T At(const std::vector<T>& table, int frame) {
    return frame >= 0 && frame < static_cast<int>(table.size()) ? table[static_cast<size_t>(frame)]
                                                                : T{};
}

} // namespace

TAnimationFlash TQorAnimationGraphic::TargetFlash(int frame) const {
    return At(FTargetFlashes, frame);
}

TAnimationFlash TQorAnimationGraphic::ScreenFlash(int frame) const {
    return At(FScreenFlashes, frame);
}

int TQorAnimationGraphic::ShakeCode(int frame) const {
    return At(FShakes, frame);
}

int TQorAnimationGraphic::FlashFrameCount() const {
    if (!FRecord || FRecord->Timings.Count() == 0) {
        return 0;
    }
    // The last timing is taken by list position, without a search for the largest frame. A last
    // timing at frame 27 gives 20.
    return std::min(20, FRecord->Timings.ItemAt(FRecord->Timings.Count() - 1)->Frame);
}

// --- TQorMapAnimation ---

TQorMapAnimation::TQorMapAnimation(TQorDataBase& dataBase, TAssetLookup* assets,
                                   TQorAnimationGraphic::TSoundSink sounds,
                                   std::function<TQorgCharacter*(int32_t)> characters)
    : FDataBase(dataBase), FGraphic(assets, std::move(sounds)), FCharacters(std::move(characters)) {
}

// An unknown number still replaces the record, with null, so that later draws and sounds do
// nothing, and the 0 returned tells the caller that there are no frames.
int TQorMapAnimation::PrepareAnimation(int32_t animation) {
    const TQorAnimationItem* record = FDataBase.Animations().Find(animation);
    FGraphic.SetAnimation(record, false, false);
    return record ? FGraphic.FrameCount() : 0;
}

void TQorMapAnimation::ResolveTarget(int32_t target) {
    // The pointer is borrowed and kept until the next call, so the character has to live as long
    // as the animation uses it.
    FTarget = FCharacters ? FCharacters(target) : nullptr;
}

TScreenFlash TQorMapAnimation::ScreenFlash(int frame) {
    const TAnimationFlash f = FGraphic.ScreenFlash(frame);
    return {f.Red, f.Green, f.Blue, f.Strength};
}

void TQorMapAnimation::FlashTarget(int frame) {
    const TAnimationFlash f = FGraphic.TargetFlash(frame);
    // Strength 0 is skipped so that frames without a flash leave the character's current flash
    // alone.
    if (FTarget && f.Strength > 0) {
        FTarget->SetFlash(f.Red, f.Green, f.Blue, f.Strength, 0);
    }
}

bool TQorMapAnimation::PlacedOnScreen() const {
    return FGraphic.Record() && FGraphic.Record()->Scope == 1;
}

int TQorMapAnimation::VerticalPosition() const {
    return FGraphic.Record() ? FGraphic.Record()->Position : 1;
}

TPoint TQorMapAnimation::TargetPosition() const {
    return FTarget ? TPoint{FTarget->ScreenX(), FTarget->ScreenY()} : TPoint{160, 120};
}
