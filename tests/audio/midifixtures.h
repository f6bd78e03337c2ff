// Small MIDI files written byte by byte, for the tests of the MIDI renderer
// and its timing reader.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace midifixture {

// A variable-length quantity.
QByteArray VarLength(std::uint32_t value);
// "MThd" with format, track count and division, then one "MTrk" per track.
QByteArray File(int format, int division, const QList<QByteArray>& tracks);
// One track's events; End() appends the end-of-track event after `delta` ticks.
QByteArray Event(std::uint32_t delta, const QByteArray& bytes);
QByteArray Tempo(std::uint32_t delta, std::uint32_t microsPerQuarter);
QByteArray End(std::uint32_t delta = 0);
// A one-track file (480 ticks per quarter, 120 BPM) holding one note of
// `seconds` on an organ (a sound that lasts while it is held).
QByteArray LongNote(double seconds);
bool Write(const QString& path, const QByteArray& bytes);

}  // namespace midifixture
