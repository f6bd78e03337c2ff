// Saving the project (audio copy, then project text), the question before
// unsaved changes would be lost, closing the song and closing the window.
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include "configuration.h"
#include "folderfallback.h"
#include "generalfuncs.h"
#include "logging.h"
#include "metronome.h"
#include "positionslider.h"
#include "projecthistory.h"
#include "projectsavedialog.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "wavelineseries.h"

namespace {

// Copies the working WAV to the project's audio path through a temporary
// file in the same folder renamed into place: a failed copy leaves the last
// saved audio as it was.
bool copyAudioIntoPlace(const QString& workFile, const QString& audioPath)
{
    if (QFileInfo(workFile).canonicalFilePath() == QFileInfo(audioPath).canonicalFilePath() &&
        QFileInfo::exists(audioPath))
        return true;
    QDir().mkpath(QFileInfo(audioPath).absolutePath());
    const QString temporary = audioPath + ".saving";
    QFile::remove(temporary);
    QFile source(workFile);
    QFile target(temporary);
    bool ok = source.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly);
    while (ok && !source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        ok = !block.isEmpty() && target.write(block) == block.size();
    }
    ok = ok && target.flush();
    target.close();
    ok = ok && target.error() == QFileDevice::NoError && target.size() == source.size();
    ok = ok && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(audioPath).constData()) == 0;
    if (!ok) QFile::remove(temporary);
    return ok;
}

}  // namespace

bool MainWindow::promptSaveChanges()
{
    pauseIfPlaying();
    commitEqDialogChanges();  // changes in the open equaliser count as unsaved too
    if (clean) return true;
    const QString name = !projectPath.isEmpty() ? QFileInfo(projectPath).completeBaseName()
                                                : workFiles.GetSourceBaseName() + ".lvp";
    if (name == "(unknown).lvp") return true;
    // The empty song is asked about only when the user changed it (a step
    // that undo could take back).
    if (name == "Untitled.lvp" && history->undoableCount() == 0) return true;
    const bool metronomeWasOn = metronome->beatsRunning();
    metronome->stopBeats();
    const int answer = ShowMessageBox(this, "Save Project?", "Save changes to " + name + "?",
                                      QMessageBox::Ok | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Ok) return saveProject(false);
    if (answer == QMessageBox::No) return true;
    if (metronomeWasOn) resumeMetronome();
    return false;
}

QString MainWindow::askProjectSavePath()
{
    LV_DEBUG("MainWindow::saveProjectAs");
    const QString suggested = !projectPath.isEmpty() ? projectPath.mid(projectPath.lastIndexOf('/') + 1)
                                                     : workFiles.GetSourceBaseName() + ".lvp";
    // A Project folder that cannot be used (a detached drive) is no place to
    // start the dialog in: the default one is.
    QString folder = GetFolderSetting("Project");
    if (!FolderUsable(folder)) folder = DefaultFolderOfKind("Project");
    QString path = AskProjectSavePath(this, folder + "/" + suggested);
    if (path.isEmpty()) return QString();
    if (!path.endsWith(".lvp")) path += ".lvp";
    return path;
}

bool MainWindow::saveProjectAs()
{
    const QString path = askProjectSavePath();
    if (path.isEmpty()) return false;
    projectPath = path;
    return true;
}

bool MainWindow::saveProject(bool forcePrompt)
{
    LV_DEBUGV("Force Prompt", forcePrompt);
    LV_DEBUGV("Current Project Path", projectPath);
    if (!engine->IsOpen() || !workFiles.IsLoaded()) return false;
    pauseIfPlaying();
    commitEqDialogChanges();  // the open equaliser's changes are saved as one step
    const QString oldProject = projectPath;
    const QString oldAudio = workFiles.GetAudioFilePath();
    if ((forcePrompt || projectPath.isEmpty()) && !saveProjectAs()) return false;
    const QString audioBase = "/" + workFiles.GetSourceBaseName() + ".wav";
    // A project saved under a new name gets an audio file of its own.
    if (!oldProject.isEmpty() && projectPath != oldProject)
        workFiles.SetAudioFilePath(CSongOpener::ChooseProjectAudioPath(audioBase, GetFolderSetting("Project")));
    auto undoNewName = [&] {
        projectPath = oldProject;
        workFiles.SetAudioFilePath(oldAudio);
    };
    // The audio belongs in the Project folder (or where the project's audio
    // was saved before). When that folder cannot be used (a detached drive,
    // no right to write), the copy goes beside the project file the user chose.
    QString audioPath = workFiles.GetAudioFilePath();
    const QString audioFolder = QFileInfo(audioPath).absolutePath();
    const bool inProjectFolder = QDir::cleanPath(audioFolder) == QDir::cleanPath(GetFolderSetting("Project"));
    if (!FolderUsable(audioFolder)) {
        const QString projectFolder = QFileInfo(projectPath).absolutePath();
        if (FolderUsable(projectFolder)) {
            audioPath = CSongOpener::ChooseProjectAudioPath(audioBase, projectFolder);
            workFiles.SetAudioFilePath(audioPath);
        }
    }
    // The audio first, the project text after it: the last good save stays whole.
    if (!copyAudioIntoPlace(workFiles.GetWorkFilePath(), audioPath)) {
        undoNewName();
        if (inProjectFolder && !FolderUsable(audioFolder)) {
            askForProjectFolder(audioFolder);
            return false;
        }
        ShowMessageBox(this, "Could Not Create Audio File",
                       "Error writing to the Audio File:\n\n\t" + audioPath +
                           "\n\nIs the file write protected, or is the disk full?");
        return false;
    }
    if (!writeProjectDataToFile(projectPath)) {
        const QString failed = projectPath;
        undoNewName();
        ShowMessageBox(this, kProgramTitle, "Could not write the Project File: " + failed);
        return false;
    }
    clean = true;
    updateWindowTitle();
    recentList().PutRecentFilePathOnTop(projectPath);
    return true;
}

void MainWindow::askForProjectFolder(const QString& folder)
{
    QString setting = gsettings ? gsettings->value("Lorvane 5/ProjectFilePath").toString() : QString();
    if (setting.isEmpty()) setting = folder;
    const int answer =
        ShowMessageBox(this, "Could Not Create Audio File",
                       QStringLiteral("The Project folder setting cannot be used:\n\n\t%1\n\nThe song's audio "
                                      "is saved in the Project folder. Is its drive detached, or is it write "
                                      "protected?\n\nOpen the Options dialog to choose another Project folder?")
                           .arg(setting),
                       QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) openOptionsDialogAt("Project");
}

void MainWindow::onMenu_saveFile() { saveProject(false); }
void MainWindow::onMenu_saveAsFile() { saveProject(true); }

bool MainWindow::confirmClose()
{
    ++closeConfirmations;
    if (!promptSaveChanges()) return false;
    clean = true;
    return true;
}

void MainWindow::onMenu_closeFile()
{
    LV_DEBUG("MainWindow::onMenu_closeFile");
    if (!promptSaveChanges()) return;
    closeSong();
    zoomValueChanged(-1);
    sendBackendSignalToQML("zoom", "value", -1, false);
    chordList.clear();
    chart->ClearChords();
    history->reset(QString());
    projectPath.clear();
    changeStatusText("Idle", false, false);
    clean = true;
    updateWindowTitle();
}
