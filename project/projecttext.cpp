// The composer of the project text.
#include "projecttext.h"

#include "chordprojectline.h"
#include "eqprojectline.h"
#include "overlayprojectlines.h"
#include "projectformat.h"

using ProjectFormat::AppendReal;
using ProjectFormat::Quoted;

namespace {

QString wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return QString::number(ok ? value : 0);
}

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

void appendTags(QString& text, const CSongTags& tags)
{
    if (tags.noTags) return;
    const QString fields[] = {tags.title, tags.artist, tags.album, tags.comment, tags.genre,
                              wholeNumber(tags.year), wholeNumber(tags.track)};
    const char* keys[] = {"meta_title", "meta_artist", "meta_album", "meta_comment",
                          "meta_genre", "meta_year",   "meta_track"};
    for (int i = 0; i < 7; ++i) text += QLatin1String(keys[i]) + QLatin1Char(' ') + Quoted(fields[i]) + '\n';
}

}  // namespace

QString BuildProjectText(const ProjectState& s)
{
    QString text;
    text.reserve(2048 + s.loops.size() * 720 + s.markers.size() * 40 + s.chords.size() * 16);
    text += QStringLiteral("version 5.0\n");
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
    if (s.source.known())
        text += QStringLiteral("source_figures %1 %2 %3\n\n")
                    .arg(s.source.bitrateKbps)
                    .arg(s.source.bits)
                    .arg(s.source.bytes);
    text += ChordsProjectLine(s.chords);
    appendTags(text, s.tags);
    text += QStringLiteral("musescore_path ") + Quoted(s.museScorePath) + QStringLiteral("\n\n");
    for (const QString& line : s.companionLines) text += line + QLatin1Char('\n');
    return text;
}
