// Songs made for the analysis tests and benchmarks: MIDI files in any key and
// tempo (chords, bass, melody and drums) rendered with FluidSynth, and click
// tracks made with sox.
#pragma once

#include <QString>

namespace lvtest {

struct SongSpec {
    int tonic = 0;         // 0 = C .. 11 = B
    bool minor = false;
    double bpm = 120.0;
    int bars = 8;          // of four beats
    bool drums = true;
    int variant = 0;       // another melody and voicing for the same key
};

// The key's name as the key finder spells it: flats only, "m" for minor ("Abm").
QString KeyName(int tonic, bool minor);

// Writes a standard MIDI file of the song.
bool WriteMidiSong(const QString& path, const SongSpec& spec);
// Renders a MIDI file to a 16-bit stereo WAV with the General MIDI sound font.
bool RenderMidi(const QString& midiPath, const QString& wavPath, int rate = 44100);
// Only the song's first seconds (all of it if it is shorter), without
// rendering the rest: a minute of a song of several takes a third of the time.
bool RenderMidiStart(const QString& midiPath, const QString& wavPath, double seconds, int rate = 44100);
// Both: <folder>/<name>.mid and .wav; returns the WAV path or "" on failure.
QString MakeRenderedSong(const QString& folder, const QString& name, const SongSpec& spec, int rate = 44100);
// A click (15 ms, 1.5 kHz) on every beat for the given length.
bool MakeClickTrack(const QString& path, double bpm, double seconds, int rate = 44100, int channels = 2);

// Metronomes as musicians practise with: a click on every beat in one of
// several sounds (tones and noise made with sox; the General MIDI
// metronome, wood block, side stick, cowbell and claves rendered with
// FluidSynth), the first of every accentEvery beats accented (higher and
// louder; 0: all alike).
enum class ClickSound { Tone, HighTone, LowTone, Noise, Metronome, WoodBlock, SideStick, Cowbell, Claves };
constexpr int kClickSounds = 9;
struct ClickSpec {
    double bpm = 120.0;
    double seconds = 40.0;
    ClickSound sound = ClickSound::Tone;
    int accentEvery = 0;
};
const char* ClickSoundName(ClickSound sound);
bool MakeClickTrack(const QString& path, const ClickSpec& spec, int rate = 44100, int channels = 2);

}  // namespace lvtest
