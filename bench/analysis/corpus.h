// The rendered corpus of the analysis benchmarks: songs with exact truth
// (key, tempo or none), made with FluidSynth, the General MIDI sound font
// and sox, in a folder where they are kept and reused (see bench_analysis
// for what it holds). Shared by bench_analysis and fit_tempo_levels.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "arrangement.h"
#include "songmaker.h"
#include "testsupport.h"

// One song of the corpus with its truth. tonic and minor give the key and bpm the tempo; the
// groups that have no such truth leave tonic at -1 or bpm at 0.
struct Song {
    QString group;
    QString name;
    QString wav;
    // Built up as the song is made: the arrangement's own description, then the recording kind,
    // the length or the sample rate appended after commas.
    QString what;
    int tonic = -1;  // -1: no key truth
    bool minor = false;
    double bpm = 0;  // 0: no estimate is right
    // Set by every group in make except "keys" and "recorded", so the beat figures can pick their
    // songs by it.
    bool bpmCase = false;
};

// Each song is a file at dir/name.wav. The makers reuse a file larger than 1000 bytes rather than
// make it again, so a kept folder is rendered only once. seed is mixed into every spec, so corpora
// built with different seeds differ in tempo, key, length and arrangement.
class Corpus {
public:
    Corpus(const QString& folder, unsigned seed) : dir(folder), seed(seed) {}

    // A song made once (kept when the folder is kept, and made again when
    // its MIDI file has changed).
    QString arranged(const QString& name, const lvtest::ArrangementSpec& spec, int rate, QString* what)
    {
        // The MIDI file is always written again and compared with its earlier bytes, so a change
        // to the arrangement code is noticed even when the WAV exists.
        const QString wav = dir + "/" + name + ".wav", mid = dir + "/" + name + ".mid";
        const QByteArray before = lvtest::ReadFileBytes(mid);
        lvtest::WriteArrangedMidi(mid, spec, what);
        if (QFileInfo(wav).size() > 1000 && lvtest::ReadFileBytes(mid) == before) return wav;
        // recorded() reuses a variant by its size alone, so variants of a song whose MIDI changed
        // are removed here; otherwise they would outlive the new render.
        for (const QString& variant : QDir(dir).entryList({name + "_*.wav"})) QFile::remove(dir + "/" + variant);
        return lvtest::RenderMidi(mid, wav, rate) ? wav : QString();
    }
    QString recorded(const QString& source, lvtest::Recording kind)
    {
        // For example ".../recorded_A.wav" becomes ".../recorded_A_<kind>.wav", a name that
        // matches the name_*.wav pattern arranged() clears.
        const QString target = QString(source).replace(".wav", QString("_%1.wav").arg(lvtest::RecordingName(kind)));
        if (QFileInfo(target).size() > 1000) return target;
        return lvtest::RecordedVariant(source, target, kind) ? target : QString();
    }
    // The first seconds of a song.
    QString trimmed(const QString& source, const QString& name, double seconds)
    {
        const QString wav = dir + "/" + name + ".wav";
        // Not cached: sox runs on every call and keeps the first given seconds.
        const lvtest::ProcessResult r = lvtest::Run("sox", {source, wav, "trim", "0", QString::number(seconds)});
        return r.exitCode == 0 ? wav : QString();
    }
    QString click(const QString& name, const lvtest::ClickSpec& spec)
    {
        const QString wav = dir + "/" + name + ".wav";
        if (QFileInfo(wav).size() > 1000) return wav;
        return lvtest::MakeClickTrack(wav, spec) ? wav : QString();
    }
    QString sox(const QString& name, const QStringList& args, int rate = 44100)
    {
        const QString wav = dir + "/" + name + ".wav";
        if (QFileInfo(wav).size() > 1000) return wav;
        return lvtest::MakeSox(wav, args, rate, 2) ? wav : QString();
    }

    // A groove with a tempo, "recorded" in the given way (-1: clean).
    Song groove(const QString& group, const QString& name, const lvtest::ArrangementSpec& spec, int recording)
    {
        // The song takes its key and tempo truth from the spec. When the render fails, recording
        // is skipped and the empty wav goes back to the caller.
        Song s;
        s.group = group;
        s.bpmCase = true;
        s.name = name;
        s.tonic = spec.tonic;
        s.minor = spec.minor;
        s.bpm = spec.bpm;
        s.wav = arranged(s.name, spec, 44100, &s.what);
        if (recording >= 0 && !s.wav.isEmpty()) {
            const auto kind = lvtest::Recording(recording);
            s.wav = recorded(s.wav, kind);
            s.what += QString(", %1").arg(lvtest::RecordingName(kind));
        }
        s.what += QString(", %1 s").arg(spec.seconds);
        return s;
    }

    // keys false: without the 48 songs that are there for the key (the
    // beat figures only).
    std::vector<Song> make(bool quick, bool keys = true)
    {
        std::vector<Song> songs;
        // A song that could not be made is reported and left out, so a failed render makes the
        // corpus smaller instead of stopping the run.
        auto add = [&](Song s) {
            if (s.wav.isEmpty()) {
                std::fprintf(stderr, "could not make %s\n", s.name.toUtf8().constData());
                return;
            }
            songs.push_back(s);
        };
        // With quick, the key loop takes i = 0, 5, 10, 15, 20, giving 10 songs instead of 48.
        const int step = quick ? 5 : 1;
        // One song in each key, clean and "recorded".
        for (int i = 0; i < (keys ? 24 : 0); i += step) {
            for (int recordedSet = 0; recordedSet < 2; ++recordedSet) {
                lvtest::ArrangementSpec spec;
                // 7 and 12 share no factor, so i = 0..11 reaches each tonic once, stepping by
                // fifths; i = 12..23 repeats them in minor. For example, i = 1 gives 7 and i = 13
                // gives 91 % 12 = 7 minor.
                spec.tonic = (i * 7) % 12;
                spec.minor = i >= 12;
                // The modulo keeps the tempo within 60..180. With seed 1, i 0 and the clean set:
                // 60 + 17 = 77.
                spec.bpm = 60 + (i * 53 + recordedSet * 29 + int(seed) * 17) % 121;
                // Lengths fall within 30..80 s.
                spec.seconds = 30 + (i * 13 + recordedSet * 7) % 51;
                // One song in four, where (i + recordedSet) % 4 is 3, has no drums.
                spec.drums = (i + recordedSet) % 4 != 3;
                // Offsets in this function (0..123 here, then 500, 600, 650, 700 and 800 upward)
                // stay below 1000, so every song of a corpus gets its own arrangement seed.
                spec.seed = seed * 1000 + unsigned(i) + 100 * unsigned(recordedSet);
                Song s;
                s.group = recordedSet ? "recorded" : "keys";
                s.name = QString("%1_%2").arg(s.group).arg(lvtest::KeyName(spec.tonic, spec.minor));
                s.tonic = spec.tonic;
                s.minor = spec.minor;
                s.bpm = spec.bpm;
                s.wav = arranged(s.name, spec, 44100, &s.what);
                if (recordedSet && !s.wav.isEmpty()) {
                    // The recorded set cycles through four recording kinds by key index.
                    const auto kind = lvtest::Recording(i % 4);
                    s.wav = recorded(s.wav, kind);
                    s.what += QString(", %1").arg(lvtest::RecordingName(kind));
                }
                add(s);
            }
        }
        // The tempo set: 12 slow (50-104), 12 from 110 to 200.
        static const double tempi[] = {50, 55, 60, 64, 68, 72, 76, 80, 85, 90, 96, 104,
                                       110, 118, 126, 134, 142, 150, 158, 166, 174, 182, 191, 200};
        static const double lengths[] = {30, 45, 60, 90, 120, 40};
        // With quick, i steps by 3, giving 8 of the 24 tempi.
        for (int i = 0; i < 24; i += quick ? 3 : 1) {
            lvtest::ArrangementSpec spec;
            spec.bpm = tempi[i];
            spec.tonic = (i * 5 + int(seed)) % 12;
            spec.minor = i % 3 == 1;
            spec.drums = i % 2 == 0;
            spec.seconds = lengths[i % 6];
            spec.seed = seed * 1000 + 500 + unsigned(i);
            Song s;
            s.group = "tempi";
            s.bpmCase = true;
            // The "_drums" suffix marks the even indices, the ones that have drums.
            s.name = QString("tempo_%1%2").arg(tempi[i]).arg(spec.drums ? "_drums" : "");
            s.tonic = spec.tonic;
            s.minor = spec.minor;
            s.bpm = spec.bpm;
            s.wav = arranged(s.name, spec, 44100, &s.what);
            // i = 2, 7, 12, 17 and 22 are recorded, with kinds 0, 1, 2, 3, 0. In quick mode only i
            // = 12 is.
            if (i % 5 == 2 && !s.wav.isEmpty()) {
                const auto kind = lvtest::Recording((i / 5) % 4);
                s.wav = recorded(s.wav, kind);
                s.what += QString(", %1").arg(lvtest::RecordingName(kind));
            }
            s.what += QString(", %1 s").arg(spec.seconds);
            add(s);
        }
        // Loud, even hi-hats, shakers or tambourines in eighths or sixteenths
        // over kick and snare on the beats, 86-112 BPM (most near 96-100):
        // the beat, not the eighths.
        static const double grooves[] = {96, 100, 88, 98, 104, 92, 97, 112, 95, 102, 86, 108};
        // In quick mode i = 0, 3, 6, 9, and none of these is recorded, because recording needs i %
        // 3 == 1.
        for (int i = 0; i < 10; i += quick ? 3 : 1) {
            lvtest::ArrangementSpec spec;
            spec.busyTop = true;
            spec.bpm = grooves[(i + seed) % 12];
            spec.tonic = (i * 7 + int(seed) * 5) % 12;
            spec.minor = (i + seed) % 3 == 0;
            // Lengths fall within 40..89 s.
            spec.seconds = 40 + (i * 19 + seed * 7) % 50;
            spec.seed = seed * 1000 + 600 + unsigned(i);
            add(groove("busy top", QString("busytop_%1_%2").arg(i).arg(spec.bpm), spec,
                       i % 3 == 1 ? int((i / 3 + seed) % 4) : -1));
        }
        // Offbeat-accented grooves at 80-120 BPM (chord stabs on each "and"
        // over the bass on the beats; an open hi-hat, shaker or tambourine on
        // each "and" over a quiet kick and snare; sixteenths accented on the
        // "and") and swung or shuffled eighths at the same tempi: the beat,
        // not the eighths.
        static const double offbeats[] = {96, 100, 84, 108, 90, 116, 80, 104, 93, 112, 87, 120};
        // i 0..8 are offbeat grooves and 9..14 swung. Quick takes i = 0, 4, 8, 12: three offbeat
        // and one swung, none recorded (that needs i % 4 == 2).
        for (int i = 0; i < 15; i += quick ? 4 : 1) {
            lvtest::ArrangementSpec spec;
            const bool swung = i >= 9;
            spec.swung = swung;
            // The offbeat style is 1..3 by (i + seed) % 3; swung songs keep the spec's default.
            if (!swung) spec.offbeat = lvtest::ArrangementSpec::Offbeat(1 + (i + int(seed)) % 3);
            // A table tempo nudged by -2..+2 and clamped to 80..120. With seed 1 and i 0: table
            // index 7 gives 104, and the nudge 1 - 2 = -1 gives 103.
            spec.bpm = std::clamp(offbeats[(unsigned(i) * 5 + seed * 7) % 12] + double(int((seed + unsigned(i)) % 5) - 2), 80.0, 120.0);
            spec.tonic = (i * 5 + int(seed) * 7) % 12;
            spec.minor = (i + seed) % 3 == 1;
            // Drums are dropped only for some chord-stab grooves, which leaves stabs over the bass
            // alone.
            spec.drums = !(spec.offbeat == lvtest::ArrangementSpec::Offbeat::Stabs && (i + seed) % 4 == 0);
            spec.seconds = 40 + (i * 23 + seed * 11) % 50;
            spec.seed = seed * 1000 + 650 + unsigned(i);
            add(groove(swung ? "swing" : "offbeat", QString("%1_%2_%3").arg(swung ? "swing" : "offbeat").arg(i).arg(spec.bpm),
                       spec, i % 4 == 2 ? int((i / 4 + seed) % 4) : -1));
        }
        // Click tracks, 60-200 BPM: the clicks are the beat.
        static const double clicks[] = {60, 72, 84, 96, 108, 120, 132, 144, 150, 165, 180, 200};
        static const int accents[] = {0, 0, 4, 3, 2, 0, 4};
        for (int i = 0; i < 12; i += quick ? 4 : 1) {
            lvtest::ClickSpec spec;
            // A table tempo nudged by -3..+3 and clamped. With seed 1 and i 0 the nudge is -3,
            // giving 57, which is raised to 60.
            spec.bpm = std::clamp(clicks[i] + double(int((seed * 7 + unsigned(i) * 3) % 7) - 3), 60.0, 200.0);
            spec.sound = lvtest::ClickSound((unsigned(i) + seed) % lvtest::kClickSounds);
            // An accentEvery of 0 means no accents, as the what text below shows.
            spec.accentEvery = accents[(unsigned(i) * 2 + seed) % 7];
            spec.seconds = 35 + (i * 17 + int(seed) * 11) % 86;
            Song s;
            s.group = "clicks";
            s.bpmCase = true;
            // The name carries every parameter, because click() reuses a file by size alone; a
            // changed spec then gets a new file instead of an old one.
            s.name = QString("click_%1_%2_%3_%4").arg(spec.bpm).arg(int(spec.sound)).arg(spec.accentEvery).arg(spec.seconds);
            s.bpm = spec.bpm;
            s.what = QString("%1 clicks%2, %3 s")
                         .arg(lvtest::ClickSoundName(spec.sound))
                         .arg(spec.accentEvery ? QString(", an accent every %1 beats").arg(spec.accentEvery) : QString())
                         .arg(spec.seconds);
            s.wav = click(s.name, spec);
            // Only i = 5 and 11 are recorded, none in quick mode.
            if (i % 6 == 5 && !s.wav.isEmpty()) {
                const auto kind = lvtest::Recording((unsigned(i) / 6 + seed) % 4);
                s.wav = recorded(s.wav, kind);
                s.what += QString(", %1").arg(lvtest::RecordingName(kind));
            }
            add(s);
        }
        // Too short for an estimate.
        for (double seconds : {10.0, 15.0, 20.0, 28.0}) {
            lvtest::ArrangementSpec spec;
            spec.bpm = 90 + seconds;
            spec.tonic = int(seconds) % 12;
            spec.seconds = seconds;
            spec.seed = seed * 1000 + 700 + unsigned(seconds);
            Song s;
            s.group = "short";
            s.bpmCase = true;
            s.name = QString("short_%1s").arg(seconds);
            s.tonic = spec.tonic;
            // The whole render takes the "_whole" name so the trimmed copy can use the song's own
            // name.
            s.wav = trimmed(arranged(s.name + "_whole", spec, 44100, &s.what), s.name, seconds);
            add(s);
        }
        // Low sample rates.
        static const int rates[] = {8000, 11025, 16000, 22050};
        // All four rates are made even with quick, at 72, 103, 134 and 165 BPM.
        for (int i = 0; i < 4; ++i) {
            lvtest::ArrangementSpec spec;
            spec.bpm = 72 + 31 * i;
            spec.tonic = (3 + 5 * i) % 12;
            spec.minor = i % 2 == 0;
            spec.seconds = 45;
            spec.drums = i != 1;
            spec.seed = seed * 1000 + 800 + unsigned(i);
            Song s;
            s.group = "low rate";
            s.bpmCase = true;
            s.name = QString("rate_%1").arg(rates[i]);
            s.tonic = spec.tonic;
            s.minor = spec.minor;
            s.bpm = spec.bpm;
            s.wav = arranged(s.name, spec, rates[i], &s.what);
            s.what += QString(", %1 Hz").arg(rates[i]);
            add(s);
        }
        // Nothing to count.
        Song noise;
        noise.group = "no beat";
        noise.bpmCase = true;
        noise.name = "faint_noise";
        noise.what = "40 s of noise at -60 dB";
        noise.wav = sox("faint_noise", {"synth", "40", "whitenoise", "vol", "0.001"});
        add(noise);
        // The sine copies the noise's group and bpmCase, then gets its own name, text and file.
        Song sine = noise;
        sine.name = "sine_440";
        sine.what = "40 s of a 440 Hz sine";
        sine.wav = sox("sine_440", {"synth", "40", "sine", "440", "vol", "0.5"});
        add(sine);
        return songs;
    }

private:
    QString dir;
    unsigned seed;
};
