// The user's Trash, as the desktop's file managers keep it (the trash
// folders of freedesktop.org: "Trash" in the data folder for files on its
// disk, ".Trash-<uid>" (or ".Trash/<uid>") at the top of any other disk),
// each file in "files" with a note in "info" of the path it came from (from
// the disk's top in a disk's own trash) and when it went. A file moved there
// is renamed, never copied, and never over a file of the Trash: it stays on
// its disk, and a file that cannot be renamed there stays where it is. A
// disk's trash folders are used, and read, only where they are real folders
// (no links) that belong to the user, whatever their mode (a stick's file
// system shows the mode it was mounted with); made, they are 0700.
//
// Qt's QFile::moveToTrash (Qt 5.15) is not used: with no data folder yet it
// moves the file into a folder of the working folder, and it writes the
// original path without the escapes that file managers read it back with.
//
// Qt Core only; any thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

struct TrashedFile {
    QString pathInTrash;   // the file in the Trash's "files" folder
    QString originalPath;  // where it was
    QDateTime deleted;     // when it went (local time)
};

// Moves the file (or link) that `path` names into the Trash; returns where it
// is now, or an empty path when it could not be moved (it is where it was).
QString MoveToTrash(const QString& path);

// The files in the Trash that were at `originalPath` (the disk's own trash
// and the data folder's), the last one moved there first. Only the notes
// named as MoveToTrash or the desktop's file manager names those of a file
// of that name are read, the newest hundred at the most.
QList<TrashedFile> TrashedFrom(const QString& originalPath);

// The same checks as RemoveUnheldFile (heldtemporary.h), and the file is
// moved to the Trash instead of removed: where it is in the Trash, empty
// when it stayed.
QString TrashUnheldFile(const QString& path, quint64 device, quint64 inode, qint64 changedNs = -1);

// Tests: called with the name in the Trash that a file is about to be
// renamed to, after the look that found the name free. Returns the hook
// installed before.
using TrashMoveHook = std::function<void(const QString& pathInTrash)>;
TrashMoveHook SetTrashMoveHook(TrashMoveHook hook);
