#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Game-wide run-time state that is neither map nor party.
class TQorgSystem {
public:
    TQorgSystem() { Reset(); }

    void Reset();

    uint8_t Scene = 0;
    int32_t FrameCount = 0;

    // Switch and variable i (1-based) are element i - 1; reads out of range give 0, writes
    // below 1 are ignored and writes above the count grow the arrays.
    uint8_t GetSwitch(int i) const;
    void SetSwitch(int i, uint8_t value);
    int32_t GetVariable(int i) const;
    void SetVariable(int i, int32_t value);
    const std::vector<uint8_t>& Switches() const { return FSwitches; }
    const std::vector<int32_t>& Variables() const { return FVariables; }

private:
    std::vector<uint8_t> FSwitches;
    std::vector<int32_t> FVariables;
};
