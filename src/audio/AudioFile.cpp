/*
 * Loads a file in one read, sized by seeking to its end.
 */
#include "audio/AudioFile.h"

#include "audio/AudioErrors.h"

#include <fstream>
#include <stdexcept>

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(FormatAudioMessage(kMsgCannotOpenFile, path));
    }
    std::vector<uint8_t> bytes;
    in.seekg(0, std::ios::end);
    const auto size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
        // Trims to the count actually read, so a read that falls short leaves no zero padding at
        // the end.
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    return bytes;
}
