// Writing MIDI songs and rendering them.
#include "songmaker.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

#include "miditrack.h"
#include "testsupport.h"

namespace lvtest {

namespace {

constexpr int kTicksPerBeat = MidiTrack::kTicksPerBeat;

// Degrees (0-based scale steps) of the chords, one per bar.
const int kMajorProgression[] = {0, 3, 4, 0, 5, 3, 4, 0};
const int kMinorProgression[] = {0, 3, 4, 0, 5, 3, 4, 0};
const int kMajorScale[] = {0, 2, 4, 5, 7, 9, 11};
const int kMinorScale[] = {0, 2, 3, 5, 7, 8, 10};

// A scale step (any integer) as semitones above the tonic; in minor the
// dominant chord's third is raised (the leading tone).
int StepSemitones(int step, bool minor, bool leadingTone)
{
    const int* scale = minor ? kMinorScale : kMajorScale;
    const int octave = int(std::floor(step / 7.0));
    const int degree = step - octave * 7;
    int semis = scale[degree] + 12 * octave;
    if (minor && leadingTone && degree == 6) semis += 1;
    return semis;
}

}  // namespace

QString KeyName(int tonic, bool minor)
{
    static const char* names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    return QString(names[((tonic % 12) + 12) % 12]) + (minor ? "m" : "");
}

bool WriteMidiSong(const QString& path, const SongSpec& spec)
{
    MidiTrack track;
    const int base = 48 + spec.tonic;  // tonic in the third octave
    const int* progression = spec.minor ? kMinorProgression : kMajorProgression;
    track.program(0, spec.variant % 2 ? 4 : 0);    // piano
    track.program(1, 33);                          // bass
    track.program(2, spec.variant % 2 ? 73 : 40);  // flute / violin
    const long bar = 4L * kTicksPerBeat;
    for (int b = 0; b < spec.bars; ++b) {
        const int degree = progression[b % 8];
        const bool dominant = degree == 4;
        const long start = b * bar;
        // Chord: root position triad around middle C, the whole bar.
        for (int voice = 0; voice < 3; ++voice) {
            const int key = base + 12 + StepSemitones(degree + 2 * voice, spec.minor, dominant);
            track.note(0, key, 70, start, bar - 20);
        }
        // Bass on beats 1 and 3.
        const int root = base - 12 + StepSemitones(degree, spec.minor, dominant);
        track.note(1, root, 95, start, kTicksPerBeat * 2 - 30);
        track.note(1, root + (spec.variant % 3 == 2 ? 7 : 0), 85, start + 2 * kTicksPerBeat, kTicksPerBeat * 2 - 30);
        // Melody: chord tones and a passing step, one per beat.
        const int pattern[2][4] = {{4, 2, 0, 1}, {0, 2, 4, 3}};
        for (int beat = 0; beat < 4; ++beat) {
            const int step = degree + pattern[(b + spec.variant) % 2][beat];
            const int key = base + 24 + StepSemitones(step, spec.minor, dominant || b % 8 == 7);
            track.note(2, key, 80, start + beat * kTicksPerBeat, kTicksPerBeat - 40);
        }
        if (spec.drums) {
            for (int eighth = 0; eighth < 8; ++eighth) {
                const long t = start + eighth * kTicksPerBeat / 2;
                track.note(9, 42, 60, t, 60);
                if (eighth % 4 == 0) track.note(9, 36, 110, t, 100);
                if (eighth % 4 == 2) track.note(9, 38, 100, t, 100);
            }
        }
    }
    // The last bar rings on the tonic chord.
    const long end = spec.bars * bar;
    for (int voice = 0; voice < 3; ++voice)
        track.note(0, base + 12 + StepSemitones(2 * voice, spec.minor, false), 70, end, bar);
    track.note(1, base - 12, 95, end, bar);

    return track.save(path, spec.bpm);
}

namespace {

const char kSoundFont[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// FluidSynth's options for every song. Only the samples of the instruments
// the song selects are loaded: the whole 148 MB sound font cost about a
// second of CPU for each song, and the song sounds the same.
QStringList FluidSynthOptions(int rate)
{
    return {"-ni", "-o", "synth.dynamic-sample-loading=1", "-g", "0.6", "-r", QString::number(rate)};
}

}  // namespace

bool RenderMidi(const QString& midiPath, const QString& wavPath, int rate)
{
    const QStringList file{"-T", "wav", "-F", wavPath, kSoundFont, midiPath};
    const ProcessResult r = Run("fluidsynth", FluidSynthOptions(rate) + file, 120000);
    return r.exitCode == 0 && QFileInfo(wavPath).size() > 1000;
}

bool RenderMidiStart(const QString& midiPath, const QString& wavPath, double seconds, int rate)
{
    // FluidSynth renders into a pipe that sox closes after the first
    // seconds, which come out as they would cut from the whole song.
    const QString script = "out=$1 seconds=$2 rate=$3; shift 3; fluidsynth \"$@\" | "
                           "sox -R -t raw -r \"$rate\" -e signed -b 16 -c 2 -L - \"$out\" trim 0 \"$seconds\"";
    const QStringList shell{"-c", script, "sh", wavPath, QString::number(seconds), QString::number(rate)};
    const QStringList pipe{"-q", "-T", "raw", "-O", "s16", "-E", "little", "-F", "-", kSoundFont, midiPath};
    const ProcessResult r = Run("sh", shell + FluidSynthOptions(rate) + pipe, 120000);
    return r.exitCode == 0 && QFileInfo(wavPath).size() > 1000;
}

QString MakeRenderedSong(const QString& folder, const QString& name, const SongSpec& spec, int rate)
{
    const QString mid = folder + "/" + name + ".mid";
    const QString wav = folder + "/" + name + ".wav";
    if (!WriteMidiSong(mid, spec) || !RenderMidi(mid, wav, rate)) return QString();
    return wav;
}

bool MakeClickTrack(const QString& path, double bpm, double seconds, int rate, int channels)
{
    const double period = 60.0 / bpm;
    const int repeats = std::max(0, int(seconds / period) - 1);
    return MakeSox(path, {"synth", "0.015", "sine", "1500", "pad", "0", QString::number(period - 0.015, 'f', 6),
                          "repeat", QString::number(repeats)},
                   rate, channels);
}

const char* ClickSoundName(ClickSound sound)
{
    static const char* names[kClickSounds] = {"tone",       "high tone",  "low tone", "noise", "metronome",
                                              "wood block", "side stick", "cowbell",  "claves"};
    return names[int(sound)];
}

namespace {

// One click as sox synth arguments (length, sound, level); accented ones
// higher and louder.
QStringList SoxClick(ClickSound sound, bool accent)
{
    const double gain = accent ? 0.9 : 0.5;
    switch (sound) {
    case ClickSound::HighTone:
        return {"synth", "0.006", "sine", accent ? "3500" : "2500", "vol", QString::number(gain)};
    case ClickSound::LowTone:
        return {"synth", "0.03", "sine", accent ? "1200" : "800", "fade", "0", "0.03", "0.025", "vol",
                QString::number(gain)};
    case ClickSound::Noise:
        return {"synth", "0.012", "whitenoise", "fade", "0", "0.012", "0.01", accent ? "highpass" : "lowpass",
                "3000", "vol", QString::number(gain)};
    default:
        return {"synth", "0.015", "sine", accent ? "2250" : "1500", "vol", QString::number(gain)};
    }
}

// The drum key of a rendered click.
int MidiClick(ClickSound sound, bool accent)
{
    switch (sound) {
    case ClickSound::Metronome: return accent ? 34 : 33;
    case ClickSound::WoodBlock: return accent ? 76 : 77;
    case ClickSound::SideStick: return 37;
    case ClickSound::Cowbell: return 56;
    default: return 75;
    }
}

}  // namespace

bool MakeClickTrack(const QString& path, const ClickSpec& spec, int rate, int channels)
{
    const double period = 60.0 / spec.bpm;
    const int beats = std::max(1, int(spec.seconds / period));
    const int group = std::max(1, spec.accentEvery);
    const bool rendered = int(spec.sound) >= int(ClickSound::Metronome);
    if (rendered) {
        MidiTrack track;
        for (int i = 0; i < beats; ++i) {
            const bool accent = spec.accentEvery > 0 && i % group == 0;
            track.note(9, MidiClick(spec.sound, accent), accent ? 120 : 96, long(i) * kTicksPerBeat, kTicksPerBeat / 4);
        }
        const QString mid = path + ".mid";
        const bool ok = track.save(mid, spec.bpm) && RenderMidi(mid, path, rate);
        QFile::remove(mid);
        if (!ok || channels == 2) return ok;
        const QString stereo = path + ".stereo.wav";
        QFile::rename(path, stereo);
        const ProcessResult r = Run("sox", {stereo, "-c", QString::number(channels), path});
        QFile::remove(stereo);
        return r.exitCode == 0;
    }
    // One bar of clicks padded to the beat, repeated.
    QStringList parts;
    for (int i = 0; i < group; ++i) {
        const bool accent = spec.accentEvery > 0 && i == 0;
        const QStringList click = SoxClick(spec.sound, accent);
        const QString part = QString("%1.beat%2.wav").arg(path).arg(i);
        if (!MakeSox(part, click + QStringList{"pad", "0", QString::number(period - click[1].toDouble(), 'f', 6)}, rate,
                     channels))
            return false;
        parts << part;
    }
    const QString bar = path + ".bar.wav";
    const ProcessResult joined = Run("sox", parts + QStringList{bar});
    const ProcessResult r =
        Run("sox", {bar, path, "repeat", QString::number(std::max(0, beats / group - 1))});
    for (const QString& part : parts) QFile::remove(part);
    QFile::remove(bar);
    return joined.exitCode == 0 && r.exitCode == 0 && QFileInfo(path).size() > 1000;
}

}  // namespace lvtest
