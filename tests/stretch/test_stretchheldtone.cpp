// A note held under beats, on files made by sox as a user made them: through
// every layout, at tempos 50 to 150 % and transposed -5 to +5 semitones, the
// note keeps its level 1 ms by 1 ms around every beat, where it once dropped
// out for 8-10 ms some 40 ms before the beats (heard as a flutter).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "stretchheldtone.h"
#include "stretchtestutil.h"
#include "stretchwav.h"
#include "testsupport.h"

using namespace stretchtest;

namespace {

const double kRate = 44100;

// A tone held under clicks, made as a user made it: a sine of `hz` at 0.3
// under 10 ms bursts of a 1500 Hz sine at 0.4 every half second, `channels`
// alike. Planar; empty when sox or the read fails.
Planar HeldToneUnderClicks(double hz, double seconds, int channels)
{
    const QString dir = lvtest::MakeTempDir("held tone");
    const QString rate = QString::number(kRate), ch = QString::number(channels), len = QString::number(seconds);
    const QStringList steps[] = {
        {"-R", "-n", "-r", rate, "-c", ch, dir + "/tone.wav", "synth", len, "sine", QString::number(hz), "vol", "0.3"},
        {"-R", "-n", "-r", rate, "-c", ch, dir + "/click.wav", "synth", "0.01", "sine", "1500", "vol", "0.4"},
        {"-R", dir + "/click.wav", dir + "/clickpad.wav", "pad", "0", "0.49", "repeat",
         QString::number(static_cast<int>(2 * seconds) - 1)},
        {"-R", "-m", dir + "/tone.wav", dir + "/clickpad.wav", dir + "/song.wav", "trim", "0", len}};
    for (const QStringList& args : steps) {
        const lvtest::ProcessResult r = lvtest::Run("sox", args);
        if (r.exitCode != 0 || r.crashed) return {};
    }
    const WavInfo info = ReadWav(dir + "/song.wav");
    if (info.channels != channels || info.frames < static_cast<sf_count_t>((seconds - 0.1) * kRate)) return {};
    Planar p(channels, std::vector<float>(static_cast<size_t>(info.frames)));
    for (sf_count_t i = 0; i < info.frames; ++i)
        for (int c = 0; c < channels; ++c) p[c][i] = info.samples[i * channels + c];
    return p;
}

// A held tone comes through within this many dB of its median level, 1 ms by
// 1 ms, around every click (it once dropped 20-33 dB for 8-10 ms some 40 ms
// before a click, heard as a flutter in held notes before the beats).
const double kHeldToneDb = 4.0;

// The held tone's level in the output, 1 ms by 1 ms, from 0.5 s on to 0.5 s
// before its end (the first hops fade in), against its median.
HeldTone HeldToneLevel(const std::vector<float>& out, double hz)
{
    const std::vector<double> levels = ToneLevels(out, kRate, hz);
    return MeasureHeldTone(levels, 500, levels.size() > 500 ? levels.size() - 500 : 0, kHeldToneDb);
}

// Where the clicks of HeldToneUnderClicks are heard at time ratio `time`:
// their onsets and length in ms.
std::vector<double> ClickOnsetsMs(double seconds, double time)
{
    std::vector<double> at;
    for (double t = 0; t < seconds; t += 0.5) at.push_back(t * time * 1000.0);
    return at;
}

// Layout `lambda` at `tempo` % transposed by `semitones`.
RunOptions Played(int lambda, double tempo, double semitones)
{
    RunOptions o;
    o.lambda = lambda;
    o.time = 100.0 / tempo;
    o.pitch = std::pow(2.0, semitones / 12.0);
    return o;
}

}  // namespace

// A 440 Hz tone held under clicks, through every layout at tempos 50 to 150 %
// and transposed -5 to +5 semitones: measured around its transposed frequency
// (the clicks lie more than 700 Hz away), its 1 ms level stays within a few dB
// of its median level, never dropping out before or at a click.
TEST(StretchHeard, HeldToneKeepsItsLevelAroundClicks)
{
    const Planar song = HeldToneUnderClicks(440, 10, 1);
    ASSERT_FALSE(song.empty());
    const double tempos[] = {50, 75, 100, 125, 150};
    const double semitones[] = {-5, -2, 0, 2, 5};
    int index = 0;
    for (int lambda : kLambdas) {
        for (double tempo : tempos) {
            for (double st : semitones) {
                if (index++ % kSweepStride) continue;
                const RunOptions o = Played(lambda, tempo, st);
                const RunResult r = RunStretch(song, o);
                ASSERT_TRUE(r.created);
                const HeldTone h = HeldToneLevel(r.out[0], 440 * AppliedPitch(lambda, o.pitch));
                const std::string label = std::to_string(lambda) + " tempo " + std::to_string(static_cast<int>(tempo)) +
                                          " % pitch " + std::to_string(static_cast<int>(st));
                EXPECT_GT(h.lowest, -kHeldToneDb) << label << ": lowest at " << h.lowestAtMs / 1000 << " s, "
                                                  << h.dips << " dips";
                EXPECT_LT(h.highest, kHeldToneDb) << label;
            }
        }
    }
}

// As a user heard it: the stereo recipe, 30 s at 75 % and +2 semitones on the
// default layout, both channels; and every quality of the default layout.
TEST(StretchHeard, HeldToneAsReported)
{
    const Planar song = HeldToneUnderClicks(440, 30, 2);
    ASSERT_EQ(song.size(), 2u);
    for (int quality : kQualities) {
        if (quality != kStretchQualityBest && kSweepStride > 1) continue;
        RunOptions o = Played(kStretchLambdaP, 75, 2);
        o.quality = quality;
        const RunResult r = RunStretch(song, o);
        ASSERT_TRUE(r.created);
        for (int c = 0; c < 2; ++c) {
            const HeldTone h = HeldToneLevel(r.out[c], 440 * o.pitch);
            EXPECT_GT(h.lowest, -kHeldToneDb) << "quality " << quality << " channel " << c << ": lowest at "
                                              << h.lowestAtMs / 1000 << " s, " << h.dips << " dips";
        }
    }
}

// A lower note (220 Hz: 4.5 ms periods) through the layouts that can keep it
// in phase through a placed attack without moving the attack's highs: the
// phase vocoders and the layouts of several bands. (The one-band overlap-add
// layout V moves an attack by at most 1.5 ms to keep a tone in phase, which
// covers notes from about 330 Hz up; below, the tone changes phase at the
// attack itself, under the click.)
TEST(StretchHeard, LowHeldToneKeepsItsLevelAroundClicks)
{
    const Planar song = HeldToneUnderClicks(220, 10, 1);
    ASSERT_FALSE(song.empty());
    struct Row {
        double tempo, semitones;
    };
    const Row rows[] = {{50, -5}, {75, 2}, {150, 5}};
    int index = 0;
    for (int lambda : kLambdas) {
        if (lambda == kStretchLambdaV) continue;
        for (const Row& row : rows) {
            if (index++ % kSweepStride) continue;
            const RunOptions o = Played(lambda, row.tempo, row.semitones);
            const RunResult r = RunStretch(song, o);
            ASSERT_TRUE(r.created);
            const HeldTone h = HeldToneLevel(r.out[0], 220 * AppliedPitch(lambda, o.pitch));
            EXPECT_GT(h.lowest, -kHeldToneDb) << lambda << " tempo " << row.tempo << " pitch " << row.semitones
                                              << ": lowest at " << h.lowestAtMs / 1000 << " s, " << h.dips << " dips";
        }
    }
}

// The one-band overlap-added layout V with the 220 Hz note: the note may
// change its phase at a click (under the click itself) and waver a little
// just after it, but it never drops out ahead of a click.
TEST(StretchHeard, LowHeldToneOnLayoutVNeverDipsBeforeTheClicks)
{
    const Planar song = HeldToneUnderClicks(220, 10, 1);
    ASSERT_FALSE(song.empty());
    for (double tempo : {50.0, 75.0, 150.0}) {
        for (double st : {-5.0, 2.0}) {
            const RunOptions o = Played(kStretchLambdaV, tempo, st);
            const RunResult r = RunStretch(song, o);
            ASSERT_TRUE(r.created);
            const std::vector<double> levels = ToneLevels(r.out[0], kRate, 220 * o.pitch);
            const HeldTone h = MeasureHeldTone(levels, 500, levels.size() - 500, kHeldToneDb);
            const std::vector<double> clicks = ClickOnsetsMs(10, o.time);
            for (size_t ms = 500; ms + 500 < levels.size(); ++ms) {
                if (levels[ms] - h.median > -kHeldToneDb) continue;
                // The 60 ms before a click (the band filter of the measurement
                // lags by a few ms).
                bool ahead = false;
                for (double c : clicks) ahead = ahead || (ms >= c - 60.0 && ms < c - 3.0);
                EXPECT_FALSE(ahead) << "tempo " << tempo << " pitch " << st << ": " << levels[ms] - h.median
                                    << " dB at " << ms << " ms";
            }
        }
    }
}
