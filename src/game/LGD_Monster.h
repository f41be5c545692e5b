#pragma once

#include "data/Catalog.h"
#include "game/LGD_Unit.h"
#include "gfx/VantorSheet.h"

#include <cstdint>
#include <string>

class TAssetLookup;
class TQorDataBase;
class TQorgMonster;
class TQorgPartyInfo;
class TQorgSystem;
class TQorMonsterItem;
class TQorMonGroupItem;

// Battle formations (the battle condition).
inline constexpr int kFormationNormal = 0;
inline constexpr int kFormationInitiative = 1;
inline constexpr int kFormationBackAttack = 2;
inline constexpr int kFormationSurround = 3;   // the party surrounds the troop
inline constexpr int kFormationSurrounded = 4; // the troop surrounds the party

// The placement tables cover up to this many units on one side.
inline constexpr int kPlacementLimit = 8;
// The active-time gauge is full at this value.
inline constexpr int32_t kGaugeFull = 300000;

// Facing of a battler.
inline constexpr int32_t kFacingLeft = 0;
inline constexpr int32_t kFacingRight = 1;

// Timers of a monster's look, in frames.
inline constexpr int32_t kMonsterBlinkFrames = 20;        // after taking damage
inline constexpr int32_t kMonsterFadeFrames = 36;         // dying
inline constexpr int32_t kMonsterSelfDestructFrames = 20; // leaving by self-destruct
inline constexpr int32_t kMonsterEscapeFrames = 36;       // leaving by escape

// What placement needs to know of the battle: set by whoever starts it.
struct TBattleField {
    int Formation = kFormationNormal;
    int32_t TerrainId = 0; // 0: no terrain, the backdrop grid decides
    int BackdropGrid = 0;  // 2 selects the second grid, any other value the first
    bool FirstStrike = false;
};

// The grid on which automatic placement spreads the units.
struct TBattleGrid {
    double Width = 16; // spread width in pixels
    int Top = 112;     // top line in pixels
    double Angle = 0.392;
};

// The placement tables, for n = 1..8 units and position k = 0..n-1 (0 outside).
double SpreadFraction(int n, int k);
double MonsterDepthFraction(int n, int k);
double SurroundDepthFraction(int n, int k);
int MonsterColumnOffset(int n, int k);
int SideSign(int k); // -1 for even k, +1 for odd k
// The terrain's grid when the field names one the database has, else the backdrop grid.
TBattleGrid BattleGrid(TQorDataBase& dataBase, const TBattleField& field);
// Formations 3 and 4 fall back to 1 and 2 when automatic placement is off or a side is too small
// to surround or be surrounded.
int AdjustFormation(int formation, bool autoPlacement, int partySize, int presentMonsters);

// Places the party for a battle: rows, positions, home positions and initial gauges. Moves every
// member to the front row when nobody in the front row can ever act.
void PlaceActors(TQorgPartyInfo& party, const TBattleField& field);

// One monster of the troop in the battle; its id is the troop slot, 1-based.
class TQorgMonsterItem : public TQorgUnitItem {
public:
    TQorgMonsterItem(int32_t slot, TQorgMonster& owner);

    // Never saved; the table serves Clear, Assign and the state dump.
    void Describe(TCatalogDescriber& d) override;
    void Reset() override;

    // The database monster this slot now is; kMsgInvalidMonster when the database lacks it.
    const TQorMonsterItem& Record() const;
    // Becomes that monster with full HP and SP and loads its picture.
    void SetMonster(int32_t monsterId);
    // Becomes another monster keeping HP and SP (each cut to the new maximum), with the new
    // picture.
    void TransformInto(int32_t monsterId);
    // The picture from folder "Monster" into both sheets; nothing without an asset lookup.
    void LoadPicture();

    std::string GetName() const override;
    int32_t GetMaxHp() const override;
    int32_t GetMaxSp() const override;
    int32_t GetBaseAttack() const override;
    int32_t GetBaseDefense() const override;
    int32_t GetBaseSpirit() const override;
    int32_t GetBaseAgility() const override;
    int32_t GetHandAgility() const override { return GetAgility(); }
    int GetAttributeRank(int32_t attribute) const override;
    int GetStateRank(int32_t state) const override;
    double GetCriticalChance() const override; // 100 / N when the record allows criticals
    int32_t GetHitRate() const override;       // 70 when the record misses often, else 90
    bool IsActor() const override { return false; }
    bool ChoosesOwnAction() const override { return true; }
    // The action pattern of the record: conditions, ratings, the weighted draw.
    void ChooseAutoAction() override;

    TQorgMonster& Owner() const { return FOwner; }

    int32_t FMonsterId = 0;
    TVantorSheet FPicture;
    TVantorSheet FFlashPicture; // the same picture, drawn for the white flash
    int32_t FBlinkTimer = 0;    // damage blink, counts down
    int32_t FFadeTimer = 0;     // fading out after death, counts down
    int32_t FLeaveTimer = 0;    // leaving the battle (escape, self-destruct), counts down

private:
    TQorgMonster& FOwner;
    // The record of FMonsterId, looked up again whenever the id changed; the database is not
    // changed while a battle runs.
    mutable const TQorMonsterItem* FRecord = nullptr;
    mutable int32_t FRecordId = 0;
};

// The monsters of the current battle's troop. Empty when no battle runs.
class TQorgMonster : public TCatalogOf<TQorgMonsterItem> {
public:
    // assets: where monster pictures come from; nullptr loads none (tests, benchmarks).
    // Registers itself with the party's actors, whose automatic choice looks at the troop.
    TQorgMonster(TQorDataBase& dataBase, TQorgSystem& system, TQorgPartyInfo& party,
                 const TQorgHooks& hooks, TAssetLookup* assets);
    ~TQorgMonster() override;

    // No monsters, troop 0, formation 0.
    void Reset();
    // Creates and places the troop's monsters (kMsgInvalidTroop, kMsgInvalidMonster). The
    // field's formation is adjusted first (AdjustFormation) and written back.
    void Setup(int32_t troopId, TBattleField& field);

    int32_t TroopId() const { return FTroopId; }
    const TQorMonGroupItem& Troop() const; // kMsgInvalidTroop
    int Formation() const { return FFormation; }
    void SetFormation(int formation) { FFormation = formation; }
    TQorgMonsterItem* Member(int index) const { return ItemAt(index); } // 0-based; nullptr out
    int AliveCount() const;
    int PresentCount() const;
    // The first alive monster (lowest index), or -1.
    int FirstAlive() const;

    TQorDataBase& DataBase() const { return FDataBase; }
    TQorgSystem& System() const { return FSystem; }
    TQorgPartyInfo& Party() const { return FParty; }
    const TQorgHooks& Hooks() const { return FHooks; }
    TAssetLookup* Assets() const { return FAssets; }

private:
    void Place(const TQorMonGroupItem& troop, const TBattleField& field);

    TQorDataBase& FDataBase;
    TQorgSystem& FSystem;
    TQorgPartyInfo& FParty;
    const TQorgHooks& FHooks;
    TAssetLookup* FAssets;
    int32_t FTroopId = 0;
    int FFormation = kFormationNormal;
};
