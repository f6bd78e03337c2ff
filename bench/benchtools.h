// Helpers shared by the benchmarks: running a peer program, timing the best
// of three runs, and the median of repeated GUI work with its line of report.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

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

// The median time in milliseconds of `runs` calls of work(run index).
inline double MedianMs(int runs, const std::function<void(int)>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work(i);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// One line: what was measured, its time, its target and their ratio.
inline void Report(const char* what, double ms, double targetMs)
{
    std::printf("%-48s %8.3f ms   target %5.1f ms   ratio %.2f\n", what, ms, targetMs, ms / targetMs);
}

}  // namespace bench
