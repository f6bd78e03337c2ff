// The chart's part of the project text: one line per marker and per loop, and
// their reading in the current form and in the older loop forms.
#pragma once

#include <QList>
#include <QString>

#include "looprecord.h"
#include "markerrecord.h"

struct ProjectLine;

// "marker \"label\" seconds\n" per marker, and one empty line after the last.
void AppendMarkerProjectLines(QString& text, const QList<MarkerRecord>& markers);
// The loop line: label, start, end, pitch, tempo, vocal reduction, preset name
// and 64 values, repeat count, delay, bypass, the speed trainer's start, end,
// change and bypass, show-details.
void AppendLoopProjectLine(QString& text, const LoopRecord& loop);

// A marker line ("marker", label, seconds); false when a field is missing.
bool ReadMarkerProjectLine(const ProjectLine& line, MarkerRecord* marker);
// Limits of the loop values read from a file: the speed trainer's start,
// end and step (percent) and the delay before a repeat (seconds).
constexpr int kMaxTrainerPercent = 1000000;
constexpr int kMaxLoopDelaySeconds = 3600;

// A loop line of a file of the given version in any of the forms the program
// ever wrote (80/79 fields; before 5.0 also 10, 15 and 16 fields); false when
// the line fits none. The end is not yet snapped to the song's end. The
// trainer values are kept within +-kMaxTrainerPercent and the delay within 0
// .. kMaxLoopDelaySeconds.
bool ReadLoopProjectLine(const ProjectLine& line, double version, LoopRecord* loop);
