// The count-in click track: format of the song, beats exactly on the beat.
#include "audiotestfiles.h"
#include "clicktrack.h"
#include "configuration.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>

using namespace edittest;

namespace {

class ClickTrack : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateDocumentFolders();
        temp = GetFolderSetting("Temp");
        QDir().mkpath(temp);
        finalPath = temp + "/final.wav";
        QFile::remove(finalPath);
    }
    QString temp, finalPath;
};

// First frame at or after `from` whose left sample is not silent.
long long Onset(const Audio& a, long long from)
{
    for (long long f = from; f < a.frames(); ++f)
        if (std::fabs(a.at(f, 0)) > 1e-3) return f;
    return -1;
}

// Beat k starts k x 60 / bpm seconds into the file (rounded to the nearest
// frame), also at tempi that are no whole number of beats per minute.
TEST_F(ClickTrack, BeatsFallOnTheBeatInTheSongsFormat)
{
    struct Case {
        int rate;
        double bpm;
        int bytes;
        int subtype;
    };
    const Case cases[] = {
        {48000, 120, 2, SF_FORMAT_PCM_16}, {44100, 116, 3, SF_FORMAT_PCM_24},  {22050, 97, 1, SF_FORMAT_PCM_U8},
        {44100, 87, 4, SF_FORMAT_FLOAT},   {96000, 173, 2, SF_FORMAT_PCM_16},  {44100, 97.5, 2, SF_FORMAT_PCM_16},
        {48000, 84.1, 3, SF_FORMAT_PCM_24}, {22050, 11.69, 2, SF_FORMAT_PCM_16},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rate << " Hz, " << k.bpm << " BPM");
        const double gap = 60000.0 / k.bpm;
        CreateBeatClickTrackWav({k.rate, gap, k.bytes, QString()});
        const Audio a = ReadAudio(finalPath);
        ASSERT_TRUE(a.ok);
        EXPECT_EQ(a.format, SF_FORMAT_WAV | k.subtype);
        EXPECT_EQ(a.rate, k.rate);
        EXPECT_EQ(a.channels, 2);
        const double beat = gap / 1000 * k.rate;
        EXPECT_EQ(a.frames(), std::llround(4 * beat));
        const long long first = Onset(a, 0);
        ASSERT_GE(first, 0);
        EXPECT_LE(first, k.rate / 1000);  // the click starts at once
        for (int b = 1; b < 4; ++b) {
            const long long start = std::llround(b * beat);
            // Silence before the beat, the click exactly as far into it as the first.
            EXPECT_LT(std::fabs(a.at(start - 1, 0)), 1e-3) << b;
            EXPECT_EQ(Onset(a, start) - start, first) << "beat " << b;
        }
        for (const char* name : {"list.txt", "Metronome_beat.wav", "silence.wav", "output.wav"})
            EXPECT_FALSE(QFile::exists(temp + "/" + name)) << name;
    }
}

TEST_F(ClickTrack, NoConverterOrNoTempoGivesNoFile)
{
    QFile stale(finalPath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("an earlier run");
    stale.close();
    CreateBeatClickTrackWav({44100, 500.0, 2, "/no/such/ffmpeg"});
    EXPECT_FALSE(QFile::exists(finalPath));
    CreateBeatClickTrackWav({44100, 0.0, 2, QString()});
    EXPECT_FALSE(QFile::exists(finalPath));
    CreateBeatClickTrackWav({0, 500.0, 2, QString()});
    EXPECT_FALSE(QFile::exists(finalPath));
}

}  // namespace
