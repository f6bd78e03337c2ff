#include "audiocopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include "heldtemporary.h"
#include "projecttext.h"

namespace {

constexpr int kLastCopyNumber = 999999;

// Every project file that may name the copy: those of the folders and the ones named.
QStringList projectFiles(const QStringList& folders, const QStringList& projects)
{
    QStringList files = projects;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        const QDir dir(folder);
        for (const QString& name : dir.entryList({"*.lvp"}, QDir::Files | QDir::Hidden | QDir::System))
            files << dir.absoluteFilePath(name);
    }
    files.removeDuplicates();
    return files;
}

}  // namespace

FileIdentity IdentityOf(const QString& path)
{
    FileIdentity id;
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return id;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.valid = true;
    return id;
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

std::function<QString(int)> NamesFrom(const QString& wanted)
{
    const QFileInfo info(wanted);
    const QString folder = info.absolutePath();
    QString base;
    int number = 0;
    if (SplitAudioCopyName(info.fileName(), &base, &number))
        return [=](int n) {
            const int k = number + n - 1;
            if (n == 1) return wanted;
            return n < 1 || k > kLastCopyNumber ? QString() : folder + "/" + base + QString::asprintf("-Copy%06d.wav", k);
        };
    const QString stem = folder + "/" + info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    return [=](int n) {
        if (n == 1) return wanted;
        return n < 1 || n > kLastCopyNumber ? QString() : stem + QStringLiteral("-%1").arg(n) + suffix;
    };
}

NamedAudio ProjectAudioOf(const QString& projectPath)
{
    NamedAudio named;
    // Only a regular file is read: a FIFO or a device would never answer.
    if (projectPath.isEmpty() || !QFileInfo(projectPath).isFile()) return named;
    QString audio;
    if (!ReadProjectAudioPath(projectPath, &audio) || audio.isEmpty()) return named;
    named.path = audio;
    named.file = IdentityOf(audio);
    return named;
}

bool RemoveCopyNamedByNoProject(const NamedAudio& replaced, const QStringList& folders, const QStringList& projects)
{
    // Only the program's own copies go, never a song of the user's that a
    // project happened to name.
    if (!replaced.named() || !replaced.file.valid || !SplitAudioCopyName(QFileInfo(replaced.path).fileName()))
        return false;
    const QString cleanPath = QDir::cleanPath(replaced.path);
    for (const QString& project : projectFiles(folders, projects)) {
        const NamedAudio other = ProjectAudioOf(project);
        if (other.named() && (other.file == replaced.file || QDir::cleanPath(other.path) == cleanPath)) return false;
    }
    return RemoveUnheldFile(replaced.path, replaced.file.device, replaced.file.inode);
}
