/*
 * Keeps the HP, SP, states, stat changes and attribute shifts of one unit and derives from them
 * its stats and what it can do. A state is held while its counter in FStateTurns, at index id
 * minus 1, is non-zero. Stat getters add the battle change to the base, clamp the sum and let held
 * states halve or double it. Damage that may kill ends in AddState with the death state; AddState
 * also drops outranked states and, in battle, cancels an action the unit can no longer take. Both
 * slot lists grow on demand, and readers take an absent slot as neutral.
 */
#include "game/LGD_Unit.h"

#include "base/Helpers.h"
#include "data/DataBaseObj.h"
#include "game/LGD_System.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint8_t kSceneMenu = 1;
constexpr uint8_t kSceneBattle = 2;
constexpr int32_t kPoseStateHit = 9;
constexpr int32_t kPoseDead = 7;
constexpr int kPopupWidth = 64;
constexpr int kPopupHeight = 16;
constexpr int32_t kNoSkillLimit = 11;

int32_t ClampHp(int64_t v, int32_t lo, int32_t hi) {
    // hi may lie below lo for a unit whose maximum is 0 (SP); hi wins, as the clamp of the
    // original order min(max(v, lo), hi) gives.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, lo), hi));
}

// Needs lo <= hi, as std::clamp requires; ClampHp is the one for bounds that may cross.
int32_t Clamp32(int64_t v, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
}

} // namespace

TQorgUnitItem::TQorgUnitItem(int32_t id, TQorDataBase& dataBase, TQorgSystem& system,
                             const TQorgHooks& hooks)
    : TCatalogItem(id), FDataBase(dataBase), FSystem(system), FHooks(hooks) {
    FPopupSheet.SetSize(kPopupWidth, kPopupHeight);
    FPopupSheet.SetTransparent(true);
}

TQorgUnitItem::~TQorgUnitItem() = default;

// Leaves HP at 0 without the death state. HealHp refuses a unit at 0 HP, so the first filling has
// to come from FullRecover or a direct write.
void TQorgUnitItem::Reset() {
    FPresent = true;
    FAction.Reset();
    FHp = 0;
    FSp = 0;
    ClearBattleChanges();
    FAttributeShifts.clear();
    FStateTurns.clear();
    FActing = false;
    FRow = 0;
    FPopupTimer = 0;
    FPopupText.clear();
    FCharged = false;
    FClassId = -1;
}

bool TQorgUnitItem::InBattle() const {
    return FSystem.Scene == kSceneBattle;
}

bool TQorgUnitItem::InMenu() const {
    return FSystem.Scene == kSceneMenu;
}

int TQorgUnitItem::StateCount() const {
    return FDataBase.Statuses().Count();
}

// Only grows the list, so counters already stored survive; a new slot starts at 0, which means not
// held.
void TQorgUnitItem::EnsureStateSlots() {
    const size_t n = static_cast<size_t>(StateCount());
    if (FStateTurns.size() < n) {
        FStateTurns.resize(n, 0);
    }
}

// Slots hold the shift plus 1, so the neutral filling is 1: a stored 0 reads as -1 and a stored 2
// as +1.
void TQorgUnitItem::EnsureAttributeSlots() {
    const size_t n = static_cast<size_t>(FDataBase.Attribs().Count());
    if (FAttributeShifts.size() < n) {
        FAttributeShifts.resize(n, 1);
    }
}

// Null both for a state that is not held and for an id without a record, so callers need a single
// test.
const TQorStatusItem* TQorgUnitItem::HeldState(int32_t state) const {
    if (!HasState(state)) {
        return nullptr;
    }
    return FDataBase.Statuses().Find(state);
}

void TQorgUnitItem::ClearBattleChanges() {
    FBattleAttack = 0;
    FBattleDefense = 0;
    FBattleSpirit = 0;
    FBattleAgility = 0;
}

namespace {

// Calls f with the record of each held state, in ascending id order, until it answers true.
// Only the held counters are walked: most units hold nothing, and the stats are asked for often.
template <class F> bool AnyHeldState(const TQorgUnitItem& unit, F f) {
    const TQorStatus& states = unit.DataBase().Statuses();
    for (size_t i = 0; i < unit.FStateTurns.size(); ++i) {
        if (unit.FStateTurns[i] == 0) {
            continue;
        }
        const TQorStatusItem* s = states.Find(static_cast<int32_t>(i + 1));
        // A counter may have no record in the database; it is passed over.
        if (s && f(*s)) {
            return true;
        }
    }
    return false;
}

// Attack and defence: halving and doubling states cancel each other.
int32_t HalveOrDouble(const TQorgUnitItem& unit, int32_t v, bool TQorStatusItem::*flag) {
    bool halves = false;
    bool doubles = false;
    // The callback answers false throughout, so every held state is seen. Two halving states still
    // halve only once: 75 becomes 37, not 18.
    AnyHeldState(unit, [&](const TQorStatusItem& s) {
        if (s.*flag) {
            halves = halves || s.ParamEffect == 0;
            doubles = doubles || s.ParamEffect == 1;
        }
        return false;
    });
    if (halves && !doubles) {
        // The lower bound matters for a value of 1, which integer division would turn into 0.
        return std::max(1, v / 2);
    }
    if (doubles && !halves) {
        return v * 2;
    }
    return v;
}

// Spirit and agility: the lowest-numbered held state with the flag decides alone.
int32_t FirstStateDecides(const TQorgUnitItem& unit, int32_t v, bool TQorStatusItem::*flag) {
    int32_t result = v;
    AnyHeldState(unit, [&](const TQorStatusItem& s) {
        if (!(s.*flag)) {
            return false;
        }
        // Any other ParamEffect leaves the value as it is but still ends the walk. If state 3
        // halves and state 7 doubles, 101 becomes 50 and state 7 is not looked at.
        result = s.ParamEffect == 0 ? std::max(1, v / 2) : (s.ParamEffect == 1 ? v * 2 : v);
        return true;
    });
    return result;
}

} // namespace

int32_t TQorgUnitItem::GetAttack() const {
    return EffectiveAttack(GetBaseAttack());
}

// Takes the base as an argument, so the battle change and the states can be applied to a base
// other than GetBaseAttack. The clamp comes before the states, so a doubled 9999 gives 19998. The
// sum is formed in 64 bits to keep it from overflowing.
int32_t TQorgUnitItem::EffectiveAttack(int32_t base) const {
    const int32_t v = Clamp32(int64_t{base} + FBattleAttack, 1, 9999);
    return HalveOrDouble(*this, v, &TQorStatusItem::AffectAttack);
}

int32_t TQorgUnitItem::GetDefense() const {
    const int32_t v = Clamp32(int64_t{GetBaseDefense()} + FBattleDefense, 1, 9999);
    return HalveOrDouble(*this, v, &TQorStatusItem::AffectDefense);
}

int32_t TQorgUnitItem::GetSpirit() const {
    const int32_t v = Clamp32(int64_t{GetBaseSpirit()} + FBattleSpirit, 1, 9999);
    return FirstStateDecides(*this, v, &TQorStatusItem::AffectSpirit);
}

int32_t TQorgUnitItem::GetAgility() const {
    const int32_t v = Clamp32(int64_t{GetBaseAgility()} + FBattleAgility, 1, 9999);
    return FirstStateDecides(*this, v, &TQorStatusItem::AffectAgility);
}

// Drops an earlier text, so that the number does not share the popup with it.
void TQorgUnitItem::ShowPopup(int32_t value, int32_t colour, int32_t timer) {
    FPopupText.clear();
    FPopupValue = value;
    FPopupColor = colour;
    FPopupTimer = timer;
}

void TQorgUnitItem::ShowPopupText(std::string_view text, int32_t timer) {
    FPopupText = text;
    FPopupTimer = timer;
}

// Does nothing for a unit at 0 HP; removing the death state is what brings it back to 1. The popup
// shows the amount asked for, the result is the amount gained: 30 healed at 90 of 100 HP shows 30
// and returns 10.
int32_t TQorgUnitItem::HealHp(int32_t n) {
    if (FHp == 0) {
        return 0;
    }
    const int32_t old = FHp;
    FHp = ClampHp(int64_t{FHp} + n, 1, GetMaxHp());
    ShowPopup(n, kPopupColorHeal, kPopupTimerLong);
    return FHp - old;
}

// The popup shows n even where less HP was left, and the result is the HP really lost. With 20 HP,
// n = 50 and mayKill false, HP ends at 1, the popup says 50 and 19 is returned.
int32_t TQorgUnitItem::DamageHp(int32_t n, bool mayKill) {
    if (FHp == 0) {
        return 0;
    }
    const int32_t old = FHp;
    FHp = ClampHp(int64_t{FHp} - n, 0, GetMaxHp());
    int32_t timer = kPopupTimerLong;
    // Tested before HP is put back to 1, so a blow that would have killed gets the short timer
    // either way.
    if (FHp == 0) {
        if (mayKill) {
            AddState(kStateDeath);
        } else {
            FHp = 1;
        }
        timer = kPopupTimerShort;
    }
    ShowPopup(n, kPopupColorDamage, timer);
    return old - FHp;
}

// Unlike DamageHp it shows a popup only if HP fell, and uses the short timer throughout.
void TQorgUnitItem::DamageHpShown(int32_t n, bool mayKill) {
    if (FHp == 0) {
        return;
    }
    const int32_t old = FHp;
    FHp = ClampHp(int64_t{FHp} - n, 0, GetMaxHp());
    if (FHp == 0) {
        if (mayKill) {
            AddState(kStateDeath);
        } else {
            FHp = 1;
        }
    }
    if (FHp < old) {
        // With 20 HP and n = 50, a blow that may kill shows 50; one that may not shows the 19
        // really lost.
        ShowPopup(mayKill ? n : old - FHp, kPopupColorDamage, kPopupTimerShort);
    }
}

// Works like a blow that may not kill, without touching the states: 30 HP less 50 is first clamped
// to 0, then raised to 1, and 29 is shown and returned.
int32_t TQorgUnitItem::DamageHpNonLethal(int32_t n) {
    const int32_t old = FHp;
    FHp = ClampHp(int64_t{FHp} - n, 0, GetMaxHp());
    if (FHp == 0) {
        FHp = 1;
    }
    if (FHp < old) {
        ShowPopup(old - FHp, kPopupColorDamage, kPopupTimerShort);
    }
    return old - FHp;
}

// The result is the part that fitted below the maximum, and no popup is shown.
int32_t TQorgUnitItem::GainSp(int32_t n) {
    const int32_t old = FSp;
    FSp = ClampHp(int64_t{FSp} + n, 0, GetMaxSp());
    return FSp - old;
}

// Returns the signed change, not the amount lost: taking 4 from 10 SP gives -4.
int32_t TQorgUnitItem::LoseSp(int32_t n) {
    const int32_t old = FSp;
    FSp = ClampHp(int64_t{FSp} - n, 0, GetMaxSp());
    return FSp - old;
}

int32_t TQorgUnitItem::BattleStatChange(int kind) const {
    switch (kind) {
    case kStatAttack:
        return FBattleAttack;
    case kStatDefense:
        return FBattleDefense;
    case kStatSpirit:
        return FBattleSpirit;
    case kStatAgility:
        return FBattleAgility;
    default:
        return 0;
    }
}

// Returns the change that took effect, which is 0 at a limit or for an unknown kind. With a base
// of 15 the stored change stays within -7 to 15, so the sum runs from 8 to 30; adding 10 to a
// change of 10 stores 15 and returns 5.
int32_t TQorgUnitItem::ChangeBattleStat(int kind, int32_t n) {
    int32_t* change = nullptr;
    int32_t base = 0;
    switch (kind) {
    case kStatAttack:
        change = &FBattleAttack;
        base = GetBaseAttack();
        break;
    case kStatDefense:
        change = &FBattleDefense;
        base = GetBaseDefense();
        break;
    case kStatSpirit:
        change = &FBattleSpirit;
        base = GetBaseSpirit();
        break;
    case kStatAgility:
        change = &FBattleAgility;
        base = GetBaseAgility();
        break;
    default:
        return 0;
    }
    const int32_t old = *change;
    // Not below half the base (rounded up) nor above double it.
    *change = ClampHp(int64_t{old} + n, -(base / 2), base);
    return *change - old;
}

// Attributes outside the list count as unshifted, which is why clearing the list is enough to undo
// all shifts.
int TQorgUnitItem::AttributeShift(int32_t attribute) const {
    if (attribute < 1 || static_cast<size_t>(attribute) > FAttributeShifts.size()) {
        return 0;
    }
    return int{FAttributeShifts[static_cast<size_t>(attribute - 1)]} - 1;
}

int TQorgUnitItem::GetEffectiveAttributeRank(int32_t attribute) const {
    return GetAttributeRank(attribute) + AttributeShift(attribute);
}

// The rank tested is the one without the shift, and the shift stops at -1, so repeated calls
// cannot lower it further. After a raise, the first call only returns the shift to 0.
bool TQorgUnitItem::LowerAttributeRank(int32_t attribute) {
    EnsureAttributeSlots();
    if (attribute < 1 || static_cast<size_t>(attribute) > FAttributeShifts.size()) {
        return false;
    }
    if (GetAttributeRank(attribute) < 1 || AttributeShift(attribute) < 0) {
        return false;
    }
    --FAttributeShifts[static_cast<size_t>(attribute - 1)];
    return true;
}

bool TQorgUnitItem::RaiseAttributeRank(int32_t attribute) {
    EnsureAttributeSlots();
    if (attribute < 1 || static_cast<size_t>(attribute) > FAttributeShifts.size()) {
        return false;
    }
    // Mirror of the lower limit: a rank of 3 can be shifted to 4, while a rank already above 3 is
    // refused.
    if (GetAttributeRank(attribute) > 3 || AttributeShift(attribute) > 0) {
        return false;
    }
    ++FAttributeShifts[static_cast<size_t>(attribute - 1)];
    return true;
}

int32_t TQorgUnitItem::GetStateTurns(int32_t state) const {
    if (state < 1 || static_cast<size_t>(state) > FStateTurns.size()) {
        return 0;
    }
    return FStateTurns[static_cast<size_t>(state - 1)];
}

void TQorgUnitItem::SetStateTurns(int32_t state, int32_t value) {
    EnsureStateSlots();
    // The list may be longer than the database's state count, since it does not shrink, so both
    // bounds are checked.
    if (state < 1 || state > StateCount() || static_cast<size_t>(state) > FStateTurns.size()) {
        return;
    }
    // Counters are 16 bits wide; without the clamp 65536 would wrap to 0 and read as not held.
    FStateTurns[static_cast<size_t>(state - 1)] = static_cast<uint16_t>(Clamp32(value, 0, 65535));
}

// Works in a fixed order: store the counter, set HP, drive out outranked states, then adjust pose
// and action in battle. The later steps ask about restrictions and limits, so they must see the
// final set of states.
void TQorgUnitItem::AddState(int32_t state) {
    if (state < 1 || state > StateCount()) {
        return;
    }
    SetStateTurns(state, 1);
    if (state == kStateDeath) {
        FHp = 0;
    }
    // A state of much higher priority drives out the lesser ones.
    int32_t top = INT32_MIN;
    for (int32_t s = 1; s <= StateCount(); ++s) {
        if (const TQorStatusItem* held = HeldState(s)) {
            top = std::max(top, held->Priority);
        }
    }
    for (int32_t s = 1; s <= StateCount(); ++s) {
        const TQorStatusItem* held = HeldState(s);
        // With a top priority of 60, states at 50 or below go and one at 51 stays. The state just
        // added takes part too and can be driven out at once. States held by equipment stay,
        // because RemoveState refuses them.
        if (held && int64_t{held->Priority} <= int64_t{top} - 10) {
            RemoveState(s);
        }
    }
    if (!InBattle()) {
        return;
    }
    FPose = kPoseStateHit;
    // A state that forces random attacks makes the chosen action obsolete, except for kActionKeep.
    if ((AttacksEnemiesAtRandom() || AttacksAlliesAtRandom()) && FAction.Kind != kActionKeep) {
        FActing = false;
        if (ChoosesOwnAction()) {
            ChooseAutoAction();
        }
    }
    if (!CanAct()) {
        FActing = false;
        FAction.Kind = kActionNone;
    }
    // The new state may limit skills or lower what the unit can use, so a skill already chosen is
    // checked again.
    if (FAction.Kind == kActionSkill && !CanUseSkill(FAction.Id)) {
        FActing = false;
        FAction.Kind = kActionNone;
    }
    // Comes after the steps above so that the dead pose replaces the hit pose set earlier.
    if (FHp == 0) {
        FPose = kPoseDead;
        ClearBattleChanges();
        FAttributeShifts.clear();
        FActing = false;
        FGauge = 0;
    }
}

void TQorgUnitItem::RemoveState(int32_t state) {
    if (state < 1 || state > StateCount()) {
        return;
    }
    if (EquipmentHoldsState(state)) {
        return;
    }
    // Both answers are taken before the counter is cleared, as the comparison below has to tell
    // whether this removal ended a forced attack. Another held state with the same restriction
    // keeps the action alive.
    const bool enemiesBefore = AttacksEnemiesAtRandom();
    const bool alliesBefore = AttacksAlliesAtRandom();
    SetStateTurns(state, 0);
    if (state == kStateDeath) {
        // Keeps HP and the death state in step: a revived unit has at least 1 HP.
        FHp = std::max(FHp, 1);
    }
    if (!InBattle()) {
        return;
    }
    if ((enemiesBefore && !AttacksEnemiesAtRandom()) ||
        (alliesBefore && !AttacksAlliesAtRandom())) {
        FAction.Kind = kActionNone;
    }
    if (IsActor() && FHooks.RefreshPose) {
        FHooks.RefreshPose(*this);
    }
}

// Clears the counters directly, so the battle steps of RemoveState do not run, and sets HP
// afterwards without passing through the value 1.
void TQorgUnitItem::FullRecover() {
    std::fill(FStateTurns.begin(), FStateTurns.end(), 0);
    FHp = GetMaxHp();
    FSp = GetMaxSp();
}

void TQorgUnitItem::EndBattle() {
    FAction.Reset();
    ClearBattleChanges();
    for (int32_t s = 1; s <= StateCount(); ++s) {
        const TQorStatusItem* held = HeldState(s);
        // A state with Persistence 1 also goes if it has a chance of release. Going through
        // RemoveState leaves states that equipment holds.
        if (held && (held->Persistence == 0 || held->ReleaseChance > 0)) {
            RemoveState(s);
        }
    }
    FAttributeShifts.clear();
    FActing = false;
    FCharged = false;
}

int32_t TQorgUnitItem::TopState() const {
    int32_t best = 0;
    int32_t bestPriority = 0;
    for (int32_t s = 1; s <= StateCount(); ++s) {
        const TQorStatusItem* held = HeldState(s);
        // Ascending ids: on equal priority the later (higher) id wins.
        if (held && (best == 0 || held->Priority >= bestPriority)) {
            best = s;
            bestPriority = held->Priority;
        }
    }
    return best;
}

std::string TQorgUnitItem::TopStateName() const {
    const int32_t top = TopState();
    if (top == 0) {
        return FDataBase.Vocabulary().NormalStatusText;
    }
    return FDataBase.Statuses().ItemById(top).Name;
}

int32_t TQorgUnitItem::TopStateColor() const {
    const int32_t top = TopState();
    return top == 0 ? 0 : FDataBase.Statuses().ItemById(top).Color;
}

// Fills the slots from the highest priority down, with the higher id first on a tie, and puts 0 in
// slots left over. Ids 1, 2, 3 with priorities 40, 60, 60 come out as 3, 2, 1.
void TQorgUnitItem::UpdateShownStates() {
    for (int i = 0; i < kShownStateCount; ++i) {
        int32_t best = 0;
        int32_t bestPriority = 0;
        for (int32_t s = 1; s <= StateCount(); ++s) {
            const TQorStatusItem* held = HeldState(s);
            // Only slots before i are searched: they are already rewritten, while the later ones
            // still hold the previous result.
            if (!held || std::find(FShownStates.begin(), FShownStates.begin() + i, s) !=
                             FShownStates.begin() + i) {
                continue;
            }
            if (best == 0 || held->Priority >= bestPriority) {
                best = s;
                bestPriority = held->Priority;
            }
        }
        FShownStates[static_cast<size_t>(i)] = best;
    }
}

int32_t TQorgUnitItem::HitRateLimit() const {
    int32_t rate = 100;
    bool any = false;
    for (int32_t s = 1; s <= StateCount(); ++s) {
        if (const TQorStatusItem* held = HeldState(s)) {
            // The first held state replaces the starting 100 instead of being compared with it, so
            // a single rate of 130 counts as 130; together with one of 80 the result is 80.
            rate = any ? std::min(rate, held->HitRate) : held->HitRate;
            any = true;
        }
    }
    return rate;
}

namespace {

template <class F> bool AnyHeld(const TQorgUnitItem& unit, F test) {
    return AnyHeldState(unit, test);
}

} // namespace

bool TQorgUnitItem::AvoidsAttacks() const {
    return AnyHeld(*this, [](const TQorStatusItem& s) { return s.EvadeAttacks; });
}

bool TQorgUnitItem::ReflectsMagic() const {
    return AnyHeld(*this, [](const TQorStatusItem& s) { return s.ReflectSkills; });
}

bool TQorgUnitItem::EquipmentCursed() const {
    return AnyHeld(*this, [](const TQorStatusItem& s) { return s.LockEquipment; });
}

bool TQorgUnitItem::CanAct() const {
    return !AnyHeld(*this, [](const TQorStatusItem& s) { return s.Restriction == 1; });
}

bool TQorgUnitItem::AttacksEnemiesAtRandom() const {
    return AnyHeld(*this, [](const TQorStatusItem& s) { return s.Restriction == 2; });
}

bool TQorgUnitItem::AttacksAlliesAtRandom() const {
    return AnyHeld(*this, [](const TQorStatusItem& s) { return s.Restriction == 3; });
}

// Holds only if no held state has a Restriction of 1, 2 or 3.
bool TQorgUnitItem::IsUnderControl() const {
    return CanAct() && !AttacksEnemiesAtRandom() && !AttacksAlliesAtRandom();
}

// Both conditions must meet in one state; a releasable restriction next to a harmless permanent
// state does not count.
bool TQorgUnitItem::IsDisabledForGood() const {
    return AnyHeld(
        *this, [](const TQorStatusItem& s) { return s.Restriction == 1 && s.ReleaseChance == 0; });
}

// The two cost kinds round differently when halved. A rate of 5 with 130 maximum SP costs 6,
// halved 3, rounding down at both steps; a fixed cost of 7 is halved upwards to 4.
int32_t TQorgUnitItem::SkillSpCost(int32_t skill) const {
    const TQorSkillItem& record = FDataBase.Skills().ItemById(skill);
    if (record.SpCostByRate != 0) {
        const int32_t cost = static_cast<int32_t>(int64_t{GetMaxSp()} * record.SpCostRate / 100);
        return HalvesSpCost() ? cost / 2 : cost;
    }
    return HalvesSpCost() ? static_cast<int32_t>((int64_t{record.SpCost} + 1) / 2) : record.SpCost;
}

// Answers for the current scene only, without regard to SP or states, which CanUseSkill checks
// first. Outside menu and battle nothing is usable.
bool TQorgUnitItem::SkillUsableHere(const TQorSkillItem& skill) const {
    if (InMenu()) {
        switch (skill.SkillType) {
        case 1:
            // A hook that is not set counts as not usable.
            return FHooks.TeleportUsable && FHooks.TeleportUsable();
        case 2:
            return FHooks.EscapeUsable && FHooks.EscapeUsable();
        case 3:
            return skill.FieldUse;
        default:
            break;
        }
        // In the menu, skills of the remaining types need a scope from 2 to 4 and something to act
        // on there: HP, SP or a state with Persistence 1.
        if (skill.Scope < 2 || skill.Scope > 4) {
            return false;
        }
        if (skill.AffectHp || skill.AffectSp) {
            return true;
        }
        const TQorStatus& states = FDataBase.Statuses();
        for (int i = 0; i < states.Count(); ++i) {
            const TQorStatusItem& s = *states.ItemAt(i);
            if (skill.HasState(s.Id()) && s.Persistence == 1) {
                return true;
            }
        }
        return false;
    }
    if (InBattle()) {
        return skill.IsNormal() || (skill.SkillType == 3 && skill.BattleUse);
    }
    return false;
}

bool TQorgUnitItem::CanUseSkill(int32_t skill) const {
    if (skill == 0) {
        return false;
    }
    const TQorSkillItem& record = FDataBase.Skills().ItemById(skill);
    if (SkillSpCost(skill) > FSp) {
        return false;
    }
    // Of all held states the lowest limit counts, and an influence equal to it is already refused:
    // limits of 5 and 3 bar skills from 3 upwards. Without a limiting state, influences up to 10
    // pass.
    int32_t physicalLimit = kNoSkillLimit;
    int32_t magicLimit = kNoSkillLimit;
    const TQorStatus& states = FDataBase.Statuses();
    for (int i = 0; i < states.Count(); ++i) {
        const TQorStatusItem& s = *states.ItemAt(i);
        if (!HasState(s.Id())) {
            continue;
        }
        if (s.LimitAttackSkills) {
            physicalLimit = std::min(physicalLimit, s.AttackSkillLimit);
        }
        if (s.LimitSpiritSkills) {
            magicLimit = std::min(magicLimit, s.SpiritSkillLimit);
        }
    }
    if (record.AttackInfluence >= physicalLimit || record.SpiritInfluence >= magicLimit) {
        return false;
    }
    if (IsActor() && !record.AttribDefense) {
        // A physical attribute of the skill must be carried by the actor's weapon.
        const TQorAttrib& attribs = FDataBase.Attribs();
        for (int i = 0; i < attribs.Count(); ++i) {
            const TQorAttribItem& a = *attribs.ItemAt(i);
            if (record.HasAttrib(a.Id()) && a.AttribType == 0 && !WeaponHasAttribute(a.Id())) {
                return false;
            }
        }
    }
    return SkillUsableHere(record);
}

// Judges the target, not the user's SP or restrictions. Scopes 0 and 1 only need a living target;
// for the others, a dead target is served only by a skill that lists the death state.
bool TQorgUnitItem::IsSkillUseful(int32_t skill, const TQorgUnitItem& target) const {
    const TQorSkillItem& record = FDataBase.Skills().ItemById(skill);
    if (record.SkillType == 3) {
        return true;
    }
    if (!record.IsNormal()) {
        return false;
    }
    if (record.Scope <= 1) {
        return target.IsAlive();
    }
    if (!target.IsAlive()) {
        return record.HasState(kStateDeath);
    }
    if (record.AffectHp || record.AffectSp || record.AffectAttack || record.AffectDefense ||
        record.AffectSpirit || record.AffectAgility) {
        return true;
    }
    for (int32_t s = 1; s <= StateCount(); ++s) {
        // One state shared by the skill and the target is enough.
        if (record.HasState(s) && target.HasState(s)) {
            return true;
        }
    }
    if (record.AttribDefense) {
        // Any listed attribute will do here; the target's present rank or shift is not consulted.
        for (int32_t a = 1; a <= FDataBase.Attribs().Count(); ++a) {
            if (record.HasAttrib(a)) {
                return true;
            }
        }
    }
    return false;
}
