#include "logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "configuration.h"
#include "crashhandler.h"
#include "generalfuncs.h"

namespace {
std::atomic<bool> g_loggingOn{false};
QString g_logFilePath;
QByteArray g_logFilePathBytes;  // read by the handler on any thread
QString g_crashDumpFolder;

// Lines written before the program has read whether logging is on: kept
// until then, and written into the log file if it is (a bounded number).
QMutex g_earlyMutex;
bool g_switchedOnce = false;
std::vector<QByteArray> g_earlyLines;
constexpr std::size_t kEarlyLinesKept = 500;

bool AppendToLogFile(const QByteArray& text)
{
    if (g_logFilePathBytes.isEmpty()) return false;
    FILE* file = std::fopen(g_logFilePathBytes.constData(), "a");
    if (!file) return false;
    std::fwrite(text.constData(), 1, size_t(text.size()), file);
    std::fclose(file);
    return true;
}

// Keeps a line for the log file while logging has not been switched yet.
void KeepEarlyLine(const QByteArray& line)
{
    QMutexLocker lock(&g_earlyMutex);
    if (!g_switchedOnce && g_earlyLines.size() < kEarlyLinesKept) g_earlyLines.push_back(line);
}

// std::cerr of the program's own libraries (the chord recogniser reports its
// stages there) goes through the message handler one line at a time: a line
// that begins "ERROR" is an error, any other a debug line.
class LinesToMessageHandler : public std::streambuf {
protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        put(traits_type::to_char_type(c));
        return c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i) put(text[i]);
        return count;
    }

private:
    static void put(char c)
    {
        thread_local std::string line;
        if (c != '\n') {
            line.push_back(c);
            return;
        }
        const QString text = QString::fromStdString(line).trimmed();
        line.clear();
        if (text.isEmpty()) return;
        if (text.startsWith(QLatin1String("ERROR"))) qCritical().noquote() << text;
        else qDebug().noquote() << text;
    }
};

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
    // Warnings come from the framework only: the standard error stream, never
    // the log file. Debug lines go into the log file while logging is on and
    // nowhere else; errors go there too, and always to the standard error stream.
    const bool isDebug = type == QtDebugMsg || type == QtInfoMsg;
    if (type != QtWarningMsg) {
        const bool written = g_loggingOn.load() && AppendToLogFile(line);
        if (!written && !g_loggingOn.load()) KeepEarlyLine(line);
    }
    if (!isDebug) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    if (type == QtFatalMsg) std::abort();
}

void RouteStandardErrorLinesToLog()
{
    // Kept to the end of the process: std::cerr may be written to during exit.
    static auto* buffer = new LinesToMessageHandler;
    std::cerr.rdbuf(buffer);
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
    // The lines from before the first switch go into the log file, or go.
    std::vector<QByteArray> early;
    {
        QMutexLocker lock(&g_earlyMutex);
        if (g_switchedOnce) return;
        g_switchedOnce = true;
        early.swap(g_earlyLines);
    }
    if (on) {
        QByteArray text;
        for (const QByteArray& line : early) text += line;
        if (!text.isEmpty()) AppendToLogFile(text);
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
