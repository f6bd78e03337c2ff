// Checks of the configuration file before the settings object reads it, and
// reading of single values that may be damaged.
//
// A file the settings object cannot read (binary garbage, zero bytes after a
// power cut, another text encoding) is moved aside as
// "Lorvane5.ini.broken-<date-time>", never rewritten or deleted, so that a
// fresh default file can take its place. A line whose value opens a quote it
// never closes would swallow every later key: that one line is dropped.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// True when the bytes are text the settings object reads as meant: no zero
// bytes, valid UTF-8.
bool ConfigurationTextReadable(const QByteArray& bytes);

// The lines (0-based indexes) whose value holds an unclosed double quote.
QList<int> StrayQuoteLines(const QByteArray& bytes);

// Renames path to "<path>.broken-<yyyyMMdd-hhmmss>" (a free name); returns
// the new path, or empty text when the file could not be moved.
QString MoveConfigurationAside(const QString& path);

// Makes the file at path readable for the settings object: drops stray-quote
// lines (the original is kept aside first) or moves an unreadable file aside.
// Returns the path the damaged original was kept under (empty when the file
// was fine or missing); *unreadable tells whether the whole file went.
QString RepairConfigurationFile(const QString& path, bool* unreadable);

// An integer setting: `fallback` when missing; when it does not parse or lies
// outside [min, max], `fallback` with a log line naming the key.
int IntSetting(const QString& key, int fallback, int min, int max);
// A text setting that must not be empty: `fallback` (with a log line) when it is.
QString TextSetting(const QString& key, const QString& fallback);
