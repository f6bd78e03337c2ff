// Reverb rendered into a section of a song file: the frames before and after
// the section are copied sample for sample, the section goes through a fresh
// reverb whose tail ends with the section, and the file keeps its format and
// its length to the frame.
#pragma once

#include "audioeditresult.h"
#include "effects.h"

#include <QString>
#include <QtGlobal>

class CEditProgress;

// Frames first to end - 1 (end beyond the file: to its end) get the reverb.
// Results as the file edits (audioedit.h); AudioEditCancelled when the
// progress receiver asked to stop.
AudioEditResult ApplyReverbToSection(const QString& source, const QString& destination, qint64 first, qint64 end,
                                     const lvaudio::ReverbParameters& parameters, CEditProgress* progress);
