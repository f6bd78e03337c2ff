/*
 * Reads the song's tags into the record's text fields and writes them back through TagLib. Both
 * directions open the file the same way, by its encoded name. WriteTags does nothing for a record
 * whose last ReadTags found no tag, or for a record that was reset.
 */
#include "songtags.h"

#include <QFile>

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tstring.h>

namespace {
// toCString(true) gives UTF-8, which fromUtf8 reads back; ToTag builds the TagLib string from
// UTF-8 the same way, so text in any script goes both ways.
QString FromTag(const TagLib::String& text) { return QString::fromUtf8(text.toCString(true)); }
TagLib::String ToTag(const QString& text) { return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8); }
// TagLib takes the path as the system's 8-bit file name (UTF-8 here).
TagLib::FileRef OpenRef(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // true makes TagLib read the audio properties too, at Average accuracy, though the record uses
    // only the tag.
    return TagLib::FileRef(name.constData(), true, TagLib::AudioProperties::Average);
}
}  // namespace

void CSongTags::ReadTags(const QString& path)
{
    TagLib::FileRef file = OpenRef(path);
    // A null reference (a file TagLib cannot open) and a file without a tag both end here.
    TagLib::Tag* tag = file.isNull() ? nullptr : file.tag();
    if (!tag) {
        noTags = true;
        return;
    }
    noTags = false;
    title = FromTag(tag->title());
    comment = FromTag(tag->comment());
    album = FromTag(tag->album());
    artist = FromTag(tag->artist());
    genre = FromTag(tag->genre());
    year = QString::number(tag->year());
    track = QString::number(tag->track());
}

void CSongTags::WriteTags(const QString& path)
{
    if (noTags) return;
    TagLib::FileRef file = OpenRef(path);
    if (file.isNull()) return;
    if (TagLib::Tag* tag = file.tag()) {
        // An empty field keeps what the file already holds; year and track are never written.
        if (!title.isEmpty()) tag->setTitle(ToTag(title));
        if (!comment.isEmpty()) tag->setComment(ToTag(comment));
        if (!genre.isEmpty()) tag->setGenre(ToTag(genre));
        if (!artist.isEmpty()) tag->setArtist(ToTag(artist));
        if (!album.isEmpty()) tag->setAlbum(ToTag(album));
    }
    // Runs even when the file gives no tag object, and its result is not checked.
    file.save();
}
