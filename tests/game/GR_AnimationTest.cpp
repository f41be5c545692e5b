/*
 * Checks what an animation shows and plays on a given table frame, and how playback steps from
 * frame to frame. Animation and Timing build small items in memory, and CellSheet makes a picture
 * whose pixel values tell which half of which cell they came from. The graphic tests hand an item
 * to SetAnimation first and then query or draw; the item stays owned by the test.
 */
#include "game/GR_Animation.h"

#include "data/LD_Animation.h"
#include "engine/AssetLookup.h"
#include "support/Bmp8.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// An animation of frames frames with one cell each, and the given timings.
std::unique_ptr<TQorAnimationItem> Animation(int frames,
                                             const std::vector<TQorAnimationTimingItem>& timings) {
    auto a = std::make_unique<TQorAnimationItem>();
    a->FileName = "burst";
    a->Frames.Clear();
    for (int f = 1; f <= frames; ++f) {
        a->Frames.FindOrAdd(f).Cells.Fill(1);
    }
    for (size_t i = 0; i < timings.size(); ++i) {
        // Ids are the position plus one, so no two timings share an entry. Only the fields below
        // are carried over; a test that sets another one must add it here.
        TQorAnimationTimingItem& t = a->Timings.FindOrAdd(static_cast<int32_t>(i) + 1);
        const TQorAnimationTimingItem& from = timings[i];
        t.Frame = from.Frame;
        t.Sound.Name = from.Sound.Name;
        t.FlashScope = from.FlashScope;
        t.FlashRed = from.FlashRed;
        t.FlashGreen = from.FlashGreen;
        t.FlashBlue = from.FlashBlue;
        t.FlashPower = from.FlashPower;
        t.Shake = from.Shake;
    }
    return a;
}

TQorAnimationTimingItem Timing(int frame, uint8_t scope, int power, int shake = 0) {
    TQorAnimationTimingItem t;
    t.Frame = frame;
    t.FlashScope = scope;
    t.FlashRed = 31;
    t.FlashGreen = 20;
    t.FlashBlue = 10;
    t.FlashPower = power;
    t.Shake = shake;
    return t;
}

TEST(TQorAnimationGraphic, FlashesDecayOverSixFramesFromTheirTiming) {
    const auto a = Animation(8, {Timing(1, 1, 31), Timing(3, 2, 12, kShakeScreen)});
    // With a null lookup SetAnimation accepts the named picture without loading it, so this test
    // needs no files.
    TQorAnimationGraphic g(nullptr, {});
    g.SetAnimation(a.get(), false, false);
    // The strengths follow power x (7 - age) / 6, rounded down and held to 31, for ages 0 to 5
    // counted from the timing's start. Power 12 gives 14, 12, 10, 8, 6, 4; power 31 gives 36, held
    // to 31, then 31, 25, 20, 15, 10.
    const int target[] = {31, 31, 25, 20, 15, 10, 0, 0};
    // Timings count frames from 1: the one of frame 3 starts on table frame 2.
    const int screen[] = {0, 0, 14, 12, 10, 8, 6, 4};
    for (int f = 0; f < 8; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(g.TargetFlash(f).Strength, target[f]);
        EXPECT_EQ(g.ScreenFlash(f).Strength, screen[f]);
        EXPECT_EQ(g.ShakeCode(f), f >= 2 ? kShakeScreen : kShakeNone);
    }
    EXPECT_EQ(g.TargetFlash(0), (TAnimationFlash{31, 20, 10, 31}));
    EXPECT_EQ(g.TargetFlash(-1).Strength, 0) << "outside the table: no flash";
    EXPECT_EQ(g.TargetFlash(100).Strength, 0);
    // The count ends at the last timing's frame, 3, and leaves out the frames over which its flash
    // still fades.
    EXPECT_EQ(g.FlashFrameCount(), 3);
}

TEST(TQorAnimationGraphic, FlashFrameCountIsCappedAndZeroWithoutTimings) {
    const auto none = Animation(30, {});
    const auto late = Animation(30, {Timing(25, 1, 5)});
    TQorAnimationGraphic g(nullptr, {});
    g.SetAnimation(none.get(), false, false);
    EXPECT_EQ(g.FlashFrameCount(), 0);
    // The same graphic takes a second animation, so the count must be worked out afresh: the
    // timing on frame 25 is cut to 20.
    g.SetAnimation(late.get(), false, false);
    EXPECT_EQ(g.FlashFrameCount(), 20);
}

TEST(TQorAnimationGraphic, TimingSoundsPlayOnTheirFrameOnly) {
    TQorAnimationTimingItem hit = Timing(2, 0, 0);
    hit.Sound.Name = "hit";
    TQorAnimationTimingItem off = Timing(2, 0, 0);
    const auto a = Animation(4, {hit, off});
    std::vector<std::string> played;
    TQorAnimationGraphic g(nullptr, [&](const TQorSound& s) { played.push_back(s.Name); });
    g.SetAnimation(a.get(), false, false);
    g.PlaySounds(0);
    EXPECT_TRUE(played.empty());
    g.PlaySounds(1);
    EXPECT_EQ(played, std::vector<std::string>{"hit"}) << "\"(OFF)\" plays nothing";
}

// A 5 x 1 sheet of 96-pixel cells: cell c has index 10 + c in its left half, 20 + c right.
std::string CellSheet() {
    constexpr int kWidth = 5 * kAnimationCellSize, kHeight = kAnimationCellSize;
    std::vector<uint8_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // At x = 300 the cell is 3 and the offset inside it 12, below 48, so the pixel holds
            // 13; at x = 340 the offset is 52 and it holds 23.
            const int cell = x / kAnimationCellSize;
            const bool left = x % kAnimationCellSize < kAnimationCellSize / 2;
            pixels[static_cast<size_t>(y * kWidth + x)] =
                static_cast<uint8_t>((left ? 10 : 20) + cell);
        }
    }
    return Bmp8(kWidth, kHeight, pixels);
}

TEST(TQorAnimationGraphic, MirroredCellsAreFlippedAndTheirOffsetNegated) {
    TTempDir dir;
    dir.Write("game/Battle/burst.bmp", CellSheet());
    TAssetLookup assets(dir.Str() + "game", dir.Str() + "rtp");
    auto a = Animation(1, {});
    TQorAnimationCellItem& cell = *a->Frames.ItemAt(0)->Cells.ItemAt(0);
    // Cell 2 holds 12 on its left and 22 on its right. X = 40 moves its centre from 160 to 200, or
    // to 120 when mirrored.
    cell.CellIndex = 2;
    cell.X = 40;
    TQorAnimationGraphic g(&assets, {});
    g.SetAnimation(a.get(), false, false);
    // Lets the board turn a grey level into its own 16-bit pixel, so the expected values do not
    // depend on how it rounds.
    const auto grey = [](int i) {
        TVantorBoard one(1, 1);
        one.FillRectColor(TRect::Bounds(0, 0, 1, 1), static_cast<uint8_t>(i),
                          static_cast<uint8_t>(i), static_cast<uint8_t>(i));
        return one.Row(0)[0];
    };
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "plain");
        TVantorBoard board(320, 240);
        g.DrawCell(board, 160, mirrored, false, 0, 0, 120);
        const int centre = mirrored ? 120 : 200;
        // Left of the centre lies the cell's left half, or its right half when mirrored.
        EXPECT_EQ(board.Row(120)[centre - 10], grey(mirrored ? 22 : 12));
        EXPECT_EQ(board.Row(120)[centre + 10], grey(mirrored ? 12 : 22));
    }
    EXPECT_EQ(g.PictureLoads(), 1);
    g.SetAnimation(a.get(), true, false);
    EXPECT_EQ(g.PictureLoads(), 1) << "the same picture is not loaded again";
}

TEST(TQorAnimationGraphic, AMissingPictureRaisesTheLookupsError) {
    TTempDir dir;
    TAssetLookup assets(dir.Str() + "game", dir.Str() + "rtp");
    const auto a = Animation(1, {});
    TQorAnimationGraphic g(&assets, {});
    EXPECT_THROW(g.SetAnimation(a.get(), false, false), std::runtime_error);
}

TEST(TAnimationPlayback, EachFrameStaysTwoCounts) {
    TAnimationPlayback p;
    p.Start(3);
    std::vector<int> frames;
    // The loop stands in for the caller, which raises Count itself. Counts 0 to 5 cover the three
    // frames, and Active must turn false at 6 or the loop would not end.
    while (p.Active()) {
        frames.push_back(p.Frame());
        ++p.Count;
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 2, 2}));
}

} // namespace
