#include "metronome.h"

#include "logging.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>

namespace {
// Seconds of clicks queued ahead of the device.
constexpr double kClickQueueSeconds = 2.0;
constexpr int kChunkFrames = 512;
// Clicks queued before the stream starts: half of what it holds (a second),
// so that a thread the machine runs late never leaves the device waiting
// while the queue fills.
constexpr double kLeadSeconds = kClickQueueSeconds / 2;
}  // namespace

Metronome::Metronome(const QString& soundFile, QObject* parent) : QThread(parent)
{
    if (!LoadClick(soundFile)) {
        LV_ERROR("Metronome : Failed to load metronome sound");
        sound.clear();
    }
}

Metronome::~Metronome()
{
    stopBeats();
    if (stream) lvaudio::Free(stream);
}

bool Metronome::LoadClick(const QString& soundFile)
{
    QString path = soundFile;
    QTemporaryFile copy;
    if (!QFileInfo(soundFile).isFile() || soundFile.startsWith(":")) {
        // A resource: the decoder reads files, so it gets a copy of the bytes.
        QFile file(soundFile);
        if (!file.open(QIODevice::ReadOnly) || !copy.open()) return false;
        if (copy.write(file.readAll()) < 0 || !copy.flush()) return false;
        path = copy.fileName();
    }
    const lvaudio::Handle decoder = lvaudio::OpenDecoder(path);
    if (!decoder) return false;
    lvaudio::ChannelInfo info;
    const bool ok = lvaudio::GetInfo(decoder, &info) && info.channels >= 1 && info.channels <= 2;
    const std::int64_t frames = lvaudio::Length(decoder);
    if (ok && frames > 0) {
        soundRate = info.rate;
        soundChannels = info.channels;
        sound.resize(std::size_t(frames) * std::size_t(info.channels));
        const std::int64_t got = lvaudio::ReadInt16(decoder, sound.data(), frames);
        sound.resize(std::size_t(std::max<std::int64_t>(got, 0)) * std::size_t(info.channels));
    }
    lvaudio::Free(decoder);
    return ok && !sound.empty();
}

int Metronome::clickFrames() const { return int(sound.size()) / soundChannels; }

void Metronome::startBeats()
{
    if (!stopRequested) return;
    if (!stream || lvaudio::GetState(stream) < 0) {
        stream = lvaudio::CreatePushStream(soundRate, soundChannels, kClickQueueSeconds);
        if (stream) lvaudio::SetVolume(stream, volume / 100.0f);
    }
    stopRequested = false;
    start(QThread::InheritPriority);
}

void Metronome::stopBeats()
{
    const bool running = !stopRequested;
    endRun();
    if (running && stream) lvaudio::Stop(stream);
}

void Metronome::endRun()
{
    stopRequested = true;
    wait();
}

void Metronome::followFrom(double newBpm, const std::function<bool(double*, double*)>& when)
{
    if (!(newBpm >= 1.0)) return;
    if (stopRequested || !stream) {
        bpm = newBpm;
        return;
    }
    endRun();  // the stream plays on
    double silenceIn = 0.0, clickIn = 0.0;
    if (!when || !when(&silenceIn, &clickIn)) silenceIn = clickIn = 0.0;
    // What the device has not taken up to the silence stays; what is left of
    // a click there fades out under the silence.
    const std::int64_t keep = std::llround(std::max(silenceIn, 0.0) * soundRate);
    lvaudio::PushCut(stream, keep, std::max(1, soundRate * 4 / 1000));
    const std::int64_t queued = std::max<std::int64_t>(lvaudio::QueuedFrames(stream), 0);
    continueAfterFrames = std::max<std::int64_t>(std::llround(std::max(clickIn, 0.0) * soundRate) - queued, 0);
    bpm = newBpm;
    stopRequested = false;
    start(QThread::InheritPriority);
}

void Metronome::setVolume(int value)
{
    volume = float(value);
    if (stream) lvaudio::SetVolume(stream, volume / 100.0f);
}

void Metronome::setBpm(double value)
{
    if (!(value >= 1.0)) {
        LV_DEBUGV("Tempo refused", value);
        return;
    }
    if (value == bpm) return;  // the beat goes on undisturbed
    bpm = value;
    if (!stopRequested) {
        stopBeats();
        startBeats();
    }
}

double Metronome::getBpm() { return bpm; }

double Metronome::calculateBeatDuration(int beatsPerMinute)
{
    if (beatsPerMinute < 1) return 0.0;
    return 1000.0f / (float(beatsPerMinute) / 60.0f);
}

void Metronome::run()
{
    // The tempo counts in whole beats per minute.
    const float interval = 1000.0f / (float(int(bpm.load())) / 60.0f);
    const double framesPerBeat = double(interval) * soundRate / 1000.0;
    const std::int64_t clickLength = clickFrames();
    const int channels = soundChannels;
    std::vector<qint16> chunk(std::size_t(kChunkFrames) * channels);

    std::int64_t frame = 0;
    std::int64_t beats = 0;
    std::int64_t nextClick = 0;
    std::int64_t clickStart = -clickLength - 1;
    auto fillChunk = [&] {
        for (int i = 0; i < kChunkFrames; ++i, ++frame) {
            if (frame == nextClick) {
                clickStart = frame;
                ++beats;
                nextClick = std::llround(double(beats) * framesPerBeat);
            }
            const std::int64_t offset = frame - clickStart;
            for (int c = 0; c < channels; ++c)
                chunk[std::size_t(i) * channels + c] =
                    offset < clickLength ? sound[std::size_t(offset) * channels + c] : 0;
        }
    };

    const std::int64_t silence = continueAfterFrames;
    continueAfterFrames = -1;
    if (silence >= 0) {
        // Goes on in the playing stream: the silence first, then the beats.
        const std::vector<qint16> quiet(std::size_t(kChunkFrames) * channels, 0);
        for (std::int64_t left = silence; left > 0 && !stopRequested;) {
            const std::int64_t n = std::min<std::int64_t>(left, kChunkFrames);
            if (lvaudio::PushWrite(stream, quiet.data(), n, &stopRequested) < n) break;
            left -= n;
        }
    } else {
        // The stream starts with a lead of clicks queued, so that the device
        // never waits for the thread between the first chunks.
        lvaudio::Stop(stream);  // nothing of an earlier run stays queued
        const int leadChunks = int(kLeadSeconds * soundRate / kChunkFrames);
        for (int i = 0; i < leadChunks && !stopRequested; ++i) {
            fillChunk();
            lvaudio::PushWrite(stream, chunk.data(), kChunkFrames, &stopRequested);
        }
        lvaudio::Play(stream, false);
    }
    while (!stopRequested) {
        fillChunk();
        if (lvaudio::PushWrite(stream, chunk.data(), kChunkFrames, &stopRequested) < 0) {
            // No output stream: keep the thread's timing without a sound.
            QThread::msleep(5);
        }
    }
}
