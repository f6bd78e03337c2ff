// Marker and loop lines of the project text.
#include "overlayprojectlines.h"

#include "eqparse.h"
#include "eqprojectline.h"
#include "projectformat.h"

using ProjectFormat::AppendReal;

// Writes one line per marker (the word marker, the quoted label and the position) and then one
// blank line after the block, which an empty list leaves out.
void AppendMarkerProjectLines(QString& text, const QList<MarkerRecord>& markers)
{
    for (const MarkerRecord& m : markers) {
        text += QLatin1String("marker ");
        ProjectFormat::AppendQuoted(text, m.label);
        text += QLatin1Char(' ');
        AppendReal(text, m.position);
        text += QLatin1Char('\n');
    }
    if (!markers.isEmpty()) text += QLatin1Char('\n');
}

void AppendLoopProjectLine(QString& text, const LoopRecord& loop)
{
    // Fields in order: loop, label, start, end, pitch, tempo, vocal reduction, preset name, the EQ
    // values, count, delay, bypass, the three trainer numbers, trainer bypass and show-details;
    // readCurrentLoop reads them back by these positions.
    text += QStringLiteral("loop ") + ProjectFormat::Quoted(loop.label) + QLatin1Char(' ');
    AppendReal(text, loop.start);
    text += QLatin1Char(' ');
    AppendReal(text, loop.end);
    text += QLatin1Char(' ');
    ProjectFormat::AppendIntegers(text, {loop.pitch, loop.tempo, loop.vocalReduction});
    text += ProjectFormat::Quoted(loop.preset.name);
    AppendEqProjectValues(text, loop.preset);
    ProjectFormat::AppendIntegers(text, {loop.count, loop.delay, loop.bypass ? 1 : 0, loop.trainerStart,
                                         loop.trainerEnd, loop.trainerChange, loop.trainerBypass ? 1 : 0});
    ProjectFormat::AppendInteger(text, loop.showDetails ? 1 : 0);
    text += QLatin1Char('\n');
}

bool ReadMarkerProjectLine(const ProjectLine& line, MarkerRecord* marker)
{
    // A line needs a word, a label and a position; one with fewer than 3 fields is rejected.
    if (line.count() < 3) return false;
    marker->label = line.text(1);
    marker->position = line.real(2);
    return true;
}

namespace {

// The current form: 79 fields (64 values, no show-details) or more (the
// value count is n - 16 and the last field is show-details).
bool readCurrentLoop(const ProjectLine& t, LoopRecord* loop)
{
    // Fields 0 and 1 are the word and the label; EQ values run from field 8, and the seven loop
    // fields after them start at k. E.g. 80 fields give e 64, k 72 and show-details in field 79.
    const int n = t.count();
    if (n < 79) return false;
    const int e = n == 79 ? 64 : n - 16;
    loop->showDetails = n > 79 && t.flag(n - 1);
    loop->start = t.real(2);
    loop->end = t.real(3);
    loop->pitch = t.integer(4);
    loop->tempo = t.integer(5);
    loop->vocalReduction = t.integer(6);
    loop->preset = LV_PRESET_DATA();
    // A value count other than the preset's own leaves the default preset, but the fields after
    // the values are still read from k.
    if (e == LV_PRESET_DATA::kValueCount) {
        loop->preset.name = t.text(7);
        ReadEqProjectValues(t, 8, &loop->preset);
    }
    const int k = e + 8;
    loop->count = t.integer(k);
    loop->delay = t.integer(k + 1);
    loop->bypass = t.flag(k + 2);
    loop->trainerStart = t.integer(k + 3);
    loop->trainerEnd = t.integer(k + 4);
    loop->trainerChange = t.integer(k + 5);
    loop->trainerBypass = t.flag(k + 6);
    return true;
}

}  // namespace

bool ReadLoopProjectLine(const ProjectLine& t, double version, LoopRecord* loop)
{
    // The record is built locally and copied out only on success, so a rejected line leaves *loop
    // unchanged.
    LoopRecord r;
    r.label = t.text(1);
    // Lines of version 5 or later, or with more than 16 fields, use the current form; older lines
    // are told apart by their field count.
    if (version >= 5.0 || t.count() > 16) {
        if (!readCurrentLoop(t, &r)) return false;
    } else if (t.count() == 15) {
        r.start = t.real(2);
        r.end = t.real(3);
        r.pitch = t.integer(4);
        r.tempo = t.integer(5);
        r.vocalReduction = t.integer(6);
        r.preset = ParseEqPresetValues(t.text(7));
        r.count = t.integer(8);
        r.delay = t.integer(9);
        r.bypass = t.flag(10);
        r.trainerStart = t.integer(11);
        r.trainerEnd = t.integer(12);
        r.trainerChange = t.integer(13);
        r.trainerBypass = t.flag(14);
    } else if (t.count() == 16) {
        r.bypass = t.flag(2);
        r.start = t.real(3);
        r.end = t.real(4);
        r.pitch = t.integer(5);
        r.tempo = t.integer(6);
        r.count = t.integer(7);
        r.delay = t.integer(8);
        r.trainerStart = t.integer(9);
        r.trainerEnd = t.integer(10);
        r.trainerChange = t.integer(11);
        r.trainerBypass = t.flag(12);
        r.preset = ParseEqPresetValues(t.text(14));
        r.preset.name = t.text(13);
        r.vocalReduction = t.integer(15);
    } else if (t.count() == 10) {
        r.start = t.real(2);
        r.end = t.real(3);
        r.pitch = t.integer(4);
        r.tempo = t.integer(5);
        r.vocalReduction = t.integer(6);
        r.count = t.integer(8);
        r.delay = t.integer(9);
        r.bypass = false;
        r.trainerStart = 0;
        r.trainerEnd = 10000;
        r.trainerChange = 0;
        r.trainerBypass = true;
    } else {
        return false;
    }
    // The practice logic multiplies these (tempo x 100, delay x 1000) and adds
    // the trainer's step to its tempo: values from a file are kept to a range
    // where that arithmetic cannot overflow.
    for (int* value : {&r.trainerStart, &r.trainerEnd, &r.trainerChange})
        *value = qBound(-kMaxTrainerPercent, *value, kMaxTrainerPercent);
    // E.g. a negative delay becomes 0.
    r.delay = qBound(0, r.delay, kMaxLoopDelaySeconds);
    *loop = r;
    return true;
}
