#include "data/LD_Animation.h"

#include "data/CatalogJson.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

// Chunks 2 .. 10 of a cell, its integer fields, and the values the writer leaves out.
constexpr int kFirstIntegerChunk = 2;
constexpr int kLastCellChunk = 10;
constexpr int32_t TQorAnimationCellItem::*kCellIntegers[] = {
    &TQorAnimationCellItem::CellIndex,   &TQorAnimationCellItem::X,
    &TQorAnimationCellItem::Y,           &TQorAnimationCellItem::Zoom,
    &TQorAnimationCellItem::Red,         &TQorAnimationCellItem::Green,
    &TQorAnimationCellItem::Blue,        &TQorAnimationCellItem::Saturation,
    &TQorAnimationCellItem::Transparency};
constexpr int32_t kCellIntegerDefaults[] = {0, 0, 0, 100, 100, 100, 100, 100, 0};
constexpr bool kVisibleDefault = true;
constexpr int kFramesChunk = 12; // of an animation

[[noreturn]] void Invariant(const char* what) {
    throw std::logic_error(std::string("LD_Animation: ") + what);
}

// While set, cell lists in the writer's form are kept as bytes of the record being parsed.
thread_local bool tKeepCellBytes = false;

class TKeepCellBytesScope {
public:
    TKeepCellBytesScope() : FOuter(tKeepCellBytes) { tKeepCellBytes = true; }
    ~TKeepCellBytesScope() { tKeepCellBytes = FOuter; }
    TKeepCellBytesScope(const TKeepCellBytesScope&) = delete;
    TKeepCellBytesScope& operator=(const TKeepCellBytesScope&) = delete;

private:
    bool FOuter;
};

size_t EncodedLength(uint32_t value) {
    size_t count = 1;
    while (count < 5 && (value >> (7 * count)) != 0) {
        ++count;
    }
    return count;
}

// Walks a cell list that is exactly what the writer makes of its cells: minimal compressed
// integers, ascending unique ids, ascending chunks of the cell's own ids whose values differ
// from the writer's defaults, integer chunk lengths that match, nothing after the last cell.
// Such bytes decode to cells that encode back to the same bytes. `cell(id)` is called for each
// cell and returns the cell to fill, or nullptr to only check. Returns the count, or -1 for bytes
// in any other form (which the generic reader then reads, with its errors).
template <class F> int WalkWriterForm(std::span<const uint8_t> bytes, F&& cell) {
    const uint8_t* p = bytes.data();
    const uint8_t* const end = p + bytes.size();
    // A compressed integer as the writer makes it: a leading zero group, more than five bytes
    // or high bits that the 32-bit value drops are not.
    const auto readInteger = [&](uint32_t& value, size_t& used) {
        if (p != end && *p < 0x80) { // the usual one-byte value
            value = *p++;
            used = 1;
            return true;
        }
        const uint8_t* const start = p;
        value = 0;
        uint8_t b;
        do {
            if (p == end || p - start == 5) {
                return false;
            }
            b = *p++;
            value = (value << 7) | (b & 0x7F);
        } while (b & 0x80);
        used = static_cast<size_t>(p - start);
        return used == EncodedLength(value) && (used < 5 || *start <= 0x8F);
    };
    uint32_t count;
    size_t used;
    if (!readInteger(count, used) || count > std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    int32_t lastId = 0;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t rawId;
        if (!readInteger(rawId, used)) {
            return -1;
        }
        const auto id = static_cast<int32_t>(rawId);
        if (n > 0 && id <= lastId) {
            return -1;
        }
        lastId = id;
        TQorAnimationCellItem* target = cell(id);
        int lastChunk = 0;
        for (;;) {
            if (p == end) {
                return -1;
            }
            const uint8_t chunk = *p++;
            if (chunk == 0) {
                break;
            }
            // Each chunk holds at least its length and one byte.
            if (chunk <= lastChunk || chunk > kLastCellChunk || end - p < 2) {
                return -1;
            }
            lastChunk = chunk;
            const uint8_t length = *p++;
            if (chunk == 1) {
                // Written only when hidden: length 1, byte 0.
                if (length != 1 || *p++ != 0) {
                    return -1;
                }
                if (target) {
                    target->Visible = false;
                }
                continue;
            }
            uint32_t value;
            const auto field = static_cast<size_t>(chunk - kFirstIntegerChunk);
            if (!readInteger(value, used) || used != length ||
                static_cast<int32_t>(value) == kCellIntegerDefaults[field]) {
                return -1;
            }
            if (target) {
                target->*kCellIntegers[field] = static_cast<int32_t>(value);
            }
        }
    }
    return p == end ? static_cast<int>(count) : -1;
}

// Whether the record at the reader's position has a chunk of that id; false on bytes that do not
// frame as chunks (the load itself then finds what is wrong).
bool HasChunk(const TCatalogReader& reader, int32_t wanted) {
    TCatalogReader scan(reader.Data(), {});
    scan.Seek(reader.Position());
    try {
        for (;;) {
            const int32_t id = scan.ReadCompressedInteger();
            if (id == 0) {
                return false;
            }
            const auto length = static_cast<uint32_t>(scan.ReadCompressedInteger());
            if (id == wanted) {
                return true;
            }
            scan.ReadBytes(length);
        }
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace

TQorAnimationCellItem::TQorAnimationCellItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorAnimationCellItem::Describe(TCatalogDescriber& d) {
    d.Boolean(1, "Visible", Visible, kVisibleDefault);
    d.Integer(2, "CellIndex", CellIndex, kCellIntegerDefaults[0]);
    d.Integer(3, "X", X, kCellIntegerDefaults[1]);
    d.Integer(4, "Y", Y, kCellIntegerDefaults[2]);
    d.Integer(5, "Zoom", Zoom, kCellIntegerDefaults[3]);
    d.Integer(6, "Red", Red, kCellIntegerDefaults[4]);
    d.Integer(7, "Green", Green, kCellIntegerDefaults[5]);
    d.Integer(8, "Blue", Blue, kCellIntegerDefaults[6]);
    d.Integer(9, "Saturation", Saturation, kCellIntegerDefaults[7]);
    d.Integer(10, "Transparency", Transparency, kCellIntegerDefaults[8]);
}

int TQorAnimationCell::Count() const {
    return FEncoded ? FEncodedCount : static_cast<int>(FItems.size());
}

void TQorAnimationCell::Decode() const {
    if (!FEncoded) {
        return;
    }
    std::vector<TQorAnimationCellItem> items;
    items.reserve(static_cast<size_t>(FEncodedCount));
    const int count = WalkWriterForm({FEncoded, FEncodedSize}, [&](int32_t id) {
        TQorAnimationCellItem& cell =
            items.emplace_back(TQorAnimationCellItem(id, TQorAnimationCellItem::TUncleared{}));
        cell.Visible = kVisibleDefault;
        for (size_t k = 0; k < std::size(kCellIntegers); ++k) {
            cell.*kCellIntegers[k] = kCellIntegerDefaults[k];
        }
        return &cell;
    });
    if (count != FEncodedCount) {
        Invariant("kept cell bytes changed");
    }
    FItems = std::move(items);
    FEncoded = nullptr;
    FEncodedSize = 0;
    FEncodedCount = 0;
    FOwner.reset();
}

void TQorAnimationCell::Adopt(const std::shared_ptr<const std::vector<uint8_t>>& owner,
                              const uint8_t* begin) {
    if (!FEncoded || FOwner) {
        return;
    }
    if (FEncoded < begin || FEncoded + FEncodedSize > begin + owner->size()) {
        Invariant("cell bytes outside their record");
    }
    FEncoded = owner->data() + (FEncoded - begin);
    FOwner = owner;
}

TQorAnimationCellItem* TQorAnimationCell::ItemAt(int index) const {
    Decode();
    if (index < 0 || index >= Count()) {
        return nullptr;
    }
    return &FItems[static_cast<size_t>(index)];
}

TQorAnimationCellItem* TQorAnimationCell::Find(int32_t id) const {
    Decode();
    if (FItems.empty() || FItems.back().Id() < id) {
        return nullptr;
    }
    // Ids are normally dense from 1.
    if (id >= 1 && id <= Count() && FItems[static_cast<size_t>(id - 1)].Id() == id) {
        return &FItems[static_cast<size_t>(id - 1)];
    }
    const auto it = std::ranges::lower_bound(FItems, id, {}, &TQorAnimationCellItem::Id);
    return it != FItems.end() && it->Id() == id ? &*it : nullptr;
}

size_t TQorAnimationCell::IndexOfOrAdd(int32_t id) {
    Decode();
    if (FItems.empty() || FItems.back().Id() < id) {
        FItems.emplace_back(id);
        return FItems.size() - 1;
    }
    const auto it = std::ranges::lower_bound(FItems, id, {}, &TQorAnimationCellItem::Id);
    const auto index = static_cast<size_t>(it - FItems.begin());
    if (it->Id() != id) {
        FItems.insert(it, TQorAnimationCellItem(id));
    }
    return index;
}

TQorAnimationCellItem& TQorAnimationCell::FindOrAdd(int32_t id) {
    if (TQorAnimationCellItem* cell = Find(id)) {
        return *cell;
    }
    return FItems[IndexOfOrAdd(id)];
}

TQorAnimationCellItem& TQorAnimationCell::AddNext() {
    Decode();
    if (FItems.empty()) {
        return FindOrAdd(1);
    }
    const int32_t last = FItems.back().Id();
    if (last == std::numeric_limits<int32_t>::max()) {
        Invariant("no id after the largest");
    }
    return FItems.emplace_back(last + 1);
}

void TQorAnimationCell::Remove(int32_t id) {
    Decode();
    const auto it = std::ranges::lower_bound(FItems, id, {}, &TQorAnimationCellItem::Id);
    if (it == FItems.end() || it->Id() != id) {
        return;
    }
    for (auto next = FItems.erase(it); next != FItems.end(); ++next) {
        next->SetId(next->Id() - 1);
    }
}

void TQorAnimationCell::Fill(int count) {
    Clear();
    FItems.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t id = 1; id <= count; ++id) {
        FItems.emplace_back(id);
    }
}

void TQorAnimationCell::Clear() {
    FItems.clear();
    FEncoded = nullptr;
    FEncodedSize = 0;
    FEncodedCount = 0;
    FOwner.reset();
}

TQorAnimationCellItem& TQorAnimationCell::ItemById(int32_t id) const {
    if (TQorAnimationCellItem* cell = Find(id)) {
        return *cell;
    }
    throw std::runtime_error(kMsgInvalidAnimation);
}

TQorAnimationCellItem& TQorAnimationCell::ItemAtChecked(int index) const {
    if (TQorAnimationCellItem* cell = ItemAt(index)) {
        return *cell;
    }
    throw std::runtime_error(kMsgInvalidAnimation);
}

void TQorAnimationCell::Assign(const TQorAnimationCell& source) {
    if (&source == this) {
        return;
    }
    Clear();
    if (source.FEncoded && source.FOwner) {
        // The same kept bytes serve both.
        FEncoded = source.FEncoded;
        FEncodedSize = source.FEncodedSize;
        FEncodedCount = source.FEncodedCount;
        FOwner = source.FOwner;
        return;
    }
    source.Decode();
    for (const TQorAnimationCellItem& cell : source.FItems) {
        FindOrAdd(cell.Id()).Assign(cell);
    }
}

void TQorAnimationCell::LoadFromStream(TCatalogReader& reader) {
    Clear();
    try {
        // Each cell takes at least two bytes: its id and the record's 00.
        const size_t count = reader.ReadCount(2);
        FItems.reserve(count);
        for (size_t n = 0; n < count; ++n) {
            const int32_t id = reader.ReadCompressedInteger();
            FItems[IndexOfOrAdd(id)].LoadFromStream(reader);
        }
    } catch (...) {
        Clear();
        throw;
    }
}

void TQorAnimationCell::SaveToStream(TCatalogWriter& writer) const {
    if (FEncoded) {
        writer.WriteBytes({FEncoded, FEncodedSize});
        return;
    }
    writer.WriteCompressedInteger(static_cast<int32_t>(FItems.size()));
    for (const TQorAnimationCellItem& cell : FItems) {
        writer.WriteCompressedInteger(cell.Id());
        cell.SaveToStream(writer);
    }
}

void TQorAnimationCell::Read(TCatalogReader& reader, size_t length) {
    const auto bytes = reader.Data().subspan(reader.Position(), length);
    const int count = WalkWriterForm(bytes, [](int32_t) { return nullptr; });
    if (count < 0) {
        LoadFromStream(reader);
        return;
    }
    Clear();
    FEncoded = bytes.data();
    FEncodedSize = bytes.size();
    FEncodedCount = count;
    reader.ReadBytes(length);
    if (!tKeepCellBytes) {
        // Nobody keeps the reader's data for us: decode while it is there.
        Decode();
    }
}

void TQorAnimationCell::Write(TCatalogWriter& writer) const {
    SaveToStream(writer);
}

nlohmann::json TQorAnimationCell::ToJson() const {
    Decode();
    nlohmann::json out = nlohmann::json::array();
    for (TQorAnimationCellItem& cell : FItems) {
        out.push_back(ItemToJson(cell));
    }
    return out;
}

void TQorAnimationCell::FromJson(const nlohmann::json& json) {
    if (!json.is_array()) {
        throw std::runtime_error("JSON list: not an array");
    }
    Clear();
    try {
        for (const nlohmann::json& entry : json) {
            ItemFromJson(FindOrAdd(ItemIdFromJson(entry)), entry);
        }
    } catch (...) {
        Clear();
        throw;
    }
}

TQorAnimationPatternItem::TQorAnimationPatternItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorAnimationPatternItem::Describe(TCatalogDescriber& d) {
    d.Custom(1, "Cells", Cells);
}

TQorAnimationTimingItem::TQorAnimationTimingItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorAnimationTimingItem::Describe(TCatalogDescriber& d) {
    d.Integer(1, "Frame", Frame, 0);
    d.Record(2, "Sound", Sound);
    d.Byte(3, "FlashScope", FlashScope, 0);
    d.Integer(4, "FlashRed", FlashRed, 31);
    d.Integer(5, "FlashGreen", FlashGreen, 31);
    d.Integer(6, "FlashBlue", FlashBlue, 31);
    d.Integer(7, "FlashPower", FlashPower, 31);
    d.Integer(8, "Shake", Shake, 0);
}

TQorAnimationItem::TQorAnimationItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorAnimationItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.String(2, "FileName", FileName, true);
    d.Boolean(3, "LargeCells", LargeCells, false);
    d.Catalog(6, "Timings", Timings);
    d.Byte(9, "Scope", Scope, 0);
    d.Byte(10, "Position", Position, 2);
    d.Catalog(kFramesChunk, "Frames", Frames);
}

void TQorAnimationItem::Clear() {
    TCatalogItem::Clear();
    if (!FFramesFollow) {
        Frames.Fill(kDefaultFrameCount);
    }
    MarkChanged();
}

void TQorAnimationItem::MarkChanged() {
    FNeedsParse = true;
    FCached.reset();
}

std::span<const uint8_t> TQorAnimationItem::CachedBytes() const {
    if (!FCached) {
        return {};
    }
    return *FCached;
}

void TQorAnimationItem::LoadCached(TCatalogReader& reader) {
    // Skip only bytes that are the ones parsed before: a list read from other data without a
    // reset in between must not lose its alignment on a record of another length.
    if (!FNeedsParse && FCached && FCached->size() <= reader.Remaining() &&
        std::ranges::equal(reader.Data().subspan(reader.Position(), FCached->size()), *FCached)) {
        reader.ReadBytes(FCached->size());
        return;
    }
    const size_t start = reader.Position();
    try {
        TKeepCellBytesScope keep;
        // Default frames that the stored ones replace at once are not worth making.
        FFramesFollow = HasChunk(reader, kFramesChunk);
        LoadFromStream(reader);
        FFramesFollow = false;
    } catch (...) {
        FFramesFollow = false;
        Clear(); // no frame may keep bytes of the reader's data
        throw;
    }
    // One copy of the record serves the next reload, the writer and the frames' cells.
    const auto bytes = reader.Data().subspan(start, reader.Position() - start);
    auto kept = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    for (int index = 0; index < Frames.Count(); ++index) {
        Frames.ItemAt(index)->Cells.Adopt(kept, bytes.data());
    }
    FCached = std::move(kept);
    FNeedsParse = false;
}

void TQorAnimationItem::SaveCached(TCatalogWriter& writer) {
    if (FNeedsParse) {
        TCatalogWriter record;
        SaveToStream(record);
        FCached = std::make_shared<const std::vector<uint8_t>>(record.TakeBytes());
        FNeedsParse = false;
    }
    writer.WriteBytes(*FCached);
}

void TQorAnimation::LoadFromStream(TCatalogReader& reader) {
    try {
        // Each item takes at least two bytes: its id and the record's 00.
        const size_t count = reader.ReadCount(2);
        const int keep = static_cast<int>(count);
        while (Count() > keep) {
            Remove(ItemAt(Count() - 1)->Id());
        }
        std::vector<int32_t> loaded;
        loaded.reserve(count);
        for (size_t n = 0; n < count; ++n) {
            const int32_t id = reader.ReadCompressedInteger();
            FindOrAdd(id).LoadCached(reader);
            loaded.push_back(id);
        }
        // With ids that are not 1 .. count, items of an earlier load can remain: drop them,
        // keeping the ids of the others (Remove renumbers, so those are put back).
        std::sort(loaded.begin(), loaded.end());
        loaded.erase(std::unique(loaded.begin(), loaded.end()), loaded.end());
        for (int index = Count() - 1; index >= 0 && Count() > static_cast<int>(loaded.size());
             --index) {
            const int32_t id = ItemAt(index)->Id();
            if (!std::ranges::binary_search(loaded, id)) {
                Remove(id);
                for (int k = index; k < Count(); ++k) {
                    ItemAt(k)->SetId(ItemAt(k)->Id() + 1);
                }
            }
        }
    } catch (...) {
        Clear();
        throw;
    }
}

void TQorAnimation::LoadItem(int index, TCatalogReader& reader) {
    ItemAt(index)->LoadCached(reader);
}

void TQorAnimation::SaveItem(int index, TCatalogWriter& writer) const {
    ItemAt(index)->SaveCached(writer);
}
