// The playlist handler over a recording host: what it adds, removes, saves
// and autosaves, and what it tells the panel.
#include <gtest/gtest.h>

#include <QDir>
#include <QUrl>

#include <sys/stat.h>

#include "configuration.h"
#include "json.h"
#include "playlistdrop.h"
#include "playlistfile.h"
#include "playlisthandler.h"
#include "playlisthost.h"
#include "playlisttestfiles.h"
#include "testsupport.h"

using pltest::Write;

namespace {

// Stands in for the window. It records each panel update as "element name value" and each song
// asked to open, and every open reports success.
struct RecordingHost : CPlaylistHost {
    QStringList panel;   // "element name value"
    QStringList opened;
    QWidget* playlistWindow() override { return nullptr; }
    void playlistToPanel(const QString& element, const QString& name, const QVariant& value) override
    {
        panel << element + " " + name + " " + value.toString();
    }
    bool playlistOpenSong(const QString& path) override
    {
        opened << path;
        return true;
    }
};

class PlaylistHandlerTest : public ::testing::Test {
protected:
    // The autosave is removed before the handler is built, so each test starts with no temp
    // playlist and can check whether one appears.
    void SetUp() override
    {
        ASSERT_TRUE(InitConfiguration());
        dir = lvtest::MakeTempDir("handler");
        QFile::remove(LorvanePlaylistHandler::tempPlaylistPath());
        handler = std::make_unique<LorvanePlaylistHandler>(nullptr, &host);
    }
    // Writes a four-byte file; the tests need only that it exists as a regular file under that
    // name.
    QString song(const QString& name) { return Write(dir + "/" + name, "RIFF"); }
    // Reads the autosave with the playlist file reader, so a test can compare what was autosaved
    // with the handler's entries.
    QStringList tempEntries() { return ReadLVPlaylist(LorvanePlaylistHandler::tempPlaylistPath()); }

    QString dir;
    RecordingHost host;
    std::unique_ptr<LorvanePlaylistHandler> handler;
};

}  // namespace

TEST_F(PlaylistHandlerTest, AddsExistingMediaFilesOnce)
{
    const QString a = song("a.mp3"), b = song("B.WAV");
    QDir().mkpath(dir + "/folder.mp3");
    Write(dir + "/notes.txt", "x");
    const QString bell = song("bell\x07.mp3");  // a name no XML file can hold
    // Each candidate fails for its own reason: absent, a folder named like a song, a text file, or
    // a name holding 0x07, which IsStorablePlaylistEntry refuses. With nothing added, the list
    // stays saved and no autosave file is created.
    handler->addFiles({dir + "/missing.mp3", dir + "/folder.mp3", dir + "/notes.txt", bell}, false);
    EXPECT_TRUE(handler->entries().isEmpty());
    EXPECT_TRUE(handler->isSaved()) << "nothing added, nothing changed";
    EXPECT_FALSE(QFile::exists(LorvanePlaylistHandler::tempPlaylistPath()));

    // Duplicates are dropped by exact string. The second a is dropped, but dir + "//a.mp3" is kept
    // as a third entry even though it names the same file.
    handler->addFiles({a, b, a, dir + "//a.mp3"}, false);
    EXPECT_EQ(handler->entries(), (QStringList{a, b, dir + "//a.mp3"})) << "other spellings are other entries";
    EXPECT_FALSE(handler->isSaved());
    // Every change is autosaved at once, so the temp file already holds all three entries.
    EXPECT_EQ(tempEntries(), handler->entries());

    handler->updatePlaylistPanel(true);
    ASSERT_EQ(host.panel.size(), 2);
    // The panel gets file names only, not folders. With no playlist file and unsaved changes, the
    // list name is "*". Passing true also sends the show-panel message.
    EXPECT_EQ(host.panel[0], "playlist addList {\"name\":\"*\",\"songs\":[\"a.mp3\",\"B.WAV\",\"a.mp3\"]}");
    EXPECT_EQ(host.panel[1], "params playlist_showPanel true");
}

TEST_F(PlaylistHandlerTest, RemovesByPositionAndOpensEntries)
{
    QStringList five;
    for (int i = 0; i < 5; ++i) five << song(QString("s%1.ogg").arg(i));
    handler->addFiles(five, false);
    // Saving to a named file marks the list saved; the later removals are checked against that
    // flag.
    ASSERT_TRUE(handler->writeLVPlaylistFile(handler->entries(), dir + "/five.lpl", false));
    EXPECT_TRUE(handler->isSaved());
    handler->removeEntries({});
    // None of these names a position among indices 0 to 4: an empty string, a non-number, a
    // negative and one past the end. So the list and the saved flag stay as they are.
    handler->removeEntries({"", "x", "-1", "5"});
    EXPECT_TRUE(handler->isSaved()) << "positions that name nothing change nothing";
    // Positions refer to the list before removal, and the repeated "3" counts once. Removing 1 and
    // 3 from s0 to s4 leaves s0, s2 and s4. The panel name becomes the file's base name plus " *".
    handler->removeEntries({"1", "3", "3"});
    EXPECT_EQ(handler->entries(), (QStringList{five[0], five[2], five[4]}));
    EXPECT_FALSE(handler->isSaved());
    EXPECT_EQ(host.panel.last(), "playlist addList {\"name\":\"five *\",\"songs\":[\"s0.ogg\",\"s2.ogg\",\"s4.ogg\"]}");

    // After removal three entries remain. Index 3 is past the end and -1 before the start, so only
    // index 1, s2.ogg, is opened.
    handler->selectEntry(1);
    handler->selectEntry(3);
    handler->selectEntry(-1);
    EXPECT_EQ(host.opened, QStringList{five[2]});
}

TEST_F(PlaylistHandlerTest, PlaylistFilesEntriesAsWrittenOrBesideTheList)
{
    const QString a = song("a.mp3");
    const QString beside = song("sub/b.wav");
    // Creates a folder literally named "D:" inside sub, so a path that loses its leading slash can
    // still be resolved beside the list.
    song(QString::fromUtf8("sub/D:/c.flac"));
    const QString drive = QString::fromUtf8(dir.toUtf8() + "/sub/D:/c.flac");
    const QString windows = song("sub/win/w.wma");
    const QString lpl = Write(dir + "/sub/list.lpl",
                              LVPlaylistBytes({a, "b.wav", "", ".", "missing.mp3", "../sub/b.wav", a}));
    handler->addFiles({lpl}, false);
    EXPECT_EQ(handler->entries(), (QStringList{a, beside})) << "an empty entry never adds the folder";

    // Plain lists and iTunes entries lose the slash only before a drive letter.
    const QString itl = Write(dir + "/sub/list.itl", QString("/D:/c.flac\r\n" + a + "\nwin\\w.wma\n").toUtf8());
    handler->addFiles({itl}, false);
    EXPECT_EQ(handler->entries(), (QStringList{a, beside, drive, windows}));
    // Adding from a playlist file only appends its entries; playlistFileName stays empty.
    EXPECT_EQ(handler->playlistFileName(), QString()) << "an added playlist file does not become the current one";
}

TEST_F(PlaylistHandlerTest, UnreadablePlaylistFilesAreNamedAndEarlierEntriesKept)
{
    const QString a = song("a.mp3"), b = song("b.mp3");
    // The file is cut inside the second src, so a is read and b is not. The .wpl file is not XML,
    // and absent.xml does not exist.
    const QString broken =
        Write(dir + "/broken.lpl", "<lpl><body><media src=\"" + a.toUtf8() + "\"/><media src=\"" + b.toUtf8());
    const QString wpl = Write(dir + "/x.wpl", "\x01\x02 not xml");
    lvtest::MessageRecorder messages;
    handler->addFiles({broken, wpl, dir + "/absent.xml"}, false);
    EXPECT_EQ(handler->entries(), QStringList{a});
    // Both unreadable lists go into one message, while the missing file is skipped without a
    // mention.
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_TRUE(messages.requests()[0].text.contains(broken)) << messages.requests()[0].text.toStdString();
    EXPECT_TRUE(messages.requests()[0].text.contains(wpl));
    EXPECT_FALSE(messages.requests()[0].text.contains("absent.xml")) << "a file that is not there is skipped";
    messages.clear();
    // The second argument true makes the addition quiet: the same broken file raises no message.
    handler->addFiles({broken}, true);
    EXPECT_TRUE(messages.requests().empty()) << "quiet additions show nothing";

    // Named pipes of every playlist kind are named as such, and never waited on.
    QStringList pipes;
    // One named pipe for each playlist extension the handler reads.
    for (const char* name : {"pipe.lpl", "pipe.wpl", "pipe.xml", "pipe.itl", "pipe.m3u"}) {
        pipes << dir + "/" + name;
        ASSERT_EQ(mkfifo(QFile::encodeName(pipes.last()).constData(), 0600), 0);
    }
    messages.clear();
    lvtest::PipeWatchdog watchdog(pipes, 120);
    // b follows the pipes, so taking it proves the loop went on past every pipe; a is already
    // present and not added again.
    handler->addFiles(pipes + QStringList{b}, false);
    EXPECT_FALSE(watchdog.stop()) << "a pipe was waited on";
    EXPECT_EQ(handler->entries(), (QStringList{a, b}));
    ASSERT_EQ(messages.requests().size(), 1u);
    const QString told = messages.requests()[0].text;
    for (const QString& pipe : pipes)
        EXPECT_TRUE(told.contains(pipe + " (it is a named pipe (FIFO), not a regular file)")) << told.toStdString();
}

// Every kind of list that names a file that is not there between two that
// are: the two are added, and the one message names the missing entry and
// its list. A name that no playlist file can hold is named the same way,
// from a list and from the add dialog alike, with the character it cannot
// hold spelled out.
TEST_F(PlaylistHandlerTest, EntriesNotTakenAreNamedInOneMessage)
{
    const QString a = song("a.mp3"), b = song("sub/b.mp3");
    const QString gone = dir + "/gone.mp3";
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8(), ugone = gone.toUtf8();
    // Builds one iTunes track entry whose Location is the encoded file URL of the path.
    auto track = [](const QByteArray& id, const QString& path) {
        return "<key>" + id + "</key><dict><key>Track ID</key><integer>" + id +
               "</integer><key>Location</key><string>" + QUrl::fromLocalFile(path).toEncoded() + "</string></dict>";
    };
    // One user playlist lists tracks 1, 2 and 3 in order, and track 2 points at the file that does
    // not exist.
    const QByteArray library =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Tracks</key><dict>" +
        track("1", a) + track("2", gone) + track("3", b) +
        "</dict><key>Playlists</key><array><dict><key>Name</key><string>Practice</string>"
        "<key>Playlist Items</key><array><dict><key>Track ID</key><integer>1</integer></dict>"
        "<dict><key>Track ID</key><integer>2</integer></dict><dict><key>Track ID</key><integer>3</integer></dict>"
        "</array></dict></array></dict></plist>";
    // Each format names the missing entry as it was written in the list. The m3u, itl and library
    // rows spell it as an absolute path, and the m3u8, wpl and lpl rows as the relative
    // "gone.mp3". missingAs is that spelling, not a resolved path.
    const struct {
        const char* name;
        QByteArray bytes;
        QString missingAs;  // how the message names the missing entry
    } rows[] = {
        {"list.m3u", "#EXTM3U\n#EXTINF:1,A\n" + ua + "\n" + ugone + "\nsub/b.mp3\n", gone},
        {"list.m3u8", "file://" + QUrl::toPercentEncoding(a, "/") + "\r\ngone.mp3\r\n" + ub + "\r\n", "gone.mp3"},
        {"list.wpl", "<smil><body><seq><media src=\"a.mp3\"/><media src=\"gone.mp3\"/><media src=\"" + ub +
                         "\"/></seq></body></smil>", "gone.mp3"},
        {"list.itl", ua + "\r\n" + ugone + "\r\n" + ub, gone},
        {"Library.xml", library, gone},
        {"list.lpl", LVPlaylistBytes({a, "gone.mp3", "sub"}) , "gone.mp3"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh handler for each row, so entries from an earlier row do not turn this row's
        // additions into duplicates.
        handler = std::make_unique<LorvanePlaylistHandler>(nullptr, &host);
        const QString list = Write(dir + "/" + row.name, row.bytes);
        lvtest::MessageRecorder messages;
        handler->addFiles({list}, false);
        const bool lpl = QString(row.name).endsWith(".lpl");
        // In the .lpl row the third entry, "sub", is a folder, so only a is taken; every other
        // format takes a and b.
        EXPECT_EQ(handler->entries(), lpl ? QStringList{a} : (QStringList{a, b}));
        ASSERT_EQ(messages.requests().size(), 1u);
        const QString text = messages.requests()[0].text;
        // Each entry not taken is followed by the list's name and the reason in this form.
        EXPECT_TRUE(text.contains(row.missingAs + " (in \"" + row.name + "\": not found)")) << text.toStdString();
        if (lpl) EXPECT_TRUE(text.contains("sub (in \"list.lpl\": a folder, not a file)")) << text.toStdString();
        EXPECT_FALSE(text.contains(a + " (")) << "what was taken is not named";
    }

    // U+FFFF (and U+FFFE) in a name: refused from a list and from the dialog, and named.
    const QString odd = song(QString("odd") + QChar(0xFFFF) + ".mp3");
    const QString odder = song(QString("odder") + QChar(0xFFFE) + ".mp3");
    // The test requires the file system to accept these names, so the refusal below must come from
    // the handler and not from a missing file.
    ASSERT_TRUE(QFileInfo(odd).isFile() && QFileInfo(odder).isFile()) << "the file system takes these names";
    handler = std::make_unique<LorvanePlaylistHandler>(nullptr, &host);
    const QString m3u = Write(dir + "/odd.m3u", ua + "\n" + odd.toUtf8() + "\n" + ub + "\n");
    lvtest::MessageRecorder messages;
    // odd comes from inside an m3u and odder is added directly, covering both routes by which a
    // name can arrive.
    handler->addFiles({m3u, odder}, false);
    EXPECT_EQ(handler->entries(), (QStringList{a, b}));
    ASSERT_EQ(messages.requests().size(), 1u);
    const QString text = messages.requests()[0].text;
    EXPECT_TRUE(text.contains(dir + "/odd<U+FFFF>.mp3 (a playlist file cannot hold this name)")) << text.toStdString();
    EXPECT_TRUE(text.contains(dir + "/odder<U+FFFE>.mp3 (a playlist file cannot hold this name)"));
    // The character is spelled as <U+FFFF> or <U+FFFE> in the message, and the raw character never
    // appears in it.
    EXPECT_FALSE(text.contains(QChar(0xFFFF)) || text.contains(QChar(0xFFFE)));

    // A list of hundreds of missing files: the first twenty named, and the count of the rest.
    QByteArray many;
    // 300 missing files in one m3u.
    for (int i = 0; i < 300; ++i) many += dir.toUtf8() + QString("/none%1.mp3\n").arg(i).toUtf8();
    messages.clear();
    handler->addFiles({Write(dir + "/many.m3u", many)}, false);
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_TRUE(messages.requests()[0].text.contains("none19.mp3"));
    EXPECT_FALSE(messages.requests()[0].text.contains("none20.mp3"));
    // Only the first twenty, none0 to none19, are named, and the remaining 300 − 20 = 280 are
    // summed up in this closing line.
    EXPECT_TRUE(messages.requests()[0].text.endsWith("... and 280 more")) << messages.requests()[0].text.toStdString();
}

TEST_F(PlaylistHandlerTest, SavingIsCheckedAndAutosaveComesBack)
{
    const QString a = song("a.mp3"), b = song("b.mp3");
    handler->addFiles({a}, false);
    const QString named = dir + "/Set.one.lpl";
    ASSERT_TRUE(handler->writeLVPlaylistFile(handler->entries(), named, false));
    // Only the last extension is stripped for the panel name: "Set.one.lpl" shows as "Set.one".
    EXPECT_EQ(handler->panelName(), "Set.one");
    EXPECT_FALSE(QFile::exists(LorvanePlaylistHandler::tempPlaylistPath())) << "a named save deletes the autosave";
    handler->addFiles({b}, false);
    EXPECT_EQ(handler->panelName(), "Set.one *");
    // The add after a named save writes the autosave again with the whole list, byte for byte what
    // LVPlaylistBytes makes for a and b.
    const QByteArray autosave = lvtest::ReadFileBytes(LorvanePlaylistHandler::tempPlaylistPath());
    EXPECT_EQ(autosave, LVPlaylistBytes({a, b}));

    // A save that fails: a message, and the file name, the saved flag and the autosave stay.
    lvtest::MessageRecorder messages;
    // A failed save must leave every piece of state alone: the one message, the earlier file name,
    // the unsaved flag, the autosave bytes and the named file's contents.
    EXPECT_FALSE(handler->writeLVPlaylistFile(handler->entries(), dir + "/no/such/folder/x.lpl", false));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_TRUE(messages.requests()[0].text.startsWith("Couldn't save the playlist file."));
    EXPECT_EQ(handler->playlistFileName(), named);
    EXPECT_FALSE(handler->isSaved());
    EXPECT_EQ(lvtest::ReadFileBytes(LorvanePlaylistHandler::tempPlaylistPath()), autosave);
    EXPECT_EQ(ReadLVPlaylist(named), QStringList{a});

    // The next start: the autosave's entries, unsaved, without a file.
    RecordingHost next;
    // A second handler with its own host stands for the next start. loadTempPlaylist gives the
    // autosaved entries, unsaved and with no file name, and sends one addList named "*".
    LorvanePlaylistHandler restored(nullptr, &next);
    restored.loadTempPlaylist();
    EXPECT_EQ(restored.entries(), (QStringList{a, b}));
    EXPECT_FALSE(restored.isSaved());
    EXPECT_EQ(next.panel, QStringList{"playlist addList {\"name\":\"*\",\"songs\":[\"a.mp3\",\"b.mp3\"]}"});
    // An empty autosave counts as saved.
    restored.removeEntries({"0", "1"});
    LorvanePlaylistHandler empty(nullptr, &next);
    empty.loadTempPlaylist();
    EXPECT_TRUE(empty.entries().isEmpty());
    EXPECT_TRUE(empty.isSaved());
}

TEST(PlaylistDrop, UrlsInDropOrder)
{
    QStringList keys;
    QString object = "{", array = "[";
    QStringList expected;
    // Eleven items make key "10" come after "9". Keys compared as strings would give the order 0,
    // 1, 10, 2, so only numeric order matches expected.
    for (int i = 0; i < 11; ++i) {
        const QString url = QString("file:///m/%1 song.mp3").arg(i);
        object += QString("%1\"%2\":\"%3\"").arg(i ? "," : "").arg(i).arg(url);
        array += QString("%1\"%2\"").arg(i ? "," : "").arg(url);
        expected << QString("/m/%1 song.mp3").arg(i);
    }
    EXPECT_EQ(DroppedPlaylistPaths(object + "}"), expected);
    EXPECT_EQ(DroppedPlaylistPaths(array + "]"), expected);
    // File URLs are percent-decoded and plain paths kept. The https URL and the number 3 are
    // dropped.
    EXPECT_EQ(DroppedPlaylistPaths("[\"file:///m/%C3%A9.mp3\",\"https://x/y.mp3\",\"/plain/p.wav\",3]"),
              (QStringList{QString::fromUtf8("/m/\xc3\xa9.mp3"), "/plain/p.wav"}));
    // Empty text, non-JSON, a bare JSON string, truncated JSON and null each give no paths.
    for (const char* bad : {"", "nonsense", "\"file:///m/a.mp3\"", "{", "[[[", "null"})
        EXPECT_TRUE(DroppedPlaylistPaths(bad).isEmpty()) << bad;
}

TEST_F(PlaylistHandlerTest, ConfiguredPlaylistFolderIsUsedAsItIsAndMade)
{
    // The setting is saved and put back, so later tests see the value they started with.
    const QString previous = gsettings->value("Lorvane 5/PlaylistFilePath").toString();
    for (const QString& folder : {dir + "/My Lists", dir + "/deep/er/lists.d"}) {
        gsettings->setValue("Lorvane 5/PlaylistFilePath", folder);
        // The configured folder comes back unchanged and exists afterwards, even when several
        // folder levels had to be made.
        EXPECT_EQ(LorvanePlaylistHandler::defaultPlaylistFolder(), folder);
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
    gsettings->setValue("Lorvane 5/PlaylistFilePath", previous);
}
