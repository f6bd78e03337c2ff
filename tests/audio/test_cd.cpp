// Audio CDs: a CUE/BIN image made by the test stands in for a disc in a drive.
#include "audiotesthelpers.h"
#include "fakecddatabase.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cstring>

using namespace lvaudio;

namespace {

// Each test gets a fresh folder holding a two-track CUE/BIN image. The raw track bytes are kept so
// that tests can compare the decoded samples with them.
class Cd : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = lvtest::MakeTempDir("cd");
        // Two audio tracks, 1 s and 2 s, as raw little-endian 16-bit stereo.
        const QString first = dir + "/one.raw", second = dir + "/two.raw";
        // Any ASSERT here returns from SetUp early, and gtest then skips the test body.
        for (const auto& [file, seconds, tone] :
             {std::tuple{first, "1", "440"}, std::tuple{second, "2", "660"}})
            ASSERT_EQ(lvtest::Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-L", "-t",
                                          "raw", file, "synth", seconds, "sine", tone, "gain", "-6"})
                          .exitCode,
                      0);
        QFile a(first), b(second), bin(dir + "/disc.bin");
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && bin.open(QIODevice::WriteOnly));
        trackOne = a.readAll();
        trackTwo = b.readAll();
        // The BIN holds the two raw tracks back to back, so track two starts at byte 176400 (44100
        // frames of 4 bytes).
        bin.write(trackOne);
        bin.write(trackTwo);
        bin.close();
        cue = dir + "/disc.cue";
        QFile cueFile(cue);
        ASSERT_TRUE(cueFile.open(QIODevice::WriteOnly));
        // INDEX times are minutes:seconds:sectors at 75 sectors a second, so 00:01:00 puts track
        // two at sector 75, right after track one's 1 s.
        cueFile.write("PERFORMER \"The Ear Trainers\"\n"
                      "TITLE \"Practice Disc\"\n"
                      "FILE \"disc.bin\" BINARY\n"
                      "  TRACK 01 AUDIO\n"
                      "    TITLE \"First Song\"\n"
                      "    PERFORMER \"Ann\"\n"
                      "    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n"
                      "    TITLE \"Second Song\"\n"
                      "    INDEX 01 00:01:00\n");
    }
    QString dir, cue;
    QByteArray trackOne, trackTwo;
};

// The raw little-endian samples as the floats a stream delivers.
std::vector<float> Floats(const QByteArray& raw)
{
    // Two bytes per sample, so the 176400 bytes of track one give 88200 floats.
    std::vector<float> samples(std::size_t(raw.size() / 2));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(raw.constData()) + 2 * i;
        // The low byte comes first. 0x00 0x80 reads as -32768 and becomes -1.0, while 0xFF 0x7F
        // becomes 32767/32768.
        samples[i] = float(std::int16_t(b[0] | (b[1] << 8))) / 32768.0f;
    }
    return samples;
}

TEST_F(Cd, TableOfContentsCdTextAndDiscId)
{
    CdDiscInfo disc;
    ASSERT_TRUE(ReadCdDisc(cue, &disc)) << ErrorText(LastError());
    ASSERT_EQ(disc.tracks.size(), 2u);
    EXPECT_EQ(disc.tracks[0].number, 1);
    EXPECT_TRUE(disc.tracks[0].audio);
    EXPECT_EQ(disc.tracks[0].frames, 44100);
    EXPECT_EQ(disc.tracks[1].frames, 88200);
    // Sector 75 is where the 1 s of track one ends.
    EXPECT_EQ(disc.tracks[1].firstSector, 75);
    EXPECT_EQ(disc.title, "Practice Disc");
    EXPECT_EQ(disc.performer, "The Ear Trainers");
    EXPECT_EQ(disc.tracks[0].title, "First Song");
    EXPECT_EQ(disc.tracks[0].performer, "Ann");
    EXPECT_EQ(disc.tracks[1].title, "Second Song");
    // Starts at 2 s and 3 s (with the 150-sector lead-in), 3 s of music, 2 tracks.
    EXPECT_EQ(disc.discId, 0x05000302u);

    EXPECT_FALSE(ReadCdDisc(dir + "/missing.cue", &disc));
    EXPECT_EQ(LastError(), ErrFileOpen);
}

TEST_F(Cd, TrackStreamsDeliverTheTracksSamples)
{
    Handle h = OpenCdTrack(cue, 1);
    ASSERT_NE(h, 0u) << ErrorText(LastError());
    ChannelInfo info;
    GetInfo(h, &info);
    EXPECT_EQ(info.type, SourceType::CdTrack);
    EXPECT_EQ(info.rate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(Length(h), 44100);
    const std::vector<float> all = audiotest::DecodeAll(h, 2);
    EXPECT_EQ(all, Floats(trackOne));
    // A CD sector holds 2352 bytes, or 588 stereo frames, so frame 1000 lies in the second sector.
    // With two channels that frame starts at float 2000 of the full decode.
    ASSERT_TRUE(Seek(h, 1000));  // back to the second sector
    float frame[4];
    ASSERT_EQ(Read(h, frame, 2), 2);
    EXPECT_EQ(frame[0], all[2000]);
    EXPECT_EQ(frame[3], all[2003]);
    Free(h);

    Handle second = OpenCdTrack(cue, 2);
    EXPECT_EQ(Length(second), 88200);
    EXPECT_EQ(audiotest::DecodeAll(second, 2), Floats(trackTwo)) << "the last track reads to the end of the disc";
    Free(second);
    // The image has only two tracks, so asking for track 3 is an invalid parameter.
    EXPECT_EQ(OpenCdTrack(cue, 3), 0u);
    EXPECT_EQ(LastError(), ErrIllegalParam);
}

TEST_F(Cd, OnlineDatabaseGivesTheFirstMatchAsText)
{
    CdDiscInfo disc;
    ASSERT_TRUE(ReadCdDisc(cue, &disc));
    CdDatabaseServer server;
    server.host = "127.0.0.1";
    {
        // Each block owns its own server, whose destructor stops it before the next one starts on
        // a new port.
        FakeCdDatabase database(true);
        server.port = database.port;
        QString record;
        ASSERT_TRUE(LookUpCdDisc(disc, server, &record)) << ErrorText(LastError());
        EXPECT_TRUE(record.startsWith("# xmcd\nDISCID=05000302\nDTITLE=The Ear Trainers / Practice Disc\n"))
            << record.toStdString();
        EXPECT_TRUE(record.contains("TTITLE0=First Song\n"));
        EXPECT_TRUE(record.contains("TTITLE1=Second Söng\n"));
        EXPECT_TRUE(record.contains("DGENRE=Étude\n"));
        EXPECT_TRUE(record.contains("DYEAR=2024\n"));
        // CDDBP also logs hello, proto and quit, hence the filter. For the expected numbers, 150
        // and 225 are sectors 0 and 75 shifted by the lead-in, and 5 is the 3 s of music plus the
        // 2 s of lead-in.
        const QString query = database.commands().filter("cddb query").value(0).simplified();
        // Identifier, track count, track starts in sectors, playing time in seconds.
        EXPECT_EQ(query, "cddb query 05000302 2 150 225 5");
    }
    {
        FakeCdDatabase database(false);
        server.port = database.port;
        QString record;
        EXPECT_FALSE(LookUpCdDisc(disc, server, &record));
        EXPECT_EQ(LastError(), ErrNoMatch);
    }
    {
        FakeCdDatabase database(true, true);
        server.port = database.port;
        server.http = true;
        QString record;
        ASSERT_TRUE(LookUpCdDisc(disc, server, &record)) << ErrorText(LastError());
        EXPECT_TRUE(record.contains("TTITLE1=Second Söng\n")) << "the first of the close matches";
        // Over HTTP each command is its own request and only cmd is logged, so entry 0 is the
        // query and entry 1 is the read of the first close match.
        EXPECT_EQ(database.commands().value(1), "cddb read misc 05000302");
        // Reset to false so that the lookup against port 1 below uses CDDBP.
        server.http = false;
    }
    server.port = 1;  // nothing listens there
    QString record;
    EXPECT_FALSE(LookUpCdDisc(disc, server, &record));
    EXPECT_EQ(LastError(), ErrNetwork);
}

// A server that never ends its record (one endless line, or endless lines),
// over CDDBP and HTTP: the lookup ends with ErrTooLarge within its deadline,
// in a child whose address space is limited to 512 MB, and in this process
// without the reply being kept.
TEST_F(Cd, EndlessRepliesEndInAnErrorWithinAMemoryLimit)
{
    const QString child = lvtest::BinaryDir() + "/platform/audio/tests/cddblookup_child";
    ASSERT_TRUE(QFile::exists(child)) << child.toStdString();
    CdDiscInfo disc;
    ASSERT_TRUE(ReadCdDisc(cue, &disc));
    for (auto mode : {FakeCdDatabase::Mode::EndlessLine, FakeCdDatabase::Mode::EndlessLines}) {
        for (bool http : {false, true}) {
            FakeCdDatabase database(mode, http);
            const QString row = QString("mode %1 %2").arg(int(mode)).arg(http ? "http" : "cddbp");
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory does not fit an address-space limit
            // prlimit caps the child's address space at 536870912 bytes. A lookup that kept the
            // endless reply would run out of memory there instead of printing the error. The child
            // is given 60 s.
            const lvtest::ProcessResult r =
                lvtest::Run("prlimit", {"--as=" + QString::number(512LL * 1024 * 1024), child, cue,
                                        QString::number(database.port), http ? "http" : "cddbp"},
                            60000);
            EXPECT_FALSE(r.crashed) << row.toStdString() << r.err.toStdString();
            EXPECT_EQ(r.exitCode, 0) << row.toStdString() << r.err.toStdString();
            EXPECT_EQ(r.out.trimmed(), "error " + QByteArray::number(ErrTooLarge)) << row.toStdString();
#endif
            CdDatabaseServer server;
            server.host = "127.0.0.1";
            server.port = database.port;
            server.http = http;
            // A failed lookup must leave its output as it was, so no part of the endless reply
            // reaches the caller.
            QString record = "untouched";
            EXPECT_FALSE(LookUpCdDisc(disc, server, &record)) << row.toStdString();
            EXPECT_EQ(LastError(), ErrTooLarge) << row.toStdString();
            EXPECT_EQ(record, "untouched");
        }
    }
}

}  // namespace
