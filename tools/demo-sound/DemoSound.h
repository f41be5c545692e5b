#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A generated file: its bare name and its bytes.
struct TNamedFile {
    std::string Name;
    std::vector<uint8_t> Bytes;
};

// Village, Field, Title and Battle: General MIDI, format 1, a sixteen-bar loop each (Title and
// Battle after a one-bar introduction, with the loop controller at the loop's start).
std::vector<TNamedFile> ComposeMusic();
// Cursor, Decision, Cancel, Buzzer, Chest, Door and Step: 16-bit PCM WAV files, 22,050 Hz mono.
std::vector<TNamedFile> SynthesiseSounds();
