#pragma once

// The player binary of this build, for the end-to-end tests.

#include "support/RunProgram.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline bool HavePlayer() {
    return std::string(ORV_PLAYER).size() > 0;
}

// Runs the player with no settings file of the machine's (env: more variables to set).
inline TProgramResult RunPlayer(const std::vector<std::string>& args, const std::string& env = {}) {
    return RunProgram(ORV_PLAYER, args, "XDG_CONFIG_HOME=/nonexistent-orv " + env);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
