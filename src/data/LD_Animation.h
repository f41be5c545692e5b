#pragma once

#include "data/Catalog.h"
#include "data/LD_System.h"

#include <cstdint>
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
};

class TQorAnimationCell : public TCatalogOf<TQorAnimationCellItem> {
public:
    TQorAnimationCell() : TCatalogOf(kMsgInvalidAnimation) {}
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
    std::span<const uint8_t> CachedBytes() const { return FCached; }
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
    std::vector<uint8_t> FCached;
};

// The battle animation table. Reading again keeps the items that exist in both loads.
class TQorAnimation : public TCatalogOf<TQorAnimationItem> {
public:
    TQorAnimation() : TCatalogOf(kMsgInvalidAnimation) {}

    void LoadFromStream(TCatalogReader& reader) override;
    void LoadItem(int index, TCatalogReader& reader) override;
    void SaveItem(int index, TCatalogWriter& writer) const override;
};
