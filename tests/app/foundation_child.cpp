// Child process for the foundation tests:
//   foundation_child crash   - logging on, then a segmentation fault
//   foundation_child fatal   - logging on, a debug line, then qFatal
//   foundation_child log     - a debug line before logging is first switched; logging on: debug,
//                              warning, critical; off: debug, critical; on again: debug
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "configuration.h"
#include "logging.h"

int main(int argc, char** argv)
{
    qInstallMessageHandler(LogMessageHandler);
    QApplication::setApplicationName("Lorvane 5");
    QCoreApplication app(argc, argv);
    if (!InitConfiguration()) return 3;
    const char* mode = argc > 1 ? argv[1] : "";
    if (!std::strcmp(mode, "log")) LV_DEBUG("before the switch");
    SetLoggingEnabled(true);
    std::printf("%s\n", LogFilePath().toUtf8().constData());
    std::fflush(stdout);
    if (!std::strcmp(mode, "crash")) {
        LV_DEBUG("about to crash");
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    } else if (!std::strcmp(mode, "fatal")) {
        LV_DEBUG("before fatal");
        qFatal("fatal line");
        LV_DEBUG("after fatal");
    } else if (!std::strcmp(mode, "log")) {
        LV_DEBUGV("first", QString("value"));
        qWarning("a framework warning");
        LV_ERRORV("broken", 42);
        SetLoggingEnabled(false);
        LV_DEBUG("while off");
        LV_ERROR("failed while off");
        SetLoggingEnabled(true);
        LV_DEBUG("on again");
        std::printf("%s\n", LogFilePath().toUtf8().constData());
    }
    return 0;
}
