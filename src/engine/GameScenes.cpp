/*
 * Runs the blocking screen effects shared by the scenes: fades, the flash and the numbered
 * transitions between two pictures. ShowScreen and EraseScreen fill FOldBoard and FNewBoard, and
 * Transition builds most of its frames from these on the draw object's board. The fades and the
 * flash instead redraw the scene through Draw and change only the brightness. The frame loops do
 * not call Update, so the scene's own logic stands still meanwhile. When the display lags, a frame
 * loses its drawing but keeps its wait.
 */
#include "engine/GameScenes.h"

#include "base/Helpers.h"
#include "engine/MultiInput.h"
#include "gfx/VantorDraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

namespace {

constexpr int kW = TVantorDraw::kScreenWidth;
constexpr int kH = TVantorDraw::kScreenHeight;
constexpr TRect kWhole{0, 0, kW, kH};
constexpr int kBlocks = 80 * 60; // 4x4-pixel blocks of the block transitions

// The result holds each block number from 0 to 4799 once, since the list is only reversed and
// swapped; Transition relies on this to replace the whole picture.
std::vector<int> BlockOrder(uint8_t type) {
    std::vector<int> order(kBlocks);
    std::iota(order.begin(), order.end(), 0);
    // Reversed before the local shuffle, so type 3 sweeps from the bottom up where type 2 sweeps
    // from the top down.
    if (type == 3) {
        std::reverse(order.begin(), order.end());
    }
    if (type == 1) {
        for (int k = 0; k < kBlocks; ++k) {
            std::swap(order[k], order[Random(kBlocks)]);
        }
    } else {
        // Shuffled only locally, so the blocks sweep over the screen.
        for (int k = 800; k < 4000; ++k) {
            // The partner lies between 800 places before k and 799 after it. With k at most 3999
            // the highest index is 4798, so the loop bounds keep the swap inside the 4800 entries.
            std::swap(order[k], order[k - 800 + Random(1600)]);
        }
    }
    return order;
}

} // namespace

TQorScene::TQorScene(TVantorDraw& draw, TMultiInput& input)
    : FDraw(draw), FInput(input), FOldBoard(kW, kH), FNewBoard(kW, kH) {}

void TQorScene::Reset() {
    FOldBoard.Clear();
    FNewBoard.Clear();
}

// Drawing is given up once the lag reaches half of MaxLag, before the limit itself.
bool TQorScene::MayDraw() {
    return FDraw.GetLag() < FDraw.MaxLag() / 2;
}

void TQorScene::FrameStep() {
    if (MayDraw()) {
        Draw();
        FDraw.Present();
    }
    // Waits even when the picture was skipped; otherwise a lagging fade would rush through its
    // steps.
    FDraw.WaitFrame();
}

// The step is in brightness points per frame and must be above 0, or the loop would not end. From
// 0, a step of 3 gives 3, 6 and so on to 99, then 100, in 34 frames.
void TQorScene::FadeIn(double step) {
    TVantorBoard& board = FDraw.Board();
    // Kept as a double so that fractional steps add up: with 0.5 the whole-number brightness rises
    // every second frame.
    double a = board.Brightness();
    while (board.Brightness() < 100) {
        a += step;
        board.SetBrightness(std::min(static_cast<int>(a), 100));
        FrameStep();
    }
    // FrameStep may have skipped the last picture, so the final state is drawn and presented once
    // more whatever the lag.
    Draw();
    FDraw.Present();
    FInput.ClearInput();
}

void TQorScene::FadeOut(double step) {
    TVantorBoard& board = FDraw.Board();
    double a = board.Brightness();
    while (board.Brightness() > 0) {
        a -= step;
        // From 100 in steps of 3 the values end with 4, 1 and -2; the lower bound turns the last
        // into 0, which ends the loop.
        board.SetBrightness(std::max(static_cast<int>(a), 0));
        FrameStep();
    }
    Draw();
    FDraw.Present();
    FInput.ClearInput();
}

void TQorScene::ShowScreen(uint8_t type) {
    TVantorBoard& board = FDraw.Board();
    // Type 0 leaves the brightness alone because Transition reads it to choose between fading in
    // and cross-fading.
    if (type != 0) {
        board.SetBrightness(100);
    }
    // The old picture is saved before Draw paints over it, and put back afterwards because the
    // incremental transitions start from it.
    FOldBoard.CopyBoard(0, 0, kWhole, board);
    Draw();
    FNewBoard.CopyBoard(0, 0, kWhole, board);
    board.CopyBoard(0, 0, kWhole, FOldBoard);
    Transition(true, type);
    FInput.ClearInput();
}

void TQorScene::EraseScreen(uint8_t type) {
    TVantorBoard& board = FDraw.Board();
    Draw();
    FOldBoard.CopyBoard(0, 0, kWhole, board);
    FNewBoard.Clear();
    Transition(false, type);
    // At brightness 0 a later ShowScreen(0) fades in instead of cross-fading. The Draw that
    // follows renews the board without presenting it.
    board.SetBrightness(0);
    Draw();
    FInput.ClearInput();
}

// Expects the old picture on the screen and in FOldBoard and the new one in FNewBoard, as the two
// callers above leave them. The loop takes 41 frames, i = 40 being the end state.
void TQorScene::Transition(bool show, uint8_t type) {
    TVantorBoard& screen = FDraw.Board();
    const TVantorBoard& from = FOldBoard;
    const TVantorBoard& to = FNewBoard;
    // A screen at full brightness already shows a picture, so the new one is blended over it; a
    // darker one is brightened while the scene is redrawn.
    if (type == 0) {
        if (!show) {
            FadeOut(3);
        } else if (screen.Brightness() >= 100) {
            CrossFade();
        } else {
            FadeIn(3);
        }
        return;
    }
    if (type == 19) {
        screen.CopyBoard(0, 0, kWhole, to);
        FDraw.Present();
        return;
    }
    std::vector<int> order;
    if (type >= 1 && type <= 3) {
        order = BlockOrder(type);
    }
    for (int i = 0; i <= 40; ++i) {
        // Incremental steps build on the screen, so they run even on frames not shown.
        switch (type) {
        case 1:
        case 2:
        case 3:
            // Forty frames of 120 blocks use up the 4800 entries; at i = 40 the index would run
            // past the end of the order.
            if (i < 40) {
                for (int n = 120 * i; n < 120 * i + 120; ++n) {
                    const int x = 4 * (order[n] % 80), y = 4 * (order[n] / 80);
                    screen.CopyBoard(x, y, TRect::Bounds(x, y, 4, 4), to);
                }
            }
            break;
        case 4:
            for (int k = 0; k < 60; ++k) {
                // Each group of eight rows gains one row every five frames, from its bottom row up
                // when showing and from its top row down when erasing. At i = 12 this is row 8k +
                // 5 or 8k + 2.
                const int y = show ? 8 * k + 7 - i / 5 : 8 * k + i / 5;
                screen.CopyBoard(0, y, TRect::Bounds(0, y, kW, 1), to);
            }
            break;
        case 5:
            // Bands of three rows run down and up at once and fill each other's gaps: the first
            // covers rows 0 to 2 of every six, the second rows 3 to 5. Type 6 does the same with
            // columns.
            screen.CopyBoard(0, 6 * i, TRect::Bounds(0, 6 * i, kW, 3), to);
            screen.CopyBoard(0, 237 - 6 * i, TRect::Bounds(0, 237 - 6 * i, kW, 3), to);
            break;
        case 6:
            screen.CopyBoard(8 * i, 0, TRect::Bounds(8 * i, 0, 4, kH), to);
            screen.CopyBoard(316 - 8 * i, 0, TRect::Bounds(316 - 8 * i, 0, 4, kH), to);
            break;
        case 7:
            screen.CopyBoard(0, 3 * i, TRect::Bounds(0, 3 * i, kW, 3), to);
            screen.CopyBoard(0, 240 - 3 * i, TRect::Bounds(0, 240 - 3 * i, kW, 3), to);
            screen.CopyBoard(4 * i, 0, TRect::Bounds(4 * i, 0, 4, kH), to);
            screen.CopyBoard(320 - 4 * i, 0, TRect::Bounds(320 - 4 * i, 0, 4, kH), to);
            break;
        case 8: {
            // Grows about the screen centre: 80 by 60 at (120, 90) for i = 10, the whole screen
            // for i = 40.
            const TRect r = TRect::Bounds(160 - 4 * i, 120 - 3 * i, 8 * i, 6 * i);
            screen.CopyBoard(r.Left, r.Top, r, to);
            break;
        }
        // Types 9 to 18 are drawn below. A number above 19 changes nothing and just lets the
        // frames pass.
        default:
            break;
        }
        // These pictures depend on i and the saved boards, not on the frame before, so a lagging
        // frame can be left out.
        if (MayDraw()) {
            switch (type) {
            case 9:
                screen.CopyBoard(0, -6 * i, kWhole, from);
                screen.CopyBoard(0, 240 - 6 * i, kWhole, to);
                break;
            case 10:
                screen.CopyBoard(0, 6 * i - 240, kWhole, to);
                screen.CopyBoard(0, 6 * i, kWhole, from);
                break;
            case 11:
                screen.CopyBoard(-8 * i, 0, kWhole, from);
                screen.CopyBoard(320 - 8 * i, 0, kWhole, to);
                break;
            case 12:
                screen.CopyBoard(8 * i - 320, 0, kWhole, to);
                screen.CopyBoard(8 * i, 0, kWhole, from);
                break;
            case 13:
                // Showing slides the new halves in over a shrinking strip of the old picture: at i
                // = 20 they meet it at rows 60 and 180. Erasing moves the old halves apart and
                // uncovers the new picture between them.
                if (show) {
                    screen.CopyBoard(0, 3 * i - 120, TRect::Bounds(0, 0, kW, 120), to);
                    screen.CopyBoard(0, 240 - 3 * i, TRect::Bounds(0, 120, kW, 120), to);
                    screen.CopyBoard(0, 3 * i, TRect{0, 3 * i, kW, 240 - 3 * i}, from);
                } else {
                    screen.CopyBoard(0, -3 * i, TRect::Bounds(0, 0, kW, 120), from);
                    screen.CopyBoard(0, 120 + 3 * i, TRect::Bounds(0, 120, kW, 120), from);
                    screen.CopyBoard(0, 120 - 3 * i, TRect{0, 120 - 3 * i, kW, 120 + 3 * i}, to);
                }
                break;
            case 14:
                if (show) {
                    screen.CopyBoard(4 * i - 160, 0, TRect::Bounds(0, 0, 160, kH), to);
                    screen.CopyBoard(320 - 4 * i, 0, TRect::Bounds(160, 0, 160, kH), to);
                    screen.CopyBoard(4 * i, 0, TRect{4 * i, 0, 320 - 4 * i, kH}, from);
                } else {
                    screen.CopyBoard(-4 * i, 0, TRect::Bounds(0, 0, 160, kH), from);
                    screen.CopyBoard(160 + 4 * i, 0, TRect::Bounds(160, 0, 160, kH), from);
                    screen.CopyBoard(160 - 4 * i, 0, TRect{160 - 4 * i, 0, 160 + 4 * i, kH}, to);
                }
                break;
            case 15: {
                // The whole picture goes down first and the four quarters over it: new ones
                // closing in when showing, old ones leaving when erasing.
                const TVantorBoard& whole = show ? from : to;
                const TVantorBoard& parts = show ? to : from;
                screen.CopyBoard(0, 0, kWhole, whole);
                const std::array<TPoint, 4> at =
                    show ? std::array<TPoint, 4>{{{4 * i - 160, 3 * i - 120},
                                                  {320 - 4 * i, 3 * i - 120},
                                                  {4 * i - 160, 240 - 3 * i},
                                                  {320 - 4 * i, 240 - 3 * i}}}
                         : std::array<TPoint, 4>{{{-4 * i, -3 * i},
                                                  {160 + 4 * i, -3 * i},
                                                  {-4 * i, 120 + 3 * i},
                                                  {160 + 4 * i, 120 + 3 * i}}};
                for (int q = 0; q < 4; ++q) {
                    const TRect part = TRect::Bounds(160 * (q % 2), 120 * (q / 2), 160, 120);
                    screen.CopyBoard(at[q].X, at[q].Y, part, parts);
                }
                break;
            }
            case 16: {
                const TPoint c = TransitionCentre();
                TRect source;
                if (show) {
                    // The weights 2k and i add up to 80 - i, so the middle of the source moves
                    // from the transition centre to the screen centre. With c.X = 240 and i = 20,
                    // x is 12800 / 60 = 213.
                    const int k = 40 - i;
                    const int x = (2 * c.X * k + 160 * i) / (80 - i);
                    const int y = (2 * (c.Y - 8) * k + 120 * i) / (80 - i);
                    // Clamped so that the source rectangle stays inside the board when the centre
                    // lies near an edge.
                    source = TRect::Bounds(Clamp(x - 4 * i, 0, 320 - 8 * i),
                                           Clamp(y - 3 * i, 0, 240 - 6 * i), 8 * i, 6 * i);
                } else {
                    const int x = (2 * c.X * i + 160 * (40 - i)) / (40 + i);
                    const int y = (2 * (c.Y - 8) * i + 120 * (40 - i)) / (40 + i);
                    source =
                        TRect::Bounds(Clamp(x - 160 + 4 * i, 0, 8 * i),
                                      Clamp(y - 120 + 3 * i, 0, 6 * i), 320 - 8 * i, 240 - 6 * i);
                }
                // A zero-sized source (first frame of showing, last of erasing) leaves the
                // screen unchanged for that frame.
                screen.StretchBoard(kWhole, show ? to : from, source);
                break;
            }
            case 17:
                // The strength runs from 41 down to 1 or from 1 up to 41. It must not reach 0,
                // because Mosaic divides by it.
                Mosaic(show ? to : from, show ? 41 - i : i + 1);
                break;
            case 18:
                Wave(show ? to : from, show ? 41 - i : i + 1);
                break;
            default:
                break;
            }
            FDraw.Present();
        }
        FDraw.WaitFrame();
    }
}

void TQorScene::CrossFade() {
    TVantorBoard& screen = FDraw.Board();
    for (int i = 0; i <= 40; ++i) {
        if (MayDraw()) {
            const int e = static_cast<int>(6.4 * i);
            // The weights add up to 257, so that after the shift by 8 the first frame is exactly
            // the old picture (256 and 1) and the last exactly the new one (0 and 257). No channel
            // outgrows its 5 or 6 bits: 257 * 63 >> 8 is 63.
            const int h = 256 - e, g = 257 - h;
            for (int y = 0; y < kH; ++y) {
                const uint16_t* o = FOldBoard.Row(y);
                const uint16_t* n = FNewBoard.Row(y);
                uint16_t* d = screen.Row(y);
                for (int x = 0; x < kW; ++x) {
                    const int r = (h * (o[x] >> 11) + g * (n[x] >> 11)) >> 8;
                    const int gr = (h * ((o[x] >> 5) & 63) + g * ((n[x] >> 5) & 63)) >> 8;
                    const int b = (h * (o[x] & 31) + g * (n[x] & 31)) >> 8;
                    d[x] = static_cast<uint16_t>(r << 11 | gr << 5 | b);
                }
            }
            FDraw.Present();
        }
        FDraw.WaitFrame();
    }
    FInput.ClearInput();
}

void TQorScene::Mosaic(const TVantorBoard& source, int a) {
    TVantorBoard& screen = FDraw.Board();
    // A new random offset for each call makes the blocks jitter from frame to frame.
    const int o = Random(a) + a / 2;
    int columns[kW];
    for (int x = 0; x < kW; ++x) {
        // Each block repeats one source column. With a = 10 and o = 8, columns 2 to 11 all read
        // column 5, while columns 0 and 1 would read -5 and are clamped to 0. With a = 1 the
        // picture is unchanged.
        columns[x] = Clamp(a * ((x + o) / a) - a / 2, 0, kW - 1);
    }
    for (int y = 0; y < kH; ++y) {
        const uint16_t* s = source.Row(Clamp(a * ((y + o) / a) - a / 2, 0, kH - 1));
        uint16_t* d = screen.Row(y);
        for (int x = 0; x < kW; ++x) {
            d[x] = s[columns[x]];
        }
    }
}

void TQorScene::Wave(const TVantorBoard& source, int a) {
    TVantorBoard& screen = FDraw.Board();
    const auto& sine = SinTable();
    for (int y = 0; y < kH; ++y) {
        // The wave repeats every 32 rows, as 8 * 32 is 256, and travels two rows for each step of
        // a, which also scales its width.
        const int s = static_cast<int>(sine[(8 * y + 16 * a) % 256] * 2 * a);
        const uint16_t* src = source.Row(y);
        uint16_t* d = screen.Row(y);
        // Limited to the screen width so that the pixel counts below cannot become negative.
        const int shift = std::clamp(s, -kW, kW);
        // A negative shift moves the row right: -5 gives five zero pixels and then the first 315
        // of the source. A positive one moves it left and fills the right end.
        if (shift < 0) {
            std::fill_n(d, -shift, 0);
            std::copy_n(src, kW + shift, d - shift);
        } else {
            std::copy_n(src + shift, kW - shift, d);
            std::fill_n(d + kW - shift, shift, 0);
        }
    }
}

void TQorScene::Flash() {
    TVantorBoard& board = FDraw.Board();
    for (int twice = 0; twice < 2; ++twice) {
        for (int i = 0; i <= 9; ++i) {
            // Falls from 200 to 110 in ten frames; the normal 100 is set only after the second
            // round.
            board.SetBrightness(200 - 10 * i);
            FrameStep();
        }
    }
    board.SetBrightness(100);
    Draw();
    FDraw.Present();
    FInput.ClearInput();
}
