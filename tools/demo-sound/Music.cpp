/*
 * Composes the demo's music from compact text scores. Each song in the table supplies chords, a
 * melody and a style; Arrange parses both texts, writes the melody as it stands and derives the
 * accompaniment from the chords bar by bar. All positions are absolute ticks, with the loop placed
 * after an optional introduction. A score that does not fill the sixteen-bar loop throws instead
 * of producing a file.
 */
#include "DemoSound.h"
#include "MidiWriter.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr uint16_t kDivision = 96; // ticks per quarter note
constexpr uint32_t kEighth = kDivision / 2;
constexpr uint32_t kBar = 4 * kDivision;
constexpr int kLoopBars = 16;
constexpr int kLoopMarker = 111; // the controller the player loops back to

// General MIDI programs (0-based) and drum keys.
enum : int {
    kNylonGuitar = 24,
    kFingerBass = 33,
    kAcousticBass = 32,
    kSynthBass = 38,
    kCello = 42,
    kHarp = 46,
    kTimpani = 47,
    kStrings = 48,
    kSlowStrings = 49,
    kFrenchHorn = 60,
    kBrass = 61,
    kFlute = 73,
    kSawLead = 81,
};
enum : int { kKick = 36, kSnare = 38, kClosedHat = 42, kLowTom = 45, kHighTom = 50, kCrash = 49 };
// Channels count from 0 here, so this is General MIDI's percussion channel 10.
constexpr int kDrums = 9;

enum class TStyle { Village, Field, Title, Battle };

// Chords needs exactly 16 entries and Melody exactly 128 eighths; the parsers check both totals.
struct TSong {
    const char* Name;
    TStyle Style;
    int Tempo;
    int IntroBars;      // before the loop marker
    const char* Chords; // one per bar of the loop
    const char* Melody; // NOTE:EIGHTHS tokens (R a rest), bars split by '|'
    int Lead;
};

// The four pieces: a melody of four phrases over a sixteen-bar progression.
const TSong kSongs[] = {
    {"Village", TStyle::Village, 96, 0, "C G Am F C F G C F G Em Am Dm G C C",
     "E5:3 D5:1 C5:2 E5:2 | D5:4 G4:4 | C5:3 B4:1 A4:2 C5:2 | A4:6 R:2 |"
     "E5:3 D5:1 C5:2 E5:2 | F5:4 A5:2 G5:2 | E5:2 D5:2 B4:2 D5:2 | C5:6 R:2 |"
     "A5:3 G5:1 F5:2 A5:2 | G5:3 F5:1 E5:2 D5:2 | E5:3 D5:1 B4:2 G4:2 | A4:4 C5:2 E5:2 |"
     "F5:3 E5:1 D5:2 F5:2 | E5:2 D5:2 B4:2 G4:2 | C5:4 E5:2 G5:2 | C6:6 R:2",
     kFlute},
    {"Field", TStyle::Field, 120, 0, "G D Em C G C D D Em C G D C D G G",
     "G4:2 B4:2 D5:3 B4:1 | A4:2 F#4:2 D4:4 | E4:2 G4:2 B4:3 A4:1 | G4:2 E4:2 C5:4 |"
     "G4:2 B4:2 D5:3 G5:1 | E5:2 C5:2 G4:4 | A4:2 B4:2 C5:2 D5:2 | A4:6 D5:2 |"
     "E5:3 D5:1 B4:2 G4:2 | C5:3 B4:1 A4:2 E4:2 | D4:2 G4:2 B4:2 D5:2 | F#5:4 A5:4 |"
     "G5:3 E5:1 C5:2 E5:2 | D5:3 C5:1 A4:2 F#4:2 | G4:2 B4:2 D5:2 B4:2 | G4:6 R:2",
     kFrenchHorn},
    {"Title", TStyle::Title, 76, 1, "D A Bm G D G A A Bm G D A G A D D",
     "F#5:4 E5:2 D5:2 | C#5:4 A4:4 | B4:4 C#5:2 D5:2 | B4:8 |"
     "F#5:4 A5:2 F#5:2 | G5:4 B5:4 | A5:3 G5:1 F#5:2 E5:2 | E5:8 |"
     "D5:2 C#5:2 B4:2 F#5:2 | G5:4 B4:4 | A4:2 D5:2 F#5:2 A5:2 | A5:6 G5:2 |"
     "G5:3 F#5:1 E5:2 D5:2 | C#5:3 D5:1 E5:2 A5:2 | F#5:8 | D5:8",
     kBrass},
    {"Battle", TStyle::Battle, 152, 1, "Am F G Am Am F G E F G Em Am Dm E Am E",
     "A4:1 A4:1 C5:1 A4:1 E5:2 D5:2 | C5:2 A4:2 F4:2 A4:2 | B4:2 D5:2 G5:2 F5:1 E5:1 | E5:6 R:2 |"
     "A4:1 A4:1 C5:1 A4:1 E5:2 D5:2 | C5:2 F5:2 A5:2 F5:2 | G5:2 F5:2 E5:2 D5:2 |"
     "E5:2 G#4:2 B4:2 E5:2 |"
     "F5:3 E5:1 C5:2 A4:2 | G4:2 B4:2 D5:2 G5:2 | E5:3 D5:1 B4:2 G4:2 | A4:2 C5:2 E5:2 A5:2 |"
     "F5:2 D5:2 A4:2 D5:2 | E5:2 G#5:2 B5:2 G#5:2 | A5:4 E5:2 C5:2 | B4:2 G#4:2 E4:2 B4:2",
     kSawLead},
};

// Returns 0 to 11 with C as 0 and sets pos just past the letter and accidental, where the caller
// finds the chord suffix or the octave. "F#5" gives 6 and pos 2.
int PitchClass(const std::string& name, size_t& pos) {
    static constexpr int kNatural[] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    if (name.empty() || name[0] < 'A' || name[0] > 'G') {
        throw std::runtime_error("bad note name " + name);
    }
    int pc = kNatural[name[0] - 'A'];
    pos = 1;
    if (pos < name.size() && (name[pos] == '#' || name[pos] == 'b')) {
        pc += name[pos] == '#' ? 1 : -1;
        ++pos;
    }
    // Adding 12 first keeps a flat C from going negative: -1 becomes 11.
    return (pc + 12) % 12;
}

struct TChord {
    int Root; // pitch class
    bool Minor;
    // Index 0 is the root, 1 the third and anything else the fifth. The result is not folded into
    // one octave: A minor gives 9, 12 and 16.
    int Tone(int i) const { return Root + (i == 0 ? 0 : i == 1 ? (Minor ? 3 : 4) : 7); }
};

std::vector<TChord> ParseChords(const char* text) {
    std::istringstream in(text);
    std::vector<TChord> chords;
    for (std::string word; in >> word;) {
        size_t pos = 0;
        const int root = PitchClass(word, pos);
        // Only an 'm' directly after the root makes the chord minor; any other suffix is ignored
        // and read as major.
        chords.push_back({root, pos < word.size() && word[pos] == 'm'});
    }
    if (chords.size() != kLoopBars) {
        throw std::runtime_error("a progression needs one chord per bar");
    }
    return chords;
}

struct TMelodyNote {
    uint32_t Start, Length;
    int Pitch; // -1 rest
};

// Takes the text by value because the bar lines are replaced by spaces. They only help the reader:
// the length of single bars is not checked, just the total.
std::vector<TMelodyNote> ParseMelody(std::string text) {
    std::replace(text.begin(), text.end(), '|', ' ');
    std::istringstream in(text);
    std::vector<TMelodyNote> notes;
    uint32_t now = 0;
    for (std::string word; in >> word;) {
        const size_t colon = word.find(':');
        if (colon == std::string::npos) {
            throw std::runtime_error("bad melody token " + word);
        }
        const std::string note = word.substr(0, colon);
        // A token "E5:3" lasts 3 * 48 = 144 ticks. A length that is not a number makes stoi throw.
        const uint32_t length = static_cast<uint32_t>(std::stoi(word.substr(colon + 1))) * kEighth;
        int pitch = -1;
        if (note != "R") {
            size_t pos = 0;
            const int pc = PitchClass(note, pos);
            // E5 gives 12 * 6 + 4 = 76.
            pitch = 12 * (std::stoi(note.substr(pos)) + 1) + pc; // C4 = 60
        }
        // Rests are stored too, with pitch -1, so that the caller can skip them by that value.
        notes.push_back({now, length, pitch});
        now += length;
    }
    if (now != kLoopBars * kBar) {
        throw std::runtime_error("a melody must fill the loop exactly");
    }
    return notes;
}

// Starts a track with its sound, volume (controller 7), stereo position (10) and reverb (91) at
// tick 0. They are added before any note, so they also precede notes that start at tick 0.
TMidiTrackWriter Instrument(const char* name, int channel, int program, int volume, int pan) {
    TMidiTrackWriter t(name);
    t.Program(0, channel, program);
    t.Control(0, channel, 7, volume);
    t.Control(0, channel, 10, pan);
    t.Control(0, channel, 91, 48); // some reverb
    return t;
}

// Builds one complete song file. The lead comes straight from the melody; harmony, bass, pad and
// percussion follow from the chord of each bar and the song's style. Parsing happens first, so a
// faulty score throws before anything is arranged.
std::vector<uint8_t> Arrange(const TSong& song) {
    const std::vector<TChord> chords = ParseChords(song.Chords);
    const std::vector<TMelodyNote> melody = ParseMelody(song.Melody);
    const uint32_t loopStart = static_cast<uint32_t>(song.IntroBars) * kBar;
    const uint32_t end = loopStart + kLoopBars * kBar;
    const bool battle = song.Style == TStyle::Battle;

    std::vector<TMidiTrackWriter> tracks;
    TMidiTrackWriter conductor(song.Name);
    conductor.Tempo(0, song.Tempo);
    conductor.TimeSignature(0, 4, 2);
    tracks.push_back(conductor);

    TMidiTrackWriter lead = Instrument("Melody", 0, song.Lead, battle ? 92 : 100, 64);
    // Added before the melody notes, so at an equal tick the marker comes ahead of the loop's
    // first note.
    lead.Control(loopStart, 0, kLoopMarker, 0);
    for (const auto& n : melody) {
        if (n.Pitch >= 0) {
            // Slightly detached notes; accents on the bar's first beat.
            const int velocity = (n.Start % kBar == 0 ? 100 : 88) - (battle ? 0 : 6);
            // Sounding for seven eighths of the written length separates the notes: a quarter of
            // 96 ticks sounds for 84.
            lead.Note(loopStart + n.Start, n.Length - n.Length / 8, 0, n.Pitch, velocity);
        }
    }
    tracks.push_back(lead);

    // Harmony: an arpeggio for the village and the title, held chords for the field, short
    // off-beat chords in battle.
    const int harmonyProgram = song.Style == TStyle::Village ? kNylonGuitar
                               : song.Style == TStyle::Title ? kHarp
                               : battle                      ? kStrings
                                                             : kSlowStrings;
    TMidiTrackWriter harmony = Instrument("Harmony", 1, harmonyProgram, 84, 44);
    TMidiTrackWriter bass = Instrument("Bass", 2,
                                       battle                        ? kSynthBass
                                       : song.Style == TStyle::Title ? kCello
                                       : song.Style == TStyle::Field ? kFingerBass
                                                                     : kAcousticBass,
                                       96, 72);
    TMidiTrackWriter pad = Instrument("Pad", 3, kStrings, 60, 84);
    TMidiTrackWriter drums = Instrument("Drums", kDrums, 0, 90, 64);
    TMidiTrackWriter timpani = Instrument("Timpani", 4, kTimpani, 90, 64);

    // Every figure ends at or before its bar line, so no accompaniment note hangs over into the
    // next bar or past the loop's end.
    for (int bar = 0; bar < kLoopBars; ++bar) {
        const TChord& c = chords[static_cast<size_t>(bar)];
        const uint32_t t0 = loopStart + static_cast<uint32_t>(bar) * kBar;
        const int low = 48 + c.Root; // the chord around C3..B3
        switch (song.Style) {
        case TStyle::Village: {
            // Chord tones root, fifth, third, fifth, with the off-beat notes an octave higher. C
            // major plays 48, 67, 52, 67 and repeats.
            static constexpr int kPattern[8] = {0, 2, 1, 2, 0, 2, 1, 2};
            for (int s = 0; s < 8; ++s) {
                const int tone = c.Tone(kPattern[s]) + (s % 2 ? 60 : 48);
                harmony.Note(t0 + s * kEighth, kEighth, 1, tone, s % 4 == 0 ? 76 : 64);
            }
            bass.Note(t0, 2 * kDivision - 8, 2, 36 + c.Root, 90);
            // The second half takes the fifth, folded into the same low octave. Under G, 7 + 7
            // wraps to 2, so the bass drops from 43 to 38.
            bass.Note(t0 + 2 * kDivision, 2 * kDivision - 8, 2, 36 + (c.Root + 7) % 12, 80);
            pad.Note(t0, kBar, 3, low + 12, 44);
            pad.Note(t0, kBar, 3, 48 + c.Tone(1) + 12, 44);
            break;
        }
        case TStyle::Field:
            for (int i = 0; i < 3; ++i) {
                harmony.Note(t0, kBar, 1, 60 + c.Tone(i), 64);
            }
            for (int q = 0; q < 4; ++q) {
                // The third beat moves to the folded fifth; the other beats stay on the root.
                const int pitch = 36 + (q == 2 ? (c.Root + 7) % 12 : c.Root);
                bass.Note(t0 + q * kDivision, kDivision - 12, 2, pitch, q == 0 ? 96 : 80);
            }
            for (int s = 0; s < 8; ++s) {
                const uint32_t t = t0 + s * kEighth;
                drums.Note(t, kEighth / 2, kDrums, kClosedHat, s % 2 ? 44 : 60);
                if (s == 0 || s == 4) {
                    drums.Note(t, kEighth / 2, kDrums, kKick, 90);
                }
                if (s == 2 || s == 6) {
                    drums.Note(t, kEighth / 2, kDrums, kSnare, 70);
                }
            }
            break;
        case TStyle::Title:
            for (int s = 0; s < 8; ++s) {
                // Climbs the chord over two octaves in six steps, then falls back for the last
                // two. D major plays 62, 66, 69, 74, 78, 81, 62, 66.
                const int tone = c.Tone(s % 3) + 60 + (s >= 3 ? 12 : 0) - (s >= 6 ? 12 : 0);
                // Each note rings into the next like a plucked string; the last is shorter so that
                // it stops at the bar line.
                harmony.Note(t0 + s * kEighth, (s < 7 ? 2 : 1) * kEighth, 1, tone,
                             60 + (s == 0 ? 16 : 0));
            }
            bass.Note(t0, kBar - 12, 2, 36 + c.Root, 84);
            for (int i = 0; i < 3; ++i) {
                pad.Note(t0, kBar, 3, 60 + c.Tone(i), 52);
            }
            // Marks the start of each four-bar phrase and the final bar.
            if (bar % 4 == 0 || bar == kLoopBars - 1) {
                timpani.Note(t0, kDivision, 4, 36 + c.Root, 100);
            }
            break;
        case TStyle::Battle:
            for (int s = 0; s < 8; ++s) {
                const uint32_t t = t0 + s * kEighth;
                // Folds the root into the octave starting at A1 (33), so A stays lowest: A gives
                // 33, E gives 40, G gives 43. The bar's last eighth jumps up an octave.
                bass.Note(t, kEighth - 8, 2, 33 + (c.Root + 3) % 12 + (s == 7 ? 12 : 0),
                          s % 2 ? 84 : 100);
                if (s % 2 == 1) {
                    for (int i = 0; i < 3; ++i) {
                        // Folding each tone into 60 to 71 keeps the chords close together. G major
                        // sounds as 67, 71 and 62 instead of climbing out of the octave.
                        harmony.Note(t, kEighth / 2, 1, 60 + c.Tone(i) % 12, 70);
                    }
                }
                drums.Note(t, kEighth / 2, kDrums, kClosedHat, s % 2 ? 50 : 70);
                if (s == 0 || s == 3 || s == 4) {
                    drums.Note(t, kEighth / 2, kDrums, kKick, 100);
                }
                if (s == 2 || s == 6) {
                    drums.Note(t, kEighth / 2, kDrums, kSnare, 96);
                }
            }
            if (bar % 4 == 0) {
                drums.Note(t0, kDivision, kDrums, kCrash, 90);
            }
            break;
        }
    }
    // Both introductions are written for one bar starting at tick 0, so they fit an IntroBars
    // value of 1.
    if (song.IntroBars > 0) {
        if (battle) {
            // A drum roll into the loop over a held low E.
            for (int s = 0; s < 16; ++s) {
                // Sixteen steps of 24 ticks fill the bar: twelve on the snare, then alternating
                // high and low toms, while the velocity rises from 50 to 95.
                const uint32_t t = static_cast<uint32_t>(s) * kEighth / 2;
                drums.Note(t, kEighth / 2, kDrums, s < 12 ? kSnare : (s % 2 ? kLowTom : kHighTom),
                           50 + 3 * s);
            }
            bass.Note(0, kBar - 8, 2, 40, 100);
        } else {
            // A swelling chord of the key before the theme.
            for (int i = 0; i < 3; ++i) {
                // The pitches 62, 66 and 69 are a fixed D major chord, and the timpani play D and
                // A, so this branch suits only a song in D.
                pad.Note(0, kBar, 3, 62 + (i == 0 ? 0 : i == 1 ? 4 : 7), 40 + 10 * i);
            }
            timpani.Note(0, kDivision, 4, 38, 90);
            timpani.Note(3 * kDivision, kDivision / 2, 4, 33, 80);
        }
    }
    // push_back stores a copy, so these tracks are added only after their last note. Pad, drums
    // and timpani go in just for the styles that use them, which avoids tracks without notes.
    tracks.push_back(harmony);
    tracks.push_back(bass);
    if (song.Style == TStyle::Village || song.Style == TStyle::Title) {
        tracks.push_back(pad);
    }
    if (song.Style == TStyle::Field || battle) {
        tracks.push_back(drums);
    }
    if (song.Style == TStyle::Title) {
        tracks.push_back(timpani);
    }
    // All tracks receive the same end tick, so they finish together at the loop's end.
    return MidiFile(kDivision, tracks, end);
}

} // namespace

// Returns the songs in table order, named without an extension. An exception from a faulty score
// passes through to the caller.
std::vector<TNamedFile> ComposeMusic() {
    std::vector<TNamedFile> files;
    for (const TSong& song : kSongs) {
        files.push_back({song.Name, Arrange(song)});
    }
    return files;
}
