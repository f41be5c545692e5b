#pragma once

#include "support/TempDir.h"

#include <string>

// Writes the smallest game the player starts: the ini with the full-package flag, the map tree
// and the database. Returns the folder's path.
// The party starts on map 1 at (startX, startY).
std::string WriteMinimalGame(const TTempDir& dir, const std::string& name, int startX = 0,
                             int startY = 0);
