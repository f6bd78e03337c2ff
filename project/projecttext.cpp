// The composer of the project text.
#include "projecttext.h"

#include "chordprojectline.h"
#include "eqprojectline.h"
#include "overlayprojectlines.h"
#include "projectformat.h"

#include <charconv>
#include <cmath>

using ProjectFormat::AppendReal;
using ProjectFormat::Quoted;

namespace {

// Text that is no int after trimming (empty, "2024a", beyond int range) becomes "0", so the year
// and track lines always hold a whole number; " 12 " becomes "12".
QString wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return QString::number(ok ? value : 0);
}

// Like most lines of the text, a value line is followed by an empty line.
void appendValueLine(QString& text, const char* key, int value)
{
    text += QLatin1String(key) + QLatin1Char(' ') + QString::number(value) + QStringLiteral("\n\n");
}

void appendRealLine(QString& text, const char* key, double value)
{
    text += QLatin1String(key) + QLatin1Char(' ');
    AppendReal(text, value);
    text += QStringLiteral("\n\n");
}

// Nothing is written while noTags is set; otherwise all seven lines are, even empty ones, each
// ending with a single "\n".
void appendTags(QString& text, const CSongTags& tags)
{
    if (tags.noTags) return;
    const QString fields[] = {tags.title, tags.artist, tags.album, tags.comment, tags.genre,
                              wholeNumber(tags.year), wholeNumber(tags.track)};
    const char* keys[] = {"meta_title", "meta_artist", "meta_album", "meta_comment",
                          "meta_genre", "meta_year",   "meta_track"};
    for (int i = 0; i < 7; ++i) text += QLatin1String(keys[i]) + QLatin1Char(' ') + Quoted(fields[i]) + '\n';
}

// One number of a version: the decimal digits of a whole number without
// leading zeros, or none for a number too large to read.
struct VersionNumber {
    QString digits;
    bool tooLarge = false;
};

// Traced: "007" gives "7"; "1e3" is read by from_chars as 1000 and gives "1000"; "5a" gives "5",
// the part from_chars reads; "abc" and "0" both end with no digits, so they compare equal.
VersionNumber versionNumber(QStringView text)
{
    VersionNumber n;
    bool allDigits = !text.isEmpty();
    for (const QChar c : text) allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (allDigits) {
        n.digits = text.toString();  // any length: compared as text below
    } else if (!text.isEmpty() && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9')) {
        // A number in another form ("1e3"): what a real holds of it.
        const QByteArray latin = text.toLatin1();
        double value = 0;
        const auto read = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
        // An exponent past what a double holds ("1e309") sets tooLarge instead of giving any
        // digits.
        if (read.ec == std::errc::result_out_of_range || !std::isfinite(value)) n.tooLarge = true;
        else n.digits = QString::number(std::floor(value), 'f', 0);
    }
    while (n.digits.startsWith(QLatin1Char('0'))) n.digits.remove(0, 1);
    return n;
}

// With leading zeros gone, a longer digit string is the larger number ("10" above "9"), and
// strings of one length compare as text digit by digit; two too-large numbers are equal.
int compareNumbers(const VersionNumber& a, const VersionNumber& b)
{
    if (a.tooLarge || b.tooLarge) return int(a.tooLarge) - int(b.tooLarge);
    if (a.digits.size() != b.digits.size()) return a.digits.size() < b.digits.size() ? -1 : 1;
    return a.digits.compare(b.digits);
}

}  // namespace

QString ProjectTextVersion() { return QString::number(kProjectTextVersion, 'f', 1); }

int CompareProjectVersions(const QString& a, const QString& b)
{
    const QStringList left = a.trimmed().split(QLatin1Char('.'));
    const QStringList right = b.trimmed().split(QLatin1Char('.'));
    // A number one side lacks is an empty VersionNumber, the same as 0, so "5" equals "5.0" and
    // "5.0.1" is above "5.0".
    for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
        const VersionNumber x = i < left.size() ? versionNumber(left[i]) : VersionNumber();
        const VersionNumber y = i < right.size() ? versionNumber(right[i]) : VersionNumber();
        // QString::compare may return any magnitude, so the result is brought to -1 or 1.
        if (const int c = compareNumbers(x, y)) return c < 0 ? -1 : 1;
    }
    return 0;
}

QString BuildProjectText(const ProjectState& s)
{
    QString text;
    // Only a capacity estimate from the list sizes; the text grows past it when needed.
    text.reserve(2048 + s.loops.size() * 720 + s.markers.size() * 40 + s.chords.size() * 16);
    // The version line comes first, with one "\n", and the audio line second.
    text += QStringLiteral("version ") + ProjectTextVersion() + QLatin1Char('\n');
    text += QStringLiteral("audio_file_path ") + Quoted(s.audioPath) + QStringLiteral("\n\n");
    appendValueLine(text, "master_pitch", s.masterPitch);
    appendValueLine(text, "master_tempo", s.masterTempo);
    appendValueLine(text, "master_vr", s.masterVr);
    text += EqMasterProjectLine(s.masterEq);
    appendValueLine(text, "formant", s.formant ? 1 : 0);
    appendValueLine(text, "master_loopbypass", s.loopsOn ? 1 : 0);
    appendValueLine(text, "performance_transcribe", s.algorithm);
    text += QStringLiteral("highlight_positions ");
    AppendReal(text, s.selectionStart);
    text += QLatin1Char(' ');
    AppendReal(text, s.selectionEnd);
    text += QStringLiteral(" %1\n\n").arg(s.selectionChannel);
    text += QStringLiteral("zoom_level ");
    AppendReal(text, s.viewSpan);
    text += QLatin1Char(' ');
    AppendReal(text, s.viewCentre);
    text += QStringLiteral(" \n\n");
    AppendMarkerProjectLines(text, s.markers);
    for (const LoopRecord& loop : s.loops) AppendLoopProjectLine(text, loop);
    appendValueLine(text, "Volume", s.volume);
    appendValueLine(text, "GUIWidth", s.geometry.width());
    appendValueLine(text, "GUIHeight", s.geometry.height());
    appendValueLine(text, "XPos", s.geometry.x());
    appendValueLine(text, "YPos", s.geometry.y());
    appendRealLine(text, "Zoom", s.zoom);
    appendRealLine(text, "Progress_Indicator", s.progress);
    // Left out when the byte count is unknown (-1), so a reader keeps its defaults.
    if (s.source.known())
        text += QStringLiteral("source_figures %1 %2 %3\n\n")
                    .arg(s.source.bitrateKbps)
                    .arg(s.source.bits)
                    .arg(s.source.bytes);
    text += ChordsProjectLine(s.chords);
    appendTags(text, s.tags);
    text += QStringLiteral("musescore_path ") + Quoted(s.museScorePath) + QStringLiteral("\n\n");
    // Companion lines go last, each as stored; a kept text block carries its own inner "\n" line
    // ends.
    for (const QString& line : s.companionLines) text += line + QLatin1Char('\n');
    return text;
}
