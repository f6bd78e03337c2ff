// A second window for tests of two programs of one user: this test program
// again, on the same HOME, running one test of its own (the child) with the
// variables given; the child says that it is ready by making a file.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>

#include <csignal>
#include <sys/types.h>

#include "testsupport.h"
#include "windowfixture.h"

namespace lvwin {

// Starts the child test `child` in `second` and waits until it made `ready`.
inline void startSecondWindow(QProcess& second, const char* child, const QMap<QString, QString>& vars,
                              const QString& ready)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LV_TEST_HOME", lvtest::HomeDir());
    for (auto it = vars.begin(); it != vars.end(); ++it) env.insert(it.key(), it.value());
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=*.") + child});
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(ready) || second.state() == QProcess::NotRunning; }, 240000));
    ASSERT_TRUE(QFileInfo::exists(ready)) << second.readAll().toStdString();
}

// The second window's end: it passed its test.
inline void secondWindowPassed(QProcess& second)
{
    ASSERT_TRUE(second.waitForFinished(240000));
    const QByteArray said = second.readAll();
    ASSERT_EQ(second.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
}

// The process is stopped (SIGSTOP), as the kernel tells in /proc.
inline bool isStopped(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');  // the state follows the program's name
    return end > 0 && line.size() > end + 2 && (line[end + 2] == 'T' || line[end + 2] == 't');
}

}  // namespace lvwin
