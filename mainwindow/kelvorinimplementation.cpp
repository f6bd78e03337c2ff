// The link to the companion chord-sheet program KelvoRin: the window starts
// it, serves it the local socket "lorvaneqt" in the user's runtime folder
// (same user only; companionserver.h), hands it the
// song's chord sheet through the chord-list file and takes its undo, redo,
// raise and chord-list commands.
#include "mainwindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QStandardPaths>

#include "atomicfile.h"
#include "companionserver.h"
#include "generalfuncs.h"
#include "logging.h"
#include "regularfile.h"
#include "undoscope.h"
#include "wavectrl.h"

namespace {

// Every message from the companion starts with this prefix; text without it is ignored, and what
// follows it is matched as the command.
const QString kFromCompanion = QStringLiteral("kelvorin2lv ");

// The companion's executable is looked for beside this program's own executable, with the ".exe"
// suffix only on Windows.
QString CompanionExecutable()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("KelvoRinQt.exe");
#else
    const QString name = QStringLiteral("KelvoRinQt");
#endif
    return QDir(QCoreApplication::applicationDirPath()).absolutePath() + QDir::separator() + name;
}

// One text item of the sheet: its position, box size and text, followed by trailing fields that
// are the same for every item.
QString SheetLine(int x, int y, int width, int height, const QString& text)
{
    return QStringLiteral("kelvo_rin_text %1 %2 %3 %4 %5 Arial 12 ff000000 0").arg(x).arg(y).arg(width).arg(height).arg(text);
}

}  // namespace

QString MainWindow::getKelvoRinChordListPath()
{
    // The program folder when the user may write there, else the user's data folder.
    QString folder = QCoreApplication::applicationDirPath();
    // mkpath creates the data folder when it does not exist yet; the file name is the same in
    // either folder.
    if (!QFileInfo(folder).isWritable()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
    }
    return QDir::toNativeSeparators(folder + "/chordsForKR.list");
}

// The chords are laid out as rows of two items, the time and, 70 units to the right, the name,
// each row 20 units below the last, starting at (50, 50). The column check runs after a row is
// written, so the first column holds chords 0 to 40 (41 rows, the last at y 850) and every later
// column 40. For example, chord 41 starts the second column at x 200, y 50.
QStringList MainWindow::chordsToKelvoRinText(const QList<ChordEntry>& chords)
{
    QStringList lines;
    int x = 50, y = 50, column = 0;
    for (int i = 0; i < chords.size(); ++i) {
        // %g writes the time in its shortest form, so 12.5 appears as "12.5" and 3.0 as "3".
        lines << SheetLine(x, y, 60, 12, QString::asprintf("%g", chords[i].time()));
        lines << SheetLine(x + 70, y, 60, 12, chords[i].name());
        y += 20;
        if (i / 40 > column) {
            column = i / 40;
            x += 150;
            y = 50;
        }
    }
    return lines;
}

void MainWindow::showKelvoRinMenu()
{
    popupBarMenu(companionMenu, "kr");
}

// When the companion already runs, it is asked to come forward (only if it has connected) and the
// sheet is written again; otherwise a new process is started with a fresh server behind it.
void MainWindow::onMenu_kelvoRin()
{
    LV_DEBUG("MainWindow::onMenu_kelvoRin");
    const QString exe = CompanionExecutable();
    if (!QFileInfo::exists(exe)) {
        ShowMessageBox(this, kProgramTitle, QString("Couldn't find KelvoRin App: %1").arg(exe));
        return;
    }
    if (companionProcess && companionProcess->state() != QProcess::NotRunning) {
        if (companionSocket) companionSocket->write("lv2kelvorin state:activate");
        sendChordListToKelvoRin(true);
        return;
    }
    // The previous process object, which is no longer running here, is deleted before a new one
    // replaces it.
    delete companionProcess;
    companionProcess = new QProcess;
    connect(companionProcess, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &MainWindow::onKelvoRin_Finished);
    // The server is created only once per companion run and removed in onKelvoRin_Finished.
    // UserAccessOption limits the socket to the current user, and only one pending connection is
    // queued.
    if (!companionServer) {
        companionServer = new QLocalServer;
        companionServer->setSocketOptions(QLocalServer::UserAccessOption);
        companionServer->setMaxPendingConnections(1);
        connect(companionServer, &QLocalServer::newConnection, this, &MainWindow::onKelvoRin_Connected);
        if (!companionServer->listen(CompanionServerPath())) LV_ERROR("kelvorin server connect error");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The companion finds the server's full path through this environment variable.
    environment.insert(kCompanionServerVariable, CompanionServerPath());
    // A companion that connects to the plain name "lorvaneqt" looks for it
    // in its temporary folder: make that the socket's folder.
    environment.insert("TMPDIR", QFileInfo(CompanionServerPath()).absolutePath());
    companionProcess->setProcessEnvironment(environment);
    connect(companionProcess, &QProcess::readyReadStandardOutput, this,
            &MainWindow::onKelvoRin_ReadyReadStandardOutput);
    companionProcess->start(exe, QStringList(), QIODevice::ReadWrite);
}

// The newest pending connection becomes the link that replies and state messages go to, and the
// sheet is sent to it at once.
void MainWindow::onKelvoRin_Connected()
{
    if (!companionServer) return;
    QLocalSocket* next = companionServer->nextPendingConnection();
    if (!next) return;
    companionSocket = next;
    connect(companionSocket, &QLocalSocket::readyRead, this, &MainWindow::onKelvoRin_ReadyRead);
    LV_DEBUG("MainWindow::onKelvoRin_Connected");
    sendChordListToKelvoRin(true);
}

void MainWindow::onKelvoRin_ReadyRead()
{
    // The sender is checked, so a call that does not come from a socket returns without doing
    // anything.
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    if (!socket) return;
    // Everything buffered is taken as one message, so the command must equal one of the strings
    // below exactly.
    const QString text = QString::fromUtf8(socket->readAll());
    LV_DEBUGV("from kelvorin", text);
    if (!text.startsWith(kFromCompanion)) return;
    const QString command = text.mid(kFromCompanion.size());
    // An undo or redo from the companion reports "nothing to undo" or "nothing to redo" when no
    // step was applied. Otherwise it sends back the companion lines as the restored step left
    // them, joined by '|' and ended by a newline.
    if (command == "command:undo" || command == "command:redo") {
        const bool redo = command == "command:redo";
        const bool done = redo ? processRedo(true) : processUndo(true);
        if (!companionSocket) return;
        if (!done) {
            companionSocket->write(redo ? "lv2kelvorin state:nothingtoredo" : "lv2kelvorin state:nothingtoundo");
            return;
        }
        companionSocket->write(("lv2kelvorin " + companionLines.join('|') + "\n").toUtf8());
    } else if (command == "command:raise") {
        activateWindow();
        raise();
    } else if (command == "command:chordlist") {
        const QString path = getKelvoRinChordListPath();
        QByteArray bytes;
        if (!ReadRegularFile(path, &bytes)) return;  // never waits on a FIFO
        // The lines are replaced inside the scope, so commit records the new sheet as one undo
        // step of the project; the file is removed first so it is not read twice.
        CUndoScope change(*history);
        companionLines = QString::fromUtf8(bytes).split('\n', Qt::SkipEmptyParts);
        QFile::remove(path);
        change.commit();
    }
}

// This runs when the companion exits: the link's state is reset so that the next onMenu_kelvoRin
// starts again from scratch, including new lines built from the chart.
void MainWindow::onKelvoRin_Finished(int, QProcess::ExitStatus)
{
    delete companionServer;  // with the accepted socket
    companionServer = nullptr;
    companionSocket = nullptr;
    companionLines.clear();
    if (companionProcess) {
        companionProcess->waitForFinished(30000);
        companionProcess->deleteLater();  // it is the sender of this signal
        companionProcess = nullptr;
    }
}

void MainWindow::onKelvoRin_ReadyReadStandardOutput() {}

// The lines are built from the chart's chord list only when none are held, and nothing is written
// while they stay empty. The file is written atomically, and the companion is told to read it only
// after commit succeeded.
void MainWindow::sendChordListToKelvoRin(bool send)
{
    // Only a running companion reads the file.
    if (!send || !companionProcess) return;
    if (companionLines.isEmpty()) companionLines = chordsToKelvoRinText(*chart->GetChordList());
    if (companionLines.isEmpty()) return;
    AtomicFile file(getKelvoRinChordListPath());
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write((companionLines.join('|') + "\n").toUtf8());
    if (!file.commit()) return;
    if (companionSocket) companionSocket->write("lv2kelvorin state:chordlist");
}

void MainWindow::closeCompanionLink()
{
    // Disconnecting first means the finished signal that kill raises does not reach
    // onKelvoRin_Finished while the link is taken down here.
    if (companionProcess) disconnect(companionProcess, nullptr, this, nullptr);
    delete companionServer;
    companionServer = nullptr;
    companionSocket = nullptr;
    if (companionProcess) {
        companionProcess->kill();
        companionProcess->waitForFinished(30000);
        delete companionProcess;
        companionProcess = nullptr;
    }
}
