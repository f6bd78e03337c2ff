// Counting the running processes of this program through /proc.
#pragma once

#include <QString>
#include <QStringList>

// The base file names a process of this program runs under: "lorvane5", and
// the name of the running executable itself.
QStringList ProgramModuleNames();

// The base file name of the process's executable (from <procRoot>/<pid>/exe;
// " (deleted)" after an update replaced the file is dropped; without access,
// the kernel's short command name). "<unknown>" when neither can be read.
QString GetProcessModuleBaseName(qint64 processId, const QString& procRoot = QStringLiteral("/proc"));

// The number of running processes whose module base name is one of names
// (the calling process counts itself). 2 when the process list cannot be
// read or holds no process, so that a caller never takes itself for the
// only instance by mistake.
int CountRunningInstances(const QStringList& names = ProgramModuleNames(),
                          const QString& procRoot = QStringLiteral("/proc"));
