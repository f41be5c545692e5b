#pragma once

#include "data/Catalog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Texts with which the battle announces a monster's named basic actions, in CP949.
inline constexpr char kMsgBasicDoubleAttack[] = "\xbf\xac\xbc\xd3\x20\xb0\xf8\xb0\xdd"; // 연속 공격
inline constexpr char kMsgBasicDefend[] = "\xb9\xe6\xbe\xee";                           // 방어
inline constexpr char kMsgBasicObserve[] =
    "\xb8\xf0\xbd\xc0\xc0\xbb\x20\xba\xb8\xb4\xd9"; // 모습을 보다
inline constexpr char kMsgBasicChargeUp[] =
    "\xc8\xfb\xc0\xbb\x20\xb8\xf0\xc0\xb8\xb4\xd9";                           // 힘을 모으다
inline constexpr char kMsgBasicSelfDestruct[] = "\xc0\xda\xc6\xf8";           // 자폭
inline constexpr char kMsgBasicEscape[] = "\xb5\xb5\xb8\xc1\xc4\xa1\xb4\xd9"; // 도망치다

// One entry of a monster's action pattern.
class TQorMonsterActItem : public TCatalogItem {
public:
    // ActionKind
    static constexpr uint8_t kBasic = 0;
    static constexpr uint8_t kSkill = 1;
    static constexpr uint8_t kTransform = 2;
    // BasicAction
    static constexpr uint8_t kAttack = 0;
    static constexpr uint8_t kDoubleAttack = 1;
    static constexpr uint8_t kDefend = 2;
    static constexpr uint8_t kObserve = 3;
    static constexpr uint8_t kChargeUp = 4;
    static constexpr uint8_t kSelfDestruct = 5;
    static constexpr uint8_t kEscape = 6;
    static constexpr uint8_t kDoNothing = 7;

    explicit TQorMonsterActItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;

    // The battle's announcement of a basic action (1 to 6); empty for the others.
    static std::string_view BasicActionText(int basicAction);

    uint8_t ActionKind = kBasic;
    uint8_t BasicAction = kAttack;
    int32_t SkillId = 1;
    int32_t TransformId = 1;
    // 0 always, 1 switch on, 2 turn, 3 monsters left, 4 own HP %, 5 own SP %, 6 party average
    // level, 7 party fatigue; ConditionA and ConditionB bound the value
    uint8_t ConditionType = 0;
    int32_t ConditionA = 0;
    int32_t ConditionB = 0;
    int32_t ConditionSwitchId = 1;
    bool SwitchOnAfter = false;
    int32_t SwitchOnId = 1;
    bool SwitchOffAfter = false;
    int32_t SwitchOffId = 1;
    int32_t Rating = 50;
};

// The action pattern of one monster. An id outside it is a broken invariant of the caller.
class TQorMonsterAct : public TCatalogOf<TQorMonsterActItem> {
public:
    TQorMonsterAct() : TCatalogOf<TQorMonsterActItem>("LD_Monster") {}
};

// One monster. Clear leaves one action: a basic attack, always, rating 50.
class TQorMonsterItem : public TCatalogItem {
public:
    explicit TQorMonsterItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    // Sets are written trimmed: ranks equal to the out-of-range rank are left off the end.
    void BeforeSave() override;

    // Rank 0 to 4 (A to E) as stored; ids beyond the set: 1 (B) for states, 2 (C) for
    // attributes.
    uint8_t StateRank(int32_t stateId) const;
    uint8_t AttribRank(int32_t attribId) const;

    std::string Name;
    std::string BattlerName;
    int32_t BattlerHue = 0;
    int32_t MaxHp = 10;
    int32_t MaxSp = 10;
    int32_t Attack = 10;
    int32_t Defense = 10;
    int32_t Spirit = 10;
    int32_t Agility = 10;
    bool Translucent = false;
    int32_t Exp = 0;
    int32_t Gold = 0;
    int32_t DropItemId = 0; // 0: none
    int32_t DropChance = 100;
    bool CriticalEnabled = false;
    int32_t CriticalRate = 30; // one critical hit in this many attacks
    bool MissOften = false;
    bool Flying = false;
    int32_t StateRankCount = 0;
    std::vector<uint8_t> StateRanks;
    int32_t AttribRankCount = 0;
    std::vector<uint8_t> AttribRanks;
    TQorMonsterAct Actions;
};

class TQorMonster : public TCatalogOf<TQorMonsterItem> {
public:
    TQorMonster() : TCatalogOf<TQorMonsterItem>(kMsgInvalidMonster) {}
};
