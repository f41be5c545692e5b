#pragma once

#include "audio/AudioMixer.h"
#include "audio/MP3Player.h"
#include "audio/MidiOut.h"
#include "audio/MidiPlay.h"
#include "audio/WavePlayer.h"
#include "platform/Platform.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

constexpr int kSoundChannels = 16;

// Makes the synthesizer when MIDI opens; may raise EMidiError.
using TMidiOutFactory = std::function<std::unique_ptr<TMidiOut>()>;

// All music and sound of the game: one music at a time (MIDI, WAV or MP3, chosen by the file's
// first bytes) and up to 16 sound effects. Every operation runs on the main thread, swallows
// its errors and answers false, so a missing or broken file is silent. The facade owns the
// mixer and attaches it to the platform for its whole life.
class TAudioHarmony {
public:
    // Without a factory MIDI plays on FluidSynth with the chosen soundfont.
    explicit TAudioHarmony(TPlatform& platform, TMidiOutFactory midiOut = {});
    ~TAudioHarmony();
    TAudioHarmony(const TAudioHarmony&) = delete;
    TAudioHarmony& operator=(const TAudioHarmony&) = delete;

    // The synthesizer for the next OpenMidi; empty: FluidSynth.
    void SetMidiOutFactory(TMidiOutFactory factory) { FMidiOutFactory = std::move(factory); }
    // The soundfont for the next OpenMidi; empty: ORV_SOUNDFONT, else the default.
    void SetSoundFont(const std::string& path) { FSoundFont = path; }

    bool OpenMidi();
    bool OpenWave();
    bool CloseMidi();
    bool CloseWave();

    bool PlayMusic(const std::string& file);
    bool StopMusic();
    bool FadeIn(int ms);
    bool FadeOut(int ms);
    bool SetVolume(int volume);
    bool SetTempo(int tempo);
    bool SetBalance(int balance);
    // Holds the music of every kind where it is, silent (while a movie plays), and lets it go
    // on. A music started meanwhile is held as well.
    bool PauseMusic();
    bool ResumeMusic();
    bool IsMusicPlaying();
    bool MusicLooped();
    // MIDI ticks while MIDI plays, else whole seconds of the wave or MP3 music, else 0.
    int MusicPosition();

    // Channels are compared by full path, exactly; -1 when none holds the file.
    int FindChannel(const std::string& file);
    int FindReservedChannel(const std::string& file);
    // The first channel neither reserved nor playing; when all are busy, the one after the
    // last taken, cutting it off.
    int FreeChannel();
    bool PlaySound(const std::string& file, int volume, int tempo, int balance);
    bool StopSounds();
    bool ReserveSound(const std::string& file);
    bool ReleaseSound(const std::string& file);

    bool IsReserved(int channel) const;
    TMidiPlayer* Midi() { return FMidi.get(); }
    TWavePlayer* Wave() { return FWave.get(); }
    TMP3Player& Mp3() { return *FMp3; }
    TAudioSource& Source() { return FMixer; }
    TAudioMixer& Mixer() { return FMixer; } // for sound streamed from outside (movies)

private:
    void ApplyMusicPause();

    TPlatform& FPlatform;
    TMidiOutFactory FMidiOutFactory;
    std::string FSoundFont;
    TAudioClock FClock;
    TAudioMixer FMixer;
    std::unique_ptr<TMidiPlayer> FMidi;
    std::unique_ptr<TWavePlayer> FWave;
    std::unique_ptr<TMP3Player> FMp3;
    std::array<bool, kSoundChannels> FReserved{};
    int FNextChannel = 0;
    bool FMusicPaused = false;
};
