// Feeds raw bytes to the WAV reader (PCM and Microsoft ADPCM) and plays what it accepts: a
// thrown error is a correct outcome; a crash, hang or sanitizer report is a bug.

#include "audio/AudioMixer.h"
#include "audio/WavePlayer.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    try {
        TWavePlayer player([] { return 0u; });
        player.SetChannelCount(1);
        TWaveBuffer& channel = player.Channel(0);
        channel.LoadFromMemory(bytes, "fuzz");
        // The last byte picks a tempo, so resampling and looping see odd steps too.
        const int tempo = size > 0 ? 1 + data[size - 1] * 40 : 100;
        channel.Play(100, tempo, size % 2 == 0, 50);
        std::vector<float> acc(2 * 1024);
        for (int block = 0; block < 8; ++block) {
            player.MixInto(acc.data(), 1024, 0);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
