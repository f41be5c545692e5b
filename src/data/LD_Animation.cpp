#include "data/LD_Animation.h"

#include <algorithm>

TQorAnimationCellItem::TQorAnimationCellItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorAnimationCellItem::Describe(TCatalogDescriber& d) {
    d.Boolean(1, "Visible", Visible, true);
    d.Integer(2, "CellIndex", CellIndex, 0);
    d.Integer(3, "X", X, 0);
    d.Integer(4, "Y", Y, 0);
    d.Integer(5, "Zoom", Zoom, 100);
    d.Integer(6, "Red", Red, 100);
    d.Integer(7, "Green", Green, 100);
    d.Integer(8, "Blue", Blue, 100);
    d.Integer(9, "Saturation", Saturation, 100);
    d.Integer(10, "Transparency", Transparency, 0);
}

TQorAnimationPatternItem::TQorAnimationPatternItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorAnimationPatternItem::Describe(TCatalogDescriber& d) {
    d.Catalog(1, "Cells", Cells);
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
    d.Catalog(12, "Frames", Frames);
}

void TQorAnimationItem::Clear() {
    TCatalogItem::Clear();
    Frames.Fill(kDefaultFrameCount);
    MarkChanged();
}

void TQorAnimationItem::MarkChanged() {
    FNeedsParse = true;
    FCached.clear();
}

void TQorAnimationItem::LoadCached(TCatalogReader& reader) {
    // Skip only bytes that are the ones parsed before: a list read from other data without a
    // reset in between must not lose its alignment on a record of another length.
    if (!FNeedsParse && FCached.size() <= reader.Remaining() &&
        std::ranges::equal(reader.Data().subspan(reader.Position(), FCached.size()), FCached)) {
        reader.ReadBytes(FCached.size());
        return;
    }
    const size_t start = reader.Position();
    LoadFromStream(reader); // clears, so the kept bytes are dropped on failure
    const auto bytes = reader.Data().subspan(start, reader.Position() - start);
    FCached.assign(bytes.begin(), bytes.end());
    FNeedsParse = false;
}

void TQorAnimationItem::SaveCached(TCatalogWriter& writer) {
    if (FNeedsParse) {
        TCatalogWriter record;
        SaveToStream(record);
        FCached = record.TakeBytes();
        FNeedsParse = false;
    }
    writer.WriteBytes(FCached);
}

void TQorAnimation::LoadFromStream(TCatalogReader& reader) {
    try {
        const int32_t count = reader.ReadCompressedInteger();
        // Each item takes at least two bytes (its id and the record's 00).
        if (count > 0 && static_cast<size_t>(count) > reader.Remaining() / 2) {
            reader.Fail();
        }
        const int keep = std::max(count, 0);
        while (Count() > keep) {
            Remove(ItemAt(Count() - 1)->Id());
        }
        std::vector<int32_t> loaded;
        loaded.reserve(static_cast<size_t>(keep));
        for (int32_t n = 0; n < count; ++n) {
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
