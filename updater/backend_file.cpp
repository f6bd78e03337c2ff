// Backend: the download, and swapping the main program for it or back.
//
// The replacement keeps a working program in place at every step: the
// verified download is staged as "<program>.new" first, the installed program
// becomes "<program>.old", and only then does the staged file take its name;
// a failure puts "<program>.old" back.
#include "backend.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include "signature.h"
#include "trace.h"

namespace {

bool copyExecutable(const QString& from, const QString& to)
{
    if (!QFile::copy(from, to)) return false;
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                      QFileDevice::ExeOther;
    if (QFile::setPermissions(to, mode)) return true;
    QFile::remove(to);
    return false;
}

// Removes `path` when something is there; false when it stays.
bool removeIfThere(const QString& path)
{
    const QFileInfo info(path);
    return !(info.exists() || info.isSymLink()) || QFile::remove(path);
}

}  // namespace

QString Backend::exePath() const
{
    return options_.programFolder + "/" + options_.programName;
}

QString Backend::downloadFolder() const
{
    return options_.dataFolder + "/" + versionNew.text;
}

QString Backend::downloadPath() const
{
    return downloadFolder() + "/" + options_.programName;
}

bool Backend::programFolderWritable()
{
    if (QFileInfo(options_.programFolder).isWritable()) return true;
    fail("This user may not change the program folder " + options_.programFolder +
         ". Install Lorvane 5 for this user (cmake --install <build folder> --prefix ~/.local) to update it.");
    return false;
}

void Backend::stepFailed(const QString& dialog, const QString& what, const QString& code)
{
    LV_ERROR(what + ", code " + code);
    set("pgDone", true);
    set("messageBoxError", code);
    showDialog(dialog);
}

void Backend::fileRequest()
{
    LV_TRACE("ok");
    set("pgText", "downloading updates");
    set("pgInterval", 600);
    qmlInit();
    showLayer("progress");
    set("pgDone", true);
    if (options_.publicKey.size() != kUpdateKeyBytes) {
        fail("This updater has no update key built in, so it cannot check a download.");
        return;
    }
    // The signature first: it is small, and without it nothing is worth downloading.
    requestKind = 2;
    serverRequest({versionNew.text, options_.programName + ".sig"});
}

void Backend::signatureProcess(const QByteArray& body)
{
    signature_ = body;
    QDir().mkpath(downloadFolder());
    if (!saveToDisk(downloadPath() + ".part")) return;
    requestKind = 1;
    serverRequest({versionNew.text, options_.programName});
}

bool Backend::saveToDisk(const QString& path)
{
    part_.close();
    part_.setFileName(path);
    if (part_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return true;
    fail("Could not open " + path + " for writing, " + part_.errorString());
    return false;
}

void Backend::fileProcess()
{
    LV_TRACE("ok");
    if (!part_.flush()) {
        fail("Could not write " + part_.fileName() + ": " + part_.errorString());
        return;
    }
    part_.close();
    const FileCheck check = verifyFileSignature(part_.fileName(), signature_, options_.publicKey);
    LV_TRACE("SHA-256 " + check.sha256 + " " + downloadPath());
    if (!check.ok) {
        part_.remove();
        fail(check.error + ".");
        return;
    }
    QSaveFile sig(downloadPath() + ".sig");
    const bool kept = removeIfThere(downloadPath()) && part_.rename(downloadPath()) &&
                      sig.open(QIODevice::WriteOnly) && sig.write(signature_) == signature_.size() &&
                      sig.commit();
    if (!kept) {
        part_.remove();
        fail("Could not keep the download in " + downloadFolder() + ".");
        return;
    }
    working_ = false;
    showDialog("downloaded");
}

void Backend::fileReplace()
{
    LV_TRACE("ok");
    showProgress("implementing updates", 100);
    if (!programFolderWritable()) return;

    QFile sig(downloadPath() + ".sig");
    const QByteArray signature = sig.open(QIODevice::ReadOnly) ? sig.read(4096) : QByteArray();
    const FileCheck check = verifyFileSignature(downloadPath(), signature, options_.publicKey);
    if (!check.ok) {
        fail(check.error + ".");
        return;
    }
    LV_TRACE("SHA-256 " + check.sha256 + " " + downloadPath());

    const QString exe = exePath(), old = exe + ".old", staged = exe + ".new";
    QString code;
    if (!QFileInfo(exe).isFile()) code = "1";
    else if (!removeIfThere(staged)) code = "4";
    else if (!copyExecutable(downloadPath(), staged)) code = "5";
    else if (!removeIfThere(old)) code = "2";
    else if (!QFile::rename(exe, old)) code = "3";
    else if (!QFile::rename(staged, exe)) {
        QFile::rename(old, exe);
        code = "6";
    }
    if (!code.isEmpty()) {
        stepFailed("error2", "The update could not replace " + exe, code);
        return;
    }
    settingsSave(versionNew.text, versionCur.text);
    versionCur = versionNew;
    qmlInit();
    showLayer("user");
    showDialog("done");
}

void Backend::fileUndo()
{
    LV_TRACE("ok");
    showProgress("roll back", 100);
    if (!programFolderWritable()) return;
    settingsLoad();

    const QString exe = exePath(), old = exe + ".old", staged = exe + ".new";
    const bool haveExe = QFileInfo(exe).exists() || QFileInfo(exe).isSymLink();
    QString code;
    if (!QFileInfo(old).isFile()) code = "1";
    else if (haveExe && (!removeIfThere(staged) || !QFile::rename(exe, staged))) code = "2";
    else if (!QFile::rename(old, exe)) {
        if (haveExe) QFile::rename(staged, exe);
        code = "3";
    }
    if (!code.isEmpty()) {
        stepFailed("error3", "The rollback could not restore " + old, code);
        return;
    }
    // The version before the last update, as recorded then.
    const UpdateVersion previous = versionParse(settings->value("prev").toString());
    settingsSave(previous.text, versionCur.text);
    versionCur = previous;
    if (!silent) {
        qmlInit();
        showLayer("user");
    }
    showDialog("done_undo");
}
