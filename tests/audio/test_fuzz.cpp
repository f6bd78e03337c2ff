// A brief run of the decoder fuzzer on a few seeds, and a replay of every
// input that once crashed it. Longer runs: tools/fuzz_decoders.sh.
#include <gtest/gtest.h>

#include <QDir>

#include "audiotesthelpers.h"
#include "midifixtures.h"

namespace {
QString Fuzzer() { return lvtest::BinaryDir() + "/platform/audio/tests/fuzz_decoders"; }

// Small seeds, one per decoder road.
QStringList MakeSeeds(const QString& dir)
{
    // The WAV seed must be written first, because the Ogg, MP3 and M4A seeds are encoded from it.
    const QString wav = dir + "/seed.wav";
    EXPECT_TRUE(lvtest::MakeSox(wav, {"synth", "0.2", "sine", "440"}));
    // The extra arguments give the AIFF and float WAV seeds a different layout from the other
    // seeds.
    EXPECT_TRUE(lvtest::MakeSox(dir + "/seed.aiff", {"synth", "0.2", "sine", "440"}, 22050, 1));
    EXPECT_TRUE(lvtest::MakeSox(dir + "/seed.flac", {"synth", "0.2", "sine", "440"}));
    EXPECT_TRUE(lvtest::MakeSox(dir + "/float.wav", {"synth", "0.2", "sine", "440"}, 48000, 2, 32));
    EXPECT_TRUE(audiotest::Ffmpeg({"-i", wav, "-c:a", "libvorbis", dir + "/seed.ogg"}));
    EXPECT_TRUE(audiotest::Ffmpeg({"-i", wav, "-c:a", "libmp3lame", dir + "/seed.mp3"}));
    EXPECT_TRUE(audiotest::Ffmpeg({"-i", wav, "-c:a", "aac", dir + "/seed.m4a"}));
    using namespace midifixture;
    // Builds a two-track MIDI seed. A tempo track is followed by a program change and note-on, a
    // running-status note-off 240 ticks later, and a system-exclusive event.
    EXPECT_TRUE(Write(dir + "/seed.mid",
                      File(1, 480, {Tempo(0, 400000) + End(),
                                    Event(0, QByteArray("\xC0\x05\x90\x3C\x64", 5)) +
                                        Event(240, QByteArray("\x3C\x00", 2)) + Event(0, QByteArray("\xF0\x01\xF7", 3)) +
                                        End()})));
    // Returns bare file names, not paths; the caller adds the directory.
    return QDir(dir).entryList(QDir::Files);
}
}  // namespace

TEST(DecoderFuzz, BriefRunsOnAFewSeedsFindNoCrash)
{
    const QString dir = lvtest::MakeTempDir("fuzzseeds");
    QStringList seeds;
    for (const QString& name : MakeSeeds(dir)) seeds << dir + "/" + name;
    // The seed set has eight files (WAV, AIFF, FLAC, float WAV, Ogg, MP3, M4A and MIDI), so fewer
    // than eight means a seed failed to build.
    ASSERT_GE(seeds.size(), 8);
    // Each seed gets fresh work and keep directories, so an input kept by one run cannot show up
    // in the check for the next.
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        const QString work = lvtest::MakeTempDir("fuzzwork");
        const QString keep = lvtest::MakeTempDir("fuzzkeep");
        const lvtest::ProcessResult r = lvtest::Run(
            Fuzzer(), QStringList{"--work", work, "--keep", keep, "--runs", "150", "--seed", QString::number(seed)} + seeds,
            300000);
        // On a crash, the message names the inputs kept from that run.
        EXPECT_FALSE(r.crashed) << "signal " << r.signal << "; kept: "
                                << QDir(keep).entryList(QDir::Files).join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.right(2000).toStdString();
        // An empty keep directory means no crashing input was saved.
        EXPECT_TRUE(QDir(keep).entryList(QDir::Files).isEmpty());
    }
}

TEST(DecoderFuzz, InputsThatOnceCrashedAreReplayed)
{
    // Replays every stored input from the source tree's crasher directory.
    const lvtest::ProcessResult r =
        lvtest::Run(Fuzzer(), {"--work", lvtest::MakeTempDir("replay"), "--replay",
                               lvtest::SourceDir() + "/tests/audio/fuzzcrashers"},
                    300000);
    EXPECT_FALSE(r.crashed) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 0) << r.err.right(2000).toStdString();
    // The fuzzer's output must begin with its replay summary.
    EXPECT_TRUE(r.out.startsWith("replayed ")) << r.out.toStdString();
}
