// The file edits over a highlighted range that both the main window and the
// detail editing window run, so that both cover the same frames: gains and
// silence cover first..last - 1 (last exclusive), fades, deletes and copies
// first..last - 1 inclusive.
#pragma once

#include <QString>

#include "audioeditresult.h"
#include "edittransaction.h"

class QWidget;

namespace rangeedit {
AudioEditResult Silence(const QString& source, const QString& destination, const EditRange& r);
AudioEditResult FadeIn(const QString& source, const QString& destination, const EditRange& r);
AudioEditResult FadeOut(const QString& source, const QString& destination, const EditRange& r);
AudioEditResult Delete(const QString& source, const QString& destination, const EditRange& r);
// The range's frames multiplied by gain.
RangeWrite Gain(double gain);
// The range's frames copied to destination, which the clipboard then names
// for Paste; true when copied. The clipboard is emptied first and stays
// empty when the copy fails (its box shown on parent).
bool CopyToClipboardFile(QWidget* parent, const QString& source, const QString& destination, const EditRange& r);
}  // namespace rangeedit
