// What the window shows for a song's BPM, from the song file to the choice:
// full arrangements at slow, medium and fast tempi with and without drums
// come out at their tempo (octave included) without a question; songs
// whose pulse is strongest every other beat or once a bar of three still
// show their beat (a question may offer the slower pulse); songs too
// short to measure, faint noise and a steady tone get no estimate and no
// question; the lvbpm tool prints the same. A song shows the same BPM and
// the same question at every sample rate, with its start cut, softer or
// louder and repeated to 20 minutes. Music made by others (MMA grooves,
// openmsx pieces, hydrogen drum songs, rendered at test time from their
// Debian packages) shows its tempo. 150 BPM or more always asks for the
// half.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysiscopies.h"
#include "arrangement.h"
#include "beatdetector.h"
#include "bpmdecision.h"
#include "songmaker.h"
#include "testsupport.h"

namespace {

// The window's road: the reduced copies, the detection, the choice.
BpmChoice ChooseForFile(const QString& path)
{
    const QString folder = lvtest::MakeTempDir("copies");
    const std::string key = QFile::encodeName(folder + "/k.wav").toStdString();
    const std::string bpm = QFile::encodeName(folder + "/b.wav").toStdString();
    if (MakeAnalysisCopies(QFile::encodeName(path).toStdString(), key, bpm, {}, {}) != AnalysisCopyResult::Made)
        return BpmChoice();
    BeatDetector detector;
    return ChooseBpm(detector.analyseFile(bpm));
}

enum class Made { Arranged, BusyTop, Offbeat, Swung, Clicks };
// The question a row's song may bring: none, one that offers the slower
// pulse, or one that offers either octave.
enum class May { AskNothing, OfferSlower, OfferOctave };

struct TempoRow {
    const char* what;
    double bpm;
    bool drums;
    int tonic;
    bool minor;
    unsigned seed;
    int rate;
    double seconds = 36;
    May question = May::AskNothing;
    Made made = Made::Arranged;
    lvtest::ClickSound sound = lvtest::ClickSound::Tone;
    int accentEvery = 0;
    lvtest::ArrangementSpec::Offbeat offbeat = lvtest::ArrangementSpec::Offbeat::None;
};

// A loud, even hi-hat, shaker or tambourine in eighths or sixteenths over
// kick and snare on the beats.
TempoRow BusyTop(const char* what, double bpm, int tonic, bool minor, unsigned seed, double seconds)
{
    return TempoRow{what, bpm, true, tonic, minor, seed, 44100, seconds, May::AskNothing, Made::BusyTop};
}

// A groove whose offbeats carry the accent over the bass on the beats; a
// question may offer the eighths.
TempoRow Offbeat(const char* what, double bpm, lvtest::ArrangementSpec::Offbeat kind, int tonic, unsigned seed,
                 double seconds, bool drums = true)
{
    TempoRow row{what, bpm, drums, tonic, false, seed, 44100, seconds, May::OfferOctave, Made::Offbeat};
    row.offbeat = kind;
    return row;
}

// A groove in swung or shuffled eighths.
TempoRow Swung(const char* what, double bpm, int tonic, bool minor, unsigned seed, double seconds)
{
    return TempoRow{what, bpm, true, tonic, minor, seed, 44100, seconds, May::AskNothing, Made::Swung};
}

// A metronome of one sound, the first of every accentEvery clicks accented.
// Nothing but the clicks decides the octave, so a question may offer the
// other one; the clicks are the default.
TempoRow Clicks(const char* what, double bpm, lvtest::ClickSound sound, int accentEvery, double seconds)
{
    return TempoRow{what, bpm, false, 0, false, 0, 44100, seconds, May::OfferOctave, Made::Clicks, sound, accentEvery};
}

// The row's song made in folder (its path, "" on failure).
QString MakeRowSong(const TempoRow& row, const QString& folder, QString* what)
{
    if (row.made == Made::Clicks) {
        lvtest::ClickSpec spec;
        spec.bpm = row.bpm;
        spec.seconds = row.seconds;
        spec.sound = row.sound;
        spec.accentEvery = row.accentEvery;
        *what = QString("%1 clicks at %2 BPM").arg(lvtest::ClickSoundName(row.sound)).arg(row.bpm);
        const QString wav = folder + "/clicks.wav";
        return lvtest::MakeClickTrack(wav, spec, row.rate) ? wav : QString();
    }
    lvtest::ArrangementSpec spec;
    spec.bpm = row.bpm;
    spec.drums = row.drums;
    spec.tonic = row.tonic;
    spec.minor = row.minor;
    spec.seconds = row.seconds;
    spec.seed = row.seed;
    spec.busyTop = row.made == Made::BusyTop;
    spec.offbeat = row.offbeat;
    spec.swung = row.made == Made::Swung;
    return lvtest::MakeArrangedSong(folder, "song", spec, row.rate, what);
}

// The row's song made and put through the window's road.
BpmChoice ChooseForRow(const TempoRow& row, QString* what)
{
    const QString wav = MakeRowSong(row, lvtest::MakeTempDir("song"), what);
    EXPECT_FALSE(wav.isEmpty());
    return wav.isEmpty() ? BpmChoice() : ChooseForFile(wav);
}

class ArrangedSongs : public ::testing::TestWithParam<TempoRow> {};

TEST_P(ArrangedSongs, ShownAtTheirTempo)
{
    const TempoRow row = GetParam();
    QString what;
    const BpmChoice choice = ChooseForRow(row, &what);
    ASSERT_TRUE(choice.known) << what.toStdString();
    EXPECT_NEAR(choice.bpm, row.bpm, 0.04 * row.bpm) << what.toStdString();
    const std::string asks = what.toStdString() + ": asks " + std::to_string(choice.bpm) + " or " +
                             std::to_string(choice.alternative);
    const bool slower = choice.alternative < choice.bpm;
    const bool octave = std::abs(choice.alternative - 2 * choice.bpm) <= 2 || std::abs(2 * choice.alternative - choice.bpm) <= 2;
    // 150 BPM or more always asks whether the half is meant.
    if (choice.bpm >= kAskHalfFrom) EXPECT_TRUE(choice.ask && slower && octave) << asks;
    if (!choice.ask) return;
    if (choice.bpm < kAskHalfFrom) EXPECT_NE(row.question, May::AskNothing) << asks;
    if (row.question == May::OfferSlower) EXPECT_TRUE(slower && octave) << asks;
    if (row.question == May::OfferOctave) EXPECT_TRUE(octave) << asks;
}

INSTANTIATE_TEST_SUITE_P(
    Tempi, ArrangedSongs,
    ::testing::Values(TempoRow{"slow_drums", 64, true, 7, false, 11, 44100, 36, May::OfferOctave}, TempoRow{"slow", 72, false, 2, true, 12, 44100},
                      TempoRow{"medium_drums", 112, true, 9, true, 13, 44100},
                      TempoRow{"medium", 96, false, 3, false, 14, 44100},
                      TempoRow{"fast_drums", 176, true, 5, false, 15, 44100},
                      TempoRow{"fast", 150, false, 11, true, 16, 44100},
                      TempoRow{"low_rate_8k", 104, true, 4, true, 7, 8000},
                      TempoRow{"low_rate_22k", 88, false, 1, false, 18, 22050}),
    [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

// Songs without drums whose onsets pulse most strongly once every other beat
// (funk at 134) or once a bar (a waltz at 166), where the beats in between
// sound in the treble: the beat is shown; a question may offer the other
// octave, never in place of the beat.
INSTANTIATE_TEST_SUITE_P(StrongerSlowPulse, ArrangedSongs,
                         ::testing::Values(TempoRow{"funk_134", 134, false, 4, false, 1515, 44100, 90, May::OfferSlower},
                                           TempoRow{"waltz_166", 166, false, 1, true, 2519, 44100, 45, May::OfferSlower}),
                         [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

// Songs without drums whose strongest pulse is not the beat: a waltz at 200
// whose tempo curve names two thirds of it, slow waltzes at 64 and 72 and a
// slow pop song at 55 whose eighths pulse most. A beat below 66 always
// offers its double.
INSTANTIATE_TEST_SUITE_P(MetreAndOctave, ArrangedSongs,
                         ::testing::Values(TempoRow{"waltz_200", 200, false, 9, false, 2523, 44100, 40},
                                           TempoRow{"slow_waltz_64", 64, false, 6, false, 3503, 44100, 90, May::OfferOctave},
                                           TempoRow{"pop_55", 55, false, 4, true, 11501, 44100, 45, May::OfferOctave},
                                           TempoRow{"slow_waltz_72", 72, false, 8, false, 7505, 44100, 40}),
                         [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

// Loud, even eighths or sixteenths on a hi-hat, shaker, cabasa or
// tambourine over kick and snare on the beats, around 96-100 BPM: shown at
// the beat, never at the eighths (192, 200).
INSTANTIATE_TEST_SUITE_P(BusyTop, ArrangedSongs,
                         ::testing::Values(BusyTop("open_hihat_96", 96, 11, false, 114, 50),
                                           BusyTop("cabasa_sixteenths_96", 96, 0, false, 100, 50),
                                           BusyTop("hihat_tambourine_96", 96, 8, false, 104, 50),
                                           BusyTop("cabasa_even_sixteenths_100", 100, 11, false, 207, 50),
                                           BusyTop("open_hihat_100", 100, 3, false, 203, 50),
                                           BusyTop("maracas_sixteenths_100", 100, 0, false, 200, 50)),
                         [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

using Kind = lvtest::ArrangementSpec::Offbeat;

// Grooves at 80-120 BPM whose offbeats carry the accent: chord stabs on
// each "and" over the bass on the beats (with and without drums), an open
// hi-hat, shaker or tambourine on each "and" well above a quiet kick and
// snare, sixteenths accented on each "and"; and grooves in swung or
// shuffled eighths. Shown at the beat, never at the eighths (where the
// song hardly tells them apart, a question offers the eighths).
INSTANTIATE_TEST_SUITE_P(OffbeatAndSwing, ArrangedSongs,
                         ::testing::Values(Offbeat("stabs_96", 96, Kind::Stabs, 7, 301, 50),
                                           Offbeat("stabs_without_drums_84", 84, Kind::Stabs, 2, 302, 50, false),
                                           Offbeat("stabs_116", 116, Kind::Stabs, 9, 303, 45),
                                           Offbeat("open_top_100", 100, Kind::OpenTop, 0, 304, 50),
                                           Offbeat("open_top_88", 88, Kind::OpenTop, 5, 305, 50),
                                           Offbeat("open_top_120", 120, Kind::OpenTop, 10, 316, 45),
                                           Offbeat("sixteenths_on_the_and_100", 100, Kind::Sixteenths, 3, 307, 50),
                                           Offbeat("sixteenths_on_the_and_80", 80, Kind::Sixteenths, 8, 308, 55),
                                           Swung("swing_92", 92, 4, false, 309, 50),
                                           Swung("swing_108", 108, 1, true, 310, 45),
                                           Swung("swing_80", 80, 6, false, 311, 55),
                                           Swung("swing_120", 120, 11, true, 312, 45)),
                         [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

// Plain click tracks from 60 to 200 BPM in several sounds, some with an
// accent on the first of each bar: the clicks are the beat (150 shows 150,
// not 75).
INSTANTIATE_TEST_SUITE_P(
    ClickTracks, ArrangedSongs,
    ::testing::Values(Clicks("tone_60", 60, lvtest::ClickSound::Tone, 0, 45),
                      Clicks("woodblock_72_bars_of_4", 72, lvtest::ClickSound::WoodBlock, 4, 50),
                      Clicks("noise_84", 84, lvtest::ClickSound::Noise, 0, 40),
                      Clicks("metronome_96_bars_of_4", 96, lvtest::ClickSound::Metronome, 4, 60),
                      Clicks("high_tone_100", 100, lvtest::ClickSound::HighTone, 0, 40),
                      Clicks("side_stick_120", 120, lvtest::ClickSound::SideStick, 0, 45),
                      Clicks("low_tone_135_bars_of_3", 135, lvtest::ClickSound::LowTone, 3, 50),
                      Clicks("tone_150", 150, lvtest::ClickSound::Tone, 0, 60),
                      Clicks("metronome_150", 150, lvtest::ClickSound::Metronome, 0, 60),
                      Clicks("tone_150_bars_of_2", 150, lvtest::ClickSound::Tone, 2, 60),
                      Clicks("cowbell_165", 165, lvtest::ClickSound::Cowbell, 0, 40),
                      Clicks("claves_180_bars_of_4", 180, lvtest::ClickSound::Claves, 4, 45),
                      Clicks("tone_200", 200, lvtest::ClickSound::Tone, 0, 40)),
    [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

// The same song at every sample rate a file comes in: rendered at 44.1 kHz
// and resampled with sox, each copy shows the same BPM (within 0.5 %) and
// the same question or none. The rows are grooves whose octaves score
// close, where a rate that changed the analysis would change the octave.
class EveryRate : public ::testing::TestWithParam<TempoRow> {};

TEST_P(EveryRate, SameBpmAndQuestion)
{
    const TempoRow row = GetParam();
    QString what;
    const QString folder = lvtest::MakeTempDir("rates");
    const QString source = MakeRowSong(row, folder, &what);
    ASSERT_FALSE(source.isEmpty()) << what.toStdString();
    const BpmChoice reference = ChooseForFile(source);
    ASSERT_TRUE(reference.known) << what.toStdString();
    for (int rate : {8000, 22050, 32000, 48000, 88200, 96000}) {
        const QString copy = folder + QString("/at%1.wav").arg(rate);
        ASSERT_EQ(lvtest::Run("sox", {source, "-r", QString::number(rate), copy}).exitCode, 0);
        const BpmChoice choice = ChooseForFile(copy);
        QFile::remove(copy);
        const std::string at = what.toStdString() + " at " + std::to_string(rate) + " Hz";
        ASSERT_TRUE(choice.known) << at;
        EXPECT_LE(std::abs(choice.bpm - reference.bpm), std::max(1.0, 0.005 * reference.bpm))
            << at << ": " << choice.bpm << " against " << reference.bpm << " at 44100 Hz";
        EXPECT_EQ(choice.ask, reference.ask) << at;
        if (choice.ask && reference.ask)
            EXPECT_LE(std::abs(choice.alternative - reference.alternative), std::max(1.0, 0.005 * reference.alternative))
                << at << ": offers " << choice.alternative << " against " << reference.alternative;
    }
}

INSTANTIATE_TEST_SUITE_P(
    OctavesClose, EveryRate,
    ::testing::Values(Clicks("tone_150_bars_of_2", 150, lvtest::ClickSound::Tone, 2, 50),
                      Offbeat("open_top_96", 96, Kind::OpenTop, 2, 320, 45),
                      Offbeat("stabs_100", 100, Kind::Stabs, 4, 321, 45),
                      BusyTop("open_hihat_100", 100, 3, false, 203, 45),
                      TempoRow{"funk_134", 134, false, 4, false, 1515, 44100, 60, May::OfferSlower},
                      TempoRow{"slow_drums_68", 68, true, 9, false, 322, 44100, 45}),
    [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

// ---- music made by others, rendered at test time from Debian packages:
// grooves of MMA's style library (played by mma over a chord progression),
// MIDI pieces of openttd-openmsx (several composers; their tempo is the
// file's own) through FluidSynth and the General MIDI sound font, and
// hydrogen's demo songs rendered by h2cli with a drum kit.
enum class Other { Mma, OpenMsx, Hydrogen };

struct OtherRow {
    const char* what;
    Other kind;
    const char* name;  // the groove, the MIDI file or the song file
    double bpm;
    const char* kit = "";  // hydrogen: another drum kit ("" : the song's own)
    double seconds = 40;   // mma: how long; openmsx: the first seconds taken
};

OtherRow Mma(const char* what, const char* groove, double bpm, double seconds = 40)
{
    return OtherRow{what, Other::Mma, groove, bpm, "", seconds};
}
OtherRow OpenMsx(const char* what, const char* file, double bpm, double seconds = 60)
{
    return OtherRow{what, Other::OpenMsx, file, bpm, "", seconds};
}
OtherRow Hydrogen(const char* what, const char* song, double bpm, const char* kit = "")
{
    return OtherRow{what, Other::Hydrogen, song, bpm, kit, 0};
}

// The row's music rendered in folder: its path ("" on failure, with why in
// *what).
QString RenderOther(const OtherRow& row, const QString& folder, QString* what)
{
    const QString wav = folder + "/other.wav";
    if (row.kind == Other::Mma) {
        // Four-bar progressions in 4/4 over the groove.
        // A fixed seed: mma varies its grooves at random otherwise, so each
        // render would be another song.
        *what = QString("mma groove %1 at %2 BPM").arg(row.name).arg(row.bpm);
        QString text = QString("RndSeed 1\nTempo %1\nGroove %2\n").arg(row.bpm).arg(row.name);
        static const char* const chords[] = {"C", "Am", "F", "G7"};
        const int bars = int(std::ceil(row.seconds * row.bpm / 240.0));
        for (int bar = 0; bar < bars; ++bar) text += QString("%1 %2\n").arg(bar + 1).arg(chords[bar % 4]);
        QFile file(folder + "/song.mma");
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) return QString();
        file.close();
        const lvtest::ProcessResult r = lvtest::Run("mma", {folder + "/song.mma", "-f", folder + "/song.mid"}, 120000);
        if (r.exitCode != 0) {
            *what += ": mma failed: " + QString::fromUtf8(r.err);
            return QString();
        }
        return lvtest::RenderMidi(folder + "/song.mid", wav) ? wav : QString();
    }
    if (row.kind == Other::OpenMsx) {
        *what = QString("openttd-openmsx %1 (%2 BPM), its first %3 s").arg(row.name).arg(row.bpm).arg(row.seconds);
        const QString midi = QString("/usr/share/games/openttd/baseset/openmsx/%1").arg(row.name);
        return lvtest::RenderMidiStart(midi, wav, row.seconds) ? wav : QString();
    }
    // A hydrogen song, repeated to at least 40 s. Its copy plays without
    // humanising (random shifts of each note's time and velocity, which
    // make every render another length and another song); the rest of the
    // song, its swing included, plays as written.
    *what = QString("hydrogen %1 (%2 BPM)%3").arg(row.name).arg(row.bpm).arg(*row.kit ? QString(", kit ") + row.kit : QString());
    QString song = QString::fromUtf8(lvtest::ReadFileBytes(QString("/usr/share/hydrogen/data/%1").arg(row.name)));
    if (!song.contains("<humanize_time>")) {
        *what += ": no such song";
        return QString();
    }
    song.replace(QRegularExpression("<humanize_(time|velocity)>[^<]*<"), "<humanize_\\1>0<");
    QFile copy(folder + "/song.h2song");
    if (!copy.open(QIODevice::WriteOnly) || copy.write(song.toUtf8()) < 0) return QString();
    copy.close();
    const QString raw = folder + "/raw.wav";
    QStringList args{"-s", copy.fileName(), "-o", raw};
    if (*row.kit) args << "-k" << row.kit;
    lvtest::Run("h2cli", args, 120000, {"HOME=" + folder});
    const lvtest::ProcessResult length = lvtest::Run("soxi", {"-D", raw});
    const double seconds = QString::fromUtf8(length.out).trimmed().toDouble();
    if (!(seconds > 5)) {
        *what += ": h2cli rendered nothing";
        return QString();
    }
    const int repeats = std::max(0, int(std::ceil(40.0 / seconds)) - 1);
    return lvtest::Run("sox", {raw, wav, "repeat", QString::number(repeats)}).exitCode == 0 ? wav : QString();
}

// What the question may be for a value shown: 150 or more always asks for
// the half; below, a question offers the other octave.
void ExpectQuestionRule(const BpmChoice& choice, const std::string& what)
{
    const bool octave = std::abs(choice.alternative - 2 * choice.bpm) <= 2 || std::abs(2 * choice.alternative - choice.bpm) <= 2;
    if (choice.bpm >= kAskHalfFrom) EXPECT_TRUE(choice.ask && choice.alternative < choice.bpm && octave) << what;
    if (choice.ask) EXPECT_TRUE(octave) << what << ": asks " << choice.bpm << " or " << choice.alternative;
}

// The row's music rendered and put through the window's road.
BpmChoice ChooseForOther(const OtherRow& row, QString* what)
{
    const QString wav = RenderOther(row, lvtest::MakeTempDir("other"), what);
    EXPECT_FALSE(wav.isEmpty()) << what->toStdString();
    return wav.isEmpty() ? BpmChoice() : ChooseForFile(wav);
}

class OthersMusic : public ::testing::TestWithParam<OtherRow> {};

TEST_P(OthersMusic, ShownAtItsTempo)
{
    const OtherRow row = GetParam();
    QString what;
    const BpmChoice choice = ChooseForOther(row, &what);
    ASSERT_TRUE(choice.known) << what.toStdString();
    EXPECT_NEAR(choice.bpm, row.bpm, 0.04 * row.bpm) << what.toStdString();
    ExpectQuestionRule(choice, what.toStdString());
}

std::string OtherName(const ::testing::TestParamInfo<OtherRow>& info) { return info.param.what; }

// Grooves counted at 100-125 whose onsets fold just like a slow song's
// (swing over a walking bass, drum songs with the snare on every other
// beat): shown at their tempo, or at its half with the tempo offered by
// the question, never at the half alone.
class OthersMusicHalved : public ::testing::TestWithParam<OtherRow> {};

TEST_P(OthersMusicHalved, ShownOrOfferedAtItsTempo)
{
    const OtherRow row = GetParam();
    QString what;
    const BpmChoice choice = ChooseForOther(row, &what);
    ASSERT_TRUE(choice.known) << what.toStdString();
    const std::string asks = what.toStdString() + ": shows " + std::to_string(choice.bpm) +
                             (choice.ask ? ", offers " + std::to_string(choice.alternative) : std::string(", asks nothing"));
    const bool shown = std::abs(choice.bpm - row.bpm) <= 0.04 * row.bpm;
    const bool offered = choice.ask && std::abs(choice.alternative - row.bpm) <= 0.04 * row.bpm;
    EXPECT_TRUE(shown || offered) << asks;
    ExpectQuestionRule(choice, what.toStdString());
}

// Music the detector was never fitted on: MMA grooves of several styles,
// openmsx pieces and hydrogen drum songs, at their tempo (octave
// included).
INSTANTIATE_TEST_SUITE_P(Rendered, OthersMusic,
                         ::testing::Values(Mma("bossanova_130", "BossaNova", 130), Mma("rock_ballad_72", "RockBallad", 72),
                                           OpenMsx("keep_on_rolling_104", "keep_on_rolling.mid", 104),
                                           OpenMsx("harp_harmony_130", "harp_harmony.mid", 130),
                                           OpenMsx("mosey_along_140", "mosey_along_redfarn.mid", 140),
                                           OpenMsx("city_blues_120", "city_blues_redfarn.mid", 120),
                                           Hydrogen("gm_kit_demo1_115", "demo_songs/GM_kit_demo1.h2song", 115),
                                           Hydrogen("gm_kit_demo2_millo_110", "demo_songs/GM_kit_demo2.h2song", 110, "Millo-Drums_v.1"),
                                           Hydrogen("georgy_porgy_98", "demo_songs/tutorial_georgyporgy.h2song", 98)),
                         OtherName);

// Music by others whose beat the octave check moves to its tempo: drum
// songs and grooves whose levels first scored best at the half (a snare on
// every other beat, swing over a walking bass, a cha-cha) or at the double
// (a bolero's eighths, a piece in running eighths).
INSTANTIATE_TEST_SUITE_P(OctaveChecked, OthersMusic,
                         ::testing::Values(Hydrogen("gm_kit_demo2_110", "demo_songs/GM_kit_demo2.h2song", 110),
                                           Hydrogen("tr808_demo_125", "demo_songs/TR808kit-demo.h2song", 125),
                                           Mma("jazz_guitar_110", "JazzGuitar", 110), Mma("cha_cha_120", "ChaCha", 120),
                                           Mma("bolero_100", "Bolero", 100),
                                           OpenMsx("wood_whistles_120", "wood_whistles.mid", 120),
                                           OpenMsx("moo_120", "moo_redfarn.mid", 120)),
                         OtherName);

// Music whose strongest level lies above 200 BPM (a rock backbeat under a
// bass drum on most eighths, a theme in running eighths, a drum song's
// eighths) is counted in halves: shown at its tempo, the half, and the
// question offers the fast level, also where the octave check would have
// found the half on its own (the drum song).
class OthersMusicFast : public ::testing::TestWithParam<OtherRow> {};

TEST_P(OthersMusicFast, ShownAtTheHalfWithTheFastLevelOffered)
{
    const OtherRow row = GetParam();
    QString what;
    const BpmChoice choice = ChooseForOther(row, &what);
    ASSERT_TRUE(choice.known) << what.toStdString();
    EXPECT_NEAR(choice.bpm, row.bpm, 0.04 * row.bpm) << what.toStdString();
    EXPECT_TRUE(choice.ask) << what.toStdString();
    EXPECT_NEAR(choice.alternative, 2 * choice.bpm, 2) << what.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rendered, OthersMusicFast,
                         ::testing::Values(OpenMsx("no_work_song_110", "no_work_song_redfarn.mid", 110),
                                           OpenMsx("tttheme2_106", "tttheme2.mid", 106),
                                           Hydrogen("gm_kit_demo3_115", "demo_songs/GM_kit_demo3.h2song", 115)),
                         OtherName);

INSTANTIATE_TEST_SUITE_P(Rendered, OthersMusicHalved,
                         ::testing::Values(Mma("easy_swing_110", "EasySwing", 110), Mma("folky_jazz_guitar_110", "FolkyJazzGuitar", 110),
                                           Mma("broadway_march_110", "BWMarch", 110)),
                         OtherName);

// The same song, the same answer: the song with its first 1, 3 or 5 s cut
// off, 6 dB softer or louder, and repeated to 2, 5, 10 and 20 minutes (a
// steady beat all through; made at the BPM copy's rate, mono, so the long
// ones stay cheap) shows the same BPM (within 1 %) and the same question.
// Every render of music made by others comes out the same each time (mma
// with a fixed seed, hydrogen without humanising, FluidSynth on a MIDI
// file), so each row's answer is the same on every run.
void ExpectSameAnswer(const QString& source, const QString& folder, const std::string& what)
{
    const BpmChoice reference = ChooseForFile(source);
    ASSERT_TRUE(reference.known) << what;
    const double seconds = QString::fromUtf8(lvtest::Run("soxi", {"-D", source}).out).trimmed().toDouble();
    ASSERT_GT(seconds, 10.0) << what;
    const QString longest = folder + "/twenty_minutes.wav";
    ASSERT_EQ(lvtest::Run("sox", {source, "-r", QString::number(kBpmCopyRate), "-c", "1", longest, "repeat",
                                  QString::number(int(std::ceil(1200.0 / seconds)) - 1), "trim", "0", "1200"})
                  .exitCode,
              0);
    const struct {
        const char* variant;
        QString input;
        QStringList effect;
    } variants[] = {
        {"first 1 s cut", source, {"trim", "1"}},
        {"first 3 s cut", source, {"trim", "3"}},
        {"first 5 s cut", source, {"trim", "5"}},
        {"6 dB softer", source, {"gain", "-6"}},
        {"6 dB louder", source, {"gain", "6"}},
        {"2 minutes", longest, {"trim", "0", "120"}},
        {"5 minutes", longest, {"trim", "0", "300"}},
        {"10 minutes", longest, {"trim", "0", "600"}},
        {"20 minutes", longest, {}},
    };
    for (const auto& v : variants) {
        QString input = v.input;
        if (!v.effect.isEmpty()) {
            input = folder + "/variant.wav";
            ASSERT_EQ(lvtest::Run("sox", QStringList{v.input, input} + v.effect).exitCode, 0) << v.variant;
        }
        const BpmChoice choice = ChooseForFile(input);
        const std::string at = what + ", " + v.variant;
        ASSERT_TRUE(choice.known) << at;
        EXPECT_LE(std::abs(choice.bpm - reference.bpm), std::max(1.0, 0.01 * reference.bpm))
            << at << ": " << choice.bpm << " against " << reference.bpm;
        EXPECT_EQ(choice.ask, reference.ask) << at;
        if (choice.ask && reference.ask)
            EXPECT_LE(std::abs(choice.alternative - reference.alternative), std::max(1.0, 0.01 * reference.alternative))
                << at << ": offers " << choice.alternative << " against " << reference.alternative;
    }
}

class SameSong : public ::testing::TestWithParam<TempoRow> {};

TEST_P(SameSong, SameAnswerCutSofterLouderAndLonger)
{
    const TempoRow row = GetParam();
    QString what;
    const QString folder = lvtest::MakeTempDir("same");
    const QString source = MakeRowSong(row, folder, &what);
    ASSERT_FALSE(source.isEmpty()) << what.toStdString();
    ExpectSameAnswer(source, folder, what.toStdString());
}

class SameOtherSong : public ::testing::TestWithParam<OtherRow> {};

TEST_P(SameOtherSong, SameAnswerCutSofterLouderAndLonger)
{
    const OtherRow row = GetParam();
    QString what;
    const QString folder = lvtest::MakeTempDir("sameother");
    const QString source = RenderOther(row, folder, &what);
    ASSERT_FALSE(source.isEmpty()) << what.toStdString();
    ExpectSameAnswer(source, folder, what.toStdString());
}

// Inputs with nothing to count: no estimate, and so no question.
TEST(NoBeat, TooShortFaintNoiseAndASteadyTone)
{
    const QString folder = lvtest::MakeTempDir("nobeat");
    ASSERT_TRUE(lvtest::MakeClickTrack(folder + "/short.wav", 120, 20.0, 44100, 2));
    ASSERT_TRUE(lvtest::MakeSox(folder + "/noise.wav", {"synth", "40", "whitenoise", "vol", "0.001"}));
    ASSERT_TRUE(lvtest::MakeSox(folder + "/sine.wav", {"synth", "40", "sine", "440", "vol", "0.5"}));
    ASSERT_TRUE(lvtest::MakeSox(folder + "/silence.wav", {"trim", "0", "40"}));
    for (const char* file : {"short.wav", "noise.wav", "sine.wav", "silence.wav"}) {
        const BpmChoice choice = ChooseForFile(folder + "/" + file);
        EXPECT_FALSE(choice.known) << file << " gave " << choice.bpm;
        EXPECT_FALSE(choice.ask) << file;
    }
}

#ifdef LVBPM_PATH
TEST(NoBeat, ToolPrintsTheBpmOrADash)
{
    const QString folder = lvtest::MakeTempDir("tool");
    ASSERT_TRUE(lvtest::MakeClickTrack(folder + "/click.wav", 120, 40.0, 44100, 2));
    ASSERT_TRUE(lvtest::MakeClickTrack(folder + "/short.wav", 120, 20.0, 44100, 2));
    QFile text(folder + "/text.wav");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("RIFF....WAVEjunk");
    text.close();
    const struct {
        QStringList args;
        QByteArray out;
        int exitCode;
    } rows[] = {
        {{folder + "/click.wav"}, "120\n", 0},
        {{folder + "/short.wav"}, "-\n", 0},
        {{folder + "/text.wav"}, "-\n", 2},
        {{}, "", 1},
    };
    for (const auto& row : rows) {
        const lvtest::ProcessResult r = lvtest::Run(LVBPM_PATH, row.args);
        EXPECT_EQ(r.out, row.out) << row.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, row.exitCode) << row.args.join(' ').toStdString();
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Grooves, SameSong,
                         ::testing::Values(BusyTop("open_hihat_96", 96, 11, false, 114, 40),
                                           Clicks("woodblock_72_bars_of_4", 72, lvtest::ClickSound::WoodBlock, 4, 40)),
                         [](const ::testing::TestParamInfo<TempoRow>& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(Rendered, SameOtherSong,
                         ::testing::Values(OpenMsx("harp_harmony_130", "harp_harmony.mid", 130, 600),
                                           OpenMsx("keep_on_rolling_104", "keep_on_rolling.mid", 104, 600)),
                         OtherName);

// The swing groove's bass falls on both beats of a pair almost alike, so
// which of them is the louder changes with a cut: the answer must not. The
// tango and the jazz combo show their tempo with its half a little behind:
// a copy with its first seconds cut asked about the half where the song
// did not, or the other way round.
INSTANTIATE_TEST_SUITE_P(Grooves, SameOtherSong,
                         ::testing::Values(Mma("swing_130", "Swing", 130),
                                           Mma("light_tango_116", "LightTango", 116, 60),
                                           Mma("jazz_combo_140", "JazzCombo", 140, 60)),
                         OtherName);

}  // namespace
