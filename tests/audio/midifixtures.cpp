/*
 * Builds Standard MIDI Files in memory. Put writes big-endian integers, VarLength the
 * variable-length delta times, Event pairs a delta with raw event bytes, and File wraps the tracks
 * in an MThd header and length-prefixed MTrk chunks. LongNote composes these into a one-note file,
 * and Write saves any bytes to disk.
 */
#include "midifixtures.h"

#include <QFile>

namespace midifixture {

namespace {
// Appends the low `bytes` bytes of v, most significant first: Put(b, 480, 2) adds 0x01 0xE0.
void Put(QByteArray& b, std::uint32_t v, int bytes)
{
    for (int s = 8 * (bytes - 1); s >= 0; s -= 8) b.append(char((v >> s) & 0xFF));
}
}  // namespace

// Uses seven bits per byte, with the high bit set on every byte but the last: 960 gives 0x87 0x40,
// and 0 gives a single 0x00.
QByteArray VarLength(std::uint32_t value)
{
    QByteArray out(1, char(value & 0x7F));
    while (value >>= 7) out.prepend(char(0x80 | (value & 0x7F)));
    return out;
}

QByteArray File(int format, int division, const QList<QByteArray>& tracks)
{
    QByteArray file("MThd");
    Put(file, 6, 4);
    Put(file, std::uint32_t(format), 2);
    Put(file, std::uint32_t(tracks.size()), 2);
    Put(file, std::uint32_t(division), 2);
    for (const QByteArray& track : tracks) {
        file.append("MTrk");
        Put(file, std::uint32_t(track.size()), 4);
        file.append(track);
    }
    return file;
}

QByteArray Event(std::uint32_t delta, const QByteArray& bytes) { return VarLength(delta) + bytes; }

QByteArray Tempo(std::uint32_t delta, std::uint32_t microsPerQuarter)
{
    QByteArray meta("\xFF\x51\x03", 3);
    Put(meta, microsPerQuarter, 3);
    return Event(delta, meta);
}

QByteArray End(std::uint32_t delta) { return Event(delta, QByteArray("\xFF\x2F\x00", 3)); }

QByteArray LongNote(double seconds)
{
    const auto ticks = std::uint32_t(seconds * 960);  // 480 per quarter at 120 BPM
    // The three events choose the sound, start the note and release it `ticks` later; End() then
    // closes the track at the same tick.
    return File(0, 480, {Event(0, QByteArray("\xC0\x13", 2)) + Event(0, QByteArray("\x90\x3C\x64", 3)) +
                         Event(ticks, QByteArray("\x80\x3C\x40", 3)) + End()});
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}

}  // namespace midifixture
