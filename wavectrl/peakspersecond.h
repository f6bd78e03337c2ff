// Points of peak data per second of song: every horizontal chart position is
// seconds x PeaksPerSecond. 5000, or 1000 for songs longer than 1200 s; the
// opening of a song sets it before the peaks are scanned.
#pragma once

extern int PeaksPerSecond;
