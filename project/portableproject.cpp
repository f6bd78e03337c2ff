#include "portableproject.h"

#include "atomicfile.h"
#include "audiocopies.h"
#include "audiocopieslock.h"
#include "filepath.h"
#include "heldtemporary.h"
#include "projectformat.h"
#include "projectreplacelock.h"
#include "projecttext.h"
#include "regularfile.h"
#include "workfileversions.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace portable {
namespace {

constexpr qint64 kBlock = 1024 * 1024;

// Copies `bytes` bytes (all that remain when negative) from `in` to `out`,
// every read and write checked.
bool copyStream(QIODevice& in, QIODevice& out, qint64 bytes = -1)
{
    QByteArray block;
    while (bytes != 0) {
        const qint64 want = bytes < 0 ? kBlock : std::min(bytes, kBlock);
        block = in.read(want);
        if (block.isEmpty()) return bytes < 0 && in.atEnd();
        if (out.write(block) != block.size()) return false;
        if (bytes > 0) bytes -= block.size();
    }
    return true;
}

// The file at path holds exactly the rest of `in` from `offset` on; *file
// is the file read. Only a regular file is read (a FIFO or a device would
// never answer).
bool holdsTheRest(const QString& path, QIODevice& in, qint64 offset, FileIdentity* file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    QFile there;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_size) != in.size() - offset ||
        !there.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    *file = IdentityOfOpenFile(fd);
    if (!in.seek(offset)) return false;
    for (;;) {
        const QByteArray mine = in.read(kBlock), theirs = there.read(kBlock);
        if (mine != theirs) return false;
        if (mine.isEmpty()) return in.atEnd() && there.atEnd();
    }
}

// The first of the names tried that holds the same audio (*file, the file
// read), looked for until a name is free; empty when none does.
QString sameAudioThere(QIODevice& in, qint64 offset, const std::function<QString(int)>& names, FileIdentity* file)
{
    for (int n = 1;; ++n) {
        const QString name = names(n);
        if (name.isEmpty() || !QFileInfo::exists(name)) return QString();
        if (holdsTheRest(name, in, offset, file)) return name;
    }
}

}  // namespace

bool IsPlainFileName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\') &&
           !name.contains(QChar(0)) && utf8.size() <= kMaxNameBytes;
}

Error Write(const QString& projectPath, const QString& portablePath, QString* audioPath, FileWriteFailure* failure)
{
    // Only regular files are read: a device or a FIFO named as the project or
    // its audio would never end, or never begin.
    if (KindOfFile(projectPath) != FileKind::Regular) return Error::CannotReadProject;
    QString audio;
    if (!ReadProjectAudioPath(projectPath, &audio) || audio.isEmpty()) return Error::NoAudioPath;
    if (audioPath) *audioPath = audio;
    const QString name = CFilePath(audio).GetFileName();
    if (!IsPlainFileName(name)) return Error::NameTooLong;

    QByteArray text;  // the bytes as saved, so the size matches them
    if (!ReadRegularFile(projectPath, &text, nullptr, kMaxProjectTextBytes)) return Error::CannotReadProject;
    QFile in;
    FileKind audioKind = FileKind::Missing;
    if (!OpenRegularFile(in, audio, &audioKind))
        return IsNotRegularFile(audioKind) ? Error::AudioNotAFile : Error::CannotOpenAudio;
    const qint64 audioBytes = in.size();  // no more than the file held when it was opened

    AtomicFile out(portablePath);
    if (!out.open(QIODevice::WriteOnly)) {
        if (failure) *failure = out.failure();
        return Error::CannotCreate;
    }
    const QByteArray utf8 = name.toUtf8();
    const qint32 size = qToLittleEndian<qint32>(qint32(text.size()));
    const QByteArray header = utf8 + QByteArray(kNameField - utf8.size(), '\0') +
                              QByteArray(reinterpret_cast<const char*>(&size), sizeof size);
    const bool copied = out.write(header) == header.size() && out.write(text) == text.size() &&
                        (audioBytes == 0 || copyStream(in, out, audioBytes));
    if (copied && out.commit()) return Error::None;
    // A failed read of the audio is no failure of the disk.
    if (!out.failure().failed()) out.fail(FileWriteStep::Read, EIO, audio);
    if (failure) *failure = out.failure();
    return Error::WriteFailed;
}

Error ReadContents(const QString& portablePath, Contents* contents)
{
    QFile in;
    FileKind kind = FileKind::Missing;
    if (!OpenRegularFile(in, portablePath, &kind))
        return kind == FileKind::Missing ? Error::NotFound : IsNotRegularFile(kind) ? Error::NotAFile : Error::CannotOpen;
    const QByteArray header = in.read(kHeaderBytes);
    if (header.size() != kHeaderBytes) return Error::BadSize;
    const int end = header.indexOf('\0');
    if (end < 0 || end >= kNameField) return Error::BadName;  // no terminator in the name field
    const QByteArray nameBytes = header.left(end);
    const QString name = QString::fromUtf8(nameBytes);
    if (name.toUtf8() != nameBytes || !IsPlainFileName(name)) return Error::BadName;
    const qint64 size = qFromLittleEndian<qint32>(header.constData() + kNameField);
    if (size <= 0 || size > std::min(in.size() - kHeaderBytes, kMaxProjectTextBytes)) return Error::BadSize;
    const QByteArray text = in.read(size);
    if (text.size() != size) return Error::BadSize;
    contents->audioName = name;
    contents->projectText = text;
    contents->audioOffset = kHeaderBytes + size;
    return Error::None;
}

QString PointAtAudio(const QString& projectText, const QString& audioPath)
{
    // The first audio line points at the unpacked audio; any other is
    // dropped, so the project can name no other file. Lines inside the
    // companion program's text blocks are its own and stay.
    QStringList lines = projectText.split('\n');
    QStringList out;
    out.reserve(lines.size());
    bool pointed = false, inBlock = false;
    for (const QString& line : lines) {
        const bool cr = line.endsWith('\r');
        const QString bare = cr ? line.chopped(1) : line;
        if (inBlock) {
            inBlock = !bare.startsWith("kelvo_rin_textblock_end");
            out << line;
            continue;
        }
        const QString key = ProjectLine::Split(bare).key();
        if (key.startsWith("kelvo_rin_textblock_begin")) inBlock = true;
        if (key != "audio_file_path") {
            out << line;
        } else if (!pointed) {
            out << QStringLiteral("audio_file_path ") + ProjectFormat::Quoted(audioPath) + (cr ? QStringLiteral("\r") : QString());
            pointed = true;
        }
    }
    return pointed ? out.join('\n') : QString();
}

bool CleanUpsMayTake(const QString& fileName)
{
    return fileName.startsWith('.') || IsProgramTemporaryName(fileName) ||
           CWorkFileVersions::IsSeriesFileName(fileName);
}

QString UnpackedAudioName(const QString& storedName, const QString& projectFileName, const QString& portableFileName)
{
    // A name the project text holds as it is (no double quote, tab or line break).
    const QString clean = ProjectFormat::CleanText(storedName);
    // A name that a clean-up of the program takes (its temporary files, the
    // working files, hidden names) would lose the audio with the next sweep
    // of the folder: a copy's name after the project in its place.
    if (CleanUpsMayTake(clean)) {
        QString song = SongNameOf(QFileInfo(projectFileName).completeBaseName());
        if (song.isEmpty() || CleanUpsMayTake(song)) song = QStringLiteral("Audio");
        const QString tail = AudioCopyFileName(QString(), 1);
        return FitFileNameStem(song, tail, kMaxNameBytes) + tail;
    }
    // Never the project's own file (the project would be written over the
    // audio) nor the portable file being read: then a WAV name of its own,
    // as the program's portable files always hold a WAV.
    const auto taken = [&](const QString& name) {
        return name.compare(projectFileName, Qt::CaseInsensitive) == 0 ||
               name.compare(portableFileName, Qt::CaseInsensitive) == 0;
    };
    if (!taken(clean)) return clean;
    const QString base = QFileInfo(clean).completeBaseName();
    QString name = base + QStringLiteral("-Audio.wav");
    for (int n = 2; taken(name); ++n) name = base + QStringLiteral("-Audio%1.wav").arg(n);
    return name;
}

Error Unpack(const QString& portablePath, const Contents& contents, const UnpackTargets& targets, LockWait& wait,
             FileWriteFailure* failure, QString* audioWritten, bool* audioClaimed)
{
    const QString storedText = QString::fromUtf8(contents.projectText);
    if (PointAtAudio(storedText, targets.audio).isEmpty()) return Error::Damaged;
    QFile in;
    if (!OpenRegularFile(in, portablePath) || !in.seek(contents.audioOffset)) return Error::CannotOpen;

    AtomicFile audio(targets.audio), project(targets.project);
    const auto failed = [failure](const AtomicFile& file, Error error) {
        if (failure) *failure = file.failure();
        return error;
    };
    const std::function<QString(int)> names = NamesFrom(targets.audio);
    FileIdentity audioFile;
    QString audioPath = sameAudioThere(in, contents.audioOffset, names, &audioFile);
    // The same audio named again: the look that it is there and the project
    // text naming it are one step under the lock that every removal of a
    // copy takes. Gone or changed since it was read, or the lock held by
    // another program for longer than an unpack waits (its removal may be
    // taking the file), it is written anew.
    AudioCopiesLock lock;
    if (!audioPath.isEmpty()) {
        const bool busy = lock.take(QFileInfo(audioPath).absolutePath(), wait) == AudioCopiesLock::Taken::Busy;
        if (busy || !IdentityOf(audioPath).unchangedFrom(audioFile)) {
            lock.release();
            audioPath.clear();
        }
    }
    const bool claimed = audioPath.isEmpty();
    if (claimed) {
        if (!in.seek(contents.audioOffset)) return Error::CannotOpen;
        if (!audio.open(QIODevice::WriteOnly)) return failed(audio, Error::CannotCreateAudio);
        if (!copyStream(in, audio) || !audio.finish()) {
            if (!audio.failure().failed()) audio.fail(FileWriteStep::Read, EIO, portablePath);
            return failed(audio, Error::WriteFailed);
        }
        audioPath = audio.commitUnderFreeName(1, names);
        if (audioPath.isEmpty()) return failed(audio, Error::WriteFailed);
        audioFile = IdentityOf(audioPath);
    }
    // The project is put in place only while its audio is there, and the
    // unpack succeeds only if the audio is still there once it is.
    if (audioWritten) *audioWritten = audioPath;
    const auto audioThere = [&] { return QFileInfo(audioPath).isFile() && IdentityOf(audioPath).unchangedFrom(audioFile); };
    // A copy claimed here goes again should the project fail: no project
    // names it. Only that very file goes (another may have its name by now).
    bool done = false;
    const auto dropClaimed = qScopeGuard([&] {
        if (!done && claimed)
            RemoveUnheldFile(audioPath, audioFile.device, audioFile.inode, audioFile.changedNs);
    });
    if (!project.open(QIODevice::WriteOnly)) return failed(project, Error::CannotCreateProject);
    const QByteArray bytes = PointAtAudio(storedText, audioPath).toUtf8();
    if (project.write(bytes) != bytes.size() || !project.finish()) return failed(project, Error::WriteFailed);
    if (!audioThere()) return Error::AudioLost;
    // Of two windows replacing the file at once, the later one sees the
    // other's file. A lock that another program holds past the wait (stopped,
    // or hung) is no change of the file: it is replaced without the lock
    // only once the user said so, and a file that went meanwhile takes its
    // name only while nobody has it.
    ProjectReplaceLock replacing;
    bool replace = targets.replaceProject;
    if (replace) {
        LockWait replaceWait;
        const bool busy = replacing.take(targets.project, replaceWait) == ProjectReplaceLock::Taken::Busy;
        if (targets.projectChanged && targets.projectChanged()) return Error::ProjectChanged;
        if (busy && !IdentityOf(targets.project).valid)
            replace = false;
        else if (busy && !targets.withoutGuard)
            return Error::ReplaceBusy;
    }
    if (replace ? !project.commit()
                : project.commitUnderFreeName(1, [&](int n) {
                                     return n == 1 ? targets.project : QString();
                                 }).isEmpty())
        return failed(project, project.failure().error == EEXIST ? Error::CannotCreateProject : Error::WriteFailed);
    done = true;
    if (audioClaimed) *audioClaimed = claimed;
    return audioThere() ? Error::None : Error::AudioLostAfterProject;
}

}  // namespace portable
