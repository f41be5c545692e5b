#include "game/DSaveData.h"

#include "data/DataBaseObj.h"
#include "data/LD_Map.h"
#include "game/LGD_CmnEvent.h"
#include "game/LGD_Event.h"
#include "game/LGD_Map.h"
#include "game/LGD_Panorama.h"
#include "game/LGD_Party.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Picture.h"
#include "game/LGD_Player.h"
#include "game/LGD_Screen.h"
#include "game/LGD_Scripter.h"
#include "game/LGD_Ship.h"
#include "game/LGD_System.h"
#include "game/LGD_Teleport.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// 1 January 1970 counted from 30 December 1899.
constexpr int64_t kUnixEpochDay = 25569;
constexpr double kMillisecondsPerDay = 86400000.0;
// The chunk of the map state that holds its run-time events.
constexpr int32_t kMapEventsChunk = 11;

// Days from 1 January 1970 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void SkipRecord(TCatalogReader& reader) {
    while (reader.ReadCompressedInteger() != 0) {
        const auto length = static_cast<uint32_t>(reader.ReadCompressedInteger());
        reader.ReadBytes(length);
    }
}

// A file descriptor closed with the object, unless Close took it first.
class TFileHandle {
public:
    explicit TFileHandle(int fd) : FFd(fd) {}
    ~TFileHandle() {
        if (FFd >= 0) {
            ::close(FFd);
        }
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int Fd() const { return FFd; }
    bool Close() { return ::close(std::exchange(FFd, -1)) == 0; }

private:
    int FFd;
};

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

// The rename itself reaches the disk with its folder; a folder that cannot be synced still
// holds the new file.
void SyncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    TFileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Fd() >= 0) {
        ::fsync(dir.Fd());
    }
}

} // namespace

double SaveTimestamp(int year, int month, int day, int hour, int minute, int second,
                     int millisecond) {
    const int64_t days = DaysFromCivil(year, month, day) + kUnixEpochDay;
    const int64_t ms = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(days) + static_cast<double>(ms) / kMillisecondsPerDay;
}

bool ReplaceFileContents(const std::string& path, std::span<const uint8_t> bytes) {
    const std::string temp = path + ".tmp";
    // A temporary left by a write that was cut short (or a link planted in its place) is
    // removed, never followed; a folder of that name stays and makes the write fail below.
    struct stat info {};
    if (::lstat(temp.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) {
        ::unlink(temp.c_str());
    }
    // O_EXCL: should anything appear under the name meanwhile, the write fails instead.
    TFileHandle file(
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (file.Fd() < 0) {
        return false;
    }
    bool done = WriteAll(file.Fd(), bytes) && ::fsync(file.Fd()) == 0;
    done = file.Close() && done;
    if (done && ::rename(temp.c_str(), path.c_str()) == 0) {
        SyncFolderOf(path);
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}

TQorgSaveData::TQorgSaveData(const TSaveObjects& objects, TSaveClock clock,
                             const TGameGlobals& globals)
    : FObjects(objects), FClock(std::move(clock)), FGlobals(globals) {}

TSaveSection SaveSectionObject(const TSaveObjects& objects, TQorgSaveHeader& header, int32_t id) {
    switch (id) {
    case kSaveSectionHeader:
        return {.Record = &header};
    case kSaveSectionSystem:
        return {.Record = &objects.System};
    case kSaveSectionScreen:
        return {.Record = &objects.Screen};
    case kSaveSectionPictures:
        return {.List = &objects.Pictures};
    case kSaveSectionParty:
        return {.Record = &objects.Party};
    case kSaveSectionBoat:
        return {.Record = &objects.Boat};
    case kSaveSectionShip:
        return {.Record = &objects.Ship};
    case kSaveSectionAirship:
        return {.Record = &objects.Airship};
    case kSaveSectionActors:
        return {.List = &objects.Players};
    case kSaveSectionPartyInfo:
        return {.Record = &objects.PartyInfo};
    case kSaveSectionTeleport:
        return {.List = &objects.Teleport};
    case kSaveSectionMap:
        return {.Record = &objects.Map};
    case kSaveSectionScripter:
        return {.Record = &objects.Scripter};
    case kSaveSectionCommonEvents:
        return {.List = &objects.CommonEvents};
    default:
        return {};
    }
}

void TQorgSaveData::ResetAll() {
    FHeader.Clear();
    FObjects.System.Reset();
    FObjects.Screen.Clear();
    FObjects.Pictures.Reset(); // pictures on screen stay until the next transfer erases them
    FObjects.Party.Clear();
    FObjects.Boat.Clear();
    FObjects.Ship.Clear();
    FObjects.Airship.Clear();
    // The actors first: the party reads its faces from them.
    FObjects.Players.Reset();
    FObjects.PartyInfo.Reset();
    FObjects.Teleport.Clear();
    FObjects.Teleport.Reset();
    {
        // The map's own state only: its events belong to the map that is loaded.
        FObjects.Map.SetEvents(nullptr);
        FObjects.Map.Clear();
        FObjects.Map.SetEvents(&FObjects.Events);
    }
    FObjects.Panorama.Configure({}, false, 0, 0, 0, 0, true, false, false, false, false, false,
                                false, false);
    FObjects.Panorama.Reload();
    FObjects.Scripter.Clear();
    FObjects.CommonEvents.Rebuild();
}

std::string TQorgSaveData::SlotFileName(int slot) const {
    return ::SlotFileName(FGlobals, slot);
}

bool TQorgSaveData::LoadSlot(int slot) {
    return LoadFile(::SlotFileToRead(FGlobals, slot));
}

bool TQorgSaveData::LoadFile(const std::string& path) {
    FHeaderOnly = false;
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        return false;
    }
    const std::vector<uint8_t> bytes = ReadDataFileBytes(path); // raises when unreadable
    LoadFromBytes(bytes, path);
    return true;
}

void TQorgSaveData::LoadFromBytes(std::span<const uint8_t> bytes, const std::string& errorText) {
    FHeaderOnly = false;
    ResetAll();
    TCatalogReader reader(bytes, errorText);
    std::string signature;
    try {
        signature = reader.ReadCountedString();
    } catch (const std::runtime_error&) {
        // Too short to hold a signature at all: no save file either.
        throw std::runtime_error(kMsgInvalidSignature);
    }
    if (signature != kSaveDataSignature) {
        throw std::runtime_error(kMsgInvalidSignature);
    }
    while (!reader.AtEnd()) {
        const int32_t id = reader.ReadCompressedInteger();
        const auto length = static_cast<uint32_t>(reader.ReadCompressedInteger());
        TCatalogChunkScope section(reader, length);
        LoadSection(id, reader);
    }
    FObjects.Screen.ReloadAnimation();
}

// Sections are handled in file order, which several steps rely on: the party sets up the saved
// map before the map state and the interpreters are compared against it, and the pictures apply
// the weather colours of the screen read before them.
void TQorgSaveData::LoadSection(int32_t id, TCatalogReader& reader) {
    switch (id) {
    case kSaveSectionHeader:
        FHeader.LoadFromStream(reader);
        break;
    case kSaveSectionSystem:
        FObjects.System.LoadFromStream(reader);
        FObjects.System.AfterLoadFromSave();
        break;
    case kSaveSectionScreen:
        FObjects.Screen.LoadFromStream(reader);
        break;
    case kSaveSectionPictures:
        FObjects.Pictures.LoadFromStream(reader); // each picture loads its image
        FObjects.Screen.ApplyWeatherColors();
        break;
    case kSaveSectionParty:
        FObjects.Party.LoadFromStream(reader);
        FObjects.Party.AfterSaveLoaded();
        break;
    case kSaveSectionBoat:
    case kSaveSectionShip:
    case kSaveSectionAirship: {
        TQorgShip& vehicle = id == kSaveSectionBoat   ? FObjects.Boat
                             : id == kSaveSectionShip ? FObjects.Ship
                                                      : FObjects.Airship;
        vehicle.LoadFromStream(reader); // each vehicle takes its current graphic
        if (vehicle.MapId() == FObjects.Party.MapId()) {
            vehicle.KeepOnMap();
        }
        break;
    }
    case kSaveSectionActors:
        FObjects.Players.LoadFromStream(reader);
        FObjects.Players.AddMissing(); // actors added to the database since the save
        break;
    case kSaveSectionPartyInfo:
        FObjects.PartyInfo.LoadFromStream(reader);
        FObjects.PartyInfo.LoadFaces();
        FObjects.Party.RefreshGraphic();
        break;
    case kSaveSectionTeleport:
        FObjects.Teleport.LoadFromStream(reader);
        FObjects.Teleport.Reset(); // the escape target always exists
        break;
    case kSaveSectionMap:
        LoadMap(reader);
        break;
    case kSaveSectionPanorama:
        // Nothing stored: the map state's after-load step has already rebuilt and reloaded the
        // panorama from its settings.
        break;
    case kSaveSectionScripter:
        FObjects.Scripter.LoadSaved(reader, MapCountersMatch());
        break;
    case kSaveSectionCommonEvents:
        LoadCommonEvents(reader);
        break;
    default:
        break; // not a section of this program: skipped
    }
}

void TQorgSaveData::LoadMap(TCatalogReader& reader) {
    TQorgMap& map = FObjects.Map;
    if (MapCountersMatch()) {
        map.LoadFromStream(reader); // the stored events replace those of the fresh entry
        for (int i = 0; i < FObjects.Events.Count(); ++i) {
            FObjects.Events.ItemAt(i).KeepOnMap();
        }
        return;
    }
    // The map was edited since the save: the events of the fresh entry stay, and the stored ones
    // are read past (the map's table lacks them while it is detached).
    struct TReattach {
        TQorgMap& Map;
        TQorgEvent& Events;
        ~TReattach() { Map.SetEvents(&Events); }
    } reattach{map, FObjects.Events};
    map.SetEvents(nullptr);
    map.LoadFromStream(reader);
    std::vector<TCatalogUnknownChunk> kept;
    for (const TCatalogUnknownChunk& chunk : map.UnknownChunks()) {
        if (chunk.Id != kMapEventsChunk) {
            kept.push_back(chunk);
        }
    }
    map.SetUnknownChunks(std::move(kept)); // else the next save would hold two event lists
}

void TQorgSaveData::LoadCommonEvents(TCatalogReader& reader) {
    TQorgCommonEvent& list = FObjects.CommonEvents;
    if (DataBaseCountersMatch()) {
        if (MapCountersMatch()) {
            list.LoadFromStream(reader);
        } else {
            // The items as stored, every interpreter idle: their frames may point into scripts
            // of a map that has changed since.
            list.Clear();
            const size_t count = reader.ReadCount(2);
            for (size_t n = 0; n < count; ++n) {
                list.FindOrAdd(reader.ReadCompressedInteger());
                SkipRecord(reader);
            }
        }
    }
    list.AddMissing(); // common events added to the database since the save
}

bool TQorgSaveData::MapCountersMatch() const {
    return FObjects.Party.MapSaveCount() == FObjects.MapFile.SaveCount;
}

bool TQorgSaveData::DataBaseCountersMatch() const {
    return FObjects.Party.DatabaseSaveCount() == FObjects.DataBase.System().SaveCount;
}

bool TQorgSaveData::ReadHeader(int slot) {
    return ReadHeaderFile(::SlotFileToRead(FGlobals, slot));
}

bool TQorgSaveData::ReadHeaderFile(const std::string& path) {
    FHeaderOnly = true;
    return ::ReadHeaderFile(path, FHeader);
}

void TQorgSaveData::FillHeader() {
    FHeader.Clear();
    FHeader.FTimestamp = FClock ? FClock() : 0;
    const TQorgPartyInfo& party = FObjects.PartyInfo;
    if (const TQorgPlayerItem* leader = party.Member(0)) {
        FHeader.FLeaderName = leader->GetName();
        FHeader.FLeaderLevel = leader->FLevel;
        FHeader.FLeaderHp = leader->FHp;
    }
    std::string* names[] = {&FHeader.FFaceName1, &FHeader.FFaceName2, &FHeader.FFaceName3,
                            &FHeader.FFaceName4};
    int32_t* indexes[] = {&FHeader.FFaceIndex1, &FHeader.FFaceIndex2, &FHeader.FFaceIndex3,
                          &FHeader.FFaceIndex4};
    for (int slot = 0; slot < TQorgSaveHeader::kFaceCount; ++slot) {
        if (const TQorgPlayerItem* member = party.Member(slot)) {
            const TQorgGraphic face = member->GetFace();
            *names[slot] = face.Name;
            *indexes[slot] = face.Index;
        }
    }
}

std::vector<uint8_t> TQorgSaveData::SaveToBytes() {
    FillHeader();
    TCatalogWriter writer;
    writer.WriteCountedString(kSaveDataSignature);
    // The party takes the two revision counters as it is written.
    for (int32_t id = kSaveSectionHeader; id <= kSaveSectionCommonEvents; ++id) {
        const TSaveSection section = SaveSectionObject(FObjects, FHeader, id);
        writer.WriteCompressedInteger(id);
        writer.WriteSized([&section](TCatalogWriter& w) {
            if (section.Record) {
                section.Record->SaveToStream(w);
            } else if (section.List) {
                section.List->SaveToStream(w);
            } else {
                w.WriteByte(0); // the panorama: an empty record
            }
        });
    }
    return writer.TakeBytes();
}

bool TQorgSaveData::SaveSlot(int slot) {
    return SaveFile(SlotFileName(slot));
}

bool TQorgSaveData::SaveFile(const std::string& path) {
    return ReplaceFileContents(path, SaveToBytes());
}
