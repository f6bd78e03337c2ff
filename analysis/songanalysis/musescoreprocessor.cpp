// The notation program's processes and their "--lv_out: " lines.
#include "musescoreprocessor.h"

#include <QFileInfo>

#include "configuration.h"
#include "generalfuncs.h"
#include "helperprograms.h"
#include "logging.h"

namespace {
const char kMarker[] = "--lv_out: ";
}

MuseScoreProcessor::MuseScoreProcessor(QWidget* ownerWindow) : QObject(nullptr), owner(ownerWindow) {}

QString MuseScoreProcessor::ParseScoreLine(const QString& line)
{
    if (!line.startsWith(kMarker)) return QString();
    // sizeof counts the terminating null, so the cut is the marker's 10 characters. For example,
    // "--lv_out: /songs/a.mscz\r" gives "/songs/a.mscz" once the trailing carriage returns are
    // chopped.
    QString path = line.mid(int(sizeof(kMarker)) - 1);
    while (path.endsWith('\r')) path.chop(1);
    return path;
}

void MuseScoreProcessor::showMissingAppAlert(const QString& programPath)
{
    ShowMissingProgramAlert(owner, "MuseScore", programPath, "Lorvane 5/DontShowMuseScoreAlert");
}

void MuseScoreProcessor::openInMuseScore(const QString& file)
{
    const QString program = NotationProgramPath();
    if (program.isEmpty()) {
        if (MissingProgramAlertWanted("Lorvane 5/DontShowMuseScoreAlert"))
            showMissingAppAlert(NotationExpectedPath());
        return;
    }
    QStringList arguments;
    if (!file.isEmpty()) arguments << file;
    // The process has no Qt parent. It is released with deleteLater by onMuseScoreFinished, or by
    // onErrorOccurred when it cannot start.
    auto* process = new QProcess();
    // The empty buffer registers the process. Every slot ignores a sender that is not a key of
    // pending.
    pending.insert(process, QByteArray());
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &MuseScoreProcessor::onMuseScoreFinished);
    connect(process, &QProcess::readyReadStandardOutput, this, &MuseScoreProcessor::onReadyReadyStandardOutput);
    connect(process, &QProcess::errorOccurred, this, &MuseScoreProcessor::onErrorOccurred);
    process->setWorkingDirectory(QFileInfo(program).absolutePath());
    process->start(program, arguments, QIODevice::ReadWrite);
}

void MuseScoreProcessor::onReadyReadyStandardOutput()
{
    auto* process = qobject_cast<QProcess*>(sender());
    if (!process || !pending.contains(process)) return;
    QByteArray& buffer = pending[process];
    buffer += process->readAllStandardOutput();
    int end;
    // Only complete lines are parsed and removed. A partial last line stays in the buffer until
    // more output arrives or the process ends.
    while ((end = buffer.indexOf('\n')) >= 0) {
        const QString path = ParseScoreLine(QString::fromUtf8(buffer.left(end)));
        buffer.remove(0, end + 1);
        if (!path.isEmpty()) emit scoreFileSaved(path);
    }
}

void MuseScoreProcessor::onMuseScoreFinished(int, QProcess::ExitStatus)
{
    auto* process = qobject_cast<QProcess*>(sender());
    if (!process || !pending.contains(process)) return;
    // Reads output that arrived together with the end, so it is parsed before the rest is handled.
    onReadyReadyStandardOutput();
    // take() removes the process from pending, so later signals from it are ignored. Text left
    // without a line end is still parsed as one last line.
    const QString path = ParseScoreLine(QString::fromUtf8(pending.take(process)));
    if (!path.isEmpty()) emit scoreFileSaved(path);
    process->disconnect(this);
    process->deleteLater();
}

void MuseScoreProcessor::onErrorOccurred(QProcess::ProcessError error)
{
    auto* process = qobject_cast<QProcess*>(sender());
    // Only a start failure is handled here, because after one QProcess emits no finished signal.
    // After other errors the process is released when finished arrives.
    if (error != QProcess::FailedToStart || !process || !pending.contains(process)) return;
    pending.remove(process);
    LV_ERROR("Notation program failed to start: " + process->program());
    ShowMessageBox(owner, kProgramTitle, process->program());
    process->disconnect(this);
    process->deleteLater();
}
