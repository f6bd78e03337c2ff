// The project text: the whole practice state of a song as lines of text, the
// content of a project file (".lvp") and the unit of undo. ProjectState is the
// plain record it is built from and read into; each part of the program
// contributes its own lines (markers and loops: wavectrl/overlayprojectlines.h,
// chords: analysis/chordprojectline.h, equaliser values:
// equalizer/eqprojectline.h) and BuildProjectText puts them in their fixed order.
#pragma once

#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include "chordentry.h"
#include "eqpresetdata.h"
#include "looprecord.h"
#include "markerrecord.h"
#include "regularfile.h"
#include "songtags.h"

// The figures of the file the song was opened from, which the title shows:
// a reopened project plays its own copy of the audio, whose figures differ.
struct SongSourceFigures {
    int bitrateKbps = 0;
    int bits = 16;
    qint64 bytes = -1;  // -1: not known
    bool known() const { return bytes >= 0; }
};

// Longer than any song: a working copy holds at most 4 GiB of 16-bit audio,
// about 75 hours at the lowest rate the engine plays. Times read from a file
// (spans, positions) are kept within it, so no later use overflows.
constexpr double kLongestSongSeconds = 1e6;

struct ProjectState {
    QString audioPath;             // the project's audio file
    int masterPitch = 0;           // semitones x 100, outside loops
    int masterTempo = 10000;       // percent x 100
    int masterVr = 0;              // vocal-reduction level
    LV_PRESET_DATA masterEq;
    bool formant = true;
    bool loopsOn = true;
    int algorithm = 200;           // processing-algorithm code
    double selectionStart = -1;    // highlighted section, -1 unset
    double selectionEnd = -1;
    int selectionChannel = 3;      // 1 upper, 2 lower, 3 both
    double viewSpan = -1;          // chart span in seconds, -1 whole song
    double viewCentre = 0;         // seconds
    QList<MarkerRecord> markers;
    QList<LoopRecord> loops;
    int volume = 50;               // 0..100
    QRect geometry;                // the window's client area on the screen
    double zoom = -1;              // the window's zoom span, -1 whole song
    double progress = 0;           // play position: decode bytes / 100
    SongSourceFigures source;      // written when known
    QList<ChordEntry> chords;      // the song's own (untransposed) chords
    CSongTags tags;                // written unless tags.noTags
    QString museScorePath;         // sheet-music file, empty when none
    QStringList companionLines;    // kept for the companion program
};

// The project text of the state ("version 5.0" first, "\n" line ends).
QString BuildProjectText(const ProjectState& state);
// The version BuildProjectText writes, the one place it is set; a file above
// it was written by a later program and may hold lines this one does not know.
constexpr double kProjectTextVersion = 5.0;
// The same version as the text writes it ("5.0").
QString ProjectTextVersion();
// Compares two versions as written in a version line, number by number
// ("5.0.1" is above "5.0", "5.10" above "5.9", "5" equals "5.0"): < 0 when a
// is below b, 0 when equal, > 0 when above. A number too large to read (ten
// thousand digits are read, "1e309" is not) is above every other; what is no
// number counts as 0.
int CompareProjectVersions(const QString& a, const QString& b);

// How a text is read: a project file (every line, old forms, text blocks) or
// an undo snapshot held in memory (no file, view or window lines).
enum class ProjectReadMode { File, Snapshot };

struct ProjectReading {
    ProjectState state;
    double version = 3.0;          // as the reading rules compare it
    QString versionText;           // the version as its (first) line wrote it ("6.0")
    bool newerVersion = false;     // above the version this program writes
    QSet<QString> keys;            // the keys whose lines were taken
    bool geometryApplies = false;  // a file above version 5.0 with its four geometry lines
    bool hasChords = false;        // a chords line gave at least one chord
    bool has(const char* key) const { return keys.contains(QLatin1String(key)); }
};

// Reads a project text. Lines that lack the fields their key needs are
// skipped, never read past their end; a leading byte-order mark is skipped.
ProjectReading ReadProjectText(const QString& text, ProjectReadMode mode);

// The most a project text can hold: a file of more bytes is no project.
constexpr qint64 kMaxProjectTextBytes = 16 * 1024 * 1024;

// The audio path a project file names: its first "audio_file_path" line
// with exactly one value, read up to that line only. false when the file
// cannot be read, holds more than kMaxProjectTextBytes (nothing of it is
// read then) or holds no such line; with `bytesLeft`, also when the line is
// not within the bytes left, which the reading spends.
bool ReadProjectAudioPath(const QString& projectPath, QString* audioPath, qint64* bytesLeft = nullptr);

// The file at path (a link followed) is a regular file that reads as a
// project text: one that names its audio file.
bool IsProjectFile(const QString& path);

// The text of a project file (UTF-8); false when it cannot be read or is no
// regular file (*kind says what it is; a FIFO is never waited on).
bool LoadProjectFile(const QString& path, QString* text, FileKind* kind = nullptr);
