// The main window's playlist commands: the panel's buttons, double-click,
// delete and drop, and the File menu's "Open Playlist" and "Import Playlist".
// The work is the playlist handler's.
#include "mainwindow.h"

#include "filepath.h"
#include "playlistdrop.h"
#include "playlisthandler.h"

// Creates the handler and loads its temporary playlist. Every playlist command below goes through
// playlist, so this must run before any of them.
void MainWindow::initPlaylist()
{
    playlist = new LorvanePlaylistHandler(this, this);
    playlist->loadTempPlaylist();
}

void MainWindow::playlistToPanel(const QString& element, const QString& name, const QVariant& value)
{
    sendBackendSignalToQML(element, name, value, false);
}

bool MainWindow::playlistOpenSong(const QString& path) { return openFileAfterSavePrompt(path); }

void MainWindow::clickedInPlaylistAddButton() { selectPlaylistSourceFiles(false); }
void MainWindow::onMenu_importPlaylist() { selectPlaylistSourceFiles(true); }
void MainWindow::onMenu_openPlaylist() { playlist->openPlaylist(); }
void MainWindow::selectPlaylistEntry(int index) { playlist->selectEntry(index); }
void MainWindow::savePlaylistAs() { playlist->savePlaylistAs(); }

void MainWindow::removePlaylistEntries(const QString& indexes)
{
    // The panel sends indexes as a bracketed list, so "[2,5]" becomes "2" and "5". An empty "[]"
    // yields a single empty string.
    QString text = indexes;
    text.remove('[').remove(']');
    playlist->removeEntries(text.split(','));
}

void MainWindow::fileDroppedInPlaylist(const QString& urls)
{
    const QStringList paths = DroppedPlaylistPaths(urls);
    // The window stays disabled while the files are added and the panel is refreshed, so no user
    // input reaches it in between.
    setEnabled(false);
    playlist->addFiles(paths, false);
    playlist->updatePlaylistPanel(true);
    setEnabled(true);
    // Only dropped playlist files are added to the recent-files list; dropped songs are not.
    for (const QString& path : paths)
        if (CFilePath(path).IsPlaylistFile()) recentList().AddRecentFilePath(path);
}
