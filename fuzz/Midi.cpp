// Feeds raw bytes to the MIDI file reader and, for small songs, plays them through a silent
// synthesizer: a thrown error is a correct outcome; a crash, hang or sanitizer report is a bug.

#include "audio/MidiOut.h"
#include "audio/MidiPlay.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace {

class TNullMidiOut final : public TMidiOut {
public:
    void ShortMessage(uint32_t) override {}
    void LongMessage(std::span<const uint8_t>) override {}
    void Render(float* stereo, size_t frames) noexcept override {
        std::fill_n(stereo, 2 * frames, 0.0f);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    try {
        const TMidiSong song = MergeMidiTracks(ReadMidiFile(bytes));
        if (song.Events.size() > 2000) {
            return 0; // long songs exercise the reader only, to keep each run short
        }
        uint32_t now = 0;
        TMidiPlayer player(std::make_unique<TNullMidiOut>(), [&now] { return now; });
        player.LoadFromMemory(bytes);
        player.Start();
        player.SetTempo(size > 0 ? data[0] * 40 : 100);
        player.FadeOut(size > 1 ? data[1] * 10 : 0);
        std::vector<float> acc(2 * 735);
        for (int frame = 0; frame < 120; ++frame) { // two seconds at 60 frames a second
            now += 16;
            player.MixInto(acc.data(), 735, now);
        }
        player.Stop();
    } catch (const std::exception&) {
    }
    return 0;
}
