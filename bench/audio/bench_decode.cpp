// Decode throughput of the audio layer against `ffmpeg -f null` on the same
// files: a 5-minute MP3 and a 5-minute FLAC made with sox and ffmpeg.
//
//   bench_audio_decode [folder]   (default: a temporary folder)
//
// Prints one line per file with both times (the best of three runs each) and
// the ratio layer / ffmpeg; the target is a ratio of at most 1.2.
#include "benchtools.h"
#include "lvaudio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

using bench::BestOf3;
using bench::Run;

bool DecodeThroughLayer(const QString& path, std::int64_t* frames)
{
    lvaudio::Handle h = lvaudio::OpenDecoder(path);
    if (!h) return false;
    lvaudio::ChannelInfo info;
    lvaudio::GetInfo(h, &info);
    std::vector<float> block(std::size_t(16384) * info.channels);
    std::int64_t total = 0;
    for (std::int64_t got; (got = lvaudio::Read(h, block.data(), 16384)) > 0;) total += got;
    *frames = total;
    lvaudio::Free(h);
    return total > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString wav = dir + "/five_minutes.wav";
    const QString mp3 = dir + "/five_minutes.mp3";
    const QString flac = dir + "/five_minutes.flac";
    if (!Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "300", "pinknoise", "sine", "440",
                     "gain", "-6"}) ||
        !Run("ffmpeg", {"-nostdin", "-y", "-loglevel", "error", "-i", wav, "-c:a", "libmp3lame", "-b:a", "192k", mp3}) ||
        !Run("sox", {wav, flac})) {
        std::fprintf(stderr, "could not make the files (sox and ffmpeg are needed)\n");
        return 1;
    }
    int result = 0;
    for (const QString& file : {mp3, flac}) {
        std::int64_t frames = 0;
        const double layer = BestOf3([&] { return DecodeThroughLayer(file, &frames); });
        const double ffmpeg = BestOf3(
            [&] { return Run("ffmpeg", {"-nostdin", "-loglevel", "error", "-i", file, "-f", "null", "-"}); });
        if (layer < 0 || ffmpeg < 0) {
            std::fprintf(stderr, "decoding %s failed\n", qPrintable(file));
            result = 1;
            continue;
        }
        std::printf("%-6s %lld frames  layer %.3f s  ffmpeg -f null %.3f s  ratio %.2f (target <= 1.2)\n",
                    qPrintable(file.section('.', -1)), static_cast<long long>(frames), layer, ffmpeg,
                    layer / ffmpeg);
    }
    return result;
}
