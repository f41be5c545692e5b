#pragma once

#include "audio/MidiOut.h"

#include <memory>
#include <string>

// The General MIDI soundfont used when neither the program nor ORV_SOUNDFONT names another.
inline constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The explicit choice if set, else ORV_SOUNDFONT, else the default.
std::string ChooseSoundFont(const std::string& explicitPath);

// The MIDI output on FluidSynth. Without a usable soundfont it stays silent and logs one line,
// so the game still runs; failing to create the synthesizer itself raises EMidiError.
class TFluidSynthOut final : public TMidiOut {
public:
    explicit TFluidSynthOut(const std::string& soundFont);
    ~TFluidSynthOut() override;

    void ShortMessage(uint32_t message) override;
    void LongMessage(std::span<const uint8_t> bytes) override;
    void Render(float* stereo, size_t frames) noexcept override;

    bool HasSoundFont() const { return FHasSoundFont; }

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    bool FHasSoundFont = false;
};
