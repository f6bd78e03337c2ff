// The program's own playlist file: its exact bytes, round trips of odd names,
// and documents that are not what they should be.
#include <gtest/gtest.h>

#include "playlistfile.h"
#include "playlisttestfiles.h"
#include "testsupport.h"

using pltest::Write;

// Pins the writer's exact output. The file starts with a fixed XML declaration and uses four-space
// indentation, with no newline after the closing tag. Each path goes into a src attribute with &,
// double quote, < and > written as entities, so the reader gets the path back unchanged.
TEST(PlaylistFile, BytesOfTwoEntriesAndOfAnEmptyList)
{
    const QByteArray two = LVPlaylistBytes({"/music/one.mp3", "/music/T&wo \"<x>\".wav"});
    EXPECT_EQ(two.toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<lpl>\n"
              "    <head/>\n"
              "    <body>\n"
              "        <media src=\"/music/one.mp3\"/>\n"
              "        <media src=\"/music/T&amp;wo &quot;&lt;x&gt;&quot;.wav\"/>\n"
              "    </body>\n"
              "</lpl>");
    // An empty list still writes the head element, but body collapses to a self-closing element
    // instead of an open and close pair.
    EXPECT_EQ(LVPlaylistBytes({}).toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<lpl>\n"
              "    <head/>\n"
              "    <body/>\n"
              "</lpl>");
}

TEST(PlaylistFile, WrittenEntriesReadBack)
{
    const QString dir = lvtest::MakeTempDir("plfile");
    // Each entry must read back unchanged: non-ASCII text, a backslashed path with a space, a
    // relative path, an embedded newline and tab, and leading and trailing spaces.
    const QStringList entries{QString::fromUtf8("/m\xc3\xbcsic/\xe6\x97\xa5\xe6\x9c\xac.flac"), "C:\\Tunes\\a b.mp3",
                              "relative/x.wav", "/t/line\nbreak & tab\t.ogg", "/t/  spaced  .mp3"};
    // The same write-then-read round trip runs for the full list and for an empty one. Both must
    // come back equal, with opened set and no error text.
    for (const QStringList& list : {entries, QStringList()}) {
        const QString path = dir + "/list.lpl";
        QString why;
        ASSERT_TRUE(WriteLVPlaylistBytes(list, path, &why)) << why.toStdString();
        PlaylistReadStatus status;
        EXPECT_EQ(ReadLVPlaylist(path, &status), list);
        EXPECT_TRUE(status.opened);
        EXPECT_TRUE(status.error.isEmpty()) << status.error.toStdString();
    }
    // A folder that does not exist: refused, nothing left behind.
    QString why;
    // Writing into a folder that does not exist is expected to return false and fill the reason,
    // rather than create the folder.
    EXPECT_FALSE(WriteLVPlaylistBytes(entries, dir + "/missing/list.lpl", &why));
    EXPECT_FALSE(why.isEmpty());
    // A control character such as 0x07 is refused, while entries[3], which holds a newline and a
    // tab, is accepted.
    EXPECT_FALSE(IsStorablePlaylistEntry(QString("/t/bell\x07.mp3")));
    EXPECT_TRUE(IsStorablePlaylistEntry(entries[3]));
    // What XML cannot hold is never stored: the file would end at that entry
    // when read back, and every entry after it would be lost at the next start.
    for (const QChar c : {QChar(0xFFFE), QChar(0xFFFF), QChar(0xD800), QChar(0xDC00)})
        EXPECT_FALSE(IsStorablePlaylistEntry("/t/odd" + QString(c) + ".mp3")) << c.unicode();
    // A surrogate pair forming one valid character is accepted, unlike the lone high and low
    // surrogates refused above.
    EXPECT_TRUE(IsStorablePlaylistEntry(QString::fromUtf8("/t/\xf0\x9f\x8e\xb5 pair.mp3")));
    const QStringList kept{"/t/a.mp3", QString::fromUtf8("/t/\xf0\x9f\x8e\xb5 pair.mp3"), "/t/z.mp3"};
    // The valid pair sits between two other entries, so a reader that stopped at it would lose
    // "/t/z.mp3". The whole list must come back.
    ASSERT_TRUE(WriteLVPlaylistBytes(kept, dir + "/kept.lpl"));
    PlaylistReadStatus status;
    EXPECT_EQ(ReadLVPlaylist(dir + "/kept.lpl", &status), kept);
    EXPECT_TRUE(status.error.isEmpty()) << status.error.toStdString();
}

TEST(PlaylistFile, ReaderKeepsWhatItReadBeforeAFault)
{
    const QString dir = lvtest::MakeTempDir("plread");
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Entity a is 32 characters, and each of b through k names the one before it four times. So
    // &k; would expand to 32 × 4^10 = 33,554,432 characters, and the reader is expected to return
    // nothing and report an error.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lpl [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
    for (char c = 'b'; c <= 'k'; ++c)
        laughs += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&") + char(c - 1) + ";" +
                  QByteArray("&") + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";\">";
    laughs += "]>\n<lpl><body><media src=\"&k;\"/></body></lpl>";
    QByteArray deep = head;
    // 20000 nested, never closed <x> elements; the expected result is no entries and an error.
    for (int i = 0; i < 20000; ++i) deep += "<x>";
    // Each row gives the bytes written, the entries expected back and whether status.error must be
    // set. The rows show that media is taken only under body, that head is ignored, that element
    // and attribute names compare with case, and that what was read before a fault is kept. An
    // empty src gives an empty entry, while a media element with no src gives none.
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList entries;
        bool error;
    } rows[] = {
        {"well formed", head + "<lpl><head><media src=\"/h.mp3\"/></head><body><media src=\"/a.mp3\"/>"
                               "<media src=\"/b.mp3\" other=\"1\"/></body></lpl>",
         {"/a.mp3", "/b.mp3"}, false},
        {"broken after two", head + "<lpl><body><media src=\"/a.mp3\"/><media src=\"/b.mp3\"/><media src=",
         {"/a.mp3", "/b.mp3"}, true},
        {"mismatched tags", head + "<lpl><body><media src=\"/a.mp3\"/></lpl></body><media src=\"/c.mp3\"/>",
         {"/a.mp3"}, true},
        {"names have case", head + "<LPL><body><media src=\"/a.mp3\"/></body></LPL>"
                                   "<lpl><Body><Media src=\"/b.mp3\"/><media SRC=\"/c.mp3\"/></Body></lpl>",
         {}, true},
        {"media outside body", head + "<lpl><media src=\"/a.mp3\"/><body/><media src=\"/b.mp3\"/></lpl>", {}, false},
        {"empty src", head + "<lpl><body><media src=\"\"/><media/></body></lpl>", {""}, false},
        {"empty file", "", {}, true},
        {"not text", QByteArray("\x00\xff\xfe\x01garbage", 12), {}, true},
        {"entity bomb", laughs, {}, true},
        {"deep nesting", deep, {}, true},
    };
    for (const auto& r : rows) {
        const QString path = Write(dir + "/case.lpl", r.bytes);
        PlaylistReadStatus status;
        EXPECT_EQ(ReadLVPlaylist(path, &status), r.entries) << r.name;
        EXPECT_TRUE(status.opened) << r.name;
        // opened is expected true for every row, broken ones included; only the missing file below
        // leaves it false.
        EXPECT_EQ(!status.error.isEmpty(), r.error) << r.name << " " << status.error.toStdString();
    }
    PlaylistReadStatus missing;
    EXPECT_TRUE(ReadLVPlaylist(dir + "/none.lpl", &missing).isEmpty());
    EXPECT_FALSE(missing.opened);
}
