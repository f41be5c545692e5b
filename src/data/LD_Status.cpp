/*
 * Describes one battler state and applies the special rules of state 1. Those rules hang on the
 * id: it selects the defaults in Describe and decides whether AfterLoad drops two messages. Assign
 * therefore copies the fields directly, puts the target's id back and runs AfterLoad under that
 * id.
 */
#include "data/LD_Status.h"

void TQorStatusItem::Describe(TCatalogDescriber& d) {
    // The knock-out state reads absent chunks as its own values; the writer's defaults are the
    // general ones for every state.
    const bool knockOut = IsKnockOut();
    // The defaults below depend on the id, so what is described for one state does not hold for
    // another.
    d.VariesByObject();
    d.String(1, "Name", Name, true);
    d.Byte(2, "Persistence", Persistence, knockOut ? 1 : 0);
    // The first number is the writer's default, the second the value an absent chunk reads as.
    // They differ only for state 1, here and for Priority.
    d.Integer(3, "Color", Color, 6, knockOut ? 5 : 6);
    d.Integer(4, "Priority", Priority, 50, knockOut ? 100 : 50);
    d.Byte(5, "Restriction", Restriction, knockOut ? 1 : 0);
    d.Integer(11, "RateA", RateA, 100);
    d.Integer(12, "RateB", RateB, 80);
    d.Integer(13, "RateC", RateC, 60);
    d.Integer(14, "RateD", RateD, 30);
    d.Integer(15, "RateE", RateE, 0);
    d.Integer(21, "HoldTurns", HoldTurns, 0);
    d.Integer(22, "ReleaseChance", ReleaseChance, 0);
    d.Integer(23, "DamageReleaseChance", DamageReleaseChance, 0);
    d.Integer(30, "ParamEffect", ParamEffect, 0);
    d.Boolean(31, "AffectAttack", AffectAttack, false);
    d.Boolean(32, "AffectDefense", AffectDefense, false);
    d.Boolean(33, "AffectSpirit", AffectSpirit, false);
    d.Boolean(34, "AffectAgility", AffectAgility, false);
    d.Integer(35, "HitRate", HitRate, 100);
    d.Boolean(36, "EvadeAttacks", EvadeAttacks, false);
    d.Boolean(37, "ReflectSkills", ReflectSkills, false);
    d.Boolean(38, "LockEquipment", LockEquipment, false);
    d.Integer(39, "BattlerPose", BattlerPose, 6);
    d.Boolean(41, "LimitAttackSkills", LimitAttackSkills, false);
    d.Integer(42, "AttackSkillLimit", AttackSkillLimit, 0);
    d.Boolean(43, "LimitSpiritSkills", LimitSpiritSkills, false);
    d.Integer(44, "SpiritSkillLimit", SpiritSkillLimit, 0);
    d.Integer(45, "HpChangeType", HpChangeType, 0);
    d.Integer(46, "SpChangeType", SpChangeType, 0);
    d.String(51, "Message1", Message1, true);
    d.String(52, "Message2", Message2, true);
    // Read for state 1 like any other; AfterLoad then empties it.
    d.String(53, "Message3", Message3, true);
    d.String(54, "Message4", Message4, true);
    d.String(55, "Message5", Message5, true);
    d.Integer(61, "HpChangeRate", HpChangeRate, 0);
    d.Integer(62, "HpChange", HpChange, 0);
    d.Integer(63, "HpFieldSteps", HpFieldSteps, 0);
    d.Integer(64, "HpFieldChange", HpFieldChange, 0);
    d.Integer(65, "SpChangeRate", SpChangeRate, 0);
    d.Integer(66, "SpChange", SpChange, 0);
    d.Integer(67, "SpFieldSteps", SpFieldSteps, 0);
    d.Integer(68, "SpFieldChange", SpFieldChange, 0);
}

void TQorStatusItem::Assign(const TCatalogBaseItem& source) {
    const auto* state = dynamic_cast<const TQorStatusItem*>(&source);
    // A source of another type has no state fields to copy, so the base class handles it.
    if (state == nullptr) {
        TCatalogItem::Assign(source);
        return;
    }
    // Copying a state onto itself must not reach the steps below, which would discard its raw
    // bytes.
    if (state == this) {
        return;
    }
    // Kept aside because the whole-object copy brings the source's identity along.
    const int32_t id = Id();
    *this = *state;
    // Must come before AfterLoad, which tests the id: copying state 2 into state 1 clears messages
    // 3 and 4 only once the id is 1 again.
    SetId(id);
    SetRawBytes({}); // the source's own bytes would no longer match after AfterLoad
    AfterLoad();     // the copy obeys this state's rules, not the source's
}

void TQorStatusItem::AfterLoad() {
    // The knock-out state carries no third or fourth message, whatever the file holds.
    if (IsKnockOut()) {
        Message3.clear();
        Message4.clear();
    }
}

int32_t TQorStatusItem::RateFor(int rank) const {
    switch (rank) {
    case 0:
        return RateA;
    case 1:
        return RateB;
    case 2:
        return RateC;
    case 3:
        return RateD;
    case 4:
        return RateE;
    default:
        // Equals the default of RateE, but rank 4 returns whatever RateE holds.
        return 0;
    }
}
