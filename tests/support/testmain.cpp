// main() of every test executable: a private HOME, offscreen Qt, and message
// boxes answered automatically (a test that needs other answers installs a
// lvtest::MessageRecorder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QUuid>
#include <cstdlib>

#include "messageservice.h"
#include "testsupport.h"

namespace lvtest {
void SetHomeDirForTestMain(const QString& home);
}

int main(int argc, char** argv)
{
    // Non-ASCII on purpose: paths are UTF-8 everywhere.
    // A test that starts a second program on its own HOME (two windows of
    // one user) hands it over in LV_TEST_HOME; the second one leaves it be.
    const QByteArray given = qgetenv("LV_TEST_HOME");
    QByteArray home = !given.isEmpty() ? given
                                       : QDir::tempPath().toUtf8() + "/lvtest_jösé_" +
                                             QUuid::createUuid().toString(QUuid::Id128).left(10).toUtf8();
    QDir().mkpath(QString::fromUtf8(home));
    qputenv("HOME", home);
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_RUNTIME_DIR", home + "/.runtime");
    QDir().mkpath(QString::fromUtf8(home + "/.runtime"));
    QFile::setPermissions(QString::fromUtf8(home + "/.runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    lvtest::SetHomeDirForTestMain(QString::fromUtf8(home));

    QApplication::setApplicationName("Lorvane 5");
    QApplication app(argc, argv);
    MessageService::setResponder([](const MessageRequest& r) { return MessageService::automaticAnswer(r); });

    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    if (given.isEmpty() && qgetenv("LV_KEEP_TEST_HOME").isEmpty()) QDir(QString::fromUtf8(home)).removeRecursively();
    return rc;
}
