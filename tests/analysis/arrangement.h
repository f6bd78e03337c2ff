// Songs in full arrangements for the key and BPM tests and benchmarks: a
// progression of the key's own harmony (many progressions, major and minor,
// some modal), in sections, played by a comping instrument and a pad with
// voice-led inversions, a bass line, a melody and (optionally) drums, every
// note humanised in time and velocity, rendered with FluidSynth and the
// General MIDI sound font. The seed chooses progression, instruments,
// patterns and humanising; the same spec always gives the same MIDI file.
// RecordedVariant runs a rendered song through sox (room, tape, radio or
// live sound: reverb, EQ, compression, noise, a detuning) to stand in for a
// recording.
#pragma once

#include <QString>

namespace lvtest {

struct ArrangementSpec {
    int tonic = 0;          // 0 = C .. 11 = B
    bool minor = false;
    double bpm = 100.0;     // quarter notes per minute (the song's beat)
    double seconds = 60.0;  // length of the arranged part (a held last chord follows)
    bool drums = true;
    unsigned seed = 1;
    // A groove whose top is busier than its beat: kick and snare (or clap)
    // on the beats, under a loud, even hi-hat, shaker or tambourine in
    // eighths or sixteenths, with the comping and bass in eighths too.
    bool busyTop = false;
    // A groove whose offbeats carry the accent, while the bass (and a quiet
    // kick) stays on the beats: chord stabs on each "and"; an open hi-hat,
    // shaker or tambourine on each "and" 6-12 dB above a quiet kick and
    // snare; or even sixteenths accented on each "and".
    enum class Offbeat { None, Stabs, OpenTop, Sixteenths };
    Offbeat offbeat = Offbeat::None;
    // A groove in swung or shuffled eighths (long-short, up to the triplet
    // shuffle): a swung hi-hat, a jazz ride, or a shuffle on the snare.
    bool swung = false;
};

// Writes the song as a standard MIDI file; description (may be null) gets
// a short text of what was chosen ("i-VI-III-VII, ballad, piano/strings ...").
bool WriteArrangedMidi(const QString& path, const ArrangementSpec& spec, QString* description = nullptr);
// <folder>/<name>.mid rendered to <folder>/<name>.wav (16-bit stereo at
// rate); the WAV path, or "" on failure.
QString MakeArrangedSong(const QString& folder, const QString& name, const ArrangementSpec& spec,
                         int rate = 44100, QString* description = nullptr);

enum class Recording { Room, Tape, Radio, Live };
// The song through a chain of sox effects that stands in for a recording;
// the output keeps the song's rate. False when sox fails.
bool RecordedVariant(const QString& source, const QString& target, Recording kind);
const char* RecordingName(Recording kind);

}  // namespace lvtest
