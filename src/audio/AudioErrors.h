#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// The audio players' fixed texts. The facade swallows every one of these errors; they surface
// only to code that drives a player directly.
inline constexpr std::string_view kMsgInvalidMidiFile = "Invalid MIDI File";
inline constexpr std::string_view kMsgInvalidWaveFile = "Invalid wave file";
// "%s" is replaced by the failure's name.
inline constexpr std::string_view kMsgAcmError = "ACM Error\r(%s)";
inline constexpr std::string_view kMsgMp3Error = "MP3 Error\r(%s)";
inline constexpr std::string_view kMsgMidiError = "MIDI Error\r(%s)";
inline constexpr std::string_view kMsgCannotOpenFile = "Cannot open file \"%s\"";

// Fills the one "%s" of a fixed text.
inline std::string FormatAudioMessage(std::string_view text, std::string_view detail) {
    const auto at = text.find("%s");
    if (at == std::string_view::npos) {
        return std::string(text);
    }
    std::string result(text.substr(0, at));
    result += detail;
    result += text.substr(at + 2);
    return result;
}

class EInvalidMidiFile : public std::runtime_error {
public:
    EInvalidMidiFile() : std::runtime_error(std::string(kMsgInvalidMidiFile)) {}
};

class EMidiError : public std::runtime_error {
public:
    explicit EMidiError(std::string_view detail)
        : std::runtime_error(FormatAudioMessage(kMsgMidiError, detail)) {}
};

class EInvalidWaveFile : public std::runtime_error {
public:
    EInvalidWaveFile() : std::runtime_error(std::string(kMsgInvalidWaveFile)) {}
};

// A compressed wave that cannot be converted to PCM.
class EAcmError : public std::runtime_error {
public:
    explicit EAcmError(std::string_view detail)
        : std::runtime_error(FormatAudioMessage(kMsgAcmError, detail)) {}
};

class EMp3Error : public std::runtime_error {
public:
    explicit EMp3Error(std::string_view detail)
        : std::runtime_error(FormatAudioMessage(kMsgMp3Error, detail)) {}
};
