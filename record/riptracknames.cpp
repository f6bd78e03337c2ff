/*
 * Turns CD track data into texts: a length suffix and a duration from counts of 44.1 kHz frames,
 * numbered names, titles parsed from a database record, and file names cleaned from list entries;
 * the functions share no state.
 */
#include "riptracknames.h"

#include "generalfuncs.h"

#include <QMap>
#include <QRegularExpression>

QString RipLengthSuffix(std::int64_t frames)
{
    if (frames < 0) return " (data)";
    const std::int64_t seconds = frames / 44100;
    // Whole seconds first, then minutes and zero-padded seconds: 9922500 frames are 225 s, giving
    // " (3:45)"; a negative count marks a data track instead.
    return QString(" (%1:%2)").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

QString RipDuration(std::int64_t frames)
{
    return QString::asprintf("%.2f s", double(std::max<std::int64_t>(0, frames)) / 44100.0);
}

QString RipBaseName(const QString& base, int track)
{
    return base + QString("%1").arg(track, 2, 10, QChar('0'));
}

QString RipTitledName(int track, const QString& title)
{
    return QString("%1 ").arg(track, 2, 10, QChar('0')) + title.left(200);
}

QStringList RipDatabaseTitles(const QString& record, int trackCount)
{
    static const QRegularExpression line("^TTITLE(\\d+)=(.*)$");
    QMap<int, QString> titles;
    for (const QString& text : record.split('\n')) {
        const QRegularExpressionMatch m = line.match(text.trimmed());
        // Lines carrying the same number are appended in order, so a title split across two
        // TTITLE5 lines is rebuilt as one.
        if (m.hasMatch()) titles[m.captured(1).toInt()] += m.captured(2);
    }
    QStringList out;
    // Titles for 0, 1 and 3 with a trackCount of 4 give two entries, because the loop stops at the
    // first missing number.
    for (int i = 0; i < trackCount && titles.contains(i); ++i) out << titles.value(i);
    return out;
}

QString RipFileName(const QString& entry)
{
    QString name = entry;
    SanitizeFileName(name);
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) c = '-';
    }
    int lead = 0;
    while (lead < name.size() && (name[lead] == '.' || name[lead].isSpace())) ++lead;
    name = name.mid(lead).trimmed();
    return name.isEmpty() ? QString("Track") : name.left(240);
}
