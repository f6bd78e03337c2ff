// Entry point of the main program.
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>
#include <cstring>

#include "configuration.h"
#include "generalfuncs.h"
#include "logging.h"

int gargc = 0;
char** gargv = nullptr;

namespace {
// Stands in for the main window until it is part of the build.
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
}  // namespace

int main(int argc, char* argv[])
{
    qInstallMessageHandler(LogMessageHandler);
    QApplication::setApplicationName("Lorvane 5");
    QApplication app(argc, argv);
    QApplication::setFont(QFont("Arial", 10));

    if (!InitConfiguration()) {
        LV_DEBUG("Failed to initialize configuration");
        ShowMessageBox(nullptr, kProgramTitle,
                       QStringLiteral("Failed to initialize configuration:\n%1\nSorry, can't continue.")
                           .arg(ginipath));
        return 1;
    }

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

    StartWindow window;
    if (qEnvironmentVariableIsSet("LORVANE_QUIT_AFTER_START")) QMetaObject::invokeMethod(&app, "quit", Qt::QueuedConnection);
    return app.exec();
}
