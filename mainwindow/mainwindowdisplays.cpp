// Displays: status line, time displays, key display, title, GUI states and the
// chart's place inside the panel.
#include "mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <QVariantMap>
#include <cmath>

#include "interactionwithqml.h"
#include "json.h"
#include "logging.h"
#include "positionslider.h"
#include "stretchplayer.h"
#include "vocalreductioncontroller.h"
#include "wavectrl.h"

// The status line is sent to QML as "info". The event pass skips user input, so the text can
// repaint during long work without letting clicks start other actions. Pass force to write even
// while the chord thread runs.
void MainWindow::changeStatusText(const QString& text, bool force, bool progress)
{
    // Chord recognition owns the status line while its thread runs.
    if (!force && chordWorkerThread && chordWorkerThread->isRunning()) return;
    sendBackendSignalToQML("params", "info", text, false);
    if (progress) sendBackendSignalToQML("params", "info_progress", true, false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::sendProcessingProgress(int percent)
{
    // A negative percent shows as its magnitude, and 100 or more reads as done: -42 gives
    // "Processing... 42%", while 120 gives "Processing Done".
    const int p = std::abs(percent);
    const QString text = p < 100 ? QStringLiteral("Processing... %1%").arg(p) : QStringLiteral("Processing Done");
    changeStatusText(text, false, false);
}

QString MainWindow::formatTime(double seconds)
{
    // Written as a negated comparison so NaN is clamped to zero too.
    if (!(seconds >= 0)) seconds = 0;
    const qint64 s = qint64(seconds);
    const qint64 hours = s / 3600;
    const qint64 minutes = (s % 3600) / 60;
    const qint64 secs = s % 60;
    // Hundredths are truncated, not rounded. For example, 3725.678 gives 1 h, 2 min, 5 s and 67,
    // so "1:02:05.67", while 65.5 gives "01:05.50".
    const int hundredths = int((seconds - std::floor(seconds)) * 100);
    if (hours < 1)
        return QString::asprintf("%02lld:%02lld.%02d", minutes, secs, hundredths);
    return QString::asprintf("%lld:%02lld:%02lld.%02d", hours, minutes, secs, hundredths);
}

void MainWindow::sendTime1ToQML(double seconds)
{
    const QString text = formatTime(seconds);
    // Ticks repeat the same text many times, so only a changed string is sent.
    if (text == lastTime1Text) return;
    lastTime1Text = text;
    if (qmlHost) qmlHost->sendValue("params", "time1", text, false);
}

void MainWindow::sendTime2ToQML(double seconds)
{
    const QString text = formatTime(seconds);
    if (text == lastTime2Text) return;
    lastTime2Text = text;
    if (qmlHost) qmlHost->sendValue("params", "time2", text, false);
}

void MainWindow::updateChordDisplay(int semitones)
{
    if (songKey.isEmpty()) return;
    const QStringList* list = nullptr;
    int i = MinorKeyNames.indexOf(songKey);
    if (i >= 0) {
        list = &MinorKeyNames;
    } else {
        i = MajorKeyNames.indexOf(songKey);
        if (i >= 0) list = &MajorKeyNames;
    }
    // A key found in neither list leaves the shown key as it was.
    if (!list) return;
    // Negative shifts are lifted by 24 before reducing mod 12. For example, key index 3 with -5
    // gives -2, then 22, then 10; +14 gives 17, then 5.
    int j = i + semitones;
    while (j < 0) j += 24;
    j %= 12;
    shownKey = list->at(j);
    sendBackendSignalToQML("pitch", "chord", shownKey, false);
}

void MainWindow::setQMLEnabled(bool enabled)
{
    sendBackendSignalToQML("params", "disableQML", !enabled, false);
}

void MainWindow::setGUIStates()
{
    const bool loaded = workFiles.IsLoaded();
    for (QAction* a : {actionSave, actionSaveAs, actionClose}) {
        if (a) a->setEnabled(loaded);
    }
    enableEditingActions(loaded);
    setQMLEnabled(loaded);
    positionSlider->setEnabled(loaded);
    // With a song loaded nothing is reset. Without one, tempo, pitch, vocal reduction, times and
    // EQ go back to neutral, both in the engine and on the panel.
    if (loaded) return;
    LV_DEBUGV("flag", loaded);
    tempoValueChanged(100.0, false, false);
    pitchValueChanged(0.0, false, false);
    vocalReductionLevel = 0;
    vocalReduction->ApplyVRValue(engine->GetPlaybackStream(), 0);
    areaVocalReduction = 0;
    sendBackendSignalToQML("tempo", "value", 100.0, false);
    sendBackendSignalToQML("pitch", "value", 0, false);
    sendBackendSignalToQML("params", "time1", "00:00.0", false);
    sendBackendSignalToQML("params", "time2", "00:00.0", false);
    sendBackendSignalToQML("vr", "value", 0, false);
    if (qmlHost) qmlHost->sendValue("pitch", "chord", "N/A", false);
    resetEQPreset(false);
}

void MainWindow::updateWindowTitle()
{
    // While a song opens, its own figures, never the last song's (or zeros).
    if (engine && engine->IsOpen()) takeSongStats();
    // 44100 Hz becomes "44,100".
    QString rate = QString::asprintf("%.3f", fileInfo.freq / 1000.0);
    rate.replace('.', ',');
    const QString name = engine && engine->IsOpen() ? workFiles.GetSourceFileName() : QString();
    if (name.isEmpty()) {
        setWindowTitle(QStringLiteral("Lorvane %1: Ready").arg("5"));
        return;
    }
    QString shown = name;
    // A project's own file name is preferred. Backslashes are turned into slashes so the last
    // separator is found in either path style.
    if (!projectPath.isEmpty()) {
        QString p = projectPath;
        p.replace('\\', '/');
        shown = p.mid(p.lastIndexOf('/') + 1);
    }
    const QString mark = clean ? QString() : QStringLiteral("*");
    // A resolution of zero or less is shown as 16 bit.
    const int bits = fileInfo.origres > 0 ? fileInfo.origres : 16;
    setWindowTitle(QStringLiteral("Lorvane %1: %2%3").arg("5", shown, mark) +
                   QString::asprintf(" | %d Kbps | %s Hz | %d Bit | %s | %.2f MB", fileBitrate,
                                     rate.toUtf8().constData(), bits, fileInfo.chans == 1 ? "Mono" : "Stereo",
                                     double(sourceFileSize) / 1048576.0));
}

void MainWindow::setMuseScoreFilePath(const QString& filePath)
{
    LV_DEBUGV("filePath", filePath);
    museScorePath = filePath;
    // Marks the song as changed, which adds "*" to the title.
    clean = false;
    updateWindowTitle();
}

void MainWindow::adjustQMLHeights()
{
    sendBackendSignalToQML("params", "loopHeight", 26, false);
    sendBackendSignalToQML("params", "timestampHeight", 30, false);
    sendBackendSignalToQML("params", "bottomHeight", 80, false);
}

void MainWindow::placeChartWidgets(const QString& json)
{
    const QVariantMap map = JsonParse(json).toMap();
    // Missing keys read as 0, and negative sizes are clamped to 0, which leaves the place null so
    // nothing is moved.
    chartPlace = QRect(map.value("x").toInt(), map.value("y").toInt(), qMax(0, map.value("w").toInt()),
                       qMax(0, map.value("h").toInt()));
    applyChartPlace();
}

void MainWindow::applyChartPlace()
{
    if (!chart || !positionSlider || chartPlace.isNull()) return;
    const int x = chartPlace.x(), y = chartPlace.y(), w = chartPlace.width(), h = chartPlace.height();
    // The chart ends 30 pixels above the place's bottom, and the slider fills that strip after a
    // one-pixel gap. For example, place (0,0,800,200) puts the chart at rows 0 to 170 and the
    // slider at rows 172 to 198.
    chart->setGeometry(QRect(QPoint(x, y), QPoint(x + w - 1, y + h - 30)));
    // Read back because Qt bounds the geometry by the widget's minimum and maximum sizes, and the
    // slider must align with what the chart really took.
    const QRect c = chart->geometry();
    positionSlider->setGeometry(QRect(QPoint(c.left(), c.bottom() + 2), QPoint(c.right(), c.bottom() + 28)));
    // The panel's amplitude labels stand at the rows of the chart's amplitude grid.
    const QRect plot = CWaveCtrl::PlotRectFor(c.size()).translated(c.topLeft());
    sendBackendSignalToQML("params", "amplitudeTop", plot.top(), false);
    sendBackendSignalToQML("params", "amplitudeBottom", plot.bottom(), false);
    // Without a song the place is kept for the next one, and the frame stays empty.
    if (workFiles.IsLoaded()) showChartWidgets();
}

void MainWindow::showChartWidgets()
{
    for (QWidget* w : {static_cast<QWidget*>(chart), static_cast<QWidget*>(positionSlider)}) {
        // Only hidden widgets are shown. Each one is raised above its siblings on every call.
        if (w->testAttribute(Qt::WA_WState_Hidden)) w->show();
        w->raise();
    }
}
