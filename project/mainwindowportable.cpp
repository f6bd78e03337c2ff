// The main window's portable projects: packing the saved project with its
// audio into a ".plj", unpacking one into the Project folder and opening it,
// the Export menu's command and the batch conversion of a folder.
#include "mainwindow.h"

#include "audiocopies.h"
#include "configuration.h"
#include "exportprojectdlg.h"
#include "filepath.h"
#include "generalfuncs.h"
#include "logging.h"
#include "messageservice.h"
#include "portableproject.h"
#include "projectfileguard.h"
#include "projectreplacelock.h"
#include "projecttext.h"
#include "regularfile.h"
#include "writefailure.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char* const kTitle = "Lorvane 5";

// Asks before the project file there now is replaced (the audio never
// replaces a file: it takes a name of its own when its name is taken). A
// file there that is no project (or a link to one, whose target would be
// written) is named as such, and No is the default then. Asked again when
// the file changed on disk after the user agreed (`last`), or once when
// another program was replacing a project file of the folder right then.
bool askOverwrite(QWidget* parent, const QString& projectTarget, LastLook last)
{
    QString since;
    if (last == LastLook::Changed)
        since = "\n\nIt was changed on disk since you were asked (by another window, or another program).";
    else if (last == LastLook::GuardBusy)
        since = "\n\n" + ReplacingElsewhereText(projectTarget) +
                "\n\nThe file has not changed on disk since you were asked; should that program be replacing this "
                "very file, the one written last is kept.";
    if (!IsProjectFile(projectTarget)) {
        MessageRequest q;
        q.title = kTitle;
        q.text = "Portable Lorvane Projects get reconstructed in the local Projects directory, and a file that "
                 "is not a Lorvane Project File already exists with the given name.\n\n" +
                 NotAProjectText(projectTarget) + since + "\n\nDo you want to overwrite it? What it holds is lost.";
        q.buttons = QMessageBox::Yes | QMessageBox::No;
        q.defaultButton = QMessageBox::No;
        q.escapeButton = QMessageBox::No;
        return MessageService::ask(parent, q).button == QMessageBox::Yes;
    }
    return ShowMessageBox(parent, kTitle,
                          "Portable Lorvane Projects get reconstructed in the local Projects directory, and a "
                          "Lorvane Project File already exists with the given name:\n\n   " +
                              projectTarget + since + "\n\nDo you want to overwrite it?",
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::No;
}

// The cause of a failed write, to follow a message's first lines.
QString reasonOf(const FileWriteFailure& failure)
{
    return failure.failed() ? "\n\n" + WriteFailureReason(failure) : QString();
}

// A write that failed half-way: "Out of disk space" when that is the
// cause, else the cause itself; nothing of it is left on the disk.
QString writeFailedText(const QString& file, const FileWriteFailure& failure)
{
    const QString first = IsDiskFull(failure) || !failure.failed() ? "Out of disk space, when saving:\n\n   "
                                                                    : "Could not write, when saving:\n\n   ";
    return first + file + reasonOf(failure) + "\n\nNothing was replaced.";
}

}  // namespace

bool MainWindow::savePortableProject(const QString& projectFile, const QString& portableFile, bool quiet)
{
    QString audio;
    QString text;
    FileWriteFailure failure;
    switch (portable::Write(projectFile, portableFile, &audio, &failure)) {
    case portable::Error::None:
        break;
    case portable::Error::NoAudioPath:
        text = "Was not able to get the Audio File Path, from the Project File:\n\n   " + projectFile;
        break;
    case portable::Error::NameTooLong:
        text = "The Audio file's name is too long for a Portable Lorvane Project:\n\n   " + audio;
        break;
    case portable::Error::CannotOpenAudio:
        text = "Can't open the Audio file:\n\n   " + audio;
        break;
    case portable::Error::AudioNotAFile:
        text = "The Audio file is not a regular file, and was not read:\n\n   " + audio;
        break;
    case portable::Error::WriteFailed:
        text = writeFailedText(portableFile, failure);
        break;
    case portable::Error::CannotReadProject:
        text = "Could not open the Project File:\n\n   " + projectFile;
        if (IsNotRegularFile(KindOfFile(projectFile))) text += "\n\n" + NotRegularFileText(KindOfFile(projectFile));
        break;
    default:
        text = "Can't create the Portable Lorvane Project file:\n\n   " + portableFile + reasonOf(failure);
        break;
    }
    if (!text.isEmpty()) {
        ShowMessageBox(this, kTitle, text);
        return false;
    }
    if (!quiet && !gsettings->value("Lorvane 5/DontShowProjectExportPopup", false).toBool()) {
        bool dontShow = false;
        ShowMessageBoxWithCheck(this, kTitle,
                                "The Portable Lorvane Project has been saved to:\n\n   " + portableFile +
                                    "\n\nAnd this Project is ready to be opened by Lorvane on another computer.",
                                QMessageBox::Ok, "Don't show this message again", &dontShow);
        if (dontShow) gsettings->setValue("Lorvane 5/DontShowProjectExportPopup", true);
    }
    return true;
}

bool MainWindow::openPortableProject(const QString& projectFilePath)
{
    LV_DEBUGV("Portable project", projectFilePath);
    portable::Contents contents;
    QString text;
    switch (portable::ReadContents(projectFilePath, &contents)) {
    case portable::Error::None:
        break;
    case portable::Error::NotFound:
        text = "Could not find the Portable Lorvane Project File:\n\n   " + projectFilePath;
        break;
    case portable::Error::CannotOpen:
        text = "Could not open the Portable Lorvane Project File:\n\n   " + projectFilePath;
        break;
    case portable::Error::NotAFile:
        text = "Could not open the Portable Lorvane Project File:\n\n   " + projectFilePath + "\n\n" +
               NotRegularFileText(KindOfFile(projectFilePath));
        break;
    default:
        // A name with folder parts, or sizes that do not fit the file.
        text = "This is not a Portable Lorvane Project File, or it is damaged:\n\n   " + projectFilePath;
        break;
    }
    if (!text.isEmpty()) {
        ShowMessageBox(this, kTitle, text);
        return false;
    }
    const QDir folder(GetFolderSetting("Project"));
    const QString projectTarget = folder.filePath(CFilePath(projectFilePath).GetBaseName() + ".lvp");
    const QString audioTarget = folder.filePath(portable::UnpackedAudioName(
        contents.audioName, QFileInfo(projectTarget).fileName(), QFileInfo(projectFilePath).fileName()));
    portable::UnpackTargets targets;
    targets.project = projectTarget;
    targets.audio = audioTarget;
    portable::Error unpacked = portable::Error::ProjectChanged;
    FileWriteFailure failure;
    QString audioWritten;
    bool audioClaimed = false;
    LockWait wait;
    NamedAudio replaced;
    // Asked again when the project file changed on disk after the user
    // agreed to replace it (another window saved it meanwhile); asked once
    // when another program held the lock of replacing past the wait, and
    // replaced without it after that, as the user chose.
    for (LastLook last = LastLook::None;
         unpacked == portable::Error::ProjectChanged || unpacked == portable::Error::ReplaceBusy;
         last = unpacked == portable::Error::ProjectChanged ? LastLook::Changed : LastLook::GuardBusy) {
        // Only a project file that was there when asked is replaced, and
        // only as it was then.
        targets.replaceProject = QFileInfo::exists(projectTarget);
        const SeenProjectFile asked(projectTarget);
        if (targets.replaceProject && !askOverwrite(this, projectTarget, last)) return false;
        targets.withoutGuard = targets.withoutGuard || (targets.replaceProject && last == LastLook::GuardBusy);
        targets.projectChanged = [&asked] { return asked.changedSince(); };
        // The audio that the project file about to be replaced names.
        replaced = ProjectAudioOf(targets.replaceProject ? projectTarget : QString());
        wait = LockWait();
        unpacked = portable::Unpack(projectFilePath, contents, targets, wait, &failure, &audioWritten, &audioClaimed);
    }
    switch (unpacked) {
    case portable::Error::None: {
        LV_DEBUGV("Unpacked audio", audioWritten);
        // What a save consults, the project this window has open too.
        removeReplacedAudioCopy(replaced, projectTarget, projectPath, wait);
        const bool opened = openProject(projectTarget);
        // The copy unpacked here is this window's own, as a save's would be.
        if (opened && audioClaimed && workFiles.GetAudioFilePath() == CFilePath(audioWritten).GetPath())
            workFiles.NoteCopyWritten(audioWritten);
        return opened;
    }
    case portable::Error::AudioLost:
        text = "The Audio file was removed while the Portable Lorvane Project was unpacked:\n\n   " + audioWritten +
               "\n\nThe project was not opened. " +
               (targets.replaceProject ? "The Lorvane Project File there was not replaced:\n\n   "
                                       : "No Lorvane Project File was written:\n\n   ") +
               projectTarget;
        break;
    case portable::Error::AudioLostAfterProject:
        text = "The Audio file was removed while the Portable Lorvane Project was unpacked:\n\n   " + audioWritten +
               "\n\nThe project was not opened. Its Lorvane Project File was written, and names that missing "
               "Audio file:\n\n   " +
               projectTarget + "\n\nOpen the Portable Lorvane Project again to unpack the Audio file anew.";
        break;
    case portable::Error::CannotCreateProject:
        text = "Can't create the Lorvane Project file:\n\n   " + projectTarget + reasonOf(failure);
        break;
    case portable::Error::CannotCreateAudio:
        text = "Can't create the Audio file:\n\n   " + audioTarget + reasonOf(failure);
        break;
    case portable::Error::Damaged:
        text = "This is not a Portable Lorvane Project File, or it is damaged:\n\n   " + projectFilePath;
        break;
    default:
        text = writeFailedText(failure.failed() ? failure.path : audioTarget, failure);
        break;
    }
    ShowMessageBox(this, kTitle, text);
    return false;
}

void MainWindow::onMenu_exportPortableProject()
{
    LV_DEBUG("Starting...");
    if (projectPath.isEmpty() || !QFileInfo(projectPath).isFile() || !clean) {
        ShowMessageBox(this, kTitle, "Please Save the Project first, thanks.");
        return;
    }
    const QString start = QDir(GetFolderSetting("Project")).filePath(CFilePath(projectPath).GetBaseName() + ".plj");
    const QString target = QFileDialog::getSaveFileName(this, "Save Lorvane Portable Project", start,
                                                        "Lorvane Portable Project (*.plj)");
    if (target.isEmpty()) return;
    savePortableProject(projectPath, target);
    LV_DEBUG("Done");
}

void MainWindow::onMenu_projectExport()
{
    LV_DEBUG("Project Export");
    ExportProject dialog(this);
    if (dialog.exec() == QDialog::Accepted) exportProjectsToPortable(dialog.projectsFolder(), dialog.exportFolder());
}

void MainWindow::exportProjectsToPortable(const QString& projectsFolder, const QString& exportFolder)
{
    const QStringList names = QDir(projectsFolder).entryList({"*.lvp"}, QDir::Files | QDir::NoSymLinks,
                                                             QDir::Name | QDir::IgnoreCase);
    QStringList written, failed;
    for (const QString& name : names) {
        const QString source = QDir(projectsFolder).filePath(name);
        // The whole base name: "Intro.lvp" and "Intro.take2.lvp" make two files.
        const QString target = QDir(exportFolder).filePath(QFileInfo(name).completeBaseName() + ".plj");
        if (!QFileInfo(source).isFile()) {
            ShowMessageBox(this, kTitle, "Project file not found: " + source);
            failed << name;
            continue;
        }
        (savePortableProject(source, target, true) ? written : failed) << QFileInfo(target).fileName();
    }
    if (names.isEmpty()) return;
    QString summary = QString("%1 of %2 projects were exported to:\n\n   %3").arg(written.size()).arg(names.size()).arg(exportFolder);
    if (!failed.isEmpty()) summary += "\n\nNot exported: " + failed.join(", ");
    ShowMessageBox(this, kTitle, summary);
}
