/*
 * Checks how a map character walks, jumps, turns, animates, collides, saves and draws, using an
 * in-memory map instead of a loaded game. A walker puts itself on the fake map's character list
 * when it is built, and a frame of that map first clears the processed mark of the characters and
 * then updates them. Tests either give the walker a forced route and run frames, or run a route
 * directly with an index of their own, or set protected state and read one result. The map, system
 * state and sound log are shared by all cases of a table within a test, so loops reset what a
 * former case left behind, above all the character list.
 */
#include "game/LGD_Character.h"

#include "base/Helpers.h"
#include "data/DataBaseObj.h"
#include "data/LD_System.h"
#include "engine/AssetLookup.h"
#include "game/GR_CharSet.h"
#include "game/LGD_System.h"
#include "gfx/PictureBuilders.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A map of open tiles with walls and closed edges, and the characters standing on it.
class TFakeWorld : public TCharacterWorld {
public:
    TFakeWorld() : Assets(Dir.Str(), std::string{}), Sheets(Assets) {}

    int Width() const override { return W; }
    int Height() const override { return H; }
    bool LoopsX() const override { return LoopX; }
    bool LoopsY() const override { return LoopY; }
    bool IsValid(int x, int y) const override {
        // The axes are judged apart: a looping axis accepts any coordinate, while the other must
        // lie on the map. With only X looping on the 10 x 10 map, (-1, 5) is valid and (5, -1) is
        // not.
        return (LoopX || (x >= 0 && x < W)) && (LoopY || (y >= 0 && y < H));
    }
    // The remainder of a negative number is negative or zero in C++, so the width is added before
    // the second remainder. At width 10, -1 gives -1, then 9, then 9; 10 gives 0, then 10, then 0.
    int WrapX(int x) const override { return LoopX ? ((x % W) + W) % W : x; }
    int WrapY(int y) const override { return LoopY ? ((y % H) + H) % H : y; }
    int ScrollX() const override { return ScrollXValue; }
    int ScrollY() const override { return ScrollYValue; }

    // A wall blocks its tile for each direction bit asked about, while a closed edge blocks just
    // the one bit stored with the tile. The excepted id is ignored, as no event graphic here
    // changes what a tile lets through.
    bool IsPassable(int x, int y, int32_t /*exceptId*/, int dirBit) const override {
        return !Walls.count({x, y}) && !ClosedEdges.count({x, y, dirBit});
    }
    // One value serves all chips, so a test changes the passability of a tile graphic by setting
    // ChipFlags, whatever chip the character shows.
    uint8_t UpperChipFlags(int /*chip*/) const override { return ChipFlags; }
    int TerrainIdAt(int /*x*/, int /*y*/) const override { return 1; }
    int BushDepthOf(int /*terrainId*/) const override { return Bush; }

    int CharacterCount() const override { return static_cast<int>(Characters.size()); }
    // A bad index throws instead of reading past the list. A negative one does so too, since the
    // cast turns it into a huge unsigned number.
    TQorgCharacter& CharacterAt(int index) override {
        return *Characters.at(static_cast<size_t>(index));
    }
    TPoint PartyTile() const override { return Party; }
    bool ForegroundEventRunning() const override { return Foreground; }
    // The count goes up before the hook runs, so a test can tell how often pages were refreshed
    // and, through the hook, act in the middle of the call that asked for the refresh. An unset
    // hook is skipped, since calling an empty std::function throws.
    void RefreshEventPages() override {
        ++Refreshes;
        if (OnRefresh) {
            OnRefresh();
        }
    }

    TQorCharSetGraphic& CharSets() override { return Sheets; }
    TQorChipSetGraphic* ChipSetGraphic() override { return nullptr; }
    TMapTone ScreenTone() const override { return {}; }
    int ShakeX() const override { return 0; }
    int ShakeY() const override { return 0; }

    // One frame of the field: every character once.
    void Frame() {
        // The marks are cleared in a pass of their own because the update of one character may
        // first run that of another in its way. Clearing and updating in one loop would wipe the
        // mark of a character already brought forward, and it would be updated twice in the frame.
        for (TQorgCharacter* c : Characters) {
            c->SetProcessed(false);
        }
        for (TQorgCharacter* c : Characters) {
            c->Update();
        }
    }

    int W = 10, H = 10;
    bool LoopX = false, LoopY = false;
    int ScrollXValue = 0, ScrollYValue = 0;
    std::set<std::pair<int, int>> Walls;
    std::set<std::tuple<int, int, int>> ClosedEdges; // x, y, direction bit
    // One bit for each edge, plus bit 4. Clearing bit 2 (value 4) turns 0x1F into 0x1B, which
    // closes the right edge.
    uint8_t ChipFlags = 0x1F;
    int Bush = 0;
    // The pointers are not owned. A walker adds itself and does not take itself out when it is
    // destroyed, so the list must be cleared before a frame or a collision check can reach one
    // that is gone.
    std::vector<TQorgCharacter*> Characters;
    TPoint Party{0, 0};
    bool Foreground = false;
    int Refreshes = 0;
    std::function<void()> OnRefresh;
    // Dir, Assets and Sheets must stay in this order: members are built in the order of
    // declaration, and the constructor makes Assets from the path of Dir and Sheets from Assets.
    TTempDir Dir;
    TAssetLookup Assets;
    TQorCharSetGraphic Sheets;
};

// A character that, standing, runs its forced route, as the vehicles do.
class TWalker : public TQorgCharacter {
public:
    // The tile is written straight to the fields, with no step or passability check, so a test may
    // start a walker on any tile. Registering keeps a pointer to this object, which must therefore
    // stay at its address while the world uses it.
    TWalker(TFakeWorld& world, TQorgSystem& system, int32_t id = 0, int x = 5, int y = 5)
        : TQorgCharacter(id, world, system) {
        FX = x;
        FY = y;
        world.Characters.push_back(this);
    }
    // The route and its index are the character's own fields, so progress carries over from frame
    // to frame. The last argument is true for this forced route; tests that run a route of their
    // own pass false.
    void UpdateIdle() override { RunMoveRoute(FMoveRoute, FRouteIndex, true); }

    using TQorgCharacter::FFlashLevel;
    using TQorgCharacter::FGraphicIndex;
    using TQorgCharacter::FJumpFromX;
    using TQorgCharacter::FJumpFromY;
    using TQorgCharacter::FJumping;
    using TQorgCharacter::FRouteIndex;
    using TQorgCharacter::FSavedFrequency;
    using TQorgCharacter::FStepRemaining;
    using TQorgCharacter::FX;
    using TQorgCharacter::FY;
};

// A character sheet whose frames fill with 1 + character x 12 + facing x 3 + frame; palette
// index i shows as red i & 31, green i >> 5.
std::string CharSheetPng() {
    constexpr int w = TQorCharSetGraphic::kSheetWidth, h = TQorCharSetGraphic::kSheetHeight;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A row holds four characters of 72 x 128 pixels, each made of 24 x 32 frames. Pixel
            // (100, 170) lies in character 1 * 4 + 1 = 5, facing row 1, frame 1, and gets 1 + 60 +
            // 3 + 1 = 65. Starting at 1 keeps frame pixels apart from 0, which the drawing test
            // reads as nothing drawn.
            const int character = (y / 128) * 4 + x / 72;
            pixels[static_cast<size_t>(y) * w + x] =
                static_cast<uint8_t>(1 + character * 12 + (y % 128) / 32 * 3 + (x % 72) / 24);
        }
    }
    pictures::TBytes palette;
    for (int i = 0; i < 256; ++i) {
        // The index is split over the top bits of red and green, so it survives the cut to 5 and 6
        // bits in a 16-bit pixel. Index 65 becomes red 1 and green 2, stored as 8 and 8.
        palette.insert(palette.end(), {static_cast<uint8_t>((i & 31) << 3),
                                       static_cast<uint8_t>((i >> 5) << 2), 0});
    }
    // Bit depth 8 with colour type 3 makes a PNG of palette indexes, so the pixel bytes computed
    // above go in unchanged.
    const auto png = pictures::MakePng(pictures::IhdrData(w, h, 8, 3), palette,
                                       pictures::PlainRows(pixels, static_cast<size_t>(w)));
    return {png.begin(), png.end()};
}

// Reverses the palette coding: the five red bits are the low part of the index and the green value
// counts in steps of 32. Red 1 and green 2 give 1 | 2 << 5 = 65. A black pixel gives 0, which no
// frame of the sheet uses.
int CodeAt(const TVantorBoard& board, int x, int y) {
    const uint16_t pixel = board.Row(y)[x];
    return (pixel >> 11) | ((pixel >> 5) & 63) << 5;
}

// Sets the code alone and leaves the other fields at their defaults. Commands that need a switch
// number, a graphic or a sound are built by hand in the tests that use them.
std::vector<TQorMoveRouteItem> Commands(std::initializer_list<int> codes) {
    std::vector<TQorMoveRouteItem> v;
    for (const int code : codes) {
        v.push_back({code});
    }
    return v;
}

TQorMoveRoute Route(std::vector<TQorMoveRouteItem> commands, bool repeat, bool skippable) {
    TQorMoveRoute route;
    route.Commands = std::move(commands);
    route.Repeat = repeat;
    route.Skippable = skippable;
    return route;
}

// Frames until the step in progress ends.
int FramesToStand(TFakeWorld& world, TWalker& c) {
    int frames = 0;
    // The cap ends the loop if a step never finishes, so a broken character shows as a wrong count
    // and not as a hang. Frames run before the call are not counted; the caller adds them where
    // they matter.
    while (c.Moving() && frames < 1000) {
        world.Frame();
        ++frames;
    }
    return frames;
}

// The sounds the system state plays, as "file volume tempo balance".
class TSoundLog final : public TSystemAudio {
public:
    void PlayMusic(const std::string&) override {}
    void StopMusic() override {}
    void FadeInMusic(int) override {}
    void FadeOutMusic(int) override {}
    void SetMusicVolume(int) override {}
    void SetMusicTempo(int) override {}
    void SetMusicBalance(int) override {}
    void PlaySound(const std::string& file, int volume, int tempo, int balance) override {
        // Just the file name is kept, because the directory is a temporary one that differs from
        // run to run. A logged sound reads like "bell.wav 80 120 30".
        Sounds.push_back(std::filesystem::path(file).filename().string() + " " +
                         std::to_string(volume) + " " + std::to_string(tempo) + " " +
                         std::to_string(balance));
    }
    void ReserveSound(const std::string&) override {}
    void ReleaseSound(const std::string&) override {}

    std::vector<std::string> Sounds;
};

// The members build on each other from top to bottom: the lookup needs the game directory, the
// drawing object the platform, and the system state all of database, lookup, drawing and audio.
// Reordering them would hand out references to objects not yet built. The test library makes a new
// fixture for each test, but not for each case within one.
class TQorgCharacterTest : public testing::Test {
protected:
    TTempDir FGame;
    THeadlessPlatform FPlatform;
    TVantorDraw FDraw{FPlatform};
    TQorDataBase FDataBase;
    TAssetLookup FAssets{FGame.Str(), std::string{}};
    TSoundLog FAudio;
    TQorgSystem FSystem{FDataBase, FAssets, FDraw, FAudio};
    TFakeWorld FWorld;
};

TEST_F(TQorgCharacterTest, WalkingStepTakesFramesBySpeed) {
    // Each speed halves the time of the one before: 64 frames at speed 1, 32 at speed 2, down to 2
    // at speed 6. The diagonal at speed 4 takes the same 8 frames as the straight step, as both
    // axes move together.
    const struct {
        int speed, direction, frames;
        int startDx, startDy; // sprite offset from the destination's anchor as the step begins
    } cases[] = {{1, kDirRight, 64, -16, 0},  {2, kDirLeft, 32, 16, 0},  {3, kDirUp, 16, 0, 16},
                 {4, kDirDown, 8, 0, -16},    {5, kDirRight, 4, -16, 0}, {6, kDirLeft, 2, 16, 0},
                 {4, kDirUpRight, 8, -16, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", direction " << c.direction);
        // The walker of the previous case is gone by now but still listed. Without the clear, the
        // next frame would update a dead object.
        FWorld.Characters.clear();
        TWalker walker(FWorld, FSystem);
        walker.SetSpeed(c.speed);
        walker.Move(c.direction);
        ASSERT_TRUE(walker.Moving());
        const TPoint d = walker.X() == 6   ? TPoint{1, 0}
                         : walker.X() == 4 ? TPoint{-1, 0}
                                           : TPoint{};
        EXPECT_EQ(walker.X(), 5 + d.X); // the destination at once
        // The anchor is the middle of the tile's width and its lower edge. Tile (6, 5) gives 104
        // and 96. A step to the right starts at 104 - 16 = 88, the anchor of tile 5, so the sprite
        // does not jump when the tile changes at once.
        const int endX = 16 * walker.X() + 8, endY = 16 * walker.Y() + 16;
        EXPECT_EQ(walker.ScreenX(), endX + c.startDx);
        EXPECT_EQ(walker.ScreenY(), endY + c.startDy);
        const auto distance = [&] {
            return std::abs(walker.ScreenX() - endX) + std::abs(walker.ScreenY() - endY);
        };
        int previous = distance();
        int frames = 0;
        while (walker.Moving() && frames < 100) {
            FWorld.Frame();
            ++frames;
            // Equal distances are allowed because slow steps move less than a pixel a frame: at
            // speed 1, 16 pixels are spread over 64 frames.
            EXPECT_LE(distance(), previous) << "frame " << frames; // never back
            previous = distance();
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(walker.ScreenX(), endX);
        EXPECT_EQ(walker.ScreenY(), endY);
    }
}

TEST_F(TQorgCharacterTest, FrequencySetsTheStandingFramesBetweenRouteMoves) {
    // Up to frequency 7 the pause is 2 to the power of 9 - frequency, and the walker sets off in
    // its last frame, so one frame fewer is seen standing. Frequency 6 gives 8 - 1 = 7. Frequency
    // 8 has no standing frame at all.
    const struct {
        int frequency, standing;
    } cases[] = {{1, 255}, {2, 127}, {3, 63}, {4, 31}, {5, 15}, {6, 7}, {7, 3}, {8, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frequency " << c.frequency);
        FWorld.Characters.clear();
        // The route repeats a move to the right, so the map must loop; at the right border the
        // move would be blocked and the count would no longer measure the pause.
        FWorld.LoopX = true;
        TWalker walker(FWorld, FSystem);
        walker.SetSpeed(6);
        walker.ForceMoveRoute(Commands({kMoveRight}), c.frequency, true, false);
        FWorld.Frame();
        ASSERT_TRUE(walker.Moving()); // the first command at once
        FramesToStand(FWorld, walker);
        int standing = 0;
        // A frame runs before each test of the condition, so the frame in which the next step
        // begins ends the loop uncounted. At frequency 7 three frames leave the walker standing
        // and the fourth sets it off.
        for (FWorld.Frame(); !walker.Moving() && standing < 1000; FWorld.Frame()) {
            ++standing;
        }
        EXPECT_EQ(standing, c.standing);
    }
}

TEST_F(TQorgCharacterTest, HeldEventsAndPauseOnlyStartTheStandingCount) {
    // A held character reaches a count of 1 and stays there, while a free one counts 1, 2, 3.
    // Letting events continue during messages lifts the hold of a foreground event, and a forced
    // route goes on counting even with both holds set.
    const struct {
        bool paused, foreground, continues, forced;
        int32_t count; // after three standing frames
    } cases[] = {{false, false, false, false, 3},
                 {true, false, false, false, 1},
                 {false, true, false, false, 1},
                 {false, true, true, false, 3},
                 {true, true, false, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "paused " << c.paused << ", foreground " << c.foreground << ", continues "
                     << c.continues << ", forced " << c.forced);
        FWorld.Characters.clear();
        TWalker walker(FWorld, FSystem);
        if (c.forced) {
            walker.ForceMoveRoute(Commands({kMoveWait}), 1, true, false);
            // The count is started at 0 with a pause of 1000, far beyond the three frames, so the
            // wait command does not run. If it did, it would set the count back to 0 and spoil the
            // result.
            walker.SetStopCount(0);
            walker.SetMaxStopCount(1000);
        }
        walker.SetPaused(c.paused);
        FWorld.Foreground = c.foreground;
        FSystem.MessageContinueEvents = c.continues;
        for (int i = 0; i < 3; ++i) {
            FWorld.Frame();
        }
        EXPECT_EQ(walker.StopCount(), c.count);
    }
}

TEST_F(TQorgCharacterTest, JumpArc) {
    TWalker walker(FWorld, FSystem);
    walker.FJumping = true;
    // Remaining counts down from 256 at take-off to 0 at landing. The heights fit the parabola
    // remaining * (256 - remaining) / 1024: 192 * 64 / 1024 = 12 and 160 * 96 / 1024 = 15, with
    // the peak of 16 pixels, one tile, at 128. With 1 left the fraction counts as a whole pixel.
    const struct {
        int remaining, height;
    } cases[] = {{256, 0}, {192, 12}, {160, 15}, {128, 16}, {64, 12}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "remaining " << c.remaining);
        walker.FStepRemaining = c.remaining;
        EXPECT_EQ(walker.JumpHeight(), c.height);
    }
    // Half of a plain step leaves the same 128 as the top of a jump, so the jumping flag alone has
    // to decide whether there is any height.
    walker.FJumping = false;
    walker.FStepRemaining = 128;
    EXPECT_EQ(walker.JumpHeight(), 0);
}

TEST_F(TQorgCharacterTest, JumpTakesFramesBySpeedAndLandsOnTheTarget) {
    // The counts fit 8, 12, 16, 24, 32 and 64 of the 256 units a frame, with a started frame
    // counted whole: 256 / 12 is 21.3 and gives 22. Unlike walking, the time is thus not halved
    // from one speed to the next.
    const struct {
        int speed, frames;
    } cases[] = {{1, 32}, {2, 22}, {3, 16}, {4, 11}, {5, 8}, {6, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed);
        FWorld.Characters.clear();
        TWalker walker(FWorld, FSystem);
        walker.SetSpeed(c.speed);
        // The moves between begin and end are not walked; they add up to one target, here two
        // right and one down from (5, 5), which is (7, 6). The distance across is the longer one,
        // so the character turns right.
        walker.ForceMoveRoute(Commands({kBeginJump, kMoveRight, kMoveRight, kMoveDown, kEndJump}),
                              2, false, false);
        FWorld.Frame();
        ASSERT_TRUE(walker.Jumping());
        EXPECT_EQ(walker.X(), 7);
        EXPECT_EQ(walker.Y(), 6);
        EXPECT_EQ(walker.Direction(), kDirRight); // turned toward the target
        EXPECT_EQ(walker.Facing(), kDirRight);
        // The frame that started the jump has already run and belongs to its duration, hence the 1
        // added to the frames still needed.
        EXPECT_EQ(1 + FramesToStand(FWorld, walker), c.frames);
        EXPECT_FALSE(walker.Jumping());
        EXPECT_FALSE(walker.RouteForced()); // the route ended with the jump
    }
}

TEST_F(TQorgCharacterTest, JumpAcrossTheSeamOfALoopingMap) {
    FWorld.LoopX = true; // 10 tiles: 160 pixels round
    TWalker walker(FWorld, FSystem, 0, 9, 5);
    walker.SetSpeed(6);
    // Tile 11 lies two past tile 9 and wraps to 1. The start is moved by the same 10 tiles, from 9
    // to -1, so that start and end stay two tiles apart. With 9 kept as the start the sprite would
    // slide eight tiles back across the map.
    walker.Jump(11, 5);
    ASSERT_TRUE(walker.Jumping());
    EXPECT_EQ(walker.X(), 1);
    EXPECT_EQ(walker.FJumpFromX, -1);
    // The sprite runs from -1 * 16 + 8 = -8 to 1 * 16 + 8 = 24. With 64 of 256 left, a quarter of
    // the 32 pixels is still to go, which gives 24 - 8 = 16.
    const struct {
        int remaining, screenX;
    } cases[] = {{256, -8}, {128, 8}, {64, 16}, {0, 24}}; // -8 is the right edge, tile 9
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "remaining " << c.remaining);
        walker.FStepRemaining = c.remaining;
        EXPECT_EQ(walker.ScreenX(), c.screenX);
    }
}

TEST_F(TQorgCharacterTest, JumpRouteEdgeCases) {
    // Without an end command the whole rest of the route is used up, and even the turn in it has
    // no effect. A blocked jump that may not be skipped goes back to index 0 and keeps its turn; a
    // skipped one moves past the end command and restores the old direction. A jump that starts
    // ends the pass, so the wait after it stays at index 2.
    const struct {
        const char* what;
        std::vector<TQorMoveRouteItem> commands;
        bool skippable;
        bool wall; // the landing tile (7, 5) is a wall
        bool jumps;
        int32_t index;
        int direction;
    } cases[] = {
        {"no end-jump does nothing", Commands({kBeginJump, kMoveRight, kTurnLeft}), false, false,
         false, 3, kDirDown},
        {"a jump in place", Commands({kBeginJump, kEndJump, kMoveWait}), false, false, true, 2,
         kDirDown},
        {"a blocked jump is retried", Commands({kBeginJump, kMoveRight, kMoveRight, kEndJump}),
         false, true, false, 0, kDirRight},
        {"a blocked jump is skipped", Commands({kBeginJump, kMoveRight, kMoveRight, kEndJump}),
         true, true, false, 4, kDirDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FWorld.Characters.clear();
        FWorld.Walls.clear();
        if (c.wall) {
            FWorld.Walls.insert({7, 5});
        }
        TWalker walker(FWorld, FSystem);
        const TQorMoveRoute route = Route(c.commands, false, c.skippable);
        int32_t index = 0;
        // No frame has run, so no standing frame has been counted; the count is set by hand to
        // make this a standing character.
        walker.SetStopCount(1);
        walker.RunMoveRoute(route, index, false);
        EXPECT_EQ(walker.Jumping(), c.jumps);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(walker.Direction(), c.direction);
        EXPECT_EQ(walker.X(), 5);
    }
}

// The state one command changes, run from a standing character at (5, 5) facing down.
TEST_F(TQorgCharacterTest, EveryRouteCommand) {
    // The two files go to different directories because the character sheets are looked up through
    // the fake world and the sounds through the system state. The sound log does not decode
    // anything, so four letters are enough for the sound file.
    FWorld.Dir.Write("CharSet/hero.png", CharSheetPng());
    FGame.Write("Sound/bell.wav", "RIFF");
    // Straight above the walker at (5, 5), so that toward and away have one clear answer each, up
    // and down, with no sideways part.
    FWorld.Party = {5, 1};
    using TCheck = std::function<void(const TWalker&)>;
    using TSetup = std::function<void(TWalker&)>;
    const auto noSetup = [](TWalker&) {};
    // Also serves for commands that must do nothing: the end tile and both directions are then
    // simply the starting ones.
    const auto at = [](int x, int y, int direction, int facing) -> TCheck {
        return [=](const TWalker& c) {
            EXPECT_EQ(c.X(), x);
            EXPECT_EQ(c.Y(), y);
            EXPECT_EQ(c.Direction(), direction);
            EXPECT_EQ(c.Facing(), facing);
        };
    };
    // Commands that turn change direction and facing together, start a new standing count and
    // leave a pause, but do not start a step.
    const auto facing = [](int direction) -> TCheck {
        return [=](const TWalker& c) {
            EXPECT_EQ(c.Direction(), direction);
            EXPECT_EQ(c.Facing(), direction);
            EXPECT_EQ(c.StopCount(), 0);
            EXPECT_EQ(c.MaxStopCount(), 64); // half the pause of frequency 2
            EXPECT_FALSE(c.Moving());
        };
    };
    TQorMoveRouteItem switchOn{kMoveSwitchOn, 7};
    TQorMoveRouteItem graphic{kMoveChangeGraphic};
    graphic.Name = "hero";
    graphic.Index = 5;
    TQorMoveRouteItem sound{kMovePlaySound};
    sound.SoundName = "bell";
    sound.Volume = 80;
    sound.Tempo = 120;
    sound.Balance = 30;
    const struct {
        const char* what;
        TQorMoveRouteItem command;
        TSetup setup;
        TCheck check;
    } cases[] = {
        {"move up", {kMoveUp}, noSetup, at(5, 4, kDirUp, kDirUp)},
        {"move right", {kMoveRight}, noSetup, at(6, 5, kDirRight, kDirRight)},
        {"move down", {kMoveDown}, noSetup, at(5, 6, kDirDown, kDirDown)},
        {"move left", {kMoveLeft}, noSetup, at(4, 5, kDirLeft, kDirLeft)},
        {"move up-right", {kMoveUpRight}, noSetup, at(6, 4, kDirUpRight, kDirUp)},
        {"move down-right", {kMoveDownRight}, noSetup, at(6, 6, kDirDownRight, kDirDown)},
        {"move down-left", {kMoveDownLeft}, noSetup, at(4, 6, kDirDownLeft, kDirDown)},
        {"move up-left", {kMoveUpLeft}, noSetup, at(4, 4, kDirUpLeft, kDirUp)},
        {"move toward the party", {kMoveTowardParty}, noSetup, at(5, 4, kDirUp, kDirUp)},
        {"move away from the party", {kMoveAwayFromParty}, noSetup, at(5, 6, kDirDown, kDirDown)},
        {"move forward keeps the facing",
         {kMoveForward},
         [](TWalker& c) {
             // Direction and facing are set apart on purpose: forward goes by the direction, to
             // (6, 5), and must leave the upward facing alone.
             c.SetDirection(kDirRight);
             c.SetFacing(kDirUp);
         },
         at(6, 5, kDirRight, kDirUp)},
        {"face up", {kFaceUp}, noSetup, facing(kDirUp)},
        {"face right", {kFaceRight}, noSetup, facing(kDirRight)},
        {"face down", {kFaceDown}, [](TWalker& c) { c.SetFacing(kDirLeft); }, facing(kDirDown)},
        {"face left", {kFaceLeft}, noSetup, facing(kDirLeft)},
        // Turns start from the facing, not the direction.
        {"turn right",
         {kTurnRight},
         [](TWalker& c) { c.SetDirection(kDirUpRight); },
         facing(kDirLeft)},
        {"turn left", {kTurnLeft}, noSetup, facing(kDirRight)},
        {"turn around", {kTurnAround}, noSetup, facing(kDirUp)},
        {"face the party", {kFaceParty}, noSetup, facing(kDirUp)},
        {"face away from the party", {kFaceAwayFromParty}, noSetup, facing(kDirDown)},
        {"face with a locked facing",
         {kFaceLeft},
         [](TWalker& c) { c.SetLockFacing(true); },
         facing(kDirLeft)},
        {"wait",
         {kMoveWait},
         noSetup,
         [](const TWalker& c) {
             // Half the pause of frequency 2, which is 128, plus 20 more frames: 84 in all,
             // against the 64 a turn leaves.
             EXPECT_EQ(c.StopCount(), 0);
             EXPECT_EQ(c.MaxStopCount(), 128 / 2 + 20);
         }},
        {"lock facing",
         {kLockFacing},
         noSetup,
         [](const TWalker& c) { EXPECT_TRUE(c.LockFacing()); }},
        {"unlock facing",
         {kUnlockFacing},
         [](TWalker& c) { c.SetLockFacing(true); },
         [](const TWalker& c) { EXPECT_FALSE(c.LockFacing()); }},
        {"unlock facing ignored for type 2",
         {kUnlockFacing},
         [](TWalker& c) {
             c.SetLockFacing(true);
             c.SetAnimationType(2);
         },
         [](const TWalker& c) { EXPECT_TRUE(c.LockFacing()); }},
        {"speed up", {kSpeedUp}, noSetup, [](const TWalker& c) { EXPECT_EQ(c.Speed(), 4); }},
        {"speed up stops at 6",
         {kSpeedUp},
         [](TWalker& c) { c.SetSpeed(6); },
         [](const TWalker& c) { EXPECT_EQ(c.Speed(), 6); }},
        {"speed down stops at 1",
         {kSpeedDown},
         [](TWalker& c) { c.SetSpeed(1); },
         [](const TWalker& c) { EXPECT_EQ(c.Speed(), 1); }},
        {"frequency up stops at 8",
         {kFrequencyUp},
         [](TWalker& c) { c.SetFrequency(8); },
         [](const TWalker& c) { EXPECT_EQ(c.Frequency(), 8); }},
        {"frequency down",
         {kFrequencyDown},
         noSetup,
         [](const TWalker& c) { EXPECT_EQ(c.Frequency(), 1); }},
        {"switch on", switchOn, noSetup,
         [this](const TWalker&) {
             // Setting the switch must also refresh the event pages, once, since the pages may
             // depend on it.
             EXPECT_EQ(FSystem.GetSwitch(7), 1);
             EXPECT_EQ(FWorld.Refreshes, 1);
         }},
        {"switch off",
         {kMoveSwitchOff, 7},
         [this](TWalker&) { FSystem.SetSwitch(7, 1); },
         [this](const TWalker&) {
             EXPECT_EQ(FSystem.GetSwitch(7), 0);
             EXPECT_EQ(FWorld.Refreshes, 1);
         }},
        {"change graphic", graphic, noSetup,
         [this](const TWalker& c) {
             EXPECT_EQ(c.GraphicName(), "hero");
             EXPECT_EQ(c.GraphicIndex(), 5);
             // The first sheet held gets index 0, which relies on the collection being emptied
             // before each case.
             EXPECT_EQ(FWorld.Sheets.IndexOf("hero"), 0);
         }},
        {"play a sound", sound, noSetup,
         [this](const TWalker&) {
             EXPECT_EQ(FAudio.Sounds, std::vector<std::string>{"bell.wav 80 120 30"});
         }},
        {"walk-through on",
         {kThroughOn},
         noSetup,
         [](const TWalker& c) {
             // The route keeps a mark of its own beside the general one, and the command has to
             // set both.
             EXPECT_TRUE(c.Through());
             EXPECT_TRUE(c.RouteThrough());
         }},
        {"walk-through off",
         {kThroughOff},
         [](TWalker& c) { c.SetThrough(true); },
         [](const TWalker& c) { EXPECT_FALSE(c.Through()); }},
        {"stop animation",
         {kStopAnimation},
         noSetup,
         [](const TWalker& c) { EXPECT_TRUE(c.AnimPaused()); }},
        {"transparency up stops at 7",
         {kTransparencyUp},
         [](TWalker& c) { c.SetTransparency(7); },
         [](const TWalker& c) { EXPECT_EQ(c.Transparency(), 7); }},
        {"transparency down",
         {kTransparencyDown},
         [](TWalker& c) { c.SetTransparency(3); },
         [](const TWalker& c) { EXPECT_EQ(c.Transparency(), 2); }},
        {"transparency down stops at 0",
         {kTransparencyDown},
         noSetup,
         [](const TWalker& c) { EXPECT_EQ(c.Transparency(), 0); }},
        {"end jump alone", {kEndJump}, noSetup, at(5, 5, kDirDown, kDirDown)},
        {"an unknown code", {99}, noSetup, at(5, 5, kDirDown, kDirDown)},
        {"a negative code", {-4}, noSetup, at(5, 5, kDirDown, kDirDown)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // What the cases share is put back here: a stale walker would stand on the map, and
        // refreshes or sounds of an earlier case would be counted for this one.
        FWorld.Characters.clear();
        FWorld.Refreshes = 0;
        FAudio.Sounds.clear();
        FWorld.Sheets.Clear();
        FSystem.Reset();
        TWalker walker(FWorld, FSystem);
        c.setup(walker);
        walker.SetStopCount(1);
        const TQorMoveRoute route = Route({c.command}, false, false);
        int32_t index = 0;
        walker.RunMoveRoute(route, index, false);
        // Holds for unknown and negative codes too: they are passed over like a finished command,
        // so a bad code cannot hold up a route.
        EXPECT_EQ(index, 1); // every command here is done
        c.check(walker);
    }
}

TEST_F(TQorgCharacterTest, BlockedMovesSkipOrRetry) {
    FWorld.Walls.insert({6, 5});
    for (const bool skippable : {true, false}) {
        SCOPED_TRACE(skippable ? "skippable" : "not skippable");
        FWorld.Characters.clear();
        TWalker walker(FWorld, FSystem);
        // Facing up at the start makes the turn to the right visible, so the test can tell a turn
        // that was taken back from one that was kept.
        walker.SetDirection(kDirUp);
        walker.SetFacing(kDirUp);
        walker.ForceMoveRoute(Commands({kMoveRight, kMoveWait}), 2, false, skippable);
        for (int frame = 0; frame < 3; ++frame) {
            FWorld.Frame();
            EXPECT_EQ(walker.X(), 5);
            if (skippable) {
                // Past the move at once, turned back; then the wait.
                EXPECT_EQ(walker.RouteIndex(), 2);
                EXPECT_EQ(walker.Direction(), kDirUp);
                EXPECT_EQ(walker.Facing(), kDirUp);
            } else {
                EXPECT_EQ(walker.RouteIndex(), 0); // tried again every frame
                EXPECT_EQ(walker.Facing(), kDirRight);
            }
        }
        // With the wall gone, the walker that kept its place on the move takes the step. The other
        // is already past that command and stays on tile 5. The wall is put back afterwards for
        // the next round of the loop.
        FWorld.Walls.clear();
        FWorld.Frame();
        EXPECT_EQ(walker.X(), skippable ? 5 : 6);
        FWorld.Walls.insert({6, 5});
    }
}

TEST_F(TQorgCharacterTest, RepeatingInstantRouteRunsOnePassPerFrame) {
    TWalker walker(FWorld, FSystem);
    walker.SetFacing(kDirUp);
    // Frequency 8: turns leave no pause, so only the end of a pass stops the frame.
    walker.ForceMoveRoute(Commands({kTurnRight, kTurnRight, kTurnRight}), 8, true, false);
    FWorld.Frame();
    // Three right turns from up go right, down, left, and the index wraps to 0. Without a stop at
    // the end of a pass, a repeating route with no pause would go round without end. The next
    // frame turns up, right, down.
    EXPECT_EQ(walker.Facing(), kDirLeft);
    EXPECT_EQ(walker.RouteIndex(), 0);
    EXPECT_TRUE(walker.RouteDone());
    FWorld.Frame();
    EXPECT_EQ(walker.Facing(), kDirDown);

    // Begun in the middle, a pass stops at the command where it began.
    const TQorMoveRoute route = Route(Commands({kFaceLeft, kTurnRight, kTurnRight}), true, false);
    int32_t index = 1;
    walker.SetFacing(kDirUp);
    walker.SetStopCount(1);
    walker.RunMoveRoute(route, index, false);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(walker.Facing(), kDirLeft); // right, down, then round to the first command
    // An index past the end, as a saved game may hold, counts as the end.
    index = 50;
    walker.RunMoveRoute(route, index, false);
    // Clamped to 3, the number of commands, and the negative index below to 0, so no command
    // outside the list is read.
    EXPECT_EQ(index, 3);
    index = -5;
    walker.RunMoveRoute(route, index, false);
    EXPECT_EQ(index, 0);
}

TEST_F(TQorgCharacterTest, SwitchCommandStopsWhenThePageChanged) {
    TWalker walker(FWorld, FSystem);
    const TQorMoveRoute route =
        Route({TQorMoveRouteItem{kFaceUp}, TQorMoveRouteItem{kLockFacing},
               TQorMoveRouteItem{kMoveSwitchOn, 3}, TQorMoveRouteItem{kSpeedUp}},
              true, false);
    for (const bool pageChanges : {false, true}) {
        SCOPED_TRACE(pageChanges ? "page changes" : "page stays");
        int32_t index = 1;
        // The hook writes to the index that the running route holds by reference, so the route
        // changes under it in the middle of a command. It is set anew in each round because the
        // index it captures is a local of that round.
        FWorld.OnRefresh = [&] {
            if (pageChanges) {
                index = 0; // as a page change does to the page's route
            }
        };
        walker.SetFacing(kDirDown);
        walker.SetSpeed(3);
        // The upward turn in the first round leaves a pause behind. Count and pause are reset so
        // that the second round can run its commands at once and differs from the first in the
        // hook alone.
        walker.SetStopCount(1);
        walker.SetMaxStopCount(0);
        walker.RunMoveRoute(route, index, false);
        // A whole pass round to where it began, or a stop right after the switch.
        EXPECT_EQ(index, pageChanges ? 0 : 1);
        // Starting at the lock, an undisturbed pass speeds up from 3 to 4, wraps round and faces
        // up. After a page change the pass ends at the switch, so neither the speed-up nor the
        // turn is run, and the index stays as the hook left it.
        EXPECT_EQ(walker.Speed(), pageChanges ? 3 : 4);
        EXPECT_EQ(walker.Facing(), pageChanges ? kDirDown : kDirUp);
    }
}

TEST_F(TQorgCharacterTest, FaceRandomDrawsUpRightLeftDown) {
    TWalker walker(FWorld, FSystem);
    std::set<int> seen;
    for (uint32_t seed = 1; seed < 200 && seen.size() < 4; ++seed) {
        // The same seed is set twice: once to learn the next number, once so that the character
        // draws that same number. This ties the direction to the draw without fixing the sequence
        // of the generator.
        SetRandomSeed(seed);
        const int draw = Random(4);
        seen.insert(draw);
        SetRandomSeed(seed);
        walker.FaceRandom();
        const int expected[4] = {kDirUp, kDirRight, kDirLeft, kDirDown};
        EXPECT_EQ(walker.Direction(), expected[draw]) << "draw " << draw;
    }
    // Makes sure the loop met all four draws; otherwise a wrong direction for a missing one would
    // go unnoticed.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(TQorgCharacterTest, ForcedRouteLifecycle) {
    TWalker walker(FWorld, FSystem);
    walker.SetFrequency(3);
    walker.ForceMoveRoute(Commands({kMoveRight}), 6, false, false);
    EXPECT_EQ(walker.Frequency(), 6);
    // The pause follows the frequency in force: 2 to the power of 9 - 6 is 8 under the forced
    // route, and 2 to the power of 9 - 3 is 64 once the old frequency is back.
    EXPECT_EQ(walker.MaxStopCount(), 8);
    FWorld.Frame();
    // The route's one command has been started but its step is still under way, so the route
    // counts as forced until the character stands again.
    EXPECT_TRUE(walker.RouteForced());
    FramesToStand(FWorld, walker);
    // The step that finished the route ended it: the frequency is back.
    EXPECT_FALSE(walker.RouteForced());
    EXPECT_EQ(walker.Frequency(), 3);
    EXPECT_EQ(walker.MaxStopCount(), 64);
    EXPECT_EQ(walker.RouteIndex(), 0);

    // A second route given while one runs keeps the frequency from before both.
    walker.ForceMoveRoute(Commands({kMoveWait}), 5, true, false);
    walker.ForceMoveRoute(Commands({kMoveWait}), 4, true, false);
    walker.EndForcedRoute();
    EXPECT_EQ(walker.Frequency(), 3);

    // An empty route ends at once.
    walker.ForceMoveRoute({}, 7, true, false);
    EXPECT_FALSE(walker.RouteForced());
    EXPECT_EQ(walker.Frequency(), 3);
}

TEST_F(TQorgCharacterTest, SavedFieldsRoundTrip) {
    TWalker walker(FWorld, FSystem, 4, 7, 8);
    walker.SetSpeed(5);
    walker.SetDirection(kDirDownLeft);
    walker.SetFacing(kDirLeft);
    walker.SetLayer(kLayerAbove);
    walker.SetAnimationType(3);
    walker.SetTransparency(2);
    walker.SetFlash(31, 0, 10, 12.5, 4);
    walker.SetFrequency(4);
    walker.ForceMoveRoute(Commands({kMoveLeft, kFaceUp}), 6, false, true);
    walker.SetPosition(12, 7, 8);
    TCatalogWriter writer;
    walker.SaveToStream(writer);

    // Built on tile (0, 0) with nothing else set, so the values checked below must have come from
    // the stream.
    TWalker loaded(FWorld, FSystem, 4, 0, 0);
    TCatalogReader reader(writer.Bytes(), "save");
    loaded.LoadFromStream(reader);
    EXPECT_EQ(loaded.MapId(), 12);
    EXPECT_EQ(loaded.X(), 7);
    EXPECT_EQ(loaded.Y(), 8);
    EXPECT_EQ(loaded.Speed(), 5);
    EXPECT_EQ(loaded.Direction(), kDirDownLeft);
    EXPECT_EQ(loaded.Facing(), kDirLeft);
    EXPECT_EQ(loaded.Layer(), kLayerAbove);
    EXPECT_EQ(loaded.AnimationType(), 3);
    EXPECT_EQ(loaded.Transparency(), 2);
    EXPECT_DOUBLE_EQ(loaded.FlashLevel(), 12.5);
    EXPECT_EQ(loaded.FlashFrames(), 4);
    EXPECT_TRUE(loaded.RouteForced());
    EXPECT_FALSE(loaded.MoveRoute().Repeat);
    EXPECT_TRUE(loaded.MoveRoute().Skippable);
    ASSERT_EQ(loaded.MoveRoute().Commands.size(), 2u);
    EXPECT_EQ(loaded.MoveRoute().Commands[1].Code, kFaceUp);
    // Saving the loaded character again and comparing the bytes also covers saved fields that have
    // no check of their own above.
    TCatalogWriter again;
    loaded.SaveToStream(again);
    EXPECT_EQ(again.Bytes(), writer.Bytes());

    // The frequency to restore is not saved: ending the restored route keeps the one in force.
    loaded.EndForcedRoute();
    EXPECT_EQ(loaded.Frequency(), 6);
}

TEST_F(TQorgCharacterTest, DefaultsWriteOnlyTheAlwaysWrittenChunks) {
    TWalker walker(FWorld, FSystem, 0, 0, 0);
    TCatalogWriter writer;
    walker.SaveToStream(writer);
    TCatalogReader reader(writer.Bytes(), "save");
    std::vector<int> ids;
    // A chunk is an id, a size and that many bytes, and the id 0 closes the list. The size must be
    // read and its bytes skipped before the next id, or data would be taken for ids.
    for (int id = reader.ReadCompressedInteger(); id != 0; id = reader.ReadCompressedInteger()) {
        ids.push_back(id);
        reader.ReadBytes(static_cast<size_t>(reader.ReadCompressedInteger()));
    }
    EXPECT_EQ(ids, (std::vector<int>{11, 12, 13, 21, 22, 33, 35, 37, 41}));
}

TEST_F(TQorgCharacterTest, Animation) {
    // At speed 4 a walking frame lasts 6 calls, so 24 calls go through four frames back to 0.
    // Standing and spinning characters change every 8: type 3 goes from 1 over 2 and 3 to 0 in 24
    // calls, and type 5 turns from down to left in 8 and on to up in 16.
    const struct {
        const char* what;
        int type;
        bool standing, jumping, paused;
        int pattern, calls;
        int expectPattern, expectFacing;
    } cases[] = {
        {"walking: a frame every 6 at speed 4", 0, false, false, false, 0, 6, 1, kDirDown},
        {"walking: 0, 1, 2, 3, 0", 0, false, false, false, 0, 24, 0, kDirDown},
        {"standing: to the middle frame after 8", 0, true, false, false, 0, 8, 1, kDirDown},
        {"standing: rests on the middle frame", 0, true, false, false, 0, 200, 1, kDirDown},
        {"standing: frame 3 rests too", 2, true, false, false, 3, 200, 3, kDirDown},
        {"type 1 steps while standing", 1, true, false, false, 0, 16, 2, kDirDown},
        {"type 3 steps while standing", 3, true, false, false, 1, 24, 0, kDirDown},
        {"type 4 is a fixed frame", 4, false, false, false, 2, 200, 2, kDirDown},
        {"type 5 spins every 8 at speed 4", 5, true, false, false, 1, 8, 1, kDirLeft},
        {"type 5 spins on while jumping", 5, true, true, false, 1, 16, 1, kDirUp},
        {"jumping shows the middle frame", 0, false, true, false, 2, 1, 1, kDirDown},
        {"stopped animation shows the middle frame", 1, false, false, true, 0, 1, 1, kDirDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FWorld.Characters.clear();
        TWalker walker(FWorld, FSystem);
        walker.SetSpeed(4);
        walker.SetAnimationType(c.type);
        walker.SetPattern(c.pattern);
        // The standing count decides which way the animation runs: 1 stands for a standing
        // character, 0 for one that walks.
        walker.SetStopCount(c.standing ? 1 : 0);
        walker.FJumping = c.jumping;
        walker.MoveRoute().Commands.clear();
        // The animation is stopped through the route command itself. The walker has to count as
        // standing while that runs, and is then set back to 0 so the case is animated as walking.
        if (c.paused) {
            const TQorMoveRoute route = Route(Commands({kStopAnimation}), false, false);
            int32_t index = 0;
            walker.SetStopCount(1);
            walker.RunMoveRoute(route, index, false);
            walker.SetStopCount(0);
        }
        for (int i = 0; i < c.calls; ++i) {
            // Called directly and not through a frame, so that no movement or standing count
            // changes the conditions while the calls add up.
            walker.Animate();
        }
        EXPECT_EQ(walker.Pattern(), c.expectPattern);
        EXPECT_EQ(walker.Facing(), c.expectFacing);
    }
}

TEST_F(TQorgCharacterTest, WalkingCyclesThePatternThroughSteps) {
    FWorld.LoopX = true;
    TWalker walker(FWorld, FSystem);
    walker.SetSpeed(4); // a step of 8 frames, a frame change every 6
    walker.SetPattern(0);
    walker.ForceMoveRoute(Commands({kMoveRight}), 8, true, false);
    std::vector<int> patterns;
    for (int frame = 0; frame < 30; ++frame) {
        FWorld.Frame();
        // A pattern is noted just when it differs from the last one, so the list shows their order
        // and not how long each lasted. Thirty frames reach over more than three steps.
        if (patterns.empty() || patterns.back() != walker.Pattern()) {
            patterns.push_back(walker.Pattern());
        }
    }
    EXPECT_EQ(patterns, (std::vector<int>{0, 1, 2, 3, 0}));
}

TEST_F(TQorgCharacterTest, ClosedEdgesBlockLeavingAndEntering) {
    // The tile (5, 5) cannot be crossed at its lower edge (direction bit 0).
    FWorld.ClosedEdges.insert({5, 5, 0});
    // Bit 0 is the lower edge. Going down from (5, 5) leaves through it and going up from (5, 6)
    // enters through it, so both are refused: a step asks the tile it leaves as well as the one it
    // enters. The other cases cross open edges of the same tile.
    const struct {
        int fromX, fromY, direction;
        bool moves;
    } cases[] = {{5, 5, kDirDown, false}, {5, 6, kDirUp, false},  {5, 5, kDirUp, true},
                 {5, 5, kDirLeft, true},  {5, 4, kDirDown, true}, {4, 5, kDirRight, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "from " << c.fromX << "," << c.fromY << " direction " << c.direction);
        FWorld.Characters.clear();
        TWalker walker(FWorld, FSystem, 0, c.fromX, c.fromY);
        walker.Move(c.direction);
        EXPECT_EQ(walker.Moving(), c.moves);
        EXPECT_EQ(walker.Direction(), c.direction); // turned even when blocked
        EXPECT_EQ(walker.Facing(), c.direction);
    }
}

TEST_F(TQorgCharacterTest, MapEdgesWallsAndWalkThrough) {
    FWorld.Walls.insert({5, 4});
    // Walking through ignores walls but not the border of the map, which just a looping axis
    // opens. Direction 9 is no real direction: the step takes its time but ends on the same tile.
    const struct {
        const char* what;
        int x, y, direction;
        bool through, loop, moves;
        int endX, endY;
    } cases[] = {
        {"a wall", 5, 5, kDirUp, false, false, false, 5, 5},
        {"through a wall", 5, 5, kDirUp, true, false, true, 5, 4},
        {"off the map", 0, 5, kDirLeft, false, false, false, 0, 5},
        {"off the map even through", 0, 5, kDirLeft, true, false, false, 0, 5},
        {"round a looping map", 0, 5, kDirLeft, false, true, true, 9, 5},
        {"a step in place", 5, 5, 9, false, false, true, 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FWorld.Characters.clear();
        FWorld.LoopX = c.loop;
        TWalker walker(FWorld, FSystem, 0, c.x, c.y);
        walker.SetThrough(c.through);
        walker.Move(c.direction);
        EXPECT_EQ(walker.Moving(), c.moves);
        EXPECT_EQ(walker.X(), c.endX);
        EXPECT_EQ(walker.Y(), c.endY);
    }
}

TEST_F(TQorgCharacterTest, DiagonalsTakeEitherCornerPath) {
    // From (5, 5) to (6, 4) the way leads over (5, 4) or (6, 5), and one open corner is enough.
    // The target itself must be open in any case.
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> walls;
        bool moves;
    } cases[] = {
        {"open", {}, true},
        {"above blocked: right, then up", {{5, 4}}, true},
        {"right blocked: up, then right", {{6, 5}}, true},
        {"both blocked", {{5, 4}, {6, 5}}, false},
        {"the target blocked", {{6, 4}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FWorld.Characters.clear();
        // The whole set is replaced, so the walls of the previous case are gone as well.
        FWorld.Walls = {c.walls.begin(), c.walls.end()};
        TWalker walker(FWorld, FSystem);
        walker.Move(kDirUpRight);
        EXPECT_EQ(walker.Moving(), c.moves);
        EXPECT_EQ(walker.X(), c.moves ? 6 : 5);
        EXPECT_EQ(walker.Y(), c.moves ? 4 : 5);
        EXPECT_EQ(walker.Facing(), kDirUp); // from down, an up-right turn faces up
    }
}

TEST_F(TQorgCharacterTest, CollisionWithOtherCharacters) {
    // Id 0 is the party here, other ids are events. Sharing a layer blocks the way, the lower
    // layer included. On different layers events still block each other if overlap is forbidden, a
    // rule that does not hold for the party.
    const struct {
        const char* what;
        int32_t moverId, otherId;
        int moverLayer, otherLayer;
        bool overlapForbidden, otherThrough, otherFlying, otherInactive;
        bool moves;
    } cases[] = {
        {"same layer", 0, 1, kLayerSame, kLayerSame, false, false, false, false, false},
        {"other layer", 0, 1, kLayerSame, kLayerBelow, false, false, false, false, true},
        {"both below", 1, 2, kLayerBelow, kLayerBelow, false, false, false, false, false},
        {"events that may not overlap", 1, 2, kLayerBelow, kLayerAbove, true, false, false, false,
         false},
        {"the party ignores overlap rules", 0, 2, kLayerBelow, kLayerAbove, true, false, false,
         false, true},
        {"through", 0, 1, kLayerSame, kLayerSame, false, true, false, false, true},
        {"flying", 0, 1, kLayerSame, kLayerSame, false, false, true, false, true},
        {"inactive", 0, 1, kLayerSame, kLayerSame, false, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FWorld.Characters.clear();
        TWalker mover(FWorld, FSystem, c.moverId, 5, 5);
        TWalker other(FWorld, FSystem, c.otherId, 6, 5);
        mover.SetLayer(c.moverLayer);
        other.SetLayer(c.otherLayer);
        // The flag is set on the standing character alone, so one of the two is enough to forbid
        // the overlap.
        other.SetOverlapForbidden(c.overlapForbidden);
        other.SetThrough(c.otherThrough);
        other.SetFlying(c.otherFlying);
        other.SetActive(!c.otherInactive);
        mover.Move(kDirRight);
        EXPECT_EQ(mover.Moving(), c.moves);
    }
}

TEST_F(TQorgCharacterTest, OtherCharactersFinishTheirFrameFirst) {
    for (const bool otherBlocked : {false, true}) {
        SCOPED_TRACE(otherBlocked ? "the other cannot leave" : "the other walks on");
        FWorld.Characters.clear();
        FWorld.Walls.clear();
        if (otherBlocked) {
            FWorld.Walls.insert({7, 5});
        }
        // The mover is listed first and would find (6, 5) still taken if the other did not take
        // its turn early. Brought forward, the other leaves for tile 7 and the mover follows in
        // the same frame. If a wall holds the other back, the mover stays too.
        TWalker mover(FWorld, FSystem, 0, 5, 5);
        TWalker other(FWorld, FSystem, 1, 6, 5); // updated after the mover in the frame
        other.ForceMoveRoute(Commands({kMoveRight}), 2, false, false);
        mover.ForceMoveRoute(Commands({kMoveRight}), 2, false, false);
        FWorld.Frame();
        EXPECT_EQ(other.X(), otherBlocked ? 6 : 7);
        EXPECT_EQ(mover.X(), otherBlocked ? 5 : 6);
    }
}

TEST_F(TQorgCharacterTest, TileGraphicBelowCharactersMeetsTheCharacterLayer) {
    // 0x1B is 0x1F without bit 2, the right edge, so a move to the right is refused where a
    // character on the middle layer stands. One on the upper layer does not bring the chip's edges
    // into play.
    const struct {
        const char* what;
        uint8_t chipFlags;
        int otherLayer;
        bool moves;
    } cases[] = {
        {"its chip lets it pass right", 0x1F, kLayerSame, true},
        {"its chip closes the right edge", 0x1B, kLayerSame, false},
        {"only the character layer counts", 0x1B, kLayerAbove, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FWorld.Characters.clear();
        FWorld.ChipFlags = c.chipFlags;
        TWalker mover(FWorld, FSystem, 1, 5, 5);
        TWalker other(FWorld, FSystem, 2, 6, 5);
        mover.SetLayer(kLayerBelow); // and no sheet: a tile graphic
        other.SetLayer(c.otherLayer);
        mover.Move(kDirRight);
        EXPECT_EQ(mover.Moving(), c.moves);
    }
}

TEST_F(TQorgCharacterTest, Turns) {
    // For 0 to 3 a left turn adds 3, a right turn 1 and a half turn 2, all modulo 4: from 3, right
    // is 0. From 5, which is outside that range, each of the three turns ends at 2.
    const struct {
        int from, left, right, back;
    } cases[] = {{0, 3, 1, 2}, {1, 0, 2, 3}, {2, 1, 3, 0}, {3, 2, 0, 1}, {5, 2, 2, 2}};
    TWalker walker(FWorld, FSystem);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from);
        walker.SetDirection(c.from);
        walker.TurnLeft90();
        EXPECT_EQ(walker.Direction(), c.left);
        walker.SetDirection(c.from);
        walker.TurnRight90();
        EXPECT_EQ(walker.Direction(), c.right);
        walker.SetDirection(c.from);
        walker.Turn180();
        EXPECT_EQ(walker.Direction(), c.back);
        EXPECT_EQ(walker.Facing(), kDirDown); // turns change the direction only
    }
}

TEST_F(TQorgCharacterTest, TurnTowardAndEdgeBitsTakeTheShortWayRound) {
    // The bits are 0 for down, 1 for left, 2 for right and 3 for up; 4 means no single edge. On
    // the looping map of 10 tiles, going from 1 to 9 is 8 to the right but 2 to the left, so left
    // wins.
    const struct {
        bool loop;
        int fromX, fromY, toX, toY;
        int direction, bit;
    } cases[] = {
        {false, 1, 5, 9, 5, kDirRight, 4}, // not adjacent: no single edge either way
        {true, 1, 5, 9, 5, kDirLeft, 1},
        {true, 0, 5, 9, 5, kDirLeft, 1},
        {true, 9, 5, 0, 5, kDirRight, 2},
        {true, 5, 0, 5, 9, kDirUp, 3},
        {false, 5, 5, 5, 6, kDirDown, 0},
        {false, 5, 5, 6, 6, kDirDown, 4}, // a tie turns vertically
        {false, 5, 5, 7, 4, kDirRight, 4},
        {false, 5, 5, 5, 5, kDirDown, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.loop ? "looping " : "") << c.fromX << "," << c.fromY
                                        << " to " << c.toX << "," << c.toY);
        FWorld.Characters.clear();
        FWorld.LoopX = FWorld.LoopY = c.loop;
        TWalker walker(FWorld, FSystem, 0, c.fromX, c.fromY);
        walker.TurnToward(c.toX, c.toY);
        EXPECT_EQ(walker.Direction(), c.direction);
        // The bit is checked for tiles at most one step apart, or on a looping map. For the other
        // rows the direction alone is compared.
        if (std::abs(c.toX - c.fromX) + std::abs(c.toY - c.fromY) <= 1 || c.loop) {
            EXPECT_EQ(walker.DirectionBit(c.fromX, c.fromY, c.toX, c.toY), c.bit);
        }
    }
}

TEST_F(TQorgCharacterTest, FlashFadesLinearly) {
    TWalker walker(FWorld, FSystem);
    walker.SetFlash(31, 31, 31, 31, 10);
    for (int frame = 1; frame <= 10; ++frame) {
        FWorld.Frame();
        // The level falls by a tenth of the starting 31 each frame, to 21.7 after the third. The
        // tolerance allows for rounding errors of the repeated arithmetic.
        EXPECT_NEAR(walker.FlashLevel(), 31.0 * (10 - frame) / 10, 1e-9) << "frame " << frame;
    }
    EXPECT_EQ(walker.FlashFrames(), 0);
    walker.SetFlash(31, 31, 31, 20, -3); // broken data: gone at the next frame, no division by 0
    FWorld.Frame();
    EXPECT_EQ(walker.FlashLevel(), 0);
}

TEST_F(TQorgCharacterTest, ScreenPositionAndVisibility) {
    // Scrolling counts 256 to a tile, or 16 to a pixel. Tile (2, 3) has its anchor at (40, 64);
    // scrolled by 256 and 512 it moves 16 left and 32 up, to (24, 32). An anchor at -24 still
    // counts as on screen, one at -40 does not. Looping adds or takes off 160 pixels: 8 - 32 + 160
    // = 136.
    const struct {
        int x, y, scrollX, scrollY;
        bool loop;
        int screenX, screenY;
        bool onScreen;
    } cases[] = {
        {2, 3, 0, 0, false, 40, 64, true},         {2, 3, 256, 512, false, 24, 32, true},
        {0, 0, 256 * 3, 0, false, -40, 16, false}, {0, 0, 256 * 2, 0, false, -24, 16, true},
        {9, 9, 0, 0, true, 152, 0, true},    // the bottom row comes round to the top
        {0, 0, 512, 0, true, 136, 16, true}, // left of the view: round to the right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x << "," << c.y << " scrolled " << c.scrollX << "," << c.scrollY);
        FWorld.Characters.clear();
        FWorld.LoopX = FWorld.LoopY = c.loop;
        FWorld.ScrollXValue = c.scrollX;
        FWorld.ScrollYValue = c.scrollY;
        TWalker walker(FWorld, FSystem, 0, c.x, c.y);
        EXPECT_EQ(walker.ScreenX(), c.screenX);
        EXPECT_EQ(walker.ScreenY(), c.screenY);
        EXPECT_EQ(walker.IsOnScreen(), c.onScreen);
    }
}

TEST_F(TQorgCharacterTest, BushDepthOnlyOnTheGroundInTheCharacterLayer) {
    // The fake map has one terrain, so this depth holds on all tiles and the cases differ by the
    // state of the character alone.
    FWorld.Bush = 2;
    const struct {
        const char* what;
        int layer;
        bool jumping, flying;
        int depth;
    } cases[] = {{"standing", kLayerSame, false, false, 2},
                 {"jumping", kLayerSame, true, false, 0},
                 {"flying", kLayerSame, false, true, 0},
                 {"below characters", kLayerBelow, false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TWalker walker(FWorld, FSystem);
        walker.SetLayer(c.layer);
        walker.FJumping = c.jumping;
        walker.SetFlying(c.flying);
        EXPECT_EQ(walker.BushDepth(), c.depth);
    }
}

TEST_F(TQorgCharacterTest, DrawsItsCellAboveItsTile) {
    FWorld.Dir.Write("CharSet/hero.png", CharSheetPng());
    // The anchor of tile (2, 3) is (40, 64), and the frame sits centred above it: 40 - 12 = 28 and
    // 64 - 32 = 32. Mid-jump lifts it by 16 pixels. The looping map is 160 pixels wide on a board
    // of 320, so the character must appear a second time at 188.
    const struct {
        const char* what;
        bool loop, jumping;
        int left, top; // of the 24x32 frame; the first copy 160 pixels to the right
        bool copy;
    } cases[] = {
        {"standing", false, false, 28, 32, false},
        {"at mid-jump", false, true, 28, 16, false},
        {"on a small looping map", true, false, 28, 32, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FWorld.Characters.clear();
        FWorld.LoopX = c.loop;
        TWalker walker(FWorld, FSystem, 0, 2, 3);
        walker.SetGraphic("hero", 5);
        walker.SetFacing(kDirRight);
        walker.SetPattern(3); // shown as frame 1
        // A level of 0.4 rounds to 0, so the flash must not tint the sheet, and the colours read
        // back below still carry the plain palette index.
        walker.SetFlash(31, 0, 0, 0.4, 3);
        if (c.jumping) {
            walker.FJumping = true;
            walker.FStepRemaining = 128;
            walker.FJumpFromX = 2; // a jump in place
            walker.FJumpFromY = 3;
        }
        TVantorBoard board(320, 240);
        walker.Draw(board);
        // The index the sheet was filled with for character 5, the right-facing row and frame 1,
        // as pattern 3 repeats the middle frame.
        const int code = 1 + 5 * 12 + kDirRight * 3 + 1;
        // Two opposite corners lie inside the frame, and the pixels just right of it and just
        // below it are empty. Together they pin both the position and the size of 24 x 32.
        EXPECT_EQ(CodeAt(board, c.left, c.top), code);
        EXPECT_EQ(CodeAt(board, c.left + 23, c.top + 31), code);
        EXPECT_EQ(board.Row(c.top + 31)[c.left + 24], 0);
        EXPECT_EQ(board.Row(c.top + 32)[c.left], 0);
        EXPECT_EQ(board.Row(c.top)[c.left + 160], c.copy ? board.Row(c.top)[c.left] : 0);
        // The flash level is rounded before it reaches the sheet.
        EXPECT_EQ(FWorld.Sheets.Sheet(FWorld.Sheets.IndexOf("hero")).Tone().FlashLevel(), 0);
    }
    TWalker hidden(FWorld, FSystem, 0, 2, 3);
    hidden.SetGraphic("hero", 0);
    // An inactive character has a graphic and stands in view, yet must leave the board untouched.
    hidden.SetActive(false);
    TVantorBoard board(320, 240);
    hidden.Draw(board);
    for (const uint16_t pixel : board.Pixels()) {
        // An assertion that ends the test at the first wrong pixel; an expectation could report up
        // to 76800 failures for one board.
        ASSERT_EQ(pixel, 0);
    }
}

} // namespace
