// Renders an export plan to a WAV file the way the user practises the song:
// plain pieces copied, pieces with their own tempo or pitch pulled through a
// fresh time-stretch instance each, every piece through its equaliser preset
// and vocal reduction (which the host puts on the render stream), scaled by
// the main volume and written in the song's own sample format.
//
// Each piece reads exactly its source frames and is drained to its full
// length, so pieces join without a skipped or repeated frame. The file is
// written under a temporary name beside the target and takes the target's
// place only when complete. Runs on the calling thread; the host's reports
// come from there.
#pragma once

#include "exportplan.h"
#include "lvaudio.h"

#include <QString>

class ExportRenderHost {
public:
    virtual ~ExportRenderHost() = default;
    // Sets the piece's equaliser preset and vocal reduction on the render
    // stream, replacing what the previous piece set.
    virtual void applyExportEffects(lvaudio::Handle stream, const ExportSection& values) = 0;
    // Takes them off the stream again (the render is over).
    virtual void removeExportEffects(lvaudio::Handle stream) = 0;
    // The share of the work done (0..1); false asks the render to stop.
    virtual bool exportProgress(double done) = 0;
    // The complete file, still under its temporary name: what else belongs
    // in it (the song's tags) is written into it here, before it takes the
    // target's place.
    virtual void finishExportFile(const QString& path) { Q_UNUSED(path); }
};

struct ExportRenderSettings {
    int lambda = 200;
    int quality = 303;
    int tuningCents = 0;
    double formantFactor = 1.0;  // 1.0 keeps the formants where the pitch puts them
    float volume = 1.0f;         // linear factor on every sample
    int passes = 1;              // how many times the plan is written (1..100)
};

enum class ExportRenderResult {
    Ok,
    SourceFailed,   // the song's working file could not be opened
    TargetFailed,   // the output file could not be created
    StretchFailed,  // no time-stretch instance for a piece
    WriteFailed,    // a write failed (disk full, ...)
    Cancelled,
};

ExportRenderResult RenderExport(const QString& source, const QString& target, const QVector<ExportPiece>& plan,
                                const ExportRenderSettings& settings, ExportRenderHost* host);
