// The playlist: its entries, adding files of every kind (media files, the
// program's own playlist files, iTunes libraries, Windows Media playlists,
// plain path lists), removing entries, opening an entry as the song, saving
// and opening ".lpl" files, and the autosave "temp.lpl" in the Temp folder
// that brings an unsaved list back at the next start. GUI thread only.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class CPlaylistHost;
struct PlaylistReadStatus;

class LorvanePlaylistHandler : public QObject {
    Q_OBJECT
public:
    LorvanePlaylistHandler(QObject* parent, CPlaylistHost* host);

    // Empties the list and takes the autosave's entries (an unsaved list without a file).
    void loadTempPlaylist();
    // Adds each path by its type. Unless quiet, a change of the count makes
    // the list unsaved and rewrites the autosave, and what could not be
    // taken is named in one message: playlist files that could not be read
    // completely, their entries whose files are not there, and names that a
    // playlist file cannot hold.
    void addFiles(const QStringList& paths, bool quiet);
    void importITunesPlaylist(const QString& path);  // an iTunes library (".xml") or a plain list (".itl")
    void importWplPlaylist(const QString& path);
    // A plain path list (".m3u", ".m3u8"): lines beginning "#" are skipped,
    // "file:" addresses are taken as their local paths, other addresses
    // (streams) are left out.
    void importPathList(const QString& path);
    void openLVPlaylist(const QString& path);
    // Each text a position of the list; others name nothing.
    void removeEntries(const QStringList& indexes);
    void selectEntry(int index);
    // Asks to save an unsaved list, then for a playlist file; the chosen file or "".
    QString openPlaylist();
    // Asks to save an unsaved list, then makes the ".lpl" file the playlist
    // (a file named on the command line: a double-click in a file manager).
    bool openPlaylistFile(const QString& path);
    void savePlaylistAs();
    QString getSaveFileName(bool askAlways);
    // Writes the list; a named file becomes the playlist's file and the list
    // saved. False (and, for a named file, a message) when it could not be written.
    bool writeLVPlaylistFile(const QStringList& paths, const QString& filePath, bool temp);
    QStringList readLVPlaylistFile(const QString& filePath);
    // The non-empty lines of a plain path list, read a block at a time: a
    // list larger than kMaxPathListBytes is refused, at most
    // kMaxPathListEntries lines are taken, and lines longer than
    // kMaxPathLineLength are skipped. A byte-order mark names the encoding;
    // without one each line is UTF-8, or Latin-1 when it is not valid UTF-8.
    // Lines end at CRLF, LF or CR. progress (may be empty) gets the bytes
    // read and the file's size after each block, and returns false to stop
    // (the lines so far are returned, the status says it was cancelled).
    // Any thread. Which lines name files is decided as for every entry.
    static QStringList readItlFile(const QString& path, PlaylistReadStatus* status = nullptr,
                                   const std::function<bool(qint64, qint64)>& progress = {});
    void autosaveTempPlaylist();
    void removeTempPlaylist();
    void updatePlaylistPanel(bool showPanel);

    const QStringList& entries() const { return paths; }
    bool isSaved() const { return saved; }
    QString playlistFileName() const { return playlistFile; }
    // "<Temp>/temp.lpl".
    static QString tempPlaylistPath();
    // The configured Playlist folder, made when missing.
    static QString defaultPlaylistFolder();
    // The panel's title for the list: the file's name without suffix, " *" while unsaved.
    QString panelName() const;

private:
    // An unsaved list is saved, or may go, as the user answers; false: keep it (Cancel).
    bool keepUnsavedList();
    // The ".lpl" file becomes the list and its file.
    void takePlaylistFile(const QString& path);
    // Takes one entry of a playlist file: as written, else beside the list file.
    // An entry that names no file is noted as a problem.
    void takeEntry(QString entry, const QString& listFile, bool dropDriveSlash);
    // A name that no playlist file can hold is noted as a problem.
    void append(const QString& path);
    // readItlFile on a worker thread while a progress box offers Cancel.
    QStringList readPathListOnWorker(const QString& path, PlaylistReadStatus* status);
    // A playlist file that exists but could not be opened, or was not read
    // whole, goes on the list of problems.
    void noteReadStatus(const QString& path, const PlaylistReadStatus& status);
    // One line of the message: the path (characters no box can show as
    // "<U+FFFF>") and why it was not taken.
    void noteProblem(const QString& path, const QString& why);

    CPlaylistHost* host;
    QStringList paths;
    QSet<QString> known;  // the entries, for the duplicate test of long lists
    QString playlistFile;
    bool saved = true;
    QStringList problems;  // what the running addition could not take
};
