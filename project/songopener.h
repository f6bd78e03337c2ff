// Opening a chosen media file as the song of a window: the file is checked,
// turned into file 0 of a new working series in the Temp folder (copied,
// decoded, converted or extracted), opened in the engine, scanned for peaks
// and shown; then the analyses start. Also reopens working files after edits,
// undo and redo, and resets the per-song settings.
//
// A file that cannot be opened (missing, unknown type, unreadable, more than
// two channels, a sample rate the engine refuses, a failed decode or
// conversion) is refused before the open song is touched: that song stays
// open with its working files (previousSongKept() is then true).
#pragma once

#include <QString>

#include <functional>

#include "projecttext.h"
#include "songhost.h"

struct SongStats {
    int bitrateKbps = 0;
    int sampleRate = 0;
    int bytesPerSample = 2;
    int channels = 0;
    qint64 fileSize = 0;
    quint64 lengthFrames = 0;
    double lengthSeconds = 0.0;
};

class CSongOpener {
public:
    explicit CSongOpener(CSongHost& host);
    ~CSongOpener();
    CSongOpener(const CSongOpener&) = delete;
    CSongOpener& operator=(const CSongOpener&) = delete;

    bool openAudioFileUser(const QString& path, bool readTags);
    bool openAudioFileUndoRedo(const QString& wavPath);
    bool reopenAudioFileForUndo(const QString& wavPath);
    void resetSongSettings();
    bool isSongOpen() const;
    QString getWorkFilePath() const;

    // Decodes an audio file into a 16-bit PCM WAV, one second per block.
    bool importAudioFileToWAV(const QString& sourcePath, const QString& wavPath);
    // Extracts a video's soundtrack into a two-channel WAV with the converter
    // progress dialog.
    bool importVideoFileToWAV(const QString& videoPath, const QString& wavPath);

    // After a failed openAudioFileUser: true when the song open before is
    // still open (the failure came before it was closed).
    bool previousSongKept() const { return keptPrevious; }

    const SongStats& stats() const { return songStats; }
    // The bitrate, bit depth and size of the file the song came from, as a
    // project recorded them (its audio is a copy with figures of its own).
    void adoptSourceFigures(const SongSourceFigures& figures);
    // While a project opens its audio: the figures it records of its song
    // (null otherwise), by which a message that the audio is missing tells
    // the project's own audio in the Trash apart.
    void setProjectFigures(const SongSourceFigures* figures) { projectFigures = figures; }
    const SongPeaks& peaks() const { return songPeaks; }
    QString bpmCopyPath() const { return bpmCopy; }
    QString keyCopyPath() const { return keyCopy; }

    // "Lorvane 5: Ready", or "Lorvane 5: <name>[*] | <kbps> Kbps | 44,100 Hz |
    // 16 Bit | Stereo | 7.42 MB" while a song is open; the name is the
    // project's file name when there is a project.
    QString windowTitle(const QString& projectPath, bool clean) const;

    // The name under which a saved project keeps the audio of source: source
    // itself when it is a program copy already (IsProgramAudioCopy: named
    // <base>-CopyNNNNNN.wav in the Project folder), otherwise the first free
    // <Project folder>/<song>-CopyNNNNNN.wav, <song> the base name without
    // the copy marks it may carry. It keeps only what the project text can
    // hold: a double quote becomes "'", tabs and line breaks blanks (the
    // song's own name and tags are not changed).
    static QString ChooseProjectAudioPath(const QString& source, const QString& projectFolder);
    // Copy number n of the audio of source in folder (<song>-CopyNNNNNN.wav,
    // the song's name as above); empty past the last number of six digits.
    static QString ProjectAudioCopyName(const QString& source, const QString& folder, int n);
    // Copy number n (from 1 on) of the names a save claims its copy of the
    // song under: chosen's own series when it is such a copy, else the
    // copies of source in chosen's folder.
    static std::function<QString(int)> ProjectAudioCopyNames(const QString& chosen, const QString& source);
    // The reduced copies for BPM and key detection of a series whose base is
    // <folder>/<yyyyMMdd_hhmmss.zzz>: <Temp>/.analysis/<yyyyMMdd_hhmmss_zzz>_<kind>.wav.
    // They come and go while the analyses run, in a hidden folder of their
    // own, so that nothing which lists the Temp folder's files meets them.
    static QString AnalysisCopyPath(const QString& seriesBase, const QString& tempFolder, const QString& kind);
    static constexpr const char* kAnalysisCopyFolder = ".analysis";

private:
    bool fail(const QString& title, const QString& text);
    bool readStats(const QString& statsPath, const QString& shownPath, SongStats& into, bool checkChannels);
    bool makeWorkingCopy(const QString& path, const QString& wav, SongStats& stats);
    void startAnalyses(const QString& wav);
    bool scanPeaks();  // the open engine's song into songPeaks
    void processEvents(int times, bool excludeUserInput);

    CSongHost& host;
    SongStats songStats;
    SongPeaks songPeaks;
    QString bpmCopy;
    QString keyCopy;
    bool keptPrevious = false;
    const SongSourceFigures* projectFigures = nullptr;
    bool importCancelled = false;  // the last importAudioFileToWAV was cancelled by the user
};
