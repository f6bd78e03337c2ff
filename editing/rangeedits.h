// The file edits over a highlighted range that both the main window and the
// detail editing window run, so that both cover the same frames: gains and
// silence cover first..last - 1 (last exclusive), fades, deletes and copies
// first..last - 1 inclusive.
#pragma once

#include <QString>

#include "audioeditresult.h"
#include "edittransaction.h"

namespace rangeedit {
AudioEditResult Silence(const QString& source, const QString& destination, const EditRange& r);
AudioEditResult FadeIn(const QString& source, const QString& destination, const EditRange& r);
AudioEditResult FadeOut(const QString& source, const QString& destination, const EditRange& r);
AudioEditResult Delete(const QString& source, const QString& destination, const EditRange& r);
// The range's frames multiplied by gain.
RangeWrite Gain(double gain);
}  // namespace rangeedit
