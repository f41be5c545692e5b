/*
 * Puts three kinds of music and a bank of sound channels behind calls that answer with a bool or a
 * plain number. The MP3 player lives as long as the facade, while the MIDI and wave players exist
 * only between their open and close calls, so operations test those pointers first. The mixer
 * holds raw pointers to the players, which is why a player joins it only once ready and leaves it
 * before being destroyed. Volume, tempo, balance and fades go to whichever players are open,
 * whether or not they are playing.
 */
#include "audio/AudioHarmony.h"

#include "audio/AudioErrors.h"
#include "audio/FluidSynthOut.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>

namespace {

std::string FullPath(const std::string& file) {
    // Relative paths start from the current directory, and normalising gives "a/../b.wav" and
    // "b.wav" the same channel key. Symbolic links are not followed.
    return std::filesystem::absolute(file).lexically_normal().string();
}

bool HasMp3Extension(const std::string& file) {
    std::string extension = std::filesystem::path(file).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".mp3";
}

// The first four bytes decide the kind of music; a file shorter than that matches none.
std::string FileTag(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error(FormatAudioMessage(kMsgCannotOpenFile, file));
    }
    std::string tag(4, '\0');
    in.read(tag.data(), 4);
    tag.resize(static_cast<size_t>(in.gcount()));
    return tag;
}

} // namespace

TAudioHarmony::TAudioHarmony(TPlatform& platform, TMidiOutFactory midiOut)
    : FPlatform(platform), FMidiOutFactory(std::move(midiOut)),
      FClock([&platform] { return platform.Milliseconds(); }), FMixer(FClock),
      FMp3(std::make_unique<TMP3Player>(FClock)) {
    FMixer.AddSource(FMp3.get());
    FPlatform.AttachAudio(&FMixer);
}

TAudioHarmony::~TAudioHarmony() {
    FPlatform.AttachAudio(nullptr);
    CloseMidi();
    CloseWave();
    // Members are destroyed in reverse order of declaration, so FMp3 goes before FMixer and must
    // leave its list here.
    FMixer.RemoveSource(FMp3.get());
}

bool TAudioHarmony::OpenMidi() {
    if (FMidi) {
        return true;
    }
    try {
        std::unique_ptr<TMidiOut> out =
            FMidiOutFactory ? FMidiOutFactory()
                            : std::make_unique<TFluidSynthOut>(ChooseSoundFont(FSoundFont));
        FMidi = std::make_unique<TMidiPlayer>(std::move(out), FClock);
        // The pause state is set before the player joins the mixer, so music held by PauseMusic is
        // held from the first block.
        FMidi->SetPaused(FMusicPaused);
        FMixer.AddSource(FMidi.get());
        return true;
    } catch (const std::exception&) {
        FMidi.reset();
        return false;
    }
}

bool TAudioHarmony::OpenWave() {
    if (FWave) {
        return true;
    }
    try {
        FWave = std::make_unique<TWavePlayer>(FClock);
        FWave->SetChannelCount(kSoundChannels);
        FWave->Music().SetPaused(FMusicPaused);
        // Joining comes last: if an earlier step throws, the catch can drop the player without the
        // mixer holding a pointer to it.
        FMixer.AddSource(FWave.get());
        return true;
    } catch (const std::exception&) {
        FWave.reset();
        return false;
    }
}

bool TAudioHarmony::CloseMidi() {
    if (FMidi) {
        FMixer.RemoveSource(FMidi.get());
        FMidi.reset();
    }
    return true;
}

bool TAudioHarmony::CloseWave() {
    if (FWave) {
        FMixer.RemoveSource(FWave.get());
        FWave.reset();
    }
    // The reservations referred to channels of the player just destroyed, so a later OpenWave
    // starts with none.
    FReserved.fill(false);
    return true;
}

bool TAudioHarmony::PlayMusic(const std::string& file) {
    try {
        // The old music stops before the new file is looked at, so a missing or unknown file
        // leaves silence.
        StopMusic();
        const std::string full = FullPath(file);
        const std::string tag = FileTag(full);
        // The tag is tried before the extension, so a file named .mp3 that starts with RIFF goes
        // to the wave player while that is open.
        if (tag == "MThd" && FMidi) {
            FMidi->Load(full);
            FMidi->Start();
        } else if (tag == "RIFF" && FWave) {
            FWave->Music().Load(full);
            // Same order as in PlaySound: volume 100, tempo 100 and balance 50, the centre;
            // effects pass false where music passes true.
            FWave->Music().Play(100, 100, true, 50);
        } else if (HasMp3Extension(full)) {
            FMp3->Play(full);
        } else {
            return false; // no player for this file
        }
        return true;
    } catch (const std::exception&) {
        StopMusic();
        return false;
    }
}

bool TAudioHarmony::StopMusic() {
    try {
        FMp3->Stop();
        if (FWave) {
            FWave->Music().Stop();
        }
        if (FMidi) {
            FMidi->Stop();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TAudioHarmony::FadeIn(int ms) {
    try {
        FMp3->FadeIn(ms);
        if (FWave) {
            FWave->Music().FadeIn(ms);
        }
        if (FMidi) {
            FMidi->FadeIn(ms);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TAudioHarmony::FadeOut(int ms) {
    try {
        FMp3->FadeOut(ms);
        if (FWave) {
            FWave->Music().FadeOut(ms);
        }
        if (FMidi) {
            FMidi->FadeOut(ms);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Only players open now get the value; OpenMidi and OpenWave carry over the pause flag but not
// volume, tempo or balance.
bool TAudioHarmony::SetVolume(int volume) {
    try {
        FMp3->SetVolume(volume);
        if (FWave) {
            FWave->Music().SetVolume(-1, volume);
        }
        if (FMidi) {
            FMidi->SetVolume(volume);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TAudioHarmony::SetTempo(int tempo) {
    try {
        FMp3->SetTempo(tempo);
        if (FWave) {
            FWave->Music().SetTempo(-1, tempo);
        }
        if (FMidi) {
            FMidi->SetTempo(tempo);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TAudioHarmony::SetBalance(int balance) {
    try {
        FMp3->SetBalance(balance);
        if (FWave) {
            FWave->Music().SetBalance(-1, balance);
        }
        if (FMidi) {
            FMidi->SetBalance(balance);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TAudioHarmony::PauseMusic() {
    FMusicPaused = true;
    ApplyMusicPause();
    return true;
}

bool TAudioHarmony::ResumeMusic() {
    FMusicPaused = false;
    ApplyMusicPause();
    return true;
}

// Touches only the wave player's music voice, so sound effects are not held with the music.
void TAudioHarmony::ApplyMusicPause() {
    FMp3->SetPaused(FMusicPaused);
    if (FWave) {
        FWave->Music().SetPaused(FMusicPaused);
    }
    if (FMidi) {
        FMidi->SetPaused(FMusicPaused);
    }
}

bool TAudioHarmony::IsMusicPlaying() {
    return FMp3->Playing() || (FWave && FWave->Music().IsPlaying()) || (FMidi && FMidi->Playing());
}

bool TAudioHarmony::MusicLooped() {
    return FMp3->Looped() || (FMidi && FMidi->Looped());
}

int TAudioHarmony::MusicPosition() {
    if (FMidi && FMidi->Playing()) {
        return static_cast<int>(FMidi->Position());
    }
    if (FWave && FWave->Music().IsPlaying()) {
        return static_cast<int>(FWave->Music().Position());
    }
    if (FMp3->Playing()) {
        return static_cast<int>(FMp3->Position());
    }
    return 0;
}

int TAudioHarmony::FindChannel(const std::string& file) {
    if (!FWave) {
        return -1;
    }
    for (int c = 0; c < kSoundChannels; ++c) {
        if (FWave->Channel(c).Loaded() && FWave->Channel(c).FileName() == file) {
            return c;
        }
    }
    return -1;
}

int TAudioHarmony::FindReservedChannel(const std::string& file) {
    if (!FWave) {
        return -1;
    }
    for (int c = 0; c < kSoundChannels; ++c) {
        if (FReserved[static_cast<size_t>(c)] && FWave->Channel(c).Loaded() &&
            FWave->Channel(c).FileName() == file) {
            return c;
        }
    }
    return -1;
}

int TAudioHarmony::FreeChannel() {
    for (int c = 0; c < kSoundChannels; ++c) {
        if (!FReserved[static_cast<size_t>(c)] && !(FWave && FWave->Channel(c).IsPlaying())) {
            FNextChannel = c;
            return c;
        }
    }
    // With all channels taken and FNextChannel at 15, this gives (15 + 1) % 16 = 0; storing the
    // result makes repeated calls rotate.
    FNextChannel = (FNextChannel + 1) % kSoundChannels;
    return FNextChannel;
}

bool TAudioHarmony::PlaySound(const std::string& file, int volume, int tempo, int balance) {
    if (!FWave) {
        return false;
    }
    try {
        const std::string full = FullPath(file);
        // A file already loaded plays again on its own channel, with no second load. This search
        // includes reserved channels, so a reserved sound is found here too.
        int c = FindChannel(full);
        if (c < 0) {
            c = FreeChannel();
            FWave->Channel(c).Load(full);
        }
        FWave->Channel(c).Play(volume, tempo, false, balance);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TAudioHarmony::StopSounds() {
    if (!FWave) {
        return false;
    }
    try {
        for (int c = 0; c < kSoundChannels; ++c) {
            FWave->Channel(c).Stop();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TAudioHarmony::ReserveSound(const std::string& file) {
    if (!FWave) {
        return false;
    }
    try {
        const int c = FreeChannel();
        FWave->Channel(c).Load(FullPath(file));
        // Marked only after the load succeeds, so a failed one leaves the channel unreserved.
        FReserved[static_cast<size_t>(c)] = true;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Clears only the mark: the sound stays loaded and FindChannel still finds it until the channel is
// given another file. A file that was not reserved also answers true.
bool TAudioHarmony::ReleaseSound(const std::string& file) {
    try {
        const int c = FindReservedChannel(FullPath(file));
        if (c >= 0) {
            FReserved[static_cast<size_t>(c)] = false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The range test comes first, so the -1 of a failed search answers false instead of indexing the
// array.
bool TAudioHarmony::IsReserved(int channel) const {
    return channel >= 0 && channel < kSoundChannels && FReserved[static_cast<size_t>(channel)];
}
