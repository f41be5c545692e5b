#pragma once

#include "data/Catalog.h"
#include "game/LGD_Unit.h"
#include "gfx/VantorSheet.h"

#include <array>
#include <cstdint>
#include <vector>

class TQorDataBase;
class TQorgPlayer;
class TQorgPlayerItem;
class TQorgSystem;
class TQorItemItem;

inline constexpr int kPartyLimit = 4;
inline constexpr int kItemCountLimit = 99;
inline constexpr int32_t kGoldLimit = 999999;
inline constexpr int32_t kTimerFrameLimit = 359999; // 99:59 and 59 frames
inline constexpr int kFaceSize = 48;

// One of the two count-down timers.
struct TQorgTimer {
    int32_t Frames = 0;
    bool Running = false;
    bool Visible = false;
    bool InBattle = false; // keeps running during battles
};

// The party: members, gold, the item bag, the two timers and the battle and step counters.
class TQorgPartyInfo : public TCatalogBaseItem {
public:
    // Registers itself with the actors, whose equipment goes to and comes from the bag.
    TQorgPartyInfo(TQorDataBase& dataBase, TQorgSystem& system, TQorgPlayer& players,
                   const TQorgHooks& hooks);
    ~TQorgPartyInfo() override;
    TQorgPartyInfo(const TQorgPartyInfo&) = delete;
    TQorgPartyInfo& operator=(const TQorgPartyInfo&) = delete;

    // The party as the save file stores it.
    void Describe(TCatalogDescriber& d) override;
    // Clear empties everything (a save's chunks follow, then LoadFaces); Reset is the new-game
    // state.
    void Clear() override;
    void Reset();
    // The stored counts cut the arrays read beside them: at most four members, and the three bag
    // arrays to one length, so that entry i of each always belongs to the same item.
    void AfterLoad() override;
    void BeforeSave() override;

    // Members, in marching and battle order.
    void AddMember(int32_t actor);
    void RemoveMember(int32_t actor);
    TQorgPlayerItem* Member(int index) const; // nullptr outside 0..count-1
    bool HasMember(int32_t actor) const;
    int MemberCount() const { return static_cast<int>(FMembers.size()); }
    int32_t MemberId(int index) const; // 0 outside

    void LoadFace(int slot);
    void LoadFaces();
    void DrawFace(TVantorBoard& board, int slot, int x, int y);
    TVantorSheet& FaceSheet(int slot) { return FFaces[static_cast<size_t>(slot & 3)]; }

    // The bag, ascending by item id.
    void AddItem(int32_t item, int32_t n);
    void LoseItem(int32_t item, int32_t n);
    void UseItemCharge(int32_t item);
    int32_t ItemCount(int32_t item) const;
    int32_t ItemUses(int32_t item) const; // uses spent on the current piece
    int32_t EquippedCount(int32_t item) const;
    bool HasItem(int32_t item) const;
    int ItemKindCount() const { return static_cast<int>(FBagItemIds.size()); }
    int32_t ItemAt(int index) const;      // 0 outside
    int32_t ItemCountAt(int index) const; // 0 outside
    bool CanUseItemNow(int32_t item) const;

    void GainGold(int32_t n);
    void LoseGold(int32_t n);
    int32_t Gold() const { return FGold; }

    // which: 1 or 2; others are ignored (read 0).
    void SetTimer(int which, int32_t seconds);
    void StartTimer(int which, bool visible, bool inBattle);
    void StopTimer(int which);
    void TickTimers();
    int32_t TimerSeconds(int which) const;
    const TQorgTimer& Timer(int which) const;

    void CountBattle() { ++FBattleCount; }
    void CountVictory() { ++FVictoryCount; }
    void CountDefeat() { ++FDefeatCount; }
    void CountEscape() { ++FEscapeCount; }
    void ResetTurns() { FBattleTurns = 0; }
    void CountTurn() { ++FBattleTurns; }
    bool TurnMatches(int32_t a, int32_t b) const;
    void CountStep() { ++FStepCount; }
    // The map-step effects of the members' states, after CountStep.
    void ApplyStepEffects();

    int32_t AverageAgility() const;
    int32_t AverageLevel() const;
    // 0 (fresh) .. 100 (spent) from the members' HP and SP; 0 for an empty party.
    int32_t Exhaustion() const;

    TQorgPlayer& Players() const { return FPlayers; }

    // Saved state, in the order of the save file.
    std::vector<uint16_t> FMembers;
    std::vector<uint16_t> FBagItemIds;
    std::vector<uint8_t> FBagCounts;
    std::vector<uint8_t> FBagUses;
    int32_t FGold = 0;
    std::array<TQorgTimer, 2> FTimers{};
    int32_t FBattleCount = 0;
    int32_t FVictoryCount = 0;
    int32_t FDefeatCount = 0;
    int32_t FEscapeCount = 0;
    int32_t FBattleTurns = 0;
    int32_t FStepCount = 0;

private:
    // The stored counts beside the arrays.
    int32_t FMemberCount = 0;
    int32_t FBagCount = 0;

    int BagIndex(int32_t item) const; // -1 when absent
    TQorgTimer* TimerPtr(int which);
    bool SkillItemUsable(const TQorItemItem& item) const;

    TQorDataBase& FDataBase;
    TQorgSystem& FSystem;
    TQorgPlayer& FPlayers;
    const TQorgHooks& FHooks;
    std::array<TVantorSheet, kPartyLimit> FFaces;
};
