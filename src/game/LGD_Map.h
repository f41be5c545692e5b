#pragma once

#include "data/Catalog.h"
#include "data/LD_ChipSet.h"
#include "gfx/VantorSheet.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TAssetLookup;
class TQorChipSetGraphic;
class TQorEvent;
class TQorMap;
class TQorMapTree;
class TQorgPanorama;
class TQorgSystem;
class TMapScrollObserver;

// The unit named by a broken invariant of the run-time map (used before any map is set up).
inline constexpr char kAssertMap[] = "LGD_Map";

// Where the party's view sits when a map is entered: 9 and 7 tiles from the screen's top left.
inline constexpr int kPartyViewOffsetX = 2304;
inline constexpr int kPartyViewOffsetY = 1792;

// What map set-up needs from the party, the character sets and the map generator.
class TQorgMapHost {
public:
    virtual ~TQorgMapHost() = default;
    virtual int32_t PartyMapId() const = 0;
    virtual int PartyX() const = 0;
    virtual int PartyY() const = 0;
    // A map with its generator on: the generator replaces the upper layer, then the lower one
    // around the party's position, with the autotile links of the map's chipset.
    virtual void GenerateMap(TQorMap& map, const TQorChipSetGraphic& chipSet, int partyX,
                             int partyY) = 0;
    // After the map file is loaded: the character-set sheets become transparent, the party
    // takes its graphic from the first member and these view offsets (1/16 pixel).
    virtual void MapEntered(int viewOffsetX, int viewOffsetY) = 0;
};

// One run-time event as the map's searches see it.
struct TMapEventInfo {
    int32_t Id = 0;
    int X = 0, Y = 0;
    bool Through = false;
    bool BelowCharacters = false; // the layer under the characters
    bool TileGraphic = false;     // no character set: the event shows an upper chip
    int TileIndex = 0;            // that chip, 0..143
};

// The run-time events of the current map (kept by the events unit).
class TQorgMapEvents {
public:
    virtual ~TQorgMapEvents() = default;
    // Empties the list, then adds one event per map event in the file's order.
    virtual void Rebuild(const TQorEvent& mapEvents) = 0;
    virtual int Count() const = 0;
    virtual TMapEventInfo Info(int index) const = 0; // 0 .. Count - 1, in list order
    // The list as it is saved.
    virtual TCatalog& List() = 0;
};

// The screen's tone, applied to the chipset and the panorama while drawing.
struct TMapTone {
    int Red = 100, Green = 100, Blue = 100, Saturation = 100;
};

// The state of the map the party stands on that belongs to the saved game, and what is done
// with it: set-up on entering, scrolling (with looping maps), tile substitution, passability
// and drawing of the two layers around the characters.
class TQorgMap : public TCatalogBaseItem {
public:
    static constexpr int kScreenTilesX = 20;
    static constexpr int kScreenTilesY = 15;
    static constexpr int kTileUnits = 256; // 1/16 pixel per tile

    TQorgMap(TQorMap& map, TQorChipSet& chipSets, const TQorMapTree& mapTree,
             TQorChipSetGraphic& chipSetGraphic, TQorgPanorama& panorama, TQorgSystem& system,
             TAssetLookup& assets);

    // The hooks the other run-time units fill; none of them is owned.
    void SetHost(TQorgMapHost* host) { FHost = host; }
    void SetEvents(TQorgMapEvents* events) { FEvents = events; }
    // Called after the panorama on every scroll, in the order added (pictures, then screen).
    void AddScrollObserver(TMapScrollObserver* observer) { FScrollObservers.push_back(observer); }

    void Describe(TCatalogDescriber& d) override;
    // Defaults, substitution tables to identity.
    void Clear() override;
    // After a saved game is read: the panorama and the chipset from the restored values.
    void AfterLoad() override;

    // Loads and prepares the party's map; reset first returns every field to its default.
    void Setup(bool reset);

    // The scroll that shows tile at offset (1/16 pixel) from the view's corner; wide enough for
    // any tile a damaged save may name.
    static int ViewScroll(int tile, int offset);
    // Wrapped on a looping axis, else clamped so the view stays on the map. Returns the tile
    // count wrapped on a looping axis, else the stored value.
    int SetScrollX(int value);
    int SetScrollY(int value);
    // Move the view by d (1/16 pixel); when it moved, the panorama and the observers follow.
    bool ScrollRight(int d);
    bool ScrollLeft(int d);
    bool ScrollDown(int d);
    bool ScrollUp(int d);
    int ScrollX() const { return FScrollX; }
    int ScrollY() const { return FScrollY; }

    bool LoopsX() const;
    bool LoopsY() const;
    int Width() const;
    int Height() const;
    bool IsValid(int x, int y) const;
    int WrapX(int x) const;
    int WrapY(int y) const;

    // After substitution; -1 outside a map that does not loop.
    int LowerTile(int x, int y) const;
    int UpperTile(int x, int y) const;
    // layer 0 lower, 1 upper: every table entry now showing oldChip shows newChip.
    void ReplaceTile(int layer, int oldChip, int newChip);
    uint8_t LowerMap(int chip) const { return FLowerMap.at(static_cast<size_t>(chip)); }
    uint8_t UpperMap(int chip) const { return FUpperMap.at(static_cast<size_t>(chip)); }

    // The last event in the list standing at (x, y), or 0.
    int32_t EventIdAt(int x, int y) const;
    // 10000 + chip of the last tile-graphic event below the characters at (x, y) that is not
    // through and not exceptId; 0 if none.
    int TileEventAt(int x, int y, int32_t exceptId) const;
    // The tile test for leaving or entering (x, y) across edge dirBit (0 down, 1 left, 2 right,
    // 3 up; 4 no single edge). Events standing in the way are the caller's test.
    bool IsPassable(int x, int y, int32_t exceptId, int dirBit) const;

    int32_t EncounterSteps() const;
    void SetEncounterSteps(int32_t steps) { FEncounterSteps = steps; }

    int32_t ChipSetId() const;
    void SetChipSetId(int32_t id);
    const TQorChipSetItem* ChipSet() const { return FChipSet; }

    // The panorama in use: the map's settings while no name is set by an event.
    bool UsePanorama() const;
    std::string PanoramaName() const;
    bool PanoramaHScroll() const;
    bool PanoramaVScroll() const;
    bool PanoramaHAuto() const;
    int32_t PanoramaHSpeed() const;
    bool PanoramaVAuto() const;
    int32_t PanoramaVSpeed() const;
    void SetPanoramaHScroll(bool v) { FPanoramaHScroll = v; }
    void SetPanoramaVScroll(bool v) { FPanoramaVScroll = v; }
    void SetPanoramaHAuto(bool v) { FPanoramaHAuto = v; }
    void SetPanoramaHSpeed(int32_t v) { FPanoramaHSpeed = v; }
    void SetPanoramaVAuto(bool v) { FPanoramaVAuto = v; }
    void SetPanoramaVSpeed(int32_t v) { FPanoramaVSpeed = v; }
    // Stores the name and rebuilds the panorama from the settings now in force.
    void SetPanorama(const std::string& name);
    void RebuildPanorama();
    // The panorama's offsets start again from the view (entering the map, or a transfer within
    // it), then the fitted axes are refitted.
    void AnchorPanorama();

    // The layers in two passes around the characters: the panorama, the lower tiles and the
    // upper tiles that are not star tiles; then, after the characters, the star tiles of the
    // grid the first pass used. shakeX and shakeY are in pixels.
    void DrawBelowCharacters(TVantorBoard& board, int shakeX, int shakeY, const TMapTone& tone);
    // The same onto a board it clears first. A view in which nothing it shows has changed since
    // the last call is copied from that call's result instead of drawn again.
    void DrawViewBelowCharacters(TVantorBoard& board, int shakeX, int shakeY, const TMapTone& tone);
    void DrawAboveCharacters(TVantorBoard& board);

private:
    static constexpr int kGridColumns = kScreenTilesX + 2; // one more cell each side
    static constexpr int kGridRows = kScreenTilesY + 2;

    struct TGridCell {
        int Lower = -1;
        int Upper = -1;
        bool LowerStar = false;
        bool UpperStar = false;
        friend bool operator==(const TGridCell&, const TGridCell&) = default;
    };
    using TGrid = std::array<TGridCell, kGridColumns * kGridRows>;
    // What a view below the characters depends on besides its cells and the chipset's colours.
    struct TViewKey {
        int ScrollX = 0, ScrollY = 0; // with the shake
        int Brightness = 0, BoardWidth = 0;
        uint32_t Version = 0;
        int Opacity = 0;
        bool Transparent = false;
        int AnimatedFrame = -1, WaterFrame = -1; // -1: no such tile in view
        friend bool operator==(const TViewKey&, const TViewKey&) = default;
    };

    const TQorChipSetItem& ChipSetRecord() const;
    bool Scrolled(int before, int after, int d, void (TMapScrollObserver::*notice)(int));
    void PrepareView(int shakeX, int shakeY, const TMapTone& tone); // the grid and the tones
    void DrawView(TVantorBoard& board, int shakeX, int shakeY);

    TQorMap& FMap;
    TQorChipSet& FChipSets;
    const TQorMapTree& FMapTree;
    TQorChipSetGraphic& FChipSetGraphic;
    TQorgPanorama& FPanorama;
    TQorgSystem& FSystem;
    TAssetLookup& FAssets;
    TQorgMapHost* FHost = nullptr;
    std::vector<TMapScrollObserver*> FScrollObservers;

    // Saved fields, with their chunk numbers.
    int32_t FScrollX = 0;         // [1] left edge of the view, 1/16 pixel
    int32_t FScrollY = 0;         // [2] top edge of the view
    int32_t FEncounterSteps = -1; // [3] -1: the map tree's value
    int32_t FChipSetId = 0;       // [5] 0: the map's own chipset
    const TQorChipSetItem* FChipSet = nullptr;
    TQorgMapEvents* FEvents = nullptr;    // [11]
    std::array<uint8_t, 144> FLowerMap{}; // [21] chip c is drawn and tested as FLowerMap[c]
    std::array<uint8_t, 144> FUpperMap{}; // [22]
    std::string FPanoramaName;            // [32] empty: the map's own panorama settings
    bool FPanoramaHScroll = false;        // [33]
    bool FPanoramaVScroll = false;        // [34]
    bool FPanoramaHAuto = false;          // [35]
    int32_t FPanoramaHSpeed = 0;          // [36]
    bool FPanoramaVAuto = false;          // [37]
    int32_t FPanoramaVSpeed = 0;          // [38]

    TGrid FGrid{};
    int FGridX = 0, FGridY = 0; // screen position of the grid's first cell
    // The last view drawn by DrawViewBelowCharacters and what it was drawn from; its cells,
    // colours and pixels are kept (valid) only when it had not scrolled since the one before.
    bool FViewValid = false;
    TViewKey FViewKey;
    std::array<uint16_t, 256> FViewColors{};
    TGrid FViewGrid{};
    std::vector<uint16_t> FViewPixels;
};
