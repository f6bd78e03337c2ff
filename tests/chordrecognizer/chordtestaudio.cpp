// MIDI writing and rendering for the chord tests.
#include "chordtestaudio.h"

#include "testsupport.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace chordtest {

namespace {

constexpr int kTicksPerBeat = 480;
constexpr int kMicrosecondsPerBeat = 500000;  // 120 BPM

// Builds a MIDI variable-length number, seven bits per byte with the highest group first and 0x80
// set on every byte but the last: 1440 = 11 * 128 + 32 gives 0x8B 0x20, and zero gives the single
// byte 0x00.
QByteArray VarLen(quint32 value)
{
    QByteArray out;
    out.prepend(char(value & 0x7F));
    while (value >>= 7)
        out.prepend(char((value & 0x7F) | 0x80));
    return out;
}

// Writes the lowest `bytes` bytes of value with the most significant byte first, dropping any
// higher bits.
QByteArray BigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

}  // namespace

bool WriteProgressionMidi(const QString& path, const std::vector<Chord>& chords, double secondsPerChord,
                          int program)
{
    const quint32 length = quint32(secondsPerChord * 2 * kTicksPerBeat);
    QByteArray track;
    track += VarLen(0) + QByteArray("\xFF\x51\x03", 3) + BigEndian(kMicrosecondsPerBeat, 3);
    // Channel 0 plays the chord on the requested program, and channel 1 plays the bass on program
    // 33.
    track += VarLen(0) + QByteArray(1, char(0xC0)) + QByteArray(1, char(program));
    track += VarLen(0) + QByteArray(1, char(0xC1)) + QByteArray(1, char(33));  // fingered bass
    for (const Chord& chord : chords) {
        // Each chord must hold at least one note, because its lowest note is read without a check.
        const int bass = *std::min_element(chord.begin(), chord.end()) - 12;
        QByteArray on, off;
        for (int note : chord) {
            // Every event has delta 0, so all the notes of a chord start together and stop
            // together.
            on += VarLen(0) + QByteArray(1, char(0x90)) + char(note) + char(90);
            off += VarLen(0) + QByteArray(1, char(0x80)) + char(note) + char(0);
        }
        on += VarLen(0) + QByteArray(1, char(0x91)) + char(bass) + char(100);
        off += VarLen(0) + QByteArray(1, char(0x81)) + char(bass) + char(0);
        // The first note-off carries the chord's length as its delta time.
        off.replace(0, 1, VarLen(length));
        // Each chord's note-ons follow the previous chord's last note-off at delta 0, so the
        // chords play back to back.
        track += on + off;
    }
    track += VarLen(0) + QByteArray("\xFF\x2F\x00", 3);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The header is length 6, format 0, one track, then the division.
    QByteArray midi = "MThd" + BigEndian(6, 4) + BigEndian(0, 2) + BigEndian(1, 2) + BigEndian(kTicksPerBeat, 2);
    midi += "MTrk" + BigEndian(quint32(track.size()), 4) + track;
    return file.write(midi) == midi.size();
}

bool RenderMidi(const QString& midiPath, const QString& wavPath)
{
    const lvtest::ProcessResult r = lvtest::Run(
        "fluidsynth", {"-ni", "-q", "-g", "0.6", "-r", "44100", "-F", wavPath,
                       "/usr/share/sounds/sf2/FluidR3_GM.sf2", midiPath});
    // Success needs both a zero exit code and the WAV file on disk.
    return r.exitCode == 0 && QFile::exists(wavPath);
}

bool Sox(const QString& in, const QString& out, const QStringList& effects)
{
    return lvtest::Run("sox", QStringList{in, out} + effects).exitCode == 0;
}

}  // namespace chordtest
