// Reading a file the user named (a project, a playlist, a portable project,
// the chord list, the configuration with its presets, a chord dictionary, the
// old file before a save replaces it): only a regular file is read, and it is
// opened without waiting. A named pipe (FIFO) or a device of that name would
// keep the reader waiting until another program opens its other end, or
// never end: its type is looked at before it is opened, it is opened with
// O_NONBLOCK (a pipe put there meanwhile opens at once) and looked at again
// once open. A symbolic link to a regular file is read like the file.
//
// Qt Core only; any thread.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;

// What a name is.
enum class FileKind { Missing, Regular, Folder, Pipe, Device, Socket, Other };

// What the name leads to now (a link is followed).
FileKind KindOfFile(const QString& path);
FileKind KindOfFile(const char* nativePath);

// Opens the regular file at path for reading (close-on-exec); -1 when there
// is none. *kind (when given) says what the name is: Regular when the file
// was there but could not be opened (errno says why).
int OpenRegularFile(const QString& path, FileKind* kind = nullptr);
int OpenRegularFile(const char* nativePath, FileKind* kind = nullptr);

// The same, as a QFile opened ReadOnly (plus `extra`, such as Text) that
// closes the file when it is closed.
bool OpenRegularFile(QFile& file, const QString& path, FileKind* kind = nullptr,
                     QIODevice::OpenMode extra = QIODevice::NotOpen);

// The whole content of the regular file at path (an empty file gives an empty,
// non-null array). false when it is no regular file, cannot be read, or
// holds more than maxBytes (when maxBytes >= 0).
bool ReadRegularFile(const QString& path, QByteArray* bytes, FileKind* kind = nullptr, qint64 maxBytes = -1);

// True for a name that is there but is no regular file.
inline bool IsNotRegularFile(FileKind kind) { return kind != FileKind::Missing && kind != FileKind::Regular; }

// What the name is, in words ("a named pipe (FIFO)", "a device", "a folder").
QString FileKindWords(FileKind kind);

// A sentence for a message about a name that is no regular file ("It is a
// named pipe (FIFO), not a regular file, and was not read.").
QString NotRegularFileText(FileKind kind);
