#pragma once

#include <filesystem>

class TVantorBoard;

// Writes the board as an 8-bit RGB PNG. Each 5-6-5 channel is widened by repeating its top
// bits, so black stays 0 and full intensity becomes 255. Throws std::runtime_error naming the
// file when it cannot be written.
void SaveBoardPng(const TVantorBoard& board, const std::filesystem::path& path);
