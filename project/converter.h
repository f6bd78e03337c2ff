// Running the external converter (ffmpeg) synchronously: an argument list,
// never a shell string; "-nostdin -y" in front; options this ffmpeg refuses
// ("-sameq", empty arguments) left out; a time limit; the exit code checked;
// and on any failure the output file removed, so nothing half-made is left.
#pragma once

#include <QString>
#include <QStringList>

#include "converterarguments.h"

struct ConverterResult {
    bool ok = false;        // started, ended in time with exit code 0, output present when one was named
    int exitCode = -1;
    bool timedOut = false;
    QString output;         // what the converter printed (both channels)
};

// Runs FFmpegProgramPath() with ConverterArguments(args). outputPath (may be
// empty) is the file the run makes: removed when the run fails.
ConverterResult RunConverter(const QStringList& args, const QString& outputPath, int timeoutMs = 600000);
