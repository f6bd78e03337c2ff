// Chord list line of the project text.
#include "chordprojectline.h"

#include "projectformat.h"

QString ChordsProjectLine(const QList<ChordEntry>& chords)
{
    if (chords.isEmpty()) return QString();
    QString text = QStringLiteral("chords_list");
    for (const ChordEntry& c : chords) {
        QString name = ProjectFormat::CleanText(c.name());
        name.replace(QLatin1Char('/'), QLatin1Char('|'));
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        text += QLatin1Char(' ');
        text += ProjectFormat::ChordTime(c.time());
        text += QLatin1Char(':');
        text += name;
    }
    return text + QLatin1Char('\n');
}

QList<ChordEntry> ReadChordsProjectLine(const ProjectLine& line)
{
    QList<ChordEntry> chords;
    for (int i = 1; i < line.count(); ++i) {
        const QStringList parts = line.text(i).trimmed().split(QLatin1Char(':'));
        if (parts.size() != 2) continue;
        QString name = parts[1];
        name.replace(QLatin1Char('|'), QLatin1Char('/'));
        chords << ChordEntry(ProjectFormat::ReadReal(parts[0]), name);
    }
    return chords;
}
