// The main program's own version.
#include "programversion.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

bool versionFromProgramOutput(const QByteArray& output, UpdateVersion* version)
{
    const QString line = QString::fromUtf8(output).trimmed().section('\n', 0, 0).trimmed();
    const QString word = line.section(' ', -1);
    static const QRegularExpression pattern("^[0-9]{1,4}(\\.[0-9]{1,4}){2,3}$");
    if (!pattern.match(word).hasMatch()) return false;
    *version = versionParse(word);
    return true;
}

bool askProgramVersion(const QString& program, UpdateVersion* version, int timeoutMs)
{
    if (!QFileInfo(program).isExecutable() || QFileInfo(program).isDir()) return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // With input at end of file, a program that reads its input ends instead of waiting out the
    // timeout.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {"--version"});
    if (!process.waitForStarted(timeoutMs)) return false;
    // Each wait has the whole timeout, so a run may take about twice timeoutMs before it is given
    // up.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return false;
    return versionFromProgramOutput(process.readAllStandardOutput().left(4096), version);
}
