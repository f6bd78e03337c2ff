// Song tags read from and written into real files with TagLib.
#include <gtest/gtest.h>

#include <QFile>

#include "mediafixtures.h"
#include "songtags.h"
#include "testsupport.h"

namespace {

// Tests reading and writing song tags on copies of media fixtures, checking non-ASCII text,
// defaults for missing numbers and the noTags guard. CopyOf gives each write test its own copy in
// a temporary folder, so the shared fixtures are never changed. Each test reads a fixture with
// ReadTags, may edit the record's fields, writes them into a copy with WriteTags, then reads the
// copy back into a second record to see what reached the file.
QString CopyOf(const QString& name)
{
    const QString path = lvtest::MakeTempDir("tags") + "/" + name;
    QFile::copy(projecttest::Media(name), path);
    // The owner-write bit is added to the copy so that WriteTags can change it even when the
    // fixture it came from is read-only.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return path;
}

TEST(SongTags, ReadsNonAsciiTagsAndZeroForMissingNumbers)
{
    CSongTags tags;
    // A freshly made record starts with noTags set, and only a successful read clears it.
    EXPECT_TRUE(tags.noTags);
    tags.ReadTags(projecttest::Media("song.mp3"));
    EXPECT_FALSE(tags.noTags);
    EXPECT_EQ(tags.title, QString("Grüße \"quoted\""));
    EXPECT_EQ(tags.artist, QString("Ådne"));
    EXPECT_EQ(tags.album, QString("Album"));
    EXPECT_EQ(tags.genre, QString("Folk"));
    // Year and track are missing from the file, and they read back as the text "0" rather than as
    // empty strings.
    EXPECT_EQ(tags.year, QString("0"));
    EXPECT_EQ(tags.track, QString("0"));
}

TEST(SongTags, UnreadableFileMeansNoTagsAndNoWrites)
{
    CSongTags tags;
    tags.title = "kept";
    // noTags is cleared by hand so the test can see a failed read set it again.
    tags.noTags = false;
    tags.ReadTags(projecttest::Media("notes.txt"));
    EXPECT_TRUE(tags.noTags);
    // A failed read leaves the existing fields as they were.
    EXPECT_EQ(tags.title, QString("kept"));

    const QString target = CopyOf("song.flac");
    QFile f(target);
    f.open(QIODevice::ReadOnly);
    // The bytes are taken before the write so that any change to the file at all would show.
    const QByteArray before = f.readAll();
    f.close();
    tags.WriteTags(target);  // noTags: the file stays as it is
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST(SongTags, WritesNonEmptyFieldsIntoAnExport)
{
    CSongTags tags;
    tags.ReadTags(projecttest::Media("song.mp3"));
    tags.title = "Neuer Titel ✓";
    tags.comment = "Notiz – zwei";
    tags.album.clear();  // an empty field leaves the file's value
    const QString target = CopyOf("song.mp3");
    tags.WriteTags(target);

    CSongTags back;
    back.ReadTags(target);
    EXPECT_EQ(back.title, QString("Neuer Titel ✓"));
    // The cleared album wrote nothing, so the copy still holds the fixture's "Album".
    EXPECT_EQ(back.album, QString("Album"));
    EXPECT_EQ(back.artist, QString("Ådne"));
    EXPECT_EQ(back.comment, QString("Notiz – zwei"));

    const QString flac = CopyOf("song.flac");
    tags.WriteTags(flac);
    back.ReadTags(flac);
    EXPECT_EQ(back.title, QString("Neuer Titel ✓"));
    EXPECT_EQ(back.genre, QString("Folk"));
    // Reusing back shows that ReadTags replaces album with the FLAC copy's empty value instead of
    // keeping "Album" from the earlier read.
    EXPECT_TRUE(back.album.isEmpty());
}

}  // namespace
