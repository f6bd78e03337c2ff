// Running instances of this program: each running program holds a lock file
// of its own in the Temp folder ("lorvane5-<pid>-<stamp>.instance"). Another
// program is alive while its lock is held; a lock left by a program that was
// killed is stale and taken over (removed) by whoever looks at it. Programs
// are never counted by their process names.
#pragma once

#include <QString>

// Takes this program's lock in `folder` (the Temp folder); true when held.
// Once per process; later calls only report whether it is held.
bool HoldInstanceLock(const QString& folder);
// Gives the lock up (its file is removed).
void ReleaseInstanceLock();
// The number of other programs holding a live lock in `folder`; stale locks
// found on the way are removed.
int CountOtherLiveInstances(const QString& folder);
