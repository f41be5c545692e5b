#pragma once

#include "engine/MultiInput.h"
#include "gfx/VantorDraw.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Devices from one held set per frame, as a keyboard would give them: a key held on a frame
// that was not held on the frame before counts as pressed. Frames nobody asked for still count.
class TFrameDevices : public TDeviceScript {
public:
    void DevicesForFrame(uint64_t frame, TDeviceState& state, TKeySet& keyDowns) override;

protected:
    // The set held during `frame`; asked once per frame, in rising order.
    virtual TDeviceState HeldAt(uint64_t frame) = 0;

private:
    TKeySet FPrevious;
    uint64_t FLastFrame = 0;
    TDeviceState FCurrent;
};

// Scripted input for unattended runs: one entry a line, "F BUTTON ..." holds the buttons during
// frame F only and "F-G BUTTON ..." from frame F through G; '#' starts a comment, and a comment
// "# seed N" names the seed a recording was made with. Held buttons are seen exactly as real
// keys would be.
class TInputScript final : public TFrameDevices {
public:
    struct TEntry {
        uint64_t First = 0, Last = 0;
        TDeviceState Held; // keys and mouse buttons held
    };

    // Throws std::runtime_error naming the file and line of a malformed entry.
    static TInputScript Parse(const std::string& text, const std::string& fileName);
    static TInputScript Load(const std::string& path);

    const std::vector<TEntry>& Entries() const { return FEntries; }
    std::optional<uint32_t> Seed() const { return FSeed; }

protected:
    TDeviceState HeldAt(uint64_t frame) override;

private:
    std::vector<TEntry> FEntries;
    std::optional<uint32_t> FSeed;
};

// Plays from the real devices and writes what was played in the input-script format, so that
// a headless run with the file as its input repeats the session frame for frame. The game sees
// the devices as the script will give them back: each frame's buttons (a key pressed and let go
// within one frame counts as held for that frame), through the first default key of each.
class TInputRecorder final : public TFrameDevices {
public:
    // Starts the file (a header with the game folder's name and the seed); throws
    // std::runtime_error when it cannot be written.
    TInputRecorder(TVantorDraw& draw, const std::string& path, const std::string& gameName,
                   uint32_t seed);
    ~TInputRecorder() override;
    TInputRecorder(const TInputRecorder&) = delete;
    TInputRecorder& operator=(const TInputRecorder&) = delete;

    // Writes the entry still open; the file is complete afterwards (also when the run failed).
    void Finish();

protected:
    TDeviceState HeldAt(uint64_t frame) override;

private:
    void WriteRange();

    TPlatform& FPlatform;
    TMultiInput FInput; // its key map and button rules only
    std::string FPath;
    std::ofstream FOut;
    uint64_t FFirst = 0, FLast = 0; // the open entry's frames
    uint32_t FSet = 0;              // its buttons and keys, one bit per name of the format
};

// A 32-bit seed in decimal; nullopt for anything else.
std::optional<uint32_t> ParseSeed(const std::string& text);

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
