/*
 * Finds the files that game data names, whatever their letter case on disk, and keeps the player's
 * settings in an INI file. FindAssetFile builds candidate paths and Resolve matches them one
 * component at a time against folder listings, which Listing reads once and then reuses. The game
 * folder is searched before the runtime package folder. That second folder comes from the
 * constructor's override, the settings file or an RTP folder beside the game, in that order. INI
 * files are parsed afresh on each read or write.
 */
#include "engine/AssetLookup.h"

#include "base/TextCodec.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <ini.h>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace {

// FindAssetFile tries extensions in the order it is given, so the first entry wins when several
// files share a name.
constexpr std::array<const char*, 3> kImageExtensions{"bmp", "png", "xyz"};
constexpr std::array<const char*, 3> kMusicExtensions{"mid", "wav", "mp3"};
constexpr std::array<const char*, 1> kSoundExtensions{"wav"};
constexpr std::array<const char*, 2> kMovieExtensions{"avi", "mpg"};

constexpr std::string_view kSettingsSection = "ORVSTUDIO";
constexpr std::string_view kRtpKey = "RuntimePackagePath";

// Folds A to Z only, whatever the locale; other bytes must match exactly.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string EnvFolder(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    // Only an absolute value counts; an unset, empty or relative one falls back to the folder
    // below HOME, or below the current folder when HOME is unset.
    if (value && *value == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/" + fallbackBelowHome;
}

// Components of a stored name: '\' and '/' both separate. Empty when the name would leave its
// folder (absolute, or with a ".." component).
std::vector<std::string> Components(std::string_view name, bool& refused) {
    std::vector<std::string> parts;
    // Tested up front because splitting drops empty parts: "/a/b" would otherwise pass as the
    // relative name "a/b".
    refused = !name.empty() && (name.front() == '/' || name.front() == '\\');
    std::string part;
    // Empty parts and "." vanish, so "a//./b" yields a and b. A ".." is refused, not resolved. The
    // parts gathered are returned either way, so callers must test refused.
    auto flush = [&] {
        if (part == "..") {
            refused = true;
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : name) {
        if (c == '/' || c == '\\') {
            flush();
        } else if (c == '\0') {
            // A NUL would cut the path short in system calls that take a C string.
            refused = true;
        } else {
            part += c;
        }
    }
    // The last component has no separator after it to trigger this.
    flush();
    return parts;
}

// Vectors keep the file's order, so a rewrite leaves sections and keys where they were.
struct TIniPairs {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> Sections;
};

// Handler called by ini_parse for each key; a nonzero return means success. Sections are joined by
// exact name here, and case is ignored only by the later lookups.
int CollectIni(void* user, const char* section, const char* name, const char* value) {
    auto& pairs = *static_cast<TIniPairs*>(user);
    auto it = std::find_if(pairs.Sections.begin(), pairs.Sections.end(),
                           [&](const auto& s) { return s.first == section; });
    if (it == pairs.Sections.end()) {
        pairs.Sections.push_back({section, {}});
        // push_back may move the storage, so the iterator is taken again.
        it = pairs.Sections.end() - 1;
    }
    it->second.emplace_back(name, value);
    return 1;
}

void MakeFolders(const std::string& path) {
    // Creates each parent but not the last component: "/a/b/c.ini" makes /a and /a/b. Starting at
    // 1 skips the root slash. Results are ignored since the folders usually exist; a real failure
    // shows up when the file is opened.
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == '/') {
            mkdir(path.substr(0, i).c_str(), 0755);
        }
    }
}

} // namespace

std::span<const char* const> ImageExtensions() {
    return kImageExtensions;
}
std::span<const char* const> MusicExtensions() {
    return kMusicExtensions;
}
std::span<const char* const> SoundExtensions() {
    return kSoundExtensions;
}
std::span<const char* const> MovieExtensions() {
    return kMovieExtensions;
}

std::optional<std::string> ReadIniValue(const std::string& path, std::string_view section,
                                        std::string_view key) {
    TIniPairs pairs;
    // Negative means the file could not be read. A positive result is the line of the first parse
    // error, and the pairs collected are still used.
    if (ini_parse(path.c_str(), CollectIni, &pairs) < 0) {
        return std::nullopt;
    }
    for (const auto& [name, values] : pairs.Sections) {
        if (Lower(name) != Lower(section)) {
            continue;
        }
        for (const auto& [k, v] : values) {
            if (Lower(k) == Lower(key)) {
                return v;
            }
        }
    }
    return std::nullopt;
}

void WriteIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
    TIniPairs pairs;
    // The result is ignored: a file that does not exist yet simply starts with no sections.
    ini_parse(path.c_str(), CollectIni, &pairs);
    auto sec = std::find_if(pairs.Sections.begin(), pairs.Sections.end(),
                            [&](const auto& s) { return Lower(s.first) == Lower(section); });
    if (sec == pairs.Sections.end()) {
        pairs.Sections.push_back({std::string(section), {}});
        sec = pairs.Sections.end() - 1;
    }
    auto entry = std::find_if(sec->second.begin(), sec->second.end(),
                              [&](const auto& e) { return Lower(e.first) == Lower(key); });
    if (entry == sec->second.end()) {
        sec->second.emplace_back(std::string(key), std::string(value));
    } else {
        // The stored spelling of the key and its position stay; only the value changes.
        entry->second = value;
    }
    MakeFolders(path);
    // Writing beside the target and renaming keeps the old file whole until the new one is
    // complete. The inner block closes the stream before the rename.
    const std::string temp = path + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& [name, values] : pairs.Sections) {
            out << '[' << name << "]\n";
            for (const auto& [k, v] : values) {
                out << k << '=' << v << '\n';
            }
        }
        if (!out.flush()) {
            return; // settings are a convenience; a read-only home must not stop the game
        }
    }
    std::rename(temp.c_str(), path.c_str());
}

std::string UserSettingsFile() {
    return EnvFolder("XDG_CONFIG_HOME", ".config") + "/orv-player/settings.ini";
}

std::string UserDataFolder() {
    return EnvFolder("XDG_DATA_HOME", ".local/share") + "/orv-player/";
}

std::string IncludeTrailingDelimiter(std::string path) {
    // An empty path becomes "/", the root, so callers for whom empty means "none" must test that
    // first.
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

// Reads an optional sign, then hex after "$" or "0x", otherwise decimal. The whole text must be
// consumed, so "12a" and "12 " give nullopt.
std::optional<int32_t> ParseIniInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with('$')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // Unsigned parsing takes no second sign, so "--1" and "+-1" are refused.
    uint32_t magnitude = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, magnitude, base);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    // Unsigned hex is taken as a 32-bit pattern: "$FFFFFFFF" gives -1, whereas decimal
    // "4294967295" falls to the range check and is refused.
    if (base == 16 && !negative) {
        return static_cast<int32_t>(magnitude);
    }
    // 64 bits let "-2147483648" through, whose magnitude does not fit a positive int32_t.
    const int64_t value = negative ? -int64_t{magnitude} : int64_t{magnitude};
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

bool IsRiffFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    // A file shorter than four bytes fails the read and counts as not RIFF.
    return in.read(magic, 4) && std::string_view(magic, 4) == "RIFF";
}

TAssetLookup::TAssetLookup(std::string gameFolder, std::optional<std::string> rtpOverride)
    : FExeFolder(IncludeTrailingDelimiter(std::move(gameFolder))),
      FRtpOverride(std::move(rtpOverride)) {}

bool TAssetLookup::IsFullPackage() const {
    const auto flag = ReadIniValue(FExeFolder + "ORV_RT.ini", "ORV_RT", "FullPackageFlag");
    // A value that is no integer reads as the default, false.
    return flag && ParseIniInteger(*flag).value_or(0) != 0;
}

std::string TAssetLookup::GetRuntimePackagePath() {
    std::string path;
    // An override replaces both other sources even when empty, which then means no package.
    if (FRtpOverride) {
        path = *FRtpOverride;
    } else {
        path = ReadIniValue(UserSettingsFile(), kSettingsSection, kRtpKey).value_or("");
        if (path.empty()) {
            // Resolve also matches plain files, hence the folder test. The path found is stored,
            // so the next call reads it from the settings.
            if (auto rtp = Resolve(FExeFolder, "RTP"); rtp && IsDirectory(*rtp)) {
                path = *rtp;
                SetRuntimePackagePath(path);
            }
        }
    }
    return path.empty() ? path : IncludeTrailingDelimiter(path);
}

void TAssetLookup::SetRuntimePackagePath(const std::string& path) {
    WriteIniValue(UserSettingsFile(), kSettingsSection, kRtpKey, path);
}

const TAssetLookup::TListing& TAssetLookup::Listing(const std::string& folder) {
    auto it = FListings.find(folder);
    if (it != FListings.end()) {
        return it->second;
    }
    TListing listing;
    // A folder that cannot be opened is remembered as an empty listing. Files that appear after
    // the first look are not seen through this cache.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            listing.Exact.insert(entry->d_name);
            listing.Folded.emplace(Lower(entry->d_name), entry->d_name);
        }
        closedir(dir);
    }
    return FListings.emplace(folder, std::move(listing)).first->second;
}

// With "music/Town.mid" on disk below "/g/", the name "Music\town.mid" becomes
// "/g/music/Town.mid". Yields nullopt as soon as one component has no match.
std::optional<std::string> TAssetLookup::Resolve(const std::string& base,
                                                 std::string_view relative) {
    bool refused = false;
    const auto parts = Components(relative, refused);
    if (refused || parts.empty()) {
        return std::nullopt;
    }
    std::string path = IncludeTrailingDelimiter(base);
    for (size_t i = 0; i < parts.size(); ++i) {
        const TListing& listing = Listing(path);
        // An exact match goes first, so names differing only in case stay distinct.
        if (listing.Exact.count(parts[i])) {
            path += parts[i];
        } else if (auto folded = listing.Folded.find(Lower(parts[i]));
                   folded != listing.Folded.end()) {
            path += folded->second;
        } else {
            return std::nullopt;
        }
        if (i + 1 < parts.size()) {
            path += '/';
        }
    }
    return path;
}

std::string TAssetLookup::GameFile(std::string_view name) {
    if (auto found = Resolve(FExeFolder, name); found) {
        return *found;
    }
    // With no match the caller still gets a path, in the spelling asked for; it does not prove
    // that the file exists.
    return FExeFolder + std::string(name);
}

std::string TAssetLookup::FindAssetFile(std::string_view name, std::string_view folder,
                                        std::span<const char* const> extensions) {
    if (name.empty()) {
        return {};
    }
    bool refused = false;
    // The name is checked alone, because behind the folder prefix a leading slash would look like
    // a harmless empty component.
    Components(name, refused);
    // Names from a Windows game may have been unpacked as UTF-8 file names.
    std::vector<std::string> spellings{std::string(name)};
    if (const std::string utf8 = Cp949ToUtf8(name); utf8 != name) {
        spellings.push_back(utf8);
    }
    // Each extension is tried with both spellings before the next extension. IsFile rejects a
    // folder that happens to bear the name.
    auto search = [&](const std::string& base) -> std::optional<std::string> {
        for (const char* ext : extensions) {
            for (const auto& spelling : spellings) {
                const std::string relative = std::string(folder) + "/" + spelling + "." + ext;
                if (auto found = Resolve(base, relative); found && IsFile(*found)) {
                    return found;
                }
            }
        }
        return std::nullopt;
    };
    if (!refused) {
        if (auto found = search(FExeFolder)) {
            return *found;
        }
        // Asked for only after the game folder has failed, since it may parse the settings file
        // and even write it.
        const std::string rtp = GetRuntimePackagePath();
        if (!rtp.empty()) {
            if (auto found = search(rtp)) {
                return *found;
            }
        }
    }
    // Missing (or refused): a path inside the game folder that does not exist, so the caller
    // fails to open it exactly as for a missing file.
    std::string flat(name);
    // Without separators the name is a single component: "..\x" becomes ".._x" and stays in the
    // asset folder.
    std::replace(flat.begin(), flat.end(), '/', '_');
    std::replace(flat.begin(), flat.end(), '\\', '_');
    return FExeFolder + std::string(folder) + "/" + flat;
}
