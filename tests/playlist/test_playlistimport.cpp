// The readers of foreign playlists: an iTunes library, Windows Media
// playlists and plain path lists, with the odd inputs such files bring.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTextCodec>

#include <sys/stat.h>

#include "playlisthandler.h"
#include "playlistimport.h"
#include "playlisttestfiles.h"
#include "testsupport.h"

using pltest::Write;

namespace {

// A null location leaves the Location key out entirely, while an empty but non-null one would
// still write it. Each track gets the same Name and Size.
QByteArray Track(const QByteArray& id, const QByteArray& location)
{
    QByteArray t = "<key>" + id + "</key><dict><key>Track ID</key><integer>" + id +
                   "</integer><key>Name</key><string>n</string>";
    if (!location.isNull()) t += "<key>Location</key><string>" + location + "</string>";
    return t + "<key>Size</key><integer>5</integer></dict>";
}

// A null name leaves out the Name key. Every playlist gets the same Playlist ID, so the tests
// cannot tell lists apart by id.
QByteArray Playlist(const QByteArray& name, const QList<QByteArray>& ids)
{
    QByteArray p = "<dict>";
    if (!name.isNull()) p += "<key>Name</key><string>" + name + "</string>";
    p += "<key>Playlist ID</key><integer>7</integer><key>Playlist Items</key><array>";
    for (const QByteArray& id : ids) p += "<dict><key>Track ID</key><integer>" + id + "</integer></dict>";
    return p + "</array></dict>";
}

QByteArray Library(const QByteArray& tracks, const QByteArray& playlists)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict><key>Major Version</key><integer>1</integer>"
           "<key>Tracks</key><dict>" + tracks + "</dict><key>Playlists</key><array>" + playlists +
           "</array></dict></plist>";
}

// A URL without a local file maps to an empty string, which lets the tests expect empty entries
// where a track had no usable location.
QStringList LocalPaths(const QList<QUrl>& urls)
{
    QStringList out;
    for (const QUrl& url : urls) out << url.toLocalFile();
    return out;
}

}  // namespace

TEST(ITunesImport, LocationsBecomeLocalFileUrls)
{
    const struct {
        const char* location;
        QString path;
    } rows[] = {
        {"file://localhost/D:/Audio/a%20b.mp3", "/D:/Audio/a b.mp3"},
        {"file:///D:/Audio/c.mp3", "/D:/Audio/c.mp3"},
        {"file:///Users/u/Music/%C3%A9t%C3%A9.m4a", QString::fromUtf8("/Users/u/Music/\xc3\xa9t\xc3\xa9.m4a")},
        {"file://localhost/home/u/100%25%23x.mp3", "/home/u/100%#x.mp3"},
        {"", ""},
    };
    for (const auto& r : rows) EXPECT_EQ(ITunesLocationToLocalPath(r.location).toLocalFile(), r.path) << r.location;
}

TEST(ITunesImport, UserPlaylistsInOrderSpecialOnesSkipped)
{
    const QByteArray tracks = Track("100", "file://localhost/music/a%20b.mp3") + Track("101", QByteArray()) +
                              Track("102", "file:///music/c.mp3");
    // "Library" and "Music" are skipped by exact, case-sensitive name, so the lowercase "music" is
    // kept. The playlist without a name is skipped too. The three kept lists stay in document
    // order.
    const QByteArray playlists = Playlist("Library", {"100", "101", "102"}) + Playlist("Music", {"100"}) +
                                 Playlist("Road Trip", {"100", "101", "999", "102"}) +
                                 Playlist(QByteArray(), {"100"}) + Playlist("Second", {"102"}) +
                                 Playlist("music", {"100"});
    QByteArray bytes = Library(tracks, playlists);
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QString error;
    const QList<ITunesPlaylist> lists = ParseITunesPlist(&buffer, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(lists.size(), 3);
    EXPECT_EQ(lists[0].name, "Road Trip");
    // The track without a location and the unknown id give empty entries.
    EXPECT_EQ(LocalPaths(lists[0].items), (QStringList{"/music/a b.mp3", "", "", "/music/c.mp3"}));
    EXPECT_EQ(lists[1].name, "Second");
    EXPECT_EQ(lists[2].name, "music") << "special names compare with case";

    const QString dir = lvtest::MakeTempDir("itunes");
    const QString file = Write(dir + "/Library.xml", bytes);
    PlaylistReadStatus status;
    // The file reader joins the items of every kept playlist in order: 4 from Road Trip, 1 from
    // Second and 1 from music make 6.
    EXPECT_EQ(LocalPaths(ReadITunesLibraryPlaylists(file, &status)),
              (QStringList{"/music/a b.mp3", "", "", "/music/c.mp3", "/music/c.mp3", "/music/a b.mp3"}));
    EXPECT_TRUE(status.opened);

    // Only the special playlists: nothing.
    QByteArray special = Library(tracks, Playlist("Library", {"100"}) + Playlist("Music", {"102"}));
    QBuffer specialBuffer(&special);
    specialBuffer.open(QIODevice::ReadOnly);
    // A library whose only playlists are the special ones gives an empty list.
    EXPECT_TRUE(ParseITunesPlist(&specialBuffer).isEmpty());
}

TEST(ITunesImport, FaultsKeepWhatWasCollected)
{
    const QByteArray tracks = Track("1", "file:///m/one.mp3") + Track("2", "file:///m/two.mp3");
    const QByteArray good = Playlist("First", {"1"});
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList paths;
    } rows[] = {
        {"cut short", Library(tracks, good + Playlist("Cut", {"2"})).chopped(40), {"/m/one.mp3"}},
        {"element inside a value", Library(tracks, good).replace("<integer>1</integer></dict></array>",
                                                                 "<integer>1<b/></integer></dict></array>"),
         {}},
        {"not a library", "<html><body>hello</body></html>", {}},
        {"empty", "", {}},
        {"binary", QByteArray(300, '\xff'), {}},
    };
    const QString dir = lvtest::MakeTempDir("itunesbad");
    for (const auto& r : rows) {
        PlaylistReadStatus status;
        EXPECT_EQ(LocalPaths(ReadITunesLibraryPlaylists(Write(dir + "/lib.xml", r.bytes), &status)), r.paths)
            << r.name;
    }
    PlaylistReadStatus missing;
    EXPECT_TRUE(ReadITunesLibraryPlaylists(dir + "/none.xml", &missing).isEmpty());
    // Only a file that cannot be found leaves opened false.
    EXPECT_FALSE(missing.opened);
}

TEST(WplImport, SourcesOfTheSequence)
{
    const QString dir = lvtest::MakeTempDir("wpl");
    const QByteArray head = "<?wpl version=\"1.0\"?>\n<smil><head><title>T</title>"
                            "<media src=\"head.mp3\"/></head><body>";
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList sources;
        bool error;
    } rows[] = {
        {"in seq", head + "<seq><media src=\"..\\Music\\a.mp3\" tid=\"{1}\"/><media src=\"b &amp; c.wma\"/></seq>"
                          "</body></smil>",
         {"..\\Music\\a.mp3", "b & c.wma"}, false},
        {"directly under body", head + "<media src=\"x.mp3\"/></body></smil>", {}, false},
        {"after the sequence", head + "<seq><media src=\"a.mp3\"/></seq><media src=\"after.mp3\"/></body></smil>",
         {"a.mp3", "after.mp3"}, false},
        {"broken", head + "<seq><media src=\"a.mp3\"/><media src=\"b.mp3\"", {"a.mp3"}, true},
        {"no smil", "<body><seq><media src=\"a.mp3\"/></seq></body>", {}, false},
    };
    for (const auto& r : rows) {
        PlaylistReadStatus status;
        EXPECT_EQ(ReadWplPlaylistFile(Write(dir + "/list.wpl", r.bytes), &status), r.sources) << r.name;
        EXPECT_EQ(!status.error.isEmpty(), r.error) << r.name;
    }
}

TEST(PathListImport, LineEndsAndEncodings)
{
    const QString dir = lvtest::MakeTempDir("itl");
    const QString a = QString::fromUtf8("/m/\xc3\xa9t\xc3\xa9.mp3"), b = "/m/b.wav", c = QString::fromUtf8("/m/\xe6\x97\xa5.flac");
    // Prepends the byte order mark matching the chosen UTF-16 byte order.
    auto utf16 = [](const QString& text, bool little) {
        QTextCodec* codec = QTextCodec::codecForName(little ? "UTF-16LE" : "UTF-16BE");
        return QByteArray(little ? "\xff\xfe" : "\xfe\xff", 2) + codec->fromUnicode(text);
    };
    const QString lines = a + "\r\n" + b + "\r\n" + c;
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList paths;
    } rows[] = {
        {"CRLF", lines.toUtf8(), {a, b, c}},
        {"LF", (a + "\n" + b + "\n" + c + "\n").toUtf8(), {a, b, c}},
        {"CR", (a + "\r" + b + "\r" + c).toUtf8(), {a, b, c}},
        {"blank lines", ("\r\n\n" + a + "\n\n").toUtf8(), {a}},
        {"UTF-8 mark", "\xef\xbb\xbf" + lines.toUtf8(), {a, b, c}},
        {"UTF-16LE mark", utf16(lines, true), {a, b, c}},
        {"UTF-16BE mark", utf16(lines, false), {a, b, c}},
        {"Latin-1", QString(a + "\n" + b).toLatin1(), {a, b}},
        {"Latin-1 line among UTF-8", (c + "\n").toUtf8() + a.toLatin1() + "\n" + b.toUtf8(), {c, a, b}},
        {"line longer than a path", (a + "\n" + QString(kMaxPathLineLength + 1, 'x') + "\n" + b).toUtf8(), {a, b}},
        // 256 KB blocks: a CRLF and a UTF-8 character cut by a block's end.
        {"over block ends", QByteArray(262143 - a.toUtf8().size(), '\n') + a.toUtf8() + "\r\n" + b.toUtf8(), {a, b}},
        {"character over a block end", QByteArray(262143, '\n') + a.toUtf8().mid(3) + "\n" + b.toUtf8(),
         {a.mid(3), b}},
        {"UTF-16 over block ends", utf16(QString(200000, '\n') + c + "\n" + b, true), {c, b}},
    };
    for (const auto& r : rows) EXPECT_EQ(LorvanePlaylistHandler::readItlFile(Write(dir + "/list.itl", r.bytes)), r.paths) << r.name;

    // A file far beyond any path list is refused, not read.
    QFile huge(dir + "/huge.itl");
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte over kMaxPathListBytes is enough to refuse the file. It counts as opened, and the
    // status carries an error.
    ASSERT_TRUE(huge.resize(kMaxPathListBytes + 1));
    huge.close();
    PlaylistReadStatus status;
    EXPECT_TRUE(LorvanePlaylistHandler::readItlFile(huge.fileName(), &status).isEmpty());
    EXPECT_TRUE(status.opened);
    EXPECT_FALSE(status.error.isEmpty());

    // A FIFO is not waited on: it is not opened at all.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + "/pipe.itl").constData(), 0600), 0);
    PlaylistReadStatus pipe;
    EXPECT_TRUE(LorvanePlaylistHandler::readItlFile(dir + "/pipe.itl", &pipe).isEmpty());
    EXPECT_FALSE(pipe.opened);
}

// A 64 MB list of tiny lines: only the first kMaxPathListEntries are taken,
// and the status says the rest were not read.
TEST(PathListImport, HugeListsAreCutAtTheEntryLimit)
{
    const QString dir = lvtest::MakeTempDir("itlhuge");
    QFile list(dir + "/huge.itl");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Each block is 2 × 2^20 bytes of "a" lines. The loop writes whole blocks only while the total
    // stays within kMaxPathListBytes, so the file never reaches the size that is refused outright.
    const QByteArray block = QByteArray("a\n").repeated(1 << 20);
    for (qint64 written = 0; written + block.size() <= kMaxPathListBytes; written += block.size()) list.write(block);
    list.close();
    PlaylistReadStatus status;
    const QStringList lines = LorvanePlaylistHandler::readItlFile(list.fileName(), &status);
    EXPECT_EQ(lines.size(), kMaxPathListEntries);
    EXPECT_EQ(lines.value(0), "a");
    // The read stops at kMaxPathListEntries entries, with this exact status text.
    EXPECT_EQ(status.error, QString("only the first %1 entries were read").arg(kMaxPathListEntries));

    // Progress comes block by block, and stopping it ends the read.
    QFile longLines(dir + "/long.itl");
    ASSERT_TRUE(longLines.open(QIODevice::WriteOnly));
    // 5000 lines of 1001 bytes make 5,005,000 bytes. The callback returns false on its first call,
    // so the read must stop part way, with fewer than 5000 lines and the cancel text.
    longLines.write((QByteArray(1000, 'p') + "\n").repeated(5000));
    longLines.close();
    qint64 seen = 0;
    PlaylistReadStatus stopped;
    const QStringList some = LorvanePlaylistHandler::readItlFile(longLines.fileName(), &stopped, [&](qint64 done, qint64 total) {
        // total is the file's full size, and done is the number of bytes read so far.
        EXPECT_EQ(total, longLines.size());
        seen = done;
        return false;
    });
    EXPECT_GT(seen, 0);
    EXPECT_LT(seen, longLines.size());
    EXPECT_LT(some.size(), 5000);
    EXPECT_EQ(stopped.error, QString("the reading was cancelled"));
}

// Lists as large as are taken, read in a child under a 256 MB address-space
// limit: the read streams, whatever the lines are like.
TEST(PathListImport, HugeListsFitInLittleMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's shadow memory alone exceeds the 256 MB limit, so the child could not start.
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#else
    const QString dir = lvtest::MakeTempDir("itlmem");
    const QByteArray nearPath = QByteArray(kMaxPathLineLength - 1, 'q') + "\n";
    const struct {
        const char* name;
        QByteArray block;  // repeated to 64 MB
        const char* out;
    } rows[] = {
        {"tiny lines", QByteArray("a\n").repeated(1 << 19), "10000 only the first 10000 entries were read"},
        {"no line end", QByteArray(1 << 20, 'z'), "0 "},
        {"lines too long", QByteArray(kMaxPathLineLength + 7, 'l') + "\n", "0 "},
        {"long lines", nearPath, "10000 only the first 10000 entries were read"},
    };
    const QString child = lvtest::BinaryDir() + "/playlist/tests/lv_pathlistchild";
    for (const auto& r : rows) {
        QFile list(dir + "/list.itl");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (qint64 written = 0; written + r.block.size() <= kMaxPathListBytes; written += r.block.size())
            list.write(r.block);
        list.close();
        const lvtest::ProcessResult result =
            lvtest::Run("prlimit", {"--as=" + QString::number(256LL * 1024 * 1024), child, list.fileName()}, 60000);
        EXPECT_FALSE(result.crashed) << r.name << result.err.toStdString();
        EXPECT_EQ(result.exitCode, 0) << r.name << result.err.toStdString();
        // The child prints "<entries> <status>". Comparing trimmed output lets "0 " with an empty
        // status match.
        EXPECT_EQ(result.out.trimmed(), QByteArray(r.out).trimmed()) << r.name;
    }
#endif
}
