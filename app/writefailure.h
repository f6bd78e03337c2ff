// What the user is told when a file could not be written: one sentence that
// names the cause (a full disk, a name too long, no right to write...) and
// the folder or name it concerns, for the program's messages to end with.
#pragma once

#include <QString>

#include "atomicfile.h"

// "The disk is full: there is no room left in the folder\n\n\t<folder>" and
// the like; an unknown cause is given in the system's own words.
QString WriteFailureReason(const FileWriteFailure& failure);

// True when the failure means the disk (or the user's share of it) is full.
bool IsDiskFull(const FileWriteFailure& failure);

// A failure for a write that another program made and only reported as
// failed: ENOSPC when the folder of path has (almost) no room left, else
// no failure.
FileWriteFailure FolderFullFailure(const QString& path);
