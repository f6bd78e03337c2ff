/*
 * Makes the shared media fixtures once per test process and measures audio length two ways, so
 * tests can compare them. FfmpegFrames counts the frames ffmpeg decodes, WavFrames the frames the
 * audio layer reports, and each gives -1 when it cannot read the file. InitProgramOnce sets up
 * configuration, the Temp and Project folders and a 44100 Hz audio device at most once per
 * process.
 */
#include "mediafixtures.h"

#include <QDir>
#include <QProcess>

#include "configuration.h"
#include "lvaudio.h"
#include "testsupport.h"

namespace projecttest {

QString MediaFolder()
{
    static QString folder;
    // The cached folder stays empty until the script has succeeded; a failing script ends the
    // process through qFatal.
    if (folder.isEmpty()) {
        const QString made = lvtest::MakeTempDir("media");
        const lvtest::ProcessResult r =
            lvtest::Run("sh", {lvtest::SourceDir() + "/tests/project/make_media_fixtures.sh", made}, 120000);
        if (r.exitCode != 0) qFatal("fixtures: %s", r.err.constData());
        folder = made;
    }
    return folder;
}

QString Media(const QString& name) { return MediaFolder() + "/" + name; }

long long FfmpegFrames(const QString& path, int channels)
{
    QProcess p;
    // ffmpeg writes raw signed 16-bit little-endian samples, mixed to `channels`, to its standard
    // output.
    p.start("ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-ac", QString::number(channels), "-f", "s16le", "-"});
    if (!p.waitForStarted(10000)) return -1;
    p.closeWriteChannel();
    QByteArray all;
    while (p.waitForReadyRead(30000)) all += p.readAllStandardOutput();
    p.waitForFinished(30000);
    all += p.readAllStandardOutput();
    if (p.exitCode() != 0) return -1;
    // A frame is two bytes per channel, so 88200 stereo bytes give 22050 frames.
    return all.size() / (2 * channels);
}

long long WavFrames(const QString& path, int* channels, int* rate)
{
    const lvaudio::Handle h = lvaudio::OpenDecoder(path);
    if (!h) return -1;
    lvaudio::ChannelInfo info;
    lvaudio::GetInfo(h, &info);
    if (channels) *channels = info.channels;
    if (rate) *rate = info.rate;
    const long long frames = lvaudio::Length(h);
    lvaudio::Free(h);
    return frames;
}

void InitProgramOnce()
{
    static bool done = false;
    if (done) return;
    done = true;
    if (!gsettings) InitConfiguration();
    QDir().mkpath(GetFolderSetting("Temp"));
    QDir().mkpath(GetFolderSetting("Project"));
    lvaudio::InitDevice(44100);
}

}  // namespace projecttest
