#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

// One thing a game's data names that the player would not find: the file that names it, the
// place in it ("map 2, event 3, page 1, line 4") and what is wrong, in English with the game's
// names as UTF-8.
struct TCheckFinding {
    std::string File;
    std::string Place;
    std::string What;
};

// Reads every data file of the game folder and lists broken references: files the data names
// that neither the game nor the runtime package holds, transfers to maps that do not exist or
// to cells outside the map, ids beyond the database's tables, map tree entries without a map
// file. A file that does not read is one finding (its read error) and the others are still
// checked. rtp: the runtime package folder, else the one the player would use.
std::vector<TCheckFinding> CheckGame(const std::string& gameFolder,
                                     const std::optional<std::string>& rtp);

std::string FindingLine(const TCheckFinding& finding); // "FILE: PLACE: WHAT"
nlohmann::json FindingsToJson(const std::vector<TCheckFinding>& findings);
