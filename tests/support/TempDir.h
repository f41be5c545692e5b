/*
 * Gives a test a folder of its own for as long as the object lives, and writes files into it.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

// A temporary folder removed with the object.
class TTempDir {
public:
    TTempDir() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string and yields
        // a new, unique name.
        std::string pattern = (std::filesystem::temp_directory_path() / "orv-test-XXXXXX").string();
        FPath = mkdtemp(pattern.data());
    }
    ~TTempDir() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // Ends in a slash, so callers append a file name directly.
    std::string Str() const { return FPath.string() + "/"; }

    // Writes a file (creating its folders) and returns its path.
    std::string Write(const std::string& relative, std::string_view content = {}) const {
        const auto path = FPath / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
        return path.string();
    }

private:
    std::filesystem::path FPath;
};
