// A small disk for tests of what a program does when the disk fills up: a
// tmpfs of a few kilobytes or megabytes, mounted in a mount namespace of the
// program's own, so that nothing else on the machine ever sees it.
#pragma once

#include <QString>
#include <QStringList>

#include <string>

#include "testsupport.h"

namespace lvtest {

// Runs a program in a mount namespace of its own in which a tmpfs of `bytes`
// bytes is mounted on `folder` (an empty folder). exitCode 97: the machine
// allows no such disk (see SmallDisksPossible).
ProcessResult RunOnSmallDisk(const QString& folder, qint64 bytes, const QString& program, const QStringList& args,
                             int timeoutMs = 120000, const QStringList& extraEnv = {});

// Whether this machine lets a test mount such a disk (root, unshare).
bool SmallDisksPossible();

// Runs one test of this test program (a gtest filter) on a small disk of
// `bytes` bytes mounted on a fresh folder; the child finds the folder in
// LV_SMALL_DISK. `passed` tells whether that one test ran and passed.
struct SmallDiskRun {
    ProcessResult result;
    bool passed = false;
    std::string output() const { return (result.out + result.err).toStdString(); }
};
SmallDiskRun RunTestOnSmallDisk(qint64 bytes, const QString& gtestFilter, const QStringList& extraEnv = {});

}  // namespace lvtest
