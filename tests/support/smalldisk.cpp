/*
 * Runs a program in a private mount namespace made by unshare, where a shell first mounts a tmpfs
 * of the given size on the folder and then execs the program. Failing to start unshare, to get a
 * namespace or to mount all come back as exit code 97. SmallDisksPossible probes this once, and
 * RunTestOnSmallDisk reruns this executable on such a disk.
 */
#include "smalldisk.h"

#include <QCoreApplication>

namespace lvtest {

ProcessResult RunOnSmallDisk(const QString& folder, qint64 bytes, const QString& program, const QStringList& args,
                             int timeoutMs, const QStringList& extraEnv)
{
    // Size and mount point arrive as $1 and $2 and are shifted off, so the program and its
    // arguments reach exec as separate words.
    const QString script = QStringLiteral("mount -t tmpfs -o size=\"$1\" lvtest \"$2\" || exit 97; shift 2; exec \"$@\"");
    QStringList all{"-m", "--propagation", "private", "sh", "-c", script, "sh", QString::number(bytes), folder, program};
    all += args;
    ProcessResult r = Run("unshare", all, timeoutMs, extraEnv);
    if (r.err.startsWith("could not start")) r.exitCode = 97;
    if (r.exitCode == 1 && r.err.contains("unshare")) r.exitCode = 97;  // no right to make a namespace
    return r;
}

bool SmallDisksPossible()
{
    // A function-local static, so the probe, a 64 KiB disk running "true", happens only on the
    // first call.
    static const bool possible = [] {
        const QString dir = MakeTempDir("smalldisk");
        return RunOnSmallDisk(dir, 65536, "true", {}, 30000).exitCode == 0;
    }();
    return possible;
}

SmallDiskRun RunTestOnSmallDisk(qint64 bytes, const QString& gtestFilter, const QStringList& extraEnv)
{
    const QString disk = MakeTempDir("small disk");
    SmallDiskRun run;
    run.result = RunOnSmallDisk(disk, bytes, QCoreApplication::applicationFilePath(), {"--gtest_filter=" + gtestFilter},
                                240000, QStringList{"LV_SMALL_DISK=" + disk} + extraEnv);
    // Exit code 0 alone does not count as passed, because a filter that matches no test also exits
    // 0.
    run.passed = run.result.exitCode == 0 && !run.result.crashed && run.result.out.contains("[  PASSED  ] 1 test");
    return run;
}

}  // namespace lvtest
