// Per-run log file, the message handler and the crash-dump switch.
#pragma once

#include <QDebug>
#include <QString>
#include <QtGlobal>

// Debug lines go into the log file while logging is on (those written before
// logging was first switched are kept until then), errors into it as well and
// always to the standard error stream, warnings to the standard error stream only.
void LogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
// Lines written to std::cerr go through the handler (an "ERROR" line as an
// error, others as debug lines).
void RouteStandardErrorLinesToLog();
void SetLoggingEnabled(bool on);
bool IsLoggingEnabled();
QString LogFilePath();          // empty until logging was first switched on
void EnableCrashHandler();
QString GetCrashDumpFolder();
void InstallCrashHandler(const QString& folder);
void RemoveCrashHandler();
bool IsCrashHandlerInstalled();

// "Class::method" out of a compiler's pretty function name.
QString LvFunctionName(const char* prettyFunction);
// Base name of a source file path.
const char* LvFileName(const char* path);

// Diagnostic lines: "<file> <line> <Class::function> : <text>[ : <value>]".
#define LV_LOG_PREFIX() \
    LvFileName(__FILE__) << __LINE__ << LvFunctionName(__PRETTY_FUNCTION__) << ":"
#define LV_DEBUG(text) (qDebug().noquote() << LV_LOG_PREFIX() << (text))
#define LV_DEBUGV(text, value) \
    ((qDebug().noquote() << LV_LOG_PREFIX() << (text) << ":").quote() << (value))
#define LV_ERROR(text) (qCritical().noquote() << LV_LOG_PREFIX() << "!!! ERROR:" << (text))
#define LV_ERRORV(text, value) \
    ((qCritical().noquote() << LV_LOG_PREFIX() << "!!! ERROR:" << (text) << ":").quote() << (value))
