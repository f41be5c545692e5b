/*
 * Holds the game database in memory and moves it between its binary file, plain bytes and a JSON
 * form. The binary form is a signature followed by chunks of id, length and payload; one table of
 * ids, names and member pointers steers loading, saving and both JSON directions. Chunks whose id
 * has no table are kept aside and written back. A load that keeps raw data also compares the
 * writer's output with the stored bytes, and where they differ records a layout that later saves
 * and the JSON form follow. The newest instance registers itself as the current one for
 * DataBase().
 */
#include "data/DataBaseObj.h"

#include "data/CatalogJson.h"
#include "data/LD_Map.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

using json = nlohmann::json;

namespace {

// Not owned. The constructor sets it and the destructor clears it, so it never outlives the object
// it points to.
TQorDataBase* gCurrent = nullptr;

// These keys share one JSON object with the table names. FromJson tests them before it looks for a
// table, so a table given one of these names could never be read back.
constexpr char kKeyKind[] = "kind";
constexpr char kKindDataBase[] = "database";
constexpr char kKeyUnknown[] = "__unknown";
constexpr char kKeyLayout[] = "__layout";
constexpr char kKeySignature[] = "__signature";

// Ids are ordered as unsigned numbers, so -1 counts as 4294967295 and sorts after table 32 instead
// of before table 11.
bool UnsignedBefore(int32_t a, int32_t b) {
    return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}

void WriteUnknown(const TCatalogUnknownChunk& chunk, TCatalogWriter& writer) {
    writer.WriteCompressedInteger(chunk.Id);
    writer.WriteCompressedInteger(static_cast<int32_t>(chunk.Payload.size()));
    writer.WriteBytes(chunk.Payload);
}

// Sets are cut on writing to the states and attributes that the database holds.
TQorSetLimits LimitsOf(const TQorStatus& states, const TQorAttrib& attribs) {
    TQorSetLimits limits;
    limits.States = states.Count();
    limits.Attribs = attribs.Count();
    return limits;
}

[[noreturn]] void JsonFail(const std::string& what) {
    throw std::runtime_error("JSON database: " + what);
}

// Checks that bytes given for a kept chunk are one whole chunk, and returns its id. At the top
// level 0 is an id like any other: the file has no end marker.
int32_t WholeChunkId(std::span<const uint8_t> bytes) {
    TCatalogReader reader(bytes, std::string(kKeyLayout));
    const int32_t id = reader.ReadCompressedInteger();
    // As an unsigned number a negative length becomes huge and fails the comparison below. A
    // length of 3 with only 2 bytes left, or with 4, fails too: the hex must hold one chunk
    // exactly.
    const auto length = static_cast<uint32_t>(reader.ReadCompressedInteger());
    if (length != reader.Remaining()) {
        JsonFail("a kept chunk in \"__layout\" is not one whole chunk");
    }
    return id;
}

} // namespace

// Throws instead of returning null, so code that may run without a database has to ask HasDataBase
// first.
TQorDataBase& DataBase() {
    if (!gCurrent) {
        throw std::logic_error("DataBaseObj: no database");
    }
    return *gCurrent;
}

bool HasDataBase() {
    return gCurrent != nullptr;
}

// Each entry sets either a list or a record, and the other pointer is null; the load, save and
// JSON code branches on that. Ids must stay in ascending order, because SaveToStream merges
// unknown chunks between them. The pointers lead to members of this very object.
TQorDataBase::TQorDataBase()
    : FTables{{
          {11, "actors", &FPlayers, nullptr},
          {12, "skills", &FSkills, nullptr},
          {13, "items", &FItems, nullptr},
          {14, "monsters", &FMonsters, nullptr},
          {15, "troops", &FMonGroups, nullptr},
          {16, "terrain", &FGrounds, nullptr},
          {17, "attributes", &FAttribs, nullptr},
          {18, "states", &FStatuses, nullptr},
          {19, "animations", &FAnimations, nullptr},
          {20, "chipsets", &FChipSets, nullptr},
          {21, "vocabulary", nullptr, &FVocabulary},
          {22, "system", nullptr, &FSystem},
          {23, "switches", &FSwitches, nullptr},
          {24, "variables", &FVariables, nullptr},
          {25, "commonEvents", &FCommonEvents, nullptr},
          {29, "battle", nullptr, &FBattle},
          {30, "classes", &FJobs, nullptr},
          {32, "battlerAnimations", &FAnimations2, nullptr},
      }} {
    gCurrent = this;
    Reset();
}

TQorDataBase::~TQorDataBase() {
    // A database built later may have taken over as current; destroying the older one must not
    // unregister it.
    if (gCurrent == this) {
        gCurrent = nullptr;
    }
}

// A null result is a normal answer: it marks the id as unknown, which sends its chunk to FUnknown
// on loading.
const TQorDataBase::TTable* TQorDataBase::FindTable(int32_t id) const {
    const auto it = std::ranges::find(FTables, id, &TTable::Id);
    return it != FTables.end() ? &*it : nullptr;
}

// Also forgets which file was loaded and everything kept for a byte-exact rewrite, so that no
// layout or signature of one file is applied to the contents of another.
void TQorDataBase::Reset() {
    for (const TTable& table : FTables) {
        if (table.List) {
            table.List->Fill(1);
        } else {
            table.Record->Clear();
        }
    }
    FUnknown.clear();
    FLayout.clear();
    FLayoutKept = false;
    FRawSignature.clear();
    FFileSize = 0;
    FFileTime = 0;
}

// Folder and file name are joined as they are; no separator is put between them.
void TQorDataBase::Load(const std::string& gameFolder) {
    LoadFromFile(gameFolder + kDataBaseFileName);
}

void TQorDataBase::LoadFromFile(const std::string& fileName, bool keepRaw) {
    namespace fs = std::filesystem;
    // With an error_code these calls report failure without throwing, so a missing file gives the
    // message below and leaves the loaded tables untouched.
    std::error_code error;
    const uintmax_t size = fs::file_size(fileName, error);
    if (error) {
        throw std::runtime_error("Cannot open file \"" + fileName + "\"");
    }
    const fs::file_time_type modified = fs::last_write_time(fileName, error);
    if (error) {
        throw std::runtime_error("Cannot open file \"" + fileName + "\"");
    }
    const auto fileSize = static_cast<int64_t>(size);
    const auto fileTime = static_cast<int64_t>(modified.time_since_epoch().count());
    // The file is read again in any case; a changed size or time only decides whether the tables
    // are emptied first. Without that, a table whose chunk the new file lacks would keep its old
    // contents, since loading touches only the tables it finds.
    if (fileSize != FFileSize || fileTime != FFileTime) {
        // Must come before the two assignments, because Reset sets both fields to zero.
        Reset();
        FFileSize = fileSize;
        FFileTime = fileTime;
    }
    try {
        const std::vector<uint8_t> bytes = ReadDataFileBytes(fileName);
        LoadFromBytes(bytes, fileName, keepRaw);
    } catch (...) {
        // A failed load leaves tables half filled: the next load of any file starts afresh.
        FFileSize = 0;
        FFileTime = 0;
        throw;
    }
}

// Does not call Reset: tables that have no chunk in these bytes keep what they held before.
void TQorDataBase::LoadFromBytes(std::span<const uint8_t> bytes, const std::string& errorText,
                                 bool keepRaw) {
    TCatalogReader reader(bytes, errorText, keepRaw);
    LoadFromStream(reader);
}

void TQorDataBase::LoadTable(const TTable& table, TCatalogReader& reader) {
    if (table.List) {
        table.List->LoadFromStream(reader);
    } else {
        table.Record->LoadFromStream(reader);
    }
}

void TQorDataBase::LoadFromStream(TCatalogReader& reader) {
    const size_t start = reader.Position();
    // Checked before anything is cleared, so data with a wrong signature leaves the database as it
    // was.
    if (reader.ReadCountedString() != kDataBaseSignature) {
        throw std::runtime_error(reader.ErrorText() + ": " + kMsgInvalidSignature);
    }
    const size_t signatureEnd = reader.Position();
    FUnknown.clear();
    FLayout.clear();
    FLayoutKept = false;
    FRawSignature.clear();

    // A byte-exact rewrite must cut sets as the writer will, to the state and attribute counts
    // of the whole file; those tables may come after the records that use them.
    std::optional<TQorSetLimitsScope> limits;
    if (reader.KeepRaw()) {
        // Scratch tables serve only for their counts; the members are filled later by the main
        // loop. Of all the chunks only 17 (attributes) and 18 (states) are read here, and the
        // chunk scope is relied on to pass over the others.
        TQorStatus states;
        TQorAttrib attribs;
        TCatalogReader scan(reader.Data(), reader.ErrorText());
        scan.Seek(signatureEnd);
        try {
            while (!scan.AtEnd()) {
                const int32_t id = scan.ReadCompressedInteger();
                const auto length = static_cast<uint32_t>(scan.ReadCompressedInteger());
                TCatalogChunkScope chunk(scan, length);
                if (id == 17) {
                    attribs.LoadFromStream(scan);
                } else if (id == 18) {
                    states.LoadFromStream(scan);
                }
            }
        } catch (const std::runtime_error&) {
            // Damaged data: the load below reports it where it is.
        }
        // The optional is declared outside this block so that the limits stay in force until the
        // method returns, through the loading loop and the comparisons in KeepLayout.
        limits.emplace(LimitsOf(states, attribs));
    }

    std::vector<TSpan> spans;
    while (!reader.AtEnd()) {
        // Taken before the id is read, so that the span covers the whole chunk with its id and
        // length, not just the payload.
        const size_t chunkStart = reader.Position();
        const int32_t id = reader.ReadCompressedInteger();
        const auto length = static_cast<uint32_t>(reader.ReadCompressedInteger());
        {
            // The inner block ends this scope before the end position is noted below, so the span
            // is meant to reach the end of the chunk even if a table stops reading early.
            TCatalogChunkScope chunk(reader, length);
            if (const TTable* table = FindTable(id)) {
                LoadTable(*table, reader);
            } else {
                const auto payload = reader.ReadBytes(length);
                // Chunks are added in stored order, repeated ids included. KeepLayout pairs them
                // with the spans by that order alone.
                FUnknown.push_back({id, std::vector<uint8_t>(payload.begin(), payload.end())});
            }
        }
        if (reader.KeepRaw()) {
            spans.push_back({id, chunkStart, reader.Position()});
        }
    }
    if (reader.KeepRaw()) {
        KeepLayout(reader.Data(), start, signatureEnd, spans);
    }
}

void TQorDataBase::KeepLayout(std::span<const uint8_t> data, size_t start, size_t signatureEnd,
                              const std::vector<TSpan>& spans) {
    const auto file = data.subspan(start);
    TCatalogWriter signature;
    signature.WriteCountedString(kDataBaseSignature);
    const auto storedSignature = data.subspan(start, signatureEnd - start);
    // The text has already matched; this compares its stored encoding with the one the writer
    // gives, and keeps the stored bytes only if they differ.
    if (!std::ranges::equal(signature.Bytes(), storedSignature)) {
        FRawSignature.assign(storedSignature.begin(), storedSignature.end());
    }
    std::vector<TDataBaseChunk> layout;
    layout.reserve(spans.size());
    // Steps through FUnknown in parallel with the spans that have no table, so it must advance
    // once for each of them.
    size_t unknown = 0;
    for (size_t k = 0; k < spans.size(); ++k) {
        const TSpan& span = spans[k];
        const auto stored =
            file.subspan(span.Begin - spans.front().Begin + signatureEnd, span.End - span.Begin);
        // Empty Raw means that the chunk is written afresh from memory on saving; non-empty Raw is
        // the whole stored chunk.
        TDataBaseChunk entry{span.Id, {}};
        TCatalogWriter canonical;
        if (const TTable* table = FindTable(span.Id)) {
            // Only the last chunk of a table stays loaded; earlier ones are kept as they were.
            const bool last =
                std::none_of(spans.begin() + static_cast<ptrdiff_t>(k) + 1, spans.end(),
                             [&](const TSpan& s) { return s.Id == span.Id; });
            if (last) {
                WriteTableChunk(*table, canonical);
            }
        } else {
            WriteUnknown(FUnknown[unknown++], canonical);
        }
        // For an earlier duplicate of a table the canonical form is still empty and cannot equal
        // the stored chunk, so its bytes are kept. With two chunks of id 13, the first is kept raw
        // and the second only if the writer would change it.
        if (!std::ranges::equal(canonical.Bytes(), stored)) {
            entry.Raw.assign(stored.begin(), stored.end());
        }
        layout.push_back(std::move(entry));
    }
    // The usual file needs nothing kept: the writer gives it back as it is.
    if (FRawSignature.empty()) {
        // FLayoutKept is still false here, so SaveToStream writes its standard order with every
        // table. A file without chunk 32 fails this comparison, since the writer would add one;
        // its layout is then kept and leaves 32 out.
        TCatalogWriter usual;
        SaveToStream(usual);
        if (std::ranges::equal(usual.Bytes(), file)) {
            return;
        }
    }
    FLayout = std::move(layout);
    // A flag of its own is needed because a kept layout can be empty: data with a signature and no
    // chunks must be written back without any tables.
    FLayoutKept = true;
}

void TQorDataBase::WriteTableChunk(const TTable& table, TCatalogWriter& writer) {
    writer.WriteCompressedInteger(table.Id);
    writer.WriteSized([&](TCatalogWriter& w) {
        if (table.List) {
            table.List->SaveToStream(w);
        } else {
            table.Record->SaveToStream(w); // the base's: a rebuild counts no revision
        }
    });
}

void TQorDataBase::SaveToStream(TCatalogWriter& writer) {
    // Stays in force for the whole save, so that records written before the state and attribute
    // tables are cut to the same counts as those after them.
    TQorSetLimitsScope limits(LimitsOf(FStatuses, FAttribs));
    if (FRawSignature.empty()) {
        writer.WriteCountedString(kDataBaseSignature);
    } else {
        writer.WriteBytes(FRawSignature);
    }
    if (!FLayoutKept) {
        // Tables and unknown chunks by ascending id, each unknown id in its stored order.
        std::vector<const TCatalogUnknownChunk*> unknown;
        for (const auto& chunk : FUnknown) {
            unknown.push_back(&chunk);
        }
        // The sort has to be stable: chunks with the same id must not change places.
        std::ranges::stable_sort(unknown, UnsignedBefore, &TCatalogUnknownChunk::Id);
        size_t u = 0;
        for (const TTable& table : FTables) {
            // Merges two ascending sequences. Unknown ids 26, 31 and 40 come out before table 29,
            // before table 32 and after the last table. An unknown id never equals a table id, as
            // both the load and FromJson see to that.
            while (u < unknown.size() && UnsignedBefore(unknown[u]->Id, table.Id)) {
                WriteUnknown(*unknown[u++], writer);
            }
            WriteTableChunk(table, writer);
        }
        while (u < unknown.size()) {
            WriteUnknown(*unknown[u++], writer);
        }
        return;
    }
    std::vector<bool> used(FUnknown.size(), false);
    // Hands out each unknown chunk once, in stored order, so a layout that names id 40 twice gets
    // the first such chunk and then the second.
    auto nextUnknown = [&](int32_t id) -> const TCatalogUnknownChunk* {
        for (size_t k = 0; k < FUnknown.size(); ++k) {
            if (!used[k] && FUnknown[k].Id == id) {
                used[k] = true;
                return &FUnknown[k];
            }
        }
        return nullptr;
    };
    for (const TDataBaseChunk& entry : FLayout) {
        const TTable* table = FindTable(entry.Id);
        if (!entry.Raw.empty()) {
            if (!table) {
                // Marks the matching chunk as used; otherwise the loop at the end would write it a
                // second time.
                nextUnknown(entry.Id); // the kept bytes stand for it
            }
            // Kept bytes already contain the id and length, so they go out without a new header,
            // and for a table they are written in place of its contents in memory.
            writer.WriteBytes(entry.Raw);
        } else if (table) {
            WriteTableChunk(*table, writer);
        } else if (const TCatalogUnknownChunk* chunk = nextUnknown(entry.Id)) {
            // A layout id that has neither a table nor an unused unknown chunk writes nothing.
            WriteUnknown(*chunk, writer);
        }
    }
    // Unknown chunks that the layout does not name are not lost.
    for (size_t k = 0; k < FUnknown.size(); ++k) {
        if (!used[k]) {
            WriteUnknown(FUnknown[k], writer);
        }
    }
}

std::vector<uint8_t> TQorDataBase::SaveToBytes() {
    TCatalogWriter writer;
    SaveToStream(writer);
    return writer.TakeBytes();
}

void TQorDataBase::SaveToFile(const std::string& fileName) {
    // The bytes are built completely before the file is written, so an exception while saving the
    // tables leaves an existing file alone.
    WriteDataFileBytes(fileName, SaveToBytes());
}

json TQorDataBase::ToJson() {
    // The same limits as in SaveToStream, because the JSON form of a record depends on what the
    // writer would give back for it.
    TQorSetLimitsScope limits(LimitsOf(FStatuses, FAttribs));
    json out = json::object();
    out[kKeyKind] = kKindDataBase;
    for (const TTable& table : FTables) {
        out[table.Name] = table.List ? CatalogToJson(*table.List) : RecordToJson(*table.Record);
    }
    if (!FUnknown.empty()) {
        json unknown = json::array();
        for (const auto& chunk : FUnknown) {
            // The JSON library turns a list of pairs that each start with a string into an object,
            // here {"id": ..., "hex": ...}, not into nested arrays.
            unknown.push_back({{"id", chunk.Id}, {"hex", BytesToHex(chunk.Payload)}});
        }
        out[kKeyUnknown] = std::move(unknown);
    }
    // Tests the flag and not the list, so an empty layout is still written as [] and survives the
    // round trip. In the array a number is a chunk to write from memory, and a string is a whole
    // chunk in hex.
    if (FLayoutKept) {
        json layout = json::array();
        for (const auto& entry : FLayout) {
            if (entry.Raw.empty()) {
                layout.push_back(entry.Id);
            } else {
                layout.push_back(BytesToHex(entry.Raw));
            }
        }
        out[kKeyLayout] = std::move(layout);
    }
    if (!FRawSignature.empty()) {
        out[kKeySignature] = BytesToHex(FRawSignature);
    }
    return out;
}

void TQorDataBase::FromJson(const json& j) {
    if (!j.is_object()) {
        JsonFail("not an object");
    }
    // Tables missing from the JSON stay as Reset leaves them. A failure further down leaves the
    // database partly filled, but with file size and time at zero.
    Reset();
    for (const auto& [key, value] : j.items()) {
        if (key == kKeyKind) {
            // Only a different kind is refused; a missing one is accepted.
            if (value != kKindDataBase) {
                JsonFail("\"kind\" is not \"database\"");
            }
            continue;
        }
        if (key == kKeyUnknown) {
            if (!value.is_array()) {
                JsonFail("\"__unknown\" is not an array");
            }
            for (const json& chunk : value) {
                // The order of the tests matters: on a const JSON object, operator[] with a
                // missing key is undefined, so contains has to come first.
                if (!chunk.is_object() || !chunk.contains("id") || !chunk.contains("hex") ||
                    !chunk["id"].is_number_integer() || !chunk["hex"].is_string()) {
                    JsonFail("an entry of \"__unknown\" needs \"id\" and \"hex\"");
                }
                // Read as 64 bits so that an id such as 3000000000 is refused instead of wrapping
                // to a negative one. An id that has a table, such as 13, is refused too, since its
                // chunk belongs to that table.
                const auto id = chunk["id"].get<int64_t>();
                if (id < std::numeric_limits<int32_t>::min() ||
                    id > std::numeric_limits<int32_t>::max() ||
                    FindTable(static_cast<int32_t>(id))) {
                    JsonFail("bad id " + std::to_string(id) + " in \"__unknown\"");
                }
                FUnknown.push_back(
                    {static_cast<int32_t>(id), HexToBytes(chunk["hex"].get<std::string>())});
            }
            continue;
        }
        if (key == kKeyLayout) {
            if (!value.is_array()) {
                JsonFail("\"__layout\" is not an array");
            }
            // Set even for an empty array, which stands for a file without chunks.
            FLayoutKept = true;
            for (const json& entry : value) {
                if (entry.is_number_integer()) {
                    const auto id = entry.get<int64_t>();
                    if (id < std::numeric_limits<int32_t>::min() ||
                        id > std::numeric_limits<int32_t>::max()) {
                        JsonFail("bad id " + std::to_string(id) + " in \"__layout\"");
                    }
                    FLayout.push_back({static_cast<int32_t>(id), {}});
                } else if (entry.is_string()) {
                    std::vector<uint8_t> raw = HexToBytes(entry.get<std::string>());
                    // The id comes from the bytes themselves and must be read before they are
                    // moved into the layout entry.
                    const int32_t id = WholeChunkId(raw);
                    FLayout.push_back({id, std::move(raw)});
                } else {
                    JsonFail("an entry of \"__layout\" is neither an id nor a hex string");
                }
            }
            continue;
        }
        if (key == kKeySignature) {
            if (!value.is_string()) {
                JsonFail("\"__signature\" is not a hex string");
            }
            std::vector<uint8_t> raw = HexToBytes(value.get<std::string>());
            TCatalogReader reader(raw, kKeySignature);
            // Other encodings of the signature are accepted, but the text must match and nothing
            // may follow it; otherwise a saved file could not be loaded again.
            if (reader.ReadCountedString() != kDataBaseSignature || !reader.AtEnd()) {
                JsonFail("\"__signature\" does not hold the signature");
            }
            FRawSignature = std::move(raw);
            continue;
        }
        const auto table = std::ranges::find(
            FTables, key, [](const TTable& t) { return std::string_view(t.Name); });
        // A misspelt name such as "item" for "items" stops the build instead of silently leaving
        // that table at its defaults.
        if (table == FTables.end()) {
            JsonFail("no such table \"" + key + "\"");
        }
        try {
            if (table->List) {
                CatalogFromJson(*table->List, value);
            } else {
                RecordFromJson(*table->Record, value);
            }
        } catch (const std::runtime_error& e) {
            // Puts the table name in front, so that an error deep inside a record reads "skills:
            // ..." and shows where to look.
            throw std::runtime_error(key + ": " + e.what());
        }
    }
}
