#include "logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "configuration.h"
#include "crashhandler.h"
#include "generalfuncs.h"

namespace {
std::atomic<bool> g_loggingOn{false};
QString g_logFilePath;
QByteArray g_logFilePathBytes;  // read by the handler on any thread
QString g_crashDumpFolder;

const char* prefixFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "Debug: ";
    case QtInfoMsg: return "Debug: ";
    case QtWarningMsg: return "Warning: ";
    case QtCriticalMsg: return "Critical: ";
    case QtFatalMsg: return "Fatal: ";
    }
    return "Debug: ";
}
}  // namespace

void LogMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    const QByteArray line = QByteArray(prefixFor(type)) + message.toUtf8() + "\n";
    FILE* destination = stderr;
    bool opened = false;
    // Warnings come from the framework only; they never go into the log file.
    if (type != QtWarningMsg && g_loggingOn.load() && !g_logFilePathBytes.isEmpty()) {
        FILE* file = std::fopen(g_logFilePathBytes.constData(), "a");
        if (file) {
            destination = file;
            opened = true;
        }
    }
    std::fwrite(line.constData(), 1, size_t(line.size()), destination);
    std::fflush(destination);
    if (opened) std::fclose(destination);
    if (type == QtFatalMsg) std::abort();
}

bool IsLoggingEnabled() { return g_loggingOn.load(); }

QString LogFilePath() { return g_logFilePath; }

void SetLoggingEnabled(bool on)
{
    if (on) {
        if (g_logFilePath.isEmpty()) {
            const QString documents = GetStandardFolder(kDocumentsFolder);
            QDir dir(documents);
            if (!dir.exists("logs")) dir.mkpath("logs");
            if (dir.exists("logs")) {
                g_logFilePath = QStringLiteral("%1/%2.txt")
                                    .arg(documents + "/logs",
                                         QDateTime::currentDateTime().toString("MM_dd_yyyy_h_m_s"));
                g_logFilePathBytes = QFile::encodeName(g_logFilePath);
            }
        }
        g_loggingOn.store(true);
        EnableCrashHandler();
    } else {
        g_loggingOn.store(false);
        RemoveCrashHandler();
    }
}

QString GetCrashDumpFolder()
{
    if (!g_crashDumpFolder.isEmpty()) return g_crashDumpFolder;
    QString setting;
    if (gsettings) setting = gsettings->value("Lorvane 5/CrashLogFilePath", QString()).toString();
    const QString buildFolder = QStringLiteral("build_%1").arg(kProgramVersion);
    QString folder;
    if (!setting.isEmpty()) {
        folder = setting + "/" + buildFolder;
        if (!QDir(folder).exists() && QDir(setting).exists()) QDir(setting).mkdir(buildFolder);
    } else {
        const QString documents = QDir(GetStandardFolder(kDocumentsFolder)).absolutePath();
        if (gsettings) gsettings->setValue("Lorvane 5/CrashLogFilePath", documents + "/crash_logs");
        QDir dir(documents);
        if (!dir.exists("crash_logs")) dir.mkdir("crash_logs");
        folder = documents + "/crash_logs/" + buildFolder;
        if (!QDir(folder).exists()) QDir(documents + "/crash_logs").mkdir(buildFolder);
    }
    if (!QDir(folder).exists()) return QString();
    g_crashDumpFolder = folder.replace('\\', '/');
    return g_crashDumpFolder;
}

void EnableCrashHandler()
{
    if (!g_loggingOn.load()) return;
    InstallCrashHandler(GetCrashDumpFolder());
}

void InstallCrashHandler(const QString& folder)
{
    if (crashhandler::installed()) return;
    crashhandler::install(folder);
}

void RemoveCrashHandler() { crashhandler::remove(); }

bool IsCrashHandlerInstalled() { return crashhandler::installed(); }

QString LvFunctionName(const char* pretty)
{
    // "void MainWindow::openProject(const QString&)" -> "MainWindow::openProject"
    QByteArray text(pretty);
    int paren = text.indexOf('(');
    if (paren < 0) paren = text.size();
    // Skip template/operator parentheses conservatively: take the last blank
    // before the first '(' that is outside angle brackets.
    int depth = 0;
    int start = 0;
    for (int i = 0; i < paren; ++i) {
        const char c = text[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == ' ' && depth == 0) start = i + 1;
    }
    QByteArray name = text.mid(start, paren - start);
    while (name.startsWith('*') || name.startsWith('&')) name.remove(0, 1);
    return QString::fromLatin1(name);
}

const char* LvFileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
