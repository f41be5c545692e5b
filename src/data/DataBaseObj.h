#pragma once

#include "data/Catalog.h"
#include "data/LD_Animation.h"
#include "data/LD_Attrib.h"
#include "data/LD_Battle.h"
#include "data/LD_BattleMyCharacter.h"
#include "data/LD_ChipSet.h"
#include "data/LD_CmnEvent.h"
#include "data/LD_Ground.h"
#include "data/LD_Item.h"
#include "data/LD_Job.h"
#include "data/LD_MonGroup.h"
#include "data/LD_Monster.h"
#include "data/LD_Player.h"
#include "data/LD_Skill.h"
#include "data/LD_Status.h"
#include "data/LD_Switch.h"
#include "data/LD_System.h"
#include "data/LD_Variable.h"
#include "data/LD_Vocabulary.h"

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kDataBaseSignature[] = "QorDataBase";
inline constexpr char kDataBaseFileName[] = "ORV_RT.ldb";

// A top-level chunk of the database file as it stood in the file, kept by a keepRaw load when
// rewriting the tables would not give the same file back. Raw empty: the chunk is written from
// its table (or, for an unknown id, from the next unknown chunk of that id). Raw set: these
// bytes (id, length and payload) are written as they are.
struct TDataBaseChunk {
    int32_t Id = 0;
    std::vector<uint8_t> Raw;
};

// Every table of a game that does not belong to one map. Created once at start-up; the newest
// database made is the one that DataBase() and the table functions below answer, until it is
// destroyed.
class TQorDataBase {
public:
    static constexpr int kTableCount = 18;

    TQorDataBase();
    ~TQorDataBase();
    TQorDataBase(const TQorDataBase&) = delete;
    TQorDataBase& operator=(const TQorDataBase&) = delete;

    // ORV_RT.ldb of the game folder (ends with '/').
    void Load(const std::string& gameFolder);
    // Resets first unless the file has the size and modification time of the last file loaded;
    // then reads the whole file and loads it. keepRaw: keep what a byte-exact rewrite needs.
    void LoadFromFile(const std::string& fileName, bool keepRaw = false);
    // The file layout on bytes in memory; errorText names them in errors. No reset first:
    // tables whose chunks are missing keep what they had.
    void LoadFromBytes(std::span<const uint8_t> bytes, const std::string& errorText,
                       bool keepRaw = false);
    void LoadFromStream(TCatalogReader& reader);
    // Every list gets one default item, the records their defaults; unknown and kept chunks
    // are dropped and the remembered file forgotten.
    void Reset();

    // The file as it is now: a rebuild, so SaveCount of the system is written unchanged.
    std::vector<uint8_t> SaveToBytes();
    void SaveToStream(TCatalogWriter& writer);
    void SaveToFile(const std::string& fileName);

    // The JSON form: one key per table, plus "__unknown" (unknown top-level chunks in file
    // order), "__layout" (the chunk order, when the file is not as the writer would make it)
    // and "__signature" (the signature's bytes, when not written the usual way).
    nlohmann::json ToJson();
    void FromJson(const nlohmann::json& json);

    TQorPlayer& Players() { return FPlayers; }
    TQorSkill& Skills() { return FSkills; }
    TQorItem& Items() { return FItems; }
    TQorMonster& Monsters() { return FMonsters; }
    TQorMonGroup& MonGroups() { return FMonGroups; }
    TQorGround& Grounds() { return FGrounds; }
    TQorAttrib& Attribs() { return FAttribs; }
    TQorStatus& Statuses() { return FStatuses; }
    TQorAnimation& Animations() { return FAnimations; }
    TQorChipSet& ChipSets() { return FChipSets; }
    TQorVocabulary& Vocabulary() { return FVocabulary; }
    TQorSystem& System() { return FSystem; }
    TQorSwitch& Switches() { return FSwitches; }
    TQorVariable& Variables() { return FVariables; }
    TQorCommonEvent& CommonEvents() { return FCommonEvents; }
    TQorBattle& Battle() { return FBattle; }
    TQorJob& Jobs() { return FJobs; }
    TQorAnimation2& Animations2() { return FAnimations2; }

    // Top-level chunks of ids that hold no table, in file order.
    std::span<const TCatalogUnknownChunk> UnknownChunks() const { return FUnknown; }
    void SetUnknownChunks(std::vector<TCatalogUnknownChunk> chunks) {
        FUnknown = std::move(chunks);
    }
    // The chunk order kept by a keepRaw load of an unusual file; none when the writer's own
    // order gives the file back.
    bool HasLayout() const { return FLayoutKept; }
    std::span<const TDataBaseChunk> Layout() const { return FLayout; }

    int64_t RememberedSize() const { return FFileSize; }
    int64_t RememberedTime() const { return FFileTime; }

private:
    struct TTable {
        int Id;
        const char* Name; // the JSON key
        TCatalog* List;
        TCatalogBaseItem* Record;
    };

    const TTable* FindTable(int32_t id) const;
    void LoadTable(const TTable& table, TCatalogReader& reader);
    void WriteTableChunk(const TTable& table, TCatalogWriter& writer);
    struct TSpan {
        int32_t Id;
        size_t Begin;
        size_t End;
    };
    void KeepLayout(std::span<const uint8_t> data, size_t start, size_t signatureEnd,
                    const std::vector<TSpan>& spans);

    TQorPlayer FPlayers;
    TQorSkill FSkills;
    TQorItem FItems;
    TQorMonster FMonsters;
    TQorMonGroup FMonGroups;
    TQorGround FGrounds;
    TQorAttrib FAttribs;
    TQorStatus FStatuses;
    TQorAnimation FAnimations;
    TQorChipSet FChipSets;
    TQorVocabulary FVocabulary;
    TQorSystem FSystem;
    TQorSwitch FSwitches;
    TQorVariable FVariables;
    TQorCommonEvent FCommonEvents;
    TQorBattle FBattle;
    TQorJob FJobs;
    TQorAnimation2 FAnimations2;
    std::array<TTable, kTableCount> FTables;

    std::vector<TCatalogUnknownChunk> FUnknown;
    std::vector<TDataBaseChunk> FLayout;
    bool FLayoutKept = false; // FLayout is the chunk order (else: the writer's own order)
    std::vector<uint8_t> FRawSignature;
    int64_t FFileSize = 0;
    int64_t FFileTime = 0;
};

// The current database; an assertion error when none exists.
TQorDataBase& DataBase();
bool HasDataBase();

// One reference per table, all of the current database.
inline TQorPlayer& QorPlayer() {
    return DataBase().Players();
}
inline TQorSkill& QorSkill() {
    return DataBase().Skills();
}
inline TQorItem& QorItem() {
    return DataBase().Items();
}
inline TQorMonster& QorMonster() {
    return DataBase().Monsters();
}
inline TQorMonGroup& QorMonGroup() {
    return DataBase().MonGroups();
}
inline TQorGround& QorGround() {
    return DataBase().Grounds();
}
inline TQorAttrib& QorAttrib() {
    return DataBase().Attribs();
}
inline TQorStatus& QorStatus() {
    return DataBase().Statuses();
}
inline TQorAnimation& QorAnimation() {
    return DataBase().Animations();
}
inline TQorChipSet& QorChipSet() {
    return DataBase().ChipSets();
}
inline TQorVocabulary& QorVocabulary() {
    return DataBase().Vocabulary();
}
inline TQorSystem& QorSystem() {
    return DataBase().System();
}
inline TQorSwitch& QorSwitch() {
    return DataBase().Switches();
}
inline TQorVariable& QorVariable() {
    return DataBase().Variables();
}
inline TQorCommonEvent& QorCommonEvent() {
    return DataBase().CommonEvents();
}
inline TQorBattle& QorBattle() {
    return DataBase().Battle();
}
inline TQorJob& QorJob() {
    return DataBase().Jobs();
}
inline TQorAnimation2& QorAnimation2() {
    return DataBase().Animations2();
}
