// Backend: the download, and swapping the main program for it or back
// (programswap.h keeps a whole program in place at every step and lets the
// next run finish a swap that was stopped half-way).
#include "backend.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include "atomicfile.h"
#include "programswap.h"
#include "programversion.h"
#include "signature.h"
#include "trace.h"

namespace {

// Removes `path` when something is there; false when it stays.
bool removeIfThere(const QString& path)
{
    // Both checks are needed because a link whose target is gone reports exists() as false but
    // isSymLink() as true. With nothing there the result is true and the disk is not touched.
    const QFileInfo info(path);
    return !(info.exists() || info.isSymLink()) || QFile::remove(path);
}

QByteArray readSignature(const QString& path)
{
    // Reads at most 4096 bytes. A missing or unreadable file gives an empty array, and that empty
    // array is what gets checked as the signature.
    QFile sig(path);
    return sig.open(QIODevice::ReadOnly) ? sig.read(4096) : QByteArray();
}

}  // namespace

QString Backend::exePath() const
{
    return options_.programFolder + "/" + options_.programName;
}

QString Backend::downloadFolder() const
{
    // Depends on versionNew, so it must already hold the offered version. With data folder D and
    // version 5.3.1 this is D/5.3.1, so each offered version gets its own folder.
    return options_.dataFolder + "/" + versionNew.text;
}

QString Backend::downloadPath() const
{
    // Callers append ".part" for the file being downloaded and ".sig" for the kept signature.
    return downloadFolder() + "/" + options_.programName;
}

bool Backend::programFolderWritable()
{
    // Only the folder's permission is tested, because the swap creates, renames and removes
    // entries in the folder rather than writing into the program file.
    if (QFileInfo(options_.programFolder).isWritable()) return true;
    fail("This user may not change the program folder " + options_.programFolder +
         ". Install Lorvane 5 for this user (cmake --install <build folder> --prefix ~/.local) to update it.");
    return false;
}

void Backend::stepFailed(const QString& dialog, const QString& what, const QString& code)
{
    // Unlike fail(), this leaves the reply, deadline and part file alone and shows a result
    // dialog, so it suits a swap step that failed after the download had finished.
    LV_ERROR(what + ", code " + code);
    set("pgDone", true);
    set("messageBoxError", code);
    showResult(dialog);
}

void Backend::showResult(const QString& kind)
{
    // isFile() follows links. If a swap left no runnable program, canStart is false and the dialog
    // offers no start.
    const QFileInfo program(exePath());
    set("canStart", program.isFile() && program.isExecutable());
    showDialog(kind);
}

void Backend::fileRequest()
{
    LV_TRACE("ok");
    set("pgText", "downloading updates");
    set("pgInterval", 600);
    qmlInit();
    showLayer("progress");
    set("pgDone", true);
    // A build without a key fails here, before any request, because its key length cannot match
    // kUpdateKeyBytes.
    if (options_.publicKey.size() != kUpdateKeyBytes) {
        fail("This updater has no update key built in, so it cannot check a download.");
        return;
    }
    // The signature first: it is small, and without it nothing is worth downloading.
    requestKind = 2;
    // requestKind is set first because serverRequest picks the time limit from it and
    // serverResponce dispatches on it.
    serverRequest({versionNew.text, options_.programName + ".sig"});
}

void Backend::signatureProcess(const QByteArray& body)
{
    // The signature stays in memory and reaches disk only after the program file has been verified
    // in fileProcess.
    signature_ = body;
    QDir().mkpath(downloadFolder());
    // The part file is opened before the program is requested so that serverData can write each
    // chunk as it arrives. On failure, fail() has already shown the error.
    if (!saveToDisk(downloadPath() + ".part")) return;
    requestKind = 1;
    serverRequest({versionNew.text, options_.programName});
}

bool Backend::saveToDisk(const QString& path)
{
    part_.close();
    part_.setFileName(path);
    // Truncate discards a leftover ".part" from an earlier, interrupted run.
    if (part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
    fail("Could not open " + path + " for writing, " + part_.errorString());
    return false;
}

void Backend::fileProcess()
{
    LV_TRACE("ok");
    // Flushing before close makes a buffered write error show up here with the file's own error
    // string.
    if (!part_.flush()) {
        fail("Could not write " + part_.fileName() + ": " + part_.errorString());
        return;
    }
    part_.close();
    const FileCheck check = verifyUpdateSignature(part_.fileName(), versionNew.text, signature_, options_.publicKey);
    LV_TRACE("SHA-256 " + check.sha256 + " " + downloadPath());
    if (!check.ok) {
        // An unverified download is deleted, so nothing unchecked is left in the download folder.
        part_.remove();
        fail(check.error + ".");
        return;
    }
    AtomicFile sig(downloadPath() + ".sig");
    // The chain stops at its first false. On success, rename() gives part_ the new name, so
    // part_.remove() below deletes the renamed download if only the signature could not be
    // written.
    const bool kept = removeIfThere(downloadPath()) && part_.rename(downloadPath()) &&
                      sig.open(QIODevice::WriteOnly) && sig.write(signature_) == signature_.size() &&
                      sig.commit();
    if (!kept) {
        part_.remove();
        fail("Could not keep the download in " + downloadFolder() + ".");
        return;
    }
    // working_ is cleared here on success because serverResponce clears it only for the version
    // request.
    working_ = false;
    showDialog("downloaded");
}

void Backend::fileReplace()
{
    LV_TRACE("ok");
    showProgress("implementing updates", 100);
    if (!programFolderWritable()) return;

    // The download must still be the one signed for this version...
    const FileCheck check = verifyUpdateSignature(downloadPath(), versionNew.text,
                                                  readSignature(downloadPath() + ".sig"), options_.publicKey);
    if (!check.ok) {
        fail(check.error + ".");
        return;
    }
    LV_TRACE("SHA-256 " + check.sha256 + " " + downloadPath());
    // ... and newer than the program in place, whatever the server claimed.
    const UpdateVersion installed = installedVersion(versionCur);
    if (!versionNewer(versionNew, installed)) {
        fail("Version " + versionNew.text + " is not newer than the installed Lorvane 5 (" + installed.text +
             "), so it was not installed.");
        return;
    }

    ProgramSwap swap(exePath(), journalPath());
    const SwapResult result = swap.replace(downloadPath(), installed.text, versionNew.text);
    // An empty code means the journal could not be written and nothing moved, so the plain error
    // dialog is shown. A coded failure goes to "error2".
    if (!result.ok && result.code.isEmpty()) {
        fail(result.detail);
        return;
    }
    if (!result.ok) {
        stepFailed("error2", "The update could not replace " + exePath() + ": " + result.detail, result.code);
        return;
    }
    // The bytes installed are already the download, so "prev" is kept as recorded and no journal
    // is left to finish.
    if (result.unchanged) {
        settingsSave(versionNew.text, settings->value("prev").toString());
    } else if (settingsSave(versionNew.text, installed.text)) {
        swap.finish();
    }  // else the journal stays: the next run records the versions (a full disk, say)
    // versionCur follows the program now in place even when the versions could not be saved.
    versionCur = versionNew;
    qmlInit();
    showLayer("user");
    showResult("done");
}

void Backend::fileUndo()
{
    LV_TRACE("ok");
    showProgress("roll back", 100);
    if (!programFolderWritable()) return;
    // Rereads the settings file and asks the program, so versionCur is current before the rollback
    // is recorded.
    settingsLoad();

    // The version before the last update, as recorded then.
    const UpdateVersion previous = versionParse(settings->value("prev").toString());
    ProgramSwap swap(exePath(), journalPath());
    const SwapResult result = swap.rollback(versionCur.text, previous.text);
    if (!result.ok && result.code.isEmpty()) {
        fail(result.detail);
        return;
    }
    if (!result.ok) {
        stepFailed("error3", "The rollback could not restore " + swap.backup() + ": " + result.detail, result.code);
        return;
    }
    // The two versions swap places. Current 5.3.1 with prev 5.3.0 becomes current 5.3.0 with prev
    // 5.3.1. The journal is removed only once that is on disk.
    if (settingsSave(previous.text, versionCur.text)) swap.finish();
    versionCur = previous;
    if (!silent) {
        qmlInit();
        showLayer("user");
    }
    showResult("done_undo");
}

void Backend::recoverInterrupted()
{
    ProgramSwap swap(exePath(), journalPath());
    const SwapRecovery recovery = swap.recover();
    if (!recovery.note.isEmpty()) LV_TRACE(recovery.note);
    if (!recovery.pending) return;
    if (recovery.completed) {
        // This can run before settingsLoad has created the settings object, and settingsSave needs
        // it.
        if (!settings) settings = new QSettings(settingsPath(), QSettings::IniFormat, this);
        // A finished swap left the program at journal.to. If that cannot be recorded, the journal
        // is kept so the next run tries again.
        if (!settingsSave(recovery.journal.to, recovery.journal.from)) return;  // kept for the next run
    }
    swap.finish();
}

void Backend::startProgram()
{
    LV_TRACE(exePath());
    // Started detached, with no arguments and the program folder as its working folder, so it is
    // not tied to the updater's lifetime.
    if (QProcess::startDetached(exePath(), {}, options_.programFolder)) return;
    LV_ERROR("Could not start " + exePath());
    set("messageBoxError", "Could not start " + exePath() + ".");
    showDialog("error");
}
