#include "audio/AdpcmDecoder.h"

#include "audio/AudioErrors.h"

#include <algorithm>
#include <array>

namespace {

// Step-size adaptation by nibble value.
constexpr std::array<int, 16> kAdaptation{230, 230, 230, 230, 307, 409, 512, 614,
                                          768, 614, 512, 409, 307, 230, 230, 230};
constexpr int kHeaderBytesPerChannel = 7;
constexpr size_t kMaxCoefficients = 256;
constexpr int kMaxDelta = 1 << 20;

struct TChannelState {
    int Coef1 = 0, Coef2 = 0;
    int Delta = 0;
    int Sample1 = 0, Sample2 = 0;

    int16_t Expand(int nibble) {
        // Floored, not truncated: the encoder predicts the same way, and any difference
        // would build up over the block. 64 bits: the file's coefficients may be extreme.
        const int64_t predictor =
            (static_cast<int64_t>(Sample1) * Coef1 + static_cast<int64_t>(Sample2) * Coef2) >> 8;
        const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        const int sample = static_cast<int>(
            std::clamp<int64_t>(predictor + int64_t{signedNibble} * Delta, -32768, 32767));
        Sample2 = Sample1;
        Sample1 = sample;
        // A broken stream can grow the step without end; past kMaxDelta every step already
        // spans the whole sample range.
        Delta = std::clamp(kAdaptation[static_cast<size_t>(nibble)] * Delta / 256, 16, kMaxDelta);
        return static_cast<int16_t>(sample);
    }
};

int16_t ReadI16(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

} // namespace

int MaxAdpcmSamplesPerBlock(int channels, int blockAlign) {
    if (channels < 1 || blockAlign < kHeaderBytesPerChannel * channels) {
        return 0;
    }
    return (blockAlign - kHeaderBytesPerChannel * channels) * 2 / channels + 2;
}

std::vector<int16_t> DecodeMsAdpcm(const TAdpcmFormat& format, std::span<const uint8_t> data) {
    const int channels = format.Channels;
    if (channels < 1 || channels > 2) {
        throw EAcmError("unsupported channel count");
    }
    const int maxSamples = MaxAdpcmSamplesPerBlock(channels, format.BlockAlign);
    if (maxSamples == 0) {
        throw EAcmError("block too small");
    }
    if (format.Coefficients.empty() || format.Coefficients.size() > kMaxCoefficients) {
        throw EAcmError("bad coefficient table");
    }
    const int samplesPerBlock =
        format.SamplesPerBlock > 0 ? std::min(format.SamplesPerBlock, maxSamples) : maxSamples;
    const size_t blockAlign = static_cast<size_t>(format.BlockAlign);
    const size_t header = static_cast<size_t>(kHeaderBytesPerChannel * channels);

    std::vector<int16_t> out;
    // Bounded by the data: at most four samples per byte plus the header's two per block.
    out.reserve((data.size() / blockAlign + 1) * static_cast<size_t>(samplesPerBlock * channels));
    for (size_t offset = 0; offset + header <= data.size(); offset += blockAlign) {
        const size_t blockSize = std::min(blockAlign, data.size() - offset);
        const uint8_t* block = data.data() + offset;
        std::array<TChannelState, 2> state{};
        for (int c = 0; c < channels; ++c) {
            const size_t predictor = block[c];
            if (predictor >= format.Coefficients.size()) {
                throw EAcmError("bad predictor");
            }
            state[c].Coef1 = format.Coefficients[predictor].first;
            state[c].Coef2 = format.Coefficients[predictor].second;
            state[c].Delta = ReadI16(block + channels + 2 * c);
            state[c].Sample1 = ReadI16(block + 3 * channels + 2 * c);
            state[c].Sample2 = ReadI16(block + 5 * channels + 2 * c);
        }
        // The header's older sample plays first.
        for (int c = 0; c < channels; ++c) {
            out.push_back(static_cast<int16_t>(state[c].Sample2));
        }
        for (int c = 0; c < channels; ++c) {
            out.push_back(static_cast<int16_t>(state[c].Sample1));
        }
        // Nibbles, high first; in stereo the high nibble is the left channel. A short final
        // block gives only its complete frames.
        const size_t nibbleBytes = blockSize - header;
        const size_t available = nibbleBytes * 2 / static_cast<size_t>(channels);
        const size_t frames = std::min(available, static_cast<size_t>(samplesPerBlock - 2));
        const uint8_t* nibbles = block + header;
        for (size_t i = 0; i < frames * static_cast<size_t>(channels); ++i) {
            const uint8_t byte = nibbles[i / 2];
            const int nibble = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
            out.push_back(state[i % static_cast<size_t>(channels)].Expand(nibble));
        }
    }
    return out;
}
