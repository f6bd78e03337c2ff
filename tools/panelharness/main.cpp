// panelharness: shows the control panel, prints every signal it sends on
// standard output and sends the values read from standard input, one per
// line: "<element> <name> <value as JSON, else text> [emit]", e.g.
//   tempo value 75
//   params info "Ready"
//   params disableQML false
// "quit" ends the program.
#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

#include "configuration.h"
#include "panelharness.h"

int main(int argc, char** argv)
{
    QApplication::setApplicationName("Lorvane 5");
    QApplication app(argc, argv);
    if (!InitConfiguration()) {
        std::fprintf(stderr, "Failed to initialize configuration\n");
        return 1;
    }
    PanelHarness window;
    if (!window.loaded()) return 2;
    QTextStream out(stdout);
    window.onLine = [&out](const QString& line) {
        out << line << '\n';
        out.flush();
    };
    window.show();

    QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&]() {
        char buffer[4096];
        static QByteArray pending;
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            notifier.setEnabled(false);
            return;
        }
        pending.append(buffer, int(n));
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (line == QLatin1String("quit")) {
                app.quit();
                return;
            }
            if (!line.isEmpty() && !window.handleInputLine(line))
                std::fprintf(stderr, "cannot read: %s\n", line.toUtf8().constData());
        }
    });
    return app.exec();
}
