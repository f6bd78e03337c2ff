// Readers of foreign playlists: an iTunes library (an Apple property list),
// a Windows Media playlist (SMIL) and a plain list of paths. They only read;
// which entries are kept is the playlist handler's business. The two XML
// readers are serialised by one process-wide lock. Nothing here shows a
// message or writes a log line.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "playlistfile.h"

class QIODevice;

// One playlist of an iTunes library while it is parsed.
struct ITunesPlaylist {
    QString name;
    QList<QUrl> items;  // file URLs in document order
};

// The library's own playlists, which are never imported (compared with case).
extern const QStringList ITunesSpecialPlaylistNames;

// The kept playlists of an open library; an XML error ends the parse and
// keeps what was collected (its text in *error).
QList<ITunesPlaylist> ParseITunesPlist(QIODevice* device, QString* error = nullptr);

// "file://localhost/D:/a%20b.mp3" and "file:///Users/u/a.mp3" to local-file URLs.
QUrl ITunesLocationToLocalPath(const QString& location);

// The items of all kept playlists of the library file, in order (duplicates stay).
QList<QUrl> ReadITunesLibraryPlaylists(const QString& path, PlaylistReadStatus* status = nullptr);

// The "src" values of the "media" elements of a Windows Media playlist's sequence.
QStringList ReadWplPlaylistFile(const QString& path, PlaylistReadStatus* status = nullptr);

// A plain path list larger than this is refused (LorvanePlaylistHandler::readItlFile,
// defined with the other readers in playlistimport.cpp).
constexpr qint64 kMaxPathListBytes = 64 * 1024 * 1024;
// At most this many entries are taken from a plain path list (each is
// looked up on disk); the rest are not read, and the status says so.
constexpr int kMaxPathListEntries = 10000;
// A line of a plain path list longer than this is no path (none is longer
// on Linux), and is skipped.
constexpr int kMaxPathLineLength = 4096;
