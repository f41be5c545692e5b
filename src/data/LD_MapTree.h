#pragma once

#include "data/Catalog.h"
#include "data/LD_System.h"

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

// One possible random encounter; the id is only the entry's position.
class TQorEncountItem : public TCatalogItem {
public:
    explicit TQorEncountItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    int32_t TroopId = 1; // 1 when absent; the writer leaves out 0
};

class TQorEncount : public TCatalogOf<TQorEncountItem> {};

// An area's rectangle in tiles; a tile is inside when Left <= x < Right and Top <= y < Bottom.
struct TQorAreaRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    bool Contains(int x, int y) const { return Left <= x && x < Right && Top <= y && y < Bottom; }
    bool operator==(const TQorAreaRect&) const = default;
};

// Chunk 51 of an entry: 16 bytes, four little-endian 32-bit integers, read only when the chunk
// has exactly that length; in JSON [left, top, right, bottom].
class TQorAreaRectChunk : public TCatalogCustomChunk {
public:
    void Bind(TQorAreaRect& rect) { FRect = &rect; }

    void Read(TCatalogReader& reader, size_t length) override;
    void Write(TCatalogWriter& writer) const override;
    bool IsDefault() const override { return false; } // a fixed block: always written
    void Clear() override { *FRect = {}; }
    nlohmann::json ToJson() const override;
    void FromJson(const nlohmann::json& json) override;

private:
    TQorAreaRect* FRect = nullptr;
};

// One entry of the map tree; the id is the map number.
class TQorMapTreeItem : public TCatalogItem {
public:
    static constexpr uint8_t kEntryArea = 2; // an area inside the parent map
    static constexpr uint8_t kMusicInherit = 0;
    static constexpr uint8_t kMusicKeep = 1;
    static constexpr uint8_t kMusicPlay = 2;
    static constexpr uint8_t kBackdropInherit = 0;
    static constexpr uint8_t kBackdropOwn = 2;
    // Permission bytes: 0 as the parent, 1 allowed, anything else forbidden.
    static constexpr uint8_t kPermissionInherit = 0;
    static constexpr uint8_t kPermissionAllowed = 1;

    explicit TQorMapTreeItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;
    // Resets only the inherited settings, the encounters and the step count; name, parent,
    // type, editor state and area keep their values (items are created fresh when a tree loads).
    void Clear() override;
    // An exact copy, including the fields that Clear keeps.
    void Assign(const TCatalogBaseItem& source) override;

    bool IsArea() const { return EntryType == kEntryArea; }

    std::string Name;
    int32_t ParentId = 0; // 0 at the top of the tree
    int32_t Depth = 0;
    uint8_t EntryType = 0;
    int32_t EditorScrollX = 0;
    int32_t EditorScrollY = 0;
    bool Expanded = false;
    uint8_t MusicType = 0;
    TQorMusic Music;
    uint8_t BackdropType = 0;
    std::string BackdropName;
    uint8_t TeleportAllowed = 0;
    uint8_t EscapeAllowed = 0;
    uint8_t SaveAllowed = 0;
    TQorEncount Encounters;
    int32_t EncounterSteps = 25;
    TQorAreaRect AreaRect;

private:
    TQorAreaRectChunk FAreaRectChunk;
};

// Where a new game begins: the party and the three vehicles.
class TQorMapStartPosition : public TCatalogBaseItem {
public:
    TQorMapStartPosition() { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    // who: 0 party, 1 boat, 2 ship, 3 airship; 0 for any other value.
    int32_t StartMapId(int who) const;
    int32_t StartX(int who) const;
    int32_t StartY(int who) const;

    int32_t PartyMapId = 0;
    int32_t PartyX = 0;
    int32_t PartyY = 0;
    int32_t BoatMapId = 0;
    int32_t BoatX = 0;
    int32_t BoatY = 0;
    int32_t ShipMapId = 0;
    int32_t ShipX = 0;
    int32_t ShipY = 0;
    int32_t AirshipMapId = 0;
    int32_t AirshipX = 0;
    int32_t AirshipY = 0;
};

inline constexpr char kMapTreeSignature[] = "QorMapTree";
inline constexpr char kMapTreeFileName[] = "ORV_RT.lmt";

enum class TMapPermission { Teleport, Escape, Save };

// The map tree file: every map with the settings it inherits, its encounters, and the start
// positions. The entry with id 0 stands for the game itself.
class TQorMapTree : public TCatalogOf<TQorMapTreeItem> {
public:
    TQorMapTree() : TCatalogOf<TQorMapTreeItem>(kMsgInvalidMap) {}
    ~TQorMapTree() override;

    // Reads ORV_RT.lmt of the game folder (ends with '/').
    void Load(const std::string& gameFolder);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // The file layout: signature, entries, order block, ActiveMapId, start position. A failed
    // read leaves the tree, the order and the start position empty.
    void ReadFile(TCatalogReader& reader);
    void WriteFile(TCatalogWriter& writer) const;

    // Inherited settings of a map, searched from its entry up through ParentId. A chain that
    // names a missing entry fails with the map message; a chain that loops ends undecided.
    // The music to play on entering, or none when the music is to be left alone.
    const TQorMusic* InheritedMusic(int32_t mapId) const;
    // Undecided (no entry of the chain says): the setting stays as it was.
    std::optional<bool> InheritedPermission(int32_t mapId, TMapPermission which) const;
    // The battle backdrop name ("" for none), or undecided.
    std::optional<std::string> InheritedBackdrop(int32_t mapId) const;
    // Troops of the entry itself and of its areas that contain the tile, in list order.
    std::vector<int32_t> EncounterTroops(int32_t mapId, int x, int y) const;
    int32_t EncounterSteps(int32_t mapId) const { return ItemById(mapId).EncounterSteps; }
    // The map the party lands on when teleporting to an entry: the parent of an area.
    int32_t TeleportMapId(int32_t entryId) const;

    // A private temporary folder of this tree (created on first use, removed with the tree).
    // Loading deletes the map files of the held entries that it holds.
    const std::string& TempFolder();

    std::vector<int32_t> TreeOrder; // ids of the file's order block, each one of an entry
    int32_t ActiveMapId = 0;        // the editor's; not used by the player
    TQorMapStartPosition StartPosition;

private:
    void DeleteTempMapFiles() const;

    std::string FTempFolder; // empty until TempFolder is called
};
