/*
 * Describes one skill, computes its power, and supplies the set helpers that actors use as well.
 * Lookups go through SetByteAt on the held set, while a write uses a trimmed copy: BeforeSave
 * fills it through Store, and DescribeSet picks it when storing. The trim lengths come from a
 * per-thread value set by TQorSetLimitsScope, so the scope must be alive when BeforeSave runs.
 */
#include "data/LD_Skill.h"

#include <algorithm>
#include <limits>

namespace {

// One per thread, so writes running on different threads do not see each other's limits.
thread_local TQorSetLimits tSetLimits;

} // namespace

uint8_t SetByteAt(const std::vector<uint8_t>& set, int32_t count, int64_t index,
                  uint8_t outOfRange) {
    // The negative test comes first, which makes the unsigned cast valid. With count 5 but 3 bytes
    // held, index 3 gives outOfRange.
    if (index < 0 || index >= count || static_cast<uint64_t>(index) >= set.size()) {
        return outOfRange;
    }
    return set[static_cast<size_t>(index)];
}

void TrimSet(std::vector<uint8_t>& set, int32_t& count, uint8_t blank, int limit) {
    // A negative count is taken as 0, and n never exceeds the bytes held, so the resize below can
    // only shrink the set.
    size_t n = std::min(set.size(), static_cast<size_t>(std::max(count, 0)));
    if (limit >= 0) {
        n = std::min(n, static_cast<size_t>(limit));
    }
    // Runs after the limit cut, so blanks exposed by it go too: {1, 0, 0, 1} with blank 0 and
    // limit 3 is cut to 3 bytes, then to 1.
    while (n > 0 && set[n - 1] == blank) {
        --n;
    }
    set.resize(n);
    count = static_cast<int32_t>(n);
}

void TQorStoredSet::Store(const std::vector<uint8_t>& set, int32_t count, uint8_t blank,
                          int limit) {
    Bytes = set;
    Count = count;
    TrimSet(Bytes, Count, blank, limit);
}

void DescribeSet(TCatalogDescriber& d, int countId, const char* countName, int32_t& count,
                 const char* setName, std::vector<uint8_t>& set, TQorStoredSet& stored) {
    // The byte chunk's id is always the count's plus one. The stored pair holds whatever the last
    // Store left, so a record that skips Store would write an old set.
    if (d.Storing()) {
        d.Integer(countId, countName, stored.Count, 0);
        d.Dynamic(countId + 1, setName, stored.Bytes);
    } else {
        d.Integer(countId, countName, count, 0);
        d.Dynamic(countId + 1, setName, set);
    }
}

const TQorSetLimits& CurrentSetLimits() {
    return tSetLimits;
}

// FSaved takes the old limits before the body replaces them. Nested scopes must therefore end in
// reverse order, on the thread that opened them.
TQorSetLimitsScope::TQorSetLimitsScope(TQorSetLimits limits) : FSaved(tSetLimits) {
    tSetLimits = limits;
}

TQorSetLimitsScope::~TQorSetLimitsScope() {
    tSetLimits = FSaved;
}

TQorSkillItem::TQorSkillItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorSkillItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.String(2, "Description", Description, true);
    d.String(3, "UseMessage1", UseMessage1, true);
    d.String(4, "UseMessage2", UseMessage2, true);
    d.Integer(7, "FailureKind", FailureKind, 0);
    d.Byte(8, "SkillType", SkillType);
    d.Integer(9, "SpCostByRate", SpCostByRate, 0);
    d.Integer(10, "SpCostRate", SpCostRate, 0);
    d.Integer(11, "SpCost", SpCost, 0);
    d.Byte(12, "Scope", Scope);
    d.Integer(13, "SwitchId", SwitchId, 1);
    d.Integer(14, "AnimationId", AnimationId, 1);
    d.Record(16, "Sound", Sound);
    d.Boolean(18, "FieldUse", FieldUse, true);
    d.Boolean(19, "BattleUse", BattleUse, false);
    d.Integer(20, "InflictStates", InflictStates, 0);
    d.Integer(21, "AttackInfluence", AttackInfluence, 0);
    d.Integer(22, "SpiritInfluence", SpiritInfluence, 3);
    d.Integer(23, "Variance", Variance, 4);
    d.Integer(24, "BasePower", BasePower, 0);
    d.Integer(25, "HitRate", HitRate, 100);
    d.Boolean(31, "AffectHp", AffectHp, false);
    d.Boolean(32, "AffectSp", AffectSp, false);
    d.Boolean(33, "AffectAttack", AffectAttack, false);
    d.Boolean(34, "AffectDefense", AffectDefense, false);
    d.Boolean(35, "AffectSpirit", AffectSpirit, false);
    d.Boolean(36, "AffectAgility", AffectAgility, false);
    d.Boolean(37, "Absorb", Absorb, false);
    d.Boolean(38, "IgnoreDefense", IgnoreDefense, false);
    d.Boolean(39, "Reserved27", Reserved27, false);
    DescribeSet(d, 41, "StateSetCount", StateSetCount, "StateSet", StateSet, FStoredStates);
    DescribeSet(d, 43, "AttribSetCount", AttribSetCount, "AttribSet", AttribSet, FStoredAttribs);
    d.Boolean(45, "AttribDefense", AttribDefense, false);
    d.Integer(49, "Reserved31", Reserved31, -1);
    d.Catalog(50, "BattlerAnimations", BattlerAnimations);
}

void TQorSkillItem::Clear() {
    TCatalogItem::Clear();
    BattlerAnimations.Fill(1);
}

void TQorSkillItem::BeforeSave() {
    const TQorSetLimits& limits = CurrentSetLimits();
    // Blank is 0 here, not kDefaultRank as for actors, because HasState reads a missing byte as
    // not in the set.
    FStoredStates.Store(StateSet, StateSetCount, 0, limits.States);
    FStoredAttribs.Store(AttribSet, AttribSetCount, 0, limits.Attribs);
}

bool TQorSkillItem::HasState(int32_t stateId) const {
    // Any non-zero byte counts as membership; id 0 turns into index -1 and gives false.
    return SetByteAt(StateSet, StateSetCount, int64_t{stateId} - 1, 0) != 0;
}

bool TQorSkillItem::HasAttrib(int32_t attribId) const {
    return SetByteAt(AttribSet, AttribSetCount, int64_t{attribId} - 1, 0) != 0;
}

int32_t TQorSkillItem::Power(int32_t userAttack, int32_t userSpirit, int32_t targetDefense,
                             int32_t targetSpirit) const {
    // 64-bit terms: a damaged database must not overflow; each term truncates on its own.
    int64_t power = int64_t{BasePower} + int64_t{userAttack} * AttackInfluence / 20 +
                    int64_t{userSpirit} * SpiritInfluence / 40;
    if (Scope <= 1 && !IgnoreDefense) {
        // The target's terms weigh half the user's. With base 10, influences 10 and 3, user 50 and
        // 45, target 30 and 30: 10 + 25 + 3 = 38, less 7 + 1, gives 30.
        power -= int64_t{targetDefense} * AttackInfluence / 40 +
                 int64_t{targetSpirit} * SpiritInfluence / 80;
    }
    // Clamping before the cast keeps the value in range for int32_t.
    return static_cast<int32_t>(std::clamp<int64_t>(power, 0, std::numeric_limits<int32_t>::max()));
}
