/*
 * Holds the view, chip substitutions, chipset and panorama choice of the map the party stands on,
 * and answers tile, passability and drawing queries from them. Setup loads the map through the
 * host, places the view on the party, then fixes the chipset record and rebuilds the events;
 * AfterLoad brings the panorama and chipset back in line with restored fields. Scroll changes pass
 * through SetScroll, which wraps or clamps, and then reach the panorama and the observers. Drawing
 * fills a grid of cells once per view, and the passes below and above the characters both read it,
 * so a pass below must run before DrawAboveCharacters.
 */
#include "game/LGD_Map.h"

#include "data/LD_Map.h"
#include "data/LD_MapTree.h"
#include "engine/AssetLookup.h"
#include "game/GR_ChipSet.h"
#include "game/LGD_Panorama.h"
#include "game/LGD_System.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace {

constexpr int kScreenUnitsX = TQorgMap::kScreenTilesX * TQorgMap::kTileUnits; // 5120
constexpr int kScreenUnitsY = TQorgMap::kScreenTilesY * TQorgMap::kTileUnits; // 3840

// Remainder in 0 .. divisor - 1 for a positive divisor, where plain % would keep the sign: -1 by
// 20 gives 19, not -1.
int64_t Mod(int64_t value, int64_t divisor) {
    const int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}

// On a looping axis the view wraps; otherwise it stays on the map, at 0 for a map no larger
// than the screen.
int SetScroll(int32_t& field, int value, int tiles, bool loops, int screenUnits) {
    // Widened to 64 bits so that neither the product nor the sums below can overflow.
    const int64_t span = int64_t{tiles} * TQorgMap::kTileUnits;
    if (loops) {
        if (span <= 0) {
            field = 0;
            return 0;
        }
        field = static_cast<int32_t>(Mod(value, span));
        // Tells the caller which way the view wrapped: 1 for no wrap, 0 when it passed the low
        // edge, 2 when it passed the high one. On 20 tiles (span 5120) the value -16 stores 5104
        // and returns 0; 5120 stores 0 and returns 2.
        return static_cast<int>((value + span) / span);
    }
    // The upper limit is applied first and 0 last, so a map smaller than the screen, whose limit
    // is negative, ends at 0. With 30 tiles across, the limit is 7680 - 5120 = 2560.
    field =
        static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(value, span - screenUnits)));
    return field;
}

// Entry i names chip i, so nothing is substituted. A table of zeros would show every chip as chip
// 0.
void Identity(std::array<uint8_t, 144>& table) {
    for (size_t i = 0; i < table.size(); ++i) {
        table[i] = static_cast<uint8_t>(i);
    }
}

} // namespace

TQorgMap::TQorgMap(TQorMap& map, TQorChipSet& chipSets, const TQorMapTree& mapTree,
                   TQorChipSetGraphic& chipSetGraphic, TQorgPanorama& panorama, TQorgSystem& system,
                   TAssetLookup& assets)
    : FMap(map), FChipSets(chipSets), FMapTree(mapTree), FChipSetGraphic(chipSetGraphic),
      FPanorama(panorama), FSystem(system), FAssets(assets) {
    Clear();
}

// The numbers identify the fields in the saved game and must stay as they are. FChipSet is a
// pointer and is not listed; it is looked up again from ChipSetId. Events are included only once
// SetEvents has supplied the list.
void TQorgMap::Describe(TCatalogDescriber& d) {
    d.Integer(1, "ScrollX", FScrollX, 0);
    d.Integer(2, "ScrollY", FScrollY, 0);
    d.Integer(3, "EncounterSteps", FEncounterSteps, -1);
    d.Integer(5, "ChipSetId", FChipSetId, 0);
    if (FEvents) {
        d.Catalog(11, "Events", FEvents->List());
    }
    d.Fixed(21, "LowerMap", FLowerMap);
    d.Fixed(22, "UpperMap", FUpperMap);
    d.String(32, "PanoramaName", FPanoramaName, true);
    d.Boolean(33, "PanoramaHScroll", FPanoramaHScroll, false);
    d.Boolean(34, "PanoramaVScroll", FPanoramaVScroll, false);
    d.Boolean(35, "PanoramaHAuto", FPanoramaHAuto, false);
    d.Integer(36, "PanoramaHSpeed", FPanoramaHSpeed, 0);
    d.Boolean(37, "PanoramaVAuto", FPanoramaVAuto, false);
    d.Integer(38, "PanoramaVSpeed", FPanoramaVSpeed, 0);
}

void TQorgMap::Clear() {
    TCatalogBaseItem::Clear();
    FViewValid = false;
    Identity(FLowerMap);
    Identity(FUpperMap);
}

// The scroll limits and the fallback settings come from FMap, so the party's map must already be
// loaded there when this runs.
void TQorgMap::AfterLoad() {
    // A stored view off the map (a damaged file) comes back onto it.
    SetScrollX(FScrollX);
    SetScrollY(FScrollY);
    RebuildPanorama();
    // The chipset in force when the game was saved (an event's choice or the map's own) is
    // drawn and tested again.
    if (FChipSet) {
        SetChipSetId(FChipSetId);
    }
}

// Without reset, the substitution tables, encounter steps, chipset choice and panorama settings
// carry over to the loaded map. The scroll is worked out anew from the party's position either
// way.
void TQorgMap::Setup(bool reset) {
    if (!FHost) {
        throw std::runtime_error(kAssertMap);
    }
    FViewValid = false;
    if (reset) {
        Clear();
    }
    const int32_t mapId = FHost->PartyMapId();
    if (mapId == 0) {
        throw std::runtime_error(kMsgInvalidMap);
    }
    FMap.LoadFromFile(FAssets.GameFile(TQorMap::MapFileName(mapId)));
    // EncounterSteps looks up the map tree by this id.
    FMap.SetId(mapId);
    // The map's own chipset goes in first because the generator works from it. The one in force,
    // which may be an event's choice, replaces it further down.
    FChipSetGraphic.SetChipSet(FChipSets.ItemById(FMap.ChipSetId));
    if (FMap.GeneratorEnabled) {
        FHost->GenerateMap(FMap, FChipSetGraphic, FHost->PartyX(), FHost->PartyY());
    }
    FChipSetGraphic.SetTransparent(true);
    FHost->MapEntered(kPartyViewOffsetX, kPartyViewOffsetY);
    // The party's tile may come from a damaged save: the product is taken wide.
    SetScrollX(ViewScroll(FHost->PartyX(), kPartyViewOffsetX));
    SetScrollY(ViewScroll(FHost->PartyY(), kPartyViewOffsetY));
    // Follows the scroll calls because the panorama is anchored to the view they set.
    RebuildPanorama();
    // Drawing and the passability test always use the same record.
    FChipSet = &FChipSets.ItemById(ChipSetId());
    FChipSetGraphic.SetChipSet(*FChipSet);
    if (FEvents) {
        FEvents->Rebuild(FMap.Events);
    }
}

// ---- scrolling and coordinates

int TQorgMap::ViewScroll(int tile, int offset) {
    // The party on tile 10 with offset 2304 gives 2560 - 2304 = 256: the view starts one tile in
    // and the party stands 9 tiles from its left edge. Tile 3 gives -1536, which SetScroll then
    // clamps or wraps.
    const int64_t v = int64_t{tile} * kTileUnits - offset;
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Scroll type 1 loops vertically, 2 horizontally and 3 both ways; with other values the map has
// edges on both axes.
bool TQorgMap::LoopsX() const {
    return FMap.ScrollType == 2 || FMap.ScrollType == 3;
}

bool TQorgMap::LoopsY() const {
    return FMap.ScrollType == 1 || FMap.ScrollType == 3;
}

// Both dimensions are taken from the lower layer alone.
int TQorgMap::Width() const {
    return FMap.LowerLayer.Width();
}

int TQorgMap::Height() const {
    return FMap.LowerLayer.Height();
}

// The panorama's fitted offsets follow the view, so it always knows where the view is.
int TQorgMap::SetScrollX(int value) {
    const int result = SetScroll(FScrollX, value, Width(), LoopsX(), kScreenUnitsX);
    FPanorama.SetMapScroll(FScrollX, FScrollY);
    return result;
}

int TQorgMap::SetScrollY(int value) {
    const int result = SetScroll(FScrollY, value, Height(), LoopsY(), kScreenUnitsY);
    FPanorama.SetMapScroll(FScrollX, FScrollY);
    return result;
}

// The notice carries d rather than after - before, because a wrap makes that difference useless:
// on a span of 5120, moving 16 from 5104 lands on 0. At a clamped edge the position stays equal,
// so nobody is told and the result is false.
bool TQorgMap::Scrolled(int before, int after, int d, void (TMapScrollObserver::*notice)(int)) {
    if (before == after) {
        return false;
    }
    (FPanorama.*notice)(d);
    for (TMapScrollObserver* observer : FScrollObservers) {
        (observer->*notice)(d);
    }
    return true;
}

bool TQorgMap::ScrollRight(int d) {
    const int before = FScrollX;
    SetScrollX(FScrollX + d);
    return Scrolled(before, FScrollX, d, &TMapScrollObserver::MapScrolledRight);
}

// d is a distance here as well; the direction lies in the subtraction and in the notice chosen.
bool TQorgMap::ScrollLeft(int d) {
    const int before = FScrollX;
    SetScrollX(FScrollX - d);
    return Scrolled(before, FScrollX, d, &TMapScrollObserver::MapScrolledLeft);
}

bool TQorgMap::ScrollDown(int d) {
    const int before = FScrollY;
    SetScrollY(FScrollY + d);
    return Scrolled(before, FScrollY, d, &TMapScrollObserver::MapScrolledDown);
}

bool TQorgMap::ScrollUp(int d) {
    const int before = FScrollY;
    SetScrollY(FScrollY - d);
    return Scrolled(before, FScrollY, d, &TMapScrollObserver::MapScrolledUp);
}

// On a looping axis every coordinate counts as valid, so callers that need a real tile position
// pass it through WrapX or WrapY.
bool TQorgMap::IsValid(int x, int y) const {
    return (LoopsX() || (x >= 0 && x < Width())) && (LoopsY() || (y >= 0 && y < Height()));
}

// The width test keeps Mod from dividing by zero while the map has no tiles.
int TQorgMap::WrapX(int x) const {
    return LoopsX() && Width() > 0 ? static_cast<int>(Mod(x, Width())) : x;
}

int TQorgMap::WrapY(int y) const {
    return LoopsY() && Height() > 0 ? static_cast<int>(Mod(y, Height())) : y;
}

// ---- tiles

int TQorgMap::LowerTile(int x, int y) const {
    const int n = FMap.LowerLayer.TileAt(x, y);
    // Numbers below the chip base are not covered by the substitution table and pass through
    // unchanged.
    if (n < kLowerChipBase) {
        return n; // also -1: no tile
    }
    const int chip = n - kLowerChipBase;
    // A chip past the table is left for drawing to report as a fault of the data.
    return chip < kChipCount ? kLowerChipBase + FLowerMap[chip] : n;
}

int TQorgMap::UpperTile(int x, int y) const {
    const int n = FMap.UpperLayer.TileAt(x, y);
    if (n < kUpperChipBase) {
        return n;
    }
    const int chip = n - kUpperChipBase;
    return chip < kChipCount ? kUpperChipBase + FUpperMap[chip] : n;
}

// Matches what an entry shows now, not its index, so replacements build on each other: after 5 to
// 7, entries 5 and 7 both show 7, and a later 7 to 9 moves both. An old chip that no entry shows
// changes nothing.
void TQorgMap::ReplaceTile(int layer, int oldChip, int newChip) {
    if (newChip < 0 || newChip >= kChipCount) {
        return; // no chip to show: the table keeps naming real chips
    }
    std::array<uint8_t, 144>* table = layer == 0 ? &FLowerMap : layer == 1 ? &FUpperMap : nullptr;
    if (!table) {
        return;
    }
    for (uint8_t& entry : *table) {
        if (entry == oldChip) {
            entry = static_cast<uint8_t>(newChip);
        }
    }
}

// ---- events and passability

int32_t TQorgMap::EventIdAt(int x, int y) const {
    if (!FEvents) {
        return 0;
    }
    // Walked from the end so that the last event in the list wins. Positions are compared as
    // given, so on a looping map x and y must already be wrapped.
    for (int i = FEvents->Count() - 1; i >= 0; --i) {
        const TMapEventInfo e = FEvents->Info(i);
        if (e.X == x && e.Y == y) {
            return e.Id;
        }
    }
    return 0;
}

int TQorgMap::TileEventAt(int x, int y, int32_t exceptId) const {
    if (!FEvents) {
        return 0;
    }
    for (int i = FEvents->Count() - 1; i >= 0; --i) {
        const TMapEventInfo e = FEvents->Info(i);
        if (e.X == x && e.Y == y && !e.Through && e.BelowCharacters && e.TileGraphic &&
            e.Id != exceptId) {
            // In the same numbering as UpperTile, so IsPassable can put it in place of the map's
            // upper tile.
            return kUpperChipBase + e.TileIndex;
        }
    }
    return 0;
}

// Passability and drawing fetch the record here, so using either before a chipset has been set
// raises kAssertMap instead of following a null pointer.
const TQorChipSetItem& TQorgMap::ChipSetRecord() const {
    if (!FChipSet) {
        throw std::runtime_error(kAssertMap);
    }
    return *FChipSet;
}

bool TQorgMap::IsPassable(int x, int y, int32_t exceptId, int dirBit) const {
    const TQorChipSetItem& chipSet = ChipSetRecord();
    const int lower = LowerTile(x, y);
    if (lower < 0) {
        return false; // off a map that does not loop
    }
    int upper = UpperTile(x, y);
    // A tile-graphic event below the characters counts as the upper tile, unless its tile is a
    // star tile (which would defer to the ground below anyway).
    if (const int tile = TileEventAt(x, y, exceptId);
        tile > 0 && !(chipSet.UpperPassOf(tile) & kPassStar)) {
        upper = tile;
    }
    const int l = chipSet.LowerPassOf(lower);
    const int u = chipSet.UpperPassOf(upper);
    // The flag counts only together with a wall-top pattern, and then opens the ground for any
    // edge. It cannot override an upper tile that is closed.
    const bool wallTop = (l & kPassWallTop) && IsWallTopPattern(lower % kPatternCount);
    int edge;
    if (dirBit == 4) {
        // With all edge bits in the mask, one open edge is enough to pass. Otherwise the mask is a
        // single bit: dirBit 2 gives 4.
        edge = kPassEdges;
    } else if (dirBit >= 0 && dirBit < 4) {
        edge = 1 << dirBit;
    } else {
        return false;
    }
    if (!(u & edge)) {
        return false;
    }
    if (!(u & kPassStar)) {
        return true; // a non-star upper tile decides alone
    }
    // Reached only when the upper tile is open and a star tile, which leaves the decision to the
    // ground.
    return (l & edge) || wallTop;
}

int32_t TQorgMap::EncounterSteps() const {
    // Only -1 falls back to the tree; 0 is a setting of its own.
    return FEncounterSteps != -1 ? FEncounterSteps : FMapTree.EncounterSteps(FMap.Id());
}

// ---- chipset and panorama

int32_t TQorgMap::ChipSetId() const {
    return FChipSetId != 0 ? FChipSetId : FMap.ChipSetId;
}

void TQorgMap::SetChipSetId(int32_t id) {
    // Looked up first, so a missing chipset leaves the state as it was.
    const TQorChipSetItem& record = FChipSets.ItemById(id != 0 ? id : FMap.ChipSetId);
    // Stored as given, so 0 keeps meaning the chipset of whichever map is loaded.
    FChipSetId = id;
    FChipSet = &record;
    FChipSetGraphic.SetChipSet(record);
}

// The name switches the whole group of settings: once one is set, the panorama is on even if the
// map has none, and the map's scroll and speed values are ignored. The values stored by the
// setters have no effect while the name is empty.
bool TQorgMap::UsePanorama() const {
    return FPanoramaName.empty() ? FMap.PanoramaEnabled : true;
}

std::string TQorgMap::PanoramaName() const {
    return FPanoramaName.empty() ? FMap.PanoramaName : FPanoramaName;
}

bool TQorgMap::PanoramaHScroll() const {
    return FPanoramaName.empty() ? FMap.PanoramaHScroll : FPanoramaHScroll;
}

bool TQorgMap::PanoramaVScroll() const {
    return FPanoramaName.empty() ? FMap.PanoramaVScroll : FPanoramaVScroll;
}

bool TQorgMap::PanoramaHAuto() const {
    return FPanoramaName.empty() ? FMap.PanoramaHAuto : FPanoramaHAuto;
}

int32_t TQorgMap::PanoramaHSpeed() const {
    return FPanoramaName.empty() ? FMap.PanoramaHSpeed : FPanoramaHSpeed;
}

bool TQorgMap::PanoramaVAuto() const {
    return FPanoramaName.empty() ? FMap.PanoramaVAuto : FPanoramaVAuto;
}

int32_t TQorgMap::PanoramaVSpeed() const {
    return FPanoramaName.empty() ? FMap.PanoramaVSpeed : FPanoramaVSpeed;
}

// The scroll and speed setters do not rebuild by themselves, so they have to be called before
// this. An empty name returns to the map's own panorama.
void TQorgMap::SetPanorama(const std::string& name) {
    FPanoramaName = name;
    RebuildPanorama();
}

// Configure takes the vertical value of each pair before the horizontal one, height before width
// included, so arguments are easily swapped here.
void TQorgMap::RebuildPanorama() {
    FPanorama.Configure(PanoramaName(), UsePanorama(), Height(), Width(), PanoramaVSpeed(),
                        PanoramaHSpeed(), true, false, LoopsY(), LoopsX(), PanoramaVAuto(),
                        PanoramaHAuto(), PanoramaVScroll(), PanoramaHScroll());
    FPanorama.SetMapScroll(FScrollX, FScrollY);
    FPanorama.Reload();
    AnchorPanorama();
}

void TQorgMap::AnchorPanorama() {
    FPanorama.SetOffsetX(FScrollX);
    FPanorama.SetOffsetY(FScrollY);
    FPanorama.Refit();
}

// ---- drawing

void TQorgMap::DrawBelowCharacters(TVantorBoard& board, int shakeX, int shakeY,
                                   const TMapTone& tone) {
    PrepareView(shakeX, shakeY, tone);
    DrawView(board, shakeX, shakeY);
}

void TQorgMap::DrawViewBelowCharacters(TVantorBoard& board, int shakeX, int shakeY,
                                       const TMapTone& tone) {
    // Needed even when the view is then copied: the comparison uses the fresh grid, and
    // DrawAboveCharacters reads it afterwards.
    PrepareView(shakeX, shakeY, tone);
    // A panorama moves by its own clock, so views with one are always drawn.
    const bool cacheable = !FPanorama.Enabled();
    TVantorSheet& sheet = FChipSetGraphic.Sheet();
    TViewKey key;
    // The shake is in pixels and the scroll in sixteenths, so a shake of 2 shifts the view by 32.
    key.ScrollX = FScrollX - shakeX * 16;
    key.ScrollY = FScrollY - shakeY * 16;
    key.Brightness = board.Brightness();
    key.BoardWidth = board.Width();
    key.Version = FChipSetGraphic.Version();
    key.Opacity = sheet.Opacity();
    key.Transparent = sheet.Transparent();
    // The frames of animated tiles and water count only where such tiles are in view.
    bool animated = false, water = false;
    for (const TGridCell& cell : FGrid) {
        animated = animated || (cell.Lower >= kAnimatedTileBase && cell.Lower < kAutoTileBase);
        water = water || (cell.Lower >= 0 && cell.Lower < kWaterTileEnd);
    }
    const int counter = FSystem.FrameCount;
    key.AnimatedFrame = animated ? TQorChipSetGraphic::AnimatedFrame(counter) : -1;
    key.WaterFrame = water ? FChipSetGraphic.WaterFrame(counter) : -1;
    const std::span<uint16_t> pixels = board.Pixels();
    // Brightness is in the key because the sheet's colours follow it only during drawing. The size
    // test keeps the copy within the board, and the width in the key tells apart boards of equal
    // size but different shape. Substituted tiles show up as a changed grid.
    if (cacheable && FViewValid && key == FViewKey && sheet.Colors() == FViewColors &&
        FGrid == FViewGrid && pixels.size() == FViewPixels.size()) {
        std::copy(FViewPixels.begin(), FViewPixels.end(), pixels.begin());
        return;
    }
    board.Clear();
    DrawView(board, shakeX, shakeY);
    // Kept only once the view stands still: a scrolling one changes every frame, and keeping
    // each would only cost a copy.
    const bool settled = key.ScrollX == FViewKey.ScrollX && key.ScrollY == FViewKey.ScrollY;
    // Stored even when the pixels are not, so the next call can tell that the view stood still.
    // After a scroll the first call draws, the second draws and keeps, and the third can copy.
    FViewKey = key;
    FViewValid = cacheable && settled;
    if (FViewValid) {
        // Taken after the drawing, which brings the sheet's colours to the board's brightness.
        FViewColors = sheet.Colors();
        FViewGrid = FGrid;
        FViewPixels.assign(pixels.begin(), pixels.end());
    }
}

void TQorgMap::PrepareView(int shakeX, int shakeY, const TMapTone& tone) {
    const TQorChipSetItem& chipSet = ChipSetRecord();
    // Division truncates toward zero on both: a view just left of the map (shake at the edge)
    // keeps column and pixel offset consistent.
    const int ox = FScrollX - shakeX * 16;
    const int oy = FScrollY - shakeY * 16;
    // At ox = 300 the column is 1 and the pixel offset 18 % 16 = 2, so FGridX is -18: grid column
    // 0 holds tile 0 at -18 and column 1 holds tile 1 at -2. The extra cells cover the partly
    // visible edges.
    const int cx = ox / kTileUnits;
    const int cy = oy / kTileUnits;
    FGridX = -16 - (ox / 16) % 16;
    FGridY = -16 - (oy / 16) % 16;
    for (int i = 0; i < kGridRows; ++i) {
        for (int j = 0; j < kGridColumns; ++j) {
            TGridCell& cell = FGrid[static_cast<size_t>(i * kGridColumns + j)];
            // Reset first, so a cell without a lower tile keeps Upper at -1 and no star from the
            // previous view.
            cell = {};
            cell.Lower = LowerTile(cx + j - 1, cy + i - 1);
            if (cell.Lower >= 0) {
                cell.Upper = UpperTile(cx + j - 1, cy + i - 1);
                cell.LowerStar = chipSet.LowerPassOf(cell.Lower) & kPassStar;
                cell.UpperStar = chipSet.UpperPassOf(cell.Upper) & kPassStar;
            }
        }
    }
    FChipSetGraphic.Sheet().ScreenTone().SetTone(tone.Red, tone.Green, tone.Blue, tone.Saturation,
                                                 true);
    FPanorama.Sheet().ScreenTone().SetTone(tone.Red, tone.Green, tone.Blue, tone.Saturation, true);
}

void TQorgMap::DrawView(TVantorBoard& board, int shakeX, int shakeY) {
    const int counter = FSystem.FrameCount;
    for (int i = 0; i < kGridRows; ++i) {
        for (int j = 0; j < kGridColumns; ++j) {
            const TGridCell& cell = FGrid[static_cast<size_t>(i * kGridColumns + j)];
            if (cell.Lower < 0) {
                continue; // off the map: the board keeps its cleared colour
            }
            const int x = FGridX + 16 * j;
            const int y = FGridY + 16 * i;
            // A solid lower tile hides the panorama completely, so drawing it there would be
            // wasted.
            if (!FChipSetGraphic.IsSolid(cell.Lower)) {
                FPanorama.DrawCell(board, x, y, shakeY, shakeX);
            }
            // Star tiles are left out here and drawn by DrawAboveCharacters.
            if (!cell.LowerStar) {
                FChipSetGraphic.DrawTile(board, x, y, counter, cell.Lower);
            }
            if (cell.Upper >= 0 && !cell.UpperStar) {
                FChipSetGraphic.DrawTile(board, x, y, counter, cell.Upper);
            }
        }
    }
}

// Draws exactly the tiles DrawView held back, at the same positions, since the shake is already
// part of FGridX and FGridY. Lower goes before upper so that the upper tile stays on top.
void TQorgMap::DrawAboveCharacters(TVantorBoard& board) {
    const int counter = FSystem.FrameCount;
    for (int i = 0; i < kGridRows; ++i) {
        for (int j = 0; j < kGridColumns; ++j) {
            const TGridCell& cell = FGrid[static_cast<size_t>(i * kGridColumns + j)];
            if (cell.Lower < 0) {
                continue;
            }
            const int x = FGridX + 16 * j;
            const int y = FGridY + 16 * i;
            if (cell.LowerStar) {
                FChipSetGraphic.DrawTile(board, x, y, counter, cell.Lower);
            }
            if (cell.Upper >= 0 && cell.UpperStar) {
                FChipSetGraphic.DrawTile(board, x, y, counter, cell.Upper);
            }
        }
    }
}
