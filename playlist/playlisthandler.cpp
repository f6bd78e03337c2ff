/*
 * Keeps the playlist as an ordered list of paths, plus a set of the same paths for duplicate
 * tests, and fills it through addFiles, which sends each path by suffix either to append as a
 * media file or to one of the playlist readers. Every reader's entries pass through takeEntry and
 * append, and whatever cannot be taken collects in problems until addFiles shows one message for
 * the whole addition. Changes the user makes rewrite the autosave temp.lpl and mark the list
 * unsaved, while writing a named .lpl removes the autosave and marks the list saved. Opening a
 * file first asks keepUnsavedList what to do with an unsaved list, and updatePlaylistPanel pushes
 * each change to the control panel.
 */
#include "playlisthandler.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <atomic>
#include <memory>

#include "configuration.h"
#include "filedialog.h"
#include "filepath.h"
#include "generalfuncs.h"
#include "json.h"
#include "regularfile.h"
#include "logging.h"
#include "playlistfile.h"
#include "playlisthost.h"
#include "playlistimport.h"

namespace {
// Filter for the save and open dialogs, so only files ending in .lpl are offered.
const char* const kLplFilter = "LV Playlist Files (*.lpl)";
// A long list of missing entries is named in part; the count says the rest.
constexpr int kProblemsNamed = 20;

// A path as a message box can show it: characters that cannot stand in a
// name (controls, U+FFFE, U+FFFF, a lone surrogate) as "<U+XXXX>".
QString ShownPath(const QString& path)
{
    QString shown;
    // Walks the path one UTF-16 unit at a time. A valid high-low surrogate pair is copied as one
    // character, and anything else below 0x20, U+FFFE, U+FFFF or an unpaired surrogate becomes a
    // hex tag: a tab shows as "<U+0009>" and a lone 0xD800 as "<U+D800>".
    for (int i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        const bool pair = c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate();
        if (pair) {
            shown += c;
            shown += path[++i];
        } else if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF || c.isSurrogate()) {
            shown += "<U+" + QString::number(c.unicode(), 16).toUpper().rightJustified(4, '0') + ">";
        } else {
            shown += c;
        }
    }
    return shown;
}
}  // namespace

LorvanePlaylistHandler::LorvanePlaylistHandler(QObject* parent, CPlaylistHost* host) : QObject(parent), host(host) {}

QString LorvanePlaylistHandler::tempPlaylistPath() { return GetFolderSetting("Temp") + "/temp.lpl"; }

QString LorvanePlaylistHandler::defaultPlaylistFolder()
{
    const QString folder = GetFolderSetting("Playlist");
    // An empty setting is returned as it is, and no folder is made.
    if (!folder.isEmpty()) QDir().mkpath(folder);
    return folder;
}

void LorvanePlaylistHandler::loadTempPlaylist()
{
    paths.clear();
    known.clear();
    // Read quietly, so restoring the autosave does not rewrite it, mark the list changed or show a
    // problem box. A restored list with entries counts as unsaved; an empty one counts as saved.
    if (QFileInfo(tempPlaylistPath()).isFile()) addFiles({tempPlaylistPath()}, true);
    saved = paths.isEmpty();
    updatePlaylistPanel(false);
}

void LorvanePlaylistHandler::append(const QString& path)
{
    // Duplicates are dropped silently, without a problem note. known answers the test with a hash
    // lookup instead of a scan of paths.
    if (known.contains(path)) return;
    if (!IsStorablePlaylistEntry(path)) {
        noteProblem(path, "a playlist file cannot hold this name");
        return;
    }
    paths << path;
    known.insert(path);
}

void LorvanePlaylistHandler::noteProblem(const QString& path, const QString& why)
{
    problems << QString("%1 (%2)").arg(ShownPath(path), why);
}

void LorvanePlaylistHandler::addFiles(const QStringList& files, bool quiet)
{
    // before lets the end tell whether this addition changed the count. Clearing problems here
    // means the message names only this addition's failures.
    const int before = paths.size();
    problems.clear();
    for (const QString& path : files) {
        const CFilePath file(path);
        const QString suffix = file.GetSuffix();
        if (file.IsAudioFile() || file.IsVideoFile()) {
            // A media path that is missing or is a folder is skipped without a note.
            if (QFileInfo(path).isFile()) append(path);
        } else if (suffix == "itl" || suffix == "xml") {
            importITunesPlaylist(path);
        } else if (suffix == "wpl") {
            importWplPlaylist(path);
        } else if (suffix == "lpl") {
            openLVPlaylist(path);
        } else if (suffix == "m3u" || suffix == "m3u8") {
            importPathList(path);
        } else if (QFileInfo(path).isFile()) {
            noteProblem(path, "a playlist cannot take this kind of file");
        }
    }
    if (!quiet && !problems.isEmpty()) {
        // At most 20 problems are named. With 25, the box lists 20 followed by "... and 5 more".
        QStringList named = problems.mid(0, kProblemsNamed);
        if (problems.size() > kProblemsNamed) named << QString("... and %1 more").arg(problems.size() - kProblemsNamed);
        ShowMessageBox(host ? host->playlistWindow() : nullptr, kProgramTitle,
                       "These could not be imported; everything else was added:\n\n\t" + named.join("\n\t"));
    }
    problems.clear();
    // Only a non-quiet addition autosaves and unsaves the list. An addition that took nothing, for
    // example only duplicates, leaves the saved state alone.
    if (!quiet && paths.size() != before) {
        autosaveTempPlaylist();
        saved = false;
    }
}

void LorvanePlaylistHandler::noteReadStatus(const QString& path, const PlaylistReadStatus& status)
{
    // An opened file needs no lookup; otherwise the file's kind picks the note. A file of kind
    // Missing gets no "cannot be opened" note, and an opened file is noted only when its read
    // stopped at an error.
    const FileKind kind = status.opened ? FileKind::Regular : KindOfFile(path);
    if (IsNotRegularFile(kind)) noteProblem(path, "it is " + FileKindWords(kind) + ", not a regular file");
    else if (!status.opened && kind != FileKind::Missing) noteProblem(path, "it cannot be opened");
    else if (!status.error.isEmpty()) noteProblem(path, status.error + "; the entries before the fault were added");
}

void LorvanePlaylistHandler::takeEntry(QString entry, const QString& listFile, bool dropDriveSlash)
{
    // "/D:/Music/a.mp3" names a drive; "/home/u/a.mp3" stays as it is.
    static const QRegularExpression driveAfterSlash("^/[A-Za-z]:[/\\\\]");
    // Only the iTunes readers pass dropDriveSlash, because their file URLs give local paths that
    // carry a slash before the drive.
    if (dropDriveSlash && driveAfterSlash.match(entry).hasMatch()) entry.remove(0, 1);
    if (entry.isEmpty()) return;
    QStringList candidates{entry};
    // Lists written on Windows separate with "\".
    if (entry.contains('\\')) candidates << QString(entry).replace('\\', '/');
    const QDir listFolder = QFileInfo(listFile).absoluteDir();
    // Each candidate is tried as written (a relative one against the working directory), then
    // relative to the list's folder. For example, "..\\music\\a.mp3" in /home/u/lists/x.m3u
    // becomes "../music/a.mp3" and is found as /home/u/music/a.mp3.
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            append(candidate);
            return;
        }
        const QFileInfo beside(listFolder.filePath(candidate));
        if (QDir::isRelativePath(candidate) && beside.isFile()) {
            append(QDir::cleanPath(beside.absoluteFilePath()));
            return;
        }
    }
    // Used only for the message, so that a folder gets a different reason than a path that does
    // not exist.
    const bool folder =
        QFileInfo(entry).isDir() || (QDir::isRelativePath(entry) && QFileInfo(listFolder.filePath(entry)).isDir());
    noteProblem(entry, QString("in \"%1\": %2").arg(QFileInfo(listFile).fileName(),
                                                     folder ? "a folder, not a file" : "not found"));
}

void LorvanePlaylistHandler::importITunesPlaylist(const QString& path)
{
    PlaylistReadStatus status;
    if (CFilePath(path).GetSuffix() == "xml") {
        // A .xml library yields file URLs, while a .itl file is read as a plain list of paths.
        for (const QUrl& url : ReadITunesLibraryPlaylists(path, &status)) takeEntry(url.toLocalFile(), path, true);
    } else {
        for (const QString& line : readPathListOnWorker(path, &status)) takeEntry(line, path, true);
    }
    noteReadStatus(path, status);
}

void LorvanePlaylistHandler::importPathList(const QString& path)
{
    PlaylistReadStatus status;
    for (const QString& line : readPathListOnWorker(path, &status)) {
        const QString entry = line.trimmed();
        // "#EXTM3U", "#EXTINF:..." and other comments name no file.
        if (entry.isEmpty() || entry.startsWith('#')) continue;
        // A stream address such as an http one has a longer scheme and is left out without a note.
        const QUrl url(entry);
        if (url.isLocalFile()) takeEntry(url.toLocalFile(), path, false);
        else if (url.scheme().size() <= 1) takeEntry(entry, path, false);  // a path ("D:\\a.mp3" has a one-letter scheme)
    }
    noteReadStatus(path, status);
}

QStringList LorvanePlaylistHandler::readPathListOnWorker(const QString& path, PlaylistReadStatus* status)
{
    // The window repaints meanwhile; only the progress box (shown when the
    // read takes a moment) takes input, and its Cancel stops the read.
    std::atomic<qint64> done{0}, total{1};
    std::atomic<bool> stop{false};
    QStringList lines;
    PlaylistReadStatus read;
    // The worker writes lines and read through reference captures. The GUI thread reads them only
    // after the wait below, so the two threads never touch them at once.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        lines = readItlFile(path, &read, [&](qint64 bytes, qint64 size) {
            done = bytes;
            // size is kept at 1 or more so the tick's division cannot divide by zero for an empty
            // file.
            total = qMax<qint64>(1, size);
            return !stop;
        });
    }));
    QProgressDialog dialog("Reading \"" + QFileInfo(path).fileName() + "\"...", "Cancel", 0, 1000,
                           host ? host->playlistWindow() : nullptr);
    dialog.setObjectName("PathListProgressDialog");
    dialog.setWindowTitle(kProgramTitle);
    dialog.setWindowModality(Qt::ApplicationModal);
    // The box appears only when the read lasts longer than half a second. Turning autoReset and
    // autoClose off keeps it from hiding or rewinding on reaching the maximum before the loop
    // ends.
    dialog.setMinimumDuration(500);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&stop] { stop = true; });
    QEventLoop loop;
    QTimer tick;
    // Every 100 ms the box shows progress on a 0 to 1000 scale: 32 MiB done of 64 MiB gives 500.
    QObject::connect(&tick, &QTimer::timeout, [&] { dialog.setValue(int(1000 * done / total)); });
    // The loop runs until the worker finishes. Cancel only sets stop, which the reader sees after
    // its next block and then returns.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    tick.start(100);
    worker->start();
    loop.exec();
    // The thread must have ended before its results are copied out and the captured locals go out
    // of scope.
    worker->wait();
    *status = read;
    return lines;
}

void LorvanePlaylistHandler::importWplPlaylist(const QString& path)
{
    PlaylistReadStatus status;
    for (const QString& source : ReadWplPlaylistFile(path, &status)) takeEntry(source, path, false);
    noteReadStatus(path, status);
}

void LorvanePlaylistHandler::openLVPlaylist(const QString& path)
{
    PlaylistReadStatus status;
    for (const QString& entry : ReadLVPlaylist(path, &status)) takeEntry(entry, path, false);
    // Only an unopened file is logged here; its problem note comes from noteReadStatus, as for
    // every reader.
    if (!status.opened) LV_ERROR(QString("LV playlist: failed reading '%1'").arg(path));
    noteReadStatus(path, status);
}

QStringList LorvanePlaylistHandler::readLVPlaylistFile(const QString& filePath)
{
    PlaylistReadStatus status;
    // Returns the entries as stored, without takeEntry's disk checks and without problem notes.
    const QStringList entries = ReadLVPlaylist(filePath, &status);
    if (!status.opened) LV_ERROR(QString("LV playlist: failed reading '%1'").arg(filePath));
    return entries;
}

void LorvanePlaylistHandler::removeEntries(const QStringList& indexes)
{
    const int count = paths.size();
    // Marks positions rather than erasing one at a time, so every index refers to the original
    // order. Texts that are not numbers, are out of range or repeat are ignored: ["1","1","9"] on
    // three entries removes only the second.
    QVector<bool> blank(count, false);
    for (const QString& text : indexes) {
        bool ok = false;
        const int index = text.toInt(&ok);
        if (ok && index >= 0 && index < count) blank[index] = true;
    }
    QStringList kept;
    for (int i = 0; i < count; ++i)
        if (!blank[i]) kept << paths[i];
    paths = kept;
    // known is rebuilt from the kept entries so that a removed path can be added again.
    known = QSet<QString>(paths.begin(), paths.end());
    if (paths.size() != count) {
        autosaveTempPlaylist();
        saved = false;
    }
    updatePlaylistPanel(false);
}

void LorvanePlaylistHandler::selectEntry(int index)
{
    // An out-of-range index or a missing host does nothing.
    if (index >= 0 && index < paths.size() && host) host->playlistOpenSong(paths[index]);
}

QString LorvanePlaylistHandler::getSaveFileName(bool askAlways)
{
    // With a current file and askAlways false, no dialog appears. An empty result means the dialog
    // was cancelled.
    if (!playlistFile.isEmpty() && !askAlways) return playlistFile;
    QString name = QFileDialog::getSaveFileName(host ? host->playlistWindow() : nullptr, "Save LV Playlist As...",
                                                defaultPlaylistFolder(), kLplFilter, nullptr,
                                                QFileDialog::DontUseNativeDialog);
    // The suffix is added when missing, so "mix" becomes "mix.lpl".
    if (!name.isEmpty() && !name.endsWith(".lpl")) name += ".lpl";
    return name;
}

void LorvanePlaylistHandler::savePlaylistAs()
{
    const QString name = getSaveFileName(true);
    // A cancelled dialog writes nothing. The panel is still refreshed so it shows the new name and
    // saved mark.
    if (!name.isEmpty()) writeLVPlaylistFile(paths, name, false);
    updatePlaylistPanel(false);
}

bool LorvanePlaylistHandler::writeLVPlaylistFile(const QStringList& list, const QString& filePath, bool temp)
{
    QString why;
    if (!WriteLVPlaylistBytes(list, filePath, &why)) {
        // A failed autosave is only logged, so a background write never interrupts the user with a
        // box.
        if (temp) {
            LV_ERROR(QString("LV playlist: failed writing '%1': %2").arg(filePath, why));
        } else {
            ShowMessageBox(host ? host->playlistWindow() : nullptr, kProgramTitle,
                           QString("Couldn't save the playlist file.\n\n\t%1\n\n%2\n\nSorry, can't continue.")
                               .arg(QDir::toNativeSeparators(filePath), why));
        }
        return false;
    }
    if (!temp) {
        // After a named save the autosave is removed, because the named file now holds the list
        // and the next start then begins empty.
        playlistFile = filePath;
        removeTempPlaylist();
        saved = true;
    }
    return true;
}

void LorvanePlaylistHandler::autosaveTempPlaylist()
{
    const QString temp = tempPlaylistPath();
    // Written beside and renamed into place: a second window or a crash
    // never finds half a file.
    if (QFile::exists(temp)) QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
    // With temp set, this write never changes playlistFile or saved.
    writeLVPlaylistFile(paths, temp, true);
}

void LorvanePlaylistHandler::removeTempPlaylist()
{
    const QString temp = tempPlaylistPath();
    if (!QFile::exists(temp)) return;
    QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(temp);
}

bool LorvanePlaylistHandler::keepUnsavedList()
{
    // Returns true when the caller may replace the list.
    if (saved) return true;
    QWidget* parent = host ? host->playlistWindow() : nullptr;
    const auto buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    if (!playlistFile.isEmpty()) {
        const int answer = ShowMessageBox(
            parent, "Save Playlist?",
            QString("Would you like to save current playlist to this file?\n\n%1").arg(playlistFile), buttons);
        // Yes saves to the current file; a failed write returns false and so keeps the list.
        if (answer == QMessageBox::Yes) return writeLVPlaylistFile(paths, playlistFile, false);
        // No asks for another file. Cancelling that dialog lets the list go unsaved.
        if (answer == QMessageBox::No) {
            const QString name = getSaveFileName(true);
            return name.isEmpty() || writeLVPlaylistFile(paths, name, false);
        }
        return false;
    }
    const int answer = ShowMessageBox(parent, "Save Playlist?", "Would you like to save current playlist?", buttons);
    // Without a file, Yes needs a name and an empty name lets the list go. No lets it go, and
    // Cancel keeps it.
    if (answer == QMessageBox::Yes) {
        const QString name = getSaveFileName(true);
        return name.isEmpty() || writeLVPlaylistFile(paths, name, false);
    }
    return answer == QMessageBox::No;
}

void LorvanePlaylistHandler::takePlaylistFile(const QString& path)
{
    paths.clear();
    known.clear();
    // addFiles is not quiet here, so the load autosaves and unsaves the list. Setting
    // playlistFile, removing the autosave and marking the list saved afterwards undo that, so
    // these steps must stay after the load.
    addFiles({path}, false);
    updatePlaylistPanel(true);
    playlistFile = path;
    removeTempPlaylist();
    saved = true;
}

QString LorvanePlaylistHandler::openPlaylist()
{
    if (!keepUnsavedList()) return QString();
    QString chosen;
    {
        // The dialog lives in its own block so it is destroyed before the chosen file is loaded.
        FileDialog dialog(host ? host->playlistWindow() : nullptr, "Open LV Playlist", defaultPlaylistFolder(),
                          kLplFilter, false);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    if (!chosen.isEmpty()) takePlaylistFile(chosen);
    // The panel is refreshed even when no file was chosen.
    updatePlaylistPanel(true);
    return chosen;
}

bool LorvanePlaylistHandler::openPlaylistFile(const QString& path)
{
    if (!keepUnsavedList()) return false;
    takePlaylistFile(path);
    return true;
}

QString LorvanePlaylistHandler::panelName() const
{
    // With no file the title is "" when saved and "*" otherwise. With "/x/road.trip.lpl" it is
    // "road.trip", or "road.trip *" while unsaved.
    if (playlistFile.isEmpty()) return saved ? QString() : QString("*");
    const QString name = QFileInfo(playlistFile).completeBaseName();
    return saved ? name : QString("%1 *").arg(name);
}

void LorvanePlaylistHandler::updatePlaylistPanel(bool showPanel)
{
    if (!host) return;
    QVariantList songs;
    // The panel gets only the text after the last "/" of each entry, in the same order as paths,
    // so panel positions match the indexes that removeEntries and selectEntry take.
    for (const QString& path : paths) songs << path.section('/', -1);
    QVariantMap list;
    list.insert("name", panelName());
    list.insert("songs", songs);
    host->playlistToPanel("playlist", "addList", JsonSerializeToString(list));
    // The panel is shown only when asked for and the list has entries.
    if (!paths.isEmpty() && showPanel) host->playlistToPanel("params", "playlist_showPanel", true);
}
