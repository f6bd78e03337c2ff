// Where the helper programs of the song analysis are: the key finder
// ("keyfinder" beside the main program, else on the search path) and the
// notation program ("MuseScore/bin/MuseScore" beside the program folder,
// else "musescore3" on the search path).
#pragma once

#include <QString>

// The notation program as the distribution packages it: the name of its
// package and of the program the package installs.
extern const char* const kNotationPackage;

// The program to start, or "" when it is not installed.
QString KeyFinderProgramPath();
QString NotationProgramPath();
// Where the program is expected (for the messages that say it is missing).
QString KeyFinderExpectedPath();
QString NotationExpectedPath();

class QWidget;
// "Couldn't find <name> App: "<path>"" with a "Don't show this message
// again" box; ticking it writes true to dontShowKey.
void ShowMissingProgramAlert(QWidget* owner, const QString& name, const QString& programPath,
                             const QString& dontShowKey);
// False once the user ticked "Don't show this message again" for dontShowKey.
bool MissingProgramAlertWanted(const QString& dontShowKey);
