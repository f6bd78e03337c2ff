// Saving the project (audio copy, then project text), the question before
// unsaved changes would be lost, closing the song and closing the window.
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <optional>

#include <unistd.h>

#include "atomicfile.h"
#include "audiocopies.h"
#include "audiocopieslock.h"
#include "configuration.h"
#include "folderfallback.h"
#include "generalfuncs.h"
#include "logging.h"
#include "messageservice.h"
#include "metronome.h"
#include "positionslider.h"
#include "projecthistory.h"
#include "projectreplacelock.h"
#include "projectsavedialog.h"
#include "regularfile.h"
#include "projecttext.h"
#include "songopener.h"
#include "stretchplayer.h"
#include "wavectrl.h"
#include "wavelineseries.h"
#include "writefailure.h"

// How the save of the project's two files ended.
struct ProjectWrite {
    bool ok = false;
    bool audioFailed = false;  // else the project text failed
    // The project file changed on disk after the save decided to replace
    // it (another window saved it meanwhile): nothing was written.
    bool changedMeanwhile = false;
    // Another program held the lock of replacing a project file of its
    // folder for longer than the save waits, the file unchanged: nothing
    // was written.
    bool guardBusy = false;
    FileWriteFailure failure;
    QString audioPath;   // the audio file written (the one the text names)
    bool copied = false;  // the song was copied to it (else its copy was named again)
    QByteArray text;     // the project text written
};

namespace {

ProjectWrite failedWrite(const AtomicFile& file, bool audio)
{
    ProjectWrite r;
    r.audioFailed = audio;
    r.failure = file.failure();
    return r;
}

// Where the copy of the working WAV goes: a name claimed when the copy is
// complete (the first of names from 1 on that no file has), or no copy at
// all when the project's copy holds the song as it plays. That copy is named
// again only while it is there: `stillThere` looks, under the lock of the
// copies' folder when the copy lies there (`inCopiesFolder`: elsewhere no
// copy is ever removed).
struct AudioTarget {
    QString path;
    bool unchanged = false;
    std::function<bool()> stillThere;
    bool inCopiesFolder = false;
    std::function<QString(int)> names;
};

// The project file to replace, and the look whether it changed on disk
// since the save decided to replace it. `withoutGuard`: the user chose to
// replace it while another program held the lock of replacing; should the
// lock still not come, it is replaced without it (after the last look).
struct ProjectTarget {
    QString path;
    std::function<bool()> changedMeanwhile;
    bool withoutGuard = false;
};

// Writes the copy of the working WAV under a name of its own, then the
// project text naming it, which takes the project file's place last. The
// audio that the project file named before is never written over, so a
// save cut short at any step (a failure, a kill, a power loss) leaves the
// project file with the audio it names: the old text with the old audio, or
// the new text with the new. textFor(audio) composes the project text
// naming the audio file written. The lock of the copies' folder
// (`copiesFolder`) is waited for as long as `wait` allows.
ProjectWrite writeProjectFiles(const QString& workFile, const AudioTarget& target, const ProjectTarget& projectFile,
                               const QString& copiesFolder, LockWait& wait,
                               const std::function<QByteArray(const QString& audio)>& textFor)
{
    QString audioPath = target.path;
    AtomicFile audio(audioPath), project(projectFile.path);
    // The copy named again: the look that it is there and the project text
    // naming it are one step under the lock that every removal of a copy
    // takes, so that no window removes it in between. Gone, or the lock
    // held by another program for longer than a save waits (its removal may
    // be taking the copy), the audio is written anew under a name of its
    // own, which no other window removes.
    AudioCopiesLock lock;
    bool copy = !target.unchanged;
    if (!copy) {
        const bool busy = target.inCopiesFolder && lock.take(copiesFolder, wait) == AudioCopiesLock::Taken::Busy;
        copy = busy || !target.stillThere();
        if (copy) lock.release();
    }
    if (copy) {
        QDir().mkpath(QFileInfo(audioPath).absolutePath());
        if (!audio.open(QIODevice::WriteOnly) || !CopyFileInto(workFile, audio)) return failedWrite(audio, true);
        audioPath = audio.commitUnderFreeName(1, target.names);
        if (audioPath.isEmpty()) return failedWrite(audio, true);
    }
    bool saved = false;
    const auto dropCopy = qScopeGuard([&] {
        if (copy && !saved) ::unlink(QFile::encodeName(audioPath).constData());  // named by no project
    });
    // The project text is complete and on the disk before the lock of
    // replacing is taken, so a slow disk never holds that lock.
    const QByteArray text = textFor(audioPath);
    if (!project.open(QIODevice::WriteOnly) || project.write(text) != text.size() || !project.finish())
        return failedWrite(project, false);
    const QString replaced = project.fileName();  // a link's target
    RunProjectReplaceHook(projectFile.path);
    // The last look whether another window changed the project file, after
    // any wait, and the replacement, as one step under the lock of replacing
    // it: of two windows saving one project, the later one sees the other's
    // file.
    ProjectReplaceLock replacing;
    LockWait replaceWait;
    const bool busy = replacing.take(projectFile.path, replaceWait) == ProjectReplaceLock::Taken::Busy;
    ProjectWrite r;
    if (projectFile.changedMeanwhile()) {
        r.changedMeanwhile = true;
        return r;
    }
    // Another program holds that lock past the wait (stopped, or hung): no
    // change of the file. A file that is there is replaced without the lock
    // only once the user said so; one that is not takes its name only while
    // nobody has it.
    const bool nothingThere = !IdentityOf(projectFile.path).valid;
    if (busy && !nothingThere && !projectFile.withoutGuard) {
        r.guardBusy = true;
        return r;
    }
    const bool claimed = busy && nothingThere;
    if (claimed ? project.commitUnderFreeName(1, [&](int n) { return n == 1 ? replaced : QString(); }).isEmpty()
                : !project.commit()) {
        // A file came to the name after the last look.
        r.changedMeanwhile = claimed && project.failure().error == EEXIST;
        return r.changedMeanwhile ? r : failedWrite(project, false);
    }
    saved = true;
    r.ok = true;
    r.audioPath = audioPath;
    r.copied = copy;
    r.text = text;
    return r;
}

// The three answers of the questions before a project file is replaced.
MessageRequest replaceQuestion(const QString& title, const QString& text,
                               QMessageBox::StandardButton defaultButton = QMessageBox::Cancel)
{
    MessageRequest q;
    q.title = title;
    q.text = text;
    q.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    q.buttonTexts = {{QMessageBox::Yes, "Overwrite"}, {QMessageBox::No, "Save As..."}};
    q.defaultButton = defaultButton;
    q.escapeButton = QMessageBox::Cancel;
    return q;
}

ReplaceAnswer replaceAnswer(QWidget* parent, const MessageRequest& question)
{
    switch (MessageService::ask(parent, question).button) {
    case QMessageBox::Yes: return ReplaceAnswer::Go;
    case QMessageBox::No: return ReplaceAnswer::OtherName;
    default: return ReplaceAnswer::Cancel;
    }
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

ReplaceAnswer MainWindow::confirmReplacingProject(LastLook last)
{
    const QString path = projectPath;
    // A name that is no regular file (a FIFO, a device) is neither read nor replaced.
    const FileKind kind = KindOfFile(path);
    if (IsNotRegularFile(kind)) {
        ShowMessageBox(this, "Could Not Save Project",
                       "The Project File was not written:\n\n\t" + path + "\n\n" + NotRegularFileText(kind) +
                           "\n\nPlease save the project under another name.");
        return ReplaceAnswer::Cancel;
    }
    // Another program held the lock of replacing past the wait. The file is
    // the one the user was asked about (the last look found it unchanged
    // since), so nothing asked is asked again: only whether to replace it
    // without the lock. The text says the file is as this window left it
    // only when it is (not after Save As onto another project, nor once it
    // changed on disk).
    if (last == LastLook::GuardBusy) {
        const QString file = projectGuard.unchangedOnDisk(path)
                                 ? "The Project File has not changed on disk since this window opened or saved it:"
                                 : "The Project File this save would overwrite:";
        return replaceAnswer(this, replaceQuestion("Project Folder Busy",
                                                   ReplacingElsewhereText(path) + "\n\n" + file + "\n\n\t" + path +
                                                       "\n\nOverwrite it with this window's project (should that "
                                                       "program be replacing this very file, the one written last "
                                                       "is kept), save this project under another name, or "
                                                       "cancel?"));
    }
    // A file of the user's that is no project (or a link to one) is replaced
    // only when the user says so; saving under another name is the default.
    if (kind == FileKind::Regular && !IsProjectFile(path))
        return replaceAnswer(this, replaceQuestion("Replace a File That Is Not a Project?",
                                                   NotAProjectText(path) +
                                                       "\n\nOverwrite it with this project (what it holds is lost), "
                                                       "save this project under another name, or cancel?",
                                                   QMessageBox::No));
    if (last == LastLook::Changed || projectGuard.changedOnDisk(path)) {
        const ReplaceAnswer a = replaceAnswer(
            this, replaceQuestion("Project Changed on Disk",
                                  "The Project File was changed on disk since this window opened or saved it "
                                  "(by another window, or another program):\n\n\t" + path +
                                      "\n\nOverwrite it with this window's project (the other changes are lost), "
                                      "save this project under another name, or cancel?"));
        if (a != ReplaceAnswer::Go) return a;
    }
    if (QString newer = NewerProjectVersion(path); !newer.isEmpty()) {
        if (newer.size() > 16) newer = newer.left(16) + QChar(0x2026);  // a version, not a page of digits
        const ReplaceAnswer a = replaceAnswer(
            this, replaceQuestion("Project of a Newer Version",
                                  QStringLiteral("The Project File was written by a newer version of Lorvane "
                                                 "(project version %1):\n\n\t%2\n\nThis version writes project "
                                                 "version %3: what it does not know of the file is lost when it "
                                                 "is overwritten. Overwrite it, save this project under another "
                                                 "name (the file stays as it is), or cancel?")
                                      .arg(newer, path, QString::number(kProjectTextVersion, 'f', 1))));
        if (a != ReplaceAnswer::Go) return a;
    }
    int loopsNow = 0;
    for (int i = 0; i < chart->GetLoopCount(); ++i)
        if (const LoopRecord* r = chart->GetLoop(i)) loopsNow += r->IsComplete() ? 1 : 0;
    if (!projectGuard.wouldDropLoops(path, loopsNow)) return ReplaceAnswer::Go;
    const LoopsLeftOut& left = projectGuard.loopsLeftOut();
    return replaceAnswer(this, replaceQuestion("Save Project?",
                                               QStringLiteral("The Project File holds %1 loops; this save writes "
                                                              "%2:\n\n\t%3\n\n%4 of its loops were left out when "
                                                              "it was opened (over the limit of %5 loops, or "
                                                              "overlapping). Overwrite the file (they are lost), save "
                                                              "this project under another name (the file keeps "
                                                              "them), or cancel?")
                                                   .arg(left.inFile)
                                                   .arg(loopsNow)
                                                   .arg(path)
                                                   .arg(left.count())
                                                   .arg(MaxLoopCount)));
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
    auto undoNewName = [&] {
        projectPath = oldProject;
        workFiles.SetAudioFilePath(oldAudio);
    };
    // Asked again when another window changed the file while this one
    // wrote the song's copy or waited for the lock; asked once when another
    // program held the lock of replacing past the wait, and replaced without
    // it after that, as the user chose.
    bool withoutGuard = false;
    std::optional<SeenProjectFile> seen;
    for (LastLook last = LastLook::None;;) {
        // The file as it is when the save decides to replace it: a change
        // after this is looked for right before it is replaced. After the
        // lock of replacing did not come, it is still the file the user was
        // asked about.
        if (last != LastLook::GuardBusy) seen.emplace(projectPath);
        // Another window's work, or loops this window could not take, are
        // not written over without a question.
        switch (confirmReplacingProject(last)) {
        case ReplaceAnswer::Go:
            withoutGuard = withoutGuard || last == LastLook::GuardBusy;
            break;
        case ReplaceAnswer::OtherName:
            undoNewName();
            return saveProject(true);
        case ReplaceAnswer::Cancel:
            undoNewName();
            return false;
        }
        workFiles.SetAudioFilePath(oldAudio);
        LockWait wait;
        QString wantedAudio, audioPath;
        const NamedAudio replaced = ProjectAudioOf(projectPath);
        const ProjectWrite written = writeSavedFiles(oldProject, *seen, withoutGuard, wait, &wantedAudio, &audioPath);
        if (written.changedMeanwhile || written.guardBusy) {
            last = written.changedMeanwhile ? LastLook::Changed : LastLook::GuardBusy;
            continue;
        }
        if (!written.ok) {
            const QString failedProject = projectPath;
            undoNewName();
            tellSaveFailed(written, wantedAudio, audioPath, failedProject);
            return false;
        }
        workFiles.SetAudioFilePath(written.audioPath);
        workFiles.MarkAudioFileOurs();
        if (written.copied) workFiles.NoteCopyWritten(written.audioPath);
        projectGuard.remember(projectPath, written.text);
        removeReplacedAudioCopy(replaced, projectPath, oldProject, wait);
        clean = true;
        updateWindowTitle();
        recentList().PutRecentFilePathOnTop(projectPath);
        return true;
    }
}

ProjectWrite MainWindow::writeSavedFiles(const QString& oldProject, const SeenProjectFile& seen, bool withoutGuard,
                                         LockWait& wait, QString* wantedAudio, QString* audioPathOut)
{
    const QString audioBase = "/" + workFiles.GetSourceBaseName() + ".wav";
    const QString projectFolder = GetFolderSetting("Project");
    // A project saved under a new name gets an audio file of its own.
    if (!oldProject.isEmpty() && projectPath != oldProject)
        workFiles.SetAudioFilePath(CSongOpener::ChooseProjectAudioPath(audioBase, projectFolder));
    // The audio belongs in the Project folder (or where the project's audio
    // was saved before). When that folder cannot be used (a detached drive,
    // no right to write), the copy goes beside the project file the user chose.
    QString audioPath = workFiles.GetAudioFilePath();
    *wantedAudio = audioPath;
    if (!FolderUsable(QFileInfo(audioPath).absolutePath())) {
        const QString folder = QFileInfo(projectPath).absolutePath();
        if (FolderUsable(folder)) {
            audioPath = CSongOpener::ChooseProjectAudioPath(audioBase, folder);
            workFiles.SetAudioFilePath(audioPath);
        }
    }
    *audioPathOut = audioPath;
    AudioTarget target;
    target.path = audioPath;
    target.unchanged = workFiles.AudioFileHoldsWorkFile();
    target.stillThere = [this] { return workFiles.AudioFileHoldsWorkFile(); };
    target.inCopiesFolder = IsProgramAudioCopy(audioPath, projectFolder);
    target.names = CSongOpener::ProjectAudioCopyNames(audioPath, audioBase);
    ProjectTarget project;
    project.path = projectPath;
    project.changedMeanwhile = [&seen] { return seen.changedSince(); };
    project.withoutGuard = withoutGuard;
    return writeProjectFiles(workFiles.GetWorkFilePath(), target, project, projectFolder, wait,
                             [this](const QString& audio) {
                                 workFiles.SetAudioFilePath(audio);
                                 return getProjectData().toUtf8();
                             });
}

void MainWindow::tellSaveFailed(const ProjectWrite& written, const QString& wantedAudio, const QString& audioPath,
                                const QString& project)
{
    // The Project folder, where the audio belongs, cannot be used: it is said so.
    const QString audioFolder = QFileInfo(wantedAudio).absolutePath();
    const bool inProjectFolder = QDir::cleanPath(audioFolder) == QDir::cleanPath(GetFolderSetting("Project"));
    const FileWriteFailure& failure = written.failure;
    if (written.audioFailed && inProjectFolder && !FolderUsable(audioFolder)) {
        askForProjectFolder(audioFolder);
    } else if (written.audioFailed) {
        ShowMessageBox(this, "Could Not Create Audio File",
                       "Error writing to the Audio File:\n\n\t" + audioPath + "\n\n" + WriteFailureReason(failure) +
                           "\n\nThe project was not saved; its files are as they were.");
    } else {
        ShowMessageBox(this, "Could Not Save Project",
                       "Could not write the Project File:\n\n\t" + project + "\n\n" + WriteFailureReason(failure) +
                           "\n\nThe project was not saved; its files are as they were.");
    }
}

void MainWindow::removeReplacedAudioCopy(const NamedAudio& replaced, const QString& project,
                                         const QString& openProject, LockWait& wait)
{
    // The copy the replaced file named, unless the project names it still
    // (its song was not changed), and those whose removal was put off before.
    QList<NamedAudio> copies = workFiles.CopiesWritten().takePutOff();
    if (replaced.named() && ProjectAudioOf(project).file != replaced.file) copies.prepend(replaced);
    if (copies.isEmpty()) return;
    // Only a copy that this window wrote for its song may go, and not while a
    // project it can see names it: the projects in the Project folder and the
    // copy's folder, the project written and the one the window had open with
    // the projects of their folders (through a link, and at the real file),
    // and those the recent files list.
    QStringList projects;
    CRecentFiles& recent = recentList();
    for (int i = 0; i < recent.GetRecentFilePathCount(); ++i)
        if (recent.GetRecentFilePath(i).endsWith(".lvp", Qt::CaseInsensitive)) projects << recent.GetRecentFilePath(i);
    const QString projectFolder = GetFolderSetting("Project");
    QStringList folders = {projectFolder};
    for (const QString& file : {project, openProject}) {
        if (file.isEmpty()) continue;
        projects << file;
        folders << QFileInfo(file).absolutePath();
        if (const QString real = QFileInfo(file).canonicalFilePath(); !real.isEmpty())
            folders << QFileInfo(real).absolutePath();
    }
    // The projects are read as far as one look of the window's allows, for all the copies.
    ProjectLook look;
    for (const NamedAudio& copy : copies) {
        const QStringList looked = QStringList(folders) << QFileInfo(copy.path).absolutePath();
        const QString inTrash =
            RemoveCopyNamedByNoProject(copy, workFiles.CopiesWritten(), projectFolder, looked, projects, wait, look);
        if (!inTrash.isEmpty()) LV_DEBUGV("Audio copy named by no project moved to the Trash", inTrash);
    }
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
    projectGuard.forget();
    changeStatusText("Idle", false, false);
    clean = true;
    updateWindowTitle();
}
