// demo-sound OUTPUT-FOLDER: writes the demo game's music into OUTPUT-FOLDER/Music (MIDI) and
// its sound effects into OUTPUT-FOLDER/Sound (WAV).
#include "DemoSound.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

void WriteAll(const std::filesystem::path& folder, const std::vector<TNamedFile>& files,
              const char* extension) {
    // Creates missing parent folders too, and accepts a folder that already exists.
    std::filesystem::create_directories(folder);
    for (const auto& f : files) {
        const std::filesystem::path path = folder / (f.Name + extension);
        // Binary mode matters on Windows, where text mode would expand each 0x0A byte and corrupt
        // the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.Bytes.data()),
                  static_cast<std::streamsize>(f.Bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + path.string());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Exit status 2 means wrong usage, 1 a failure while composing or writing.
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-sound OUTPUT-FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    try {
        // Music is written before the sounds are synthesised, so a later failure leaves the music
        // files in place.
        WriteAll(root / "Music", ComposeMusic(), ".mid");
        WriteAll(root / "Sound", SynthesiseSounds(), ".wav");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo-sound: %s\n", e.what());
        return 1;
    }
    return 0;
}
