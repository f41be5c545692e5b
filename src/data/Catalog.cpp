/*
 * Loads, saves, clears and copies records stored as chunks of id, length and payload, ended by id
 * 0, and lists of such records sorted by id. A record's Describe fills a table of entries that
 * point at its fields, and the chunk code works through those entries without knowing the class.
 * Tables lie on a per-thread stack; for loading and clearing, a class whose tables prove identical
 * gets one cached table of offsets instead. A load clears the record first, so absent chunks leave
 * clear values, and it keeps unknown chunks, which a save merges back by id.
 */
#include "data/Catalog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace {

// The limit applies to ids that Describe declares and keeps TLayout::Index at 1000 slots or fewer.
// A stream may carry other ids; they end up as unknown chunks.
constexpr int kMaxChunkId = 999;

// For mistakes of the program, such as a wrong Describe, hence logic_error; bad input data goes
// through TCatalogReader::Fail, which throws runtime_error.
[[noreturn]] void Invariant(const char* what) {
    throw std::logic_error(std::string("Catalog: ") + what);
}

// Tables of the records being read or written, one after another on a shared stack: a record
// describes itself once per load or save, not once per chunk, and nothing is allocated once
// the stack has grown to the deepest nesting.
thread_local std::vector<TCatalogVarData> tTables;

// One record's slice of tTables, from FBase up to FEnd. Scopes must end in the reverse order of
// their creation, because the destructor cuts the stack back to FBase and would take any later
// slice with it. That is also why a scope cannot be copied.
class TTableScope {
public:
    TTableScope(TCatalogBaseItem& record, bool reading) : FBase(tTables.size()) {
        TCatalogDescriber describer(tTables, reading);
        record.Describe(describer);
        FEnd = tTables.size();
    }
    ~TTableScope() { tTables.resize(FBase); }
    TTableScope(const TTableScope&) = delete;
    TTableScope& operator=(const TTableScope&) = delete;

    size_t Size() const { return FEnd - FBase; }
    // A copy: nested records grow the stack while this entry is in use.
    TCatalogVarData At(size_t index) const { return tTables[FBase + index]; }
    // Binary search, which relies on TCatalogDescriber::Add accepting ascending ids only. The
    // pointer goes stale as soon as a nested record pushes its own table and the stack
    // reallocates, so callers copy the entry before they touch nested objects.
    const TCatalogVarData* Find(int id) const {
        const auto first = tTables.begin() + static_cast<ptrdiff_t>(FBase);
        const auto last = tTables.begin() + static_cast<ptrdiff_t>(FEnd);
        const auto it = std::lower_bound(
            first, last, id, [](const TCatalogVarData& v, int key) { return v.Id < key; });
        return it != last && it->Id == id ? &*it : nullptr;
    }

private:
    size_t FBase;
    size_t FEnd;
};

// Unknown chunks sort by their id as stored (unsigned).
bool UnknownBefore(int32_t a, int32_t b) {
    return static_cast<uint32_t>(a) < static_cast<uint32_t>(b);
}

// Undoes the type erasure of Data. T must be the type that the entry's Element names; nothing
// checks this here.
template <class T> std::vector<T>& VectorOf(const TCatalogVarData& v) {
    return *static_cast<std::vector<T>*>(v.Data);
}

// Element `index` of a block of `element`s, from a value that fits it (or its bit pattern).
void StoreElement(TElementType element, void* block, size_t index, int64_t value) {
    switch (element) {
    case TElementType::etUInt8:
        static_cast<uint8_t*>(block)[index] = static_cast<uint8_t>(value);
        break;
    case TElementType::etInt16:
        static_cast<int16_t*>(block)[index] = static_cast<int16_t>(value);
        break;
    case TElementType::etUInt16:
        static_cast<uint16_t*>(block)[index] = static_cast<uint16_t>(value);
        break;
    case TElementType::etInt32:
        static_cast<int32_t*>(block)[index] = static_cast<int32_t>(value);
        break;
    default:
        static_cast<uint32_t*>(block)[index] = static_cast<uint32_t>(value);
        break;
    }
}

// Little-endian elements from `bytes` into the block at `block`.
void ReadElements(const TCatalogVarData& v, void* block, std::span<const uint8_t> bytes) {
    if (v.Element == TElementType::etUInt8) {
        if (!bytes.empty()) { // an empty block may have no storage at all
            std::memcpy(block, bytes.data(), bytes.size());
        }
        return;
    }
    const size_t width = v.ElementBytes();
    const size_t count = bytes.size() / width;
    for (size_t i = 0; i < count; ++i) {
        uint32_t raw = 0;
        for (size_t b = 0; b < width; ++b) {
            // Assembled byte by byte, so the result does not depend on the machine's byte order:
            // bytes 2C 01 give 0x2C | 0x01 << 8 = 300.
            raw |= static_cast<uint32_t>(bytes[i * width + b]) << (8 * b);
        }
        StoreElement(v.Element, block, i, raw);
    }
}

// For dynamic data, Data points at the vector object and not at its elements. The result is
// therefore good only until the next resize and may be null for an empty vector.
void* BlockOf(const TCatalogVarData& v) {
    if (v.Kind != TVarKind::vdDynamicData) {
        return v.Data;
    }
    switch (v.Element) {
    case TElementType::etUInt8:
        return VectorOf<uint8_t>(v).data();
    case TElementType::etInt16:
        return VectorOf<int16_t>(v).data();
    case TElementType::etUInt16:
        return VectorOf<uint16_t>(v).data();
    case TElementType::etInt32:
        return VectorOf<int32_t>(v).data();
    default:
        return VectorOf<uint32_t>(v).data();
    }
}

void WriteElements(const TCatalogVarData& v, TCatalogWriter& writer) {
    const size_t count = v.ElementCount();
    // The chunk's length counts bytes, not elements: three 16-bit elements are announced as 6.
    writer.WriteCompressedInteger(static_cast<int32_t>(count * v.ElementBytes()));
    if (v.Element == TElementType::etUInt8) {
        writer.WriteBytes({static_cast<const uint8_t*>(BlockOf(v)), count});
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        // Negative elements survive the narrowing: an etInt16 of -2 becomes 0xFFFFFFFE, of which
        // the low two bytes, FE FF, are written.
        const auto raw = static_cast<uint32_t>(v.ElementAt(i));
        for (size_t b = 0; b < v.ElementBytes(); ++b) {
            writer.WriteByte(static_cast<uint8_t>(raw >> (8 * b)));
        }
    }
}

// Takes the entry by value on purpose: loading a nested list or record may grow tTables and move
// the entry that the caller found there. A payload whose length does not suit a fixed, boolean or
// float field is left unread, and the field keeps the value that Clear gave it.
void ReadPayload(TCatalogVarData v, TCatalogReader& reader, size_t length) {
    switch (v.Kind) {
    case TVarKind::vdInteger:
        *static_cast<int32_t*>(v.Data) = reader.ReadCompressedInteger();
        break;
    case TVarKind::vdFixedData:
        if (length == static_cast<size_t>(v.Size)) {
            ReadElements(v, v.Data, reader.ReadBytes(length));
        }
        break;
    case TVarKind::vdBoolean:
        if (length == 1) {
            *static_cast<bool*>(v.Data) = reader.ReadByte() != 0;
        }
        break;
    case TVarKind::vdFloat:
        if (length == 8) {
            const auto bytes = reader.ReadBytes(8);
            uint64_t raw = 0;
            for (int b = 0; b < 8; ++b) {
                raw |= static_cast<uint64_t>(bytes[b]) << (8 * b);
            }
            std::memcpy(v.Data, &raw, 8);
        }
        break;
    case TVarKind::vdDynamicData: {
        // Whole elements only; a stray odd byte is dropped.
        const size_t count = length / v.ElementBytes();
        // The bytes are a view of the input, so taking them first costs no copy, and a length
        // beyond the chunk fails before memory is allocated for it.
        const auto bytes = reader.ReadBytes(length); // checked before the resize
        v.ResizeElements(count);
        // BlockOf has to follow the resize, which may move the storage. With a length of 5 and
        // 2-byte elements, count is 2 and the first 4 bytes are used.
        ReadElements(v, BlockOf(v), bytes.first(count * v.ElementBytes()));
        break;
    }
    case TVarKind::vdString: {
        const auto bytes = reader.ReadBytes(length);
        static_cast<std::string*>(v.Data)->assign(bytes.begin(), bytes.end());
        break;
    }
    case TVarKind::vdCatalog:
        static_cast<TCatalog*>(v.Data)->LoadFromStream(reader);
        break;
    case TVarKind::vdRecord:
        static_cast<TCatalogBaseItem*>(v.Data)->LoadFromStream(reader);
        break;
    case TVarKind::vdCustom:
        static_cast<TCatalogCustomChunk*>(v.Data)->Read(reader, length);
        break;
    case TVarKind::vdNone:
        break;
    }
}

// Writes id, length and payload, or nothing at all when an integer, boolean, float, custom chunk
// or omittable string is at its default. Fixed and dynamic data, lists and records are written
// even when they are empty or zero.
void WriteChunk(const TCatalogVarData& v, TCatalogWriter& writer) {
    switch (v.Kind) {
    case TVarKind::vdInteger: {
        const int32_t value = *static_cast<const int32_t*>(v.Data);
        if (value != v.IntDefault) {
            writer.WriteCompressedInteger(v.Id);
            // The count byte that precedes the number doubles as the chunk's length, so a value of
            // 300 is written as 02 82 2C after the id.
            writer.WriteCompressedInteger(value, true);
        }
        break;
    }
    case TVarKind::vdFixedData:
    case TVarKind::vdDynamicData:
        writer.WriteCompressedInteger(v.Id);
        WriteElements(v, writer);
        break;
    case TVarKind::vdBoolean: {
        const bool value = *static_cast<const bool*>(v.Data);
        if (value != v.BoolDefault) {
            writer.WriteCompressedInteger(v.Id);
            // The payload length; as a number below 128 it is its own compressed form.
            writer.WriteByte(1);
            writer.WriteByte(value ? 1 : 0);
        }
        break;
    }
    case TVarKind::vdFloat: {
        const double value = *static_cast<const double*>(v.Data);
        // Written as a negated equality so that NaN, which equals nothing, is saved too.
        if (!(value == v.FloatDefault)) {
            uint64_t raw;
            std::memcpy(&raw, &value, 8);
            writer.WriteCompressedInteger(v.Id);
            writer.WriteByte(8);
            for (int b = 0; b < 8; ++b) {
                writer.WriteByte(static_cast<uint8_t>(raw >> (8 * b)));
            }
        }
        break;
    }
    case TVarKind::vdString: {
        const auto& text = *static_cast<const std::string*>(v.Data);
        if (!(v.OmitEmpty && text.empty())) {
            writer.WriteCompressedInteger(v.Id);
            writer.WriteCountedString(text);
        }
        break;
    }
    case TVarKind::vdCatalog:
        writer.WriteCompressedInteger(v.Id);
        writer.WriteSized(
            [&](TCatalogWriter& w) { static_cast<const TCatalog*>(v.Data)->SaveToStream(w); });
        break;
    case TVarKind::vdRecord:
        writer.WriteCompressedInteger(v.Id);
        writer.WriteSized([&](TCatalogWriter& w) {
            static_cast<const TCatalogBaseItem*>(v.Data)->SaveToStream(w);
        });
        break;
    case TVarKind::vdCustom: {
        const auto* chunk = static_cast<const TCatalogCustomChunk*>(v.Data);
        if (!chunk->IsDefault()) {
            writer.WriteCompressedInteger(v.Id);
            writer.WriteSized([&](TCatalogWriter& w) { chunk->Write(w); });
        }
        break;
    }
    case TVarKind::vdNone:
        break;
    }
}

// The place comes separately from the entry because entries of a shared layout have no Data of
// their own. Nested lists, records and custom chunks clear themselves through their own Clear.
void ClearField(const TCatalogVarData& v, void* data) {
    switch (v.Kind) {
    case TVarKind::vdInteger:
        *static_cast<int32_t*>(data) = v.IntClear;
        break;
    case TVarKind::vdFixedData:
        if (v.Single) {
            *static_cast<uint8_t*>(data) = static_cast<uint8_t>(v.IntClear);
        } else {
            std::memset(data, 0, static_cast<size_t>(v.Size));
        }
        break;
    case TVarKind::vdDynamicData: {
        // ResizeElements works through Data and updates Size, so it needs a private copy; the
        // entry passed in may belong to a layout that serves other records.
        TCatalogVarData copy = v;
        copy.Data = data;
        copy.ResizeElements(0);
        break;
    }
    case TVarKind::vdBoolean:
        *static_cast<bool*>(data) = v.BoolDefault;
        break;
    case TVarKind::vdFloat:
        *static_cast<double*>(data) = v.FloatDefault;
        break;
    case TVarKind::vdString:
        static_cast<std::string*>(data)->assign(v.StringClear);
        break;
    case TVarKind::vdCatalog:
        static_cast<TCatalog*>(data)->Clear();
        break;
    case TVarKind::vdRecord:
        static_cast<TCatalogBaseItem*>(data)->Clear();
        break;
    case TVarKind::vdCustom:
        static_cast<TCatalogCustomChunk*>(data)->Clear();
        break;
    case TVarKind::vdNone:
        break;
    }
}

// Sizes of the record classes that lists make and that records hold as members.
struct TItemSizes {
    std::mutex Mutex;
    // By the address of the class's type_info: two classes of one name in anonymous namespaces of
    // two files may compare equal as type_index, but never share a type_info object.
    std::unordered_map<const std::type_info*, size_t> Sizes;
    std::atomic<unsigned> Epoch{0}; // counts registrations
};

TItemSizes& ItemSizes() {
    // Created on first use, so a registration that runs during the static initialization of
    // another file already finds it.
    static TItemSizes sizes;
    return sizes;
}

void RegisterSize(const std::type_info& type, size_t size) {
    TItemSizes& sizes = ItemSizes();
    std::lock_guard lock(sizes.Mutex);
    // The first size given for a class stays. Repeated registrations do not raise Epoch, so they
    // do not send other threads back to the map for classes they have already looked up.
    if (sizes.Sizes.emplace(&type, size).second) {
        sizes.Epoch.fetch_add(1, std::memory_order_release);
    }
}

// Records of a class describe the same fields at the same places, so one table, with each
// field's place as an offset from the record's start, serves them all for reading and clearing.
// The table is trusted only when every field lies inside a record of the class's known size
// (a field of a heap object is not at a fixed place), the record has no custom chunk, the class
// does not say that its table varies, and the first few records of the class, described in
// full, gave the same table.
constexpr int kUsesToVerify = 8;

struct TLayout {
    // Unsized lasts until the class's size is registered, Verifying while further records are
    // compared with the first one's table. Shared and PerObject are final for the thread, since
    // layouts are thread-local.
    enum class TState { Unsized, Verifying, Shared, PerObject };
    TState State = TState::Unsized;
    bool Checked = false; // for a size
    unsigned Epoch = 0;   // of the size registry when last checked
    int Verified = 0;
    size_t Size = 0;
    std::vector<TCatalogVarData> Entries; // Data unused: see Offsets
    // Parallel to Entries: the field of Entries[k] lies Offsets[k] bytes after the record's start.
    std::vector<uintptr_t> Offsets;
    std::vector<uint16_t> Index; // chunk id -> entry index + 1, 0 for none

    // Sets offset only when it returns an entry. Ids come straight from the stream, so negative
    // ones and those past the highest described id are turned away before Index is read.
    const TCatalogVarData* Find(int32_t id, uintptr_t& offset) const {
        if (id < 0 || static_cast<size_t>(id) >= Index.size() || Index[id] == 0) {
            return nullptr;
        }
        const size_t k = Index[id] - 1u;
        offset = Offsets[k];
        return &Entries[k];
    }
};

// Bytes the field takes at its place (at least; nested objects may be larger).
size_t FieldBytes(const TCatalogVarData& v) {
    switch (v.Kind) {
    case TVarKind::vdInteger:
        return sizeof(int32_t);
    case TVarKind::vdBoolean:
        return sizeof(bool);
    case TVarKind::vdFloat:
        return sizeof(double);
    case TVarKind::vdString:
        return sizeof(std::string);
    case TVarKind::vdFixedData:
        return static_cast<size_t>(std::max(v.Size, 0));
    case TVarKind::vdDynamicData:
        return sizeof(std::vector<uint8_t>);
    case TVarKind::vdCatalog:
        return sizeof(TCatalog);
    case TVarKind::vdRecord:
        return sizeof(TCatalogItem) - sizeof(int32_t);
    case TVarKind::vdCustom:
        return sizeof(TCatalogCustomChunk);
    case TVarKind::vdNone:
        break;
    }
    return 0;
}

uintptr_t Address(const void* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// dynamic_cast to void gives the start of the complete object, which can differ from the address
// of its TCatalogBaseItem part. Offsets are taken from and applied to this same point.
const char* RecordStart(const TCatalogBaseItem& record) {
    return static_cast<const char*>(dynamic_cast<const void*>(&record));
}

bool Inside(const void* p, size_t bytes, uintptr_t start, size_t size) {
    // With start 1000 and size 40, a field at 996 wraps to a huge offset and fails the first test;
    // an 8-byte field at 1036 has offset 36 and fails the second, as 4 bytes remain. Subtracting
    // instead of adding keeps the second test free of overflow.
    const uintptr_t at = Address(p) - start; // wraps for addresses below the start
    return at <= size && bytes <= size - at;
}

// Whether two entries would be read and cleared alike. Data is left to the caller, which compares
// offsets. The Size of dynamic data is ignored because it follows the vector's current content,
// and float defaults are compared by their bytes so that a NaN matches itself.
bool SameEntry(const TCatalogVarData& a, const TCatalogVarData& b) {
    return a.Kind == b.Kind && a.Id == b.Id &&
           (a.Size == b.Size || a.Kind == TVarKind::vdDynamicData) &&
           a.IntDefault == b.IntDefault && a.BoolDefault == b.BoolDefault &&
           std::memcmp(&a.FloatDefault, &b.FloatDefault, sizeof(double)) == 0 &&
           a.OmitEmpty == b.OmitEmpty && a.Element == b.Element && a.Single == b.Single &&
           a.IntClear == b.IntClear && a.StringClear == b.StringClear &&
           (a.Name == b.Name || (a.Name && b.Name && std::strcmp(a.Name, b.Name) == 0));
}

// The record's table, checked for a fixed layout; false when it cannot be shared.
bool TakeLayout(TLayout& layout, const std::vector<TCatalogVarData>& table, uintptr_t start) {
    layout.Entries.clear();
    layout.Offsets.clear();
    for (const TCatalogVarData& v : table) {
        // A custom chunk may be bound to its record's fields by Describe itself (so that a copy
        // of the record points at its own fields): such records must be described every time.
        if (v.Kind == TVarKind::vdCustom || !Inside(v.Data, FieldBytes(v), start, layout.Size) ||
            (!v.StringClear.empty() &&
             Inside(v.StringClear.data(), v.StringClear.size(), start, layout.Size))) {
            return false;
        }
        layout.Entries.push_back(v);
        layout.Entries.back().Data = nullptr;
        layout.Offsets.push_back(Address(v.Data) - start);
    }
    // Ids ascend, so the last entry has the highest. Ids 1 and 4 give an Index of five slots: 0,
    // 1, 0, 0, 2.
    const int maxId = table.empty() ? 0 : table.back().Id;
    layout.Index.assign(static_cast<size_t>(maxId) + 1, 0);
    for (size_t k = 0; k < table.size(); ++k) {
        layout.Index[static_cast<size_t>(table[k].Id)] = static_cast<uint16_t>(k + 1);
    }
    return true;
}

// Compares a later record's full description with the stored layout, including the place of each
// field. A single difference ends sharing for the class on this thread.
bool MatchesLayout(const TLayout& layout, const std::vector<TCatalogVarData>& table,
                   uintptr_t start) {
    if (table.size() != layout.Entries.size()) {
        return false;
    }
    for (size_t k = 0; k < table.size(); ++k) {
        const TCatalogVarData& v = table[k];
        if (!SameEntry(v, layout.Entries[k]) || Address(v.Data) - start != layout.Offsets[k] ||
            (!v.StringClear.empty() &&
             Inside(v.StringClear.data(), v.StringClear.size(), start, layout.Size))) {
            return false;
        }
    }
    return true;
}

thread_local std::unordered_map<const std::type_info*, TLayout> tLayouts; // as TItemSizes

// One slot of a small cache in front of tLayouts that spares most lookups in the map. Two classes
// that fall on the same slot simply replace each other; their layouts stay in tLayouts.
struct TRecentLayout {
    const std::type_info* Type = nullptr;
    TLayout* Layout = nullptr;
};
thread_local std::array<TRecentLayout, 64> tRecent;

// The table that the record's class shares, or nullptr when this record describes itself.
const TLayout* SharedLayout(TCatalogBaseItem& record) {
    const std::type_info& type = typeid(record);
    // The shift drops low address bits that alignment keeps mostly constant: a type_info at 0x1230
    // gives 0x123 = 291, and 291 % 64 picks slot 35.
    TRecentLayout& recent = tRecent[(Address(&type) >> 4) % tRecent.size()];
    if (recent.Type != &type) {
        recent = {&type, &tLayouts[&type]}; // map nodes stay where they are
    }
    TLayout& layout = *recent.Layout;
    if (layout.State == TLayout::TState::Shared) {
        return &layout;
    }
    if (layout.State == TLayout::TState::PerObject) {
        return nullptr;
    }
    TItemSizes& sizes = ItemSizes();
    if (layout.State == TLayout::TState::Unsized) {
        // Classes that no list has registered yet are asked about again after a registration.
        const unsigned epoch = sizes.Epoch.load(std::memory_order_acquire);
        if (layout.Checked && epoch == layout.Epoch) {
            return nullptr;
        }
        layout.Checked = true;
        layout.Epoch = epoch;
        // The lock ends with this block, before Describe runs below. A registration made from
        // within Describe takes the same mutex and would otherwise block forever.
        std::lock_guard lock(sizes.Mutex);
        const auto it = sizes.Sizes.find(&type);
        if (it == sizes.Sizes.end()) {
            return nullptr;
        }
        layout.Size = it->second;
    }
    // Described in full: the first record makes the table, the next ones must give the same.
    std::vector<TCatalogVarData> table;
    TCatalogDescriber describer(table, true);
    record.Describe(describer);
    const uintptr_t start = Address(RecordStart(record));
    if (describer.Varies()) {
        layout.State = TLayout::TState::PerObject;
    } else if (layout.State == TLayout::TState::Unsized) {
        layout.State = TakeLayout(layout, table, start) ? TLayout::TState::Verifying
                                                        : TLayout::TState::PerObject;
        // This record counts as the first of kUsesToVerify, so seven more matching descriptions
        // make the layout Shared. A load usually counts twice, because LoadFromStream asks for the
        // layout once through Clear and once for itself.
        layout.Verified = 1;
    } else if (!MatchesLayout(layout, table, start)) {
        layout.State = TLayout::TState::PerObject;
    } else if (++layout.Verified >= kUsesToVerify) {
        layout.State = TLayout::TState::Shared;
    }
    if (layout.State == TLayout::TState::PerObject) {
        layout.Entries.clear();
        layout.Offsets.clear();
        layout.Index.clear();
        return nullptr;
    }
    return &layout; // this record's own table is the shared one
}

} // namespace

size_t TCatalogVarData::ElementBytes() const {
    switch (Element) {
    case TElementType::etUInt8:
        return 1;
    case TElementType::etInt16:
    case TElementType::etUInt16:
        return 2;
    default:
        return 4;
    }
}

// Fixed data is counted from Size, dynamic data from the vector itself, so the count stays right
// even if the vector was resized after it was described.
size_t TCatalogVarData::ElementCount() const {
    if (Kind == TVarKind::vdFixedData) {
        return static_cast<size_t>(Size) / ElementBytes();
    }
    switch (Element) {
    case TElementType::etUInt8:
        return VectorOf<uint8_t>(*this).size();
    case TElementType::etInt16:
        return VectorOf<int16_t>(*this).size();
    case TElementType::etUInt16:
        return VectorOf<uint16_t>(*this).size();
    case TElementType::etInt32:
        return VectorOf<int32_t>(*this).size();
    default:
        return VectorOf<uint32_t>(*this).size();
    }
}

int64_t TCatalogVarData::ElementAt(size_t index) const {
    const void* block = BlockOf(*this);
    switch (Element) {
    case TElementType::etUInt8:
        return static_cast<const uint8_t*>(block)[index];
    case TElementType::etInt16:
        return static_cast<const int16_t*>(block)[index];
    case TElementType::etUInt16:
        return static_cast<const uint16_t*>(block)[index];
    case TElementType::etInt32:
        return static_cast<const int32_t*>(block)[index];
    default:
        return static_cast<const uint32_t*>(block)[index];
    }
}

// Values outside ElementMin() .. ElementMax() are cut to the element's width, not refused; index
// is not checked against ElementCount().
void TCatalogVarData::SetElement(size_t index, int64_t value) {
    StoreElement(Element, BlockOf(*this), index, value);
}

// Elements added by growth are zero. Size is brought up to date in this entry only; other copies
// of the entry keep their old Size.
void TCatalogVarData::ResizeElements(size_t count) {
    if (Kind != TVarKind::vdDynamicData) {
        Invariant("resizing a block that is not dynamic");
    }
    switch (Element) {
    case TElementType::etUInt8:
        VectorOf<uint8_t>(*this).resize(count);
        break;
    case TElementType::etInt16:
        VectorOf<int16_t>(*this).resize(count);
        break;
    case TElementType::etUInt16:
        VectorOf<uint16_t>(*this).resize(count);
        break;
    case TElementType::etInt32:
        VectorOf<int32_t>(*this).resize(count);
        break;
    default:
        VectorOf<uint32_t>(*this).resize(count);
        break;
    }
    Size = static_cast<int>(count * ElementBytes());
}

int64_t TCatalogVarData::ElementMin() const {
    switch (Element) {
    case TElementType::etInt16:
        return std::numeric_limits<int16_t>::min();
    case TElementType::etInt32:
        return std::numeric_limits<int32_t>::min();
    default:
        return 0;
    }
}

int64_t TCatalogVarData::ElementMax() const {
    switch (Element) {
    case TElementType::etUInt8:
        return std::numeric_limits<uint8_t>::max();
    case TElementType::etInt16:
        return std::numeric_limits<int16_t>::max();
    case TElementType::etUInt16:
        return std::numeric_limits<uint16_t>::max();
    case TElementType::etInt32:
        return std::numeric_limits<int32_t>::max();
    default:
        return std::numeric_limits<uint32_t>::max();
    }
}

void DescribeInteger(TCatalogVarData& v, int32_t& field, int32_t def) {
    v.Kind = TVarKind::vdInteger;
    v.Data = &field;
    v.Size = 0;
    v.IntDefault = def;
}

void DescribeBoolean(TCatalogVarData& v, bool& field, bool def) {
    v.Kind = TVarKind::vdBoolean;
    v.Data = &field;
    v.Size = 1;
    v.BoolDefault = def;
}

void DescribeFloat(TCatalogVarData& v, double& field, double def) {
    v.Kind = TVarKind::vdFloat;
    v.Data = &field;
    v.Size = 8;
    v.FloatDefault = def;
}

void DescribeString(TCatalogVarData& v, std::string& field, bool omitEmpty) {
    v.Kind = TVarKind::vdString;
    v.Data = &field;
    v.Size = 0;
    v.OmitEmpty = omitEmpty;
}

// Used for the kinds that have no scalar default. Size is in bytes, and 0 for nested lists,
// records and custom chunks.
void DescribeData(TCatalogVarData& v, TVarKind kind, void* field, int size) {
    v.Kind = kind;
    v.Data = field;
    v.Size = size;
    v.IntDefault = std::numeric_limits<int32_t>::max();
}

// The one place where entries are made, and so where the order is enforced that binary search, the
// merge in SaveToStream and TakeLayout rely on. Id 0 is refused because it ends a record, and a
// repeated id fails the ascending test. The reference holds only until the next Add.
TCatalogVarData& TCatalogDescriber::Add(int id, const char* name) {
    if (id < 1 || id > kMaxChunkId) {
        Invariant("chunk id out of 1 .. 999");
    }
    // The comparison with FBase keeps a nested record's first id from being measured against the
    // last id of the outer record below it on the stack.
    if (FTable.size() > FBase && FTable.back().Id >= id) {
        Invariant("chunk ids not ascending");
    }
    TCatalogVarData& v = FTable.emplace_back();
    v.Id = id;
    v.Name = name;
    return v;
}

void TCatalogDescriber::Integer(int id, const char* name, int32_t& field, int32_t def) {
    // With equal default and clear value, an omitted field comes back unchanged on load.
    Integer(id, name, field, def, def);
}

void TCatalogDescriber::Integer(int id, const char* name, int32_t& field, int32_t def,
                                int32_t clearValue) {
    TCatalogVarData& v = Add(id, name);
    DescribeInteger(v, field, def);
    // def decides whether the value is written, clearValue what Clear stores, and so what a loaded
    // record holds when the chunk is absent.
    v.IntClear = clearValue;
}

void TCatalogDescriber::Boolean(int id, const char* name, bool& field, bool def) {
    DescribeBoolean(Add(id, name), field, def);
}

void TCatalogDescriber::Float(int id, const char* name, double& field, double def) {
    DescribeFloat(Add(id, name), field, def);
}

void TCatalogDescriber::String(int id, const char* name, std::string& field, bool omitEmpty,
                               std::string_view clearValue) {
    TCatalogVarData& v = Add(id, name);
    DescribeString(v, field, omitEmpty);
    // Only a view is kept, so the characters behind clearValue must outlive the table, and also
    // the cached layout if the class gets one.
    v.StringClear = clearValue;
}

void TCatalogDescriber::Byte(int id, const char* name, uint8_t& field, uint8_t clearValue) {
    TCatalogVarData& v = Add(id, name);
    DescribeData(v, TVarKind::vdFixedData, &field, 1);
    // Makes ClearField store the clear value; other fixed blocks are filled with zeros.
    v.Single = true;
    v.IntClear = clearValue;
}

void TCatalogDescriber::Fixed(int id, const char* name, std::span<uint8_t> block) {
    DescribeData(Add(id, name), TVarKind::vdFixedData, block.data(),
                 static_cast<int>(block.size()));
}

void TCatalogDescriber::Fixed(int id, const char* name, std::span<int16_t> words) {
    TCatalogVarData& v = Add(id, name);
    // Size is in bytes, so ten words give 20, which ElementCount divides back into 10.
    DescribeData(v, TVarKind::vdFixedData, words.data(), static_cast<int>(words.size() * 2));
    v.Element = TElementType::etInt16;
}

// vector must be the address of a std::vector whose element type is the one that element names,
// since VectorOf casts it back on that basis.
void TCatalogDescriber::AddDynamic(int id, const char* name, void* vector, TElementType element,
                                   size_t byteSize) {
    TCatalogVarData& v = Add(id, name);
    DescribeData(v, TVarKind::vdDynamicData, vector, static_cast<int>(byteSize));
    v.Element = element;
}

void TCatalogDescriber::Catalog(int id, const char* name, TCatalog& list) {
    DescribeData(Add(id, name), TVarKind::vdCatalog, &list, 0);
}

void TCatalogDescriber::Record(int id, const char* name, TCatalogBaseItem& record) {
    DescribeData(Add(id, name), TVarKind::vdRecord, &record, 0);
}

void TCatalogDescriber::RegisterRecordSize(const std::type_info& type, size_t size) {
    RegisterSize(type, size);
}

void TCatalogDescriber::Custom(int id, const char* name, TCatalogCustomChunk& chunk) {
    DescribeData(Add(id, name), TVarKind::vdCustom, &chunk, 0);
}

// The data is viewed and not copied, so it must outlive the reader. FLimit starts at the end of
// the data and is narrowed while a chunk is being read.
TCatalogReader::TCatalogReader(std::span<const uint8_t> data, std::string errorText, bool keepRaw)
    : FData(data), FErrorText(std::move(errorText)), FLimit(data.size()), FKeepRaw(keepRaw) {}

void TCatalogReader::Fail() const {
    throw std::runtime_error(FErrorText + ": read error at byte " + std::to_string(FPos));
}

int32_t TCatalogReader::ReadCompressedInteger() {
    // Any number of bytes is accepted; the value is taken modulo 2^32.
    uint32_t value = 0;
    uint8_t b;
    do {
        b = ReadByte();
        // Seven bits a byte, highest group first: 82 2C gives 2 << 7 | 44 = 300. Leading 80 bytes
        // change nothing, so one value can have several encodings.
        value = (value << 7) | (b & 0x7F);
    } while (b & 0x80);
    return static_cast<int32_t>(value);
}

// Returns a view into the input and moves past it. On failure the position stays where it was, so
// the error names the byte at which the read began.
std::span<const uint8_t> TCatalogReader::ReadBytes(size_t count) {
    if (count > Remaining()) {
        Fail();
    }
    auto bytes = FData.subspan(FPos, count);
    FPos += count;
    return bytes;
}

std::string TCatalogReader::ReadCountedString() {
    // Going through uint32_t turns -1 into 4294967295, a plain large length that ReadBytes checks
    // against what remains.
    const auto length = static_cast<uint32_t>(ReadCompressedInteger());
    const auto bytes = ReadBytes(length);
    return std::string(bytes.begin(), bytes.end());
}

// Limits a count by what the rest of the data could hold, so that callers can reserve memory for
// it. With 10 bytes left and entries of at least 2, a count of 6 fails. Dividing avoids the
// overflow that multiplying the count could cause.
size_t TCatalogReader::ReadCount(size_t minEntryBytes) {
    const int32_t count = ReadCompressedInteger();
    if (count < 0 ||
        static_cast<size_t>(count) > Remaining() / std::max<size_t>(minEntryBytes, 1)) {
        Fail();
    }
    return static_cast<size_t>(count);
}

void TCatalogReader::Seek(size_t position) {
    if (position > FLimit) {
        Fail();
    }
    FPos = position;
}

// Narrows reading to the next length bytes and returns the previous limit, which must be handed to
// LeaveChunk. An inner chunk cannot reach past the outer one, because Remaining is measured
// against the limit in force.
size_t TCatalogReader::EnterChunk(size_t length) {
    if (length > Remaining()) {
        Fail();
    }
    const size_t outer = FLimit;
    FLimit = FPos + length;
    return outer;
}

void TCatalogReader::LeaveChunk(size_t outerLimit) noexcept {
    // Jumps to the chunk's end however much was read, so a payload that was ignored or only partly
    // used does not shift the chunks after it.
    FPos = FLimit;
    FLimit = outerLimit;
}

void TCatalogWriter::WriteCompressedInteger(int32_t value, bool withCount) {
    const auto bits = static_cast<uint32_t>(value);
    int count = 1;
    // Uses the fewest bytes that hold the value: 300 >> 7 is 2 and 300 >> 14 is 0, so two bytes,
    // 82 2C. Negative values take all five. The limit of 5 also keeps the shift below 32.
    while (count < 5 && (bits >> (7 * count)) != 0) {
        ++count;
    }
    if (withCount) {
        FOut->push_back(static_cast<uint8_t>(count));
    }
    for (int k = count - 1; k >= 1; --k) {
        FOut->push_back(static_cast<uint8_t>(((bits >> (7 * k)) & 0x7F) | 0x80));
    }
    FOut->push_back(static_cast<uint8_t>(bits & 0x7F));
}

void TCatalogWriter::WriteBytes(std::span<const uint8_t> bytes) {
    FOut->insert(FOut->end(), bytes.begin(), bytes.end());
}

void TCatalogWriter::WriteCountedString(std::string_view text) {
    WriteCompressedInteger(static_cast<int32_t>(text.size()));
    WriteBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The length stands before the payload but is known only after it, so the payload is collected in
// a scratch buffer, one for each nesting depth and reused later. FOut and FOuter keep pointing at
// such buffers while deeper scopes add more, so FScratch must not move its elements when it grows.
TCatalogWriter::TSizedScope::TSizedScope(TCatalogWriter& writer)
    : FWriter(writer), FOuter(writer.FOut) {
    if (FWriter.FScratch.size() <= FWriter.FDepth) {
        FWriter.FScratch.emplace_back();
    }
    std::vector<uint8_t>& scratch = FWriter.FScratch[FWriter.FDepth++];
    scratch.clear();
    FWriter.FOut = &scratch;
}

TCatalogWriter::TSizedScope::~TSizedScope() {
    if (!FDone) { // a failed write: leave the writer usable for the outer level
        FWriter.FOut = FOuter;
        --FWriter.FDepth;
    }
}

void TCatalogWriter::TSizedScope::Finish() {
    const std::vector<uint8_t>& inner = *FWriter.FOut;
    FWriter.FOut = FOuter;
    --FWriter.FDepth;
    // Set before the writes: if one of them throws, the destructor must not lower FDepth a second
    // time. The inner buffer stays intact until another scope opens at this depth.
    FDone = true;
    FWriter.WriteCompressedInteger(static_cast<int32_t>(inner.size()));
    FWriter.WriteBytes(inner);
}

// The copy gets its own unknown chunks and raw bytes, so the two records can change independently.
TCatalogBaseItem::TCatalogBaseItem(const TCatalogBaseItem& other)
    : FExtra(other.FExtra ? std::make_unique<TExtra>(*other.FExtra) : nullptr) {}

TCatalogBaseItem& TCatalogBaseItem::operator=(const TCatalogBaseItem& other) {
    if (this != &other) {
        FExtra = other.FExtra ? std::make_unique<TExtra>(*other.FExtra) : nullptr;
    }
    return *this;
}

TCatalogBaseItem::~TCatalogBaseItem() = default;

// Made on first demand, so a record without unknown chunks or raw bytes carries only a null
// pointer.
TCatalogBaseItem::TExtra& TCatalogBaseItem::Extra() {
    if (!FExtra) {
        FExtra = std::make_unique<TExtra>();
    }
    return *FExtra;
}

// Hands out a copy, since the table is gone on return; its Data still points into this record. An
// id the record does not describe leaves v as it was.
void TCatalogBaseItem::DescribeChunk(int id, TCatalogVarData& v, bool reading) {
    TTableScope table(*this, reading);
    if (const TCatalogVarData* found = table.Find(id)) {
        v = *found;
    }
}

// Also drops unknown chunks and raw bytes. The fields are reached through the class's shared
// layout if there is one, otherwise through a table described for this record.
void TCatalogBaseItem::Clear() {
    FExtra.reset();
    if (const TLayout* layout = SharedLayout(*this)) {
        char* start = const_cast<char*>(RecordStart(*this));
        for (size_t k = 0; k < layout->Entries.size(); ++k) {
            ClearField(layout->Entries[k], start + layout->Offsets[k]);
        }
        return;
    }
    TTableScope table(*this, true);
    for (size_t k = 0; k < table.Size(); ++k) {
        const TCatalogVarData v = table.At(k);
        ClearField(v, v.Data);
    }
}

void TCatalogBaseItem::Assign(const TCatalogBaseItem& source) {
    if (&source == this) {
        return;
    }
    // Save first, then load (which clears): the same result, and safe for self-assignment.
    TCatalogWriter writer;
    // The copy goes by chunk id and not by member, so source may be of another class: chunks that
    // this record does not describe are kept here as unknown ones.
    source.SaveToStream(writer);
    TCatalogReader reader(writer.Bytes(), "Catalog");
    LoadFromStream(reader);
}

void TCatalogBaseItem::LoadFromStream(TCatalogReader& reader) {
    const size_t start = reader.Position();
    Clear();
    FExtra.reset();
    auto readUnknown = [&](int32_t id, size_t length) {
        const auto payload = reader.ReadBytes(length);
        auto& unknown = Extra().Unknown;
        // Inserting after equal ids keeps repeated unknown chunks in the order of the stream. A
        // repeated known chunk is read into the same field again.
        const auto at = std::upper_bound(
            unknown.begin(), unknown.end(), id,
            [](int32_t key, const TCatalogUnknownChunk& c) { return UnknownBefore(key, c.Id); });
        unknown.insert(at, {id, std::vector<uint8_t>(payload.begin(), payload.end())});
    };
    if (const TLayout* layout = SharedLayout(*this)) {
        char* record = const_cast<char*>(RecordStart(*this));
        for (;;) {
            const int32_t id = reader.ReadCompressedInteger();
            if (id == 0) {
                break;
            }
            const auto length = static_cast<uint32_t>(reader.ReadCompressedInteger());
            TCatalogChunkScope chunk(reader, length);
            uintptr_t offset = 0;
            if (const TCatalogVarData* found = layout->Find(id, offset)) {
                // The shared entry is copied because Data has to be set for this record alone.
                TCatalogVarData v = *found;
                v.Data = record + offset;
                ReadPayload(v, reader, length);
            } else {
                readUnknown(id, length);
            }
        }
    } else {
        TTableScope table(*this, true);
        for (;;) {
            const int32_t id = reader.ReadCompressedInteger();
            if (id == 0) {
                break;
            }
            const auto length = static_cast<uint32_t>(reader.ReadCompressedInteger());
            TCatalogChunkScope chunk(reader, length);
            if (const TCatalogVarData* v = table.Find(id)) {
                ReadPayload(*v, reader, length);
            } else {
                readUnknown(id, length);
            }
        }
    }
    AfterLoad();
    if (reader.KeepRaw()) {
        // The span includes the closing 0, which is already read. Raw is kept only when a fresh
        // save gives other bytes, for instance because the stream spelled out a default or ordered
        // its chunks differently.
        const auto source = reader.Data().subspan(start, reader.Position() - start);
        TCatalogWriter canonical;
        SaveToStream(canonical);
        if (!std::ranges::equal(canonical.Bytes(), source)) {
            Extra().Raw.assign(source.begin(), source.end());
        }
    }
}

void TCatalogBaseItem::SaveToStream(TCatalogWriter& writer) const {
    // Raw bytes win over the fields. After a change to a field they must be dropped, by
    // SetRawBytes with an empty vector or by Clear, or the change is not saved.
    if (FExtra && !FExtra->Raw.empty()) {
        writer.WriteBytes(FExtra->Raw);
        return;
    }
    // Describe hands out writable references; saving only reads through them, and BeforeSave
    // only refreshes encoded copies of what the record holds.
    auto& self = const_cast<TCatalogBaseItem&>(*this);
    self.BeforeSave();
    // Described afresh for each save: the shared layouts are built with reading set to true, and
    // Describe may answer differently for writing.
    TTableScope table(self, false);
    const std::span<const TCatalogUnknownChunk> unknown = UnknownChunks();
    size_t u = 0;
    auto writeUnknown = [&] {
        writer.WriteCompressedInteger(unknown[u].Id);
        writer.WriteCompressedInteger(static_cast<int32_t>(unknown[u].Payload.size()));
        writer.WriteBytes(unknown[u].Payload);
        ++u;
    };
    for (size_t k = 0; k < table.Size(); ++k) {
        const TCatalogVarData v = table.At(k);
        // Merges two sorted sequences: fields 1 and 5 with unknown chunks 3 and 9 come out as 1,
        // 3, 5, 9. Negative unknown ids compare as large unsigned numbers and so follow all
        // described fields.
        while (u < unknown.size() && UnknownBefore(unknown[u].Id, v.Id)) {
            writeUnknown();
        }
        WriteChunk(v, writer);
    }
    while (u < unknown.size()) {
        writeUnknown();
    }
    writer.WriteByte(0);
}

std::span<const TCatalogUnknownChunk> TCatalogBaseItem::UnknownChunks() const {
    if (!FExtra) {
        return {};
    }
    return FExtra->Unknown;
}

void TCatalogBaseItem::SetUnknownChunks(std::vector<TCatalogUnknownChunk> chunks) {
    // SaveToStream's merge needs this order; the stable sort keeps chunks of equal id as given. An
    // id of 0 must not occur, since it would read back as the end of the record.
    std::ranges::stable_sort(chunks, UnknownBefore, &TCatalogUnknownChunk::Id);
    if (chunks.empty() && !FExtra) {
        return;
    }
    Extra().Unknown = std::move(chunks);
}

std::span<const uint8_t> TCatalogBaseItem::RawBytes() const {
    if (!FExtra) {
        return {};
    }
    return FExtra->Raw;
}

void TCatalogBaseItem::SetRawBytes(std::vector<uint8_t> bytes) {
    // Clearing what was never set should not allocate an Extra.
    if (bytes.empty() && !FExtra) {
        return;
    }
    Extra().Raw = std::move(bytes);
}

TCatalog::~TCatalog() = default;

void TCatalog::RegisterItemSize(const std::type_info& type, size_t size) {
    RegisterSize(type, size);
}

TCatalogItem* TCatalog::ItemAt(int index) const {
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    return FList[static_cast<size_t>(index)].get();
}

// Relies on FList being sorted by id. An id above the last is settled at once, a list numbered 1,
// 2, 3 and so on is answered by position, and only lists with gaps need the binary search.
TCatalogItem* TCatalog::Find(int32_t id) const {
    if (FList.empty() || FList.back()->Id() < id) {
        return nullptr;
    }
    // Ids are normally dense from 1.
    if (id >= 1 && id <= Count() && FList[static_cast<size_t>(id - 1)]->Id() == id) {
        return FList[static_cast<size_t>(id - 1)].get();
    }
    const auto it = std::ranges::lower_bound(FList, id, {}, [](const auto& p) { return p->Id(); });
    return it != FList.end() && (*it)->Id() == id ? it->get() : nullptr;
}

size_t TCatalog::IndexOfOrAdd(int32_t id) {
    // Ids that arrive in ascending order, as in a saved list, are appended here without a search.
    // Past this point the last id is at least id, so the search below cannot return end().
    if (FList.empty() || FList.back()->Id() < id) {
        FList.push_back(FFactory(id));
        return FList.size() - 1;
    }
    const auto it = std::ranges::lower_bound(FList, id, {}, [](const auto& p) { return p->Id(); });
    if ((*it)->Id() == id) {
        return static_cast<size_t>(it - FList.begin());
    }
    const auto index = it - FList.begin(); // before the insert, which may reallocate
    FList.insert(it, FFactory(id));
    return static_cast<size_t>(index);
}

TCatalogItem& TCatalog::FindOrAdd(int32_t id) {
    if (TCatalogItem* item = Find(id)) {
        return *item;
    }
    return *FList[IndexOfOrAdd(id)];
}

// Numbers the new item one above the last, or 1 in an empty list; gaps further down are not
// filled.
TCatalogItem& TCatalog::AddNext() {
    if (FList.empty()) {
        return FindOrAdd(1);
    }
    const int32_t last = FList.back()->Id();
    if (last == std::numeric_limits<int32_t>::max()) {
        Invariant("no id after the largest");
    }
    FList.push_back(FFactory(last + 1));
    return *FList.back();
}

// Destroys the item and lowers every later id by one, so removing 2 from 1, 2, 3, 4 leaves 1, 2,
// 3. Ids that other data holds for later items must be adjusted by the caller. An unknown id
// changes nothing.
void TCatalog::Remove(int32_t id) {
    const auto it = std::ranges::lower_bound(FList, id, {}, [](const auto& p) { return p->Id(); });
    if (it == FList.end() || (*it)->Id() != id) {
        return;
    }
    const auto next = FList.erase(it);
    for (auto k = next; k != FList.end(); ++k) {
        (*k)->SetId((*k)->Id() - 1);
    }
}

// Replaces the content with new items numbered from 1 to count; zero or a negative count leaves
// the list empty.
void TCatalog::Fill(int count) {
    Clear();
    FList.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t id = 1; id <= count; ++id) {
        FList.push_back(FFactory(id));
    }
}

void TCatalog::Clear() {
    FList.clear();
}

// The items are made by this list's own factory and then filled chunk by chunk, keeping the ids of
// the source, gaps included.
void TCatalog::Assign(const TCatalog& source) {
    if (&source == this) {
        return;
    }
    Clear();
    for (const auto& item : source.FList) {
        FindOrAdd(item->Id()).Assign(*item);
    }
}

void TCatalog::LoadFromStream(TCatalogReader& reader) {
    Clear();
    try {
        // Each item takes at least two bytes: its id and the record's 00.
        const size_t count = reader.ReadCount(2);
        FList.reserve(count);
        for (size_t n = 0; n < count; ++n) {
            const int32_t id = reader.ReadCompressedInteger();
            // Streams need not be sorted, since each item is put in its place by id. A repeated id
            // loads into the item that already exists, so the later record replaces the earlier
            // one.
            LoadItem(static_cast<int>(IndexOfOrAdd(id)), reader);
        }
    } catch (...) {
        // A failed load leaves the list empty instead of partly filled, and the error goes on to
        // the caller.
        Clear();
        throw;
    }
}

// Writes the count and then each id followed by its record. Items carry no length, because a
// record ends at its own 0.
void TCatalog::SaveToStream(TCatalogWriter& writer) const {
    writer.WriteCompressedInteger(Count());
    for (int index = 0; index < Count(); ++index) {
        writer.WriteCompressedInteger(FList[static_cast<size_t>(index)]->Id());
        SaveItem(index, writer);
    }
}

void TCatalog::LoadItem(int index, TCatalogReader& reader) {
    FList[static_cast<size_t>(index)]->LoadFromStream(reader);
}

void TCatalog::SaveItem(int index, TCatalogWriter& writer) const {
    FList[static_cast<size_t>(index)]->SaveToStream(writer);
}
