/*
 * Turns notes and settings at absolute ticks into the bytes of a Standard MIDI File. The event
 * methods encode their message and pass it to Add, which only stores it, so callers may add events
 * in any time order. Chunk later sorts a copy and converts ticks to delta times, and MidiFile
 * joins the chunks behind a header.
 */
#include "MidiWriter.h"

#include <algorithm>

namespace {

// Writes seven bits per byte, highest group first, with the top bit set on all but the last byte.
// 384 becomes 0x83 0x00. The do loop makes zero produce one byte.
void PutVarLength(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) {
        out.push_back(static_cast<uint8_t>(bytes[--n] | 0x80));
    }
    out.push_back(bytes[0]);
}

void PutBE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// A data byte must keep its top bit clear, or a reader would take it for a status byte.
uint8_t Data(int value) {
    return static_cast<uint8_t>(std::clamp(value, 0, 127));
}

uint8_t Status(int kind, int channel) {
    return static_cast<uint8_t>(kind | (channel & 15));
}

} // namespace

TMidiTrackWriter::TMidiTrackWriter(std::string_view name) {
    std::vector<uint8_t> meta = {0xFF, 0x03};
    PutVarLength(meta, static_cast<uint32_t>(name.size()));
    meta.insert(meta.end(), name.begin(), name.end());
    Add(0, 1, meta);
}

void TMidiTrackWriter::Add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
    FEvents.push_back({tick, order, FEvents.size(), std::move(bytes)});
}

void TMidiTrackWriter::Tempo(uint32_t tick, int beatsPerMinute) {
    // Microseconds per quarter note: 96 beats give 625000. The value must fit three bytes, so the
    // tempo has to be at least 4.
    const uint32_t micros = 60000000u / static_cast<uint32_t>(beatsPerMinute);
    std::vector<uint8_t> meta = {0xFF, 0x51, 0x03};
    PutBE(meta, micros, 3);
    Add(tick, 1, meta);
}

// The denominator is given as a power of two, so 2 means quarter notes.
void TMidiTrackWriter::TimeSignature(uint32_t tick, int numerator, int denominatorPower) {
    Add(tick, 1,
        {0xFF, 0x58, 0x04, static_cast<uint8_t>(numerator), static_cast<uint8_t>(denominatorPower),
         24, 8});
}

void TMidiTrackWriter::Program(uint32_t tick, int channel, int program) {
    Add(tick, 1, {Status(0xC0, channel), Data(program)});
}

void TMidiTrackWriter::Control(uint32_t tick, int channel, int control, int value) {
    Add(tick, 1, {Status(0xB0, channel), Data(control), Data(value)});
}

void TMidiTrackWriter::Note(uint32_t start, uint32_t length, int channel, int pitch, int velocity) {
    // A note-on with velocity 0 counts as a note-off, hence the minimum of 1.
    Add(start, 1, {Status(0x90, channel), Data(pitch), Data(std::max(1, velocity))});
    Add(start + length, 0, {Status(0x80, channel), Data(pitch), 0});
}

std::vector<uint8_t> TMidiTrackWriter::Chunk(uint32_t endTick) const {
    std::vector<TEvent> events = FEvents;
    std::sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) {
        if (a.Tick != b.Tick) {
            return a.Tick < b.Tick;
        }
        // std::sort is not stable, so Sequence keeps events of equal tick and order as they were
        // added.
        return a.Order != b.Order ? a.Order < b.Order : a.Sequence < b.Sequence;
    });
    std::vector<uint8_t> data;
    uint32_t now = 0;
    for (const TEvent& e : events) {
        PutVarLength(data, e.Tick - now);
        data.insert(data.end(), e.Bytes.begin(), e.Bytes.end());
        now = e.Tick;
    }
    // If events run past endTick, the track ends at the last one.
    PutVarLength(data, endTick > now ? endTick - now : 0);
    data.insert(data.end(), {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> chunk = {'M', 'T', 'r', 'k'};
    PutBE(chunk, static_cast<uint32_t>(data.size()), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

std::vector<uint8_t> MidiFile(uint16_t division, const std::vector<TMidiTrackWriter>& tracks,
                              uint32_t endTick) {
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    PutBE(file, static_cast<uint32_t>(tracks.size()), 2);
    PutBE(file, division, 2);
    for (const auto& track : tracks) {
        const std::vector<uint8_t> chunk = track.Chunk(endTick);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}
