// Writing the MIDI file.
#include "miditrack.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace lvtest {

namespace {
// Writes a MIDI variable-length quantity: seven bits per byte, most significant group first, with
// 0x80 set on every byte but the last; for example, 200 gives 0x81 0x48.
void VarLen(QByteArray& out, unsigned long value)
{
    unsigned char buffer[5];
    int n = 0;
    buffer[n++] = value & 0x7f;
    while ((value >>= 7) != 0) buffer[n++] = static_cast<unsigned char>(0x80 | (value & 0x7f));
    while (n > 0) out.append(char(buffer[--n]));
}
}  // namespace

void MidiTrack::program(int channel, int program, long tick)
{
    // Order 0 places a program change ahead of any note-on at the same tick.
    events.push_back({std::max(0L, tick), 0,
                      {static_cast<unsigned char>(0xC0 | channel), static_cast<unsigned char>(program & 0x7f)}});
}

void MidiTrack::note(int channel, int key, int velocity, long start, long length)
{
    key = std::clamp(key, 0, 127);
    // Velocity is kept at 1 or more because a note-on with velocity 0 is read as a note-off.
    velocity = std::clamp(velocity, 1, 127);
    start = std::max(0L, start);
    length = std::max(1L, length);
    // Note-offs take order 0 and note-ons order 1, so a note that ends where the next note on the
    // same key starts is released first rather than cutting the new one.
    events.push_back({start, 1, {static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(key),
                                 static_cast<unsigned char>(velocity)}});
    events.push_back({start + length, 0, {static_cast<unsigned char>(0x80 | channel), static_cast<unsigned char>(key), 0}});
}

bool MidiTrack::save(const QString& path, double bpm) const
{
    std::vector<Event> sorted = events;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    QByteArray track;
    // The tempo is in microseconds per quarter note; 100 bpm gives 600000.
    const unsigned long tempo = static_cast<unsigned long>(std::lround(60000000.0 / bpm));
    track.append("\x00\xFF\x51\x03", 4);
    track.append(char((tempo >> 16) & 0xff)).append(char((tempo >> 8) & 0xff)).append(char(tempo & 0xff));
    long last = 0;
    for (const Event& e : sorted) {
        // Deltas are taken from the sorted ticks, so they are never negative.
        VarLen(track, static_cast<unsigned long>(e.tick - last));
        last = e.tick;
        for (unsigned char c : e.bytes) track.append(char(c));
    }
    track.append("\x00\xFF\x2F\x00", 4);

    // The header declares format 0 with a single track.
    QByteArray file("MThd\x00\x00\x00\x06\x00\x00\x00\x01", 12);
    file.append(char(kTicksPerBeat >> 8)).append(char(kTicksPerBeat & 0xff));
    file.append("MTrk", 4);
    const quint32 size = quint32(track.size());
    file.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    file.append(track);
    QFile out(path);
    // Fails if the file cannot be opened or the write is short.
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

}  // namespace lvtest
