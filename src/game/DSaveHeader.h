#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <span>
#include <string>

struct TGameGlobals;

inline constexpr char kSaveDataSignature[] = "QorSaveData";
constexpr int kSaveSlotCount = 15;
// Sections 100 to 114 follow the signature; the summary is the first.
constexpr int kSaveHeaderSection = 100;
constexpr int kSaveLastSection = 114;

// The summary of one save slot that the save and load scene shows: when the game was saved,
// the leader's name, level and HP, and the faces of the party. A timestamp of 0 (or below)
// marks an empty summary.
class TQorgSaveHeader : public TCatalogBaseItem {
public:
    static constexpr int kFaceCount = 4;

    TQorgSaveHeader() { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    bool InUse() const { return FTimestamp > 0; }
    // Face file and index of party slot 0 to 3; an empty name and 0 for any other slot.
    const std::string& FaceNameAt(int slot) const;
    int32_t FaceIndexAt(int slot) const;

    // Days since 30 December 1899, the time of day as the fraction.
    double FTimestamp = 0;
    std::string FLeaderName;
    int32_t FLeaderLevel = 0;
    int32_t FLeaderHp = 0;
    std::string FFaceName1, FFaceName2, FFaceName3, FFaceName4;
    int32_t FFaceIndex1 = 0, FFaceIndex2 = 0, FFaceIndex3 = 0, FFaceIndex4 = 0;
};

// The path of slot's file: "Save%.2d.lsd" in the game folder, or in SaveFolder when the game
// folder is not writable. SaveFolder already names the game's own folder under the user's data
// folder; it is created on demand (a failure shows later, when the file is opened).
std::string SlotFileName(const TGameGlobals& globals, int slot);
std::string SlotFileName(int slot); // with GameGlobals()
// The file a slot is read from: SlotFileName, except that a game folder that is not writable
// may ship saves of its own, which are read while the player has none in that slot.
std::string SlotFileToRead(const TGameGlobals& globals, int slot);
std::string SlotFileToRead(int slot);

// Reads only the summary (section 100) of a slot file. header is cleared first; false when the
// file is missing or cannot be read, in which case the header keeps what was read before the
// failure. A file without a summary section answers true with an empty header.
bool ReadHeaderFile(const std::string& path, TQorgSaveHeader& header);
// The same on a file's bytes; errorText names them in the (swallowed) read error.
bool ReadHeaderBytes(std::span<const uint8_t> bytes, const std::string& errorText,
                     TQorgSaveHeader& header);
bool ReadHeader(int slot, TQorgSaveHeader& header);

// Starting, loading and saving games, as the title and save scenes ask for them; the save-data
// object answers for the running game.
class TSaveGameHost {
public:
    virtual ~TSaveGameHost() = default;
    // Everything to the new-game state, the party at its start position; raises its error when
    // the game has none.
    virtual void NewGame() = 0;
    // false when the slot's file does not exist; a file that cannot be read raises its error.
    virtual bool LoadSlot(int slot) = 0;
    // Whether the slot's file loads, tried into objects of their own: the game is untouched.
    virtual bool SlotLoads(int slot) = 0;
    // false when the file could not be written; the slot's old file is then kept unchanged.
    virtual bool SaveSlot(int slot) = 0;
};
