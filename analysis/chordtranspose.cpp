// Chord roots and their transposition.
#include "chordtranspose.h"

namespace chordlist {

namespace {

// Indexed by semitones above C; every transposed root is spelled from this table, hence flats
// only.
const char* const kFlatRoots[12] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

// Length of the root at the start of a part: a letter A-G and up to two
// like accidentals; 0 when the part starts with no note letter.
int RootLength(const QString& part)
{
    // Lower-case letters count as no root. "C#b" has length 2 because a second accidental must
    // match the first.
    if (part.isEmpty() || part[0] < QLatin1Char('A') || part[0] > QLatin1Char('G')) return 0;
    int n = 1;
    if (part.size() > 1 && (part[1] == QLatin1Char('#') || part[1] == QLatin1Char('b'))) {
        ++n;
        if (part.size() > 2 && part[2] == part[1]) ++n;
    }
    return n;
}

QString TransposePart(const QString& part, int semitones)
{
    const int length = RootLength(part);
    const int k = length ? RootSemitone(part.left(length)) : -1;
    if (k < 0) return part;
    // Adding 12 after % keeps negative shifts in range: "F#m7" by -1 takes k from 6 to 5 and gives
    // "Fm7"; "D" by +1 gives "Eb".
    return QLatin1String(kFlatRoots[((k + semitones) % 12 + 12) % 12]) + part.mid(length);
}

}  // namespace

QString GetChordRoot(const QString& part)
{
    if (part.isEmpty()) return QString();
    // Unlike RootLength, this takes the first character whatever it is and only one accidental, so
    // "Bbb7" gives "Bb".
    QString root = part.left(1);
    if (part.size() > 1 && (part[1] == QLatin1Char('#') || part[1] == QLatin1Char('b'))) root += part[1];
    return root;
}

QStringList GetChordRoots(const QString& name)
{
    QStringList roots;
    for (const QString& part : name.split(QLatin1Char('/'))) roots << GetChordRoot(part);
    return roots;
}

int RootSemitone(const QString& root)
{
    static const int natural[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    // The whole string must be a root, so "Cm" gives -1. k ranges from -2 ("Cbb") to 13 ("B##"),
    // which adding 12 and taking % 12 maps into 0..11.
    if (root.isEmpty() || RootLength(root) != root.size()) return -1;
    int k = natural[root[0].unicode() - 'A'];
    for (int i = 1; i < root.size(); ++i) k += root[i] == QLatin1Char('#') ? 1 : -1;
    return (k + 12) % 12;
}

QString TransposeChordName(const QString& name, int semitones)
{
    // A whole-octave shift returns the name as typed, sharps included.
    if (name.isEmpty() || name == QLatin1String("N") || semitones % 12 == 0) return name;
    QStringList parts = name.split(QLatin1Char('/'));
    for (QString& part : parts) part = TransposePart(part, semitones);
    return parts.join(QLatin1Char('/'));
}

QList<ChordEntry> TransposeChords(const QList<ChordEntry>& chords, int semitones)
{
    // The sign is kept, so -14 becomes -2; chord times are copied unchanged.
    const int n = semitones % 12;
    if (n == 0) return chords;
    QList<ChordEntry> out;
    out.reserve(chords.size());
    for (const ChordEntry& c : chords) out << ChordEntry(c.time(), TransposeChordName(c.name(), n));
    return out;
}

}  // namespace chordlist
