// Project states and texts for the project text tests: a bare song, a song
// with loops, markers, chords and tags, and the older forms of the file.
#pragma once

#include <QString>

#include "projecttext.h"

namespace lvproject {

// Switches the C library and Qt to a German locale (decimal comma) for the
// rest of the process; the locale is built in a private folder when the
// system has none. False when no German locale could be had.
bool UseGermanLocale();

// A bare song: no markers, loops, chords, tags or companion lines.
ProjectState BareSong();
// Two loops, two markers, chords (with D/F# and one past 1000 s), tags with
// non-ASCII letters, a companion text block.
ProjectState RichSong();
// n zero values each followed by a blank.
QString Zeros(int n);

// A "loop" line of the given count of fields (10, 15, 16 or the current 80).
QString LegacyLoopLine(int fields);

}  // namespace lvproject
