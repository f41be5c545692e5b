#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <vector>

// Save files as JSON: the sections in file order, each by its id with the record or list of its
// run-time object by field names, or as hex when the fields alone would not give its bytes back
// (a section this program does not know, or one whose after-load step needs the game's files).
// The events of the map section stay hex inside it: they need the map they stand on.
nlohmann::json DumpSaveSections(std::span<const uint8_t> bytes, const std::string& fileName);
std::vector<uint8_t> BuildSaveFile(const nlohmann::json& sections);
// The player's reading of a save file as far as it goes without the game: the signature and
// every section inside the file. Raises the player's error otherwise.
void CheckSaveFile(std::span<const uint8_t> bytes, const std::string& fileName);
