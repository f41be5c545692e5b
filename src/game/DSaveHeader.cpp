/*
 * Finds the file of a save slot and reads just its summary, without touching the running game. A
 * slot number becomes a path, the path's file is loaded whole into memory, and the bytes are
 * walked section by section until the summary turns up. Failures while reading come back as false
 * rather than as exceptions, so a caller can go through many slots without handling errors itself.
 * The overloads without globals take the shared ones and forward to the others.
 */
#include "game/DSaveHeader.h"

#include "engine/AssetLookup.h"
#include "engine/GameGlobals.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The face of party slot n, counted from 0, uses numbers 21 + 2n for the name and 22 + 2n for the
// index: slot 2 has 25 and 26.
void TQorgSaveHeader::Describe(TCatalogDescriber& d) {
    d.Float(1, "Timestamp", FTimestamp, 0);
    d.String(11, "LeaderName", FLeaderName, true);
    d.Integer(12, "LeaderLevel", FLeaderLevel, 0);
    d.Integer(13, "LeaderHp", FLeaderHp, 0);
    d.String(21, "FaceName1", FFaceName1, true);
    d.Integer(22, "FaceIndex1", FFaceIndex1, 0);
    d.String(23, "FaceName2", FFaceName2, true);
    d.Integer(24, "FaceIndex2", FFaceIndex2, 0);
    d.String(25, "FaceName3", FFaceName3, true);
    d.Integer(26, "FaceIndex3", FFaceIndex3, 0);
    d.String(27, "FaceName4", FFaceName4, true);
    d.Integer(28, "FaceIndex4", FFaceIndex4, 0);
}

const std::string& TQorgSaveHeader::FaceNameAt(int slot) const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string kNone;
    switch (slot) {
    case 0:
        return FFaceName1;
    case 1:
        return FFaceName2;
    case 2:
        return FFaceName3;
    case 3:
        return FFaceName4;
    default:
        return kNone;
    }
}

int32_t TQorgSaveHeader::FaceIndexAt(int slot) const {
    switch (slot) {
    case 0:
        return FFaceIndex1;
    case 1:
        return FFaceIndex2;
    case 2:
        return FFaceIndex3;
    case 3:
        return FFaceIndex4;
    default:
        return 0;
    }
}

namespace {

// Pads to at least two digits: slot 3 gives "Save03.lsd", slot 12 "Save12.lsd".
std::string SlotBaseName(int slot) {
    char name[32];
    std::snprintf(name, sizeof(name), "Save%.2d.lsd", slot);
    return name;
}

} // namespace

std::string SlotFileName(const TGameGlobals& globals, int slot) {
    const std::string folder =
        IncludeTrailingDelimiter(globals.ExeReadOnly ? globals.SaveFolder : globals.ExeFolder);
    std::error_code ignored;
    // The error code overload keeps a failure from throwing. Lookups for reading pass through here
    // too, so they can also create the folder.
    std::filesystem::create_directories(folder, ignored);
    return folder + SlotBaseName(slot);
}

std::string SlotFileName(int slot) {
    return SlotFileName(GameGlobals(), slot);
}

std::string SlotFileToRead(const TGameGlobals& globals, int slot) {
    std::string path = SlotFileName(globals, slot);
    if (!globals.ExeReadOnly) {
        return path;
    }
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) {
        return path; // the player's own copy wins over the one shipped with the game
    }
    std::string shipped = IncludeTrailingDelimiter(globals.ExeFolder) + SlotBaseName(slot);
    // With neither file present the player's path is returned, so callers must still expect a
    // missing file.
    return std::filesystem::exists(shipped, ignored) ? shipped : path;
}

std::string SlotFileToRead(int slot) {
    return SlotFileToRead(GameGlobals(), slot);
}

bool ReadHeaderBytes(std::span<const uint8_t> bytes, const std::string& errorText,
                     TQorgSaveHeader& header) {
    header.Clear();
    try {
        TCatalogReader reader(bytes, errorText);
        if (reader.ReadCountedString() != kSaveDataSignature) {
            // Caught below, so a wrong signature ends as false with the header still empty.
            throw std::runtime_error(kMsgInvalidSignature);
        }
        while (!reader.AtEnd()) {
            const int32_t id = reader.ReadCompressedInteger();
            const auto length = static_cast<uint32_t>(reader.ReadCompressedInteger());
            // The loop reads nothing from other sections and relies on this scope to get past
            // them.
            TCatalogChunkScope section(reader, length);
            if (id == kSaveHeaderSection) {
                header.LoadFromStream(reader);
                // Later sections stay unread, so damage there does not change the answer.
                break;
            }
        }
        return true;
    } catch (const std::exception&) {
        // A damaged or foreign file shows as whatever of its summary could be read.
        return false;
    }
}

bool ReadHeaderFile(const std::string& path, TQorgSaveHeader& header) {
    // Needed although ReadHeaderBytes clears too: the early returns below would otherwise leave a
    // previous slot's summary in a reused header.
    header.Clear();
    std::vector<uint8_t> bytes;
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) {
            return false;
        }
    } catch (const std::exception&) {
        return false; // unreadable, or too large to hold
    }
    return ReadHeaderBytes(bytes, path, header);
}

bool ReadHeader(int slot, TQorgSaveHeader& header) {
    return ReadHeaderFile(SlotFileToRead(slot), header);
}
