/*
 * Sets up both sides of a battle on the battle screen and picks actions for monsters that act by
 * themselves. Setup builds a troop from its database record, settles the formation, writes it back
 * to the battle field and places the monsters. PlaceActors reads that same field for the party, so
 * it sees the settled formation only when it runs after Setup. Both placers turn a unit's rank
 * among n units into pixels through the fraction tables and the battle grid, and also set the
 * starting gauges. ChooseAutoAction later weighs a monster's listed actions against the state of
 * the battle and fills in its FAction.
 */
#include "game/LGD_Monster.h"

#include "base/Helpers.h"
#include "data/DataBaseObj.h"
#include "engine/AssetLookup.h"
#include "game/LGD_PartyInfo.h"
#include "game/LGD_Player.h"
#include "game/LGD_System.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace {

using TRow = std::array<double, kPlacementLimit>;

// Row n - 1 serves n units and column k is the unit's rank; unlisted cells are zero. With four
// units, rank 2 reads 0.66.
constexpr std::array<TRow, kPlacementLimit> kSpread{{
    {0.5},
    {0.0, 1.0},
    {0.0, 0.5, 1.0},
    {0.0, 0.33, 0.66, 1.0},
    {0.0, 0.25, 0.5, 0.75, 1.0},
    {0.0, 0.0, 0.5, 0.5, 1.0, 1.0},
    {0.0, 0.25, 0.33, 0.5, 0.66, 0.75, 1.0},
    {0.0, 0.0, 0.33, 0.33, 0.66, 0.66, 1.0, 1.0},
}};

// Ranks jump up and down in depth instead of descending evenly, so neighbours in a column overlap
// less. With four monsters the depths run 0, 0.75, 0.25, 1.
constexpr std::array<TRow, kPlacementLimit> kMonsterDepth{{
    {0.5},
    {0.0, 1.0},
    {0.0, 1.0, 0.5},
    {0.0, 0.75, 0.25, 1.0},
    {0.0, 0.5, 1.0, 0.25, 0.75},
    {0.0, 0.4, 0.8, 0.2, 0.6, 1.0},
    {0.0, 0.33, 0.66, 1.0, 0.25, 0.5, 1.0},
    {0.0, 0.28, 0.56, 0.84, 0.14, 0.42, 0.7, 0.98},
}};

// Beyond four units the surround rows hold nothing.
constexpr std::array<TRow, kPlacementLimit> kSurroundDepth{{
    {0.5},
    {0.5, 0.5},
    {0.0, 0.5, 1.0},
    {0.0, 0.0, 1.0, 1.0},
}};

// Pixels that push the earlier ranks into a second column. With five monsters, ranks 0 to 2 are
// shifted by 56 and ranks 3 and 4 by 8, which gives a column of three and a column of two.
constexpr std::array<std::array<int, kPlacementLimit>, kPlacementLimit> kColumnOffset{{
    {0},
    {24, 0},
    {48, 48, 0},
    {48, 48, 0, 0},
    {56, 56, 56, 8, 8},
    {56, 56, 56, 8, 8, 0},
    {64, 64, 64, 64, 16, 16, 16},
    {64, 64, 64, 64, 16, 16, 16, 16},
}};

// Works for tables of double and of int alike, since the result type is taken from the table's own
// cells.
template <class Table> auto Entry(const Table& table, int n, int k) {
    // A rank at or beyond n yields zero, as does an n without a row, so bad input never indexes
    // outside the table.
    if (n < 1 || n > kPlacementLimit || k < 0 || k >= n) {
        return typename Table::value_type::value_type{};
    }
    return table[static_cast<size_t>(n - 1)][static_cast<size_t>(k)];
}

// n and k as the tables know them: a damaged troop may hold more members.
int TableN(int n) {
    // An empty group counts as one, which keeps n - 1 a valid row.
    return std::clamp(n, 1, kPlacementLimit);
}

// Surplus units all take the last rank and so share one place.
int TableK(int k) {
    return std::clamp(k, 0, kPlacementLimit - 1);
}

// Rounds toward zero, so 12.9 becomes 12 and -12.9 becomes -12. The clamp comes before the cast
// because converting a double that int32_t can't hold is undefined.
int32_t Trunc(double v) {
    return static_cast<int32_t>(std::clamp(std::trunc(v), -1e9, 1e9));
}

// Upper bound for both maximum HP and maximum SP.
constexpr int32_t kMonsterValueLimit = 9999999;
constexpr int kMonsterTop = 230; // the lowest line a monster's picture may reach
// Pixels by which a front row actor stands nearer the enemy than a back row one.
constexpr int kActorFrontShift = 24;
constexpr int kActorMinX = 24;
constexpr int kActorHalfHeight = 24;
// Bounds the random search for an ally that a skill would help, so that it ends even if no draw
// hits.
constexpr int kUsefulDraws = 100;
// Together with the next constant: a draw below 9 out of 15 lets a monster appear, a chance of 60
// percent.
constexpr int kRandomAppearOf = 15;
constexpr int kRandomAppearBelow = 9;

// Governs the party's placement and whether the two surround formations are possible; a troop has
// its own AutoArrange setting for its monsters.
bool AutoPlacement(TQorDataBase& dataBase) {
    return dataBase.Battle().PlacementMode != 0;
}

// Multiplies in 64 bits before dividing, so large values don't overflow and the fraction is
// dropped: 50 of 300 gives 16. A maximum of zero gives 0 instead of a division by zero.
int32_t Percent(int64_t value, int64_t max) {
    return max > 0
               ? static_cast<int32_t>(std::clamp<int64_t>(value * 100 / max, INT32_MIN, INT32_MAX))
               : 0;
}

} // namespace

double SpreadFraction(int n, int k) {
    return Entry(kSpread, n, k);
}

double MonsterDepthFraction(int n, int k) {
    return Entry(kMonsterDepth, n, k);
}

double SurroundDepthFraction(int n, int k) {
    return Entry(kSurroundDepth, n, k);
}

int MonsterColumnOffset(int n, int k) {
    return Entry(kColumnOffset, n, k);
}

// Even ranks go to the left side (-1) and odd ranks to the right (1), which splits a group between
// both sides of the screen.
int SideSign(int k) {
    return k % 2 == 0 ? -1 : 1;
}

TBattleGrid BattleGrid(TQorDataBase& dataBase, const TBattleField& field) {
    // A known terrain decides the grid. An id of zero, or one the database doesn't hold, falls
    // through to the backdrop's setting.
    if (field.TerrainId > 0) {
        if (const TQorGroundItem* terrain = dataBase.Grounds().Find(field.TerrainId)) {
            // The database keeps these two figures in thousandths, so a stored 392 becomes 0.392.
            return {terrain->GridInclination / 1000.0, terrain->GridTop,
                    terrain->GridElongation / 1000.0};
        }
    }
    if (field.BackdropGrid == 2) {
        return {24, 132, 0.196};
    }
    return {16, 112, 0.392};
}

// A side needs at least two units to stand on both flanks. The replacement keeps the same starting
// gauges: initiative favours the party just as surround does, and back attack favours the monsters
// just as surrounded does.
int AdjustFormation(int formation, bool autoPlacement, int partySize, int presentMonsters) {
    if (formation == kFormationSurround && (!autoPlacement || partySize < 2)) {
        return kFormationInitiative;
    }
    if (formation == kFormationSurrounded && (!autoPlacement || presentMonsters < 2)) {
        return kFormationBackAttack;
    }
    return formation;
}

void PlaceActors(TQorgPartyInfo& party, const TBattleField& field) {
    TQorDataBase& dataBase = party.Players().DataBase();
    const int count = party.MemberCount();
    bool frontCanAct = false;
    for (int i = 0; i < count; ++i) {
        TQorgPlayerItem& actor = *party.Member(i);
        // Any row other than 0 counts as the back row.
        actor.FBattleRow = actor.FRow == 0 ? 0 : 1;
        frontCanAct = frontCanAct || (actor.FBattleRow == 0 && !actor.IsDisabledForGood());
    }
    const bool automatic = AutoPlacement(dataBase);
    const TBattleGrid grid = BattleGrid(dataBase, field);
    const int formation = field.Formation;
    const int n = TableN(count);
    for (int i = 0; i < count; ++i) {
        TQorgPlayerItem& actor = *party.Member(i);
        // With nobody in front able to act, the whole party moves up. This needs the finished
        // first loop, and must come before the row shift below is worked out.
        if (!frontCanAct) {
            actor.FBattleRow = 0;
        }
        const int k = TableK(i);
        const int r = actor.FBattleRow == 0 ? kActorFrontShift : 0;
        int x = 0;
        int y = 0;
        if (automatic) {
            // Rank 0 gets the full grid width and the last rank gets 0, which slants the line.
            // With width 16 and three actors, rank 1 gets 8.
            const int f = Trunc(grid.Width * (1 - SpreadFraction(n, k)));
            if (formation == kFormationBackAttack) {
                // The party stands on the left here, so the slant is added instead of subtracted.
                // For a slant of 8 and the back row, x is 56, against 288 in the usual place on
                // the right.
                x = 48 + f - r;
            } else if (formation == kFormationSurround && SideSign(k) < 0) {
                // Only even ranks take the left flank; odd ranks drop to the last branch and stand
                // on the right.
                x = f + 24 + r;
            } else if (formation == kFormationSurrounded) {
                // The party holds a single column in the middle, with monsters on both sides.
                x = 172 - r;
            } else {
                x = 296 - r - f;
            }
            const double depth = formation == kFormationSurround ? SurroundDepthFraction(n, k)
                                                                 : SpreadFraction(n, k);
            // Depth 0 lies on the grid's top line and depth 1 lies 120 * sin(angle) below it: an
            // angle of 0.392 gives 45 pixels. Half the actor's height is then taken off.
            y = grid.Top + Trunc(std::sin(grid.Angle) * 120 * depth) - kActorHalfHeight;
        } else {
            const TQorPlayerItem& record = actor.Record();
            // A back attack mirrors the stored place across the 320 pixel width. A front row actor
            // with BattleX 220 stands at 76 instead of 196.
            x = formation == kFormationBackAttack ? 320 - r - record.BattleX : record.BattleX - r;
            y = record.BattleY;
        }
        x = std::max(x, kActorMinX);
        actor.FPosition = actor.FHomePosition = actor.FTargetPosition = TPoint{x, y};
        // Tested first, so that an actor disabled for good starts empty even in a formation that
        // fills the gauge.
        if (actor.IsDisabledForGood()) {
            actor.FGauge = 0;
        } else if (formation == kFormationInitiative || formation == kFormationSurround ||
                   (formation == kFormationNormal &&
                    (field.FirstStrike || actor.HasFirstStrike()))) {
            actor.FGauge = kGaugeFull;
        } else if (formation == kFormationBackAttack || formation == kFormationSurrounded) {
            actor.FGauge = 0;
        } else {
            actor.FGauge = kGaugeFull / 2;
        }
    }
}

// One monster.

TQorgMonsterItem::TQorgMonsterItem(int32_t slot, TQorgMonster& owner)
    : TQorgUnitItem(slot, owner.DataBase(), owner.System(), owner.Hooks()), FOwner(owner) {
    FPicture.SetTransparent(true);
    FFlashPicture.SetTransparent(true);
    // Named with its class because a constructor doesn't dispatch to overrides in derived classes.
    TQorgMonsterItem::Reset();
}

// The cached record, pictures, facing and timers are not described. Record() finds the record
// again from FMonsterId.
void TQorgMonsterItem::Describe(TCatalogDescriber& d) {
    d.Integer(1, "MonsterId", FMonsterId, 0);
    d.Boolean(2, "Present", FPresent, true);
    d.Integer(3, "Hp", FHp, 0);
    d.Integer(4, "Sp", FSp, 0);
    d.Integer(5, "BattleAttack", FBattleAttack, 0);
    d.Integer(6, "BattleDefense", FBattleDefense, 0);
    d.Integer(7, "BattleSpirit", FBattleSpirit, 0);
    d.Integer(8, "BattleAgility", FBattleAgility, 0);
    d.Dynamic(9, "AttributeShifts", FAttributeShifts);
    d.Dynamic(10, "StateTurns", FStateTurns);
    d.Boolean(11, "Charged", FCharged, false);
    d.Integer(12, "Gauge", FGauge, 0);
    d.Integer(13, "TurnCount", FTurnCount, 0);
}

void TQorgMonsterItem::Reset() {
    TQorgUnitItem::Reset();
    FMonsterId = 0;
    FRecord = nullptr;
    FPicture.Clear();
    FFlashPicture.Clear();
    FBlinkTimer = 0;
    FFadeTimer = 0;
    FLeaveTimer = 0;
    FGauge = 0;
    FTurnCount = 0;
    FFacing = kFacingLeft;
}

// Caches the database lookup. The id comparison catches an FMonsterId that was changed without
// clearing FRecord.
const TQorMonsterItem& TQorgMonsterItem::Record() const {
    if (!FRecord || FRecordId != FMonsterId) {
        FRecord = &DataBase().Monsters().ItemById(FMonsterId);
        FRecordId = FMonsterId;
    }
    return *FRecord;
}

void TQorgMonsterItem::SetMonster(int32_t monsterId) {
    DataBase().Monsters().ItemById(monsterId); // kMsgInvalidMonster before anything changes
    FMonsterId = monsterId;
    FRecord = nullptr;
    // The maxima come from Record(), so the new id has to be in place before these two lines.
    FHp = GetMaxHp();
    FSp = GetMaxSp();
    LoadPicture();
}

// Unlike SetMonster this does not refill HP and SP: 500 HP becomes 300 under a maximum of 300,
// while 100 HP stays 100.
void TQorgMonsterItem::TransformInto(int32_t monsterId) {
    DataBase().Monsters().ItemById(monsterId);
    FMonsterId = monsterId;
    FRecord = nullptr;
    // Keeps what it has, but no more than the new monster's maxima allow.
    FHp = std::min(FHp, GetMaxHp());
    FSp = std::min(FSp, GetMaxSp());
    LoadPicture();
}

void TQorgMonsterItem::LoadPicture() {
    FPicture.Clear();
    FFlashPicture.Clear();
    TAssetLookup* assets = FOwner.Assets();
    // Uses Find, so an unknown id leaves the pictures empty instead of raising an error. Missing
    // assets or an empty picture name end the same way.
    const TQorMonsterItem* record = DataBase().Monsters().Find(FMonsterId);
    if (!assets || !record || record->BattlerName.empty()) {
        return;
    }
    FPicture.SetAutoSize(true);
    FPicture.LoadFromFile(assets->FindAssetFile(record->BattlerName, "Monster", ImageExtensions()),
                          false);
    FPicture.SetTransparent(true);
    if (record->BattlerHue != 0) {
        FPicture.RotateHue(record->BattlerHue);
    }
    // Copied after the hue rotation, so that both pictures carry the same colours.
    FFlashPicture = FPicture;
}

std::string TQorgMonsterItem::GetName() const {
    return Record().Name;
}

int32_t TQorgMonsterItem::GetMaxHp() const {
    return std::clamp(Record().MaxHp, 0, kMonsterValueLimit);
}

int32_t TQorgMonsterItem::GetMaxSp() const {
    return std::clamp(Record().MaxSp, 0, kMonsterValueLimit);
}

int32_t TQorgMonsterItem::GetBaseAttack() const {
    return Record().Attack;
}

int32_t TQorgMonsterItem::GetBaseDefense() const {
    return Record().Defense;
}

int32_t TQorgMonsterItem::GetBaseSpirit() const {
    return Record().Spirit;
}

int32_t TQorgMonsterItem::GetBaseAgility() const {
    return Record().Agility;
}

int TQorgMonsterItem::GetAttributeRank(int32_t attribute) const {
    return Record().AttribRank(attribute);
}

int TQorgMonsterItem::GetStateRank(int32_t state) const {
    return Record().StateRank(state);
}

double TQorgMonsterItem::GetCriticalChance() const {
    const TQorMonsterItem& record = Record();
    // The rate means one hit in so many: 30 gives about 3.3 percent. Testing for zero or less also
    // prevents a division by zero.
    if (!record.CriticalEnabled || record.CriticalRate <= 0) {
        return 0;
    }
    return 100.0 / record.CriticalRate;
}

int32_t TQorgMonsterItem::GetHitRate() const {
    return Record().MissOften ? 70 : 90;
}

namespace {

// A party member drawn at random until an alive one is drawn; 0 when none lives.
int RandomAliveMember(const TQorgPartyInfo& party) {
    const int n = party.MemberCount();
    bool any = false;
    for (int i = 0; i < n; ++i) {
        any = any || party.Member(i)->IsAlive();
    }
    // Without this test the loop below would never end for a party with no one alive.
    if (!any) {
        return 0;
    }
    for (;;) {
        const int i = Random(n);
        if (party.Member(i)->IsAlive()) {
            return i;
        }
    }
}

// Both ends are included, and a low above the high matches nothing.
bool InRange(int64_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

} // namespace

// Leaves the action as Reset made it when the monster can't act or no listed action qualifies.
// Otherwise it rates the actions, keeps those near the best, draws one by weight and then picks a
// target.
void TQorgMonsterItem::ChooseAutoAction() {
    FAction.Reset();
    if (!CanAct()) {
        return;
    }
    const TQorgPartyInfo& party = FOwner.Party();
    // A charged monster skips its action list and attacks. Target kinds are named from the party's
    // side, so "ally" here means a party member.
    if (AttacksEnemiesAtRandom() || FCharged) {
        FAction.Kind = kActionBasic;
        FAction.SubKind = kBasicAttack;
        FAction.TargetKind = kTargetOneAlly;
        FAction.TargetIndex = RandomAliveMember(party);
        return;
    }
    if (AttacksAlliesAtRandom()) {
        FAction.Kind = kActionBasic;
        FAction.SubKind = kBasicAttack;
        FAction.TargetKind = kTargetOneEnemy;
        // Draws among all slots of the troop, including dead or absent monsters and this one
        // itself.
        FAction.TargetIndex = Random(FOwner.Count());
        return;
    }

    const TQorMonsterAct& actions = Record().Actions;
    const TQorSkill& skills = DataBase().Skills();
    const int count = actions.Count();
    std::vector<int64_t> weights(static_cast<size_t>(count), 0);
    int64_t best = 0;
    for (int i = 0; i < count; ++i) {
        const TQorMonsterActItem& act = *actions.ItemAt(i);
        bool holds = false;
        switch (act.ConditionType) {
        case 0:
            holds = true;
            break;
        case 1:
            holds = System().GetSwitch(act.ConditionSwitchId) != 0;
            break;
        case 2:
            holds = party.TurnMatches(act.ConditionA, act.ConditionB);
            break;
        case 3:
            holds = InRange(FOwner.AliveCount(), act.ConditionA, act.ConditionB);
            break;
        case 4:
            holds = InRange(Percent(FHp, GetMaxHp()), act.ConditionA, act.ConditionB);
            break;
        case 5:
            holds = InRange(Percent(FSp, GetMaxSp()), act.ConditionA, act.ConditionB);
            break;
        case 6:
            holds = InRange(party.AverageLevel(), act.ConditionA, act.ConditionB);
            break;
        case 7:
            holds = InRange(party.Exhaustion(), act.ConditionA, act.ConditionB);
            break;
        default:
            break;
        }
        // A skill whose condition holds must also exist and be usable now, or it could raise the
        // best rating and crowd out actions that can be carried out.
        if (holds && act.ActionKind == TQorMonsterActItem::kSkill) {
            holds = skills.Find(act.SkillId) && CanUseSkill(act.SkillId);
        }
        weights[static_cast<size_t>(i)] = holds ? act.Rating : 0;
        // The first action sets the best rating, and later ones can only raise it.
        best = i == 0 ? weights[0] : std::max(best, weights[static_cast<size_t>(i)]);
    }
    if (best <= 0) {
        return;
    }
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        int64_t& w = weights[static_cast<size_t>(i)];
        // Only actions rated within 9 of the best remain; the best weighs 10.
        w = w > 0 ? std::max<int64_t>(0, w + 10 - best) : 0;
        const TQorMonsterActItem& act = *actions.ItemAt(i);
        // Drops skills that would help nobody. The best rating is already fixed, so this doesn't
        // bring back lower actions: if the 50 above is dropped, the 45 still weighs 5 and the 40
        // stays out.
        if (w > 0 && act.ActionKind == TQorMonsterActItem::kSkill) {
            const TQorSkillItem& skill = skills.ItemById(act.SkillId);
            if (skill.IsNormal()) {
                if (skill.Scope == 2 && !IsSkillUseful(act.SkillId, *this)) {
                    w = 0;
                } else if (skill.Scope == 3 || skill.Scope == 4) {
                    bool useful = false;
                    for (int m = 0; m < FOwner.Count() && !useful; ++m) {
                        const TQorgMonsterItem& other = *FOwner.Member(m);
                        // One present monster that would benefit is enough to keep the skill.
                        useful = other.FPresent && IsSkillUseful(act.SkillId, other);
                    }
                    if (!useful) {
                        w = 0;
                    }
                }
            }
        }
        sum += w;
    }
    if (sum <= 0) {
        return;
    }
    // The draw falls on the weights laid end to end. With weights 10 and 5, draws 0 to 9 take the
    // first action and 10 to 14 the second; an action of weight 0 has no width and can't be hit.
    const int64_t r = Random(static_cast<int>(std::min<int64_t>(sum, INT_MAX)));
    int64_t edge = 0;
    const TQorMonsterActItem* chosen = nullptr;
    for (int i = 0; i < count && !chosen; ++i) {
        edge += weights[static_cast<size_t>(i)];
        if (r < edge) {
            chosen = actions.ItemAt(i);
        }
    }
    if (!chosen) {
        return;
    }

    switch (chosen->ActionKind) {
    case TQorMonsterActItem::kBasic:
        FAction.Kind = kActionBasic;
        FAction.SubKind = chosen->BasicAction;
        // Only attacks and self-destruction set a target; other basic actions keep the target left
        // by Reset.
        if (chosen->BasicAction == kBasicAttack || chosen->BasicAction == kBasicDoubleAttack) {
            FAction.TargetKind = kTargetOneAlly;
            FAction.TargetIndex = RandomAliveMember(party);
        } else if (chosen->BasicAction == kBasicSelfDestruct) {
            FAction.TargetKind = kTargetAllAllies;
        }
        break;
    case TQorMonsterActItem::kSkill: {
        FAction.Kind = kActionSkill;
        FAction.Id = chosen->SkillId;
        const TQorSkillItem& skill = skills.ItemById(chosen->SkillId);
        // A skill that isn't normal needs no target here, but the switch settings after the outer
        // switch still apply.
        if (!skill.IsNormal()) {
            break;
        }
        switch (skill.Scope) {
        case 0:
            FAction.TargetKind = kTargetOneAlly;
            FAction.TargetIndex = RandomAliveMember(party);
            break;
        case 1:
            FAction.TargetKind = kTargetAllAllies;
            break;
        case 2:
            FAction.TargetKind = kTargetOneEnemy;
            // Ids count from 1 and target indexes from 0.
            FAction.TargetIndex = Id() - 1;
            break;
        case 3:
            FAction.TargetKind = kTargetOneEnemy;
            // If no draw finds a monster that benefits, TargetIndex keeps its value from Reset.
            for (int draw = 0; draw < kUsefulDraws; ++draw) {
                const int m = Random(FOwner.Count());
                const TQorgMonsterItem& other = *FOwner.Member(m);
                if (other.FPresent && IsSkillUseful(chosen->SkillId, other)) {
                    FAction.TargetIndex = m;
                    break;
                }
            }
            break;
        default:
            FAction.TargetKind = kTargetAllEnemies;
            break;
        }
        break;
    }
    case TQorMonsterActItem::kTransform:
        FAction.Kind = kActionTransform;
        FAction.Values[kActionTransformId] = chosen->TransformId;
        break;
    default:
        break;
    }
    // The switches are only noted in the action here, not changed.
    if (chosen->SwitchOnAfter) {
        FAction.Values[kActionSwitchOn] = chosen->SwitchOnId;
    }
    if (chosen->SwitchOffAfter) {
        FAction.Values[kActionSwitchOff] = chosen->SwitchOffId;
    }
}

// The troop.

TQorgMonster::TQorgMonster(TQorDataBase& dataBase, TQorgSystem& system, TQorgPartyInfo& party,
                           const TQorgHooks& hooks, TAssetLookup* assets)
    : TCatalogOf<TQorgMonsterItem>(
          [this](int32_t id) -> std::unique_ptr<TCatalogItem> {
              return std::make_unique<TQorgMonsterItem>(id, *this);
          },
          kMsgInvalidMonster),
      FDataBase(dataBase), FSystem(system), FParty(party), FHooks(hooks), FAssets(assets) {
    // Lets the players reach the current troop; the destructor undoes it.
    FParty.Players().AttachMonsters(this);
}

TQorgMonster::~TQorgMonster() {
    // Detaches only if this troop is still the registered one, so that a troop attached later
    // stays in place.
    if (FParty.Players().Monsters() == this) {
        FParty.Players().AttachMonsters(nullptr);
    }
}

void TQorgMonster::Reset() {
    Clear();
    FTroopId = 0;
    FFormation = kFormationNormal;
}

const TQorMonGroupItem& TQorgMonster::Troop() const {
    return FDataBase.MonGroups().ItemById(FTroopId);
}

int TQorgMonster::AliveCount() const {
    int n = 0;
    for (int i = 0; i < Count(); ++i) {
        n += Member(i)->IsAlive() ? 1 : 0;
    }
    return n;
}

int TQorgMonster::PresentCount() const {
    int n = 0;
    for (int i = 0; i < Count(); ++i) {
        n += Member(i)->FPresent ? 1 : 0;
    }
    return n;
}

// Returns -1 when no monster is alive, so the result must be checked before it is used as an
// index.
int TQorgMonster::FirstAlive() const {
    for (int i = 0; i < Count(); ++i) {
        if (Member(i)->IsAlive()) {
            return i;
        }
    }
    return -1;
}

// The order matters: monsters need their pictures before Place reads the sizes, and presence must
// be settled before the formation is, since that depends on how many are present.
void TQorgMonster::Setup(int32_t troopId, TBattleField& field) {
    Reset();
    const TQorMonGroupItem& troop = FDataBase.MonGroups().ItemById(troopId);
    FTroopId = troopId;
    bool anyPresent = false;
    for (int i = 0; i < troop.Members.Count(); ++i) {
        const TQorMonGroupMonsterItem& member = *troop.Members.ItemAt(i);
        // Slot ids start at 1, in the order of the troop's members; Place relies on this to pair
        // the two lists by index.
        TQorgMonsterItem& monster = FindOrAdd(i + 1);
        monster.Reset();
        monster.SetMonster(member.MonsterId);
        bool present = !member.Invisible;
        // The first visible member appears without a draw, so random appearance alone can't empty
        // the battlefield.
        if (present && troop.RandomAppearance && anyPresent) {
            present = Random(kRandomAppearOf) < kRandomAppearBelow;
        }
        monster.FPresent = present;
        anyPresent = anyPresent || present;
    }
    // Written back to the caller's field, so that the party is placed by the same formation as the
    // monsters.
    field.Formation = AdjustFormation(field.Formation, AutoPlacement(FDataBase),
                                      FParty.MemberCount(), PresentCount());
    FFormation = field.Formation;
    Place(troop, field);
}

void TQorgMonster::Place(const TQorMonGroupItem& troop, const TBattleField& field) {
    const int formation = field.Formation;
    // The surround formations ignore the troop's stored places, because those can only be used as
    // they are or mirrored, not divided between two flanks.
    const bool automatic = troop.AutoArrange != 0 || formation == kFormationSurround ||
                           formation == kFormationSurrounded;
    const TBattleGrid grid = BattleGrid(FDataBase, field);
    const int present = PresentCount();
    int k = 0;
    for (int i = 0; i < Count(); ++i) {
        TQorgMonsterItem& monster = *Member(i);
        const TQorMonGroupMonsterItem* member = troop.Members.ItemAt(i);
        // Present monsters are spread by the number present, so hidden ones leave no gaps. With
        // the second of three hidden, the first and third take ranks 0 and 1 of two, while the
        // hidden one is placed as rank 1 of three.
        const int n = TableN(monster.FPresent ? present : Count());
        const int kk = TableK(k);
        const int w = monster.FPicture.Width() / 2;
        const int h = monster.FPicture.Height() / 2;
        int x = 0;
        int y = 0;
        if (automatic) {
            const int f = Trunc(grid.Width * (1 - SpreadFraction(n, kk)));
            const int offset = MonsterColumnOffset(n, kk);
            switch (formation) {
            case kFormationBackAttack:
                // Mirror image of the default case. With a slant of 16, an offset of 24 and a half
                // width of 24, x is 256 here and 64 there.
                x = 320 - f - offset - w;
                break;
            case kFormationSurround:
                // The troop huddles in the middle, alternating between x 144 and x 176.
                x = 160 + 16 * SideSign(kk);
                break;
            case kFormationSurrounded:
                // Even ranks line the left edge and odd ranks the right, each moved inward by half
                // the picture's width.
                x = SideSign(kk) < 0 ? f + w + 16 : 304 - f - w;
                break;
            default:
                x = f + offset + w;
                break;
            }
            const double depth = formation == kFormationSurrounded ? SurroundDepthFraction(n, kk)
                                                                   : MonsterDepthFraction(n, kk);
            y = grid.Top + Trunc(std::sin(grid.Angle) * 120 * depth) - h;
        } else {
            x = formation == kFormationBackAttack ? 320 - member->X : member->X;
            y = member->Y;
        }
        y = std::max(h, std::min(y, kMonsterTop - h));
        monster.FPosition = monster.FHomePosition = monster.FTargetPosition = TPoint{x, y};
        switch (formation) {
        case kFormationNormal:
            monster.FFacing = kFacingLeft;
            break;
        case kFormationSurrounded:
            // Even ranks stand on the left and face right, so both flanks look toward the party in
            // the middle.
            monster.FFacing = kk % 2 == 0 ? kFacingRight : kFacingLeft;
            break;
        default:
            monster.FFacing = kFacingRight;
            break;
        }
        // The reverse of the party's gauges: what fills theirs empties these. The field's first
        // strike counts only in the normal formation, and an absent monster starts empty in every
        // formation.
        if (!monster.FPresent || (formation == kFormationNormal && field.FirstStrike) ||
            formation == kFormationInitiative || formation == kFormationSurround) {
            monster.FGauge = 0;
        } else if (formation == kFormationBackAttack || formation == kFormationSurrounded) {
            monster.FGauge = kGaugeFull;
        } else {
            monster.FGauge = kGaugeFull / 2;
        }
        // Absent monsters use up no rank, so the next present one closes the gap.
        if (monster.FPresent) {
            ++k;
        }
    }
}
