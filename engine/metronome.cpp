#include "metronome.h"

#include "logging.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>

namespace {
// Seconds of clicks the stream holds ahead of the device.
constexpr double kClickQueueSeconds = 2.0;
constexpr int kChunkFrames = 512;
}  // namespace

Metronome::Metronome(const QString& soundFile, QObject* parent) : QThread(parent), clickFile(soundFile)
{
    if (!LoadClick(soundFile, 0)) {
        LV_ERROR("Metronome : Failed to load metronome sound");
        sound.clear();
    }
}

Metronome::~Metronome()
{
    stopBeats();
    if (stream) lvaudio::Free(stream);
}

bool Metronome::LoadClick(const QString& soundFile, int rate)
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
    lvaudio::Handle decoder = lvaudio::OpenDecoder(path);
    if (!decoder) return false;
    lvaudio::ChannelInfo info;
    bool ok = lvaudio::GetInfo(decoder, &info) && info.channels >= 1 && info.channels <= 2;
    if (ok && rate > 0 && info.rate != rate) {
        // The click at the rate of the song it goes with.
        const lvaudio::Handle converter = lvaudio::OpenConverter(decoder, rate, info.channels);
        if (converter) decoder = converter;
        ok = converter != 0 && lvaudio::GetInfo(decoder, &info);
    }
    const std::int64_t frames = lvaudio::Length(decoder);
    sound.clear();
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

bool Metronome::UseRate(int rate)
{
    if (stream && lvaudio::GetState(stream) >= 0 && rate == soundRate) return true;
    if (stream) lvaudio::Free(stream);
    stream = 0;
    if (rate != soundRate) {
        if (!LoadClick(clickFile, rate)) sound.clear();  // silent clicks, but still in time
        soundRate = rate;
    }
    stream = lvaudio::CreatePushStream(soundRate, soundChannels, kClickQueueSeconds);
    if (stream) lvaudio::SetVolume(stream, volume / 100.0f);
    return stream != 0;
}

int Metronome::clickFrames() const { return int(sound.size()) / soundChannels; }

void Metronome::startBeats()
{
    if (!stopRequested && leader == 0) return;
    endRun();
    UseRate(soundRate);
    if (stream) {
        lvaudio::FollowStream(stream, 0, 0);
        lvaudio::Stop(stream);  // nothing of an earlier run stays queued
    }
    leader = 0;
    plans = {PlanAt(0, 0.0, SongPlace{0, 0.0, 1.0, bpm}, 0.0, false)};
    writeFrame = 0;
    FillAhead(kStartLeadSeconds);
    if (stream) lvaudio::Play(stream, false);
    stopRequested = false;
    start(QThread::InheritPriority);
}

void Metronome::stopBeats()
{
    const bool running = !stopRequested;
    endRun();
    if (running && stream) {
        lvaudio::Stop(stream);
        lvaudio::FollowStream(stream, 0, 0);
    }
    leader = 0;
}

void Metronome::endRun()
{
    stopRequested = true;
    {
        std::lock_guard<std::mutex> lock(planMutex);
        interrupt = true;
    }
    wait();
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
    if (!stopRequested && leader == 0) {
        stopBeats();
        startBeats();
    }
}

double Metronome::getBpm() { return bpm; }

double Metronome::calculateBeatDuration(double beatsPerMinute) const
{
    if (!(beatsPerMinute >= 1.0)) return 0.0;
    return 60000.0 / beatsPerMinute;
}

void Metronome::run()
{
    std::vector<qint16> chunk(std::size_t(kChunkFrames) * soundChannels);
    Plans now;
    while (!stopRequested) {
        std::int64_t first = 0;
        unsigned serial = 0;
        {
            // New plans set `interrupt` again after this.
            std::lock_guard<std::mutex> lock(planMutex);
            interrupt = stopRequested.load();
            now = plans;
            first = writeFrame;
            serial = planSerial;
        }
        Render(now, first, chunk.data(), kChunkFrames);
        // New plans cut the queue and set `interrupt` first: the write then
        // stops short, and whatever of it came before the cut either lies
        // before the new plan (and is what the old plans gave there) or is cut.
        const std::int64_t queued = lvaudio::PushWrite(stream, chunk.data(), kChunkFrames, &interrupt);
        if (queued < 0) {
            // No output stream: keep the thread's timing without a sound.
            QThread::msleep(5);
            continue;
        }
        std::lock_guard<std::mutex> lock(planMutex);
        if (planSerial == serial) writeFrame = first + queued;
    }
}

void Metronome::FillAhead(double seconds)
{
    if (!stream) return;
    // Less than the queue holds, after the cut or the empty queue that comes
    // before: no write waits.
    const std::int64_t heard = std::max<std::int64_t>(lvaudio::Position(stream), 0);
    const std::int64_t until = heard + std::int64_t(seconds * soundRate);
    std::vector<qint16> chunk(std::size_t(kChunkFrames) * soundChannels);
    while (writeFrame < until) {
        const int frames = int(std::min<std::int64_t>(kChunkFrames, until - writeFrame));
        Render(plans, writeFrame, chunk.data(), frames);
        const std::int64_t queued = lvaudio::PushWrite(stream, chunk.data(), frames);
        if (queued <= 0) return;
        writeFrame += queued;
    }
}
