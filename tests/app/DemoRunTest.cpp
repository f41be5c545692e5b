// End to end on the bundled demo game: a headless play from the title through the village to a
// save and back, and the real windowed build on an X server driven by real key events.

#include "game/DSaveHeader.h"
#include "support/PlayerProgram.h"
#include "support/TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

#ifdef ORV_DEMO_GAME
constexpr const char* kDemoGame = ORV_DEMO_GAME;
#else
constexpr const char* kDemoGame = "";
#endif

bool HaveDemo() {
    return HavePlayer() && fs::exists(fs::path(kDemoGame) / "ORV_RT.ldb");
}

// A copy of the demo, so that its saves land in the test's own folder.
std::string CopyDemo(const TTempDir& dir) {
    const fs::path game = dir.Path() / "demo";
    fs::copy(kDemoGame, game, fs::copy_options::recursive);
    return game.string();
}

// Scripted input in the player's format: taps of two frames, with room after each for the walk
// of one tile or for a message page to type out.
class TKeyPlan {
public:
    TKeyPlan() { FText = "200-203 Decision\n"; } // the title's first command: new game

    TKeyPlan& Walk(const std::string& button, int tiles = 1) {
        for (int i = 0; i < tiles; ++i) {
            Tap(button, 14);
        }
        return *this;
    }
    TKeyPlan& Decide(int times = 1) {
        for (int i = 0; i < times; ++i) {
            Tap("Decision", 60);
        }
        return *this;
    }
    TKeyPlan& Wait(int frames) {
        FFrame += frames;
        return *this;
    }
    int Frame() const { return FFrame; }
    const std::string& Text() const { return FText; }

private:
    void Tap(const std::string& button, int gap) {
        FText += std::to_string(FFrame) + "-" + std::to_string(FFrame + 1) + " " + button + "\n";
        FFrame += gap;
    }

    std::string FText;
    int FFrame = 300;
};

nlohmann::json RunDemo(const TTempDir& dir, const std::string& game, const std::string& keys,
                       int frames, const std::string& name) {
    dir.Write(name + ".txt", keys);
    const std::string dump = dir.Str() + name + ".json";
    const auto result =
        RunPlayer({"--headless", "--game", game, "--frames", std::to_string(frames), "--seed", "1",
                   "--input", dir.Str() + name + ".txt", "--dump-state", dump});
    EXPECT_EQ(result.ExitCode, 0) << result.Output;
    return nlohmann::json::parse(ReadFile(dump));
}

TEST(DemoRun, PlaysFromTheTitleToANpcAndTheChestSavesAndContinuesFromTheSave) {
    if (!HaveDemo()) {
        GTEST_SKIP() << "built without the player or the demo";
    }
    TTempDir dir;
    const std::string game = CopyDemo(dir);
    TKeyPlan plan;
    plan.Walk("Down").Decide(3);                                    // the guide's two pages
    plan.Walk("Up").Walk("Right", 4).Walk("Up").Walk("Right", 8);   // to the chest
    plan.Walk("Up").Decide(2);                                      // opened, its message closed
    plan.Walk("Down").Walk("Left", 8).Walk("Down").Walk("Left", 6); // to the journal
    plan.Decide(3).Wait(60).Decide();                               // "Save", then slot 1
    const auto state = RunDemo(dir, game, plan.Text(), plan.Frame() + 90, "play");
    EXPECT_EQ(state["scene"], 0);
    EXPECT_EQ(state["map_id"], 1);
    EXPECT_EQ(state["party"]["x"], 14);
    EXPECT_EQ(state["party"]["y"], 11);
    EXPECT_EQ(state["gold"], 50);
    EXPECT_EQ(state["items"], nlohmann::json({{"1", 2}, {"2", 1}, {"5", 1}, {"6", 1}, {"7", 1}}))
        << "the supplies of the start and the old key";
    EXPECT_TRUE(state["switches"][0]) << "the chest is open";
    EXPECT_FALSE(state["message_shown"]);

    TQorgSaveHeader header;
    ASSERT_TRUE(ReadHeaderFile(game + "/Save01.lsd", header));
    EXPECT_TRUE(header.InUse());
    EXPECT_EQ(header.FLeaderName, "Aren");
    EXPECT_EQ(header.FLeaderLevel, 1);
    EXPECT_FALSE(header.FaceNameAt(0).empty());

    // A new run: continue, slot 1.
    const auto loaded =
        RunDemo(dir, game, "200-201 Down\n230-231 Decision\n330-331 Decision\n", 500, "continue");
    EXPECT_EQ(loaded["scene"], 0);
    EXPECT_EQ(loaded["map_id"], 1);
    EXPECT_EQ(loaded["party"], state["party"]);
    EXPECT_EQ(loaded["gold"], 50);
    EXPECT_EQ(loaded["items"], state["items"]);
    EXPECT_TRUE(loaded["switches"][0]);
}

struct TRgbImage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    const uint8_t* At(int x, int y) const {
        return &Rgb[(static_cast<size_t>(y) * static_cast<size_t>(Width) + x) * 3];
    }
};

TRgbImage ReadPng(const std::string& path) {
    TRgbImage image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        return image;
    }
    png.format = PNG_FORMAT_RGB;
    image.Width = static_cast<int>(png.width);
    image.Height = static_cast<int>(png.height);
    image.Rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.Rgb.data(), 0, nullptr)) {
        image = {};
    }
    return image;
}

// The mean of one colour channel over the whole picture.
double MeanChannel(const TRgbImage& image, int channel) {
    double sum = 0;
    for (size_t i = static_cast<size_t>(channel); i < image.Rgb.size(); i += 3) {
        sum += image.Rgb[i];
    }
    return image.Rgb.empty() ? 0 : sum / (static_cast<double>(image.Rgb.size()) / 3);
}

TEST(DemoRun, TheBattleTestOfTheFirstTroopIsWonAndEndsTheProgram) {
    if (!HaveDemo()) {
        GTEST_SKIP() << "built without the player or the demo";
    }
    // The troop's page opens a message on the first turn; the battle must go on past it.
    TTempDir dir;
    const std::string game = CopyDemo(dir);
    std::string keys;
    for (int f = 200; f < 4000; f += 20) {
        keys += std::to_string(f) + "-" + std::to_string(f + 1) + " Decision\n";
    }
    dir.Write("battle.txt", keys);
    const std::string dump = dir.Str() + "battle.json";
    const auto result = RunPlayer({"--headless", "--game", game, "--frames", "4000", "--seed", "3",
                                   "--input", dir.Str() + "battle.txt", "--dump-state", dump,
                                   "BattleTest", "", "Window", "1", "0", "0", "1"});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    const auto state = nlohmann::json::parse(ReadFile(dump));
    EXPECT_LT(state["frames"].get<int>(), 4000) << "the program ended with its battle";
    EXPECT_EQ(state["gold"], 16) << "two slimes' gold";
}

TEST(DemoRun, LakesideIsEnteredAtDuskWithABannerThatFadesAway) {
    if (!HaveDemo()) {
        GTEST_SKIP() << "built without the player or the demo";
    }
    TTempDir dir;
    const std::string game = CopyDemo(dir);
    TKeyPlan plan;
    plan.Walk("Right", 4).Walk("Up").Walk("Right", 11); // onto the village's east exit
    // The transfer is done some 40 frames after the last step was asked for; then the tone
    // moves over 90 frames while the banner shows, and the banner fades after a second and a
    // half.
    const int arrival = plan.Frame() + 40;
    const std::string early = dir.Str() + "early.png", late = dir.Str() + "late.png";
    dir.Write("lake.txt", plan.Text());
    const auto run = [&](int frames, const std::vector<std::string>& shots) {
        std::vector<std::string> args = {"--headless",
                                         "--game",
                                         game,
                                         "--frames",
                                         std::to_string(frames),
                                         "--seed",
                                         "1",
                                         "--input",
                                         dir.Str() + "lake.txt",
                                         "--dump-state",
                                         dir.Str() + "lake.json"};
        args.insert(args.end(), shots.begin(), shots.end());
        const auto result = RunPlayer(args);
        EXPECT_EQ(result.ExitCode, 0) << result.Output;
        return nlohmann::json::parse(ReadFile(dir.Str() + "lake.json"));
    };

    const auto during = run(arrival + 60, {});
    EXPECT_EQ(during["map_id"], 2);
    EXPECT_EQ(during["party"]["x"], 1);
    EXPECT_EQ(during["party"]["y"], 10);
    EXPECT_EQ(during["pictures"]["1"]["name"], "Banner");
    EXPECT_EQ(during["pictures"]["2"]["name"], "Sun");
    EXPECT_GT(during["tone"]["red"], 100) << "on its way to dusk";
    EXPECT_LT(during["tone"]["red"], 120);

    const auto after =
        run(arrival + 200, {"--screenshot", std::to_string(arrival + 60) + ":" + early,
                            "--screenshot", std::to_string(arrival + 200) + ":" + late});
    EXPECT_EQ(after["tone"],
              nlohmann::json({{"red", 120}, {"green", 85}, {"blue", 70}, {"gray", 80}}));
    EXPECT_FALSE(after["pictures"].contains("1")) << "the banner is erased";
    EXPECT_EQ(after["pictures"]["2"]["name"], "Sun");
    const TRgbImage a = ReadPng(early), b = ReadPng(late);
    ASSERT_EQ(a.Width, 320);
    ASSERT_EQ(b.Width, 320);
    EXPECT_LT(MeanChannel(b, 2) + 5, MeanChannel(a, 2)) << "the dusk took blue out of the screen";
    int changed = 0; // the banner's ribbon across the top middle
    for (int y = 45; y < 75; ++y) {
        for (int x = 100; x < 220; ++x) {
            changed += std::abs(a.At(x, y)[0] - b.At(x, y)[0]) > 40;
        }
    }
    EXPECT_GT(changed, 1000) << "the banner was on the early screen only";
}

// A window dump of 24-bit depth in 32-bit pixels, the form an X server of 24-bit depth writes.
TRgbImage ReadXwd(const std::string& path) {
    TRgbImage image;
    const std::string d = ReadFile(path);
    auto be32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24 |
               static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(d[at + 3]));
    };
    if (d.size() < 100) {
        return image;
    }
    const uint32_t headerSize = be32(0), width = be32(16), height = be32(20);
    const uint32_t byteOrder = be32(28), bitsPerPixel = be32(44), bytesPerLine = be32(48);
    const uint32_t colours = be32(76);
    const size_t offset = headerSize + static_cast<size_t>(colours) * 12;
    if (bitsPerPixel != 32 || offset + static_cast<size_t>(bytesPerLine) * height > d.size()) {
        return image;
    }
    image.Width = static_cast<int>(width);
    image.Height = static_cast<int>(height);
    image.Rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = offset + static_cast<size_t>(y) * bytesPerLine + x * 4;
            uint32_t v = 0;
            for (int b = 0; b < 4; ++b) {
                const uint32_t byte = static_cast<uint8_t>(d[at + static_cast<size_t>(b)]);
                v |= byteOrder == 0 ? byte << (8 * b) : byte << (8 * (3 - b));
            }
            image.Rgb.push_back(static_cast<uint8_t>(v >> 16));
            image.Rgb.push_back(static_cast<uint8_t>(v >> 8));
            image.Rgb.push_back(static_cast<uint8_t>(v));
        }
    }
    return image;
}

// The share of the 320 x 240 reference's pixels that the window, at twice the size in the top
// left of the screen, shows in nearly the same colour.
double Likeness(const TRgbImage& screen, const TRgbImage& reference) {
    if (screen.Width < 640 || screen.Height < 480 || reference.Width != 320 ||
        reference.Height != 240) {
        return 0;
    }
    int same = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const uint8_t* a = screen.At(2 * x, 2 * y);
            const uint8_t* b = reference.At(x, y);
            same += std::abs(a[0] - b[0]) <= 12 && std::abs(a[1] - b[1]) <= 12 &&
                    std::abs(a[2] - b[2]) <= 12;
        }
    }
    return same / (320.0 * 240.0);
}

bool HaveTool(const std::string& name) {
    return RunProgram("sh", {"-c", "command -v " + name}).ExitCode == 0;
}

TEST(DemoRun, TheWindowedBuildShowsTheTitleAndThenTheMapOnAnXServer) {
    if (!HaveDemo()) {
        GTEST_SKIP() << "built without the player or the demo";
    }
    for (const char* tool : {"xvfb-run", "xdotool", "xwd"}) {
        if (!HaveTool(tool)) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    TTempDir dir;
    const std::string game = CopyDemo(dir);
    // What the screen should show, drawn by the same build headless.
    const std::string title = dir.Str() + "title.png", map = dir.Str() + "map.png";
    const auto headless = RunPlayer({"--headless", "--game", game, "--frames", "700", "--seed", "1",
                                     "--input", dir.Write("keys.txt", "400-403 Decision\n"),
                                     "--screenshot", "380:" + title, "--screenshot", "690:" + map});
    ASSERT_EQ(headless.ExitCode, 0) << headless.Output;
    const TRgbImage titleShot = ReadPng(title), mapShot = ReadPng(map);
    ASSERT_EQ(titleShot.Width, 320);
    ASSERT_EQ(mapShot.Width, 320);

    // The X server runs as long as the driver script waits for the test to say it is done; the
    // script tells where the server is.
    const std::string done = dir.Str() + "done", display = dir.Str() + "display";
    const std::string driver =
        dir.Write("driver.sh", "echo \"$DISPLAY $XAUTHORITY\" > '" + display + "'\n'" +
                                   std::string(ORV_PLAYER) + "' --game '" + game +
                                   "' --window & pid=$!\n" + "while [ ! -e '" + done +
                                   "' ] && kill -0 $pid 2>/dev/null; do sleep 0.2; done\n"
                                   "kill $pid 2>/dev/null; wait $pid\n");
    TProgramResult server;
    std::thread x([&] {
        server = RunProgram("xvfb-run", {"-a", "-s", "-screen 0 640x480x24", "bash", driver},
                            "XDG_CONFIG_HOME=/nonexistent-orv SDL_AUDIODRIVER=dummy "
                            "ASAN_OPTIONS=detect_leaks=0");
    });
    auto finish = [&] {
        dir.Write("done");
        x.join();
    };
    auto run = [&](const std::string& command) {
        // The server takes clients with its authority file only.
        std::istringstream where(ReadFile(display));
        std::string screen, authority;
        where >> screen >> authority;
        return RunProgram(
            "sh", {"-c", "DISPLAY='" + screen + "' XAUTHORITY='" + authority + "' " + command});
    };
    // Waits for the screen to look like the reference; the best likeness seen.
    auto waitFor = [&](const TRgbImage& reference, int quarterSeconds) {
        double best = 0;
        for (int i = 0; i < quarterSeconds && best < 0.8; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (!fs::exists(display)) {
                continue;
            }
            const std::string dump = dir.Str() + "screen.xwd";
            if (run("xwd -root -silent > '" + dump + "'").ExitCode == 0) {
                best = std::max(best, Likeness(ReadXwd(dump), reference));
            }
        }
        return best;
    };

    // A minute at most, for slow machines and sanitizer builds.
    const double titleLikeness = waitFor(titleShot, 240);
    EXPECT_GE(titleLikeness, 0.8) << "the title never showed";
    if (titleLikeness >= 0.8) {
        // A real key press through the X server (the pointer gives the window the focus). The
        // title may still be opening its window, which takes no keys yet: pressed again until
        // the village shows.
        double mapLikeness = 0;
        for (int attempt = 0; attempt < 6 && mapLikeness < 0.8; ++attempt) {
            EXPECT_EQ(run("xdotool mousemove 320 240 key z").ExitCode, 0);
            mapLikeness = waitFor(mapShot, 40);
        }
        EXPECT_GE(mapLikeness, 0.8) << "new game never reached the village";
    }
    finish();
    EXPECT_EQ(server.ExitCode, 0) << server.Output;
}

} // namespace
