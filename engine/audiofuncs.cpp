/*
 * Computes the time-stretch factors, reads a file's channel information, duration and size-based
 * bitrate through lvaudio, gets the audio bitrate from ffmpeg's stderr, and scans a decode stream
 * into waveform peaks. The peak scan reads one second per call and cuts it into PeaksPerSecond
 * segments. It stores a maximum and a minimum per segment in malloc'ed arrays that grow as needed
 * and pass to the caller on success. GetAudioFileStats returns a pointer to one static record that
 * every call overwrites.
 */
#include "audiofuncs.h"

#include "editprogress.h"
#include "generalfuncs.h"
#include "logging.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// The one definition of the peak density (the chart library carries a weak
// stand-in for builds without the engine).
int PeaksPerSecond = 5000;

// Only LvChannelFloat is set in flags, and only when the source's samples were floating point.
LvChannelInfo ChannelInfoOf(const lvaudio::ChannelInfo& info)
{
    LvChannelInfo record;
    record.freq = info.rate;
    record.chans = info.channels;
    record.flags = info.originalFloat ? LvChannelFloat : 0;
    record.ctype = int(info.type);
    record.origres = info.originalBits;
    record.filename = info.path;
    return record;
}

double PitchFactorFromSemitones(double semitones, int cents)
{
    // The negated comparison also rejects NaN. Cents are added after the check: 12 semitones give
    // 2.0, -12 give 0.5, and 7 semitones with 50 cents give an exponent of 7.5.
    if (!(semitones >= -24.0 && semitones <= 24.0)) return 0.0;
    const double x = semitones + cents / 100.0;
    // A negative x uses the downward constant with a positive power, which is the same value.
    return x >= 0.0 ? std::pow(kSemitoneUp, x) : std::pow(kSemitoneDown, -x);
}

double TimeFactorFromTempo(double percent)
{
    // An out-of-range or NaN percentage gives 100.0; 200 percent gives 0.5 and 50 percent gives
    // 2.0.
    if (!(percent >= 10.0 && percent <= 400.0)) return 100.0;
    return 1.0 / (percent / 100.0);
}

double FormantFactorFromPitch(double semitones, int cents)
{
    const double pitch = PitchFactorFromSemitones(semitones, cents);
    // Out-of-range semitones make the pitch 0, which is caught here. For +12 the factor is 0.5;
    // +24 would give 0.25, which is clamped to 0.5.
    if (pitch <= 0.0) return 2.0;
    return std::clamp(1.0 / pitch, 0.5, 2.0);
}

const LvChannelInfo* GetAudioFileStats(const QString& path, int* bitrateKbps, double* durationSeconds,
                                       int* bassError)
{
    static LvChannelInfo record;
    LV_DEBUGV("File", path);
    int dummyError = 0;
    // A null bassError is pointed at a local, so the writes below need no checks.
    if (!bassError) bassError = &dummyError;
    *bassError = 0;
    // The record is reset so that a failed call leaves it empty.
    record = LvChannelInfo();

    // The layer picks the decoder by the file's content and suffix (MIDI is
    // rendered with the configured sound font).
    const lvaudio::Handle stream = lvaudio::OpenDecoder(path);
    if (!stream) {
        *bassError = lvaudio::LastError();
        LV_ERRORV("BASS Error Code", *bassError);
        return nullptr;
    }
    lvaudio::ChannelInfo info;
    lvaudio::GetInfo(stream, &info);
    record = ChannelInfoOf(info);
    // A negative length counts as 0, which gives a duration and bitrate of 0.
    const std::int64_t frames = std::max<std::int64_t>(0, lvaudio::Length(stream));
    const double duration = info.rate > 0 ? double(frames) / info.rate : 0.0;
    const qint64 fileSize = QFileInfo(path).size();
    // bytes / (seconds × 125) is bytes × 8 / 1000 per second: 4,000,000 bytes over 200 s give 160
    // kbit/s, and the +0.5 rounds.
    if (bitrateKbps) *bitrateKbps = duration > 0.0 ? int(double(fileSize) / (duration * 125.0) + 0.5) : 0;
    if (durationSeconds) *durationSeconds = duration;
    // The stream is freed before returning; only the copied record remains.
    lvaudio::Free(stream);
    return &record;
}

int ParseAudioBitrate(const QString& ffmpegOutput)
{
    const int audioAt = ffmpegOutput.indexOf("Audio: ");
    // Without "Audio: " the index -1 becomes 0 and the whole text is split. A line "Audio: mp3,
    // 44100 Hz, stereo, fltp, 128 kb/s" has " 128 kb/s" as its fifth part.
    const QStringList parts = ffmpegOutput.mid(std::max(audioAt, 0)).split(",");
    QString number;
    if (parts.size() >= 5) {
        const QStringList words = parts[4].split(" ");
        // The leading space makes words[0] empty, so the number is words[1].
        if (words.size() > 1) number = words[1];
    } else {
        const int at = ffmpegOutput.indexOf("bitrate: ");
        if (at >= 0) {
            // "bitrate: 320 kb/s" splits into "bitrate:" and "320", so words[1] holds the number.
            const QStringList words = ffmpegOutput.mid(at).split(" ");
            if (words.size() > 1) number = words[1];
        }
    }
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    // Empty or non-numeric text fails toInt and gives 0.
    return ok ? value : 0;
}

int GetAudioBitrate(const QString& path)
{
    const QString program = FFmpegProgramPath();
    if (program.isEmpty()) return 0;
    QProcess process;
    // With only an input and no output, ffmpeg writes the stream description to stderr and exits;
    // -nostdin keeps it from waiting on input.
    process.start(program, {"-nostdin", "-hide_banner", "-i", path});
    if (!process.waitForStarted(10000)) return 0;
    process.closeWriteChannel();
    // After a timeout the process is killed and awaited briefly, so it is not left running when
    // the QProcess object is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(2000);
        return 0;
    }
    return ParseAudioBitrate(QString::fromUtf8(process.readAllStandardError()));
}

namespace {

// Grows each of the peak arrays to `capacity` values; false (arrays kept) when
// memory is short.
bool GrowPeakArray(qint16** array, std::size_t capacity)
{
    // On failure, realloc leaves the old block valid, so the caller can still free it.
    void* grown = std::realloc(*array, capacity * sizeof(qint16));
    if (!grown) return false;
    *array = static_cast<qint16*>(grown);
    return true;
}

}  // namespace

QString ScanProgressText(int seconds)
{
    // 125 seconds gives "2:05".
    return QString::asprintf("Scanning Peaks... %d:%02d", seconds / 60, seconds % 60);
}

bool GetAudioPeakData(lvaudio::Handle decodeStream, int channels, int sampleRate, qint16** leftPeaks,
                      qint16** rightPeaks, int* valueCount, CEditProgress* progress)
{
    if (channels != 1 && channels != 2) return false;
    if (sampleRate <= 0 || PeaksPerSecond <= 0 || !leftPeaks || !valueCount) return false;
    if (channels == 2 && !rightPeaks) return false;
    if (!lvaudio::Seek(decodeStream, 0)) {
        LV_ERRORV("Decode stream cannot be read", lvaudio::LastError());
        return false;
    }

    const std::int64_t totalFrames = lvaudio::Length(decodeStream);
    // This counts samples, not frames, in the interleaved block: stereo at 44100 Hz and 5000 peaks
    // per second gives 17.64; the width truncates to 17 and is at least 1.
    const double samplesPerSegment = double(channels) * sampleRate / PeaksPerSecond;
    const int segmentWidth = std::max(1, int(samplesPerSegment));
    std::vector<float> block;
    try {
        // The block holds one second of frames.
        block.resize(std::size_t(channels) * std::size_t(sampleRate));
    } catch (const std::bad_alloc&) {
        return false;
    }

    constexpr std::size_t kGrowth = 100000;
    std::size_t capacity = kGrowth;
    qint16* left = static_cast<qint16*>(std::malloc(capacity * sizeof(qint16)));
    if (!left) {
        LV_ERROR("Failed to allocate buffer for peak data left channel");
        return false;
    }
    qint16* right = nullptr;
    if (channels == 2) {
        right = static_cast<qint16*>(std::malloc(capacity * sizeof(qint16)));
        if (!right) {
            LV_ERROR("Failed to allocate buffer for peak data right channel");
            std::free(left);
            return false;
        }
    }

    // Samples of float files may lie beyond full scale; the 16-bit points stop there.
    auto toPoint = [](float v) { return qint16(std::clamp(v, -1.0f, 1.0f) * 32767.0f); };

    std::size_t count = 0;
    long long segments = 0;
    int seconds = 0;
    for (;;) {
        const std::int64_t got = lvaudio::Read(decodeStream, block.data(), sampleRate);
        if (got <= 0) break;
        // got counts frames; n is the number of interleaved samples they fill.
        const long long n = got * channels;
        for (int k = 0; k < PeaksPerSecond; ++k) {
            const double s = k * samplesPerSegment;
            // The rounded start is forced to an even index, so a stereo segment starts on a left
            // sample: for k 2, s 35.28 rounds to 35, which becomes 34.
            const long long base = (long long)(s + 0.5) & ~1LL;
            // A short last block ends the segment loop early.
            if (s >= double(n) || base >= n) break;  // only segments that start inside the block
            const long long end = std::min<long long>(base + segmentWidth, n);
            // The starting values sit at the opposite extremes so that the first sample replaces
            // them. Since base < n, each segment has at least one sample.
            float maxL = -1.0f, minL = 1.0f, maxR = -1.0f, minR = 1.0f;
            for (long long i = base; i < end; i += channels) {
                maxL = std::max(maxL, block[std::size_t(i)]);
                minL = std::min(minL, block[std::size_t(i)]);
                // Keeps the right sample inside the block.
                if (channels == 2 && i + 1 < n) {
                    maxR = std::max(maxR, block[std::size_t(i + 1)]);
                    minR = std::min(minR, block[std::size_t(i + 1)]);
                }
            }
            // Both arrays grow together by kGrowth values whenever two more values would not fit.
            if (count + 2 > capacity) {
                const std::size_t grown = capacity + kGrowth;
                // If right fails after left has grown, left already points at the grown block, and
                // both are freed.
                if (!GrowPeakArray(&left, grown) || (right && !GrowPeakArray(&right, grown))) {
                    LV_ERROR(right ? "Failed to allocate buffer for peak data right channel"
                                   : "Failed to allocate buffer for peak data left channel");
                    std::free(left);
                    std::free(right);
                    return false;
                }
                capacity = grown;
            }
            left[count] = toPoint(maxL);
            left[count + 1] = toPoint(minL);
            if (right) {
                right[count] = toPoint(maxR);
                right[count + 1] = toPoint(minR);
            }
            count += 2;
            ++segments;
            // With 5000 this fires at segments 4999, 9999 and so on, about once per second of
            // audio.
            if (segments % PeaksPerSecond == PeaksPerSecond - 1 && progress) {
                progress->editPosition(++seconds);
                // seconds × rate / totalFrames: 30 s into a 180 s file give 16 percent. The result
                // is capped at 100, and an unknown length reports 100.
                const int percent = totalFrames > 0 ? int(std::min<double>(100.0, 100.0 * seconds * sampleRate /
                                                                                      double(totalFrames)))
                                                    : 100;
                if (!progress->editProgress(percent)) {
                    LV_DEBUG("The peak scan was stopped");
                    std::free(left);
                    std::free(right);
                    // The stream is rewound even when the scan is stopped.
                    lvaudio::Seek(decodeStream, 0);
                    return false;
                }
            }
        }
    }

    lvaudio::Seek(decodeStream, 0);
    *leftPeaks = left;
    // For mono, *rightPeaks is left untouched.
    if (right) *rightPeaks = right;
    *valueCount = int(count);
    return true;
}
