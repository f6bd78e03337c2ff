// Composes a table (with an optional header and footer row) into CSV text,
// a chunk of rows at a time, so a large table is never held as one string.
#pragma once

#include "csvdata.h"

#include <QString>
#include <QStringList>

namespace CsvIo {

class ContentIterator {
public:
    static constexpr int kChunkSize = 1000;

    ContentIterator(const AbstractData& data, const QString& separator, const QString& textDelimiter,
                    const QStringList& header, const QStringList& footer, int chunkSize = kChunkSize);

    // True while getNext() still has a chunk to give.
    bool hasNext() const { return !m_atEnd; }
    // The next chunk: up to chunkSize rows (the header counts in the first
    // one); the footer goes into the first chunk that is not full.
    QString getNext();
    // Nothing to write at all: no rows, no header, no footer.
    bool isEmpty() const;
    // One row: each value wrapped in the text delimiter (doubled inside the
    // value), joined with the separator, ended by a line feed.
    QString composeRow(const QStringList& values) const;

private:
    const AbstractData& m_data;
    QString m_separator;
    QString m_textDelimiter;
    QStringList m_header;
    QStringList m_footer;
    int m_chunkSize;
    int m_atRow = -1;   // -1 until the header has been handled
    bool m_atEnd = false;
};

}  // namespace CsvIo
