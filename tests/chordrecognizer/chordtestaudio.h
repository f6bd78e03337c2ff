// Audio for the chord tests: chord progressions written as MIDI files and
// rendered with FluidSynth and the GM sound font, plus sox conversions.
#pragma once

#include <QString>
#include <vector>

namespace chordtest {

// One chord: MIDI note numbers sounding together.
using Chord = std::vector<int>;

// Writes a one-track MIDI file: each chord held for secondsPerChord on the
// given GM program, with its lowest note doubled an octave down on a bass.
bool WriteProgressionMidi(const QString& path, const std::vector<Chord>& chords, double secondsPerChord,
                          int program);

// Renders a MIDI file to a 44.1 kHz stereo WAV with FluidSynth.
bool RenderMidi(const QString& midiPath, const QString& wavPath);

// sox in -> out with extra effect arguments (e.g. {"remix", "1,2"}).
bool Sox(const QString& in, const QString& out, const QStringList& effects);

}  // namespace chordtest
