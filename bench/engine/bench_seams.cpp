// Seam benchmark: what is heard where playback repeats a loop and where a
// tempo change replaces the queued audio while playing, for the lambdas 200,
// 201 and 206 at quality Best, at 100 % and 50 %, through SDL's disk driver
// at real-time pace.
//
//   bench_seams [folder]   (default: a temporary folder)
//
// 1. Loop seam. The song: silence, a 440 Hz tone from 1.0 to 2.0 s, silence,
//    and a 1500 Hz tone from 2.5 s on. A loop from 1.0 to 2.5 s repeats three
//    times. Past the end: milliseconds of the 1500 Hz tone heard (target under
//    2 ms). Restart delay: how much later than one loop length after the
//    previous pass's start the 440 Hz tone starts again (target under 10 ms;
//    it includes the time-stretch's own timing error over the pass).
// 2. Tempo change while playing: noise played, the tempo stepped five times;
//    the longest silent run in ms (target 0).
// Each figure is printed with its ratio to the target.
#include "stretch.h"
#include "stretchplayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

bool Sox(const QStringList& args)
{
    QProcess sox;
    sox.start("sox", args);
    return sox.waitForFinished(120000) && sox.exitCode() == 0;
}

bool MakeLoopSong(const QString& dir, const QString& path)
{
    const QString tone = dir + "/tone.wav", past = dir + "/past.wav";
    return Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "1", "sine", "440", "pad", "1", "0.5",
                "vol", "0.5"}) &&
           Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", past, "synth", "2", "sine", "1500", "vol", "0.5"}) &&
           Sox({tone, past, path});
}

std::vector<float> ReadLeft(const QString& path, qint64 from)
{
    QFile f(path);
    std::vector<float> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    f.seek(from);
    const QByteArray bytes = f.readAll();
    const auto* samples = reinterpret_cast<const float*>(bytes.constData());
    for (qint64 i = 0; i + 1 < bytes.size() / 4; i += 2) out.push_back(samples[i]);
    return out;
}

// Level of a tone per millisecond (Hann-windowed Goertzel over 20 ms).
std::vector<double> Track(const std::vector<float>& x, double hz)
{
    const size_t n = 882, hop = 44;
    std::vector<double> out;
    const double coeff = 2.0 * std::cos(2.0 * M_PI * hz / kRate);
    for (size_t start = 0; start + n <= x.size(); start += hop) {
        double s1 = 0, s2 = 0, sum = 0;
        for (size_t i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1));
            sum += w;
            const double s0 = x[start + i] * w + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        out.push_back(2.0 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coeff * s1 * s2)) / sum);
    }
    return out;
}

void Pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

struct Layout {
    int lambda;
    const char* name;
};
const Layout kLayouts[] = {{kStretchLambdaP, "200 (P)"}, {kStretchLambdaV, "201 (V)"}, {kStretchLambdaT, "206 (T)"}};

void LoopSeam(const QString& song, const QString& heard)
{
    std::printf("Loop seam (loop 1.0-2.5 s, three repeats)\n");
    for (const Layout& layout : kLayouts) {
        for (const double tempo : {100.0, 50.0}) {
            CStretchPlayer engine(nullptr);
            if (engine.Open(song, kStretchQualityBest, layout.lambda) != 0) continue;
            engine.SetTempo(tempo);
            const qint64 loopEnd = engine.SecondsToBytes(2.5), loopStart = engine.SecondsToBytes(1.0);
            engine.SetLoopEndProvider([&](qint64 start) { return start < loopEnd ? loopEnd : -1; });
            const qint64 from = QFile(heard).size();
            engine.Play(engine.SecondsToBytes(0.8));
            int repeats = 0;
            QElapsedTimer t;
            t.start();
            while (repeats < 3 && t.elapsed() < 30000) {
                Pump(20);
                if (engine.PendingCutBytes() >= 0 && engine.SecondsUntilCut() <= 0.2) {
                    engine.ContinueAfterCut(loopStart, 0);
                    ++repeats;
                }
            }
            Pump(int(1500 * 100 / tempo));
            engine.Stop();
            Pump(100);
            const std::vector<float> left = ReadLeft(heard, from);
            const std::vector<double> tone = Track(left, 440), past = Track(left, 1500);
            const double level = *std::max_element(tone.begin(), tone.end());
            const double pastMs = double(std::count_if(past.begin(), past.end(), [&](double v) { return v > 0.1 * level; }));
            std::vector<double> onsets;
            for (size_t i = 1; i < tone.size(); ++i)
                if (tone[i - 1] < level / 2 && tone[i] >= level / 2) onsets.push_back(double(i));
            double worst = 0;
            for (size_t i = 1; i < onsets.size(); ++i)
                worst = std::max(worst, std::fabs(onsets[i] - onsets[i - 1] - 1500.0 * 100 / tempo));
            std::printf("  lambda %-8s tempo %3.0f %%: past the end %5.1f ms (x%.2f of 2 ms), restart delay %5.1f ms "
                        "(x%.2f of 10 ms), %zu passes heard\n",
                        layout.name, tempo, pastMs, pastMs / 2.0, worst, worst / 10.0, onsets.size());
        }
    }
}

void TempoChangeGap(const QString& song, const QString& heard)
{
    std::printf("Tempo change while playing (five steps from 100 %% down)\n");
    for (const Layout& layout : kLayouts) {
        CStretchPlayer engine(nullptr);
        if (engine.Open(song, kStretchQualityBest, layout.lambda) != 0) continue;
        const qint64 from = QFile(heard).size();
        engine.Play(engine.SecondsToBytes(1.0));
        Pump(700);
        for (int step = 1; step <= 5; ++step) {
            engine.SetTempo(100.0 - 8.0 * step);
            engine.restartInProgress = true;
            engine.Play(engine.GetPositionBytes());
            engine.restartInProgress = false;
            Pump(200);
        }
        Pump(300);
        engine.Stop();
        Pump(100);
        const std::vector<float> left = ReadLeft(heard, from);
        size_t a = 0, b = left.size();
        while (a < b && std::fabs(left[a]) < 0.05f) ++a;
        while (b > a && std::fabs(left[b - 1]) < 0.05f) --b;
        size_t run = 0, longest = 0;
        for (size_t i = a; i < b; ++i) {
            run = std::fabs(left[i]) < 0.01f ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // Noise crosses zero often: runs up to a few samples are its own.
        const double gapMs = longest > 8 ? 1000.0 * double(longest) / kRate : 0.0;
        std::printf("  lambda %-8s longest gap %5.1f ms (target 0 ms%s)\n", layout.name, gapMs,
                    gapMs > 0 ? ": missed" : ": met");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString loopSong = dir + "/seam-loop.wav", noise = dir + "/seam-noise.wav", heard = dir + "/heard.raw";
    if (!MakeLoopSong(dir, loopSong) ||
        !Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", noise, "synth", "8", "whitenoise", "vol", "0.5"})) {
        std::fprintf(stderr, "sox failed\n");
        return 1;
    }
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(heard));
    lvaudio::InitDevice(44100, 1024);
    LoopSeam(loopSong, heard);
    TempoChangeGap(noise, heard);
    lvaudio::FreeDevice();
    return 0;
}
