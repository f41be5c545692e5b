/*
 * Describes an item record chunk by chunk and answers who may use it and which states and
 * attributes it carries. The four sets are byte arrays with a separate count, and their lookups
 * differ in where the index starts and in the answer for an id beyond the end. BeforeSave prepares
 * the stored copies of the state and attribute sets that Describe then hands out, so it has to run
 * before a record is written.
 */
#include "data/LD_Item.h"

namespace {

// One chunk per seed parameter, 41 to 46.
constexpr const char* kParamRaiseNames[] = {"ParamRaise0", "ParamRaise1", "ParamRaise2",
                                            "ParamRaise3", "ParamRaise4", "ParamRaise5"};

} // namespace

// The call here reaches this class's Clear, because virtual calls made while the base constructor
// runs stop at the base version; without it WeaponAnimations would miss its fill.
TQorItemItem::TQorItemItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorItemItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.String(2, "Description", Description, true);
    d.Byte(3, "ItemType", ItemType);
    d.Integer(5, "Price", Price, 0);
    d.Integer(6, "Uses", Uses, 1);
    d.Integer(11, "AttackBonus", AttackBonus, 0);
    d.Integer(12, "DefenseBonus", DefenseBonus, 0);
    d.Integer(13, "SpiritBonus", SpiritBonus, 0);
    d.Integer(14, "AgilityBonus", AgilityBonus, 0);
    d.Byte(15, "TwoHanded", TwoHanded);
    d.Integer(16, "SpCost", SpCost, 0);
    d.Integer(17, "HitRate", HitRate, 90);
    d.Integer(18, "CriticalBonus", CriticalBonus, 0);
    d.Integer(20, "AnimationId", AnimationId, 1);
    d.Boolean(21, "Preemptive", Preemptive, false);
    d.Boolean(22, "DoubleAttack", DoubleAttack, false);
    d.Boolean(23, "AttackAll", AttackAll, false);
    d.Boolean(24, "IgnoreEvasion", IgnoreEvasion, false);
    d.Boolean(25, "PreventCritical", PreventCritical, false);
    d.Boolean(26, "RaiseEvasion", RaiseEvasion, false);
    d.Boolean(27, "HalfSpCost", HalfSpCost, false);
    d.Boolean(28, "NoTerrainDamage", NoTerrainDamage, false);
    d.Boolean(29, "Cursed", Cursed, false);
    d.Byte(31, "MedicineScope", MedicineScope);
    d.Integer(32, "RecoverHpRate", RecoverHpRate, 0);
    d.Integer(33, "RecoverHp", RecoverHp, 0);
    d.Integer(34, "RecoverSpRate", RecoverSpRate, 0);
    d.Integer(35, "RecoverSp", RecoverSp, 0);
    d.Boolean(37, "FieldOnly", FieldOnly, false);
    d.Boolean(38, "DeadOnly", DeadOnly, false);
    // Number and name advance together: k = 0 is 41 with ParamRaise0, k = 5 is 46 with
    // ParamRaise5.
    for (size_t k = 0; k < ParamRaise.size(); ++k) {
        d.Integer(41 + static_cast<int>(k), kParamRaiseNames[k], ParamRaise[k], 0);
    }
    d.Byte(51, "UseSkillMessage", UseSkillMessage);
    d.Integer(53, "SkillId", SkillId, 1);
    d.Integer(55, "SwitchId", SwitchId, 1);
    d.Boolean(57, "SwitchOnField", SwitchOnField, true);
    d.Boolean(58, "SwitchInBattle", SwitchInBattle, false);
    d.Integer(61, "ActorSetCount", ActorSetCount, 0);
    d.Dynamic(62, "ActorSet", ActorSet);
    DescribeSet(d, 63, "StateSetCount", StateSetCount, "StateSet", StateSet, FStoredStates);
    DescribeSet(d, 65, "AttribSetCount", AttribSetCount, "AttribSet", AttribSet, FStoredAttribs);
    d.Integer(67, "StateChance", StateChance, 0);
    d.Integer(68, "StateOnWearer", StateOnWearer, 0);
    d.Integer(69, "Reserved45", Reserved45, -1);
    d.Catalog(70, "WeaponAnimations", WeaponAnimations);
    d.Boolean(71, "InvokesSkill", InvokesSkill, false);
    d.Integer(72, "ClassSetCount", ClassSetCount, 0);
    d.Dynamic(73, "ClassSet", ClassSet);
    d.Integer(75, "MissileKind", MissileKind, 0);
    d.Integer(76, "MissileTarget", MissileTarget, 0);
}

void TQorItemItem::Clear() {
    TCatalogItem::Clear();
    WeaponAnimations.Fill(1);
}

void TQorItemItem::BeforeSave() {
    // Actor and class sets default to "allowed" beyond their end and are written as they are.
    const TQorSetLimits& limits = CurrentSetLimits();
    // The 0 is the same value that HasState and HasAttrib assume beyond the end of a set.
    FStoredStates.Store(StateSet, StateSetCount, 0, limits.States);
    FStoredAttribs.Store(AttribSet, AttribSetCount, 0, limits.Attribs);
}

bool TQorItemItem::ActorAllowed(int32_t actorId) const {
    // Actor 1 is entry 0; widening before the subtraction keeps the smallest 32-bit id from
    // overflowing. The fallback 1 makes an actor the set does not reach an allowed one.
    return SetByteAt(ActorSet, ActorSetCount, int64_t{actorId} - 1, 1) != 0;
}

bool TQorItemItem::ClassAllowed(int32_t classId) const {
    // No shift here: class 3 is entry 3, as entry 0 belongs to an actor without a class.
    return SetByteAt(ClassSet, ClassSetCount, classId, 1) != 0;
}

bool TQorItemItem::HasState(int32_t stateId) const {
    // State 1 is entry 0, and the fallback is 0: a state beyond the set counts as absent, the
    // opposite of the actor and class sets.
    return SetByteAt(StateSet, StateSetCount, int64_t{stateId} - 1, 0) != 0;
}

bool TQorItemItem::HasAttrib(int32_t attribId) const {
    return SetByteAt(AttribSet, AttribSetCount, int64_t{attribId} - 1, 0) != 0;
}
