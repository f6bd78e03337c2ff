#include "trashedaudio.h"

#include <QFileInfo>
#include <QStringList>

#include <cmath>

#include "soundfile.h"
#include "trash.h"

namespace {

// The most files of one list the message names.
constexpr int kMostNamed = 5;

// A file in the Trash is the project's audio as it was saved: the size the
// project records, or the length of its song (its size over its bitrate),
// within what the bitrate's rounding to whole kbps leaves open.
bool fits(const QString& file, const SongSourceFigures& figures)
{
    const QFileInfo info(file);
    if (!info.isFile() || !figures.known()) return false;
    if (info.size() == figures.bytes) return true;
    if (figures.bitrateKbps <= 0 || figures.bytes <= 0) return false;
    CSoundFile sound;
    if (!sound.openRead(file) || sound.sampleRate() <= 0) return false;
    const double seconds = double(sound.frames()) / sound.sampleRate();
    const double recorded = double(figures.bytes) / (figures.bitrateKbps * 125.0);
    return std::abs(seconds - recorded) <= recorded * 0.5 / figures.bitrateKbps + 0.05;
}

QString when(const TrashedFile& file)
{
    return file.deleted.isValid() ? " on " + file.deleted.toString("yyyy-MM-dd hh:mm") : QString();
}

// "\t<file> (moved there on <date>)" a line, the first few.
QString listed(const QList<TrashedFile>& files)
{
    QStringList lines;
    for (int i = 0; i < files.size() && i < kMostNamed; ++i)
        lines << "\t" + files[i].pathInTrash + (files[i].deleted.isValid() ? " (moved there" + when(files[i]) + ")" : QString());
    if (files.size() > kMostNamed) lines << QStringLiteral("\t... and %1 more").arg(files.size() - kMostNamed);
    return lines.join('\n');
}

const QString kRestore = QStringLiteral("Restore it from the Trash (or move it back to the path above), and try again.");
const QString kRestoreOwn =
    QStringLiteral("Restore this project's audio from the Trash (or move it back to the path above), and try again.");

}  // namespace

QString TrashedAudioText(const QString& path, const SongSourceFigures* figures)
{
    const QList<TrashedFile> trashed = TrashedFrom(path);
    if (trashed.isEmpty()) return QString();
    // What the Trash holds, when nothing tells the files apart.
    if (!figures || !figures->known()) {
        if (trashed.size() == 1)
            return "\n\nA file from this path is in the Trash, moved there" + when(trashed[0]) + ":\n\n\t" +
                   trashed[0].pathInTrash + "\n\n" + kRestore;
        return "\n\nFiles from this path are in the Trash, the last one moved there first:\n\n" + listed(trashed) +
               "\n\nRestore the one that is this song from the Trash (or move it back to the path above), and try "
               "again.";
    }
    QList<TrashedFile> own, others;
    for (const TrashedFile& file : trashed) (fits(file.pathInTrash, *figures) ? own : others) << file;
    if (own.isEmpty()) {
        const QString which = trashed.size() == 1 ? "A file from this path is in the Trash, but it does not have"
                                                  : "Files from this path are in the Trash, but none of them has";
        return "\n\n" + which +
               " the size or the length that this project records for its song: it may be other audio (or the "
               "song after an edit).\n\n" +
               listed(trashed) +
               "\n\nRestored, the project opens with that audio, whatever it is, and its markers and loops may not "
               "fit it.";
    }
    QString text;
    if (trashed.size() == 1)
        text = "\n\nA file from this path is in the Trash, moved there" + when(own[0]) + ":\n\n\t" + own[0].pathInTrash;
    else if (own.size() == 1)
        text = "\n\nFiles from this path are in the Trash. This project's audio (with the size or the length the "
               "project records for its song) is the one moved there" +
               when(own[0]) + ":\n\n\t" + own[0].pathInTrash;
    else
        text = "\n\nFiles from this path are in the Trash. These have the size or the length this project records "
               "for its song; its audio is one of them:\n\n" +
               listed(own);
    if (!others.isEmpty())
        text += (others.size() == 1 ? "\n\nThe other one is other audio:\n\n" : "\n\nThe others are other audio:\n\n") +
                listed(others);
    return text + "\n\n" + (trashed.size() == 1 ? kRestore : kRestoreOwn);
}
