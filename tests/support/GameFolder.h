#pragma once

#include "support/TempDir.h"

#include <string>

// Writes the smallest game the player starts: the ini with the full-package flag, the map tree
// and the database. Returns the folder's path.
std::string WriteMinimalGame(const TTempDir& dir, const std::string& name);
