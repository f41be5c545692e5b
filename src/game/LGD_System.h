#pragma once

#include "data/Catalog.h"
#include "data/LD_System.h"
#include "gfx/VantorSheet.h"
#include "ui/GR_System.h"
#include "ui/GameWindows.h"
#include "ui/MessageWindow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TAssetLookup;
class TQorDataBase;
class TVantorDraw;

// What the system state asks of the audio facade. Nothing here fails loudly: a missing or
// broken file is silent.
class TSystemAudio {
public:
    virtual ~TSystemAudio() = default;
    virtual void PlayMusic(const std::string& file) = 0;
    virtual void StopMusic() = 0;
    virtual void FadeInMusic(int ms) = 0;
    virtual void FadeOutMusic(int ms) = 0;
    virtual void SetMusicVolume(int volume) = 0;
    virtual void SetMusicTempo(int tempo) = 0;
    virtual void SetMusicBalance(int balance) = 0;
    virtual void PlaySound(const std::string& file, int volume, int tempo, int balance) = 0;
    virtual void ReserveSound(const std::string& file) = 0;
    virtual void ReleaseSound(const std::string& file) = 0;
};

// The program's one audio facade, through its entry points; while it does not exist every call
// does nothing.
class THarmonyAudio final : public TSystemAudio {
public:
    void PlayMusic(const std::string& file) override;
    void StopMusic() override;
    void FadeInMusic(int ms) override;
    void FadeOutMusic(int ms) override;
    void SetMusicVolume(int volume) override;
    void SetMusicTempo(int tempo) override;
    void SetMusicBalance(int balance) override;
    void PlaySound(const std::string& file, int volume, int tempo, int balance) override;
    void ReserveSound(const std::string& file) override;
    void ReleaseSound(const std::string& file) override;
};

// The database's system musics, in the order of its TitleMusic .. GameOverMusic.
enum class TMusicKind : uint8_t { Title, Battle, BattleEnd, Inn, Boat, Ship, Airship, GameOver };
constexpr int kMusicKinds = 8;
// The database's system sounds, in the order of its CursorSound .. ItemSound.
enum class TSoundKind : uint8_t {
    Cursor,
    Decision,
    Cancel,
    Buzzer,
    BattleStart,
    Escape,
    EnemyAttack,
    EnemyDamage,
    ActorDamage,
    Evasion,
    EnemyDeath,
    Item
};
constexpr int kSoundKinds = 12;
// The database's screen transitions, in the order of its TeleportEraseTransition ..
// BattleEndShowTransition.
enum class TTransitionKind : uint8_t {
    TeleportErase,
    TeleportShow,
    BattleStartErase,
    BattleStartShow,
    BattleEndErase,
    BattleEndShow
};
constexpr int kTransitionKinds = 6;
// A transition override holding this value leaves the database's transition in force.
constexpr uint8_t kTransitionDefault = 255;

// Game-wide run-time state that is neither map nor party: scene and frame counter, switches and
// variables, message settings and face, the music playing and saved, the game's overrides of
// the database's system musics, sounds, transitions and system graphic, permissions and a few
// counters. The only place that starts music and sounds from data.
class TQorgSystem : public TCatalogBaseItem {
public:
    static constexpr int kFaceSize = 48;

    // Resets at once, which loads the effective system graphic (a missing file raises its error).
    TQorgSystem(TQorDataBase& database, TAssetLookup& assets, TVantorDraw& draw,
                TSystemAudio& audio);
    TQorgSystem(const TQorgSystem&) = delete;
    TQorgSystem& operator=(const TQorgSystem&) = delete;

    // The record as stored in save files.
    void Describe(TCatalogDescriber& d) override;
    void Clear() override;
    void AfterLoad() override;
    void BeforeSave() override;

    // New game: the table defaults, the system graphic reloaded, the system sounds reserved and
    // the face reloaded.
    void Reset();
    // After a save file was loaded: the system graphic and the face again (the reserved sounds
    // stay as they are).
    void AfterLoadFromSave();

    // Switch and variable i (1-based) are element i - 1; reads out of range give 0, writes
    // below 1 are ignored and writes above the count grow the arrays.
    uint8_t GetSwitch(int i) const;
    void SetSwitch(int i, uint8_t value);
    int32_t GetVariable(int i) const;
    void SetVariable(int i, int32_t value);
    const std::vector<uint8_t>& Switches() const { return FSwitches; }
    const std::vector<int32_t>& Variables() const { return FVariables; }

    // Effective settings: the game's override when set, else the database's.
    const TQorMusic& Music(TMusicKind kind) const;
    // Music equal in every field to the database's entry clears the override's name, so a later
    // change of the database applies again.
    void SetMusic(TMusicKind kind, const TQorMusic& music);
    const TQorSound& Sound(TSoundKind kind) const;
    // The cursor, decision, cancel and buzzer sounds also move their reserved channel.
    void SetSound(TSoundKind kind, const TQorSound& sound);
    uint8_t Transition(TTransitionKind kind) const;
    void SetTransition(TTransitionKind kind, uint8_t value);
    // The stored overrides themselves (name "" / 255: none).
    const TQorMusic& MusicOverride(TMusicKind kind) const { return FMusics[Index(kind)]; }
    const TQorSound& SoundOverride(TSoundKind kind) const { return FSounds[Index(kind)]; }
    uint8_t TransitionOverride(TTransitionKind kind) const { return FTransitions[Index(kind)]; }

    const TQorMusic& TitleMusic() const { return Music(TMusicKind::Title); }
    const TQorMusic& BattleMusic() const { return Music(TMusicKind::Battle); }
    const TQorMusic& BattleEndMusic() const { return Music(TMusicKind::BattleEnd); }
    const TQorMusic& InnMusic() const { return Music(TMusicKind::Inn); }
    const TQorMusic& BoatMusic() const { return Music(TMusicKind::Boat); }
    const TQorMusic& ShipMusic() const { return Music(TMusicKind::Ship); }
    const TQorMusic& AirshipMusic() const { return Music(TMusicKind::Airship); }
    const TQorMusic& GameOverMusic() const { return Music(TMusicKind::GameOver); }
    void SetTitleMusic(const TQorMusic& m) { SetMusic(TMusicKind::Title, m); }
    void SetBattleMusic(const TQorMusic& m) { SetMusic(TMusicKind::Battle, m); }
    void SetBattleEndMusic(const TQorMusic& m) { SetMusic(TMusicKind::BattleEnd, m); }
    void SetInnMusic(const TQorMusic& m) { SetMusic(TMusicKind::Inn, m); }
    void SetBoatMusic(const TQorMusic& m) { SetMusic(TMusicKind::Boat, m); }
    void SetShipMusic(const TQorMusic& m) { SetMusic(TMusicKind::Ship, m); }
    void SetAirshipMusic(const TQorMusic& m) { SetMusic(TMusicKind::Airship, m); }
    void SetGameOverMusic(const TQorMusic& m) { SetMusic(TMusicKind::GameOver, m); }

    const TQorSound& CursorSound() const { return Sound(TSoundKind::Cursor); }
    const TQorSound& DecisionSound() const { return Sound(TSoundKind::Decision); }
    const TQorSound& CancelSound() const { return Sound(TSoundKind::Cancel); }
    const TQorSound& BuzzerSound() const { return Sound(TSoundKind::Buzzer); }
    const TQorSound& BattleStartSound() const { return Sound(TSoundKind::BattleStart); }
    const TQorSound& EscapeSound() const { return Sound(TSoundKind::Escape); }
    const TQorSound& EnemyAttackSound() const { return Sound(TSoundKind::EnemyAttack); }
    const TQorSound& EnemyDamageSound() const { return Sound(TSoundKind::EnemyDamage); }
    const TQorSound& ActorDamageSound() const { return Sound(TSoundKind::ActorDamage); }
    const TQorSound& EvasionSound() const { return Sound(TSoundKind::Evasion); }
    const TQorSound& EnemyDeathSound() const { return Sound(TSoundKind::EnemyDeath); }
    const TQorSound& ItemSound() const { return Sound(TSoundKind::Item); }
    void SetCursorSound(const TQorSound& s) { SetSound(TSoundKind::Cursor, s); }
    void SetDecisionSound(const TQorSound& s) { SetSound(TSoundKind::Decision, s); }
    void SetCancelSound(const TQorSound& s) { SetSound(TSoundKind::Cancel, s); }
    void SetBuzzerSound(const TQorSound& s) { SetSound(TSoundKind::Buzzer, s); }
    void SetBattleStartSound(const TQorSound& s) { SetSound(TSoundKind::BattleStart, s); }
    void SetEscapeSound(const TQorSound& s) { SetSound(TSoundKind::Escape, s); }
    void SetEnemyAttackSound(const TQorSound& s) { SetSound(TSoundKind::EnemyAttack, s); }
    void SetEnemyDamageSound(const TQorSound& s) { SetSound(TSoundKind::EnemyDamage, s); }
    void SetActorDamageSound(const TQorSound& s) { SetSound(TSoundKind::ActorDamage, s); }
    void SetEvasionSound(const TQorSound& s) { SetSound(TSoundKind::Evasion, s); }
    void SetEnemyDeathSound(const TQorSound& s) { SetSound(TSoundKind::EnemyDeath, s); }
    void SetItemSound(const TQorSound& s) { SetSound(TSoundKind::Item, s); }

    uint8_t TeleportEraseTransition() const { return Transition(TTransitionKind::TeleportErase); }
    uint8_t TeleportShowTransition() const { return Transition(TTransitionKind::TeleportShow); }
    uint8_t BattleStartEraseTransition() const {
        return Transition(TTransitionKind::BattleStartErase);
    }
    uint8_t BattleStartShowTransition() const {
        return Transition(TTransitionKind::BattleStartShow);
    }
    uint8_t BattleEndEraseTransition() const { return Transition(TTransitionKind::BattleEndErase); }
    uint8_t BattleEndShowTransition() const { return Transition(TTransitionKind::BattleEndShow); }
    void SetTeleportEraseTransition(uint8_t v) { SetTransition(TTransitionKind::TeleportErase, v); }
    void SetTeleportShowTransition(uint8_t v) { SetTransition(TTransitionKind::TeleportShow, v); }
    void SetBattleStartEraseTransition(uint8_t v) {
        SetTransition(TTransitionKind::BattleStartErase, v);
    }
    void SetBattleStartShowTransition(uint8_t v) {
        SetTransition(TTransitionKind::BattleStartShow, v);
    }
    void SetBattleEndEraseTransition(uint8_t v) {
        SetTransition(TTransitionKind::BattleEndErase, v);
    }
    void SetBattleEndShowTransition(uint8_t v) { SetTransition(TTransitionKind::BattleEndShow, v); }

    // The effective system graphic: name (override or the database's), the second graphic
    // (always the database's), background mode and font (the override's while a name is set).
    const std::string& SystemName() const;
    const std::string& System2Name() const;
    int32_t WindowTiled() const;
    int32_t FontChoice() const;
    // Settings equal to the database's clear the override; then the graphic is reloaded.
    void SetSystemGraphic(const std::string& name, int32_t tiled, int32_t font);
    TQorSystemGraphic& SystemGraphic() { return FSystemGraphic; }

    bool FaceVisible() const { return !FaceName.empty() && EventMessage; }
    // The 48 x 48 cell FaceIndex of FaceName (4 columns, 4 rows), mirrored when FaceFlipped;
    // cleared when FaceName is empty. A face file that cannot be loaded raises its error.
    void LoadFace();
    TVantorSheet& FaceSheet() { return FFaceSheet; }

    // Starts music unless the same name is already playing (force, or a stopped music, starts
    // it anyway); "(OFF)" stops the music. Volume, tempo and balance are always applied, and the
    // music is recorded as CurrentMusic.
    void PlayMusic(const TQorMusic& music, bool force = false);
    void FadeOutMusic(int milliseconds);
    void StopMusic();
    void PlaySound(const TQorSound& sound);
    void PlaySound(TSoundKind kind) { PlaySound(Sound(kind)); }
    // Preloads the effective cursor, decision, cancel and buzzer sounds into kept channels.
    void ReserveSystemSounds();

    // What windows ask of the game, answered from this state and the database; the party's
    // gold comes from the source given here (0 without one).
    TWindowHost& WindowHost() { return FWindowHost; }
    // What the message window reads and writes of this state.
    TMessageSettings& MessageSettings() { return FMessageSettings; }
    void SetGoldSource(std::function<int32_t()> gold) { FGoldSource = std::move(gold); }

    // Fields in the order of the save file.
    uint8_t Scene = 0;
    int32_t FrameCount = 0;
    std::string SystemGraphicName; // empty: the database's SystemName
    int32_t SystemGraphicTiled = 0;
    int32_t SystemGraphicFont = 0;
    int32_t MessageTransparent = 0;
    int32_t MessagePosition = 2; // 0 top, 1 middle, 2 bottom
    bool MessageAutoPosition = true;
    bool MessageContinueEvents = false;
    std::string FaceName; // FaceSet folder; empty: no face
    int32_t FaceIndex = 0;
    int32_t FaceRight = 0;
    bool FaceFlipped = false;
    bool EventMessage = false; // faces are drawn only while set
    bool MusicStopped = false;
    TQorMusic CurrentMusic;
    TQorMusic MapMusic;
    TQorMusic BeforeBattleMusic;
    TQorMusic MemorizedMusic;
    bool TeleportAllowed = true;
    bool EscapeAllowed = true;
    bool SaveAllowed = true;
    bool MenuAllowed = true;
    std::string BattleBackdrop; // empty: the terrain's
    int32_t SaveCount = 0;
    int32_t LastSaveSlot = 1;
    bool BattleWaitMode = false;
    int32_t BattleTerrain = 0; // not saved

private:
    class THost final : public TWindowHost {
    public:
        explicit THost(TQorgSystem& owner) : FOwner(owner) {}
        int Scene() const override { return FOwner.Scene; }
        int MessageTransparent() const override { return FOwner.MessageTransparent; }
        const TQorBattle& BattleSettings() const override;
        const TQorVocabulary& Vocabulary() const override;
        int32_t Gold() const override;
        void PlaySystemSound(TSystemSound sound) override;

    private:
        TQorgSystem& FOwner;
    };

    class TMessageAdapter final : public TMessageSettings {
    public:
        explicit TMessageAdapter(TQorgSystem& owner) : FOwner(owner) {}
        int Scene() const override { return FOwner.Scene; }
        int MessagePosition() const override { return FOwner.MessagePosition; }
        bool MessageAutoPosition() const override { return FOwner.MessageAutoPosition; }
        int MessageTransparent() const override { return FOwner.MessageTransparent; }
        bool FaceVisible() const override { return FOwner.FaceVisible(); }
        int FaceRight() const override { return FOwner.FaceRight; }
        TVantorSheet& FaceSheet() override { return FOwner.FaceSheet(); }
        int32_t GetVariable(int32_t id) const override { return FOwner.GetVariable(id); }
        void SetVariable(int32_t id, int32_t value) override { FOwner.SetVariable(id, value); }

    private:
        TQorgSystem& FOwner;
    };

    template <class E> static size_t Index(E kind) { return static_cast<size_t>(kind); }
    void ReloadSystemGraphic();
    // The file of a sound, "" for "(OFF)".
    std::string SoundFile(const TQorSound& sound);
    void ReserveSystemSound(int slot);

    TQorDataBase& FDataBase;
    TAssetLookup& FAssets;
    TVantorDraw& FDraw;
    TSystemAudio& FAudio;
    std::vector<uint8_t> FSwitches;
    std::vector<int32_t> FVariables;
    int32_t FSwitchCount = 0; // stored beside the arrays; kept in step with their sizes
    int32_t FVariableCount = 0;
    std::array<TQorMusic, kMusicKinds> FMusics;
    std::array<TQorSound, kSoundKinds> FSounds;
    std::array<uint8_t, kTransitionKinds> FTransitions{};
    // The files this state reserved channels for (cursor, decision, cancel, buzzer), so a new
    // game releases them instead of taking four more channels each time.
    std::array<std::string, 4> FReservedFiles;
    TQorSystemGraphic FSystemGraphic;
    TVantorSheet FFaceSheet;
    THost FWindowHost{*this};
    TMessageAdapter FMessageSettings{*this};
    std::function<int32_t()> FGoldSource;
};
