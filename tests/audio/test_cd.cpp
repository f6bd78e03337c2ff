// Audio CDs: a CUE/BIN image made by the test stands in for a disc in a drive.
#include "audiotesthelpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <cstring>
#include <thread>

using namespace lvaudio;

namespace {

class Cd : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = lvtest::MakeTempDir("cd");
        // Two audio tracks, 1 s and 2 s, as raw little-endian 16-bit stereo.
        const QString first = dir + "/one.raw", second = dir + "/two.raw";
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
        bin.write(trackOne);
        bin.write(trackTwo);
        bin.close();
        cue = dir + "/disc.cue";
        QFile cueFile(cue);
        ASSERT_TRUE(cueFile.open(QIODevice::WriteOnly));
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
    std::vector<float> samples(std::size_t(raw.size() / 2));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(raw.constData()) + 2 * i;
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
    EXPECT_EQ(OpenCdTrack(cue, 3), 0u);
    EXPECT_EQ(LastError(), ErrIllegalParam);
}

// A CD database on 127.0.0.1 that knows one disc.  It speaks CDDBP (one
// connection) or HTTP (one request per connection, answering a query with a
// list of inexact matches) and records the commands it was sent.
class FakeCdDatabase {
public:
    FakeCdDatabase(bool knowsTheDisc, bool http = false) : knows_(knowsTheDisc), http_(http)
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (int fd; (fd = accept(listener_, nullptr, nullptr)) >= 0;) {
                timeval timeout{5, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
                http_ ? serveHttp(fd) : serveCddbp(fd);
                close(fd);
            }
        });
    }
    ~FakeCdDatabase()
    {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    int port = 0;
    QStringList commands() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }

private:
    static void send(int fd, const QByteArray& text) { ::send(fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL); }
    static bool readLine(int fd, QByteArray* pending, QByteArray* line)
    {
        char buffer[512];
        int end;
        while ((end = pending->indexOf('\n')) < 0) {
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            pending->append(buffer, int(n));
        }
        *line = pending->left(end).trimmed();
        pending->remove(0, end + 1);
        return true;
    }
    QByteArray answer(const QByteArray& line)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_ << QString::fromUtf8(line);
        }
        if (line.startsWith("cddb hello")) return "200 Hello and welcome\r\n";
        if (line.startsWith("proto")) return "201 OK, protocol level now: 6\r\n";
        if (line.startsWith("cddb query")) {
            if (!knows_) return "202 No match found\r\n";
            return http_ ? "211 close matches found\r\nmisc 05000302 The Ear Trainers / Practice Disc\r\n"
                           "rock 05000303 Someone Else / Another Disc\r\n.\r\n"
                         : "200 misc 05000302 The Ear Trainers / Practice Disc\r\n";
        }
        if (line == "cddb read misc 05000302")
            return "210 misc 05000302 CD database entry follows\r\n# xmcd\r\nDISCID=05000302\r\n"
                   "DTITLE=The Ear Trainers / Practice Disc\r\nDYEAR=2024\r\nDGENRE=Étude\r\n"
                   "TTITLE0=First Song\r\nTTITLE1=Second Söng\r\nEXTD=\r\nEXTT0=\r\nEXTT1=\r\n"
                   "PLAYORDER=\r\n.\r\n";
        if (line.startsWith("quit")) return "230 Goodbye\r\n";
        return "500 Unrecognized command\r\n";
    }
    void serveCddbp(int fd)
    {
        send(fd, "201 localhost CDDBP server v1.5 ready\r\n");
        QByteArray pending, line;
        while (readLine(fd, &pending, &line)) {
            send(fd, answer(line));
            if (line.startsWith("quit")) return;
        }
    }
    void serveHttp(int fd)
    {
        QByteArray pending, request, header;
        if (!readLine(fd, &pending, &request)) return;
        while (readLine(fd, &pending, &header) && !header.isEmpty()) {
        }
        // "GET /~cddb/cddb.cgi?cmd=cddb+query+...&hello=...&proto=6 HTTP/1.0"
        const QByteArray target = request.split(' ').value(1);
        const QUrlQuery query(QUrl::fromEncoded(target));
        const QByteArray command = query.queryItemValue("cmd", QUrl::FullyDecoded).replace('+', ' ').toUtf8();
        send(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + answer(command));
    }
    mutable std::mutex mutex_;
    QStringList commands_;
    bool knows_;
    bool http_;
    int listener_ = -1;
    std::thread thread_;
};

TEST_F(Cd, OnlineDatabaseGivesTheFirstMatchAsText)
{
    CdDiscInfo disc;
    ASSERT_TRUE(ReadCdDisc(cue, &disc));
    CdDatabaseServer server;
    server.host = "127.0.0.1";
    {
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
        EXPECT_EQ(database.commands().value(1), "cddb read misc 05000302");
        server.http = false;
    }
    server.port = 1;  // nothing listens there
    QString record;
    EXPECT_FALSE(LookUpCdDisc(disc, server, &record));
    EXPECT_EQ(LastError(), ErrNetwork);
}

}  // namespace
