#include "audio/WaveFile.h"

#include "audio/AdpcmDecoder.h"
#include "audio/AudioErrors.h"
#include "audio/AudioFile.h"

namespace {

[[noreturn]] void FailWave() {
    throw EInvalidWaveFile();
}

// Skips chunks up to the one with this id and returns its data.
std::span<const uint8_t> FindChunk(TAudioReader& reader, std::string_view id) {
    for (;;) {
        const bool match = reader.Tag(id);
        const uint32_t length = reader.U32LE();
        const auto data = reader.Bytes(length);
        // A chunk of odd length is followed by a pad byte, which the file's last chunk may lack.
        if (length % 2 != 0 && reader.Left() > 0) {
            reader.Bytes(1);
        }
        if (match) {
            return data;
        }
    }
}

std::vector<int16_t> ConvertPcm(std::span<const uint8_t> data, int channels, int bits) {
    const size_t bytesPerSample = static_cast<size_t>(bits / 8);
    const size_t frameBytes = bytesPerSample * static_cast<size_t>(channels);
    // A partial last frame is dropped.
    const size_t count = data.size() / frameBytes * static_cast<size_t>(channels);
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = data.data() + i * bytesPerSample;
        if (bits == 8) {
            samples[i] = static_cast<int16_t>((p[0] - 128) * 256);
        } else {
            // The top two bytes of a little-endian sample of 16 bits or more.
            const uint8_t* top = p + bytesPerSample - 2;
            samples[i] = static_cast<int16_t>(top[0] | top[1] << 8);
        }
    }
    return samples;
}

} // namespace

TWaveData ReadWaveFile(std::span<const uint8_t> bytes) {
    TAudioReader reader(bytes, FailWave);
    if (!reader.Tag("RIFF")) {
        FailWave();
    }
    reader.U32LE();
    if (!reader.Tag("WAVE")) {
        FailWave();
    }
    TAudioReader format(FindChunk(reader, "fmt "), FailWave);
    const uint16_t tag = format.U16LE();
    if (tag != kWaveFormatPcm && tag != kWaveFormatMsAdpcm) {
        FailWave();
    }
    TWaveData wave;
    wave.Channels = format.U16LE();
    const uint32_t rate = format.U32LE();
    format.U32LE(); // bytes per second: positions are counted in frames instead
    const uint16_t blockAlign = format.U16LE();
    const uint16_t bits = format.U16LE();
    // The mixer plays one or two channels at any rate it can express.
    if (wave.Channels < 1 || wave.Channels > 2 || rate == 0 || rate > 1000000) {
        FailWave();
    }
    wave.Rate = static_cast<int>(rate);

    TAdpcmFormat adpcm;
    if (tag == kWaveFormatMsAdpcm) {
        format.U16LE(); // size of the extension
        adpcm.Channels = wave.Channels;
        adpcm.BlockAlign = blockAlign;
        adpcm.SamplesPerBlock = format.U16LE();
        const uint16_t count = format.U16LE();
        for (uint16_t i = 0; i < count; ++i) {
            const auto c1 = static_cast<int16_t>(format.U16LE());
            const auto c2 = static_cast<int16_t>(format.U16LE());
            adpcm.Coefficients.emplace_back(c1, c2);
        }
    } else if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        FailWave();
    }

    const auto data = FindChunk(reader, "data");
    if (tag == kWaveFormatPcm) {
        wave.Samples = ConvertPcm(data, wave.Channels, bits);
    } else {
        wave.Samples = DecodeMsAdpcm(adpcm, data);
    }
    return wave;
}
