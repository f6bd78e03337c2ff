// Helpers shared by the benchmarks: running a peer program and timing the best
// of three runs.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace bench {

// Runs a program (argument list, never a shell string) with its error output
// shown; true when it ended normally with exit code 0.
inline bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The shortest of three runs of `work` in seconds; -1 when a run failed.
inline double BestOf3(const std::function<bool()>& work)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!work()) return -1.0;
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

}  // namespace bench
