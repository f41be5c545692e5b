/*
 * Keeps the game-wide state that goes into save files and answers what music, sounds, transitions
 * and system graphic are in force. Each such setting is a game override over a database entry: an
 * empty name, or 255 for a transition, means the database applies. Setters drop an override equal
 * to the database, and getters choose between the two on each call. Construction runs Reset, which
 * clears the record first and then rebuilds the graphic, the reserved sounds and the face from it.
 * Playback resolves asset names to files and passes them to the audio interface, which
 * THarmonyAudio forwards to the Harmony functions.
 */
#include "game/LGD_System.h"

#include "audio/Harmony.h"
#include "data/DataBaseObj.h"
#include "engine/AssetLookup.h"
#include "gfx/VantorDraw.h"

#include <algorithm>

namespace {

// Pointers to members, indexed by TMusicKind, so the order must match that enum: Inn is 3 and
// selects InnMusic.
constexpr TQorMusic TQorSystem::*kDataBaseMusics[kMusicKinds] = {
    &TQorSystem::TitleMusic,   &TQorSystem::BattleMusic,  &TQorSystem::BattleEndMusic,
    &TQorSystem::InnMusic,     &TQorSystem::BoatMusic,    &TQorSystem::ShipMusic,
    &TQorSystem::AirshipMusic, &TQorSystem::GameOverMusic};

// Indexed by TSoundKind. The first four must stay cursor, decision, cancel and buzzer, because the
// reserved slots 0 to 3 are cast straight to that enum.
constexpr TQorSound TQorSystem::*kDataBaseSounds[kSoundKinds] = {
    &TQorSystem::CursorSound,      &TQorSystem::DecisionSound,    &TQorSystem::CancelSound,
    &TQorSystem::BuzzerSound,      &TQorSystem::BattleStartSound, &TQorSystem::EscapeSound,
    &TQorSystem::EnemyAttackSound, &TQorSystem::EnemyDamageSound, &TQorSystem::ActorDamageSound,
    &TQorSystem::EvasionSound,     &TQorSystem::EnemyDeathSound,  &TQorSystem::ItemSound};

// Indexed by TTransitionKind; reordering one without the other would silently swap transitions.
constexpr uint8_t TQorSystem::*kDataBaseTransitions[kTransitionKinds] = {
    &TQorSystem::TeleportEraseTransition,    &TQorSystem::TeleportShowTransition,
    &TQorSystem::BattleStartEraseTransition, &TQorSystem::BattleStartShowTransition,
    &TQorSystem::BattleEndEraseTransition,   &TQorSystem::BattleEndShowTransition};

// Save-file chunk ids and names of the music overrides, in TMusicKind order: the first four
// come before the four bookkeeping musics, the vehicles and game over after them.
constexpr int kMusicChunks[kMusicKinds] = {71, 72, 73, 74, 79, 80, 81, 82};
constexpr const char* kMusicNames[kMusicKinds] = {"TitleMusic",   "BattleMusic",  "BattleEndMusic",
                                                  "InnMusic",     "BoatMusic",    "ShipMusic",
                                                  "AirshipMusic", "GameOverMusic"};
// Describe numbers these from 91 in this order, so CursorSound is 91 and ItemSound 102. Moving an
// entry changes which chunk it is saved in.
constexpr const char* kSoundNames[kSoundKinds] = {
    "CursorSound",      "DecisionSound", "CancelSound",      "BuzzerSound",
    "BattleStartSound", "EscapeSound",   "EnemyAttackSound", "EnemyDamageSound",
    "ActorDamageSound", "EvasionSound",  "EnemyDeathSound",  "ItemSound"};
constexpr const char* kTransitionNames[kTransitionKinds] = {
    "TeleportEraseTransition",   "TeleportShowTransition",   "BattleStartEraseTransition",
    "BattleStartShowTransition", "BattleEndEraseTransition", "BattleEndShowTransition"};

// The sounds that keep a preloaded channel: cursor, decision, cancel, buzzer.
constexpr int kReservedSounds = 4;

// A stored count beside its array: the array keeps at most that many stored elements.
template <class T> void ApplyCount(std::vector<T>& values, int32_t count) {
    // The count can shorten the array but not lengthen it. With 10 elements, a count of 7 leaves
    // 7, 12 leaves 10 and -1 leaves none.
    values.resize(std::min(values.size(), static_cast<size_t>(std::max(count, 0))));
}

} // namespace

void THarmonyAudio::PlayMusic(const std::string& file) {
    HarmonyPlayMusic(file);
}
void THarmonyAudio::StopMusic() {
    HarmonyStopMusic();
}
void THarmonyAudio::FadeInMusic(int ms) {
    HarmonyFadeInMusic(ms);
}
void THarmonyAudio::FadeOutMusic(int ms) {
    HarmonyFadeOutMusic(ms);
}
void THarmonyAudio::SetMusicVolume(int volume) {
    HarmonySetMusicVolume(volume);
}
void THarmonyAudio::SetMusicTempo(int tempo) {
    HarmonySetMusicTempo(tempo);
}
void THarmonyAudio::SetMusicBalance(int balance) {
    HarmonySetMusicBalance(balance);
}
void THarmonyAudio::PlaySound(const std::string& file, int volume, int tempo, int balance) {
    HarmonyPlaySound(file, volume, tempo, balance);
}
void THarmonyAudio::ReserveSound(const std::string& file) {
    HarmonyReserveSound(file);
}
void THarmonyAudio::ReleaseSound(const std::string& file) {
    HarmonyReleaseSound(file);
}

// The database, assets, draw and audio objects are kept by reference and must outlive this one.
// They are used at once, since Reset runs here, and the face sheet gets its size before Reset
// calls LoadFace.
TQorgSystem::TQorgSystem(TQorDataBase& database, TAssetLookup& assets, TVantorDraw& draw,
                         TSystemAudio& audio)
    : FDataBase(database), FAssets(assets), FDraw(draw), FAudio(audio), FSystemGraphic(assets) {
    FFaceSheet.SetSize(kFaceSize, kFaceSize);
    FFaceSheet.SetTransparent(true);
    Reset();
}

// The ids are the save format. BattleTerrain is left out on purpose of the record, so Clear has to
// reset it by hand.
void TQorgSystem::Describe(TCatalogDescriber& d) {
    d.Byte(1, "Scene", Scene);
    d.Integer(11, "FrameCount", FrameCount, 0);
    d.String(21, "SystemGraphicName", SystemGraphicName, true);
    d.Integer(22, "SystemGraphicTiled", SystemGraphicTiled, 0);
    d.Integer(23, "SystemGraphicFont", SystemGraphicFont, 0);
    d.Integer(31, "SwitchCount", FSwitchCount, 0);
    d.Dynamic(32, "Switches", FSwitches);
    d.Integer(33, "VariableCount", FVariableCount, 0);
    d.Dynamic(34, "Variables", FVariables);
    d.Integer(41, "MessageTransparent", MessageTransparent, 0);
    d.Integer(42, "MessagePosition", MessagePosition, 2);
    d.Boolean(43, "MessageAutoPosition", MessageAutoPosition, true);
    d.Boolean(44, "MessageContinueEvents", MessageContinueEvents, false);
    d.String(51, "FaceName", FaceName, true);
    d.Integer(52, "FaceIndex", FaceIndex, 0);
    d.Integer(53, "FaceRight", FaceRight, 0);
    d.Boolean(54, "FaceFlipped", FaceFlipped, false);
    d.Boolean(55, "EventMessage", EventMessage, false);
    d.Boolean(61, "MusicStopped", MusicStopped, false);
    // The musics are described in two loops so that the ids stay ascending: 71 to 74, then the
    // four bookkeeping musics at 75 to 78, then 79 to 82.
    for (int k = 0; k < 4; ++k) {
        d.Record(kMusicChunks[k], kMusicNames[k], FMusics[static_cast<size_t>(k)]);
    }
    d.Record(75, "CurrentMusic", CurrentMusic);
    d.Record(76, "MapMusic", MapMusic);
    d.Record(77, "BeforeBattleMusic", BeforeBattleMusic);
    d.Record(78, "MemorizedMusic", MemorizedMusic);
    for (int k = 4; k < kMusicKinds; ++k) {
        d.Record(kMusicChunks[k], kMusicNames[k], FMusics[static_cast<size_t>(k)]);
    }
    for (int k = 0; k < kSoundKinds; ++k) {
        d.Record(91 + k, kSoundNames[k], FSounds[static_cast<size_t>(k)]);
    }
    for (int k = 0; k < kTransitionKinds; ++k) {
        // The default is 255 rather than 0, because 0 is a transition value of its own and would
        // count as an override.
        d.Byte(111 + k, kTransitionNames[k], FTransitions[static_cast<size_t>(k)],
               kTransitionDefault);
    }
    d.Boolean(121, "TeleportAllowed", TeleportAllowed, true);
    d.Boolean(122, "EscapeAllowed", EscapeAllowed, true);
    d.Boolean(123, "SaveAllowed", SaveAllowed, true);
    d.Boolean(124, "MenuAllowed", MenuAllowed, true);
    d.String(125, "BattleBackdrop", BattleBackdrop, true);
    d.Integer(131, "SaveCount", SaveCount, 0);
    d.Integer(132, "LastSaveSlot", LastSaveSlot, 1);
    d.Boolean(140, "BattleWaitMode", BattleWaitMode, false);
}

void TQorgSystem::Clear() {
    TCatalogBaseItem::Clear();
    // An override whose name is empty stands for the database's entry.
    for (auto& music : FMusics) {
        // Clearing the name is enough: Music and Sound look at nothing else to decide whether an
        // override exists.
        music.Name.clear();
    }
    for (auto& sound : FSounds) {
        sound.Name.clear();
    }
    BattleTerrain = 0;
}

// The arrays are first cut to the stored counts, then the counts are taken back from the arrays. A
// count of 50 beside 40 elements therefore ends as 40 in both.
void TQorgSystem::AfterLoad() {
    ApplyCount(FSwitches, FSwitchCount);
    ApplyCount(FVariables, FVariableCount);
    BeforeSave();
}

// SetSwitch and SetVariable grow the arrays without touching the counts, so the counts must be
// refreshed here before the record is written.
void TQorgSystem::BeforeSave() {
    FSwitchCount = static_cast<int32_t>(FSwitches.size());
    FVariableCount = static_cast<int32_t>(FVariables.size());
}

// Clear comes first because the other three steps read the fields it resets.
void TQorgSystem::Reset() {
    Clear();
    ReloadSystemGraphic();
    ReserveSystemSounds();
    LoadFace();
}

// The record holds only names and indexes of pictures, so the loaded pictures must be rebuilt from
// them.
void TQorgSystem::AfterLoadFromSave() {
    ReloadSystemGraphic();
    LoadFace();
}

// The test for i < 1 must come before the cast, which would turn a negative number into a huge
// one. With 5 switches, 5 reads element 4 and 6 reads 0.
uint8_t TQorgSystem::GetSwitch(int i) const {
    return i < 1 || static_cast<size_t>(i) > FSwitches.size() ? 0 : FSwitches[i - 1];
}

void TQorgSystem::SetSwitch(int i, uint8_t value) {
    if (i < 1) {
        return;
    }
    if (static_cast<size_t>(i) > FSwitches.size()) {
        // New elements in between become 0: setting switch 10 when 4 exist adds 5 to 10 and leaves
        // 5 to 9 off.
        FSwitches.resize(i, 0);
    }
    FSwitches[i - 1] = value;
}

int32_t TQorgSystem::GetVariable(int i) const {
    return i < 1 || static_cast<size_t>(i) > FVariables.size() ? 0 : FVariables[i - 1];
}

void TQorgSystem::SetVariable(int i, int32_t value) {
    if (i < 1) {
        return;
    }
    if (static_cast<size_t>(i) > FVariables.size()) {
        // Growing may move the elements, so pointers or iterators into Variables() do not survive
        // a write above the count.
        FVariables.resize(i, 0);
    }
    FVariables[i - 1] = value;
}

// The reference points at live storage, either the override or the database entry. Copy it if the
// value must outlast a later SetMusic.
const TQorMusic& TQorgSystem::Music(TMusicKind kind) const {
    const TQorMusic& own = FMusics[Index(kind)];
    return own.Name.empty() ? FDataBase.System().*kDataBaseMusics[Index(kind)] : own;
}

void TQorgSystem::SetMusic(TMusicKind kind, const TQorMusic& music) {
    TQorMusic& own = FMusics[Index(kind)];
    if (music.SameAs(FDataBase.System().*kDataBaseMusics[Index(kind)])) {
        // Only the name is cleared; the other fields keep old values that nobody should read while
        // the name is empty.
        own.Name.clear();
    } else {
        own = music;
    }
}

const TQorSound& TQorgSystem::Sound(TSoundKind kind) const {
    const TQorSound& own = FSounds[Index(kind)];
    return own.Name.empty() ? FDataBase.System().*kDataBaseSounds[Index(kind)] : own;
}

void TQorgSystem::SetSound(TSoundKind kind, const TQorSound& sound) {
    TQorSound& own = FSounds[Index(kind)];
    if (sound.SameAs(FDataBase.System().*kDataBaseSounds[Index(kind)])) {
        own.Name.clear();
    } else {
        own = sound;
    }
    // This runs after the override is stored, since ReserveSystemSound asks Sound for the
    // effective entry.
    if (Index(kind) < kReservedSounds) {
        ReserveSystemSound(static_cast<int>(Index(kind)));
    }
}

uint8_t TQorgSystem::Transition(TTransitionKind kind) const {
    const uint8_t own = FTransitions[Index(kind)];
    return own != kTransitionDefault ? own : FDataBase.System().*kDataBaseTransitions[Index(kind)];
}

// With 3 in the database, setting 3 stores 255 and setting 5 stores 5. Passing 255 itself also
// leaves the database's value in force.
void TQorgSystem::SetTransition(TTransitionKind kind, uint8_t value) {
    const uint8_t base = FDataBase.System().*kDataBaseTransitions[Index(kind)];
    FTransitions[Index(kind)] = value == base ? kTransitionDefault : value;
}

const std::string& TQorgSystem::SystemName() const {
    return SystemGraphicName.empty() ? FDataBase.System().SystemName : SystemGraphicName;
}

const std::string& TQorgSystem::System2Name() const {
    return FDataBase.System().System2Name;
}

// Background mode and font follow the name: without an override name, the stored
// SystemGraphicTiled and SystemGraphicFont are ignored.
int32_t TQorgSystem::WindowTiled() const {
    return SystemGraphicName.empty() ? FDataBase.System().WindowTiled : SystemGraphicTiled;
}

int32_t TQorgSystem::FontChoice() const {
    return SystemGraphicName.empty() ? FDataBase.System().FontChoice : SystemGraphicFont;
}

// All three values must equal the database's to clear the override. The database's own name with
// another font is stored as a full override.
void TQorgSystem::SetSystemGraphic(const std::string& name, int32_t tiled, int32_t font) {
    const TQorSystem& base = FDataBase.System();
    if (name == base.SystemName && tiled == base.WindowTiled && font == base.FontChoice) {
        SystemGraphicName.clear();
        SystemGraphicTiled = 0;
        SystemGraphicFont = 0;
    } else {
        SystemGraphicName = name;
        SystemGraphicTiled = tiled;
        SystemGraphicFont = font;
    }
    ReloadSystemGraphic();
}

// Pushes the effective values into the loaded graphic. The SystemGraphic fields are public, and
// writing them directly does not show until this has run.
void TQorgSystem::ReloadSystemGraphic() {
    FSystemGraphic.Load(SystemName(), System2Name(), FDataBase.System().FrameName);
    FSystemGraphic.SetTiled(WindowTiled() != 0);
    FSystemGraphic.SetFont(FontChoice());
}

// The cell is counted along rows of four: FaceIndex 6 gives column 2 and row 1, so the origin is
// (96, 48).
void TQorgSystem::LoadFace() {
    if (FaceName.empty()) {
        FFaceSheet.Clear();
        return;
    }
    // div and mod truncate, so a negative index lands left of the picture and loads nothing.
    const TPoint origin{FaceIndex % 4 * kFaceSize, FaceIndex / 4 * kFaceSize};
    FFaceSheet.LoadFromFile(FAssets.FindAssetFile(FaceName, "FaceSet", ImageExtensions()), origin,
                            true);
    // The sheet is mirrored in place. Because each call loads the picture afresh, calling LoadFace
    // again does not flip it back.
    if (FaceFlipped) {
        FFaceSheet.MirrorHorizontal();
    }
}

// Playing the current name again with a new volume changes the volume without restarting the tune.
// After a fade-out or stop, the same name starts from the file again, because MusicStopped is set.
void TQorgSystem::PlayMusic(const TQorMusic& music, bool force) {
    if (force || MusicStopped || music.Name != CurrentMusic.Name) {
        if (music.IsOff()) {
            FAudio.StopMusic();
        } else {
            FAudio.PlayMusic(FAssets.FindAssetFile(music.Name, "Music", MusicExtensions()));
            FAudio.FadeInMusic(music.FadeIn);
        }
    }
    FAudio.SetMusicVolume(music.Volume);
    FAudio.SetMusicTempo(music.Tempo);
    FAudio.SetMusicBalance(music.Balance);
    // Recorded only after the name comparison above, which needs the previous music. Music that is
    // off is recorded as well.
    CurrentMusic = music;
    MusicStopped = false;
    // Opening a file takes time that must not count as lag.
    FDraw.ResetTiming();
}

// MusicStopped is set as soon as the fade begins, so a second fade is ignored and PlayMusic
// restarts even the same name. CurrentMusic keeps its entry.
void TQorgSystem::FadeOutMusic(int milliseconds) {
    if (MusicStopped) {
        return;
    }
    FAudio.FadeOutMusic(milliseconds);
    MusicStopped = true;
}

// Unlike FadeOutMusic, this does not check MusicStopped, so the stop request also goes out while a
// fade is under way.
void TQorgSystem::StopMusic() {
    FAudio.StopMusic();
    MusicStopped = true;
}

// An empty result means there is nothing to play; PlaySound and ReserveSystemSound both skip the
// audio call for it.
std::string TQorgSystem::SoundFile(const TQorSound& sound) {
    if (sound.IsOff() || sound.Name.empty()) {
        return {};
    }
    return FAssets.FindAssetFile(sound.Name, "Sound", SoundExtensions());
}

void TQorgSystem::PlaySound(const TQorSound& sound) {
    const std::string file = SoundFile(sound);
    if (!file.empty()) {
        FAudio.PlaySound(file, sound.Volume, sound.Tempo, sound.Balance);
    }
}

// Slot must be 0 to 3. The old channel is released by the remembered file name, because by now
// Sound may already return a different entry. If the new sound is off, the slot remembers an empty
// name and holds no channel.
void TQorgSystem::ReserveSystemSound(int slot) {
    std::string& reserved = FReservedFiles[static_cast<size_t>(slot)];
    if (!reserved.empty()) {
        FAudio.ReleaseSound(reserved);
    }
    reserved = SoundFile(Sound(static_cast<TSoundKind>(slot)));
    if (!reserved.empty()) {
        FAudio.ReserveSound(reserved);
    }
}

// Can be run repeatedly: each slot releases its previous file before taking the new one.
void TQorgSystem::ReserveSystemSounds() {
    for (int slot = 0; slot < kReservedSounds; ++slot) {
        ReserveSystemSound(slot);
    }
}

const TQorBattle& TQorgSystem::THost::BattleSettings() const {
    return FOwner.FDataBase.Battle();
}

const TQorVocabulary& TQorgSystem::THost::Vocabulary() const {
    return FOwner.FDataBase.Vocabulary();
}

// The source is tested first because calling an empty std::function throws.
int32_t TQorgSystem::THost::Gold() const {
    return FOwner.FGoldSource ? FOwner.FGoldSource() : 0;
}

// The two enums are matched by name, so their numeric values need not agree. Playing through the
// owner makes the game's sound overrides apply to windows too.
void TQorgSystem::THost::PlaySystemSound(TSystemSound sound) {
    switch (sound) {
    case TSystemSound::Cursor:
        FOwner.PlaySound(TSoundKind::Cursor);
        break;
    case TSystemSound::Decision:
        FOwner.PlaySound(TSoundKind::Decision);
        break;
    case TSystemSound::Cancel:
        FOwner.PlaySound(TSoundKind::Cancel);
        break;
    case TSystemSound::Buzzer:
        FOwner.PlaySound(TSoundKind::Buzzer);
        break;
    }
}
