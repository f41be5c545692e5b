#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <vector>

// The JSON form of a whole data file, its kind told by the signature at its start: "database",
// "maptree", "map" or "save". Building the JSON of a dumped file gives that file back byte for
// byte. fileName names the data in errors.
nlohmann::json DumpDataFile(std::span<const uint8_t> bytes, const std::string& fileName);
std::vector<uint8_t> BuildDataFile(const nlohmann::json& json);
