// Names of CD tracks for the rip dialog's list and for the ripped files:
// entry texts with the track's length, names from CD-Text or from the online
// disc database's record, and the file names made from them.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// " (m:ss)" for a track of that many 44.1 kHz frames; " (data)" for -1.
QString RipLengthSuffix(std::int64_t frames);
// "1.50 s": a length of that many 44.1 kHz frames in seconds.
QString RipDuration(std::int64_t frames);
// "Track 01": the base name followed by the two-digit track number.
QString RipBaseName(const QString& base, int track);
// "01 First Song": the two-digit number, a blank and at most 200 characters of the title.
QString RipTitledName(int track, const QString& title);
// Track titles from the database's record ("TTITLE0=..." lines, a title
// split over several lines joined): one per track in order, stopping at the
// first track that has none.
QStringList RipDatabaseTitles(const QString& record, int trackCount);
// A plain file name from an entry text: no path separators or characters
// file systems refuse, no control characters, no leading dots or blanks
// ("Track 01 (3:45)" -> "Track 01 (3-45)"; "../x" -> "-x").
QString RipFileName(const QString& entry);
