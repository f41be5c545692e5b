#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// A MIDI synthesizer as the sequencer sees it. The sequencer calls it only with its own lock
// held, so an implementation needs no locking of its own.
class TMidiOut {
public:
    virtual ~TMidiOut() = default;
    // status in the low byte, first data byte in the next, second data byte in the next.
    virtual void ShortMessage(uint32_t message) = 0;
    // A complete system-exclusive message, F0 ... F7.
    virtual void LongMessage(std::span<const uint8_t> bytes) = 0;
    // Writes (not adds) frames interleaved stereo samples, -1.0 .. 1.0, at the audio rate.
    virtual void Render(float* stereo, size_t frames) noexcept = 0;
};
