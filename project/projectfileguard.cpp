/*
 * Tracks what a window last read or wrote as its project file, kept as a SHA-256 digest of the
 * bytes, so a later save can compare it with the file on disk. SeenProjectFile pairs a file
 * identity with such a digest and is taken when a save decides to replace the file. LoopsLeftOut
 * sorts loops the store refused by reason, and LoopsLeftOutText turns those counts into the
 * message. A single process-wide replace hook is kept in a function-local static: it can be
 * swapped, and it is run right before a replacement.
 */
#include "projectfileguard.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <cmath>

#include "projecttext.h"

namespace {

// Every content comparison in this file compares these digests, never the raw bytes.
QByteArray hashOf(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// The content of the file, or a null array when it cannot be read or is no
// regular file (a FIFO is never waited on).
QByteArray fileBytes(const QString& path)
{
    QByteArray bytes;
    // On failure this returns a null array, and callers test isNull to tell "could not read" apart
    // from content.
    return ReadRegularFile(path, &bytes) ? bytes : QByteArray();
}

// The content's hash, or empty when the file cannot be read as a project
// text (none, too large, unreadable).
QByteArray projectHashOf(const QString& path)
{
    QByteArray bytes;
    // Reads at most kMaxProjectTextBytes. A SHA-256 digest is never empty, so an empty result can
    // only mean the file could not be read as a project text.
    return ReadRegularFile(path, &bytes, nullptr, kMaxProjectTextBytes) ? hashOf(bytes) : QByteArray();
}

ProjectReplaceHook& projectReplaceHook()
{
    // Created on first use and shared by every caller; it starts empty, so RunProjectReplaceHook
    // does nothing until a hook is set.
    static ProjectReplaceHook hook;
    return hook;
}

}  // namespace

QString NotAProjectText(const QString& path)
{
    const QFileInfo info(path);
    const QString real = info.isSymLink() ? info.canonicalFilePath() : path;
    QString text = "The file that would be replaced is not a Lorvane Project File:\n\n\t" + real;
    // The link line is added only when the shown name differs from the name given, for example
    // when the name is a symbolic link.
    if (real != path) text += "\n\nIt is what this name links to:\n\n\t" + path;
    return text;
}

SeenProjectFile::SeenProjectFile(const QString& path) : path_(path), file_(IdentityOf(path))
{
    // When no file existed, hash_ stays empty.
    if (file_.valid) hash_ = projectHashOf(path);
}

bool SeenProjectFile::changedSince() const
{
    const FileIdentity now = IdentityOf(path_);
    // A file that is gone now loses nothing, so it never counts as changed.
    if (!now.valid) return false;
    // Nothing was there before and a file is there now.
    if (!file_.valid) return true;
    // The same identity as when the file was seen needs no read of the content.
    if (now.unchangedFrom(file_)) return false;
    // Touched, linked, or written anew: changed only when its content is another.
    return hash_.isEmpty() || projectHashOf(path_) != hash_;
}

void RunProjectReplaceHook(const QString& projectPath)
{
    if (projectReplaceHook()) projectReplaceHook()(projectPath);
}

ProjectReplaceHook SetProjectReplaceHook(ProjectReplaceHook hook)
{
    ProjectReplaceHook& installed = projectReplaceHook();
    ProjectReplaceHook before = std::move(installed);
    installed = std::move(hook);
    return before;
}

void LoopsLeftOut::refused(const LoopRecord& loop, int storeCount)
{
    // The order of the tests matters. A full store counts the loop as over the limit even when its
    // positions are also bad. Otherwise, a loop with sane positions can only have been refused for
    // overlapping. Example: start 2, end 1 counts as invalid.
    if (storeCount >= MaxLoopCount)
        ++overLimit;
    else if (std::isfinite(loop.start) && std::isfinite(loop.end) && loop.start >= 0 && loop.end > loop.start &&
             loop.tempo > 0)
        ++overlapping;
    else
        ++invalid;
}

QString LoopsLeftOutText(const LoopsLeftOut& left, const QString& projectPath)
{
    QString reasons;
    if (left.overLimit > 0)
        reasons += QStringLiteral("\n\t%1 over the limit of %2 loops").arg(left.overLimit).arg(MaxLoopCount);
    if (left.overlapping > 0)
        reasons += QStringLiteral("\n\t%1 overlapping (or too close to) another loop").arg(left.overlapping);
    if (left.invalid > 0)
        reasons += QStringLiteral("\n\t%1 with positions that are not valid").arg(left.invalid);
    // Example: overLimit 3, invalid 1, inFile 10 gives "4 of the 10 loops" followed by two reason
    // lines. The last arg fills %3 and %4 in one pass, so a "%" in the path is never substituted
    // again.
    return QStringLiteral("%1 of the %2 loops in this Project File were left out:\n\n\t%3\n%4\n\n"
                          "The file still holds them. Before a save would remove them from it, "
                          "you will be asked.")
        .arg(left.count())
        .arg(left.inFile)
        .arg(projectPath, reasons);
}

QString NewerProjectVersion(const QString& path)
{
    QString text;
    // A file that cannot be loaded is treated like one of this version: the result is empty.
    if (!LoadProjectFile(path, &text)) return QString();
    const ProjectReading reading = ReadProjectText(text, ProjectReadMode::File);
    return reading.newerVersion ? reading.versionText : QString();
}

void ProjectFileGuard::remember(const QString& path, const QByteArray& bytes)
{
    path_ = path;
    hash_ = hashOf(bytes);
    // This clears the loop counts, so setLoopsLeftOut must come after remember.
    loops_ = LoopsLeftOut();
}

void ProjectFileGuard::rememberFile(const QString& path)
{
    const QByteArray bytes = fileBytes(path);
    remember(path, bytes);
    // remember hashed the null array, which gives a non-empty digest. Clearing it makes both disk
    // checks answer false for a file that could not be read.
    if (bytes.isNull()) hash_.clear();
}

void ProjectFileGuard::forget()
{
    path_.clear();
    hash_.clear();
    loops_ = LoopsLeftOut();
}

bool ProjectFileGuard::changedOnDisk(const QString& path) const
{
    // This is false for another path, for no remembered digest, and below for a file unreadable
    // now.
    if (path.isEmpty() || path != path_ || hash_.isEmpty()) return false;
    const QByteArray now = fileBytes(path);
    return !now.isNull() && hashOf(now) != hash_;
}

// This is not the negation of changedOnDisk: both answer false when nothing is known or the file
// cannot be read.
bool ProjectFileGuard::unchangedOnDisk(const QString& path) const
{
    if (path.isEmpty() || path != path_ || hash_.isEmpty()) return false;
    const QByteArray now = fileBytes(path);
    return !now.isNull() && hashOf(now) == hash_;
}

bool ProjectFileGuard::wouldDropLoops(const QString& path, int loopsNow) const
{
    // Example: the file held 12 loops and 2 were left out, so the window holds 10. Saving 10 loops
    // gives 10 < 12, which is true.
    return !path.isEmpty() && path == path_ && loops_.count() > 0 && loopsNow < loops_.inFile;
}
