/*
 * Lists the stored fields of monsters and their actions for a describer, and looks up state and
 * attribute ranks. Each rank set is a byte vector with a separate count, and lookup and trimming
 * both take the covered length from SetLength. The fallback ranks, 1 for states and 2 for
 * attributes, must be the same in the lookups and in BeforeSave, or trimming would change the
 * ranks read back.
 */
#include "data/LD_Monster.h"

#include <algorithm>

namespace {

// The bytes of a set that its count covers; a count beyond the stored bytes covers only those.
size_t SetLength(int32_t count, const std::vector<uint8_t>& set) {
    // The sign is tested before the cast, since a negative count would turn into a huge length and
    // cover the whole set.
    return count <= 0 ? 0 : std::min(static_cast<size_t>(count), set.size());
}

uint8_t RankIn(int32_t count, const std::vector<uint8_t>& set, int32_t id, uint8_t outOfRange) {
    // Ids are one-based: id 1 reads byte 0, and id 0 would index before the set.
    if (id < 1 || static_cast<size_t>(id) > SetLength(count, set)) {
        return outOfRange;
    }
    return set[static_cast<size_t>(id) - 1];
}

// Cuts what the count does not cover and the out-of-range ranks at the end, and makes the
// count match: the ranks read back are unchanged.
void TrimSet(int32_t& count, std::vector<uint8_t>& set, uint8_t outOfRange) {
    // The uncovered bytes go first, because one of them could otherwise stop the loop below. With
    // a count of 4, ranks {1, 3, 1, 1, 4} and fallback 1, the set becomes {1, 3, 1, 1}, then {1,
    // 3}, and the count 2; ids 3 and 4 still read as 1.
    set.resize(SetLength(count, set));
    while (!set.empty() && set.back() == outOfRange) {
        set.pop_back();
    }
    count = static_cast<int32_t>(set.size());
}

} // namespace

void TQorMonsterActItem::Describe(TCatalogDescriber& d) {
    d.Byte(1, "ActionKind", ActionKind);
    d.Byte(2, "BasicAction", BasicAction);
    d.Integer(3, "SkillId", SkillId, 1);
    d.Integer(4, "TransformId", TransformId, 1);
    d.Byte(5, "ConditionType", ConditionType);
    d.Integer(6, "ConditionA", ConditionA, 0);
    d.Integer(7, "ConditionB", ConditionB, 0);
    d.Integer(8, "ConditionSwitchId", ConditionSwitchId, 1);
    d.Boolean(9, "SwitchOnAfter", SwitchOnAfter, false);
    d.Integer(10, "SwitchOnId", SwitchOnId, 1);
    d.Boolean(11, "SwitchOffAfter", SwitchOffAfter, false);
    d.Integer(12, "SwitchOffId", SwitchOffId, 1);
    d.Integer(13, "Rating", Rating, 50);
}

// The views refer to constant arrays, so they stay valid for the whole run.
std::string_view TQorMonsterActItem::BasicActionText(int basicAction) {
    switch (basicAction) {
    case kDoubleAttack:
        return kMsgBasicDoubleAttack;
    case kDefend:
        return kMsgBasicDefend;
    case kObserve:
        return kMsgBasicObserve;
    case kChargeUp:
        return kMsgBasicChargeUp;
    case kSelfDestruct:
        return kMsgBasicSelfDestruct;
    case kEscape:
        return kMsgBasicEscape;
    default:
        return {};
    }
}

void TQorMonsterItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.String(2, "BattlerName", BattlerName, true);
    d.Integer(3, "BattlerHue", BattlerHue, 0);
    d.Integer(4, "MaxHp", MaxHp, 10);
    d.Integer(5, "MaxSp", MaxSp, 10);
    d.Integer(6, "Attack", Attack, 10);
    d.Integer(7, "Defense", Defense, 10);
    d.Integer(8, "Spirit", Spirit, 10);
    d.Integer(9, "Agility", Agility, 10);
    d.Boolean(10, "Translucent", Translucent, false);
    d.Integer(11, "Exp", Exp, 0);
    d.Integer(12, "Gold", Gold, 0);
    d.Integer(13, "DropItemId", DropItemId, 0);
    d.Integer(14, "DropChance", DropChance, 100);
    d.Boolean(21, "CriticalEnabled", CriticalEnabled, false);
    d.Integer(22, "CriticalRate", CriticalRate, 30);
    d.Boolean(26, "MissOften", MissOften, false);
    d.Boolean(28, "Flying", Flying, false);
    d.Integer(31, "StateRankCount", StateRankCount, 0);
    d.Dynamic(32, "StateRanks", StateRanks);
    d.Integer(33, "AttribRankCount", AttribRankCount, 0);
    d.Dynamic(34, "AttribRanks", AttribRanks);
    d.Catalog(42, "Actions", Actions);
}

void TQorMonsterItem::Clear() {
    TCatalogItem::Clear();
    // Filled after the base class has cleared, so the single default action is what remains.
    Actions.Fill(1);
}

void TQorMonsterItem::BeforeSave() {
    TrimSet(StateRankCount, StateRanks, 1);
    TrimSet(AttribRankCount, AttribRanks, 2);
}

uint8_t TQorMonsterItem::StateRank(int32_t stateId) const {
    return RankIn(StateRankCount, StateRanks, stateId, 1);
}

uint8_t TQorMonsterItem::AttribRank(int32_t attribId) const {
    return RankIn(AttribRankCount, AttribRanks, attribId, 2);
}
