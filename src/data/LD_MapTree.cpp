/*
 * Loads and saves the game's tree of maps and areas, and answers questions that depend on an
 * entry's place in it. ReadFile and WriteFile handle the signature, the entries, the tree order,
 * the active map and the start positions in one fixed sequence, so a change to one needs the same
 * change in the other. The Inherited queries climb through ParentId until an entry decides, while
 * EncounterTroops scans the whole list. The temporary map files are found by the ids of the loaded
 * entries, which ties their deletion to the moment before a new tree is read.
 */
#include "data/LD_MapTree.h"

#include "data/LD_Map.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using json = nlohmann::json;

constexpr size_t kAreaRectBytes = 16;

// Least significant byte first: 2C 01 00 00 gives 300 and FF FF FF FF gives -1. The bytes are
// joined as unsigned so that the top one can be shifted into the sign bit. The caller guarantees
// four bytes from at onwards.
int32_t Int32At(std::span<const uint8_t> bytes, size_t at) {
    const uint32_t raw =
        static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
        static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    return static_cast<int32_t>(raw);
}

// The inverse of Int32At; going through uint32_t makes the shifts of a negative value well
// defined.
void WriteInt32(TCatalogWriter& writer, int32_t value) {
    const auto raw = static_cast<uint32_t>(value);
    for (int b = 0; b < 4; ++b) {
        writer.WriteByte(static_cast<uint8_t>(raw >> (8 * b)));
    }
}

} // namespace

// ---- TQorEncountItem

void TQorEncountItem::Describe(TCatalogDescriber& d) {
    d.Integer(1, "TroopId", TroopId, 0, 1);
}

// ---- TQorAreaRectChunk

void TQorAreaRectChunk::Read(TCatalogReader& reader, size_t length) {
    if (length != kAreaRectBytes) {
        return; // a fixed block of another length is skipped
    }
    const auto bytes = reader.ReadBytes(kAreaRectBytes);
    *FRect = {Int32At(bytes, 0), Int32At(bytes, 4), Int32At(bytes, 8), Int32At(bytes, 12)};
}

void TQorAreaRectChunk::Write(TCatalogWriter& writer) const {
    WriteInt32(writer, FRect->Left);
    WriteInt32(writer, FRect->Top);
    WriteInt32(writer, FRect->Right);
    WriteInt32(writer, FRect->Bottom);
}

json TQorAreaRectChunk::ToJson() const {
    return json::array({FRect->Left, FRect->Top, FRect->Right, FRect->Bottom});
}

// The rectangle is assigned only after all four numbers pass, so rejected JSON leaves it as it
// was.
void TQorAreaRectChunk::FromJson(const json& j) {
    const auto fail = [] {
        throw std::runtime_error("JSON field \"AreaRect\": needs [left, top, right, bottom]");
    };
    if (!j.is_array() || j.size() != 4) {
        fail();
    }
    int32_t values[4];
    for (size_t k = 0; k < 4; ++k) {
        if (!j[k].is_number_integer()) {
            fail();
        }
        // Must come before the signed read: 18446744073709551615 would turn into -1 as int64_t and
        // then pass the range check below.
        if (j[k].is_number_unsigned() &&
            j[k].get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            fail();
        }
        const auto v = j[k].get<int64_t>();
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
            fail();
        }
        values[k] = static_cast<int32_t>(v);
    }
    *FRect = {values[0], values[1], values[2], values[3]};
}

// ---- TQorMapTreeItem

void TQorMapTreeItem::Describe(TCatalogDescriber& d) {
    // Done on every call, so the chunk refers to this entry's own rectangle by the time Custom
    // hands it on.
    FAreaRectChunk.Bind(AreaRect);
    d.String(1, "Name", Name, true);
    d.Integer(2, "ParentId", ParentId, 0);
    d.Integer(3, "Depth", Depth, 0);
    d.Byte(4, "EntryType", EntryType);
    d.Integer(5, "EditorScrollX", EditorScrollX, 0);
    d.Integer(6, "EditorScrollY", EditorScrollY, 0);
    d.Boolean(7, "Expanded", Expanded, false);
    d.Byte(11, "MusicType", MusicType);
    d.Record(12, "Music", Music);
    d.Byte(21, "BackdropType", BackdropType);
    d.String(22, "BackdropName", BackdropName, true);
    d.Byte(31, "TeleportAllowed", TeleportAllowed);
    d.Byte(32, "EscapeAllowed", EscapeAllowed);
    d.Byte(33, "SaveAllowed", SaveAllowed);
    d.Catalog(41, "Encounters", Encounters);
    d.Integer(44, "EncounterSteps", EncounterSteps, 25);
    d.Custom(51, "AreaRect", FAreaRectChunk);
}

// Resets the settings of an entry but not its place in the tree: name, parent, depth, type, editor
// state and area rectangle are put aside and restored around the base Clear. Code that needs a
// fully blank entry has to call TCatalogItem::Clear, as Assign does.
void TQorMapTreeItem::Clear() {
    std::string name = std::move(Name);
    const int32_t parentId = ParentId;
    const int32_t depth = Depth;
    const uint8_t entryType = EntryType;
    const int32_t scrollX = EditorScrollX;
    const int32_t scrollY = EditorScrollY;
    const bool expanded = Expanded;
    const TQorAreaRect rect = AreaRect;
    TCatalogItem::Clear();
    Name = std::move(name);
    ParentId = parentId;
    Depth = depth;
    EntryType = entryType;
    EditorScrollX = scrollX;
    EditorScrollY = scrollY;
    Expanded = expanded;
    AreaRect = rect;
}

void TQorMapTreeItem::Assign(const TCatalogBaseItem& source) {
    // Without this, the clearing below would wipe the source before it is copied.
    if (&source == this) {
        return;
    }
    // The copy goes through the bytes, where an empty name or a zero parent is left out: start
    // from every field at its default, not from what Clear keeps.
    TCatalogItem::Clear();
    TCatalogItem::Assign(source);
}

// ---- TQorMapStartPosition

void TQorMapStartPosition::Describe(TCatalogDescriber& d) {
    d.Integer(1, "PartyMapId", PartyMapId, 0);
    d.Integer(2, "PartyX", PartyX, 0);
    d.Integer(3, "PartyY", PartyY, 0);
    d.Integer(11, "BoatMapId", BoatMapId, 0);
    d.Integer(12, "BoatX", BoatX, 0);
    d.Integer(13, "BoatY", BoatY, 0);
    d.Integer(21, "ShipMapId", ShipMapId, 0);
    d.Integer(22, "ShipX", ShipX, 0);
    d.Integer(23, "ShipY", ShipY, 0);
    d.Integer(31, "AirshipMapId", AirshipMapId, 0);
    d.Integer(32, "AirshipX", AirshipX, 0);
    d.Integer(33, "AirshipY", AirshipY, 0);
}

// who is 0 for the party, 1 boat, 2 ship, 3 airship. StartX and StartY use the same numbering, so
// the same who in all three describes one position.
int32_t TQorMapStartPosition::StartMapId(int who) const {
    switch (who) {
    case 0:
        return PartyMapId;
    case 1:
        return BoatMapId;
    case 2:
        return ShipMapId;
    case 3:
        return AirshipMapId;
    default:
        return 0;
    }
}

int32_t TQorMapStartPosition::StartX(int who) const {
    switch (who) {
    case 0:
        return PartyX;
    case 1:
        return BoatX;
    case 2:
        return ShipX;
    case 3:
        return AirshipX;
    default:
        return 0;
    }
}

int32_t TQorMapStartPosition::StartY(int who) const {
    switch (who) {
    case 0:
        return PartyY;
    case 1:
        return BoatY;
    case 2:
        return ShipY;
    case 3:
        return AirshipY;
    default:
        return 0;
    }
}

// ---- TQorMapTree

TQorMapTree::~TQorMapTree() {
    // Empty when TempFolder was never called, so there is nothing to remove.
    if (!FTempFolder.empty()) {
        // With an error code, a folder that cannot be removed does not throw a filesystem error
        // out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(FTempFolder, ec);
    }
}

void TQorMapTree::Load(const std::string& gameFolder) {
    LoadFromFile(gameFolder + kMapTreeFileName);
}

void TQorMapTree::LoadFromFile(const std::string& fileName) {
    // Has to precede ReadFile, because the file names come from the ids of the entries being
    // replaced. The temporary files are therefore gone even when the load then fails.
    DeleteTempMapFiles();
    const std::vector<uint8_t> bytes = ReadDataFileBytes(fileName);
    TCatalogReader reader(bytes, fileName);
    ReadFile(reader);
}

void TQorMapTree::SaveToFile(const std::string& fileName) {
    // The tree is built in memory first, so an error while it is being serialised leaves the file
    // on disk untouched.
    TCatalogWriter writer;
    WriteFile(writer);
    WriteDataFileBytes(fileName, writer.Bytes());
}

void TQorMapTree::ReadFile(TCatalogReader& reader) {
    try {
        if (reader.ReadCountedString() != kMapTreeSignature) {
            throw std::runtime_error(kMsgInvalidSignature);
        }
        LoadFromStream(reader);
        TreeOrder.clear();
        const size_t count = reader.ReadCount(1); // each id takes at least one byte
        TreeOrder.reserve(count);
        for (size_t n = 0; n < count; ++n) {
            const int32_t id = reader.ReadCompressedInteger();
            ItemById(id);
            TreeOrder.push_back(id);
        }
        ActiveMapId = reader.ReadCompressedInteger();
        // Fields that the stream leaves out then stand at their defaults instead of keeping the
        // previous tree's values.
        StartPosition.Clear();
        StartPosition.LoadFromStream(reader);
    } catch (...) {
        // An error in any section, even the last, empties the whole tree before it is passed on.
        // Callers never see a mix of old and new data, but the previously loaded tree is lost as
        // well.
        Clear();
        TreeOrder.clear();
        ActiveMapId = 0;
        StartPosition.Clear();
        throw;
    }
}

void TQorMapTree::WriteFile(TCatalogWriter& writer) const {
    writer.WriteCountedString(kMapTreeSignature);
    SaveToStream(writer);
    writer.WriteCompressedInteger(static_cast<int32_t>(TreeOrder.size()));
    for (const int32_t id : TreeOrder) {
        writer.WriteCompressedInteger(id);
    }
    writer.WriteCompressedInteger(ActiveMapId);
    StartPosition.SaveToStream(writer);
}

// Returns a pointer into the tree, or null when the music is to be left alone. An inheriting entry
// hands over to its parent within the same step, so entry 0 is consulted although the loop stops
// at 0. Example: map 7 inherits from 3, which inherits from 0, which plays a track. Step 0 looks
// at 7 and 3 and continues; step 1 looks at 3 and 0 and returns the music of 0.
const TQorMusic* TQorMapTree::InheritedMusic(int32_t mapId) const {
    int32_t f = mapId;
    // A parent chain that loops would never reach the top: no more steps than entries.
    for (int steps = 0; f > 0 && steps <= Count(); ++steps) {
        const TQorMapTreeItem* entry = &ItemById(f);
        if (entry->MusicType == TQorMapTreeItem::kMusicInherit) {
            f = entry->ParentId; // may be 0: the top entry decides too
            entry = &ItemById(f);
        }
        switch (entry->MusicType) {
        case TQorMapTreeItem::kMusicInherit:
            continue;
        case TQorMapTreeItem::kMusicPlay:
            return &entry->Music;
        default: // 1, and values the editor does not make: leave the music alone
            return nullptr;
        }
    }
    return nullptr;
}

// The nearest entry that does not inherit decides, and any value of it other than
// kPermissionAllowed counts as false. Unlike InheritedMusic, entry 0 is not asked: a chain that
// reaches it undecided gives nullopt, which callers must tell apart from false.
std::optional<bool> TQorMapTree::InheritedPermission(int32_t mapId, TMapPermission which) const {
    int32_t f = mapId;
    // The step limit ends a looping parent chain, which then also gives nullopt.
    for (int steps = 0; f > 0 && steps <= Count(); ++steps) {
        const TQorMapTreeItem& entry = ItemById(f);
        uint8_t value = entry.TeleportAllowed;
        if (which == TMapPermission::Escape) {
            value = entry.EscapeAllowed;
        } else if (which == TMapPermission::Save) {
            value = entry.SaveAllowed;
        }
        if (value != TQorMapTreeItem::kPermissionInherit) {
            return value == TQorMapTreeItem::kPermissionAllowed;
        }
        f = entry.ParentId;
    }
    return std::nullopt;
}

// Nullopt means that no entry on the way up decided; an empty string means that one did, but
// without naming a backdrop of its own.
std::optional<std::string> TQorMapTree::InheritedBackdrop(int32_t mapId) const {
    int32_t f = mapId;
    for (int steps = 0; f > 0 && steps <= Count(); ++steps) {
        const TQorMapTreeItem& entry = ItemById(f);
        if (entry.BackdropType != TQorMapTreeItem::kBackdropInherit) {
            return entry.BackdropType == TQorMapTreeItem::kBackdropOwn ? entry.BackdropName
                                                                       : std::string();
        }
        f = entry.ParentId;
    }
    return std::nullopt;
}

// Joins the encounters of the map itself with those of each area directly under it that contains
// (x, y). Troops come in entry order and repeats stay: a map listing 4, followed by a matching
// area listing 4 and 9, gives 4, 4, 9.
std::vector<int32_t> TQorMapTree::EncounterTroops(int32_t mapId, int x, int y) const {
    std::vector<int32_t> troops;
    for (int index = 0; index < Count(); ++index) {
        const TQorMapTreeItem& entry = *ItemAt(index);
        const bool here = entry.Id() == mapId;
        const bool area =
            entry.IsArea() && entry.ParentId == mapId && entry.AreaRect.Contains(x, y);
        if (!here && !area) {
            continue;
        }
        for (int k = 0; k < entry.Encounters.Count(); ++k) {
            troops.push_back(entry.Encounters.ItemAt(k)->TroopId);
        }
    }
    return troops;
}

// An area leads to the entry it lies in: area 12 with ParentId 3 gives 3, and map 3 gives 3
// itself.
int32_t TQorMapTree::TeleportMapId(int32_t entryId) const {
    const TQorMapTreeItem& entry = ItemById(entryId);
    return entry.IsArea() ? entry.ParentId : entryId;
}

const std::string& TQorMapTree::TempFolder() {
    if (FTempFolder.empty()) {
        // mkdtemp replaces the six X characters in place, so it needs this writable string, which
        // afterwards holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "ORV_TEMP-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("Cannot create a temporary folder in \"" +
                                     std::filesystem::temp_directory_path().string() + "\"");
        }
        // Set only after success, so a failed attempt is repeated on the next call. The closing
        // slash lets file names be appended directly.
        FTempFolder = pattern + "/";
    }
    return FTempFolder;
}

// Removes only the map files of the entries now in the tree. The folder itself stays for reuse
// until the destructor removes it.
void TQorMapTree::DeleteTempMapFiles() const {
    if (FTempFolder.empty()) {
        return;
    }
    for (int index = 0; index < Count(); ++index) {
        std::error_code ec; // a file that is not there is nothing to delete
        std::filesystem::remove(FTempFolder + TQorMap::MapFileName(ItemAt(index)->Id()), ec);
    }
}
