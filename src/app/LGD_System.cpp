/*
 * Keeps the switches and variables in vectors that grow on demand, so after Reset each vector is
 * as long as the highest index written.
 */
#include "app/LGD_System.h"

void TQorgSystem::Reset() {
    Scene = 0;
    FrameCount = 0;
    FSwitches.clear();
    FVariables.clear();
}

uint8_t TQorgSystem::GetSwitch(int i) const {
    return i < 1 || static_cast<size_t>(i) > FSwitches.size() ? 0 : FSwitches[i - 1];
}

void TQorgSystem::SetSwitch(int i, uint8_t value) {
    // Tested before the cast, which would turn a negative i into a huge size.
    if (i < 1) {
        return;
    }
    if (static_cast<size_t>(i) > FSwitches.size()) {
        // With 3 switches held, setting switch 5 makes switch 4 zero.
        FSwitches.resize(i, 0);
    }
    FSwitches[i - 1] = value;
}

int32_t TQorgSystem::GetVariable(int i) const {
    return i < 1 || static_cast<size_t>(i) > FVariables.size() ? 0 : FVariables[i - 1];
}

void TQorgSystem::SetVariable(int i, int32_t value) {
    if (i < 1) {
        return;
    }
    if (static_cast<size_t>(i) > FVariables.size()) {
        FVariables.resize(i, 0);
    }
    FVariables[i - 1] = value;
}
