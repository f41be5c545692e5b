#include "scenes/LS_SaveFile.h"

#include "data/LD_Vocabulary.h"
#include "engine/AssetLookup.h"
#include "engine/GameGlobals.h"
#include "engine/MultiInput.h"
#include "gfx/VantorDraw.h"
#include "ui/GR_System.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kScrollStep = 8; // pixels per frame: a row of 64 scrolls in 8 frames
constexpr int kFirstSlotY = 40;
constexpr int kLastTopSlot = kSaveSlotCount - TQorSaveFileScene::kVisibleSlots + 1;
constexpr int kArrowX = 152;
constexpr int kBlinkFrames = 20;
// A face index from a damaged file may be any integer; beyond this the cell is off every
// picture anyway, and the clipping arithmetic stays far from overflow.
constexpr int64_t kFarOrigin = int64_t{1} << 24;

std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

} // namespace

// --- TQorSaveFileWindow ---

TQorSaveFileWindow::TQorSaveFileWindow(TWindowContext& context, TAssetLookup& assets)
    : TQorWindow(context), FAssets(assets) {
    for (TVantorSheet& face : FFaces) {
        face.SetSize(kFaceSize, kFaceSize);
        face.SetTransparent(true);
    }
}

void TQorSaveFileWindow::SetupSlot(int slot, bool saving) {
    const TQorVocabulary& words = FHost.Vocabulary();
    Setup(0, 0, 320, 64, false);
    FItemCount = 1;
    // The cursor covers the caption only.
    FItemWidth = 6 * static_cast<int>(words.FileText.size()) + 15;

    FSlotNumber = slot;
    TQorgSaveHeader header;
    ReadHeader(slot, header);
    FTimestamp = header.FTimestamp;

    DrawText(8, 8, words.FileText + kNarrowSpace + Format("%2d", slot), InUse() || saving ? 0 : 3,
             true);
    for (TVantorSheet& face : FFaces) {
        face.Clear();
    }
    if (!InUse()) {
        return;
    }
    DrawText(8, 24, header.FLeaderName, 0, true);
    DrawText(8, 40, words.LevelShortText, 1, true);
    DrawText(20, 40, Format("%2d", header.FLeaderLevel), 0, true);
    DrawText(50, 40, words.HpShortText, 1, true);
    DrawText(62, 40, Format("%3d", header.FLeaderHp), 0, true);
    for (int i = 0; i < TQorgSaveHeader::kFaceCount; ++i) {
        const int64_t n = header.FaceIndexAt(i);
        const int64_t x = (n % 4) * kFaceSize, y = (n / 4) * kFaceSize;
        const TPoint origin{static_cast<int>(std::clamp(x, -kFarOrigin, kFarOrigin)),
                            static_cast<int>(std::clamp(y, -kFarOrigin, kFarOrigin))};
        // A missing or broken face leaves the cell empty rather than stopping the list.
        FFaces[i].LoadFromFile(
            FAssets.FindAssetFile(header.FaceNameAt(i), "FaceSet", ImageExtensions()), origin,
            false);
    }
}

void TQorSaveFileWindow::Draw() {
    TQorWindow::Draw();
    if (!Exists()) {
        return;
    }
    for (int i = 0; i < TQorgSaveHeader::kFaceCount; ++i) {
        TVantorSheet& face = FFaces[i];
        FContext.Screen.DrawSheet(FX + 96 + 56 * i, FY + 8, face.BoundsRect(), face);
    }
}

// --- TQorSaveFileScene ---

TQorSaveFileScene::TQorSaveFileScene(TVantorDraw& draw, TMultiInput& input, TWindowContext& windows,
                                     TAssetLookup& assets, TSceneSystemHost& system,
                                     TSaveGameHost& saves)
    : TQorScene(draw, input), FWindows(windows), FSystem(system), FSaves(saves),
      FHelpWindow(windows) {
    for (int i = 0; i < kSaveSlotCount; ++i) {
        FSlotWindows.push_back(std::make_unique<TQorSaveFileWindow>(windows, assets));
    }
}

void TQorSaveFileScene::Reset() {
    TQorScene::Reset();
    FStarted = false;
    FHelpWindow.Release();
    FSaving = false;
    FFromMenu = false;
    FTopSlot = 1;
    FSlot = 1;
    FBlinkCounter = 0;
    FScrollShift = 0;
}

void TQorSaveFileScene::Start() {
    FDraw.Board().Clear();
    FDraw.Present();
    FStarted = true;

    const TQorVocabulary& words = FWindows.Host.Vocabulary();
    FHelpWindow.Setup(0, 0, 320, 32, false);
    FHelpWindow.SetText(FSaving ? words.SaveHelpText : words.LoadHelpText);
    for (int slot = 1; slot <= kSaveSlotCount; ++slot) {
        SlotWindow(slot).SetupSlot(slot, FSaving);
    }

    if (FSaving) {
        // The value comes from a save file; a damaged one must not pick a slot that is not
        // there.
        FSlot = std::clamp<int32_t>(FSystem.LastSaveSlot(), 1, kSaveSlotCount);
    } else {
        // The most recent save, the lower slot on a tie.
        FSlot = 1;
        double newest = 0;
        for (int slot = 1; slot <= kSaveSlotCount; ++slot) {
            const double t = SlotWindow(slot).Timestamp();
            if (t > newest) {
                newest = t;
                FSlot = slot;
            }
        }
    }
    FTopSlot = std::max(1, FSlot - 2);
    SlotWindow(FSlot).SetMovable(true);
    FBlinkCounter = 0;
    FadeIn(20);
}

void TQorSaveFileScene::Leave() {
    FadeOut(20);
    FDraw.Board().Clear();
    FDraw.Present();
    FStarted = false;
    FHelpWindow.Release();
    FBlinkCounter = 0;
    FScrollShift = 0;
}

void TQorSaveFileScene::Select(int slot) {
    FWindows.Host.PlaySystemSound(TSystemSound::Cursor);
    SlotWindow(FSlot).SetActive(false);
    FSlot = slot;
    SlotWindow(FSlot).SetMovable(true);
}

void TQorSaveFileScene::WaitFrames(int count) {
    for (int i = 0; i < count; ++i) {
        FDraw.WaitFrame();
    }
}

void TQorSaveFileScene::Update() {
    if (!FStarted) {
        Start();
    }
    FHelpWindow.Update();
    for (auto& window : FSlotWindows) {
        window->Update();
    }
    ++FBlinkCounter;
    if (FScrollShift > 0) {
        FScrollShift -= kScrollStep;
    } else if (FScrollShift < 0) {
        FScrollShift += kScrollStep;
    }

    if (FScrollShift == 0) {
        if (FInput.IsRepeat(TButton::Down) && FSlot < kSaveSlotCount) {
            Select(FSlot + 1);
            if (FSlot - kVisibleSlots >= FTopSlot) {
                ++FTopSlot;
                FScrollShift = -kSlotHeight;
            }
        }
        if (FInput.IsRepeat(TButton::Up) && FSlot > 1) {
            Select(FSlot - 1);
            if (FSlot < FTopSlot) {
                --FTopSlot;
                FScrollShift = kSlotHeight;
            }
        }
    }

    // Leaving fades, and fades drop what was pressed: a cancel in the frame of a save or load
    // is not seen below.
    if (FInput.IsPressed(TButton::Decision)) {
        Decide();
    }
    if (FInput.IsPressed(TButton::Cancel)) {
        FWindows.Host.PlaySystemSound(TSystemSound::Cancel);
        Leave();
        FSystem.SetScene(!FSaving ? kSceneTitle : FFromMenu ? kSceneMenu : kSceneField);
    }
}

void TQorSaveFileScene::Decide() {
    if (FSaving) {
        // Counted before writing, so the file holds the new count. A save that could not be
        // written (no permission, disk full) keeps the old file: the counters go back, the
        // buzzer sounds and the list stays open for another slot.
        const int32_t lastSlot = FSystem.LastSaveSlot();
        const int32_t count = FSystem.SaveCount();
        FSystem.SetLastSaveSlot(FSlot);
        FSystem.SetSaveCount(static_cast<int32_t>(static_cast<uint32_t>(count) + 1u));
        if (!FSaves.SaveSlot(FSlot)) {
            FSystem.SetLastSaveSlot(lastSlot);
            FSystem.SetSaveCount(count);
            FWindows.Host.PlaySystemSound(TSystemSound::Buzzer);
            return;
        }
        FWindows.Host.PlaySystemSound(TSystemSound::Decision);
        Leave();
        FSystem.SetScene(FFromMenu ? kSceneMenu : kSceneField);
        return;
    }
    // A damaged file whose summary still reads is found out before anything is left behind.
    if (!SlotWindow(FSlot).InUse() || !FSaves.SlotLoads(FSlot)) {
        FWindows.Host.PlaySystemSound(TSystemSound::Buzzer);
        return;
    }
    FWindows.Host.PlaySystemSound(TSystemSound::Decision);
    FSystem.FadeOutMusic(800);
    Leave();
    WaitFrames(48);
    FSystem.StopMusic();
    WaitFrames(16);
    if (!FSaves.LoadSlot(FSlot)) {
        // The file went away since the list was read: the scene starts again and shows the
        // slot as it is now, instead of entering a game that was never loaded.
        FWindows.Host.PlaySystemSound(TSystemSound::Buzzer);
        return;
    }
    FSystem.SetScene(kSceneField);
    FSystem.ReplayCurrentMusic();
    FSystem.RefreshMapEvents();
    FSystem.FieldFadeIn();
}

void TQorSaveFileScene::Draw() {
    if (!FStarted) {
        return;
    }
    for (int slot = 1; slot <= kSaveSlotCount; ++slot) {
        TQorSaveFileWindow& window = SlotWindow(slot);
        window.SetPosition(window.X(),
                           (slot - FTopSlot) * kSlotHeight + kFirstSlotY - FScrollShift);
        window.Draw();
    }
    FHelpWindow.Draw();
    TVantorBoard& board = FDraw.Board();
    const TRgb background = FWindows.Graphic.BackgroundColor();
    for (const TRect band : {TRect::Bounds(0, 32, 320, 8), TRect::Bounds(0, 232, 320, 8)}) {
        board.FillRectColor(band, background.Red, background.Green, background.Blue);
    }
    if ((FBlinkCounter / kBlinkFrames) % 2 == 0) {
        if (FTopSlot > 1) {
            FWindows.Graphic.DrawUpArrow(board, kArrowX, 32);
        }
        if (FTopSlot < kLastTopSlot) {
            FWindows.Graphic.DrawDownArrow(board, kArrowX, 232);
        }
    }
}
