/*
 * Converts catalog records and lists to JSON and back, using the same chunk table that a record
 * gives for its bytes. Writing runs BeforeSave, walks the table and recurses into nested records
 * and lists, leaving out fields that hold the value the writer omits. Reading clears the record,
 * fills each described field from its key or from the writer's default, rejects keys that nothing
 * takes, and ends with AfterLoad. A record carrying "__raw" goes another way: its bytes are
 * loaded, and the fields beside them must agree with what was loaded. Failures are thrown as
 * std::runtime_error, and a list that fails part way is emptied first.
 */
#include "data/CatalogJson.h"

#include "base/TextCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using json = nlohmann::json;

// These keys share one object with the field names, so a Describe must not name a field
// "__unknown" or "__raw", nor "id" in a record kept in a list.
constexpr const char* kKeyId = "id";
constexpr const char* kKeyUnknown = "__unknown";
constexpr const char* kKeyRaw = "__raw";
constexpr const char* kKeyHex = "hex";

[[noreturn]] void Fail(std::string_view field, std::string_view what) {
    throw std::runtime_error("JSON field \"" + std::string(field) + "\": " + std::string(what));
}

// Both directions build the key here, so they agree for unnamed chunks too: id 7 without a name
// becomes "chunk7".
std::string FieldName(const TCatalogVarData& v) {
    return v.Name ? std::string(v.Name) : "chunk" + std::to_string(v.Id);
}

// The entries point into the record, so the table is usable only while the record lives. The third
// argument marks the JSON form: Storing() is then false, and a record that stores less than it
// holds describes all it holds.
std::vector<TCatalogVarData> TableOf(TCatalogBaseItem& record, bool reading) {
    std::vector<TCatalogVarData> table;
    TCatalogDescriber describer(table, reading, true);
    record.Describe(describer);
    return table;
}

// Both bounds are inclusive, and hi must not be negative because it is cast to unsigned below. A
// number written with a fraction, such as 1.0, is a float to the JSON library and is refused.
int64_t IntegerFrom(const json& j, const std::string& name, int64_t lo, int64_t hi) {
    if (!j.is_number_integer()) {
        Fail(name, "not an integer");
    }
    int64_t value;
    if (j.is_number_unsigned()) {
        const auto u = j.get<uint64_t>();
        // Compared while still unsigned: 2^63 or more would turn negative in an int64_t, and the
        // error would then depend on the wrapped value. 3000000000 for an int32 field stops here.
        if (u > static_cast<uint64_t>(hi)) {
            Fail(name, "out of range");
        }
        value = static_cast<int64_t>(u);
    } else {
        value = j.get<int64_t>();
    }
    if (value < lo || value > hi) {
        Fail(name, "out of range");
    }
    return value;
}

// Floats that JSON numbers cannot carry (NaN, infinities) go as their 8 bytes.
json FloatToJson(double value) {
    if (std::isfinite(value)) {
        return value;
    }
    // The bytes go in memory order, so on a little-endian machine positive infinity becomes
    // {"hex": "000000000000f07f"}. FloatFromJson copies them back the same way, which keeps the
    // exact bits of a NaN.
    uint8_t bytes[8];
    std::memcpy(bytes, &value, 8);
    return json{{kKeyHex, BytesToHex(bytes)}};
}

// Integers are accepted as well as fractions. Hex of any length but 8 bytes falls through to the
// error at the end, which never returns.
double FloatFromJson(const json& j, const std::string& name) {
    if (j.is_number()) {
        return j.get<double>();
    }
    if (j.is_object() && j.contains(kKeyHex) && j[kKeyHex].is_string()) {
        const auto bytes = HexToBytes(j[kKeyHex].get<std::string>());
        if (bytes.size() == 8) {
            double value;
            std::memcpy(&value, bytes.data(), 8);
            return value;
        }
    }
    Fail(name, "not a number");
}

// Lists, nested records and custom chunks produce their own JSON, so one call on a record descends
// through everything it holds. Pointers are cast by Kind alone; Kind and the real type of the
// field must match.
json FieldToJson(const TCatalogVarData& v) {
    switch (v.Kind) {
    case TVarKind::vdInteger:
        return *static_cast<const int32_t*>(v.Data);
    case TVarKind::vdBoolean:
        return *static_cast<const bool*>(v.Data);
    case TVarKind::vdFloat:
        return FloatToJson(*static_cast<const double*>(v.Data));
    case TVarKind::vdString:
        return TextToJson(*static_cast<const std::string*>(v.Data));
    case TVarKind::vdFixedData:
    case TVarKind::vdDynamicData: {
        // A single byte is shown as a plain number instead of a one-element array; FieldFromJson
        // makes the same distinction.
        if (v.Single) {
            return *static_cast<const uint8_t*>(v.Data);
        }
        json array = json::array();
        for (size_t i = 0; i < v.ElementCount(); ++i) {
            array.push_back(v.ElementAt(i));
        }
        return array;
    }
    case TVarKind::vdCatalog:
        return CatalogToJson(*static_cast<TCatalog*>(v.Data));
    case TVarKind::vdRecord:
        return RecordToJson(*static_cast<TCatalogBaseItem*>(v.Data));
    case TVarKind::vdCustom:
        return static_cast<const TCatalogCustomChunk*>(v.Data)->ToJson();
    case TVarKind::vdNone:
        break;
    }
    return nullptr;
}

// What the writer leaves out is left out of the text too.
bool WriterOmits(const TCatalogVarData& v) {
    switch (v.Kind) {
    case TVarKind::vdInteger:
        return *static_cast<const int32_t*>(v.Data) == v.IntDefault;
    case TVarKind::vdBoolean:
        return *static_cast<const bool*>(v.Data) == v.BoolDefault;
    case TVarKind::vdFloat:
        // A NaN equals nothing, not even a NaN default, so it is always put in the text.
        return *static_cast<const double*>(v.Data) == v.FloatDefault;
    case TVarKind::vdString:
        return v.OmitEmpty && static_cast<const std::string*>(v.Data)->empty();
    case TVarKind::vdCustom:
        return static_cast<const TCatalogCustomChunk*>(v.Data)->IsDefault();
    // Blocks, lists and nested records are given even when empty, so an empty list shows as [].
    default:
        return false;
    }
}

// A missing key takes the value the writer leaves out, so the rebuilt bytes match even where
// that differs from the field's Clear value.
void FieldToWriterDefault(TCatalogVarData& v) {
    switch (v.Kind) {
    case TVarKind::vdInteger:
        *static_cast<int32_t*>(v.Data) = v.IntDefault;
        break;
    case TVarKind::vdBoolean:
        *static_cast<bool*>(v.Data) = v.BoolDefault;
        break;
    case TVarKind::vdFloat:
        *static_cast<double*>(v.Data) = v.FloatDefault;
        break;
    case TVarKind::vdString:
        // A string without OmitEmpty is always in the text we produce, so a missing key says
        // nothing about its value and the one from Clear stays.
        if (v.OmitEmpty) {
            static_cast<std::string*>(v.Data)->clear();
        }
        break;
    case TVarKind::vdCustom:
        static_cast<TCatalogCustomChunk*>(v.Data)->Clear();
        break;
    default:
        break; // always written: keeps its Clear value
    }
}

void FieldFromJson(TCatalogVarData& v, const json& j) {
    const std::string name = FieldName(v);
    switch (v.Kind) {
    case TVarKind::vdInteger:
        *static_cast<int32_t*>(v.Data) = static_cast<int32_t>(IntegerFrom(
            j, name, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        break;
    case TVarKind::vdBoolean:
        if (!j.is_boolean()) {
            Fail(name, "not a boolean");
        }
        *static_cast<bool*>(v.Data) = j.get<bool>();
        break;
    case TVarKind::vdFloat:
        *static_cast<double*>(v.Data) = FloatFromJson(j, name);
        break;
    case TVarKind::vdString:
        *static_cast<std::string*>(v.Data) = TextFromJson(j);
        break;
    case TVarKind::vdFixedData:
    case TVarKind::vdDynamicData:
        if (v.Single) {
            *static_cast<uint8_t*>(v.Data) = static_cast<uint8_t>(IntegerFrom(j, name, 0, 255));
            break;
        }
        if (!j.is_array()) {
            Fail(name, "not an array");
        }
        // A dynamic block takes the length of the array, while a fixed block must match exactly.
        // Either way the loop below stays within the elements.
        if (v.Kind == TVarKind::vdDynamicData) {
            v.ResizeElements(j.size());
        } else if (j.size() != v.ElementCount()) {
            Fail(name, "needs " + std::to_string(v.ElementCount()) + " elements");
        }
        for (size_t i = 0; i < j.size(); ++i) {
            // SetElement needs a value that fits the element type, so the range is checked first:
            // an etInt16 block takes -32768 to 32767.
            v.SetElement(i, IntegerFrom(j[i], name, v.ElementMin(), v.ElementMax()));
        }
        break;
    case TVarKind::vdCatalog:
        CatalogFromJson(*static_cast<TCatalog*>(v.Data), j);
        break;
    case TVarKind::vdRecord:
        RecordFromJson(*static_cast<TCatalogBaseItem*>(v.Data), j);
        break;
    case TVarKind::vdCustom:
        static_cast<TCatalogCustomChunk*>(v.Data)->FromJson(j);
        break;
    case TVarKind::vdNone:
        break;
    }
}

// Chunk 30 with payload 01 02 gives {"30": "0102"}. If a second chunk 30 holds ff, the entry
// becomes {"30": ["0102", "ff"]}.
json UnknownToJson(std::span<const TCatalogUnknownChunk> chunks) {
    json out = json::object();
    for (const auto& chunk : chunks) {
        const std::string key = std::to_string(chunk.Id);
        const std::string hex = BytesToHex(chunk.Payload);
        if (!out.contains(key)) {
            out[key] = hex;
        } else {
            // A repeated id: all occurrences, in their order.
            if (out[key].is_string()) {
                out[key] = json::array({out[key]});
            }
            out[key].push_back(hex);
        }
    }
    return out;
}

std::vector<TCatalogUnknownChunk> UnknownFromJson(const json& j) {
    if (!j.is_object()) {
        Fail(kKeyUnknown, "not an object");
    }
    std::vector<TCatalogUnknownChunk> chunks;
    // The JSON library iterates keys in text order, "10" before "9". That does no harm, since
    // SetUnknownChunks keeps the chunks in id order.
    for (const auto& [key, value] : j.items()) {
        size_t used = 0;
        long long id = 0;
        try {
            id = std::stoll(key, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // The length test refuses trailing characters: "12x" converts to 12 but uses 2 of 3. Id 0
        // is refused because 00 ends a record, and the same test catches an empty key, where used
        // and size are both 0.
        if (used != key.size() || id < std::numeric_limits<int32_t>::min() ||
            id > std::numeric_limits<int32_t>::max() || id == 0) {
            Fail(kKeyUnknown, "bad chunk id \"" + key + "\"");
        }
        const auto add = [&](const json& hex) {
            if (!hex.is_string()) {
                Fail(kKeyUnknown, "payload is not a hex string");
            }
            chunks.push_back({static_cast<int32_t>(id), HexToBytes(hex.get<std::string>())});
        };
        if (value.is_array()) {
            for (const auto& hex : value) {
                add(hex);
            }
        } else {
            add(value);
        }
    }
    return chunks;
}

json RecordToJsonImpl(TCatalogBaseItem& record) {
    // Must come before the table is read, so that the encoded fields match what the record holds
    // decoded. This is why the record cannot be const. Nested records and list items do the same
    // when the recursion reaches them.
    record.BeforeSave();
    json out = json::object();
    for (const TCatalogVarData& v : TableOf(record, false)) {
        if (!WriterOmits(v)) {
            out[FieldName(v)] = FieldToJson(v);
        }
    }
    if (!record.UnknownChunks().empty()) {
        out[kKeyUnknown] = UnknownToJson(record.UnknownChunks());
    }
    if (!record.RawBytes().empty()) {
        out[kKeyRaw] = BytesToHex(record.RawBytes());
    }
    return out;
}

// The JSON form without the kept bytes, at any depth: what the fields say.
json WithoutRaw(const json& j) {
    if (j.is_object()) {
        json out = json::object();
        for (const auto& [key, value] : j.items()) {
            if (key != kKeyRaw) {
                out[key] = WithoutRaw(value);
            }
        }
        return out;
    }
    if (j.is_array()) {
        json out = json::array();
        for (const json& value : j) {
            out.push_back(WithoutRaw(value));
        }
        return out;
    }
    return j;
}

// The first key at which two JSON forms differ, as a path ("Sound.Name", "BattlerAnimations[2]").
std::string FirstDifference(const json& a, const json& b, const std::string& path) {
    if (a.is_object() && b.is_object()) {
        for (const auto& [key, value] : a.items()) {
            const std::string at = path.empty() ? key : path + "." + key;
            // Has to precede b[key] below: on a const object the library requires the key to
            // exist.
            if (!b.contains(key)) {
                return at;
            }
            if (std::string d = FirstDifference(value, b[key], at); !d.empty()) {
                return d;
            }
        }
        for (const auto& entry : b.items()) {
            if (!a.contains(entry.key())) {
                return path.empty() ? entry.key() : path + "." + entry.key();
            }
        }
        return {};
    }
    // Arrays of different length skip this branch and are reported as a whole: 3 against 4 entries
    // under "Sound" gives "Sound", not an index.
    if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (size_t k = 0; k < a.size(); ++k) {
            const std::string at = path + "[" + std::to_string(k) + "]";
            if (std::string d = FirstDifference(a[k], b[k], at); !d.empty()) {
                return d;
            }
        }
        return {};
    }
    return a == b ? std::string() : (path.empty() ? std::string("(record)") : path);
}

void RecordFieldsFromJson(TCatalogBaseItem& record, const json& j, bool allowId);

// A record kept as its bytes: they are written as they are, but only while the fields beside
// them are still the ones the bytes hold; an edited field is never overridden by them.
void RecordFromRawJson(TCatalogBaseItem& record, const json& j, bool allowId) {
    const json& raw = j[kKeyRaw];
    if (!raw.is_string()) {
        Fail(kKeyRaw, "not a hex string");
    }
    // The reader only views this buffer, so it must stay in place until loading is done; it is
    // moved into the record as the last step.
    std::vector<uint8_t> bytes = HexToBytes(raw.get<std::string>());
    // Loaded as the tool loads a file, so that the fields come out as a dump gave them.
    TCatalogReader reader(bytes, kKeyRaw, true);
    record.LoadFromStream(reader);
    if (!reader.AtEnd()) {
        Fail(kKeyRaw, "bytes after the record");
    }
    // The loaded record is turned into JSON again and compared with the text. Nested "__raw" keys
    // are dropped on both sides, so only fields and unknown chunks count.
    const json held = WithoutRaw(RecordToJsonImpl(record));
    json given = WithoutRaw(j);
    // The id belongs to the list entry and is not among the fields RecordToJsonImpl gives, so it
    // would always look like an edit.
    if (allowId) {
        given.erase(kKeyId);
    }
    // An entry with nothing beside "__raw" is accepted as it is. Otherwise the fields must match
    // completely: a removed or misspelled key counts as an edit just as a changed value does.
    if (given.size() > 0 && given != held) {
        const std::string field = FirstDifference(given, held, "");
        throw std::runtime_error("JSON field \"" + field +
                                 "\": edited, but the record is kept as its bytes (\"__raw\"), "
                                 "which would override the edit; remove \"__raw\" to build the "
                                 "record from its fields");
    }
    // Kept whatever the writer would make of the fields now: whether it gives the bytes back
    // can depend on the file around the record (sets cut to the database's tables).
    record.SetRawBytes(std::move(bytes));
}

void RecordFromJsonImpl(TCatalogBaseItem& record, const json& j, bool allowId) {
    if (!j.is_object()) {
        throw std::runtime_error("JSON record: not an object");
    }
    if (j.contains(kKeyRaw)) {
        RecordFromRawJson(record, j, allowId);
        return;
    }
    RecordFieldsFromJson(record, j, allowId);
}

void RecordFieldsFromJson(TCatalogBaseItem& record, const json& j, bool allowId) {
    // Clear comes first because blocks, lists and strings that are always written keep their Clear
    // values when their key is missing, and because it drops unknown chunks from earlier contents.
    record.Clear();
    std::vector<TCatalogVarData> table = TableOf(record, true);
    size_t used = 0;
    for (TCatalogVarData& v : table) {
        if (const auto it = j.find(FieldName(v)); it != j.end()) {
            FieldFromJson(v, *it);
            ++used;
        } else {
            FieldToWriterDefault(v);
        }
    }
    if (const auto it = j.find(kKeyUnknown); it != j.end()) {
        record.SetUnknownChunks(UnknownFromJson(*it));
        ++used;
    }
    if (allowId && j.contains(kKeyId)) {
        ++used;
    }
    // Each key taken was counted once, so equal numbers mean nothing is left over. With 5 keys and
    // 4 taken, the slower search below finds the name to report.
    if (used != j.size()) {
        // Name the first key that no field takes: most likely a typing error.
        for (const auto& entry : j.items()) {
            const std::string& key = entry.key();
            const bool known =
                key == kKeyUnknown || (allowId && key == kKeyId) ||
                std::ranges::any_of(table, [&](const auto& v) { return FieldName(v) == key; });
            if (!known) {
                Fail(key, "no such field");
            }
        }
    }
    // Runs only when all chunks are in place, since it may decode one from several. Nested records
    // given in the JSON have already run their own.
    record.AfterLoad();
}

} // namespace

std::string JsonFirstDifference(const json& a, const json& b) {
    return FirstDifference(a, b, "");
}

// Two lower-case digits per byte, high half first: 0x2f gives "2" from the shift and "f" from the
// mask.
std::string BytesToHex(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 15]);
    }
    return hex;
}

// Takes digits of either case and returns no bytes for an empty string. "2f" gives 2 * 16 + 15 =
// 47.
std::vector<uint8_t> HexToBytes(std::string_view hex) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    if (hex.size() % 2 != 0) {
        throw std::runtime_error("hex string of odd length");
    }
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = digit(hex[2 * i]);
        const int lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) {
            throw std::runtime_error("not a hex digit in \"" + std::string(hex) + "\"");
        }
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return bytes;
}

json TextToJson(std::string_view cp949) {
    std::string utf8 = Cp949ToUtf8(cp949);
    // Plain text is used only if converting it back gives the same bytes. Anything else goes as
    // hex, so a string that is not valid CP949 still survives the round trip.
    if (Utf8ToCp949(utf8) == cp949) {
        return utf8;
    }
    return json{
        {kKeyHex, BytesToHex({reinterpret_cast<const uint8_t*>(cp949.data()), cp949.size()})}};
}

std::string TextFromJson(const json& j) {
    if (j.is_string()) {
        return Utf8ToCp949(j.get<std::string>());
    }
    // The object may hold nothing but "hex". Its bytes become the string unchanged, with no code
    // page conversion.
    if (j.is_object() && j.size() == 1 && j.contains(kKeyHex) && j[kKeyHex].is_string()) {
        const auto bytes = HexToBytes(j[kKeyHex].get<std::string>());
        return std::string(bytes.begin(), bytes.end());
    }
    throw std::runtime_error("JSON text: neither a string nor {\"hex\": ...}");
}

json RecordToJson(TCatalogBaseItem& record) {
    return RecordToJsonImpl(record);
}

// No id is allowed here, so an "id" key is an error unless the record describes a field of that
// name.
void RecordFromJson(TCatalogBaseItem& record, const json& j) {
    RecordFromJsonImpl(record, j, false);
}

json ItemToJson(TCatalogItem& item) {
    json entry = json::object();
    entry[kKeyId] = item.Id();
    entry.update(RecordToJsonImpl(item));
    return entry;
}

int32_t ItemIdFromJson(const json& entry) {
    if (!entry.is_object() || !entry.contains(kKeyId)) {
        throw std::runtime_error("JSON list: an item without \"id\"");
    }
    return static_cast<int32_t>(IntegerFrom(entry[kKeyId], kKeyId,
                                            std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max()));
}

// The id in the entry is tolerated but not applied; the caller must have created the item with it,
// as CatalogFromJson does through FindOrAdd.
void ItemFromJson(TCatalogBaseItem& item, const json& entry) {
    RecordFromJsonImpl(item, entry, true);
}

json CatalogToJson(TCatalog& list) {
    json out = json::array();
    for (int index = 0; index < list.Count(); ++index) {
        out.push_back(ItemToJson(*list.ItemAt(index)));
    }
    return out;
}

// The order of the entries does not matter, since the list sorts by id. A repeated id finds the
// item already made, so the list ends up with fewer items than the array has entries. Anything but
// an array is refused before the list is touched.
void CatalogFromJson(TCatalog& list, const json& j) {
    if (!j.is_array()) {
        throw std::runtime_error("JSON list: not an array");
    }
    list.Clear();
    try {
        for (const json& entry : j) {
            ItemFromJson(list.FindOrAdd(ItemIdFromJson(entry)), entry);
        }
    } catch (...) {
        // Items read before the failure are dropped, so the caller sees an empty list and not a
        // partial one, as with a failed LoadFromStream.
        list.Clear();
        throw;
    }
}

// Same checks as IntegerFrom, but the message names the kind of value as well as the key. The
// local fail always throws, so the lines after each call run only for good input.
int32_t Int32FromJson(const json& j, std::string_view what, const std::string& key) {
    auto fail = [&](const char* why) {
        throw std::runtime_error("JSON " + std::string(what) + " \"" + key + "\": " + why);
    };
    if (!j.is_number_integer()) {
        fail("not an integer");
    }
    if (j.is_number_unsigned()) {
        // Checked before the cast, which would otherwise wrap: 2147483648 is one past the maximum
        // and would come out negative.
        if (j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            fail("out of range");
        }
        return static_cast<int32_t>(j.get<uint64_t>());
    }
    const auto value = j.get<int64_t>();
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        fail("out of range");
    }
    return static_cast<int32_t>(value);
}
