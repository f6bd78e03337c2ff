// Swapping the main program: the steps of a replacement and a rollback, the
// journal, and the recovery of a run that stopped half-way.
#include "programswap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "atomicfile.h"
#include "signature.h"
#include "trace.h"

namespace {

bool isThere(const QString& path)
{
    // A dangling link counts as something there.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isFile(const QString& path)
{
    const QFileInfo info(path);
    // True only for a regular file not reached through a link.
    return info.isFile() && !info.isSymLink();
}

// Removes `path` when something is there; false when it stays.
bool removeIfThere(const QString& path)
{
    return !isThere(path) || QFile::remove(path);
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Makes the folder's entries (renames, links, removals) last through a power loss.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: a folder that cannot be opened is skipped silently.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// `from` takes the name `to`, replacing whatever file had it, in one step.
bool renameOver(const QString& from, const QString& to, QString* error)
{
    // rename() replaces the target in one step on the same file system. Syncing the folder makes
    // the new name survive a power loss.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        syncFolder(QFileInfo(to).absolutePath());
        return true;
    }
    *error = "Could not rename " + from + " to " + to + ": " + systemError();
    return false;
}

// Writes a whole copy of `from` to `to` (on disk when it returns true).
bool copyFile(const QString& from, const QString& to, QFileDevice::Permissions mode, QString* error)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = "Could not read " + from + ": " + in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = "Could not write " + to + ": " + out.errorString();
        return false;
    }
    bool ok = true;
    // Copies in blocks of 1 MiB. An empty block before the end means a failed read.
    while (ok && !in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        ok = !block.isEmpty() && out.write(block) == block.size();
    }
    // fsync runs before success is reported, so a true result means the bytes are on disk. A
    // partial copy is removed.
    ok = ok && out.flush() && ::fsync(out.handle()) == 0 && out.setPermissions(mode);
    if (!ok) {
        *error = "Could not write " + to + ": " + out.errorString();
        out.close();
        QFile::remove(to);
    }
    return ok;
}

// `to` becomes a second name of `from`'s file; a copy where the file system has no hard links.
bool keepAs(const QString& from, const QString& to, QString* error)
{
    // A hard link keeps the current program's file under a second name without copying it and
    // without touching the original name.
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        syncFolder(QFileInfo(to).absolutePath());
        return true;
    }
    LV_TRACE("no hard link " + to + " (" + systemError() + "), copying");
    return copyFile(from, to, QFile::permissions(from), error);
}

// The owner may read, write and run the file; group and others may read and run it (rwxr-xr-x).
const auto kProgramMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                          QFileDevice::ExeOther;

SwapResult failed(const QString& code, const QString& detail)
{
    SwapResult r;
    r.code = code;
    r.detail = detail;
    return r;
}

}  // namespace

ProgramSwap::ProgramSwap(const QString& program, const QString& journalPath) : exe_(program), journal_(journalPath) {}

bool ProgramSwap::writeJournal(const SwapJournal& journal, QString* error)
{
    AtomicFile file(journal_);
    // The text looks like "op replace\nfrom 5.3.0\nto 5.3.1\nsha <64 characters>\n", one key and
    // value per line.
    const QByteArray text = "op " + journal.op.toUtf8() + "\nfrom " + journal.from.toUtf8() + "\nto " +
                            journal.to.toUtf8() + "\nsha " + journal.toSha.toUtf8() + "\n";
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) return true;
    *error = "Could not write " + journal_ + ": " + file.errorString();
    return false;
}

bool ProgramSwap::readJournal(SwapJournal* journal) const
{
    QFile file(journal_);
    if (!file.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : file.read(4096).split('\n')) {
        const QString text = QString::fromUtf8(line);
        // The key runs to the first space and the value is the rest; unknown keys are ignored.
        const QString key = text.section(' ', 0, 0), value = text.section(' ', 1);
        if (key == "op") journal->op = value;
        else if (key == "from") journal->from = value;
        else if (key == "to") journal->to = value;
        else if (key == "sha") journal->toSha = value;
    }
    // The journal is valid only with a known op and a hash of 64 characters. Anything else reads
    // as having no journal.
    return (journal->op == "replace" || journal->op == "rollback") && journal->toSha.size() == 64;
}

bool ProgramSwap::finish()
{
    if (!removeIfThere(journal_)) {
        LV_ERROR("Could not remove " + journal_);
        return false;
    }
    syncFolder(QFileInfo(journal_).absolutePath());
    return true;
}

SwapResult ProgramSwap::replace(const QString& download, const QString& from, const QString& to)
{
    if (!isFile(exe_)) return failed("1", exe_ + " is not there");
    const QString downloadSha = fileSha256(download);
    if (downloadSha.isEmpty()) return failed("5", "Could not read " + download);
    SwapResult result;
    // Identical bytes mean there is nothing to swap: no journal is written and the backup is not
    // touched.
    if (fileSha256(exe_) == downloadSha) {
        // A reinstall of the very same program: the backup stays the backup.
        LV_TRACE(exe_ + " already is " + download);
        result.ok = result.unchanged = true;
        return result;
    }
    QString error;
    // The journal goes to disk before anything changes. recover() later compares the program's
    // hash with toSha to tell a finished swap from an unfinished one.
    if (!writeJournal({"replace", from, to, downloadSha}, &error)) return failed(QString(), error);

    // A backup name held by something that is not a regular file is removed; removal fails for a
    // folder, which yields code "2".
    const QString backupInTheWay = isThere(backup()) && !isFile(backup()) ? backup() : QString();
    // Until the rename to exe_, the installed program is untouched. That rename is the single
    // switch point, and every failure before it leaves the old program in place.
    if (!removeIfThere(staged())) result = failed("4", "Could not remove " + staged());
    else if (!copyFile(download, staged(), kProgramMode, &error)) result = failed("5", error);
    else if (!removeIfThere(nextBackup()) || !(backupInTheWay.isEmpty() || QFile::remove(backupInTheWay)))
        result = failed("2", "Could not remove " + (backupInTheWay.isEmpty() ? nextBackup() : backupInTheWay));
    else if (!keepAs(exe_, nextBackup(), &error)) result = failed("3", error);
    else if (!renameOver(staged(), exe_, &error)) result = failed("6", error);
    else {
        // Switched: the old program becomes the backup.
        if (!renameOver(nextBackup(), backup(), &error)) LV_ERROR(error);
        // The switch has happened, so the result is ok even if the backup could not take its final
        // name.
        result.ok = true;
        return result;
    }
    // Nothing was switched: what was staged goes, and so does the journal.
    removeIfThere(staged());
    // Nothing was switched, so the leftovers go and the journal with them.
    removeIfThere(nextBackup());
    finish();
    return result;
}

SwapResult ProgramSwap::rollback(const QString& from, const QString& to)
{
    if (!isFile(backup())) return failed("1", backup() + " is not there");
    QString error;
    // The target hash is the backup's, because after a rollback the program should be exactly that
    // file.
    if (!writeJournal({"rollback", from, to, fileSha256(backup())}, &error)) return failed(QString(), error);

    // The program being replaced gets a second name (staged) before the backup is renamed over it.
    const bool haveProgram = isThere(exe_);
    SwapResult result;
    if (haveProgram && !removeIfThere(staged())) result = failed("2", "Could not remove " + staged());
    else if (haveProgram && !keepAs(exe_, staged(), &error)) result = failed("2", error);
    else if (!renameOver(backup(), exe_, &error)) result = failed("3", error);
    else {
        result.ok = true;
        return result;
    }
    // On failure the program is unchanged, so the extra name goes and the journal is removed.
    if (haveProgram) removeIfThere(staged());
    finish();
    return result;
}

bool ProgramSwap::restoreMissingProgram()
{
    // Acts only when the program is gone and a regular backup file can take its place.
    if (isThere(exe_) || !isFile(backup())) return false;
    QString error;
    if (!renameOver(backup(), exe_, &error)) {
        LV_ERROR(error);
        return false;
    }
    return true;
}

SwapRecovery ProgramSwap::recover()
{
    SwapRecovery r;
    SwapJournal journal;
    r.pending = readJournal(&journal);
    // Runs whether or not a journal is there.
    const bool restored = restoreMissingProgram();
    if (!r.pending) {
        // No journal (or one that says nothing): P stays; a backup-to-be without its journal goes.
        if (isThere(journal_)) finish();
        // A leftover backup-to-be without a journal goes, but only while the program itself is in
        // place.
        if (isThere(nextBackup()) && isFile(exe_)) removeIfThere(nextBackup());
        if (restored) r.note = "The program was missing; its backup " + backup() + " is the program again.";
        return r;
    }
    r.journal = journal;
    QString error;
    // The program matching toSha means the switching rename happened. For a replace, the old
    // program still takes the backup name, as replace() would have done.
    if (isFile(exe_) && fileSha256(exe_) == journal.toSha) {
        if (journal.op == "replace" && isThere(nextBackup()) && !renameOver(nextBackup(), backup(), &error))
            LV_ERROR(error);
        r.completed = true;
        r.note = "The " + journal.op + " from " + journal.from + " to " + journal.to + " was finished.";
        return r;
    }
    // The switch never happened: staged copies go and the program stays as it is. The caller then
    // removes the journal.
    removeIfThere(staged());
    if (journal.op == "replace") removeIfThere(nextBackup());
    r.note = "The " + journal.op + " from " + journal.from + " to " + journal.to + " was undone.";
    return r;
}
