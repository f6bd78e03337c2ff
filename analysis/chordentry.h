// One chord change: the chord's start in seconds and its name ("N" means no
// chord). A chord list is a QList of these in ascending time order; each chord
// sounds until the next entry's time.
#pragma once

#include <QString>

class ChordEntry {
public:
    ChordEntry() = default;
    ChordEntry(double time, const QString& name) : m_time(time), m_name(name) {}

    double time() const { return m_time; }
    QString name() const { return m_name; }
    void setTime(double time) { m_time = time; }
    void setName(const QString& name) { m_name = name; }

private:
    double m_time = 0;
    QString m_name;
};
