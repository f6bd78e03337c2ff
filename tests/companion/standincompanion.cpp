// A stand-in for the companion chord-sheet program, for the link's tests: it
// connects to the main program's socket by its plain name "lorvaneqt", as the
// real companion does (the program starts it with TMPDIR set to the socket's
// folder; LV_STANDIN_USE_VARIABLE makes it take the path in
// LORVANE_COMPANION_SERVER instead) and relays bytes between
// it and a control socket the test connects to (its name in the environment
// variable LV_STANDIN_CONTROL). The control message "standin:exit" ends it.
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocalServer control;
    QLocalServer::removeServer(qEnvironmentVariable("LV_STANDIN_CONTROL"));
    if (!control.listen(qEnvironmentVariable("LV_STANDIN_CONTROL"))) return 2;
    QLocalSocket program;
    QLocalSocket* test = nullptr;
    QByteArray pending;  // from the program before the test connected
    QObject::connect(&control, &QLocalServer::newConnection, [&] {
        test = control.nextPendingConnection();
        test->write(pending);
        QObject::connect(test, &QLocalSocket::readyRead, [&] {
            const QByteArray bytes = test->readAll();
            if (bytes == "standin:exit") app.quit();
            else program.write(bytes);
        });
    });
    QObject::connect(&program, &QLocalSocket::readyRead, [&] {
        const QByteArray bytes = program.readAll();
        if (test) test->write(bytes);
        else pending += bytes;
    });
    const QString server = qEnvironmentVariableIsSet("LV_STANDIN_USE_VARIABLE")
                               ? qEnvironmentVariable("LORVANE_COMPANION_SERVER")
                               : QStringLiteral("lorvaneqt");
    program.connectToServer(server);
    if (!program.waitForConnected(10000)) return 3;
    return app.exec();
}
