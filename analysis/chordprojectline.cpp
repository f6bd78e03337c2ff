// Chord list line of the project text.
#include "chordprojectline.h"

#include "projectformat.h"

// Slashes become "|" and spaces become "_" so that each name stays one space-separated field. The
// reader turns "|" back into "/" but leaves "_" as it is. For example, ChordEntry(1.5, "C/E") adds
// " " + ChordTime(1.5) + ":C|E".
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
    // Field 0 is the "chords_list" keyword.
    for (int i = 1; i < line.count(); ++i) {
        // "time:name": the time ends at the first ':'; the name may hold more of them.
        const QString field = line.text(i).trimmed();
        const int colon = field.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        QString name = field.mid(colon + 1);
        name.replace(QLatin1Char('|'), QLatin1Char('/'));
        chords << ChordEntry(ProjectFormat::ReadReal(QStringView(field).left(colon)), name);
    }
    return chords;
}
