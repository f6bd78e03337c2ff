// Entry point of the main program.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <QTimer>

#include "configuration.h"
#include "generalfuncs.h"
#include "logging.h"
#include "quitonsignal.h"
#ifdef LV_HAVE_MAINWINDOW
#include "mainwindow.h"
#include "runninginstances.h"
#endif

namespace {
#ifndef LV_HAVE_MAINWINDOW
// Stands in for the main window in builds without it.
class StartWindow : public QMainWindow {
public:
    StartWindow()
    {
        setWindowTitle(kProgramTitle);
        auto* label = new QLabel(QStringLiteral("%1 - Version %2").arg(kProgramTitle, kProgramVersion), this);
        label->setAlignment(Qt::AlignCenter);
        setCentralWidget(label);
        resize(800, 500);
        show();
    }
};
#endif
}  // namespace

int main(int argc, char* argv[])
{
    // "--version" alone: the version, for the updater and packagers, without a window or settings.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", kProgramTitle, kProgramVersion);
        return 0;
    }
    // A file-size limit makes a write fail (and be reported) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    qInstallMessageHandler(LogMessageHandler);
    RouteStandardErrorLinesToLog();
    QApplication::setApplicationName("Lorvane 5");
    QApplication app(argc, argv);
    QApplication::setFont(QFont("Arial", 10));

    if (!InitConfiguration()) {
        LV_ERROR("Failed to initialize configuration");
        ShowMessageBox(nullptr, kProgramTitle,
                       QStringLiteral("Failed to initialize configuration:\n%1\nSorry, can't continue.")
                           .arg(ginipath));
        return 1;
    }
    if (!ConfigurationNotice().isEmpty()) ShowMessageBox(nullptr, kProgramTitle, ConfigurationNotice());

    // Arguments name files relative to the folder the program was started in.
    gstartFolder = QDir::currentPath();
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    gargc = argc;
    gargv = new char*[size_t(argc) + 1];
    for (int i = 0; i < argc; ++i) {
        gargv[i] = strdup(argv[i]);
        std::printf("gargv[%d]=%s\n", i, gargv[i]);
    }
    gargv[argc] = nullptr;
    std::fflush(stdout);

    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath() + "/plugins");

    SetLoggingEnabled(gsettings ? gsettings->value("Lorvane 5/logEnabled", true).toBool() : false);
    LV_DEBUGV("Program version", QString(kProgramVersion));

#ifdef LV_HAVE_MAINWINDOW
    int result = 0;
    // Known to other running programs for as long as it runs.
    HoldInstanceLock(GetFolderSetting("Temp"));
    {
        MainWindow window;
        if (window.constructionFailed()) return 1;
        QuitOnSignals(&window, [&window] {
            window.endWithoutQuestions();
            QCoreApplication::quit();
        });
        // The start-up continuation runs once, from the running event loop,
        // before any user input is handled.
        QTimer::singleShot(0, &window, [&window] { window.finishStartup(); });
        if (qEnvironmentVariableIsSet("LORVANE_QUIT_AFTER_START"))
            QTimer::singleShot(qEnvironmentVariableIntValue("LORVANE_QUIT_AFTER_START") * 1, &app,
                               &QCoreApplication::quit);
        result = app.exec();
    }
    ReleaseInstanceLock();
    return result;
#else
    StartWindow window;
    QuitOnSignals(&window, [] { QCoreApplication::quit(); });
    if (qEnvironmentVariableIsSet("LORVANE_QUIT_AFTER_START"))
        QMetaObject::invokeMethod(&app, "quit", Qt::QueuedConnection);
    return app.exec();
#endif
}
