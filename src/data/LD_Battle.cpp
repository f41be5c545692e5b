/*
 * Binds the stored fields of battle looks, battle commands and the single battle settings record
 * to chunk ids and defaults. The constructors call Clear because the number and flag fields have
 * no initialisers of their own. A field added to one of these classes needs a line in its Describe
 * too, under an id that the record does not use yet.
 */
#include "data/LD_Battle.h"

// Clear runs here and not in the base constructor, where a virtual call would not yet reach this
// class's Describe.
TQorCBADataItem::TQorCBADataItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorCBADataItem::Describe(TCatalogDescriber& d) {
    d.Integer(2, "Reserved02", Reserved02, 0);
    d.Integer(3, "WeaponDisplay", WeaponDisplay, 0);
    d.Integer(4, "WeaponIndex", WeaponIndex, 0);
    d.Integer(5, "Movement", Movement, 0);
    d.Integer(6, "AfterImage", AfterImage, 0);
    d.Integer(7, "RangedAnimationId", RangedAnimationId, 0);
    d.Boolean(8, "Ranged", Ranged, false);
    d.Integer(9, "Reserved09", Reserved09, 0);
    d.Integer(12, "RangedSpeed", RangedSpeed, 0);
    d.Integer(13, "Reserved0D", Reserved0D, 1);
    d.Integer(14, "Pose", Pose, 3);
}

TQorBattleCMDItem::TQorBattleCMDItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorBattleCMDItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, false);
    d.Integer(2, "CommandType", CommandType, 0);
}

TQorBattle::TQorBattle() {
    Clear();
}

void TQorBattle::Describe(TCatalogDescriber& d) {
    d.Integer(2, "PlacementMode", PlacementMode, 0);
    // The older id of DefeatContinues: whichever of 4 and 15 comes last wins on reading.
    d.Integer(4, "DefeatContinues", DefeatContinues, 0);
    d.Integer(6, "Reserved06", Reserved06, 0);
    d.Integer(7, "WindowLayout", WindowLayout, 0);
    d.Boolean(9, "Reserved09", Reserved09, true);
    d.Catalog(10, "Commands", Commands);
    d.Integer(15, "DefeatContinues", DefeatContinues, 0);
    d.Integer(16, "DefeatEventId", DefeatEventId, 1);
    d.Integer(20, "SmallWindows", SmallWindows, 0);
    d.Boolean(24, "WindowFlag18", WindowFlag18, false);
    d.Boolean(25, "DefeatTeleport", DefeatTeleport, false);
    d.Integer(26, "DefeatMapId", DefeatMapId, 1);
    d.Integer(27, "DefeatX", DefeatX, 0);
    d.Integer(28, "DefeatY", DefeatY, 0);
    d.Integer(29, "DefeatDirection", DefeatDirection, 0);
}

void TQorBattle::Clear() {
    TCatalogBaseItem::Clear();
    // Comes after the base Clear, so that a reset record still ends up with one command.
    Commands.Fill(1);
}
