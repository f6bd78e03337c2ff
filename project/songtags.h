// The descriptive tags of the current song (title, artist, album, comment,
// genre, year, track), read from the opened file and written into exports
// through TagLib.
#pragma once

#include <QString>

class CSongTags {
public:
    CSongTags() = default;
    ~CSongTags() = default;

    // Fills the record from the file's tag; a file TagLib cannot read leaves
    // the fields and sets noTags.
    void ReadTags(const QString& path);
    // Writes the non-empty title, comment, genre, artist and album into the
    // file and saves it; nothing while noTags is set. Failures are silent.
    void WriteTags(const QString& path);
    // Seven empty fields and noTags: the record of a song without tags.
    void Reset() { *this = CSongTags(); }

    QString title, artist, album, comment, genre;
    QString year, track;  // decimal text of the numbers read ("0" when none)
    bool noTags = true;
};
