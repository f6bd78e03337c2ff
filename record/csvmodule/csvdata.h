// The table a CSV file is written from: rows of text values.
#pragma once

#include <QList>
#include <QStringList>

namespace CsvIo {

class AbstractData {
public:
    virtual ~AbstractData() = default;
    virtual void addEmptyRow() = 0;
    virtual void addRow(const QStringList& values) = 0;
    virtual void clear() = 0;
    virtual bool isEmpty() const = 0;
    virtual int rowCount() const = 0;
    // A copy of the row; an empty list for an index out of range.
    virtual QStringList rowAt(int index) const = 0;
};

class StringData : public AbstractData {
public:
    void addEmptyRow() override { m_rows.append(QStringList()); }
    void addRow(const QStringList& values) override { m_rows.append(values); }
    void clear() override { m_rows.clear(); }
    bool isEmpty() const override { return m_rows.isEmpty(); }
    int rowCount() const override { return m_rows.size(); }
    QStringList rowAt(int index) const override { return m_rows.value(index); }

private:
    QList<QStringList> m_rows;
};

}  // namespace CsvIo
