// Writes a table as a CSV file: appended to a file, or replacing it
// atomically (the new file is complete before it takes the old one's place).
// Failures are error lines in the log and a false result; a failed
// replacement also says its cause in *failure when given.
#pragma once

#include "atomicfile.h"
#include "csvdata.h"

#include <QString>
#include <QStringList>

class QTextCodec;

namespace CsvIo {

enum class WriteMode { Rewrite = 0, Append = 1 };

// True when the path is absolute and not a folder (and exists, when asked).
// A suffix other than "csv" is logged but accepted.
bool CheckFile(const QString& path, bool mustExist);

class Writer {
public:
    static bool write(const QString& path, const AbstractData& data, const QString& separator = ",",
                      const QString& textDelimiter = "\"", WriteMode mode = WriteMode::Rewrite,
                      const QStringList& header = {}, const QStringList& footer = {},
                      QTextCodec* codec = nullptr,  // null: UTF-8
                      FileWriteFailure* failure = nullptr);
};

}  // namespace CsvIo
