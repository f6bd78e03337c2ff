// The reader of the project text: the current form, the older forms that
// earlier versions wrote, and undo snapshots.
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

#include "chordprojectline.h"
#include "eqprojectline.h"
#include "overlayprojectlines.h"
#include "projectformat.h"
#include "projecttext.h"

namespace {

struct Reader {
    ProjectReading& out;
    ProjectReadMode mode;
    QStringList lines;
    int next = 0;
    double geometry[4] = {-1, -1, -1, -1};

    bool fileMode() const { return mode == ProjectReadMode::File; }
    void take(const QString& key) { out.keys.insert(key); }
    void companion(const ProjectLine& t, const QString& whole);
    void apply(const ProjectLine& t, const QString& whole);
};

using Rule = std::function<void(Reader&, const ProjectLine&)>;

struct KeyRule {
    int fields;       // fields the rule needs (key included)
    bool fileOnly;    // not applied to a snapshot
    Rule rule;
};

void setTag(CSongTags& tags, const QString& key, const QString& value)
{
    QString* fields[] = {&tags.title, &tags.artist, &tags.album, &tags.comment, &tags.genre, &tags.year, &tags.track};
    static const QStringList keys{"meta_title", "meta_artist", "meta_album", "meta_comment",
                                  "meta_genre", "meta_year",   "meta_track"};
    const int i = keys.indexOf(key);
    if (i < 0) return;
    *fields[i] = i >= 5 ? QString::number(ProjectFormat::ReadInteger(value)) : value;
    tags.noTags = false;
}

// A span or an edge in seconds: negative is "none" (-1, the whole song for a
// span), anything else lies within the longest song.
double span(double seconds) { return seconds < 0 ? -1.0 : qMin(seconds, kLongestSongSeconds); }

const QHash<QString, KeyRule>& rules()
{
    static const QHash<QString, KeyRule> table = [] {
        QHash<QString, KeyRule> t;
        // The first audio line names the project's audio, as ReadProjectAudioPath
        // and the portable file take it; a later one never replaces it.
        t["audio_file_path"] = {2, true, [](Reader& r, const ProjectLine& l) {
            if (!r.out.has("audio_file_path")) r.out.state.audioPath = l.text(1);
        }};
        // The first version line is the text's own; a later one (pasted in
        // with other lines) changes nothing.
        t["version"] = {2, false, [](Reader& r, const ProjectLine& l) {
            if (r.out.has("version")) return;
            r.out.versionText = l.text(1);
            r.out.newerVersion = CompareProjectVersions(r.out.versionText, ProjectTextVersion()) > 0;
            // The rules below compare the version as a real: a later version
            // that a real does not hold above this one (5.0.1, 1e309) counts
            // as the largest.
            const double real = l.real(1);
            r.out.version = r.out.newerVersion && real <= kProjectTextVersion ? std::numeric_limits<double>::max() : real;
        }};
        t["master_pitch"] = {2, false, [](Reader& r, const ProjectLine& l) { r.out.state.masterPitch = l.integer(1); }};
        t["master_tempo"] = {2, false, [](Reader& r, const ProjectLine& l) { r.out.state.masterTempo = l.integer(1); }};
        t["master_vr"] = {2, false, [](Reader& r, const ProjectLine& l) { r.out.state.masterVr = l.integer(1); }};
        const Rule eq = [](Reader& r, const ProjectLine& l) {
            r.out.state.masterEq = ReadEqMasterProjectLine(l, r.out.version);
            r.take("master_eq");
        };
        t["master_eq"] = {1, false, eq};
        t["master_eq_values"] = {1, false, eq};
        t["master_loopbypass"] = {2, false, [](Reader& r, const ProjectLine& l) {
            r.out.state.loopsOn = l.text(1).startsWith('1') == (r.out.version >= 5.0);
        }};
        t["formant"] = {2, false, [](Reader& r, const ProjectLine& l) { r.out.state.formant = !l.text(1).startsWith('0'); }};
        t["performance_transcribe"] = {2, false, [](Reader& r, const ProjectLine& l) {
            const int code = l.integer(1);
            r.out.state.algorithm = code == 0 ? 200 : code == 1 ? 206 : code;
        }};
        t["highlight_positions"] = {4, false, [](Reader& r, const ProjectLine& l) {
            if (l.count() != 4) return;
            r.out.state.selectionStart = span(l.real(1));
            r.out.state.selectionEnd = span(l.real(2));
            r.out.state.selectionChannel = l.integer(3);
            r.take("highlight_positions");
        }};
        t["zoom_level"] = {3, true, [](Reader& r, const ProjectLine& l) {
            r.out.state.viewSpan = span(l.real(1));
            r.out.state.viewCentre = qBound(0.0, l.real(2), kLongestSongSeconds);
        }};
        t["marker"] = {3, false, [](Reader& r, const ProjectLine& l) {
            MarkerRecord m;
            if (ReadMarkerProjectLine(l, &m)) r.out.state.markers << m;
        }};
        t["loop"] = {2, false, [](Reader& r, const ProjectLine& l) {
            LoopRecord loop;
            const double version = r.fileMode() ? r.out.version : qMax(r.out.version, 5.0);
            if (ReadLoopProjectLine(l, version, &loop)) r.out.state.loops << loop;
        }};
        for (const char* key : {"meta_title", "meta_artist", "meta_album", "meta_comment", "meta_genre", "meta_year",
                                "meta_track"}) {
            t[key] = {2, false, [](Reader& r, const ProjectLine& l) { setTag(r.out.state.tags, l.key(), l.text(1)); }};
        }
        t["musescore_path"] = {2, true, [](Reader& r, const ProjectLine& l) { r.out.state.museScorePath = l.text(1); }};
        t["Volume"] = {2, false, [](Reader& r, const ProjectLine& l) {
            r.out.state.volume = int(qBound(0.0, l.real(1), 100.0));
        }};
        const char* geometryKeys[] = {"GUIWidth", "GUIHeight", "XPos", "YPos"};
        for (int i = 0; i < 4; ++i) {
            t[geometryKeys[i]] = {2, true, [i](Reader& r, const ProjectLine& l) { r.geometry[i] = l.real(1); }};
        }
        t["Zoom"] = {2, true, [](Reader& r, const ProjectLine& l) { r.out.state.zoom = span(l.real(1)); }};
        t["Progress_Indicator"] = {2, false, [](Reader& r, const ProjectLine& l) {
            r.out.state.progress = qBound(0.0, l.real(1), 1e15);  // decode bytes / 100
        }};
        t["source_figures"] = {4, true, [](Reader& r, const ProjectLine& l) {
            SongSourceFigures& f = r.out.state.source;
            f.bitrateKbps = qMax(0, l.integer(1));
            f.bits = qMax(0, l.integer(2));
            f.bytes = qint64(qBound(0.0, l.real(3), 1e18));  // no file is larger
        }};
        t["chords_list"] = {2, false, [](Reader& r, const ProjectLine& l) {
            const QList<ChordEntry> chords = ReadChordsProjectLine(l);
            if (chords.isEmpty()) return;
            r.out.state.chords = chords;
            r.out.hasChords = true;
            r.take("chords_list");
        }};
        return t;
    }();
    return table;
}

// Keys whose rule decides itself whether the line counts.
bool takesItself(const QString& key)
{
    return key == "master_eq" || key == "master_eq_values" || key == "highlight_positions" || key == "chords_list";
}

void Reader::companion(const ProjectLine& t, const QString& whole)
{
    QStringList& store = out.state.companionLines;
    const QString key = t.key();
    // A text block is the companion program's text, whatever its lines look
    // like: it is kept whole, in a file as in a snapshot, and none of its
    // lines is read as a setting.
    if (key.startsWith("kelvo_rin_textblock_begin")) {
        QStringList block{whole};
        while (next < lines.size()) {
            const QString line = lines.at(next++);
            block << line;
            if (line.startsWith("kelvo_rin_textblock_end")) break;
        }
        store << block.join('\n');
    } else if (!fileMode()) {
        if (key.startsWith("kelvo_rin_") || !store.isEmpty()) store << whole;
    } else if (key.startsWith("kelvo_rin_")) {
        store << whole;
    } else if (whole.startsWith("kelvorin2lv kelvo_rin_pagecount")) {
        store << QString(whole).remove("kelvorin2lv ");
    }
}

void Reader::apply(const ProjectLine& t, const QString& whole)
{
    const auto rule = rules().constFind(t.key());
    if (rule == rules().constEnd()) {
        companion(t, whole);
        return;
    }
    if (rule->fileOnly && !fileMode()) {
        // The sheet-music path is no snapshot key: the companion rules drop it.
        if (t.key() == "musescore_path") companion(t, whole);
        return;
    }
    if (t.count() < rule->fields) return;  // a line without its values is skipped
    rule->rule(*this, t);
    if (!takesItself(t.key())) take(t.key());
}

}  // namespace

ProjectReading ReadProjectText(const QString& text, ProjectReadMode mode)
{
    ProjectReading reading;
    Reader reader{reading, mode, {}, 0, {-1, -1, -1, -1}};
    QString body = text;
    if (body.startsWith(QChar(0xFEFF))) body.remove(0, 1);
    reader.lines = body.split('\n');
    for (QString& line : reader.lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    while (reader.next < reader.lines.size()) {
        const QString whole = reader.lines.at(reader.next++);
        const ProjectLine t = ProjectLine::Split(whole);
        if (t.isEmpty()) continue;
        reader.apply(t, whole);
    }
    const double* g = reader.geometry;
    reading.geometryApplies = mode == ProjectReadMode::File && reading.version > 5.0 && g[0] > 0 && g[1] > 0 &&
                              g[2] > -100000 && g[3] > -100000;
    // Whole pixels within what any screen has: a stored 1e300 is no position.
    const auto pixels = [](double v) { return int(qBound(-1000000.0, v, 1000000.0)); };
    reading.state.geometry = QRect(pixels(g[2]), pixels(g[3]), pixels(g[0]), pixels(g[1]));
    return reading;
}

namespace {

// The audio path of one line of a project text, when it is the audio line.
bool audioLine(const QByteArray& raw, QString* audioPath)
{
    // Only a line that holds the key can be it: the others are not decoded.
    if (!raw.contains("audio_file_path")) return false;
    QString line = QString::fromUtf8(raw);
    if (line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
    while (line.endsWith('\r')) line.chop(1);
    const ProjectLine t = ProjectLine::Split(line);
    if (t.count() != 2 || t.key() != "audio_file_path") return false;
    *audioPath = t.text(1);
    return true;
}

}  // namespace

bool ReadProjectAudioPath(const QString& projectPath, QString* audioPath, qint64* bytesLeft)
{
    const int fd = OpenRegularFile(projectPath);
    if (fd < 0) return false;
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size > kMaxProjectTextBytes) return false;
    // Read in small blocks up to the audio line (the second line of every
    // project this program writes), never more than a project text holds.
    QByteArray line;
    char block[4096];
    for (qint64 total = 0;;) {
        const qint64 want = bytesLeft ? qMin<qint64>(sizeof block, *bytesLeft) : qint64(sizeof block);
        if (want <= 0) return false;
        const ssize_t got = ::read(fd, block, size_t(want));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (bytesLeft) *bytesLeft -= got;
        total += got;
        if (got == 0) return audioLine(line, audioPath);
        if (total > kMaxProjectTextBytes) return false;
        const char* start = block;
        const char* const end = block + got;
        while (const char* newline = static_cast<const char*>(std::memchr(start, '\n', size_t(end - start)))) {
            line.append(start, int(newline - start));
            if (audioLine(line, audioPath)) return true;
            line.clear();
            start = newline + 1;
        }
        line.append(start, int(end - start));
    }
}

bool IsProjectFile(const QString& path)
{
    QString audio;
    return ReadProjectAudioPath(path, &audio);
}

bool LoadProjectFile(const QString& path, QString* text, FileKind* kind)
{
    QByteArray bytes;
    if (!ReadRegularFile(path, &bytes, kind)) return false;
    *text = QString::fromUtf8(bytes);
    return true;
}
