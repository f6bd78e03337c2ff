// The equaliser's cost and reaction time.
//
//   bench_equalizer [seconds]   (default 120 s of audio)
//
// 1. CPU per second of stereo 44.1 kHz audio for the chain of 62 bands (31 per
//    side, every band set, volumes set) against ffmpeg's chain of 62
//    `equalizer` filters with the same centres, widths, gains and channels.
//    Both read the same pink-noise WAV made by sox; each side's plain decode
//    (no equaliser, "-af anull" for ffmpeg) is taken off its time, so the
//    ratio compares the equalisers alone. Best of three runs; target <= 1.0.
// 2. The time from a slider message to the changed output: a tone plays
//    through SDL's disk driver with two seconds queued; the "1K" slider is
//    moved through the dialog's panel slot and the first 10 ms window of the
//    output that is 12 dB down is found. Target under 100 ms.
#include "benchtools.h"
#include "eqdlg.h"
#include "eqeffects.h"
#include "lvaudio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using bench::BestOf3;
using bench::Run;

double Gain(int side, int b) { return -14.0 + double((b * 7 + side * 3) % 25); }  // every band set, none at 0

bool ReadThroughLayer(const QString& path, bool equalise)
{
    const lvaudio::Handle stream = lvaudio::OpenDecoder(path);
    if (!stream) return false;
    EqEffectSet set;
    if (equalise) {
        set.attach(stream);
        LV_PRESET_DATA preset;
        preset.values[0] = -1;
        preset.values[1] = -1;
        for (int b = 0; b < 31; ++b) {
            preset.values[std::size_t(2 + b)] = Gain(0, b);
            preset.values[std::size_t(33 + b)] = Gain(1, b);
        }
        set.setAll(preset, false);
    }
    std::vector<float> buffer(16384 * 2);
    while (lvaudio::Read(stream, buffer.data(), 16384) > 0) {}
    set.detach();
    lvaudio::Free(stream);
    return true;
}

QString FfmpegChain()
{
    InitEqBandWidths();
    QStringList filters{"volume=volume=-1dB:precision=float"};  // both sides' volumes in one pass
    for (int side = 0; side < 2; ++side)
        for (int b = 0; b < 31; ++b)
            filters << QString("equalizer=f=%1:t=o:w=%2:g=%3:c=%4")
                           .arg(EqBandTable[b].centreHz)
                           .arg(EqBandTable[b].widthOctaves, 0, 'f', 6)
                           .arg(EqEffectBandGain(Gain(side, b)))
                           .arg(side == 0 ? "FL" : "FR");
    return filters.join(',');
}

bool ReadThroughFfmpeg(const QString& path, const QString& chain)
{
    return Run("ffmpeg", {"-nostdin", "-v", "error", "-threads", "1", "-filter_threads", "1", "-i", path, "-af",
                          chain, "-f", "null", "-"});
}

double SliderToOutputMs()
{
    qputenv("SDL_AUDIODRIVER", "disk");
    QTemporaryDir dir;
    const QString capture = dir.path() + "/heard.raw";
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(capture));
    if (!lvaudio::InitDevice(44100, 1024)) return -1;
    QSettings settings(dir.path() + "/Lorvane5.ini", QSettings::IniFormat);
    const int rate = 44100, frames = 4 * rate;
    std::vector<std::int16_t> tone(std::size_t(2 * frames));
    for (int i = 0; i < frames; ++i)
        tone[std::size_t(2 * i)] = tone[std::size_t(2 * i + 1)] =
            std::int16_t(std::lround(12000 * std::sin(2 * M_PI * 1000.0 * i / rate)));
    const lvaudio::Handle stream = lvaudio::CreatePushStream(rate, 2, 5.0);
    std::int64_t movedAt = 0;
    {
        EQDlg dialog(nullptr, &settings);
        dialog.resetEqualizerFX(stream, false);
        lvaudio::PushWrite(stream, tone.data(), frames);
        lvaudio::PushEnd(stream);
        lvaudio::Play(stream);
        while (lvaudio::Position(stream) < rate) QThread::msleep(5);
        movedAt = lvaudio::Position(stream);
        dialog.newValueInQML("1K", "L", -40);
        while (lvaudio::GetState(stream) != lvaudio::Stopped) QThread::msleep(10);
    }
    lvaudio::Free(stream);
    lvaudio::FreeDevice();
    QFile f(capture);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    const float* s = reinterpret_cast<const float*>(bytes.constData());
    const long n = long(bytes.size() / 8);
    long start = 0;
    while (start < n && std::fabs(s[2 * start]) < 0.01f) ++start;
    auto rms = [&](long from) {
        double sum = 0;
        for (long i = from; i < from + 441 && i < n; ++i) sum += double(s[2 * i]) * s[2 * i];
        return std::sqrt(sum / 441);
    };
    const double before = rms(start + rate / 2);
    for (long at = start + long(movedAt); at + 441 < n; at += 110)
        if (rms(at) < before * 0.25) return double(at - start - movedAt) * 1000.0 / rate;
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 120;
    QTemporaryDir dir;
    const QString pink = dir.path() + "/pink.wav";
    if (!Run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", pink, "synth", QString::number(seconds),
                     "pinknoise", "vol", "0.3"}))
        return 1;
    const double oursPlain = BestOf3([&] { return ReadThroughLayer(pink, false); });
    const double oursEq = BestOf3([&] { return ReadThroughLayer(pink, true); });
    const double ffPlain = BestOf3([&] { return ReadThroughFfmpeg(pink, "anull"); });
    const double ffEq = BestOf3([&] { return ReadThroughFfmpeg(pink, FfmpegChain()); });
    if (oursPlain < 0 || oursEq < 0 || ffPlain < 0 || ffEq < 0) return 1;
    const double ours = std::max(1e-9, oursEq - oursPlain) / seconds, theirs = std::max(1e-9, ffEq - ffPlain) / seconds;
    std::printf("62-band chain, CPU per second of stereo 44.1 kHz audio: ours %.2f ms, ffmpeg %.2f ms, ratio %.2f "
                "(target <= 1.0)\n",
                ours * 1000, theirs * 1000, ours / theirs);
    std::printf("  (totals with decoding: ours %.3f s / %.3f s plain, ffmpeg %.3f s / %.3f s plain, for %d s)\n",
                oursEq, oursPlain, ffEq, ffPlain, seconds);
    const double ms = SliderToOutputMs();
    std::printf("slider message to changed output: %.1f ms (target < 100 ms)\n", ms);
    return 0;
}
