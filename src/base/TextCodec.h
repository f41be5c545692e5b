#pragma once

#include <string>
#include <string_view>

// Game texts and the program's fixed texts are CP949 byte strings; the outside world (message
// boxes, JSON, the console) speaks UTF-8. Conversion happens only at those boundaries.
// Bytes that do not convert become U+FFFD (or '?' toward CP949), never an error.
std::string Cp949ToUtf8(std::string_view text);
std::string Utf8ToCp949(std::string_view text);
