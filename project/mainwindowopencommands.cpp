// The main window's open commands: the open dialog with its preview of the
// file under the cursor, drag and drop of one file, the recent-files menu
// and a second program window.
#include "mainwindow.h"

#include "configuration.h"
#include "filedialog.h"
#include "filepath.h"
#include "generalfuncs.h"
#include "logging.h"
#include "metronome.h"
#include "openroad.h"
#include "playlisthandler.h"
#include "previewplayer.h"
#include "songopener.h"
#include "stretchplayer.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QMimeData>
#include <QProcess>

namespace {

// CD tracks come through Rip: a ".cda" file is only a Windows name for a
// track, which Linux never shows, so no dialog offers it.
const char* const kOpenFilter =
    "All Openable Files (*.wav *.mp3 *.aac *.mp4 *.m4a *.mp1 *.mid *.flac *.aif *.aiff *.wma *.ogg *.avi *.mp4 "
    "*.webm *.m4v *.mpg *.mov *.flv *.wmv *.rm *.lvp *.plj);;Audio Files (*.wav *.mp3 *.aac *.mp4 *.m4a *.mp1 *.aif "
    "*.wma *.ogg *.flac *.aiff *.mid);;Video Files (*.avi *.mp4 *.m4v *.mpg *.mov *.flv *.wmv *.rm *.vob "
    "*.webm);;Project Files (*.lvp);;Portable Project Files (*.plj)";

// Filter for adding to the playlist: media files plus the playlist formats, with no project files.
// The import filter below keeps only the playlist formats.
const char* const kPlaylistAddFilter =
    "All Openable Files (*.wav *.mp3 *.aac *.mp4 *.m4a *.mp1 *.flac *.aif *.aiff *.wma *.ogg *.avi *.mp4 *.m4v "
    "*.webm *.mpg *.mov *.flv *.wmv *.rm *.xml *.wpl *.itl *.m3u *.m3u8 *.lpl);;Audio Files (*.wav *.mp3 *.aac *.mp4 "
    "*.m4a *.mp1 *.aif *.wma *.ogg *.flac *.aiff);;Video Files (*.avi *.mp4 *.m4v *.mpg *.mov *.flv *.wmv *.rm "
    "*.webm);;iTunes PlayList Files (*.xml);;WMP Playlist Files (*.wpl);;Path Lists (*.itl *.m3u *.m3u8);;LV "
    "Playlist Files (*.lpl)";

const char* const kPlaylistImportFilter =
    "All Openable Files (*.xml *.wpl *.itl *.m3u *.m3u8 *.lpl);;iTunes PlayList Files (*.xml);;WMP Playlist Files "
    "(*.wpl);;Path Lists (*.itl *.m3u *.m3u8);;LV Playlist Files (*.lpl)";

}  // namespace

// Adds a checkbox owned by the dialog and set from autoplayOnOpen. It goes into the dialog's
// layout only when that layout is a box or a grid. Toggling the box, and each change of the
// current file, reach the preview slots below, which use the openPreview and openDialog that the
// caller sets.
void MainWindow::addAutoplayBox(QFileDialog& dialog)
{
    auto* autoplay = new QCheckBox("Autoplay selected files", &dialog);
    autoplay->setObjectName("autoplay");
    autoplay->setChecked(autoplayOnOpen);
    if (auto* box = qobject_cast<QBoxLayout*>(dialog.layout())) box->addWidget(autoplay);
    else if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(autoplay, grid->rowCount(), 0);
    connect(autoplay, &QCheckBox::toggled, this, &MainWindow::on_toggleFileOpenAutoplay);
    connect(&dialog, &QFileDialog::currentChanged, this, &MainWindow::on_openDialogFileSelected);
}

CRecentFiles& MainWindow::recentList()
{
    // The list is set up on first use, when it has no list file path yet. A failed Init is only
    // logged, and the list is returned anyway.
    if (recentFiles.listFilePath().isEmpty() && !recentFiles.Init()) LV_ERROR("No data folder for the recent files");
    return recentFiles;
}

void MainWindow::moveRecentFileToTop(const QString& path) { recentList().MoveRecentFilePathToTop(path); }

// Opening follows the file's OpenRoad. For projects, the per-song settings are reset before
// loading so the project's values override them, and a failed load closes the song only when the
// engine has nothing open. For media, settings are reset only after success, and the project path
// and guard are dropped.
bool MainWindow::openFileByType(const QString& path)
{
    if (!songOpener) songOpener = new CSongOpener(*this);
    const OpenRoad road = OpenRoadOf(path);
    bool opened;
    if (road == OpenRoad::PortableProject || road == OpenRoad::Project) {
        // Each song starts from the per-song defaults; a project's own values follow.
        songOpener->resetSongSettings();
        opened = road == OpenRoad::Project ? openProject(path) : openPortableProject(path);
        if (!opened && !engine->IsOpen()) closeSong();
    } else {
        opened = openSongFile(path);
        if (opened) {
            songOpener->resetSongSettings();
            projectPath.clear();
            projectGuard.forget();
        }
    }
    // A file that could not be opened leaves the song, its project and its
    // history as they were.
    if (!opened) return false;
    // The empty song path, which a new window is started with, is kept out of the recent list.
    if (!(road == OpenRoad::Media && path == emptySongPath)) recentList().AddRecentFilePath(path);
    // A project's history was started from its state by openProject already
    // (for a project of 100,000 markers its text is no small thing to build).
    if (road == OpenRoad::Media) history->reset(getProjectData());
    // After any successful open the window counts as unchanged.
    clean = true;
    updateWindowTitle();
    setGUIStates();
    return true;
}

bool MainWindow::openFileAfterSavePrompt(const QString& path)
{
    if (!promptSaveChanges()) return false;
    const bool opened = openFileByType(path);
    // The window is re-enabled whatever the result of the open.
    setEnabled(true);
    return opened;
}

void MainWindow::onMenu_openFile() { selectSourceFile(false); }
void MainWindow::onMenu_searchFile() { selectSourceFile(true); }
void MainWindow::clickedInOpenButton() { onMenu_openFile(); }

void MainWindow::selectSourceFile(bool nativeDialog)
{
    if (!promptSaveChanges()) return;
    QString start = lastOpenFolder;
    // The first open of the session, or no remembered folder, starts in the "Audio" folder
    // setting.
    if (firstOpen || start.isEmpty()) start = GetFolderSetting("Audio");
    firstOpen = false;

    // The preview player exists only while the dialog runs. openDialog points at this stack dialog
    // and is cleared before the dialog goes out of scope, so the preview slots never reach it
    // afterwards.
    openPreview = std::make_unique<SimpleStreamPlayer>();
    FileDialog dialog(this, "Select Source File...", start + "/", kOpenFilter, nativeDialog);
    // The native dialog allows several files, but only the first selected file is opened.
    if (nativeDialog) dialog.setFileMode(QFileDialog::ExistingFiles);
    addAutoplayBox(dialog);
    openDialog = &dialog;

    // The metronome is stopped during the dialog and resumed only when the dialog is cancelled.
    const bool metronomeWasOn = metronome && metronome->beatsRunning();
    if (metronome) metronome->stopBeats();
    QString chosen;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().first();
    openDialog = nullptr;
    openPreview.reset();

    if (chosen.isEmpty()) {
        lastOpenFolder = start;
        if (metronomeWasOn && metronome) resumeMetronome();
        return;
    }
    // The chosen file's folder becomes the next start folder; a cancel keeps the folder the dialog
    // started in.
    lastOpenFolder = QFileInfo(chosen).absolutePath();
    openFileByType(chosen);
}

void MainWindow::selectPlaylistSourceFiles(bool playlistsOnly)
{
    QString start = lastOpenFolder;
    if (firstOpen || start.isEmpty()) start = LorvanePlaylistHandler::defaultPlaylistFolder();
    firstOpen = false;

    openPreview = std::make_unique<SimpleStreamPlayer>();
    QStringList chosen;
    {
        // The braces end the dialog before the preview player is reset. The autoplay box is
        // offered only when adding media, not for playlist import.
        FileDialog dialog(this, "Select Source File...", start + "/",
                          playlistsOnly ? kPlaylistImportFilter : kPlaylistAddFilter, false);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (!playlistsOnly) addAutoplayBox(dialog);
        openDialog = &dialog;
        if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedFiles();
        openDialog = nullptr;
    }
    openPreview.reset();

    if (chosen.isEmpty()) {
        lastOpenFolder = start;
        return;
    }
    lastOpenFolder = QFileInfo(chosen.first()).absolutePath();
    // The window is disabled while the files are added to the playlist and re-enabled afterwards.
    setEnabled(false);
    playlist->addFiles(chosen, false);
    playlist->updatePlaylistPanel(true);
    setEnabled(true);
}

void MainWindow::on_openDialogFileSelected(const QString& path)
{
    // The preview plays only audio files, and only while autoplay is on. A return of 0 from Open
    // is taken as success.
    if (!autoplayOnOpen || path.isEmpty() || !CFilePath(path).IsAudioFile()) return;
    if (!openPreview) openPreview = std::make_unique<SimpleStreamPlayer>();
    if (openPreview->Open(path) == 0) openPreview->Play();
}

void MainWindow::on_toggleFileOpenAutoplay(bool on)
{
    autoplayOnOpen = on;
    if (!openPreview) return;
    // Turning autoplay off only stops the preview. Turning it on restarts the preview with the
    // dialog's first selected file.
    openPreview->Stop();
    if (!on || !openDialog || openDialog->selectedFiles().isEmpty()) return;
    if (openPreview->Open(openDialog->selectedFiles().first()) == 0) openPreview->Play();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
    else event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // The save prompt comes first, and declining it ignores the drop. After that, the base class
    // handler runs whether or not a file was opened.
    if (!promptSaveChanges()) {
        event->ignore();
        return;
    }
    if (urls.size() != 1 || !urls.first().isLocalFile()) {
        ShowMessageBox(this, "Lorvane 5", "Please Drag & Drop only one file at a time, thanks.");
    } else {
        const QString path = urls.first().toLocalFile();
        LV_DEBUG(QString("File was dropped %1 %2").arg(path, urls.first().toString()));
        // A file with no suffix, or one whose OpenRoad is Unsupported, is refused with a message
        // before any opening is tried.
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix.isEmpty()) {
            ShowMessageBox(this, "Lorvane 5", "A file extension was not found for the file dropped.");
        } else if (OpenRoadOf(path) == OpenRoad::Unsupported) {
            ShowMessageBox(this, "Lorvane 5",
                           QString("Can't open the file that was dropped - unsupported file extension \"%1\".").arg(suffix));
        } else if (openFileByType(path)) {
            recentList().AddRecentFilePath(path);
        }
    }
    QMainWindow::dropEvent(event);
}

void MainWindow::onMenu_openNewWindow()
{
    // Starts a detached copy of the program, 50 pixels right of and below this window, opening the
    // empty song.
    QProcess::startDetached(OwnProgramPath(),
                            {"--position", QString("%1,%2").arg(x() + 50).arg(y() + 50), "--open", emptySongPath});
}

void MainWindow::updateRecentFilesMenu()
{
    recentFilesMenu->clear();
    recentFilesMenu->setEnabled(true);
    CRecentFiles& recent = recentList();
    // The list is read again from disk each time the menu is built.
    recent.ReadRecentFilePaths();
    int shown = 0;
    for (int i = 0; i < recent.GetRecentFilePathCount(); ++i) {
        const QString path = recent.GetRecentFilePath(i);
        const CFilePath file(path);
        // Only audio, video and project entries are shown. Each action keeps its index in the full
        // list, so onMenu_recentFiles reads the same entry even when earlier entries were skipped.
        if (!file.IsAudioFile() && !file.IsVideoFile() && !file.IsProjectFile()) continue;
        QAction* action = recentFilesMenu->addAction(MenuLiteral(path));  // the path as it stands
        action->setData(i);
        action->setProperty("clear", false);
        ++shown;
    }
    recentFilesMenu->addSeparator();
    QAction* clear = recentFilesMenu->addAction("&Clear List");
    clear->setProperty("clear", true);
    // Clear is enabled only when at least one entry is shown.
    clear->setEnabled(shown > 0);
}

void MainWindow::onMenu_recentFiles(QAction* action)
{
    LV_DEBUG("MainWindow::onMenu_recentFiles");
    if (!action) return;
    if (action->property("clear").toBool()) {
        recentList().ClearRecentFilePaths();
        return;
    }
    const QString path = recentList().GetRecentFilePath(action->data().toInt());
    // An index whose entry is empty is ignored. Otherwise the save prompt runs before the file is
    // opened.
    if (!path.isEmpty() && promptSaveChanges()) openFileByType(path);
}

void MainWindow::clickedInRecentFilesButton()
{
    updateRecentFilesMenu();
    recentFilesMenu->exec(QCursor::pos());
}

void MainWindow::showFileMenu()
{
    // The recent submenu is rebuilt just before the File menu is shown.
    updateRecentFilesMenu();
    execBarMenu(fileMenu, "file");
}
