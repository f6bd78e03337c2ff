#include "audiocopies.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

#include <ctime>

#include <sys/stat.h>

#include "audiocopieslock.h"
#include "heldtemporary.h"
#include "projectformat.h"
#include "projecttext.h"
#include "trash.h"

namespace {

// The path with its links resolved: the file's own when it is there, else
// its folder's with the name; empty when not even the folder is there.
QString resolved(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists()) return info.canonicalFilePath();
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return folder.isEmpty() ? QString() : folder + "/" + info.fileName();
}

CopyRemovalHook& removalHook()
{
    static CopyRemovalHook hook;
    return hook;
}

ProjectLookHook& lookHook()
{
    static ProjectLookHook hook;
    return hook;
}

// A project file names the copy (by its path, or another path to the same
// file): one of `projects`, or of the folders. A project that cannot be
// read, or a look that ran out before it got to every project, may name it.
bool namedByAProject(const NamedAudio& copy, const QStringList& folders, const QStringList& projects,
                     ProjectLook& look)
{
    look.beginLook();
    const auto ended = qScopeGuard([&] { look.endLook(); });
    const QString cleanPath = QDir::cleanPath(copy.path);
    QSet<QString> seen;
    const auto names = [&](const QString& project) {
        if (seen.contains(project)) return false;
        seen.insert(project);
        if (look.runOut()) return true;
        if (lookHook()) lookHook()(project);
        const NamedAudio other = ProjectAudioOf(project, look.bytesLeft());
        return other.unknown ||
               (other.named() && (other.file == copy.file || QDir::cleanPath(other.path) == cleanPath));
    };
    for (const QString& project : projects)
        if (names(project)) return true;
    QSet<QString> listed;
    for (const QString& folder : folders) {
        if (folder.isEmpty() || listed.contains(QDir::cleanPath(folder))) continue;
        listed.insert(QDir::cleanPath(folder));
        const QDir dir(folder);
        for (QDirIterator it(folder, {"*.lvp"}, QDir::Files | QDir::Hidden | QDir::System); it.hasNext();) {
            it.next();
            if (names(dir.absoluteFilePath(it.fileName()))) return true;
        }
        if (look.runOut()) return true;
    }
    return false;
}

FileIdentity identityOf(const struct stat& st)
{
    FileIdentity id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    id.valid = true;
    return id;
}

}  // namespace

FileIdentity IdentityOf(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return FileIdentity();
    return identityOf(st);
}

FileIdentity IdentityOfOpenFile(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 ? identityOf(st) : FileIdentity();
}

bool SplitAudioCopyName(const QString& fileName, QString* base, int* number)
{
    static const QRegularExpression copyName("^(.+)-Copy(\\d{6})\\.wav$");
    const QRegularExpressionMatch m = copyName.match(fileName);
    if (!m.hasMatch()) return false;
    if (base) *base = m.captured(1);
    if (number) *number = m.captured(2).toInt();
    return true;
}

QString SongNameOf(const QString& baseName)
{
    static const QRegularExpression copyMark("^(.+?)(-Copy\\d{6})+$");
    const QRegularExpressionMatch m = copyMark.match(baseName);
    return m.hasMatch() ? m.captured(1) : baseName;
}

QString AudioCopyFileName(const QString& song, int n) { return song + QString::asprintf("-Copy%06d.wav", n); }

bool IsProgramAudioCopy(const QString& path, const QString& projectFolder)
{
    if (path.isEmpty() || projectFolder.isEmpty()) return false;
    const QString file = resolved(path), folder = QDir(projectFolder).canonicalPath();
    const QFileInfo info(file);
    return !file.isEmpty() && !folder.isEmpty() && info.absolutePath() == folder &&
           SplitAudioCopyName(info.fileName()) && !ProjectFormat::HasForbiddenCharacters(info.fileName());
}

std::function<QString(int)> NamesFrom(const QString& wanted)
{
    const QFileInfo info(wanted);
    const QString folder = info.absolutePath();
    QString base;
    int number = 0;
    if (SplitAudioCopyName(info.fileName(), &base, &number))
        return [=](int n) {
            if (n == 1) return wanted;
            if (n < 1 || n > kLastAudioCopyNumber) return QString();
            // The numbers after the stored one, then those from the first on.
            const int k = (number + n - 2) % kLastAudioCopyNumber + 1;
            return folder + "/" + AudioCopyFileName(base, k);
        };
    const QString stem = folder + "/" + info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    return [=](int n) {
        if (n == 1) return wanted;
        return n < 1 || n > kLastAudioCopyNumber ? QString() : stem + QStringLiteral("-%1").arg(n) + suffix;
    };
}

NamedAudio ProjectAudioOf(const QString& projectPath, qint64* bytesLeft)
{
    NamedAudio named;
    // Only a regular file is read: a FIFO or a device would never answer.
    if (projectPath.isEmpty() || !QFileInfo(projectPath).isFile()) return named;
    QString audio;
    if (!ReadProjectAudioPath(projectPath, &audio, bytesLeft) || audio.isEmpty()) {
        named.unknown = true;
        return named;
    }
    named.path = audio;
    named.file = IdentityOf(audio);
    return named;
}

void WrittenCopies::note(const QString& path)
{
    NamedAudio copy;
    copy.path = QDir::cleanPath(path);
    copy.file = IdentityOf(path);
    if (copy.file.valid) copies << copy;
}

bool WrittenCopies::wrote(const NamedAudio& audio) const
{
    if (!audio.named() || !audio.file.valid || !IdentityOf(audio.path).unchangedFrom(audio.file)) return false;
    const QString path = QDir::cleanPath(audio.path);
    for (const NamedAudio& copy : copies)
        if (copy.path == path && copy.file.unchangedFrom(audio.file)) return true;
    return false;
}

void WrittenCopies::drop(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const auto named = [&](const NamedAudio& c) { return QDir::cleanPath(c.path) == clean; };
    copies.erase(std::remove_if(copies.begin(), copies.end(), named), copies.end());
    putOff.erase(std::remove_if(putOff.begin(), putOff.end(), named), putOff.end());
}

QList<NamedAudio> WrittenCopies::takePutOff()
{
    QList<NamedAudio> taken;
    taken.swap(putOff);
    return taken;
}

namespace {

// The time the calling thread has run (not waited, not been stopped).
qint64 threadMs()
{
    struct timespec t;
    return ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0 ? qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000 : 0;
}

}  // namespace

void ProjectLook::beginLook() { startedMs_ = threadMs(); }

void ProjectLook::endLook()
{
    if (startedMs_ < 0) return;
    spentMs_ += threadMs() - startedMs_;
    startedMs_ = -1;
}

bool ProjectLook::runOut() const
{
    return bytesLeft_ <= 0 || spentMs_ + (startedMs_ < 0 ? 0 : threadMs() - startedMs_) >= kProjectLookMs;
}

QString RemoveCopyNamedByNoProject(const NamedAudio& replaced, WrittenCopies& written, const QString& projectFolder,
                                   const QStringList& folders, const QStringList& projects, LockWait& wait,
                                   ProjectLook& look)
{
    // Only a copy this window made for its song, and only in the Project
    // folder: never a file that was there before, never a song of the user's.
    if (!written.wrote(replaced) || !IsProgramAudioCopy(replaced.path, projectFolder)) return QString();
    // The look at the projects and the removal as one step: a save or unpack
    // of another window that names the copy again does so under this lock,
    // before the look (the look sees its project) or after the removal (it
    // sees the copy gone and writes the audio anew). A lock that another
    // program holds for longer than a moment leaves the copy where it is.
    AudioCopiesLock lock;
    for (int tries = 0;; ++tries) {
        const AudioCopiesLock::Taken taken = lock.take(projectFolder, wait);
        // Tried again by a later removal, when the lock may be had.
        if (taken == AudioCopiesLock::Taken::Busy) written.putOffRemoval(replaced);
        if (taken != AudioCopiesLock::Taken::Held || !written.wrote(replaced) ||
            namedByAProject(replaced, folders, projects, look))
            return QString();
        if (removalHook()) removalHook()(replaced.path);
        // The lock file was removed or replaced while the projects were
        // read: another window may have named the copy under a lock of its
        // own meanwhile. Looked at again under the lock there now (a few
        // times at most: a lock file that keeps going leaves the copy).
        if (lock.stillHeld()) break;
        if (tries == 2) return QString();
    }
    // To the Trash, never unlinked: a project that no rule can see (a
    // duplicate a file manager made elsewhere) may still name it.
    const QString inTrash =
        TrashUnheldFile(replaced.path, replaced.file.device, replaced.file.inode, replaced.file.changedNs);
    if (!inTrash.isEmpty()) written.drop(replaced.path);
    return inTrash;
}

CopyRemovalHook SetCopyRemovalHook(CopyRemovalHook hook)
{
    CopyRemovalHook before = std::move(removalHook());
    removalHook() = std::move(hook);
    return before;
}

ProjectLookHook SetProjectLookHook(ProjectLookHook hook)
{
    ProjectLookHook before = std::move(lookHook());
    lookHook() = std::move(hook);
    return before;
}
