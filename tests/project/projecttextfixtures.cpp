// Project states and texts for the project text tests.
#include "projecttextfixtures.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <clocale>

#include "testsupport.h"

namespace lvproject {

// Qt's default locale is set whatever happens. If the C library has no de_DE.UTF-8, localedef
// builds one in a temporary folder and LOCPATH points there before the second try. Only the C
// library's result is returned.
bool UseGermanLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
    const QString dir = lvtest::MakeTempDir("locales");
    QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", dir + "/de_DE.UTF-8"});
    qputenv("LOCPATH", QFile::encodeName(dir));
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

ProjectState BareSong()
{
    ProjectState s;
    s.audioPath = "/home/u/Documents/Lorvane 5/project/Song-Copy000001.wav";
    s.geometry = QRect(100, 80, 1200, 700);
    s.zoom = -1;
    s.viewSpan = -1;
    s.viewCentre = 30.5;
    s.progress = 12345.5;
    return s;
}

// Every value is followed by a blank, so Zeros(2) is "0.000000 0.000000 " and LegacyLoopLine can
// put the next field straight after it.
QString Zeros(int n)
{
    QString out;
    for (int i = 0; i < n; ++i) out += "0.000000 ";
    return out;
}

ProjectState RichSong()
{
    ProjectState s = BareSong();
    s.masterPitch = -250;
    s.masterTempo = 7550;
    s.masterVr = 12;
    s.masterEq.name = "Bass \"Boost\"";
    s.masterEq.values[0] = -1.5;
    s.masterEq.values[63] = 2.25;
    s.formant = false;
    s.loopsOn = false;
    s.algorithm = 203;
    s.selectionStart = 1.25;
    s.selectionEnd = 3.5;
    s.selectionChannel = 2;
    s.source.bitrateKbps = 320;
    s.source.bits = 24;
    s.source.bytes = 5000000000LL;  // past 32 bits
    // The literal is split after \xbc because "cke" would otherwise be read as more hex digits of
    // that escape.
    s.markers << MarkerRecord{"Intro", 0.5} << MarkerRecord{QString::fromUtf8("Br\xc3\xbc" "cke"), 42.125};
    LoopRecord a;
    a.label = "Verse";
    a.start = 2;
    a.end = 6.5;
    a.pitch = 100;
    a.tempo = 8000;
    a.vocalReduction = 3;
    a.count = 4;
    a.delay = 2;
    // Only index 2 of the loop preset gets a value; the rest keep their defaults.
    a.preset.values[2] = 6;
    a.preset.name = "Custom";
    a.trainerStart = 80;
    a.trainerEnd = 110;
    a.trainerChange = 5;
    a.trainerBypass = false;
    a.showDetails = true;
    LoopRecord b;
    // The label holds a newline, and the second loop relies on defaults except for its range,
    // tempo and bypass.
    b.label = "Solo\nline";
    b.start = 10;
    b.end = 20;
    b.tempo = 10000;
    b.bypass = true;
    s.loops << a << b;
    s.volume = 77;
    s.chords << ChordEntry(0, "N") << ChordEntry(12.5, "D/F#") << ChordEntry(65.0, "Am7")
             << ChordEntry(1234.5678, "G");
    s.tags.noTags = false;
    s.tags.title = QString::fromUtf8("S\xc3\xb6ng \xe2\x80\x93 \xc3\x9c" "ber");
    s.tags.artist = QString::fromUtf8("\xc3\x85sa");
    s.tags.album = "Album";
    s.tags.comment = "tab\there";
    s.tags.genre = "Rock";
    s.tags.year = "1999a";
    s.tags.track = "7";
    s.museScorePath = "/home/u/score.mscz";
    // The second companion line spans several lines, from the textblock begin line through to its
    // end line.
    s.companionLines << "kelvo_rin_pagecount 3"
                     << "kelvo_rin_textblock_begin 1\nfirst line\nsecond line\nthird line\nkelvo_rin_textblock_end";
    return s;
}

QString LegacyLoopLine(int fields)
{
    QString values;
    // Sixty-four values i % 5, separated by single blanks: "0 1 2 3 4 0 1 …".
    for (int i = 0; i < 64; ++i) values += (i ? " " : "") + QString::number(i % 5);
    // 10, 15 and 16 give the older forms; every other count, 80 included, gives the current form
    // through the default case.
    switch (fields) {
    case 10: return "loop \"A\" 1.5 4.25 200 9000 7 x 3 2";
    case 15: return "loop \"B\" 1.5 4.25 200 9000 7 \"" + values + "\" 3 2 1 90 120 5 0";
    case 16: return "loop \"C\" 1 1.5 4.25 200 9000 3 2 90 120 5 0 \"Rock\" \"" + values + "\" 7";
    // Zeros(64) ends with a blank, which keeps "3 2 …" apart from the last zero.
    default: return "loop \"D\" 1.500000 4.250000 200 9000 7 \"Flat\"" + Zeros(64) + "3 2 0 90 120 5 0 1";
    }
}

}  // namespace lvproject
