#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

// Indented JSON (one space per level, keys sorted) with arrays of plain values on one line:
// tile layers, parameter curves and sets stay readable.
std::string PrintJson(const nlohmann::json& json);
