#pragma once

#include "platform/Platform.h"

#include <string>

class TAudioHarmony;

// The game's audio entry points, on the one facade instance. Call them from the main thread.
// Each answers true on success and false otherwise, and does nothing and answers false while
// the facade does not exist. Failures are never raised: a missing or broken file, or a device
// that cannot open, is silent. File names are real paths (the caller has done the asset
// lookup). Volumes and balances are 0..100 (balance 50 is centre), tempos are percent
// 1..10000; values outside are clamped.
//
// Start-up: HarmonyCreate, HarmonyOpenMidi, HarmonyOpenWave. Each music change:
// HarmonyPlayMusic, then HarmonyFadeInMusic, HarmonySetMusicVolume, HarmonySetMusicTempo and
// HarmonySetMusicBalance, in that order. Shut-down: HarmonyFree.

// Creates the facade and attaches its sound to the platform; false if it already exists.
bool HarmonyCreate(TPlatform& platform);
// Frees the facade and detaches its sound.
bool HarmonyFree();
// The .sf2 soundfont for the next HarmonyOpenMidi; empty: ORV_SOUNDFONT, else the default.
bool HarmonySetSoundFont(const std::string& path);
// Opens the MIDI synthesizer. Without a soundfont MIDI music is silent but still "plays".
bool HarmonyOpenMidi();
bool HarmonyCloseMidi();
// Opens the wave player with its music buffer and 16 sound channels.
bool HarmonyOpenWave();
bool HarmonyCloseWave();

// Stops the current music and plays file, looping: MIDI when it starts with "MThd", WAV when
// it starts with "RIFF", else MP3 when its extension is .mp3. Starts at full level; a fade-in
// given afterwards starts it from silence.
bool HarmonyPlayMusic(const std::string& file);
bool HarmonyFadeInMusic(int ms);  // 0: full level at once
bool HarmonyFadeOutMusic(int ms); // 0: silent at once
bool HarmonySetMusicVolume(int volume);
bool HarmonySetMusicTempo(int tempo);
bool HarmonySetMusicBalance(int balance);
bool HarmonyStopMusic();
bool HarmonyIsMusicPlaying();
// The music has passed its end at least once (MIDI and MP3).
bool HarmonyMusicLooped();
// MIDI ticks while MIDI plays, else whole seconds into the WAV or MP3 music, else 0.
int HarmonyMusicPosition();

// Plays a WAV sound once. The channel already holding the file is reused; else a free one is
// loaded, and when all 16 are busy the one after the last taken is cut off.
bool HarmonyPlaySound(const std::string& file, int volume, int tempo, int balance);
bool HarmonyStopSounds();
// Preloads a sound into a channel kept for it (the system sounds), so it starts at once.
bool HarmonyReserveSound(const std::string& file);
bool HarmonyReleaseSound(const std::string& file);

// The facade itself, or nullptr.
TAudioHarmony* HarmonyInstance();
