/*
 * Each write forwards the range's first frame, end and channel to one audioedit call from source
 * to destination; Silence is simply a gain of 0.0.
 */
#include "rangeedits.h"

#include <QApplication>
#include <QClipboard>

#include "audioedit.h"
#include "generalfuncs.h"

namespace rangeedit {

AudioEditResult Silence(const QString& source, const QString& destination, const EditRange& r)
{
    return ApplyGainToRange(source, destination, 0.0, r.first, r.last, r.channel);
}

AudioEditResult FadeIn(const QString& source, const QString& destination, const EditRange& r)
{
    return FadeInRange(source, destination, r.first, r.last - 1, r.channel);
}

AudioEditResult FadeOut(const QString& source, const QString& destination, const EditRange& r)
{
    return FadeOutRange(source, destination, r.first, r.last - 1, r.channel);
}

AudioEditResult Delete(const QString& source, const QString& destination, const EditRange& r)
{
    return DeleteRange(source, destination, r.first, r.last - 1, r.channel);
}

RangeWrite Gain(double gain)
{
    // gain is captured by value, so the returned write can be stored and run later.
    return [gain](const QString& source, const QString& destination, const EditRange& r) {
        return ApplyGainToRange(source, destination, gain, r.first, r.last, r.channel);
    };
}

bool CopyToClipboardFile(QWidget* parent, const QString& source, const QString& destination, const EditRange& r)
{
    QClipboard* clipboard = QApplication::clipboard();
    // Emptied before the copy, so a failed copy leaves no older path named.
    clipboard->setText(QString());
    const AudioEditResult result = CopyRangeToFile(source, destination, r.first, r.last - 1, r.channel);
    if (result != AudioEditOk) {
        ShowFileEditError(parent, "File Error", result, source, destination);
        return false;
    }
    // The clipboard text is the LV3Copy: prefix followed by the destination path.
    clipboard->setText("LV3Copy: " + destination);
    // The clipboard names it for as long as the program runs: the last
    // instance removes it.
    MarkTempFileMade(destination);
    return true;
}

}  // namespace rangeedit
