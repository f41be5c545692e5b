#pragma once

#include "gfx/VantorDraw.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Scripted input for unattended runs: one entry a line, "F BUTTON ..." holds the buttons during
// frame F only and "F-G BUTTON ..." from frame F through G; '#' starts a comment. Held buttons
// are seen exactly as real keys would be.
class TInputScript final : public TDeviceScript {
public:
    struct TEntry {
        uint64_t First = 0, Last = 0;
        TDeviceState Held; // keys and mouse buttons held
    };

    // Throws std::runtime_error naming the file and line of a malformed entry.
    static TInputScript Parse(const std::string& text, const std::string& fileName);
    static TInputScript Load(const std::string& path);

    void DevicesForFrame(uint64_t frame, TDeviceState& state, TKeySet& keyDowns) override;
    const std::vector<TEntry>& Entries() const { return FEntries; }

private:
    TDeviceState HeldAt(uint64_t frame) const;

    std::vector<TEntry> FEntries;
    TKeySet FPrevious;
    uint64_t FLastFrame = 0;
    TDeviceState FCurrent;
};

// Ends the run after a number of frames and takes screenshots after given frames.
class TAutomation {
public:
    TAutomation(TVantorDraw& draw, std::optional<uint64_t> frames,
                std::vector<std::pair<uint64_t, std::string>> screenshots);
    void OnFrame(uint64_t frame);

private:
    TVantorDraw& FDraw;
    std::optional<uint64_t> FFrames;
    std::vector<std::pair<uint64_t, std::string>> FScreenshots;
};
