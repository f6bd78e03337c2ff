// A long file edit run on a worker thread while a modal progress box shows
// how far it is and offers Cancel. The window stays responsive (it repaints)
// but takes no input until the edit ends.
#pragma once

#include "audioeditresult.h"

#include <QString>
#include <functional>

class CEditProgress;
class QWidget;

// Runs work(progress) on a worker thread and waits for it; work reports
// through the receiver it is given. Cancel makes the receiver answer false,
// and work is expected to return AudioEditCancelled then. shown, when set, also
// gets every percentage on the GUI thread (the status line).
AudioEditResult RunEditWithProgress(QWidget* parent, const QString& label,
                                    const std::function<AudioEditResult(CEditProgress*)>& work,
                                    const std::function<void(int)>& shown = {});
