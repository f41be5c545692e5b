#pragma once

#include "data/Catalog.h"
#include "data/LD_Battle.h"
#include "data/LD_System.h"

#include <cstdint>
#include <string>
#include <vector>

// Sets of the actor, class, skill and item tables: a count chunk and a byte block, byte k - 1
// standing for id k. The two can disagree in a damaged file; only bytes below both count.
uint8_t SetByteAt(const std::vector<uint8_t>& set, int32_t count, int64_t index,
                  uint8_t outOfRange);
// Cuts a set after its last byte that is not `blank`, and to `limit` bytes when limit is not
// negative, then makes the count match. Reads see no difference: what is cut is read as blank.
void TrimSet(std::vector<uint8_t>& set, int32_t& count, uint8_t blank, int limit);

// A set as a write stores it: cut by TrimSet, while the record keeps the set it holds.
struct TQorStoredSet {
    int32_t Count = 0;
    std::vector<uint8_t> Bytes;

    void Store(const std::vector<uint8_t>& set, int32_t count, uint8_t blank, int limit);
};
// The count chunk and the byte chunk of a set: the held set, or the stored copy while the
// record's bytes are written (TCatalogDescriber::Storing).
void DescribeSet(TCatalogDescriber& d, int countId, const char* countName, int32_t& count,
                 const char* setName, std::vector<uint8_t>& set, TQorStoredSet& stored);

// How many states and attributes the database being written has: the sets are cut to them.
// Negative: not known (a table written on its own), no cut.
struct TQorSetLimits {
    int States = -1;
    int Attribs = -1;
};
const TQorSetLimits& CurrentSetLimits();
// Sets the limits for the time of one write; the previous ones come back after it.
class TQorSetLimitsScope {
public:
    explicit TQorSetLimitsScope(TQorSetLimits limits);
    ~TQorSetLimitsScope();
    TQorSetLimitsScope(const TQorSetLimitsScope&) = delete;
    TQorSetLimitsScope& operator=(const TQorSetLimitsScope&) = delete;

private:
    TQorSetLimits FSaved;
};

// One skill.
class TQorSkillItem : public TCatalogItem {
public:
    explicit TQorSkillItem(int32_t id = 0);

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    void BeforeSave() override;

    // Teleport (1), escape (2) and switch (3) skills are special; type 0 and 4 and above are not.
    bool IsNormal() const { return SkillType == 0 || SkillType >= 4; }
    bool HasState(int32_t stateId) const;
    bool HasAttrib(int32_t attribId) const;
    // The power before attributes and spread: base power plus the user's weighted attack and
    // spirit, less the target's weighted defence and spirit for a skill aimed at enemies that
    // does not ignore defence; never below 0.
    int32_t Power(int32_t userAttack, int32_t userSpirit, int32_t targetDefense,
                  int32_t targetSpirit) const;

    std::string Name;
    std::string Description;
    std::string UseMessage1;
    std::string UseMessage2;
    int32_t FailureKind = 0; // 3: can be evaded like a physical attack
    uint8_t SkillType = 0;   // 0 normal, 1 teleport, 2 escape, 3 switch
    int32_t SpCostByRate = 0;
    int32_t SpCostRate = 0; // percent of max SP
    int32_t SpCost = 0;
    uint8_t Scope = 0; // 0 one enemy, 1 all enemies, 2 the user, 3 one ally, 4 all allies
    int32_t SwitchId = 1;
    int32_t AnimationId = 1;
    TQorSound Sound; // teleport, escape and switch skills used from the menu
    bool FieldUse = true;
    bool BattleUse = false;
    int32_t InflictStates = 0; // 0 removes the states of the set, 1 inflicts them
    int32_t AttackInfluence = 0;
    int32_t SpiritInfluence = 3;
    int32_t Variance = 4; // 0 to 10
    int32_t BasePower = 0;
    int32_t HitRate = 100;
    bool AffectHp = false;
    bool AffectSp = false;
    bool AffectAttack = false;
    bool AffectDefense = false;
    bool AffectSpirit = false;
    bool AffectAgility = false;
    bool Absorb = false;
    bool IgnoreDefense = false;
    bool Reserved27 = false;
    int32_t StateSetCount = 0;
    std::vector<uint8_t> StateSet;
    int32_t AttribSetCount = 0;
    std::vector<uint8_t> AttribSet;
    bool AttribDefense = false;
    int32_t Reserved31 = -1;
    TQorCBAData BattlerAnimations; // keyed by actor id

private:
    TQorStoredSet FStoredStates, FStoredAttribs;
};

class TQorSkill : public TCatalogOf<TQorSkillItem> {
public:
    TQorSkill() : TCatalogOf<TQorSkillItem>(kMsgInvalidSkill) {}
};
