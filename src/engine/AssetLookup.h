#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

// Extension lists, tried in this order.
std::span<const char* const> ImageExtensions();
std::span<const char* const> MusicExtensions();
std::span<const char* const> SoundExtensions();
std::span<const char* const> MovieExtensions();

// Reads one key of an ini file; nullopt when the file, section or key is missing.
std::optional<std::string> ReadIniValue(const std::string& path, std::string_view section,
                                        std::string_view key);
// An integer value of an ini file: decimal, or hexadecimal after "$" or "0x", with an optional
// sign; the whole text must be the number ("1abc" is none). Hexadecimal takes all 32 bits
// ("$FFFFFFFF" is -1). nullopt when the text is no such number or out of range.
std::optional<int32_t> ParseIniInteger(std::string_view text);
// Writes one key, keeping the rest of the file's keys (comments are not kept).
void WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value);

// Where the runtime package folder is remembered: a per-user settings file under the XDG config
// folder ($XDG_CONFIG_HOME/orv-player/settings.ini, section "ORVSTUDIO").
std::string UserSettingsFile();
std::string UserDataFolder(); // $XDG_DATA_HOME/orv-player/, with a trailing '/'

// Turns the bare names stored in a game's data into file paths, looking in the game folder and
// then in the runtime package folder. Games are made on case-insensitive file systems, so names
// are matched without regard to ASCII case, through cached directory listings.
class TAssetLookup {
public:
    // gameFolder ends with '/'. rtpOverride, when set, replaces the remembered package folder.
    TAssetLookup(std::string gameFolder, std::optional<std::string> rtpOverride);

    const std::string& ExeFolder() const { return FExeFolder; }
    bool IsFullPackage() const;
    // The package folder with a trailing '/', or "" when none is known. A folder "RTP" beside
    // the game is adopted and remembered.
    std::string GetRuntimePackagePath();
    void SetRuntimePackagePath(const std::string& path);

    // name: bare name (CP949 bytes; '\' is a separator); folder: "ChipSet", "Music", ...
    // Not found: a path in the game folder that does not exist, so opening it fails.
    std::string FindAssetFile(std::string_view name, std::string_view folder,
                              std::span<const char* const> extensions);
    // A path of the game folder, matched case-insensitively when the exact name is absent.
    std::string GameFile(std::string_view name);
    // Forgets the cached listings (after the game writes files of its own).
    void Forget() { FListings.clear(); }

private:
    struct TListing {
        std::set<std::string> Exact;
        std::map<std::string, std::string> Folded; // lower-case name -> a name on disk
    };
    const TListing& Listing(const std::string& folder);
    // The path of relative (components separated by '/') below base, or nullopt.
    std::optional<std::string> Resolve(const std::string& base, std::string_view relative);

    std::string FExeFolder;
    std::optional<std::string> FRtpOverride;
    std::map<std::string, TListing> FListings;
};

// True when the file's first four bytes are "RIFF"; false when not, or when it cannot be read.
bool IsRiffFile(const std::string& path);
std::string IncludeTrailingDelimiter(std::string path);
