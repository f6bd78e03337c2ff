// A one-track standard MIDI file in the making: notes and program changes at
// ticks (480 to the quarter note), written with a tempo at the start.
#pragma once

#include <QString>

#include <vector>

namespace lvtest {

class MidiTrack {
public:
    static constexpr int kTicksPerBeat = 480;

    void program(int channel, int program, long tick = 0);
    // A note; the key is clamped to 0..127, a length under one tick is one.
    void note(int channel, int key, int velocity, long start, long length);
    // Writes the file with the tempo in quarter notes per minute.
    bool save(const QString& path, double bpm) const;

private:
    struct Event {
        long tick;
        int order;  // note-offs and program changes before note-ons at the same tick
        std::vector<unsigned char> bytes;
    };
    std::vector<Event> events;
};

}  // namespace lvtest
