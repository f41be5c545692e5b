#pragma once

#include "data/Catalog.h"
#include "data/LD_System.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <vector>

// One cell of the cell sheet drawn in a frame.
class TQorAnimationCellItem : public TCatalogItem {
public:
    explicit TQorAnimationCellItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;

    bool Visible;
    int32_t CellIndex; // column CellIndex mod 5, row CellIndex div 5
    int32_t X;         // offset from the anchor, mirrored with the animation
    int32_t Y;
    int32_t Zoom; // percent
    int32_t Red;  // tone, percent
    int32_t Green;
    int32_t Blue;
    int32_t Saturation;
    int32_t Transparency; // percent

private:
    friend class TQorAnimationCell;
    struct TUncleared {};
    // Fields left for the caller to set: the cell list decodes stored bytes straight into them.
    TQorAnimationCellItem(int32_t id, TUncleared) : TCatalogItem(id) {}
};

// The cells of one frame, a list of cell records in the list encoding. A database holds hundreds
// of thousands of cells and a battle shows a few animations, so cells read in the writer's own
// form stay as those bytes until a cell is asked for; cells in any other form are read at once.
// Cells are held by value: adding or removing a cell invalidates references to the others.
class TQorAnimationCell : public TCatalogCustomChunk {
public:
    TQorAnimationCell() = default;
    TQorAnimationCell(const TQorAnimationCell&) = delete;
    TQorAnimationCell& operator=(const TQorAnimationCell&) = delete;

    int Count() const;
    TQorAnimationCellItem* ItemAt(int index) const; // nullptr outside 0 .. Count-1
    TQorAnimationCellItem* Find(int32_t id) const;  // nullptr when missing
    TQorAnimationCellItem& FindOrAdd(int32_t id);
    TQorAnimationCellItem& AddNext(); // id of the last cell + 1, or 1
    // Removes the cell with that id (if any) and lowers the ids after it by 1.
    void Remove(int32_t id);
    void Fill(int count); // Clear, then default cells 1 .. count
    void Clear() override;
    TQorAnimationCellItem& ItemById(int32_t id) const;
    TQorAnimationCellItem& ItemAtChecked(int index) const;
    void Assign(const TQorAnimationCell& source);

    // The list encoding; a failed load leaves the list empty.
    void LoadFromStream(TCatalogReader& reader);
    void SaveToStream(TCatalogWriter& writer) const;

    // True while the cells are held as their stored bytes.
    bool Encoded() const { return FEncoded != nullptr; }

    void Read(TCatalogReader& reader, size_t length) override;
    void Write(TCatalogWriter& writer) const override;
    bool IsDefault() const override { return false; } // a list is always written
    nlohmann::json ToJson() const override;
    void FromJson(const nlohmann::json& json) override;

private:
    friend class TQorAnimationItem;

    // Bytes read while the animation's record is parsed point into the reader's data; once the
    // record is kept they are moved to point into the kept copy.
    void Adopt(const std::shared_ptr<const std::vector<uint8_t>>& owner, const uint8_t* begin);
    void Decode() const;
    size_t IndexOfOrAdd(int32_t id);

    mutable std::vector<TQorAnimationCellItem> FItems;
    // The stored bytes of the list, in the writer's form, while not decoded.
    mutable const uint8_t* FEncoded = nullptr;
    mutable size_t FEncodedSize = 0;
    mutable int FEncodedCount = 0;
    mutable std::shared_ptr<const std::vector<uint8_t>> FOwner; // null while pending adoption
};

// One frame of a battle animation.
class TQorAnimationPatternItem : public TCatalogItem {
public:
    explicit TQorAnimationPatternItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;

    TQorAnimationCell Cells;
};

class TQorAnimationPattern : public TCatalogOf<TQorAnimationPatternItem> {
public:
    TQorAnimationPattern() : TCatalogOf(kMsgInvalidAnimation) {}
};

// A sound, flash or shake at one frame.
class TQorAnimationTimingItem : public TCatalogItem {
public:
    explicit TQorAnimationTimingItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;

    int32_t Frame; // from 1
    TQorSound Sound;
    uint8_t FlashScope; // 0 none, 1 the target, 2 the screen
    int32_t FlashRed;   // 0 .. 31
    int32_t FlashGreen;
    int32_t FlashBlue;
    int32_t FlashPower;
    int32_t Shake;
};

class TQorAnimationTiming : public TCatalogOf<TQorAnimationTimingItem> {
public:
    TQorAnimationTiming() : TCatalogOf(kMsgInvalidAnimation) {}
};

// One battle animation. Animations are the bulk of a database, so a record is parsed once and
// its bytes kept: reading the same bytes again skips them, and writing copies them out.
class TQorAnimationItem : public TCatalogItem {
public:
    static constexpr int kDefaultFrameCount = 20;

    explicit TQorAnimationItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;
    // No timings, 20 empty frames; the kept bytes are dropped.
    void Clear() override;

    // The list's reading and writing of this item, through the kept bytes.
    void LoadCached(TCatalogReader& reader);
    void SaveCached(TCatalogWriter& writer);

    // True until the record has been read or written once since Clear.
    bool NeedsParse() const { return FNeedsParse; }
    std::span<const uint8_t> CachedBytes() const;
    // Call after changing fields of an item that has been read, so that writing sees the change.
    void MarkChanged();

    std::string Name;
    std::string FileName; // cell sheet picture
    bool LargeCells;      // cells of 128 x 128 pixels instead of 96 x 96
    TQorAnimationTiming Timings;
    uint8_t Scope;    // 0 on each target, 1 on the whole screen
    uint8_t Position; // anchor on the target: 0 top, 1 middle, 2 bottom
    TQorAnimationPattern Frames;

private:
    bool FNeedsParse = true;
    bool FFramesFollow = false; // while a load whose record holds its frames clears the item
    // Shared with the frames whose cells are still held as bytes.
    std::shared_ptr<const std::vector<uint8_t>> FCached;
};

// The battle animation table. Reading again keeps the items that exist in both loads.
class TQorAnimation : public TCatalogOf<TQorAnimationItem> {
public:
    TQorAnimation() : TCatalogOf(kMsgInvalidAnimation) {}

    void LoadFromStream(TCatalogReader& reader) override;
    void LoadItem(int index, TCatalogReader& reader) override;
    void SaveItem(int index, TCatalogWriter& writer) const override;
};
