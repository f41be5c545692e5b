/*
 * Keeps the party's shared state: up to four members with their face pictures, gold, the item bag,
 * two countdown timers and the battle and step counters. The bag is three parallel arrays sorted
 * by item id, and every change to them keeps entry i of each on the same item. Members are stored
 * as ids only; the actors themselves live in the player list, which is told of this object on
 * construction and must outlive it. Steps and turns are counted by the inline methods, and the
 * step effects and turn tests here read those counters. Lookups, step effects and timers report
 * outward through optional hooks, which are tested before each call.
 */
#include "game/LGD_PartyInfo.h"

#include "data/DataBaseObj.h"
#include "game/LGD_Player.h"
#include "game/LGD_System.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr uint8_t kSceneMenu = 1;
constexpr uint8_t kSceneBattle = 2;
constexpr int kFaceColumns = 4;
// An integer chunk the save file holds whatever its value.
constexpr int32_t kWriteAlways = std::numeric_limits<int32_t>::min();

// Takes the value as 64 bits, so a caller's sum or difference of two 32-bit numbers is complete
// before it is limited and cannot wrap.
int32_t Clamp32(int64_t v, int32_t lo, int32_t hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi));
}

// State ids start at 1, so the loop runs up to and including Count(). It stops at the first state
// the skill has.
bool AnyStateIn(TQorDataBase& dataBase, const TQorSkillItem& skill) {
    for (int32_t s = 1; s <= dataBase.Statuses().Count(); ++s) {
        if (skill.HasState(s)) {
            return true;
        }
    }
    return false;
}

} // namespace

TQorgPartyInfo::TQorgPartyInfo(TQorDataBase& dataBase, TQorgSystem& system, TQorgPlayer& players,
                               const TQorgHooks& hooks)
    : FDataBase(dataBase), FSystem(system), FPlayers(players), FHooks(hooks) {
    for (TVantorSheet& face : FFaces) {
        face.SetSize(kFaceSize, kFaceSize);
        face.SetTransparent(true);
    }
    // Registering hands out this object's address, so the destructor has to take it back. The call
    // to Clear below is qualified because a virtual call in a constructor does not reach a derived
    // override.
    FPlayers.AttachParty(this);
    TQorgPartyInfo::Clear();
}

TQorgPartyInfo::~TQorgPartyInfo() {
    // Without this the player list would keep a pointer to a destroyed party.
    FPlayers.AttachParty(nullptr);
}

void TQorgPartyInfo::Clear() {
    TCatalogBaseItem::Clear();
    FMembers.clear();
    FBagItemIds.clear();
    FBagCounts.clear();
    FBagUses.clear();
    FGold = 0;
    FTimers = {};
    FBattleCount = FVictoryCount = FDefeatCount = FEscapeCount = FBattleTurns = FStepCount = 0;
    for (TVantorSheet& face : FFaces) {
        face.Clear();
    }
}

void TQorgPartyInfo::Describe(TCatalogDescriber& d) {
    d.Integer(1, "MemberCount", FMemberCount, kWriteAlways, 0);
    d.Dynamic(2, "Members", FMembers);
    d.Integer(11, "BagCount", FBagCount, kWriteAlways, 0);
    d.Dynamic(12, "BagItemIds", FBagItemIds);
    d.Dynamic(13, "BagCounts", FBagCounts);
    d.Dynamic(14, "BagUses", FBagUses);
    d.Integer(21, "Gold", FGold, 0);
    static constexpr const char* kTimerNames[2][4] = {
        {"Timer1Frames", "Timer1Running", "Timer1Visible", "Timer1InBattle"},
        {"Timer2Frames", "Timer2Running", "Timer2Visible", "Timer2InBattle"}};
    // Each timer takes four consecutive ids from 23 on: 23 to 26 for the first and 27 to 30 for
    // the second. The order of the fields is therefore part of the save format.
    for (size_t t = 0; t < FTimers.size(); ++t) {
        const int base = 23 + 4 * static_cast<int>(t);
        d.Integer(base, kTimerNames[t][0], FTimers[t].Frames, 0);
        d.Boolean(base + 1, kTimerNames[t][1], FTimers[t].Running, false);
        d.Boolean(base + 2, kTimerNames[t][2], FTimers[t].Visible, false);
        d.Boolean(base + 3, kTimerNames[t][3], FTimers[t].InBattle, false);
    }
    d.Integer(32, "BattleCount", FBattleCount, 0);
    d.Integer(33, "DefeatCount", FDefeatCount, 0);
    d.Integer(34, "EscapeCount", FEscapeCount, 0);
    d.Integer(35, "VictoryCount", FVictoryCount, 0);
    d.Integer(41, "BattleTurns", FBattleTurns, 0);
    d.Integer(42, "StepCount", FStepCount, 0);
}

void TQorgPartyInfo::AfterLoad() {
    TCatalogBaseItem::AfterLoad();
    // A negative stored count is taken as 0, and the cap is never above the array's own size, so
    // the resizes below can only shorten. With a stored bag count of 5 and arrays of 5, 3 and 5
    // entries, all three end up with 3.
    const auto limit = [](int32_t count, size_t cap) {
        return std::min(static_cast<size_t>(std::max(count, 0)), cap);
    };
    FMembers.resize(limit(FMemberCount, std::min<size_t>(FMembers.size(), kPartyLimit)));
    const size_t bag =
        limit(FBagCount, std::min({FBagItemIds.size(), FBagCounts.size(), FBagUses.size()}));
    FBagItemIds.resize(bag);
    FBagCounts.resize(bag);
    FBagUses.resize(bag);
    // The counts may have been cut above, so they are taken again from the real array sizes.
    BeforeSave();
}

void TQorgPartyInfo::BeforeSave() {
    TCatalogBaseItem::BeforeSave();
    FMemberCount = static_cast<int32_t>(FMembers.size());
    FBagCount = static_cast<int32_t>(FBagItemIds.size());
}

void TQorgPartyInfo::Reset() {
    Clear();
    const TQorSystem& system = FDataBase.System();
    const int actors = FDataBase.Players().Count();
    for (int i = 0; i < system.PartyCount; ++i) {
        const int32_t actor = system.PartyActorAt(i);
        // Ids outside the actor table are skipped here, because AddMember would raise an error for
        // them. Duplicates and actors beyond the party limit are left to AddMember, which ignores
        // them.
        if (actor >= 1 && actor <= actors) {
            AddMember(actor);
        }
    }
}

void TQorgPartyInfo::AddMember(int32_t actor) {
    if (MemberCount() >= kPartyLimit || HasMember(actor)) {
        return;
    }
    // Looked up before the list changes, so a raised error leaves the party as it was.
    FPlayers.Actor(actor); // an unknown actor raises its lookup error
    FMembers.push_back(static_cast<uint16_t>(actor));
    LoadFace(MemberCount() - 1);
}

void TQorgPartyInfo::RemoveMember(int32_t actor) {
    const auto at = std::find(FMembers.begin(), FMembers.end(), actor);
    if (at == FMembers.end()) {
        return;
    }
    const int from = static_cast<int>(at - FMembers.begin());
    FMembers.erase(at);
    // Members behind the removed one move up a slot, so their faces have to be loaded again, while
    // the slots before it stay valid. Removing 5 from 3, 5, 7 loads the face of 7 into slot 1 and
    // clears slots 2 and 3, which have no member.
    for (int slot = from; slot < kPartyLimit; ++slot) {
        LoadFace(slot);
    }
}

TQorgPlayerItem* TQorgPartyInfo::Member(int index) const {
    // MemberId gives 0 for an index outside the party, so 0 stands for no member and is never
    // looked up.
    const int32_t id = MemberId(index);
    return id == 0 ? nullptr : &FPlayers.Actor(id);
}

int32_t TQorgPartyInfo::MemberId(int index) const {
    if (index < 0 || index >= MemberCount()) {
        return 0;
    }
    return FMembers[static_cast<size_t>(index)];
}

bool TQorgPartyInfo::HasMember(int32_t actor) const {
    return std::find(FMembers.begin(), FMembers.end(), actor) != FMembers.end();
}

void TQorgPartyInfo::LoadFace(int slot) {
    if (slot < 0 || slot >= kPartyLimit) {
        return;
    }
    TVantorSheet& sheet = FFaces[static_cast<size_t>(slot)];
    const TQorgPlayerItem* member = Member(slot);
    if (!member) {
        sheet.Clear();
        return;
    }
    // The face index counts cells row by row, four to a row, and a negative one is taken as 0.
    // Index 6 gives column 2 and row 1, so the cell starts at pixel (96, 48). With no face name or
    // no lookup hook the path passed on is empty.
    const TQorgGraphic face = member->GetFace();
    const std::string path =
        face.Name.empty() || !FHooks.FindFaceFile ? std::string() : FHooks.FindFaceFile(face.Name);
    const int index = std::max(face.Index, 0);
    sheet.LoadFromFile(
        path, TPoint{(index % kFaceColumns) * kFaceSize, (index / kFaceColumns) * kFaceSize}, true);
}

void TQorgPartyInfo::LoadFaces() {
    for (int slot = 0; slot < kPartyLimit; ++slot) {
        LoadFace(slot);
    }
}

void TQorgPartyInfo::DrawFace(TVantorBoard& board, int slot, int x, int y) {
    if (slot < 0 || slot >= kPartyLimit) {
        return;
    }
    TVantorSheet& sheet = FFaces[static_cast<size_t>(slot)];
    board.DrawSheet(x, y, sheet.BoundsRect(), sheet);
}

// The bag.

int TQorgPartyInfo::BagIndex(int32_t item) const {
    // A binary search, which relies on the ids being in ascending order. lower_bound gives the
    // first id not below the item, so the entry found still has to be compared with it.
    const auto at = std::lower_bound(FBagItemIds.begin(), FBagItemIds.end(), item);
    if (at == FBagItemIds.end() || *at != item) {
        return -1;
    }
    return static_cast<int>(at - FBagItemIds.begin());
}

void TQorgPartyInfo::AddItem(int32_t item, int32_t n) {
    if (item == 0 || n <= 0) {
        return;
    }
    FDataBase.Items().ItemById(item); // an unknown item raises its lookup error
    // The bag stores 16-bit ids; a larger one would be cut to a different item by the cast below.
    if (item < 0 || item > UINT16_MAX) {
        return;
    }
    const int index = BagIndex(item);
    if (index >= 0) {
        // Pieces above the limit are lost: 95 and 10 more give 99. The sum is made in 64 bits, so
        // a huge n cannot overflow before it is limited.
        uint8_t& count = FBagCounts[static_cast<size_t>(index)];
        count = static_cast<uint8_t>(std::min<int64_t>(kItemCountLimit, int64_t{count} + n));
        return;
    }
    const auto at = std::lower_bound(FBagItemIds.begin(), FBagItemIds.end(), item);
    // The offset is taken before the first insert, which invalidates the iterator, and is then
    // used for all three arrays. Adding item 5 to a bag of 3 and 9 puts its id, count and zero
    // uses at position 1.
    const auto offset = at - FBagItemIds.begin();
    FBagItemIds.insert(at, static_cast<uint16_t>(item));
    FBagCounts.insert(FBagCounts.begin() + offset,
                      static_cast<uint8_t>(std::min<int32_t>(kItemCountLimit, n)));
    FBagUses.insert(FBagUses.begin() + offset, 0);
}

void TQorgPartyInfo::LoseItem(int32_t item, int32_t n) {
    // A count of zero or less is treated like an absent item, so a negative n cannot add pieces.
    const int index = n <= 0 ? -1 : BagIndex(item);
    if (index < 0) {
        return;
    }
    const size_t i = static_cast<size_t>(index);
    const int64_t left = std::max<int64_t>(0, int64_t{FBagCounts[i]} - n);
    FBagCounts[i] = static_cast<uint8_t>(left);
    // The spent uses belong to the current piece, so after any loss the remaining pieces start
    // again at 0.
    FBagUses[i] = 0;
    // An entry with no pieces is removed from all three arrays at the same position, so a listed
    // item has at least one piece after a loss.
    if (left == 0) {
        FBagItemIds.erase(FBagItemIds.begin() + index);
        FBagCounts.erase(FBagCounts.begin() + index);
        FBagUses.erase(FBagUses.begin() + index);
    }
}

void TQorgPartyInfo::UseItemCharge(int32_t item) {
    const int index = BagIndex(item);
    if (index < 0) {
        return;
    }
    const TQorItemItem& record = FDataBase.Items().ItemById(item);
    // Items with a use count of 0 are not consumed by use, and neither are those that invoke a
    // skill.
    if (record.Uses == 0 || record.InvokesSkill) {
        return;
    }
    uint8_t& uses = FBagUses[static_cast<size_t>(index)];
    if (uses < UINT8_MAX) {
        ++uses;
    }
    // With Uses at 3, the first two calls only raise the counter to 1 and 2; the third takes one
    // piece away, and LoseItem sets the counter back to 0. LoseItem may erase the entry, so the
    // reference must not be used after it.
    if (uses >= record.Uses) {
        LoseItem(item, 1);
    }
}

int32_t TQorgPartyInfo::ItemCount(int32_t item) const {
    const int index = BagIndex(item);
    return index < 0 ? 0 : FBagCounts[static_cast<size_t>(index)];
}

int32_t TQorgPartyInfo::ItemUses(int32_t item) const {
    const int index = BagIndex(item);
    return index < 0 ? 0 : FBagUses[static_cast<size_t>(index)];
}

int32_t TQorgPartyInfo::EquippedCount(int32_t item) const {
    // Item 0 means no item, so slots holding 0 must not be counted as matches.
    if (item == 0) {
        return 0;
    }
    int32_t count = 0;
    for (int i = 0; i < MemberCount(); ++i) {
        const TQorgPlayerItem& actor = *Member(i);
        for (int slot = 0; slot < kEquipmentSlotCount; ++slot) {
            count += actor.EquipmentAt(slot) == item ? 1 : 0;
        }
    }
    return count;
}

bool TQorgPartyInfo::HasItem(int32_t item) const {
    return ItemCount(item) > 0 || EquippedCount(item) > 0;
}

int32_t TQorgPartyInfo::ItemAt(int index) const {
    if (index < 0 || index >= ItemKindCount()) {
        return 0;
    }
    return FBagItemIds[static_cast<size_t>(index)];
}

int32_t TQorgPartyInfo::ItemCountAt(int index) const {
    if (index < 0 || index >= ItemKindCount()) {
        return 0;
    }
    return FBagCounts[static_cast<size_t>(index)];
}

// Skill types 1 and 2 depend on their hooks, and an unset hook means not usable. Type 3 follows
// the skill's own field flag. Any other type needs a scope above 1, an effect on HP, SP or at
// least one state, and a member who may use the item and is able to act.
bool TQorgPartyInfo::SkillItemUsable(const TQorItemItem& item) const {
    const TQorSkillItem& skill = FDataBase.Skills().ItemById(item.SkillId);
    switch (skill.SkillType) {
    case 1:
        return FHooks.TeleportUsable && FHooks.TeleportUsable();
    case 2:
        return FHooks.EscapeUsable && FHooks.EscapeUsable();
    case 3:
        return skill.FieldUse;
    default:
        break;
    }
    if (skill.Scope <= 1) {
        return false;
    }
    if (!skill.AffectHp && !skill.AffectSp && !AnyStateIn(FDataBase, skill)) {
        return false;
    }
    for (int i = 0; i < MemberCount(); ++i) {
        const TQorgPlayerItem& actor = *Member(i);
        if (actor.IsUsableBy(item) && actor.CanAct()) {
            return true;
        }
    }
    return false;
}

bool TQorgPartyInfo::CanUseItemNow(int32_t item) const {
    if (item == 0) {
        return false;
    }
    // Only the scene and the item's record decide; whether the party owns the item is not checked
    // here.
    const TQorItemItem& record = FDataBase.Items().ItemById(item);
    if (FSystem.Scene == kSceneMenu) {
        // An item that invokes a skill with scope 2 to 4 is usable in the menu whatever its type.
        // With another scope its type decides below.
        if (record.InvokesSkill) {
            const TQorSkillItem& skill = FDataBase.Skills().ItemById(record.SkillId);
            if (skill.Scope >= 2 && skill.Scope <= 4) {
                return true;
            }
        }
        switch (record.ItemType) {
        case 6:
        case 7:
        case 8:
            return true;
        case 9:
            return SkillItemUsable(record);
        case 10:
            return record.SwitchOnField;
        default:
            return false;
        }
    }
    if (FSystem.Scene == kSceneBattle) {
        if (record.InvokesSkill) {
            return true;
        }
        switch (record.ItemType) {
        case 6:
            return !record.FieldOnly;
        case 9: {
            const TQorSkillItem& skill = FDataBase.Skills().ItemById(record.SkillId);
            return skill.IsNormal() || (skill.SkillType == 3 && skill.BattleUse);
        }
        case 10:
            return record.SwitchInBattle;
        default:
            return false;
        }
    }
    // In scenes other than the menu and battle no item is usable.
    return false;
}

// Both ends hold either way, so a negative amount cannot carry gold past them.
void TQorgPartyInfo::GainGold(int32_t n) {
    FGold = Clamp32(int64_t{FGold} + n, 0, kGoldLimit);
}

void TQorgPartyInfo::LoseGold(int32_t n) {
    FGold = Clamp32(int64_t{FGold} - n, 0, kGoldLimit);
}

// Timers.

TQorgTimer* TQorgPartyInfo::TimerPtr(int which) {
    if (which != 1 && which != 2) {
        return nullptr;
    }
    return &FTimers[static_cast<size_t>(which - 1)];
}

const TQorgTimer& TQorgPartyInfo::Timer(int which) const {
    // A shared timer with all fields at their defaults, so a number other than 1 or 2 reads as
    // stopped with 0 frames.
    static const TQorgTimer kNone;
    return which == 1 || which == 2 ? FTimers[static_cast<size_t>(which - 1)] : kNone;
}

void TQorgPartyInfo::SetTimer(int which, int32_t seconds) {
    if (TQorgTimer* timer = TimerPtr(which)) {
        // The extra 59 frames show the set seconds for a whole second before the first tick.
        timer->Frames = Clamp32(int64_t{seconds} * 60 + 59, 0, kTimerFrameLimit);
    }
}

void TQorgPartyInfo::StartTimer(int which, bool visible, bool inBattle) {
    if (TQorgTimer* timer = TimerPtr(which)) {
        timer->Running = true;
        timer->Visible = visible;
        timer->InBattle = inBattle;
    }
}

// The frames are kept, so a later StartTimer goes on from the time that was left.
void TQorgPartyInfo::StopTimer(int which) {
    if (TQorgTimer* timer = TimerPtr(which)) {
        timer->Running = false;
        timer->Visible = false;
        timer->InBattle = false;
    }
}

void TQorgPartyInfo::TickTimers() {
    const bool inBattle = FSystem.Scene == kSceneBattle;
    for (TQorgTimer& timer : FTimers) {
        // A timer started without the battle flag waits while a battle lasts.
        if (!timer.Running || timer.Frames <= 0 || (inBattle && !timer.InBattle)) {
            continue;
        }
        --timer.Frames;
        // The remainder becomes 59 just when the shown second drops, for example from 600 frames
        // to 599, so the map events are refreshed once a second and not on each frame.
        if (timer.Frames % 60 == 59 && FHooks.RefreshMapEvents) {
            FHooks.RefreshMapEvents();
        }
        // The timer stops as soon as it shows 0 seconds, not at 0 frames. Set to 10 seconds it
        // starts at 659 frames and stops at 59, after exactly 600 ticks. The refresh above comes
        // first, so on that last tick its hook still finds the timer running.
        if (timer.Frames / 60 == 0) {
            timer.Running = false;
        }
    }
}

int32_t TQorgPartyInfo::TimerSeconds(int which) const {
    return Timer(which).Frames / 60;
}

// Tests for turn b, then every a turns after it: a = 3 and b = 2 match turns 2, 5 and 8. With a =
// 0 only turn b itself matches, which also keeps zero out of the remainder. A negative a never
// matches.
bool TQorgPartyInfo::TurnMatches(int32_t a, int32_t b) const {
    if (a == 0) {
        return FBattleTurns == b;
    }
    if (a > 0) {
        // The lower bound is needed because the remainder alone would also match earlier turns:
        // with a = 3 and b = 4, turn 1 has the same remainder.
        return FBattleTurns >= b && FBattleTurns % a == b % a;
    }
    return false;
}

void TQorgPartyInfo::ApplyStepEffects() {
    bool flash = false;
    for (int i = 0; i < MemberCount(); ++i) {
        TQorgPlayerItem& actor = *Member(i);
        const TQorStatus& states = FDataBase.Statuses();
        for (int k = 0; k < states.Count(); ++k) {
            const TQorStatusItem& s = *states.ItemAt(k);
            if (!actor.HasState(s.Id())) {
                continue;
            }
            // An interval of 3 acts on steps 3, 6, 9 and so on, counted for the whole party and
            // not from when the state began. Testing for a positive interval first avoids dividing
            // by zero.
            if (s.HpFieldSteps > 0 && FStepCount % s.HpFieldSteps == 0) {
                if (s.HpChangeType == 1) {
                    actor.HealHp(s.HpFieldChange);
                } else if (s.HpChangeType == 0) {
                    actor.DamageHp(s.HpFieldChange, false);
                    flash = true;
                }
            }
            if (s.SpFieldSteps > 0 && FStepCount % s.SpFieldSteps == 0) {
                if (s.SpChangeType == 1) {
                    actor.GainSp(s.SpFieldChange);
                } else if (s.SpChangeType == 0) {
                    actor.LoseSp(s.SpFieldChange);
                    flash = true;
                }
            }
        }
    }
    // The hook is called once after all members are done, however many of them lost HP or SP.
    if (flash && FHooks.StepDamageFlash) {
        FHooks.StepDamageFlash();
    }
}

int32_t TQorgPartyInfo::AverageAgility() const {
    if (MemberCount() == 0) {
        return 1;
    }
    int64_t sum = 0;
    for (int i = 0; i < MemberCount(); ++i) {
        sum += Member(i)->GetAgility();
    }
    // The division drops the fraction, so 10 and 15 average to 12. An average of 0 is returned as
    // 1, as for an empty party, so the result is never 0.
    const int32_t average = static_cast<int32_t>(sum / MemberCount());
    return average == 0 ? 1 : average;
}

int32_t TQorgPartyInfo::AverageLevel() const {
    if (MemberCount() == 0) {
        return 1;
    }
    int64_t sum = 0;
    for (int i = 0; i < MemberCount(); ++i) {
        sum += Member(i)->FLevel;
    }
    const int32_t average = static_cast<int32_t>(sum / MemberCount());
    return average == 0 ? 1 : average;
}

int32_t TQorgPartyInfo::Exhaustion() const {
    double hp = 0, maxHp = 0, sp = 0, maxSp = 0;
    for (int i = 0; i < MemberCount(); ++i) {
        const TQorgPlayerItem& actor = *Member(i);
        hp += actor.FHp;
        maxHp += actor.GetMaxHp();
        sp += actor.FSp;
        maxSp += actor.GetMaxSp();
    }
    if (maxHp == 0) {
        return 0; // no members: nobody is tired
    }
    // HP counts for two thirds and SP for one third. Half of each left gives (1 + 0.5) * 100 / 3 =
    // 50, so the result is 50. The fraction is dropped before subtracting, which rounds exhaustion
    // up: 99 of 100 HP with full SP gives 1. If no member has any SP, the divisor 1 makes that
    // part 0, and full HP alone gives 100 - 66 = 34.
    const double value =
        100 - std::trunc((hp / maxHp * 2 + sp / (maxSp == 0 ? 1 : maxSp)) * 100 / 3);
    // Written as a negated range test so that a value that is not a number is caught as well; it
    // would pass a test for below 0 or above 100.
    if (!(value >= 0 && value <= 100)) {
        throw std::logic_error("LGD_PartyInfo: exhaustion out of range");
    }
    return static_cast<int32_t>(value);
}
