// A session played from "real" devices on a clock that runs behind (frames are skipped and key
// presses fall between frames), recorded, and replayed headless by the player: same state.
#include "app/Automation.h"
#include "app/CommandLine.h"
#include "app/GameMain.h"
#include "base/Helpers.h"
#include "data/CatalogJson.h"
#include "engine/AssetLookup.h"
#include "platform/headless/HeadlessPlatform.h"
#include "support/PlayerProgram.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A window's platform as far as the game can tell: a clock that also runs while frames are
// drawn (in stretches slower than the frame rate), and devices that change by the clock, not
// by the frame: taps shorter than a frame, keys other than the first of their button, a pad.
class TRealTimePlatform final : public TPlatform {
public:
    struct TPress {
        uint32_t From, To; // ms; To == From + 1 is a tap between two reads
        TKey Key = TKey::None;
        int PadX = 0;
    };
    explicit TRealTimePlatform(std::vector<TPress> presses) : FPresses(std::move(presses)) {}

    uint32_t Milliseconds() override { return FClock; }
    void Delay(uint32_t ms) override { FClock += ms; }
    void Present(std::span<const uint16_t>) override {
        ++FPresents;
        if ((FPresents / 90) % 2 == 1) {
            FClock += 45; // a slow stretch: the display falls behind and drops frames
        }
    }
    void SetDisplayMode(TDisplayMode) override {}
    void SetTitle(std::string_view) override {}
    void PumpEvents(TPlatformEvents&) override {}
    void WaitEvent(uint32_t timeoutMs) override { FClock += timeoutMs; }
    bool IsActive() override { return true; }
    void ReadDevices(TDeviceState& state) override {
        state = TDeviceState{};
        for (const TPress& p : FPresses) {
            const bool held = FClock >= p.From && FClock < p.To;
            const bool pressed = p.From > FLastRead && p.From <= FClock;
            if (p.Key != TKey::None) {
                state.Held[KeyIndex(p.Key)] = state.Held[KeyIndex(p.Key)] || held;
                state.PressedSince[KeyIndex(p.Key)] =
                    state.PressedSince[KeyIndex(p.Key)] || pressed;
            } else if (held) {
                state.PadAvailable = true;
                state.PadX = p.PadX;
            }
        }
        FLastRead = FClock;
    }
    void AttachAudio(TAudioSource*) override {}
    void ShowError(std::string_view caption, std::string_view message) override {
        ADD_FAILURE() << caption << ": " << message;
    }
    int Presents() const { return FPresents; }

private:
    std::vector<TPress> FPresses;
    uint32_t FClock = 0;
    uint32_t FLastRead = 0;
    int FPresents = 0;
};

#ifdef ORV_DEMO_GAME
constexpr const char* kDemoGame = ORV_DEMO_GAME;
#else
constexpr const char* kDemoGame = "";
#endif

} // namespace

TEST(RecordRun, ARecordedSessionReplaysHeadlessFrameForFrame) {
    if (!HavePlayer() || !fs::exists(fs::path(kDemoGame) / "ORV_RT.ldb")) {
        GTEST_SKIP() << "built without the player or the demo";
    }
    TTempDir dir;
    const std::string recorded = (dir.Path() / "recorded").string();
    const std::string replayed = (dir.Path() / "replayed").string();
    fs::copy(kDemoGame, recorded, fs::copy_options::recursive);
    fs::copy(kDemoGame, replayed, fs::copy_options::recursive);
    const std::string record = dir.Str() + "session.txt";
    constexpr int kFrames = 900;
    constexpr uint32_t kSeed = 77;

    TRealTimePlatform platform({
        {6000, 6001, TKey::Z},             // new game, tapped between two frames
        {9000, 9700, TKey::J},             // down, through its third key
        {10500, 11200, TKey::None, 30000}, // right, on the pad
        {12000, 12300, TKey::Up},
        {12100, 12150, TKey::Enter}, // decide while walking up
        {13000, 13400, TKey::H},
    });
    TCommandLine line;
    line.Headless = true;
    line.Frames = kFrames;
    line.Seed = kSeed;
    SetRandomSeed(kSeed);
    TAssetLookup assets(recorded + "/", std::nullopt);
    {
        TFormQorGameMain game(platform, line, assets);
        TAutomation automation(game.Draw(), line.Frames, {});
        game.Draw().OnFrame = [&automation](uint64_t frame) { automation.OnFrame(frame); };
        TInputRecorder recorder(game.Draw(), record, "recorded", kSeed);
        game.Draw().SetDeviceScript(&recorder);
        ASSERT_EQ(game.Run(), 0);
        recorder.Finish();
        game.DumpState(dir.Str() + "recorded.json");
    }
    const std::string text = ReadFile(record);
    EXPECT_NE(text.find("# game recorded\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# seed 77\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" Decision\n"), std::string::npos) << text; // the tap: one frame held
    EXPECT_NE(text.find(" Right\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" Left\n"), std::string::npos) << text;

    const auto result =
        RunPlayer({"--headless", "--game", replayed, "--frames", std::to_string(kFrames), "--input",
                   record, "--seed", record, "--dump-state", dir.Str() + "replayed.json"});
    ASSERT_EQ(result.ExitCode, 0) << result.Output;
    auto before = nlohmann::json::parse(ReadFile(dir.Str() + "recorded.json"));
    auto after = nlohmann::json::parse(ReadFile(dir.Str() + "replayed.json"));
    EXPECT_EQ(before["scene"], 0); // the walk happened on the field
    EXPECT_EQ(before, after) << JsonFirstDifference(before, after);
}
