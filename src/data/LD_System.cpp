/*
 * Describes the system record with its music, sounds and test party, and keeps lookups inside
 * their blocks. Test equipment has two forms: the full stored integers, which Describe handles,
 * and 16-bit item ids, which AfterLoad derives and BeforeSave folds back. The party and the menu
 * are each a count plus a block, read through CountedEntry because the two may disagree. Saving
 * the system record also raises its save counter.
 */
#include "data/LD_System.h"

void TQorMusic::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, false, kSoundOff);
    d.Integer(2, "FadeIn", FadeIn, 0);
    d.Integer(3, "Volume", Volume, 100);
    d.Integer(4, "Tempo", Tempo, 100);
    d.Integer(5, "Balance", Balance, 50);
}

void TQorMusic::Assign(const TCatalogBaseItem& source) {
    // A source of another type gives null and leaves this record unchanged, without an error.
    if (const auto* music = dynamic_cast<const TQorMusic*>(&source)) {
        *this = *music;
    }
}

bool TQorMusic::SameAs(const TQorMusic& other) const {
    // Compares the same five fields that Describe lists; a field added there has to be added here
    // to count as a difference.
    return Name == other.Name && FadeIn == other.FadeIn && Volume == other.Volume &&
           Tempo == other.Tempo && Balance == other.Balance;
}

void TQorSound::Describe(TCatalogDescriber& d) {
    d.String(1, "Name", Name, false, kSoundOff);
    // Id 2 is left out: a sound has no fade-in, and the other ids stay the same as for music.
    d.Integer(3, "Volume", Volume, 100);
    d.Integer(4, "Tempo", Tempo, 100);
    d.Integer(5, "Balance", Balance, 50);
}

void TQorSound::Assign(const TCatalogBaseItem& source) {
    if (const auto* sound = dynamic_cast<const TQorSound*>(&source)) {
        *this = *sound;
    }
}

bool TQorSound::SameAs(const TQorSound& other) const {
    return Name == other.Name && Volume == other.Volume && Tempo == other.Tempo &&
           Balance == other.Balance;
}

namespace {

// Describe indexes this by slot. With more slots than names the remaining entries would be null
// pointers.
constexpr const char* kEquipmentNames[TQorTestPlayerItem::kEquipmentSlots] = {
    "Equipment0", "Equipment1", "Equipment2", "Equipment3", "Equipment4"};

} // namespace

void TQorTestPlayerItem::Describe(TCatalogDescriber& d) {
    d.Integer(1, "ActorId", ActorId, 1);
    d.Integer(2, "Level", Level, 1);
    for (int slot = 0; slot < kEquipmentSlots; ++slot) {
        // Slots 0 to 4 become chunks 11 to 15. The full integers are bound here, not Equipment, so
        // bits above the low 16 survive a load and save.
        d.Integer(11 + slot, kEquipmentNames[slot], FStoredEquipment[static_cast<size_t>(slot)], 0);
    }
}

void TQorTestPlayerItem::Clear() {
    TCatalogItem::Clear();
    // Equipment is not among the described fields, so it is reset by hand.
    Equipment.fill(0);
}

void TQorTestPlayerItem::AfterLoad() {
    for (size_t slot = 0; slot < Equipment.size(); ++slot) {
        // Keeps the low 16 bits: a stored 65541 (0x10005) gives item 5, and a stored -1 gives
        // 65535.
        Equipment[slot] = static_cast<uint16_t>(FStoredEquipment[slot] & 0xFFFF);
    }
}

void TQorTestPlayerItem::BeforeSave() {
    // A stored value whose low half still names the slot's item is written as it was read.
    for (size_t slot = 0; slot < Equipment.size(); ++slot) {
        // With 65541 stored and item 5 in the slot, the halves match and 65541 stays. If the slot
        // now holds 7, the stored value becomes plain 7 and the old high half is gone.
        if ((FStoredEquipment[slot] & 0xFFFF) != Equipment[slot]) {
            FStoredEquipment[slot] = Equipment[slot];
        }
    }
}

int32_t TQorTestPlayerItem::EquipmentAt(int index) const {
    if (index < 0 || index >= kEquipmentSlots) {
        return 0;
    }
    return Equipment[static_cast<size_t>(index)];
}

// Builds a default record first, so Assign works on initialised members; operator= uses the same
// Assign, which keeps both kinds of copy alike.
TQorSystem::TQorSystem(const TQorSystem& other) : TQorSystem() {
    Assign(other);
}

TQorSystem& TQorSystem::operator=(const TQorSystem& other) {
    Assign(other);
    return *this;
}

void TQorSystem::Describe(TCatalogDescriber& d) {
    d.Integer(10, "Reserved0A", Reserved0A, 2000);
    d.String(11, "BoatCharSet", BoatCharSet, true);
    d.String(12, "ShipCharSet", ShipCharSet, true);
    d.String(13, "AirshipCharSet", AirshipCharSet, true);
    d.Integer(14, "BoatCharIndex", BoatCharIndex, 0);
    d.Integer(15, "ShipCharIndex", ShipCharIndex, 0);
    d.Integer(16, "AirshipCharIndex", AirshipCharIndex, 0);
    d.String(17, "TitleName", TitleName, true);
    d.String(18, "GameOverName", GameOverName, true);
    d.String(19, "SystemName", SystemName, true);
    d.String(20, "System2Name", System2Name, true);
    // The count and the block are separate chunks, and nothing here makes them agree. Code that
    // changes PartyActors has to set PartyCount too; the same goes for the menu pair below.
    d.Integer(21, "PartyCount", PartyCount, 1);
    d.Dynamic(22, "PartyActors", PartyActors);
    d.Integer(26, "MenuCommandCount", MenuCommandCount, 1);
    d.Dynamic(27, "MenuCommands", MenuCommands);
    d.Record(31, "TitleMusic", TitleMusic);
    d.Record(32, "BattleMusic", BattleMusic);
    d.Record(33, "BattleEndMusic", BattleEndMusic);
    d.Record(34, "InnMusic", InnMusic);
    d.Record(35, "BoatMusic", BoatMusic);
    d.Record(36, "ShipMusic", ShipMusic);
    d.Record(37, "AirshipMusic", AirshipMusic);
    d.Record(38, "GameOverMusic", GameOverMusic);
    d.Record(41, "CursorSound", CursorSound);
    d.Record(42, "DecisionSound", DecisionSound);
    d.Record(43, "CancelSound", CancelSound);
    d.Record(44, "BuzzerSound", BuzzerSound);
    d.Record(45, "BattleStartSound", BattleStartSound);
    d.Record(46, "EscapeSound", EscapeSound);
    d.Record(47, "EnemyAttackSound", EnemyAttackSound);
    d.Record(48, "EnemyDamageSound", EnemyDamageSound);
    d.Record(49, "ActorDamageSound", ActorDamageSound);
    d.Record(50, "EvasionSound", EvasionSound);
    d.Record(51, "EnemyDeathSound", EnemyDeathSound);
    d.Record(52, "ItemSound", ItemSound);
    d.Byte(61, "TeleportEraseTransition", TeleportEraseTransition);
    d.Byte(62, "TeleportShowTransition", TeleportShowTransition);
    d.Byte(63, "BattleStartEraseTransition", BattleStartEraseTransition);
    d.Byte(64, "BattleStartShowTransition", BattleStartShowTransition);
    d.Byte(65, "BattleEndEraseTransition", BattleEndEraseTransition);
    d.Byte(66, "BattleEndShowTransition", BattleEndShowTransition);
    d.Integer(71, "WindowTiled", WindowTiled, 0);
    d.Integer(72, "FontChoice", FontChoice, 0);
    d.Integer(81, "Reserved51", Reserved51, 1);
    d.Byte(82, "Reserved52", Reserved52, 1);
    d.String(84, "TestBackdrop", TestBackdrop, true);
    d.Catalog(85, "TestPlayers", TestPlayers);
    // SaveToStream raises this just before writing.
    d.Integer(91, "SaveCount", SaveCount, 0);
    d.Integer(94, "Reserved5E", Reserved5E, 1);
    d.Integer(95, "Reserved5F", Reserved5F, 0);
    d.Integer(96, "Reserved60", Reserved60, 0);
    d.Integer(97, "EquipByClass", EquipByClass, 0);
    d.Integer(98, "Reserved62", Reserved62, 0);
    d.Integer(99, "ShowFrame", ShowFrame, 0);
    d.String(100, "FrameName", FrameName, true);
    d.Boolean(101, "MirrorBattleAnimations", MirrorBattleAnimations, false);
}

void TQorSystem::Clear() {
    TCatalogBaseItem::Clear();
    // The party and menu blocks are always written, so only a missing chunk needs these.
    PartyActors.assign(1, 1);
    // One entry in each block matches the default of 1 for both counts. PartyActorAt(0) is then 1,
    // and PartyActorAt(1) is 0.
    MenuCommands.assign(1, 0);
}

void TQorSystem::SaveToStream(TCatalogWriter& writer) {
    // Raised before the write so the file includes this save: 4 in memory is stored as 5. The
    // record itself changes, so saving twice gives two different counts.
    ++SaveCount;
    TCatalogBaseItem::SaveToStream(writer);
}

namespace {

// Entry index of a counted block; the count chunk and the block can disagree in a damaged file.
int32_t CountedEntry(const std::vector<uint16_t>& block, int32_t count, int index) {
    // Both bounds are needed: with count 4 and a block of 2 entries, index 3 passes the count but
    // not the block and gives 0. The negative test has to precede the unsigned cast.
    if (index < 0 || index >= count || static_cast<size_t>(index) >= block.size()) {
        return 0;
    }
    return block[static_cast<size_t>(index)];
}

} // namespace

int32_t TQorSystem::PartyActorAt(int index) const {
    // An index past the party gives 0, as would a stored 0.
    return CountedEntry(PartyActors, PartyCount, index);
}

int32_t TQorSystem::MenuCommandAt(int index) const {
    // 0 is also the entry a cleared record holds, so a caller who must tell a real command from a
    // missing one has to check the index against MenuCommandCount.
    return CountedEntry(MenuCommands, MenuCommandCount, index);
}
