#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Pictures built into the program, drawn by its own generator: "EXFONT" (the extra glyphs,
// an 8-bit BMP of 156 x 48) and "LOGO1" (the start-up logo, an XYZ picture of 320 x 240).
// Unknown names give an empty span.
std::span<const uint8_t> BuiltinResource(std::string_view name);
