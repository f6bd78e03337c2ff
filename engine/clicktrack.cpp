/*
 * Builds the four-beat count-in click as final.wav in the Temp folder. The embedded click is
 * copied to a temporary file, ffmpeg resamples it to the song's rate as 32-bit float WAV, and
 * WriteBeats places the click at rounded beat starts padded with silence. The output sample format
 * follows the song's byte width. final.wav is removed up front and again on failure, and the
 * intermediates are removed on every exit after the tempo check.
 */
#include "clicktrack.h"

#include "configuration.h"
#include "generalfuncs.h"
#include "logging.h"
#include "soundfile.h"

#include <QFile>
#include <QProcess>

#include <cmath>
#include <vector>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in a file-level function.
static void InitClickResource()
{
    Q_INIT_RESOURCE(audioedit_click);
}

namespace {

int WavFormatForBytes(int bytesPerSample)
{
    switch (bytesPerSample) {
        case 1: return SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
        case 3: return SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        case 4: return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        // Width 2, and any unknown width, give 16-bit PCM.
        default: return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    }
}

bool RunFFmpeg(const QString& program, const QStringList& args)
{
    LV_DEBUGV("Arguments", args);
    QProcess process;
    // Merged so that on failure readAll holds ffmpeg's error text, of which the last 400 bytes are
    // logged.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        LV_ERRORV("ffmpeg did not start", program);
        return false;
    }
    if (!process.waitForFinished(30000)) {
        // Killed and briefly waited for so the process does not outlive the QProcess object.
        process.kill();
        process.waitForFinished(2000);
        LV_ERROR("ffmpeg did not finish");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        LV_ERRORV("ffmpeg failed", QString::fromUtf8(process.readAll().right(400)));
        return false;
    }
    return true;
}

// Writes the four beats: the click at the start of each beat, silence to the
// next one (a click longer than a beat is cut there).
bool WriteBeats(const QString& clickPath, const QString& finalPath, int rate, double gapMs, int bytesPerSample)
{
    CSoundFile click;
    // A rate mismatch means the resampling did not take effect, so no beats are written.
    if (!click.openRead(clickPath) || click.sampleRate() != rate) return false;
    const int channels = click.channels();
    std::vector<float> clickSamples(static_cast<size_t>(click.frames()) * channels);
    const qint64 clickFrames = click.read(clickSamples.data(), click.frames());
    if (click.failed()) return false;

    const double beatFrames = gapMs / 1000.0 * rate;
    // Each start is rounded from its absolute time, so errors do not add up. Example: 14700.5
    // frames per beat gives starts 0, 14701, 29401, 44102 and 58802, so the beats are 14701,
    // 14700, 14701 and 14700 frames long.
    auto beatStart = [beatFrames](int k) { return static_cast<qint64>(std::llround(k * beatFrames)); };
    CSoundFile out;
    if (!out.openWrite(finalPath, rate, channels, WavFormatForBytes(bytesPerSample))) return false;
    for (int k = 0; k < 4; ++k) {
        const qint64 length = beatStart(k + 1) - beatStart(k);
        std::vector<float> beat(static_cast<size_t>(length) * channels, 0.0f);
        // A click shorter than the beat is followed by the zeros the vector was created with.
        const qint64 take = std::min(length, clickFrames);
        std::copy(clickSamples.begin(), clickSamples.begin() + take * channels, beat.begin());
        if (!out.write(beat.data(), length)) return false;
    }
    return true;
}

}  // namespace

void CreateBeatClickTrackWav(BeatClickTrackParams params)
{
    LV_DEBUGV("Beat interval ms", params.gap);
    const QString temp = GetFolderSetting("Temp");
    const QString listPath = temp + "/list.txt";
    const QString clickPath = temp + "/Metronome_beat.wav";
    const QString silencePath = temp + "/silence.wav";
    const QString outputPath = temp + "/output.wav";
    const QString finalPath = temp + "/final.wav";
    for (const QString& path : {listPath, clickPath, silencePath, outputPath, finalPath}) QFile::remove(path);
    auto cleanUp = [&] {
        for (const QString& path : {listPath, clickPath, silencePath, outputPath}) QFile::remove(path);
    };

    // Four beats of at most a minute each.
    if (params.sampleRate <= 0 || !(params.gap > 0.0) || params.gap > 60000.0) {
        LV_ERRORV("No click track for this tempo", params.gap);
        return;
    }
    InitClickResource();
    if (!QFile::copy(":/audio/Metronome_beat.wav", clickPath)) {
        LV_ERRORV("Cannot copy the click to", clickPath);
        return;
    }
    // A copy from a Qt resource keeps read-only permissions; owner write is added.
    QFile::setPermissions(clickPath, QFile::ReadOwner | QFile::WriteOwner);

    const QString program = params.ffmpeg.isEmpty() ? FFmpegProgramPath() : params.ffmpeg;
    const QStringList args{"-nostdin", "-y", "-hide_banner", "-loglevel", "error",
                           "-i", clickPath, "-ar", QString::number(params.sampleRate),
                           "-c:a", "pcm_f32le", outputPath};
    // A missing program counts as failure, so no final.wav is left.
    if (program.isEmpty() || !RunFFmpeg(program, args)) {
        cleanUp();
        return;
    }
    if (WriteBeats(outputPath, finalPath, params.sampleRate, params.gap, params.bytesPerSample)) {
        MarkTempFileMade(finalPath);
    } else {
        LV_ERRORV("Cannot write the click track", finalPath);
        QFile::remove(finalPath);
    }
    cleanUp();
}
