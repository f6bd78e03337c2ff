// Inserts and channel conversions on pattern files, sample by sample.
#include "audioinsert.h"
#include "audiotestfiles.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

using namespace edittest;

namespace {

// Every file this suite builds with Make is 16-bit WAV.
constexpr int kPcm16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Builds a file whose samples are given by fn(frame, channel).
template <class Fn>
Audio Make(long long frames, int channels, Fn fn)
{
    // MakePattern supplies the header fields; every sample is then overwritten with fn(frame,
    // channel).
    Audio a = MakePattern(frames, channels, kPcm16);
    for (long long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) a.at(f, c) = fn(f, c);
    return a;
}

// A second signal, distinct from the source pattern: it is shifted 5000 frames and 3 channels and
// halved. It fills every insert file and serves as the expected value wherever inserted audio
// should appear.
double Insert(long long f, int c) { return Pattern(f + 5000, c + 3) / 2; }

// Each test gets a fresh folder with two sources and three insert files. The sources are
// 100000-frame stereo and 70000-frame mono. The inserts are 50000-frame mono, 50000-frame stereo
// and 1000-frame 3-channel.
class Inserts : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = lvtest::MakeTempDir("insert");
        stereo = dir + "/stereo.wav";
        mono = dir + "/mono.wav";
        ASSERT_TRUE(WriteAudio(stereo, MakePattern(100000, 2)));
        ASSERT_TRUE(WriteAudio(mono, MakePattern(70000, 1)));
        ASSERT_TRUE(WriteAudio(dir + "/ins_mono.wav", Make(50000, 1, Insert)));
        ASSERT_TRUE(WriteAudio(dir + "/ins_stereo.wav", Make(50000, 2, Insert)));
        ASSERT_TRUE(WriteAudio(dir + "/ins_3ch.wav", Make(1000, 3, Insert)));
    }
    // One destination path shared by every edit; each call writes over the previous result.
    QString out() { return dir + "/out.wav"; }
    QString dir, stereo, mono;
};

// Checks a destination against an expected sample function over all frames.
template <class Fn>
void ExpectFile(const QString& path, long long frames, int channels, Fn want)
{
    const Audio got = ReadAudio(path);
    ASSERT_TRUE(got.ok);
    ASSERT_EQ(got.channels, channels);
    ASSERT_EQ(got.frames(), frames);
    // Comparison is exact. An ASSERT here returns only from this helper, so the first mismatch
    // stops the frame loop but the calling test goes on.
    for (long long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            ASSERT_EQ(got.at(f, c), want(f, c)) << "frame " << f << " channel " << c;
}

TEST_F(Inserts, SilenceAndWholeFiles)
{
    struct Case {
        const char* name;
        long long position;
        long long length;
    };
    for (const Case& k : {Case{"at_start", 0, 100}, Case{"inside_blocks", 45000, 60000},
                          Case{"past_the_end_appends", 999999, 10}, Case{"nothing", 500, 0}}) {
        SCOPED_TRACE(k.name);
        // A position past the end appends: 999999 is clamped to the 100000-frame length. For
        // inside_blocks, frames 45000 to 104999 are silent, and source frame 45000 follows at
        // 105000.
        const long long at = std::min(k.position, 100000LL);
        // A length of zero must give a plain copy of the source.
        ASSERT_EQ(InsertSilenceIntoFile(stereo, out(), k.position, k.length), AudioEditOk);
        ExpectFile(out(), 100000 + k.length, 2, [&](long long f, int c) {
            return f < at ? Pattern(f, c) : f < at + k.length ? 0.0 : Pattern(f - k.length, c);
        });
        // The whole 50000-frame stereo insert lands at the same clamped position, so every case
        // ends at 150000 frames.
        ASSERT_EQ(InsertAudioFileAt(stereo, out(), dir + "/ins_stereo.wav", k.position), AudioEditOk);
        ExpectFile(out(), 150000, 2, [&](long long f, int c) {
            return f < at ? Pattern(f, c) : f < at + 50000 ? Insert(f - at, c) : Pattern(f - 50000, c);
        });
    }
}

TEST_F(Inserts, MonoIntoStereoByMode)
{
    // Mode 1 puts the mono insert in the left channel, 2 in the right and 3 in both. The other
    // channel is silent for the 50000 inserted frames, and the source resumes at 80000.
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(InsertMonoIntoStereo(stereo, out(), dir + "/ins_mono.wav", 30000, mode), AudioEditOk);
        ExpectFile(out(), 150000, 2, [&](long long f, int c) {
            if (f < 30000) return Pattern(f, c);
            if (f >= 80000) return Pattern(f - 50000, c);
            const bool carries = mode == 3 || c == mode - 1;
            return carries ? Insert(f - 30000, 0) : 0.0;
        });
    }
}

// Only the chosen channel (1 left, 2 right) gets the 1000 frames at 500, and its later samples
// move back by 1000. The other channel keeps its samples in place and is padded with 1000 frames
// of silence, so the file grows to 101000 frames.
TEST_F(Inserts, MonoIntoOneChannelShiftsOnlyThatChannel)
{
    ASSERT_TRUE(WriteAudio(dir + "/ins1000.wav", Make(1000, 1, Insert)));
    for (int channel : {1, 2}) {
        SCOPED_TRACE(channel);
        const int sel = channel - 1;
        ASSERT_EQ(InsertMonoIntoOneChannel(stereo, out(), dir + "/ins1000.wav", 500, channel), AudioEditOk);
        ExpectFile(out(), 101000, 2, [&](long long f, int c) {
            if (c != sel) return f < 100000 ? Pattern(f, c) : 0.0;
            return f < 500 ? Pattern(f, c) : f < 1500 ? Insert(f - 500, 0) : Pattern(f - 1000, c);
        });
    }
}

// Mode 4 takes the insert's left channel, 5 its right and 6 the average of both. When one channel
// is silent, mode 6 keeps the other unhalved.
TEST_F(Inserts, StereoIntoMonoByMode)
{
    ASSERT_TRUE(WriteAudio(dir + "/right_silent.wav",
                           Make(3000, 2, [](long long f, int c) { return c == 0 ? Insert(f, 0) : 0.0; })));
    struct Case {
        QString file;
        int mode;
        std::function<double(long long)> sample;
    };
    const Case cases[] = {
        {dir + "/ins_stereo.wav", 4, [](long long f) { return Insert(f, 0); }},
        {dir + "/ins_stereo.wav", 5, [](long long f) { return Insert(f, 1); }},
        {dir + "/ins_stereo.wav", 6, [](long long f) { return (Insert(f, 0) + Insert(f, 1)) / 2; }},
        {dir + "/right_silent.wav", 6, [](long long f) { return Insert(f, 0); }},  // the sum, not halved
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        // The insert's length comes from its file, because the cases differ (50000 or 3000
        // frames).
        const long long length = ReadAudio(k.file).frames();
        ASSERT_EQ(InsertStereoIntoMono(mono, out(), k.file, 100, k.mode), AudioEditOk);
        const Audio got = ReadAudio(out());
        ASSERT_EQ(got.frames(), 70000 + length);
        for (long long f = 0; f < got.frames(); ++f) {
            const double want = f < 100 ? Pattern(f, 0) : f < 100 + length ? k.sample(f - 100) : Pattern(f - length, 0);
            // One 16-bit step is allowed, because mixing two channels may round.
            ASSERT_NEAR(got.at(f, 0), want, 1.0 / 32768) << f;
        }
    }
}

// An insert the edit cannot take gives InsertNotOpened: three channels, or stereo where mono is
// needed. A source of the wrong layout gives WrongLayout.
TEST_F(Inserts, LayoutsTheEditCannotTakeAreRefused)
{
    const QString three = dir + "/ins_3ch.wav";
    EXPECT_EQ(InsertAudioFileAt(stereo, out(), three, 10), AudioEditInsertNotOpened);
    EXPECT_EQ(InsertMonoIntoStereo(stereo, out(), three, 10, 3), AudioEditInsertNotOpened);
    EXPECT_EQ(InsertMonoIntoStereo(stereo, out(), dir + "/ins_stereo.wav", 10, 3), AudioEditInsertNotOpened);
    EXPECT_EQ(InsertMonoIntoOneChannel(stereo, out(), three, 10, 1), AudioEditInsertNotOpened);
    EXPECT_EQ(InsertStereoIntoMono(mono, out(), three, 10, 6), AudioEditInsertNotOpened);
    EXPECT_EQ(InsertMonoIntoStereo(mono, out(), dir + "/ins_mono.wav", 10, 3), AudioEditWrongLayout);
    EXPECT_EQ(InsertMonoIntoOneChannel(three, out(), dir + "/ins_mono.wav", 10, 2), AudioEditWrongLayout);
    EXPECT_EQ(InsertStereoIntoMono(stereo, out(), dir + "/ins_stereo.wav", 10, 4), AudioEditWrongLayout);
    EXPECT_EQ(InsertAudioFileAt(stereo, out(), dir + "/missing.wav", 10), AudioEditInsertNotOpened);
    EXPECT_EQ(InsertAudioFileAt(dir + "/missing.wav", out(), stereo, 10), AudioEditSourceNotOpened);
    EXPECT_EQ(InsertSilenceIntoFile(stereo, dir + "/no/folder/o.wav", 10, 10), AudioEditDestinationNotCreated);
    // Nothing is ever written over the source or the file to insert.
    const QByteArray before = FileBytes(stereo);
    EXPECT_EQ(InsertSilenceIntoFile(stereo, stereo, 10, 10), AudioEditDestinationNotCreated);
    // The destination is the insert file itself, which must be refused like a destination equal to
    // the source.
    EXPECT_EQ(InsertAudioFileAt(mono, stereo, stereo, 10), AudioEditDestinationNotCreated);
    EXPECT_EQ(FileBytes(stereo), before);
    // None of the refusals left a file behind, and a 3-channel song takes silence.
    EXPECT_FALSE(QFile::exists(out()));
    // A 3-channel source still takes silence. Inserted at 999 in a 1000-frame file, it gives 1000
    // + 44101 frames.
    ASSERT_EQ(InsertSilenceIntoFile(three, out(), 999, 44101), AudioEditOk);
    EXPECT_EQ(ReadAudio(out()).frames(), 1000 + 44101);
}

TEST_F(Inserts, ChannelConversions)
{
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        // Frames 1000 up to, but not including, 60000 give 59000 frames. Unlike the range edits,
        // this end is exclusive. Mode 1 or 2 fills one channel and leaves the other silent; mode 3
        // fills both.
        ASSERT_EQ(ConvertMonoToStereo(mono, out(), 1000, 60000, mode), AudioEditOk);
        ExpectFile(out(), 59000, 2, [&](long long f, int c) {
            return mode == 3 || c == mode - 1 ? Pattern(f + 1000, 0) : 0.0;
        });
    }
    ASSERT_EQ(ConvertStereoToMono(stereo, out(), 0, 100000), AudioEditOk);
    const Audio mixed = ReadAudio(out());
    ASSERT_EQ(mixed.frames(), 100000);
    // The mono result is the average of both channels, within one 16-bit step.
    for (long long f = 0; f < 100000; ++f)
        ASSERT_NEAR(mixed.at(f, 0), (Pattern(f, 0) + Pattern(f, 1)) / 2, 1.0 / 32768) << f;

    // Both channels are equal, so the mono result must be that channel exactly, not a rounded
    // average. The range 10 to 4000 gives 3990 frames.
    ASSERT_TRUE(WriteAudio(dir + "/same.wav", Make(5000, 2, [](long long f, int) { return Pattern(f, 0); })));
    ASSERT_EQ(ConvertStereoToMono(dir + "/same.wav", out(), 10, 4000), AudioEditOk);
    ExpectFile(out(), 3990, 1, [](long long f, int) { return Pattern(f + 10, 0); });
    // With the right channel silent, the mono result is the left channel unhalved.
    ASSERT_TRUE(WriteAudio(dir + "/rs.wav", Make(5000, 2, [](long long f, int c) { return c ? 0.0 : Pattern(f, 0); })));
    ASSERT_EQ(ConvertStereoToMono(dir + "/rs.wav", out(), 0, 5000), AudioEditOk);
    ExpectFile(out(), 5000, 1, [](long long f, int) { return Pattern(f, 0); });

    EXPECT_EQ(ConvertMonoToStereo(stereo, dir + "/x.wav", 0, 10, 3), AudioEditWrongLayout);
    EXPECT_EQ(ConvertStereoToMono(mono, dir + "/x.wav", 0, 10), AudioEditWrongLayout);
    EXPECT_FALSE(QFile::exists(dir + "/x.wav"));
    // Equal start and end gives an empty file, not an error.
    ASSERT_EQ(ConvertMonoToStereo(mono, out(), 500, 500, 3), AudioEditOk);
    EXPECT_EQ(ReadAudio(out()).frames(), 0);
}

TEST_F(Inserts, ChannelSilence)
{
    struct Case {
        const char* name;
        Audio audio;
        bool left, right, all;
    };
    const Case cases[] = {
        {"mono_sound", Make(10, 1, [](long long, int) { return 0.5; }), false, true, false},
        {"mono_silent", Make(10, 1, [](long long, int) { return 0.0; }), true, true, true},
        {"right_silent", Make(50000, 2, [](long long f, int c) { return c == 0 && f == 49999 ? 0.1 : 0.0; }),
         false, true, false},
        {"left_silent", Make(10, 2, [](long long, int c) { return c == 1 ? 0.1 : 0.0; }), true, false, false},
        {"third_channel_only", Make(10, 3, [](long long, int c) { return c == 2 ? 0.1 : 0.0; }), true, true, false},
    };
    // Left, right and all are reported per file. A mono file reports right as silent and left by
    // its only channel. A single nonzero sample in the last of 50000 frames still counts, and
    // sound only in a third channel clears just all.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(WriteAudio(dir + "/s.wav", k.audio));
        // Starting the flags at false shows that the function itself sets the true values.
        bool l = false, r = false, a = false;
        GetChannelSilence(dir + "/s.wav", &l, &r, &a);
        EXPECT_EQ(l, k.left);
        EXPECT_EQ(r, k.right);
        EXPECT_EQ(a, k.all);
    }
    bool l = false, r = false, a = false;
    // An unreadable file reports all three as silent.
    GetChannelSilence(dir + "/missing.wav", &l, &r, &a);
    EXPECT_TRUE(l && r && a);
}

}  // namespace
