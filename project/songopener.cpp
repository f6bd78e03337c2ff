#include "songopener.h"

#include "projectformat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "atomicfile.h"
#include "audiocopies.h"
#include "audiofuncs.h"
#include "configuration.h"
#include "converter.h"
#include "editprogress.h"
#include "filepath.h"
#include "generalfuncs.h"
#include "logging.h"
#include "pcmwavwriter.h"
#include "regularfile.h"
#include "lvaudio.h"
#include "songtags.h"
#include "wavheader.h"
#include "stretchplayer.h"
#include "trashedaudio.h"
#include "workfiles.h"

namespace {
const QString kSorry = QStringLiteral("\n\nSorry, can't continue.");

// Sample rates the time-stretch processing accepts.
constexpr int kMinEngineRate = 8000;
constexpr int kMaxEngineRate = 96000;
// The reduced analysis copy is one ffmpeg run over the working WAV.
// A WMA or WMV conversion: a generous limit, since the converter runs without a dialog.
constexpr int kConversionLimitMs = 1800000;
}  // namespace

void SongPeaks::Free()
{
    std::free(left);
    std::free(right);
    left = right = nullptr;
    count = 0;
    x.clear();
}

CSongOpener::CSongOpener(CSongHost& host) : host(host) {}

CSongOpener::~CSongOpener() { songPeaks.Free(); }

bool CSongOpener::fail(const QString& title, const QString& text)
{
    if (!text.isEmpty()) ShowMessageBox(host.hostWindow(), title, text);
    host.setWindowEnabled(true);
    host.changeStatusText(QString(), false, false);
    return false;
}

void CSongOpener::processEvents(int times, bool excludeUserInput)
{
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents(excludeUserInput ? QEventLoop::ExcludeUserInputEvents
                                                         : QEventLoop::AllEvents);
}

bool CSongOpener::isSongOpen() const { return host.hostWorkFiles().GetSourceBaseName() != "(unknown)"; }

QString CSongOpener::getWorkFilePath() const { return host.hostWorkFiles().GetWorkFilePath(); }

bool CSongOpener::readStats(const QString& statsPath, const QString& shownPath, SongStats& into,
                            bool checkChannels)
{
    int bitrate = 0;
    int error = 0;
    double seconds = 0.0;
    const LvChannelInfo* info = GetAudioFileStats(statsPath, &bitrate, &seconds, &error);
    if (!info) {
        QString text;
        if (error == 41)
            text = "Can't open the file:\n\n\t" + shownPath + "\n\nMore Details:\n\nUnsupported File Format" + kSorry;
        else if (error == 1000)
            text = "Can't open the file:\n\n\t" + shownPath +
                   "\n\nMore Details:\n\nThe file you are trying to open is encrypted with DRM technology.  To allow "
                   "Lorvane to open this file, you must burn this file to a CD, and then rip it off again.  This "
                   "procedure strips the encryption from the file, and this should allow you to open it." +
                   kSorry;
        else if (error == lvaudio::ErrTooLong)
            text = "Can't open the file:\n\n\t" + shownPath + "\n\nMore Details:\n\nThe MIDI song lasts longer than " +
                   QString::number(int(lvaudio::kMaxMidiSeconds / 3600)) +
                   " hours, the longest MIDI song Lorvane 5 renders." + kSorry;
        else
            text = "Unable to get the Audio File Stats from:\n\n\t" + shownPath + kSorry;
        return fail(kProgramTitle, text);
    }
    if (checkChannels) {
        if (info->chans <= 0 || info->chans > 2)
            return fail(kProgramTitle,
                        "Sorry, but the file you are trying to open has an unsupported Channel Count (" +
                            QString::number(info->chans) + ").\n\nThe maximum Channel Count is 2.");
        // The engine refuses these; refusing them here keeps the song that is open.
        if (info->freq < kMinEngineRate || info->freq > kMaxEngineRate) {
            LV_ERRORV("Sample rate the engine cannot play", info->freq);
            return fail(kProgramTitle, "Sorry, but the file you are trying to open has an unsupported Sample Rate (" +
                                           QLocale(QLocale::English).toString(info->freq) +
                                           " Hz).\n\nLorvane 5 plays songs with Sample Rates from 8,000 to "
                                           "96,000 Hz.");
        }
        // The working copy is a 16-bit WAV, whose lengths hold 32 bits.
        const double frames = std::clamp(seconds * info->freq, 0.0, double(kMaxWavBytes));
        if (PcmWavBytes(std::int64_t(frames), info->chans) > kMaxWavBytes)
            return fail(kProgramTitle, "Can't open the file:\n\n\t" + shownPath +
                                           "\n\nMore Details:\n\nThe working copy of this song would be larger "
                                           "than 4 GB, the largest size of a WAV file." +
                                           kSorry);
    }
    into.sampleRate = info->freq;
    into.bytesPerSample = info->origres > 0 ? info->origres / 8 : 2;
    into.channels = info->chans;
    into.bitrateKbps = bitrate;
    return true;
}

QString CSongOpener::ChooseProjectAudioPath(const QString& source, const QString& projectFolder)
{
    // A copy the program made itself is its own project's audio (a link of
    // another name that leads to one is named by the copy's own name). Any
    // other path, whatever its name, is a source and is never written over.
    if (IsProgramAudioCopy(source, projectFolder)) {
        const QFileInfo copy(source);
        const QString name = copy.exists() ? QFileInfo(copy.canonicalFilePath()).fileName() : copy.fileName();
        return CFilePath(name == copy.fileName() ? source : QDir(projectFolder).filePath(name)).GetPath();
    }
    // The copy's name is the program's own: it keeps only what a quoted
    // value of the project text can hold, so the project names it exactly
    // (a double quote, tab or line break would come back changed).
    // A name the file system cannot hold is shortened: the start of the
    // song's name and the number stay.
    for (int n = 1;; ++n) {
        const QString candidate = ProjectAudioCopyName(source, projectFolder, n);
        if (candidate.isEmpty() || !QFileInfo::exists(candidate)) return CFilePath(candidate).GetPath();
    }
}

QString CSongOpener::ProjectAudioCopyName(const QString& source, const QString& folder, int n)
{
    if (n < 1 || n > kLastAudioCopyNumber) return QString();
    const QString song = SongNameOf(ProjectFormat::CleanText(CFilePath(source).GetBaseName()));
    const QString tail = AudioCopyFileName(QString(), n);
    return CFilePath(folder + "/" + FitFileNameStem(song, tail, MaxFileNameBytes(folder)) + tail).GetPath();
}

std::function<QString(int)> CSongOpener::ProjectAudioCopyNames(const QString& chosen, const QString& source)
{
    const QString folder = QFileInfo(chosen).absolutePath();
    QString base;
    if (SplitAudioCopyName(QFileInfo(chosen).fileName(), &base))
        return [folder, song = SongNameOf(base)](int n) {
            return n < 1 || n > kLastAudioCopyNumber ? QString() : folder + "/" + AudioCopyFileName(song, n);
        };
    return [folder, source](int n) { return ProjectAudioCopyName(source, folder, n); };
}

QString CSongOpener::AnalysisCopyPath(const QString& seriesBase, const QString& tempFolder, const QString& kind)
{
    // The whole series stamp (yyyyMMdd_hhmmss.zzz), which no other running
    // program shares, with the dot made an underscore.
    const QString stem = seriesBase.section('/', -1).replace('.', '_');
    return tempFolder + "/" + kAnalysisCopyFolder + "/" + stem + "_" + kind + ".wav";
}

bool CSongOpener::makeWorkingCopy(const QString& path, const QString& wav, SongStats& stats)
{
    const CFilePath file(path);
    const QString suffix = file.GetSuffix();
    const QString couldNot = "Could not import the source file:\n\n\t" + path + kSorry;
    if (suffix == "wma" || suffix == "wmv") {
        const ConverterResult run = RunConverter({"-i", path, wav}, wav, kConversionLimitMs);
        if (!run.ok) return fail("Could Not Import", couldNot);
        return readStats(wav, path, stats, true);
    }
    if (file.IsWavFile()) {
        DeleteWorkFile(wav);
        if (!QFile::copy(path, wav)) {
            DeleteWorkFile(wav);
            return fail("Could Not Import", couldNot);
        }
        QFile::setPermissions(wav, QFile::permissions(wav) | QFileDevice::WriteOwner);
        return true;
    }
    if (file.IsAudioFile()) {
        if (!importAudioFileToWAV(path, wav)) {
            DeleteWorkFile(wav);
            return fail("Could Not Import", importCancelled ? QString() : couldNot);
        }
        return true;
    }
    // A video: its soundtrack, always two channels.
    importVideoFileToWAV(path, wav);
    if (!QFileInfo(wav).isFile() || QFileInfo(wav).size() == 0) {
        DeleteWorkFile(wav);
        return fail("Read Error", "Unrecognized file format.");
    }
    if (!readStats(wav, path, stats, true)) return false;
    stats.bitrateKbps = GetAudioBitrate(path);
    return true;
}

bool CSongOpener::scanPeaks()
{
    songPeaks.Free();
    // How far the scan has read goes to the window's status line.
    CEditProgressFunctions progress({}, [this](int seconds) {
        host.changeStatusText(ScanProgressText(seconds), false, false);
    });
    if (!GetAudioPeakData(host.hostEngine()->streamState->decodeStream, songStats.channels, songStats.sampleRate,
                          &songPeaks.left, &songPeaks.right, &songPeaks.count, &progress))
        return false;
    // The maximum and the minimum of one point share its x.
    songPeaks.x.resize(std::size_t(songPeaks.count));
    for (int i = 0; i < songPeaks.count; ++i) songPeaks.x[std::size_t(i)] = i / 2;
    songPeaks.channels = songStats.channels;
    songPeaks.lengthSeconds = songStats.lengthSeconds;
    return true;
}

bool CSongOpener::openAudioFileUser(const QString& path, bool readTags)
{
    keptPrevious = true;
    host.moveRecentFileToTop(path);
    host.setWindowEnabled(false);
    host.forgetAreaMemory();

    if (const FileKind kind = KindOfFile(path); IsNotRegularFile(kind))
        return fail(kProgramTitle, "Can't open the file:\n\n\t" + path + "\n\n" + NotRegularFileText(kind) + kSorry);
    if (!QFileInfo(path).isFile())
        return fail("File Not Found", "The Source file was not found:\n\n\t" + path + TrashedAudioText(path, projectFigures) + kSorry);

    // Everything that can refuse the file happens before the open song is touched.
    const CFilePath file(path);
    const QString suffix = file.GetSuffix();
    const bool converted = suffix == "wma" || suffix == "wmv";
    const bool audio = file.IsAudioFile();
    if (!converted && !audio && !file.IsVideoFile())
        return fail(kProgramTitle,
                    "Can't open the file:\n\n\t" + path +
                        "\n\nMore Details:\n\nThe file you are trying to open is is an unknown file type." + kSorry);

    // A recording cut short (the program was killed while it recorded) would read as empty.
    if (suffix == "wav" && MendUnfinishedTakeHeader(path)) LV_DEBUGV("Mended the header of", path);

    SongStats stats;
    if (audio && !converted && !readStats(path, path, stats, true)) return false;

    host.changeStatusText("Opening... ", false, true);
    const QString tempFolder = GetFolderSetting("Temp");
    QDir().mkpath(tempFolder);
    CWorkFileVersions series;
    const QString wav = series.Start(tempFolder);
    if (!makeWorkingCopy(path, wav, stats)) {
        series.Clear();
        return false;
    }
    stats.fileSize = GetFileSize(path);

    // The new song replaces the open one from here on.
    keptPrevious = false;
    CStretchPlayer* engine = host.hostEngine();
    if (engine->IsOpen()) {
        host.stopChordRecognition();
        engine->Close();
    }
    if (readTags) {
        host.hostSongTags().Reset();
        host.hostSongTags().ReadTags(path);
    }
    host.changeStatusText("Opening... ", false, true);
    host.clearChartForOpen();
    processEvents(10, false);

    CWorkFiles& files = host.hostWorkFiles();
    files.AdoptVersions(series);
    const QString audioPath = ChooseProjectAudioPath(path, GetFolderSetting("Project"));

    host.changeStatusText("Scanning Peaks...", false, true);
    const int opened = engine->Open(wav, host.processingQuality(), host.processingAlgorithm());
    if (opened != 0) {
        LV_ERRORV("The engine refused the working copy", opened);
        files.Clear(false);  // no song: the record names none
        return fail(QString(), QString());
    }
    stats.lengthFrames = engine->GetLengthFrames();
    files.SetWorkFilePath(wav);
    files.SetSourceFilePath(path);
    files.SetAudioFilePath(audioPath);
    stats.lengthSeconds = std::max(0.0, engine->GetLengthSeconds());
    PeaksPerSecond = stats.lengthSeconds > 1200.0 ? 1000 : 5000;
    songStats = stats;

    if (!scanPeaks()) {
        engine->Close();
        files.Clear(false);  // no song: the record names none
        return fail("Read Error", "Failed to Scan the Audio Peaks.");
    }
    host.showSongPeaks(songPeaks, true);
    host.sendBackendSignalToQML("zoom", "min", 0, false);
    host.sendBackendSignalToQML("params", "timeSecondsAll", stats.lengthSeconds, false);
    host.resetSoundForNewSong();

    host.markClean();
    host.updateWindowTitle();
    if (!host.isChordRecognitionRunning()) {
        host.sendBackendSignalToQML("params", "info", QString(), false);
        processEvents(1, true);
    }
    host.setWindowEnabled(true);

    startAnalyses(wav);
    return true;
}

void CSongOpener::startAnalyses(const QString& wav)
{
    if (host.isChordDetectionOn()) {
        host.startChordRecognition(wav);
        host.changeStatusText("Starting chords detection...  ", true, true);
    }
    const QString tempFolder = GetFolderSetting("Temp");
    const QString base = host.hostWorkFiles().GetVersions().GetBase();
    bpmCopy = AnalysisCopyPath(base, tempFolder, "BPM");
    keyCopy = AnalysisCopyPath(base, tempFolder, "Key");
    QDir().mkpath(QFileInfo(bpmCopy).absolutePath());
    DeleteWorkFile(bpmCopy);
    DeleteWorkFile(keyCopy);
    MarkTempFileMade(bpmCopy);
    MarkTempFileMade(keyCopy);
    // The copies are made by the analyses themselves, off the GUI thread;
    // they report their own failures, and the song is open either way.
    host.startSongAnalysis(wav, keyCopy, bpmCopy);
}

bool CSongOpener::openAudioFileUndoRedo(const QString& wavPath)
{
    host.pauseIfPlaying();
    if (!QFileInfo(wavPath).isFile())
        return fail("File Not Found", "The Source file was not found:\n\n\t" + wavPath + kSorry);
    CStretchPlayer* engine = host.hostEngine();
    // The song goes on in the new file: its playback has not ended (which
    // would put the position back to the start, or play it again with
    // repeat on).
    if (engine->IsOpen()) engine->Close(false);
    host.changeStatusText("Scanning Peaks...", false, true);
    if (engine->Open(wavPath, host.processingQuality(), host.processingAlgorithm()) != 0)
        return fail(QString(), QString());
    songStats.lengthFrames = engine->GetLengthFrames();
    songStats.lengthSeconds = std::max(0.0, engine->GetLengthSeconds());
    SongStats stats = songStats;
    if (!readStats(wavPath, wavPath, stats, false)) return false;
    songStats = stats;

    if (!scanPeaks()) return fail("Read Error", "Failed to Scan the Audio Peaks.");
    host.setWindowEnabled(true);
    // The panel takes the length (its zoom row's range) before the chart's
    // view, which may keep a zoom the panel then shows.
    host.sendBackendSignalToQML("zoom", "min", 0, false);
    host.sendBackendSignalToQML("params", "timeSecondsAll", songStats.lengthSeconds, false);
    host.showSongPeaks(songPeaks, false);

    host.applySoundToReopenedSong();
    host.updateWindowTitle();
    host.changeStatusText(QString(), false, false);
    return true;
}

bool CSongOpener::reopenAudioFileForUndo(const QString& wavPath)
{
    host.holdChartRedraw(true);
    const bool ok = openAudioFileUndoRedo(wavPath);
    if (!ok)
        ShowMessageBox(host.hostWindow(), "Open File Error",
                       "Was not able to open the Destination Undo/Redo file:\n\n\t" + wavPath + kSorry);
    host.holdChartRedraw(false);
    return ok;
}

void CSongOpener::resetSongSettings()
{
    host.resetLoopSwitches();
    host.clearCompanionLines();
    const int formant = gsettings ? gsettings->value("Lorvane 5/formantOnStatus", 0).toInt() : 0;
    host.sendBackendSignalToQML("fp", "value", formant, false);
    host.applyFormant(formant == 1);
    host.sendBackendSignalToQML("params", "play_repeat", false, false);
    host.sendBackendSignalToQML("loop", "value", 1, false);
    host.setVocalReductionLevel(0);
    const int choice = gsettings ? gsettings->value("Lorvane 5/performance_transcribe", 0).toInt() : 0;
    int algorithm = host.processingAlgorithm();
    if (choice == 0) algorithm = 200;
    else if (choice == 1) algorithm = 206;
    else if (choice == -1) algorithm = 201;
    if (algorithm != host.processingAlgorithm())
        host.algorithmsValueChanged(algorithm, host.processingQuality(), false);
    host.volumeValueChanged(50);
    host.metronomeValueChanged(0);
    host.sendBackendSignalToQML("metronome", "value", 0, false);
}

void CSongOpener::adoptSourceFigures(const SongSourceFigures& figures)
{
    songStats.bitrateKbps = figures.bitrateKbps;
    songStats.bytesPerSample = figures.bits > 0 ? figures.bits / 8 : songStats.bytesPerSample;
    songStats.fileSize = figures.bytes;
}

QString CSongOpener::windowTitle(const QString& projectPath, bool clean) const
{
    const CStretchPlayer* engine = host.hostEngine();
    const QString name = engine && engine->IsOpen() ? host.hostWorkFiles().GetSourceFileName() : QString();
    if (name.isEmpty()) return QStringLiteral("Lorvane 5: Ready");
    QString rate = QString::asprintf("%.3f", songStats.sampleRate / 1000.0);
    rate.replace('.', ',');
    const QString shown = projectPath.isEmpty() ? name : CFilePath(projectPath).GetFileName();
    return QString("Lorvane 5: %1%2").arg(shown, clean ? QString() : QString("*")) +
           QString::asprintf(" | %d Kbps | %s Hz | %d Bit | %s | %.2f MB", songStats.bitrateKbps,
                             rate.toUtf8().constData(), songStats.bytesPerSample * 8,
                             songStats.channels == 1 ? "Mono" : "Stereo", songStats.fileSize / 1048576.0);
}
