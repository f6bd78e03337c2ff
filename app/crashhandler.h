// Crash dumps: a fatal signal (segmentation fault, abort, ...) writes a text
// report with a stack trace into the crash folder, then the signal is raised
// again with its default action, so the process dies by it.
#pragma once

#include <QString>

namespace crashhandler {
// Installs the signal handlers; the folder must exist. Replaces the folder of
// an installed handler.
bool install(const QString& folder);
void remove();
bool installed();
// Path of the last dump written by this process (tests), empty if none.
QString lastDumpPrefix();
}  // namespace crashhandler
