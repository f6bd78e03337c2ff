// The program's own playlist file (".lpl"): an XML document with one "media"
// element per entry inside "body" inside "lpl". Plain functions without a
// window; the playlist handler and the tests call them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How reading a playlist file went. An XML error keeps what was read before it.
struct PlaylistReadStatus {
    bool opened = false;
    QString error;  // empty when the whole file was read
};

// The document for these entries, byte for byte (UTF-8, four-blank indent,
// no line feed after the root's end tag).
QByteArray LVPlaylistBytes(const QStringList& paths);

// Writes the document atomically (a temporary file renamed into place); false
// with the reason in error when the file could not be written.
bool WriteLVPlaylistBytes(const QStringList& paths, const QString& filePath, QString* error = nullptr);

// The "src" values of the file's "media" elements, in document order.
QStringList ReadLVPlaylist(const QString& filePath, PlaylistReadStatus* status = nullptr);

// The "src" values of the "media" elements of a playlist document, in order:
// below the root element "head" is passed over, and media count inside the
// chain of containers, each opened below the one before. Every container but
// the last closes with its end tag; the last one too when lastCloses is set.
struct MediaDocumentShape {
    const char* root;
    QStringList containers;
    bool lastCloses;
};
QStringList ReadMediaSources(const QString& path, const MediaDocumentShape& shape, PlaylistReadStatus* status);

class QXmlStreamReader;
// "line <n>: <the reader's error>".
QString XmlErrorText(const QXmlStreamReader& xml);

// False for a path that an XML file cannot hold (control characters other
// than tab, line feed and carriage return, U+FFFE, U+FFFF, a lone surrogate).
bool IsStorablePlaylistEntry(const QString& path);
