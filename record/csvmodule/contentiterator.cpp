/*
 * Writes a table as CSV text in chunks: first the header, then the data rows, then the footer.
 * Each row is built by composeRow. getNext tracks its place in m_atRow and m_atEnd, so it is
 * called until hasNext is false, and only the last call adds the footer.
 */
#include "contentiterator.h"

#include <algorithm>

namespace CsvIo {

// A chunk size below 1 is raised to 1, so each getNext call makes progress.
ContentIterator::ContentIterator(const AbstractData& data, const QString& separator,
                                 const QString& textDelimiter, const QStringList& header,
                                 const QStringList& footer, int chunkSize)
    : m_data(data), m_separator(separator), m_textDelimiter(textDelimiter), m_header(header),
      m_footer(footer), m_chunkSize(std::max(1, chunkSize))
{
}

bool ContentIterator::isEmpty() const
{
    return m_data.isEmpty() && m_header.isEmpty() && m_footer.isEmpty();
}

QString ContentIterator::composeRow(const QStringList& values) const
{
    QStringList cells;
    cells.reserve(values.size());
    for (QString value : values) {
        QString wrapper = m_textDelimiter;
        if (!m_textDelimiter.isEmpty()) {
            // With a delimiter every value is wrapped and its delimiters doubled: a"b becomes
            // "a""b".
            value.replace(m_textDelimiter, m_textDelimiter + m_textDelimiter);
        } else if ((!m_separator.isEmpty() && value.contains(m_separator)) || value.contains('\r')
                   || value.contains('\n')) {
            // Without a delimiter a value that would split the row is quoted
            // anyway; its own quotes are doubled so the quoting stays sound.
            wrapper = "\"";
            value.replace("\"", "\"\"");
        }
        cells << wrapper + value + wrapper;
    }
    return cells.join(m_separator) + '\n';
}

QString ContentIterator::getNext()
{
    if (m_atEnd) return QString();
    QString chunk;
    int rows = 0;
    if (m_atRow < 0) {
        if (!m_header.isEmpty()) {
            chunk += composeRow(m_header);
            ++rows;
        }
        m_atRow = 0;
    }
    const int count = m_data.rowCount();
    if (m_atRow < count) {
        // The header counts toward the first chunk: with 1000 rows per chunk and a header, the
        // first chunk holds 999 data rows.
        const int last = std::min(m_atRow + m_chunkSize - rows, count);
        for (; m_atRow < last; ++m_atRow, ++rows) chunk += composeRow(m_data.rowAt(m_atRow));
    }
    // A chunk short of full means the data has run out. A table of exactly chunk-size rows needs
    // one more call, which gives only the footer or an empty string.
    if (rows < m_chunkSize) {
        if (!m_footer.isEmpty()) chunk += composeRow(m_footer);
        m_atEnd = true;
    }
    return chunk;
}

}  // namespace CsvIo
