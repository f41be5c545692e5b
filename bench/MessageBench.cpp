// One frame of an open message window while it types a four-line Korean page: its update (one
// double-byte character at speed 1) and its draw onto the screen board.
#include "base/TextCodec.h"
#include "data/DataBaseObj.h"
#include "engine/AssetLookup.h"
#include "engine/MultiInput.h"
#include "game/LGD_System.h"
#include "gfx/VantorDraw.h"
#include "platform/headless/HeadlessPlatform.h"
#include "ui/MessageWindow.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times the frames in which a message window types out a page of text, either update and draw
// together or update alone. The window is wired to a real system object and headless platform,
// with silent audio and a fixed party behind them. When a page is fully typed the same page is
// opened again with the timer paused, so the timed frames are typing frames.
class TSilentAudio final : public TSystemAudio {
public:
    void PlayMusic(const std::string&) override {}
    void StopMusic() override {}
    void FadeInMusic(int) override {}
    void FadeOutMusic(int) override {}
    void SetMusicVolume(int) override {}
    void SetMusicTempo(int) override {}
    void SetMusicBalance(int) override {}
    void PlaySound(const std::string&, int, int, int) override {}
    void ReserveSound(const std::string&) override {}
    void ReleaseSound(const std::string&) override {}
};

class TParty final : public TMessageParty {
public:
    std::string ActorName(int) override { return Utf8ToCp949("알렉스"); }
    int LeaderId() override { return 1; }
    int ScreenY() override { return 100; }
};

// drawToo false: the update alone, to tell the typing from the window's own drawing.
void TypingFrames(benchmark::State& state, bool drawToo) {
    // The objects below are built on one another, so they must be declared in this order; the
    // window comes after all it uses and is destroyed before them.
    THeadlessPlatform platform;
    TVantorDraw draw(platform);
    TMultiInput input(draw);
    TQorDataBase database;
    TAssetLookup assets(std::filesystem::temp_directory_path().string() + "/", std::string());
    TSilentAudio audio;
    TQorgSystem system(database, assets, draw, audio);
    system.Scene = 1; // no opening animation: every frame types
    TParty party;
    TWindowContext context{system.SystemGraphic(), input, draw.Board(), system.WindowHost()};
    TQorMessageWindow window(context, system.MessageSettings(), party, false);
    // Converted once, before the loop, so that the cost of turning UTF-8 into code page 949 stays
    // out of the frame time.
    const std::vector<std::string> page = {
        Utf8ToCp949("\\N[0]: 안녕하세요. 오늘은 날씨가 참 좋네요."),
        Utf8ToCp949("마을 북쪽 숲에는 오래된 성이 있습니다."),
        Utf8ToCp949("\\C[2]그곳에 가려면 다리를 건너야 합니다.\\C[0]"),
        Utf8ToCp949("조심하세요. 밤에는 늑대가 나옵니다."),
    };
    auto openPage = [&] {
        window.Open();
        for (const std::string& line : page) {
            window.AddLine(line);
        }
    };
    openPage();
    // Starts at 1 for the page just opened.
    int64_t pages = 1;
    for (auto _ : state) {
        window.Update();
        if (drawToo) {
            window.Draw();
        }
        benchmark::DoNotOptimize(draw.Board().Row(0));
        // Checked after the frame, so the frame that types the last character is still timed and
        // the next one starts on a fresh page.
        if (window.TypingDone()) {
            state.PauseTiming();
            openPage();
            ++pages;
            state.ResumeTiming();
        }
    }
    // Counts pages opened, including the last unfinished one: three pages typed to the end give 4.
    state.counters["pages"] = static_cast<double>(pages);
}
void BM_MessageWindowTypingFrame(benchmark::State& state) {
    TypingFrames(state, true);
}
BENCHMARK(BM_MessageWindowTypingFrame);

void BM_MessageWindowTypingUpdateOnly(benchmark::State& state) {
    TypingFrames(state, false);
}
BENCHMARK(BM_MessageWindowTypingUpdateOnly);

} // namespace
