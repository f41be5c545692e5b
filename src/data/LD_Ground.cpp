/*
 * Lists the stored fields of a terrain record for a describer, which is handed a chunk number, a
 * name and the member for each. Integers and booleans also carry a default that repeats the
 * member's initializer in the header, so a change to one needs the same change to the other. The
 * numbers rise with gaps and belong to the stored form, so a field keeps its number when others
 * are added.
 */
#include "data/LD_Ground.h"

void TQorGroundItem::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, true);
    d.Integer(2, "Damage", Damage, 0);
    d.Integer(3, "EncounterRate", EncounterRate, 100);
    d.String(4, "BackdropName", BackdropName, true);
    d.Boolean(5, "BoatPass", BoatPass, false);
    d.Boolean(6, "ShipPass", ShipPass, false);
    d.Boolean(7, "AirshipPass", AirshipPass, true);
    d.Boolean(9, "AirshipLand", AirshipLand, true);
    d.Byte(11, "BushDepth", BushDepth);
    d.Record(15, "StepSound", StepSound);
    d.Boolean(16, "StepSoundOnDamage", StepSoundOnDamage, false);
    d.Integer(17, "BackgroundType", BackgroundType, 0);
    d.String(21, "FrontFrameName", FrontFrameName, true);
    d.Boolean(22, "FrontScrollX", FrontScrollX, false);
    d.Boolean(23, "FrontScrollY", FrontScrollY, false);
    d.Integer(24, "FrontSpeedX", FrontSpeedX, 0);
    d.Integer(25, "FrontSpeedY", FrontSpeedY, 0);
    d.Boolean(30, "BackFrameEnabled", BackFrameEnabled, false);
    d.String(31, "BackFrameName", BackFrameName, true);
    d.Boolean(32, "BackScrollX", BackScrollX, false);
    d.Boolean(33, "BackScrollY", BackScrollY, false);
    d.Integer(34, "BackSpeedX", BackSpeedX, 0);
    d.Integer(35, "BackSpeedY", BackSpeedY, 0);
    d.Integer(40, "SpecialFlags", SpecialFlags, 0);
    d.Integer(41, "SpecialChance1", SpecialChance1, 15);
    d.Integer(42, "SpecialChance2", SpecialChance2, 10);
    d.Integer(43, "SpecialChance3", SpecialChance3, 10);
    d.Integer(44, "SpecialChance4", SpecialChance4, 5);
    d.Integer(45, "Reserved2D", Reserved2D, 0);
    d.Integer(46, "GridTop", GridTop, 120);
    // In thousandths: 392 means 0.392, and 16000 in the next field means 16.
    d.Integer(47, "GridElongation", GridElongation, 392);
    d.Integer(48, "GridInclination", GridInclination, 16000);
}
