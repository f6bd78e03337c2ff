// The chord list's line of the project text: "chords_list" and one field per
// chord, "time:name" with "/" of a slash chord written as "|".
#pragma once

#include <QList>
#include <QString>

#include "chordentry.h"

struct ProjectLine;

// The whole line with its "\n"; empty for an empty list.
QString ChordsProjectLine(const QList<ChordEntry>& chords);
// The chords of a "chords_list" line; a field's time ends at its first ":"
// (the name may hold ":" too), fields without ":" are skipped; "|" in a name
// is read back as "/".
QList<ChordEntry> ReadChordsProjectLine(const ProjectLine& line);
