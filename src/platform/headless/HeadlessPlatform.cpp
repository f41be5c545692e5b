/*
 * Counts presents, hands out device state that callers set in advance, and pulls audio on the
 * calling thread, once per AudioFrame. After SetAudioOut those samples are also appended to a WAV
 * file. Its header goes out first with a zero length, and FinishWav, run by the destructor or the
 * next SetAudioOut, fills in the real one.
 */
#include "platform/headless/HeadlessPlatform.h"

#include <array>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace {

// Divides without remainder, so sixty calls make exactly one second of sound.
constexpr uint32_t kFramesPerDisplayFrame = kAudioRate / 60; // 735

void PutLe(std::FILE* f, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), f);
    }
}

// Must stay the same size on both writes, as the second overwrites the first in place. For 735
// frames, dataBytes is 2940 and the RIFF size 2976.
void WriteWavHeader(std::FILE* f, uint32_t frames) {
    const uint32_t dataBytes = frames * 4;
    std::fwrite("RIFF", 1, 4, f);
    PutLe(f, 36 + dataBytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    PutLe(f, 16, 4);
    PutLe(f, 1, 2); // PCM
    PutLe(f, 2, 2);
    PutLe(f, kAudioRate, 4);
    PutLe(f, kAudioRate * 4, 4);
    PutLe(f, 4, 2);
    PutLe(f, 16, 2);
    std::fwrite("data", 1, 4, f);
    PutLe(f, dataBytes, 4);
}

} // namespace

THeadlessPlatform::THeadlessPlatform() = default;

THeadlessPlatform::~THeadlessPlatform() {
    FinishWav();
}

void THeadlessPlatform::Present(std::span<const uint16_t>) {
    ++FPresents;
}

void THeadlessPlatform::PumpEvents(TPlatformEvents& events) {
    // Stays set once requested, so each later pump reports it again.
    if (FQuitRequested) {
        events.Quit = true;
    }
}

void THeadlessPlatform::ReadDevices(TDeviceState& state) {
    // Copied before the clearing, so a press is reported once while Held persists.
    state = FDevices;
    FDevices.PressedSince.reset();
    FDevices.PadPressedSince = 0;
}

void THeadlessPlatform::ShowError(std::string_view caption, std::string_view message) {
    std::string line(message);
    // Messages use \r as a line break; keep the report on one line.
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    std::cerr << caption << ": " << line << std::endl;
}

void THeadlessPlatform::SetAudioOut(const std::string& path) {
    FinishWav();
    FWav = std::fopen(path.c_str(), "wb");
    if (!FWav) {
        throw std::runtime_error("cannot write " + path);
    }
    WriteWavHeader(FWav, 0);
    FWavFrames = 0;
}

void THeadlessPlatform::AudioFrame() {
    // Rendered even when nobody listens, so music positions and loops advance as with a device.
    std::array<int16_t, kFramesPerDisplayFrame * 2> samples{};
    if (FAudio) {
        FAudio->ReadFrames(samples.data(), kFramesPerDisplayFrame);
    }
    if (!FWav) {
        return;
    }
    for (int16_t s : samples) {
        // -2 becomes 0xFFFE and is stored as FE FF.
        PutLe(FWav, static_cast<uint16_t>(s), 2);
    }
    FWavFrames += kFramesPerDisplayFrame;
}

void THeadlessPlatform::FinishWav() {
    if (!FWav) {
        return;
    }
    std::fseek(FWav, 0, SEEK_SET);
    WriteWavHeader(FWav, FWavFrames);
    std::fclose(FWav);
    // Makes a repeated call do nothing.
    FWav = nullptr;
}
