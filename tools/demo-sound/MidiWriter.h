#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One track of a Standard MIDI File, built from events at absolute ticks.
class TMidiTrackWriter {
public:
    explicit TMidiTrackWriter(std::string_view name);

    void Tempo(uint32_t tick, int beatsPerMinute);
    void TimeSignature(uint32_t tick, int numerator, int denominatorPower);
    void Program(uint32_t tick, int channel, int program);
    void Control(uint32_t tick, int channel, int control, int value);
    // A note from start for length ticks; its note-off sorts before any note-on of the same
    // tick, so repeated notes restart cleanly.
    void Note(uint32_t start, uint32_t length, int channel, int pitch, int velocity);

    // The track chunk ("MTrk", length, events) with an end-of-track at endTick.
    std::vector<uint8_t> Chunk(uint32_t endTick) const;

private:
    struct TEvent {
        uint32_t Tick;
        int Order; // note-offs 0, everything else 1
        size_t Sequence;
        std::vector<uint8_t> Bytes;
    };
    void Add(uint32_t tick, int order, std::vector<uint8_t> bytes);

    std::vector<TEvent> FEvents;
};

// A format-1 file: the header chunk followed by every track.
std::vector<uint8_t> MidiFile(uint16_t division, const std::vector<TMidiTrackWriter>& tracks,
                              uint32_t endTick);
