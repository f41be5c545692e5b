#pragma once

#include "data/Catalog.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Name of a music or sound that stands for silence.
inline constexpr char kSoundOff[] = "(OFF)";

// Message font faces chosen by FontChoice.
inline constexpr char kFontGulimChe[] = "\xb1\xbc\xb8\xb2\xc3\xbc";   // 굴림체
inline constexpr char kFontGungSeoChe[] = "\xb1\xc3\xbc\xad\xc3\xbc"; // 궁서체

// One piece of music with its playback settings (system table, event commands, save file).
class TQorMusic : public TCatalogBaseItem {
public:
    TQorMusic() { Clear(); }

    void Describe(TCatalogDescriber& d) override;
    // Copies the fields only from another music; any other record leaves this one as it is.
    void Assign(const TCatalogBaseItem& source) override;
    bool SameAs(const TQorMusic& other) const;
    bool IsOff() const { return Name == kSoundOff; }

    std::string Name = kSoundOff; // in the Music folder, without extension
    int32_t FadeIn = 0;
    int32_t Volume = 100; // 100 is normal
    int32_t Tempo = 100;  // 100 is normal
    int32_t Balance = 50; // 50 is centre
};

// One sound effect: a music without fade-in.
class TQorSound : public TCatalogBaseItem {
public:
    TQorSound() { Clear(); }

    void Describe(TCatalogDescriber& d) override;
    void Assign(const TCatalogBaseItem& source) override;
    bool SameAs(const TQorSound& other) const;
    bool IsOff() const { return Name == kSoundOff; }

    std::string Name = kSoundOff; // in the Sound folder, without extension
    int32_t Volume = 100;
    int32_t Tempo = 100;
    int32_t Balance = 50;
};

// One member of the battle-test party.
class TQorTestPlayerItem : public TCatalogItem {
public:
    static constexpr int kEquipmentSlots = 5; // weapon, shield, armour, helmet, accessory

    explicit TQorTestPlayerItem(int32_t id = 0) : TCatalogItem(id) { Clear(); }

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    void AfterLoad() override;
    void BeforeSave() override;

    // Item id of slot index, 0 outside 0..4.
    int32_t EquipmentAt(int index) const;

    int32_t ActorId = 1;
    int32_t Level = 1;
    std::array<uint16_t, kEquipmentSlots> Equipment{};

private:
    // The stored chunk values: those of slots 0..3 may carry the next slot's id in their high
    // 16 bits, which only the low 16 bits' owner reads; kept so rewriting changes nothing.
    std::array<int32_t, kEquipmentSlots> FStoredEquipment{};
};

class TQorTestPlayer : public TCatalogOf<TQorTestPlayerItem> {
public:
    TQorTestPlayer() = default;
};

// Main-menu command codes of MenuCommands; other codes are skipped.
enum class TMenuCommand : int32_t {
    mcItem = 1,
    mcSkill = 2,
    mcEquipment = 3,
    mcSave = 4,
    mcStatus = 5,
    mcRow = 6,
    mcOrder = 7,
    mcWaitMode = 8,
};

// The game's global settings.
class TQorSystem : public TCatalogBaseItem {
public:
    static constexpr int kMusicCount = 8;
    static constexpr int kSoundCount = 12;

    TQorSystem() { Clear(); }
    TQorSystem(const TQorSystem& other);
    TQorSystem& operator=(const TQorSystem& other);

    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    // Adds 1 to SaveCount, then writes the record. Writing through the base class (a nested
    // record, a copy, the database rebuild) leaves the counter alone.
    void SaveToStream(TCatalogWriter& writer);

    // Entry Index, or 0 when Index is outside 0..count-1 (of the count chunk and the stored
    // entries, whichever is smaller).
    int32_t PartyActorAt(int index) const;
    int32_t MenuCommandAt(int index) const;
    // The message font face (CP949).
    const char* FontFace() const { return FontChoice == 0 ? kFontGulimChe : kFontGungSeoChe; }

    int32_t Reserved0A = 2000;
    std::string BoatCharSet;
    std::string ShipCharSet;
    std::string AirshipCharSet;
    int32_t BoatCharIndex = 0;
    int32_t ShipCharIndex = 0;
    int32_t AirshipCharIndex = 0;
    std::string TitleName;
    std::string GameOverName;
    std::string SystemName;
    std::string System2Name;
    int32_t PartyCount = 1;
    std::vector<uint16_t> PartyActors{1};
    int32_t MenuCommandCount = 1;
    std::vector<uint16_t> MenuCommands{0};
    TQorMusic TitleMusic;
    TQorMusic BattleMusic;
    TQorMusic BattleEndMusic;
    TQorMusic InnMusic;
    TQorMusic BoatMusic;
    TQorMusic ShipMusic;
    TQorMusic AirshipMusic;
    TQorMusic GameOverMusic;
    TQorSound CursorSound;
    TQorSound DecisionSound;
    TQorSound CancelSound;
    TQorSound BuzzerSound;
    TQorSound BattleStartSound;
    TQorSound EscapeSound;
    TQorSound EnemyAttackSound;
    TQorSound EnemyDamageSound;
    TQorSound ActorDamageSound;
    TQorSound EvasionSound;
    TQorSound EnemyDeathSound;
    TQorSound ItemSound;
    uint8_t TeleportEraseTransition = 0;
    uint8_t TeleportShowTransition = 0;
    uint8_t BattleStartEraseTransition = 0;
    uint8_t BattleStartShowTransition = 0;
    uint8_t BattleEndEraseTransition = 0;
    uint8_t BattleEndShowTransition = 0;
    int32_t WindowTiled = 0; // 0 stretched, otherwise tiled
    int32_t FontChoice = 0;
    int32_t Reserved51 = 1;
    uint8_t Reserved52 = 1;
    std::string TestBackdrop;
    TQorTestPlayer TestPlayers;
    int32_t SaveCount = 0; // revision counter, recorded by save files
    int32_t Reserved5E = 1;
    int32_t Reserved5F = 0;
    int32_t Reserved60 = 0;
    int32_t EquipByClass = 0; // 0: permissions by actor, otherwise by class
    int32_t Reserved62 = 0;
    int32_t ShowFrame = 0; // 1: the frame graphic is drawn over the field scene
    std::string FrameName;
    bool MirrorBattleAnimations = false;
};
