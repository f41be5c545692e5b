#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatMsAdpcm = 2;

// A sound as the mixer plays it: 16-bit PCM, interleaved.
struct TWaveData {
    int Channels = 0; // 1 or 2
    int Rate = 0;     // samples per second
    std::vector<int16_t> Samples;

    size_t Frames() const {
        return Channels > 0 ? Samples.size() / static_cast<size_t>(Channels) : 0;
    }
};

// Parses a RIFF/WAVE file: PCM (8, 16, 24 or 32 bits, converted to 16) or Microsoft ADPCM
// (decoded). Any other format, or a file that is not RIFF/WAVE or ends early, raises
// EInvalidWaveFile; undecodable ADPCM raises EAcmError.
TWaveData ReadWaveFile(std::span<const uint8_t> bytes);
