/*
 * Runs the converter that FFmpegProgramPath finds, with the list that ConverterArguments builds,
 * waits for it within the time limit, and returns its exit code, merged output and whether it
 * succeeded. Each failing path logs the cause and deletes the named output through DeleteWorkFile.
 */
#include "converter.h"

#include <QFileInfo>
#include <QProcess>

#include "generalfuncs.h"
#include "logging.h"
#include "workfileversions.h"

ConverterResult RunConverter(const QStringList& args, const QString& outputPath, int timeoutMs)
{
    ConverterResult result;
    const QString program = FFmpegProgramPath();
    const QStringList list = ConverterArguments(args);
    LV_DEBUGV("Arguments", list);
    if (program.isEmpty()) {
        LV_ERRORV("ffmpeg not found", FFmpegProgram());
        DeleteWorkFile(outputPath);
        return result;
    }
    QProcess process;
    // Merged channels, so that the one readAll below returns what the converter printed on stdout
    // and stderr together.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    process.start(program, list, QIODevice::ReadOnly);
    if (!process.waitForStarted(10000)) {
        LV_ERRORV("ffmpeg did not start", process.errorString());
        DeleteWorkFile(outputPath);
        return result;
    }
    // On the time limit the process is killed and given up to 5 s to end; timedOut alone is then
    // enough to make ok false.
    if (!process.waitForFinished(timeoutMs)) {
        result.timedOut = true;
        process.kill();
        process.waitForFinished(5000);
    }
    result.output = QString::fromUtf8(process.readAll());
    result.exitCode = process.exitCode();
    // An empty outputPath skips the file test, so a run that names no output succeeds on a normal
    // exit with code 0 alone.
    result.ok = !result.timedOut && process.exitStatus() == QProcess::NormalExit && result.exitCode == 0 &&
                (outputPath.isEmpty() || QFileInfo(outputPath).isFile());
    if (!result.ok) {
        LV_ERRORV("ffmpeg failed", result.timedOut ? QString("time limit") : QString::number(result.exitCode));
        DeleteWorkFile(outputPath);
    }
    return result;
}
