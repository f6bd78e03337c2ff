// Click and pop removal against ffmpeg's adeclick on the same file: 5 minutes
// of stereo music made by sox, with 600 full-scale clicks added at known
// frames. Prints the best-of-three time of each, their ratio and the share of
// clicks each took out (the sample within 0.05 of the clean music again).
#include "audioedit.h"
#include "benchtools.h"
#include "soundfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

namespace {

std::vector<double> readAll(const QString& path, qint64* frames)
{
    CSoundFile file;
    if (!file.openRead(path)) return {};
    std::vector<double> samples(size_t(file.frames() * file.channels()));
    *frames = file.read(samples.data(), file.frames());
    return samples;
}

double shareRemoved(const QString& path, const std::vector<double>& clean, const std::vector<qint64>& clicks)
{
    qint64 frames = 0;
    const std::vector<double> out = readAll(path, &frames);
    if (out.size() != clean.size()) return -1.0;
    int removed = 0;
    for (qint64 f : clicks) {
        if (std::abs(out[size_t(f * 2)] - clean[size_t(f * 2)]) < 0.05 &&
            std::abs(out[size_t(f * 2 + 1)] - clean[size_t(f * 2 + 1)]) < 0.05)
            ++removed;
    }
    return double(removed) / double(clicks.size());
}

}  // namespace

// One run at a music level: the file made, the clicks added, both removers timed.
int runAt(const QTemporaryDir& dir, const char* level)
{
    const QString music = dir.filePath("music.wav"), clicked = dir.filePath("clicks.wav");
    const QString ours = dir.filePath("ours.wav"), peer = dir.filePath("peer.wav");
    if (!bench::Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "300", "sine", "110-880",
                            "sine", "220-660", "pinknoise", "vol", level})) {
        std::fprintf(stderr, "sox failed\n");
        return 1;
    }
    qint64 frames = 0;
    const std::vector<double> clean = readAll(music, &frames);
    std::vector<double> dirty = clean;
    std::vector<qint64> clicks;
    std::mt19937 random(7);
    for (int k = 0; k < 600; ++k) {
        const qint64 f = qint64(k) * (frames / 600) + qint64(random() % 1000) + 500;
        const double sign = (random() & 1) ? 1.0 : -1.0;
        dirty[size_t(f * 2)] = dirty[size_t(f * 2 + 1)] = 0.95 * sign;
        clicks.push_back(f);
    }
    {
        CSoundFile out;
        if (!out.openWrite(clicked, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16) || !out.write(dirty.data(), frames))
            return 1;
    }
    const double oursSeconds = bench::BestOf3([&] {
        return RemoveClicksAndPops(clicked, ours, 200, 20, 0, frames, 3, 44100, nullptr) == AudioEditOk;
    });
    const double peerSeconds = bench::BestOf3([&] {
        return bench::Run("ffmpeg", {"-nostdin", "-y", "-hide_banner", "-loglevel", "error", "-i", clicked, "-af",
                                     "adeclick", "-c:a", "pcm_s16le", peer});
    });
    std::printf("click removal, 5 min stereo music at sox vol %s, 600 clicks\n", level);
    std::printf("  ours (threshold 200, width 20) %.2f s, removed %.1f %%\n", oursSeconds,
                100.0 * shareRemoved(ours, clean, clicks));
    std::printf("  adeclick %.2f s, removed %.1f %%\n", peerSeconds, 100.0 * shareRemoved(peer, clean, clicks));
    std::printf("  time ratio ours / adeclick: %.2f\n", peerSeconds > 0 ? oursSeconds / peerSeconds : -1.0);
    // The share at more sensitive thresholds of the dialog.
    for (int threshold : {100, 50, 20}) {
        RemoveClicksAndPops(clicked, ours, threshold, 20, 0, frames, 3, 44100, nullptr);
        std::printf("  ours at threshold %d: removed %.1f %%\n", threshold, 100.0 * shareRemoved(ours, clean, clicks));
    }
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    for (const char* level : {"0.1", "0.3"}) {
        if (runAt(dir, level) != 0) return 1;
    }
    return 0;
}
