#pragma once

#include "game/DSaveHeader.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class TCatalog;
class TCatalogBaseItem;
class TQorDataBase;
class TQorMap;
class TQorgCommonEvent;
class TQorgEvent;
class TQorgMap;
class TQorgPanorama;
class TQorgParty;
class TQorgPartyInfo;
class TQorgPicture;
class TQorgPlayer;
class TQorgScreen;
class TQorgScripter;
class TQorgShip;
class TQorgSystem;
class TQorgTeleport;
struct TGameGlobals;

// The sections of a save file, each one chunk holding one run-time object, in file order.
constexpr int32_t kSaveSectionHeader = kSaveHeaderSection; // 100
constexpr int32_t kSaveSectionSystem = 101;
constexpr int32_t kSaveSectionScreen = 102;
constexpr int32_t kSaveSectionPictures = 103;
constexpr int32_t kSaveSectionParty = 104;
constexpr int32_t kSaveSectionBoat = 105;
constexpr int32_t kSaveSectionShip = 106;
constexpr int32_t kSaveSectionAirship = 107;
constexpr int32_t kSaveSectionActors = 108;
constexpr int32_t kSaveSectionPartyInfo = 109;
constexpr int32_t kSaveSectionTeleport = 110;
constexpr int32_t kSaveSectionMap = 111;
constexpr int32_t kSaveSectionPanorama = 112;
constexpr int32_t kSaveSectionScripter = 113;
constexpr int32_t kSaveSectionCommonEvents = 114; // kSaveLastSection

// The run-time objects of a game that a save file holds, borrowed from their owner. MapFile is
// the map file now loaded (the events' records and the revision counter the party compares).
struct TSaveObjects {
    TQorDataBase& DataBase;
    TQorMap& MapFile;
    TQorgSystem& System;
    TQorgScreen& Screen;
    TQorgPicture& Pictures;
    TQorgParty& Party;
    TQorgShip& Boat;
    TQorgShip& Ship;
    TQorgShip& Airship;
    TQorgPlayer& Players;
    TQorgPartyInfo& PartyInfo;
    TQorgTeleport& Teleport;
    TQorgMap& Map;
    TQorgEvent& Events;
    TQorgPanorama& Panorama;
    TQorgScripter& Scripter;
    TQorgCommonEvent& CommonEvents;
};

// The object a section holds: a record or a list. Both are nullptr for the panorama, whose
// record is always empty, and for ids outside the sections.
struct TSaveSection {
    TCatalogBaseItem* Record = nullptr;
    TCatalog* List = nullptr;
};
TSaveSection SaveSectionObject(const TSaveObjects& objects, TQorgSaveHeader& header, int32_t id);

// The local date and time as a save summary stores it: days since 30 December 1899, the time of
// day as the fraction. The core has no clock of its own, so the program hands one in.
using TSaveClock = std::function<double()>;
double SaveTimestamp(int year, int month, int day, int hour, int minute, int second,
                     int millisecond);

// Writes bytes to path through a temporary file beside it, which is flushed to the disk and then
// renamed over path. Any failure (no folder, no permission, disk full) leaves whatever file was
// at path as it was, removes the temporary file and answers false.
bool ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes);

// Saving and loading whole games: the signature, then sections 100 to 114, each the record or
// list of one run-time object, with each object's after-load step run as its section is read.
class TQorgSaveData {
public:
    TQorgSaveData(const TSaveObjects& objects, TSaveClock clock, const TGameGlobals& globals);
    TQorgSaveData(const TQorgSaveData&) = delete;
    TQorgSaveData& operator=(const TQorgSaveData&) = delete;

    // Every object a save file holds to the new-game state (before a full load, too).
    void ResetAll();

    std::string SlotFileName(int slot) const;
    // false when the slot's file does not exist; a file that cannot be read, is damaged or is no
    // save file raises its error, after the objects were reset and partly loaded.
    bool LoadSlot(int slot);
    bool LoadFile(const std::string& path);
    void LoadFromBytes(std::span<const uint8_t> bytes, const std::string& errorText);
    // Only the summary, into Header(); nothing else is touched. false when the file is missing
    // or cannot be read.
    bool ReadHeader(int slot);
    bool ReadHeaderFile(const std::string& path);
    // The game as it is now; the summary is filled from the party first. false when the file
    // could not be written, in which case the slot's old file is kept unchanged.
    bool SaveSlot(int slot);
    bool SaveFile(const std::string& path);
    std::vector<uint8_t> SaveToBytes();

    TQorgSaveHeader& Header() { return FHeader; }
    bool HeaderOnly() const { return FHeaderOnly; }

private:
    void FillHeader();
    void LoadSection(int32_t id, TCatalogReader& reader);
    void LoadMap(TCatalogReader& reader);
    void LoadCommonEvents(TCatalogReader& reader);
    // The map file and the database are unchanged since the save.
    bool MapCountersMatch() const;
    bool DataBaseCountersMatch() const;

    TSaveObjects FObjects;
    TSaveClock FClock;
    const TGameGlobals& FGlobals;
    TQorgSaveHeader FHeader;
    bool FHeaderOnly = false;
};
