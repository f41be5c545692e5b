#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// The Microsoft ADPCM format fields that decoding needs.
struct TAdpcmFormat {
    int Channels = 0;        // 1 or 2
    int BlockAlign = 0;      // bytes per block
    int SamplesPerBlock = 0; // per channel; 0 takes the most the block can hold
    std::vector<std::pair<int16_t, int16_t>> Coefficients;
};

// The most samples per channel a block of blockAlign bytes holds: two in the header, two per
// byte of nibbles.
int MaxAdpcmSamplesPerBlock(int channels, int blockAlign);

// Decodes whole blocks, and the complete frames of a final short block, to interleaved 16-bit
// PCM. An unusable format or a predictor outside the coefficient table raises EAcmError.
std::vector<int16_t> DecodeMsAdpcm(const TAdpcmFormat& format, std::span<const uint8_t> data);
