// The main program's own version, as it tells it: "<program> --version"
// prints a line whose last word is the version ("Lorvane 5 5.0.0.25"). Only
// the first three numbers count, as in the versions the update server offers.
#pragma once

#include <QString>

#include "version.h"

// False when the program cannot be run, does not end within `timeoutMs`, or
// prints no version.
bool askProgramVersion(const QString& program, UpdateVersion* version, int timeoutMs = 10000);

// The version in a "--version" output, as above; false when there is none.
bool versionFromProgramOutput(const QByteArray& output, UpdateVersion* version);
