#include "trashedaudio.h"

#include <QFileInfo>
#include <QStringList>

#include <cmath>

#include <sndfile.h>
#include <unistd.h>

#include "regularfile.h"
#include "trash.h"

namespace {

// The most files of one list the message names.
constexpr int kMostNamed = 5;

// How long the audio file plays, in seconds; -1 when it is no regular
// file or no sound file. Whatever else the Trash holds under that name (a
// FIFO, a device, a link to one) is never opened: a FIFO would keep the
// window waiting for a writer for good.
double secondsOf(const QString& file)
{
    const int fd = OpenRegularFile(file);
    if (fd < 0) return -1;
    SF_INFO info{};
    SNDFILE* const sound = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    const bool read = sound && info.channels > 0 && info.samplerate > 0;
    if (sound) sf_close(sound);
    ::close(fd);
    return read ? double(info.frames) / info.samplerate : -1;
}

// A file in the Trash is the project's audio as it was saved: the size the
// project records, or the length of its song (its size over its bitrate),
// within what the bitrate's rounding to whole kbps leaves open.
bool fits(const QString& file, const SongSourceFigures& figures)
{
    const QFileInfo info(file);
    if (!info.isFile() || !figures.known()) return false;
    if (info.size() == figures.bytes) return true;
    if (figures.bitrateKbps <= 0 || figures.bytes <= 0) return false;
    const double seconds = secondsOf(file);
    if (seconds < 0) return false;
    const double recorded = double(figures.bytes) / (figures.bitrateKbps * 125.0);
    return std::abs(seconds - recorded) <= recorded * 0.5 / figures.bitrateKbps + 0.05;
}

QString when(const TrashedFile& file)
{
    return file.deleted.isValid() ? " on " + file.deleted.toString("yyyy-MM-dd hh:mm") : QString();
}

// How long the audio file plays ("3:07"), empty when it cannot be read.
QString lengthOf(const QString& file)
{
    const double played = secondsOf(file);
    if (played < 0) return QString();
    const qint64 seconds = std::llround(played);
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

// "\t<file> (moved there on <date>, 3:07 long)" a line, the first few.
QString listed(const QList<TrashedFile>& files)
{
    QStringList lines;
    for (int i = 0; i < files.size() && i < kMostNamed; ++i) {
        QStringList about;
        if (files[i].deleted.isValid()) about << "moved there" + when(files[i]);
        if (const QString length = lengthOf(files[i].pathInTrash); !length.isEmpty()) about << length + " long";
        lines << "\t" + files[i].pathInTrash + (about.isEmpty() ? QString() : " (" + about.join(", ") + ")");
    }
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
    // None fits: the figures may not describe the project's audio at all
    // (they are of the file the song came from: a video's, a WMA or MIDI
    // file's, a CD track's differ from its copy, and so does a song edited
    // after), so nothing tells whether a file is its audio or other audio.
    if (own.isEmpty()) {
        const QString which = trashed.size() == 1 ? "A file from this path is in the Trash, but it does not have"
                                                  : "Files from this path are in the Trash, but none of them has";
        const QString tell = trashed.size() == 1 ? "whether it is this project's audio"
                                                 : "which one (if any) is this project's audio";
        return "\n\n" + which + " the size or the length that this project records for its song, so it cannot "
               "tell " + tell + ". Those figures are of the file the song came from: a song from a video, a WMA or "
               "MIDI file or a CD does not keep them in its audio, nor does a song edited after its project was "
               "saved.\n\n" + listed(trashed) +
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
