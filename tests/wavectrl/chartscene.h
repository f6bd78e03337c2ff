// A waveform chart set up as the main window sets it up (time axis, hidden
// amplitude axis, two waveform series), loaded with the peaks of a WAV file
// scanned by a small helper (the engine's peak scan stands in later).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <vector>

#include "peakspersecond.h"
#include "wavectrl.h"
#include "wavelineseries.h"
#include "wavestandardaxis.h"

struct PeakData {
    int channels = 0;
    double seconds = 0;
    std::vector<short> left, right;  // per segment its maximum, then its minimum
};

// Peaks of a 16-bit PCM WAV file, PeaksPerSecond segments per second.
inline PeakData ScanWavPeaks(const QString& path) {
    PeakData out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return out;
    const QByteArray all = file.readAll();
    int rate = 0, channels = 0, pos = 12;
    QByteArray data;
    while (pos + 8 <= all.size()) {
        const QByteArray id = all.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(all.constData() + pos + 4);
        if (id == "fmt ") {
            channels = qFromLittleEndian<quint16>(all.constData() + pos + 10);
            rate = int(qFromLittleEndian<quint32>(all.constData() + pos + 12));
        } else if (id == "data") {
            data = all.mid(pos + 8, int(size));
        }
        pos += 8 + int(size) + int(size % 2);
    }
    if (channels < 1 || channels > 2 || rate <= 0) return out;
    const auto* samples = reinterpret_cast<const qint16*>(data.constData());
    const int frames = data.size() / (2 * channels);
    out.channels = channels;
    out.seconds = double(frames) / rate;
    const double framesPerSegment = double(rate) / PeaksPerSecond;
    for (double f = 0; f < frames; f += framesPerSegment) {
        const int a = int(f), b = std::min(frames, int(f + framesPerSegment));
        for (int c = 0; c < channels; ++c) {
            short hi = -32768, lo = 32767;
            for (int i = a; i < std::max(b, a + 1); ++i) {
                hi = std::max(hi, samples[i * channels + c]);
                lo = std::min(lo, samples[i * channels + c]);
            }
            std::vector<short>& v = c == 0 ? out.left : out.right;
            v.push_back(hi);
            v.push_back(lo);
        }
    }
    return out;
}

struct ChartScene {
    CWaveCtrl chart{nullptr};
    CWaveStandardAxis* time = nullptr;
    CWaveStandardAxis* amp = nullptr;
    CWaveLineSeries* upper = nullptr;
    CWaveLineSeries* lower = nullptr;

    explicit ChartScene(QSize size = QSize(1000, 400)) {
        chart.SetBackgroundColor(0xFFBAD2ED);
        chart.resize(size);
        time = chart.CreateStandardAxis(1);
        time->SetTimeLabels(true);
        time->m_minSpan = PeaksPerSecond / 2;
        amp = chart.CreateStandardAxis(0);
        amp->m_zoomEnabled = false;
        amp->SetMinMax(-65536, 65536);
        amp->SetTickIncrement(false, 16384);
        amp->SetAmplitudeLabelMode(2);
        amp->SetVisible(false);
        upper = chart.CreateLineSeries(-1, false, false);
        lower = chart.CreateLineSeries(1, false, false);
        upper->SetOrdering(0);
        lower->SetOrdering(0);
        upper->SetColor(0xFF8000FF);
        lower->SetColor(0xFF4000FF);
        chart.SetOverlayFontSize(12, false);
        chart.SetChordFontSize(14, false);
    }

    // Loads peaks as the main window does: x = value index / 2, y mode = channels.
    void Load(const PeakData& peaks) {
        const int n = int(peaks.left.size());
        std::vector<int> x(n);
        for (int i = 0; i < n; ++i) x[i] = i / 2;
        time->SetChannelMode(peaks.channels);
        upper->SetPoints(x.data(), peaks.left.data(), n, peaks.channels);
        if (peaks.channels == 2)
            lower->SetPoints(x.data(), peaks.right.data(), n, 2);
        else
            lower->SetPoints(nullptr, nullptr, 0, 1);
        chart.SetSongLength(peaks.seconds, true);
    }

    // Shown, with a synthetic song of the given length at 5000 points per second.
    CWaveCtrl& ShowSynthetic(double seconds) {
        PeaksPerSecond = 5000;
        chart.show();
        LoadSynthetic(seconds);
        return chart;
    }

    // Synthetic stereo peaks: a square of two levels, changing every second.
    void LoadSynthetic(double seconds) {
        PeakData p;
        p.channels = 2;
        p.seconds = seconds;
        const int segments = int(seconds * PeaksPerSecond);
        p.left.reserve(2 * segments);
        p.right.reserve(2 * segments);
        for (int i = 0; i < segments; ++i) {
            const short level = (i / PeaksPerSecond) % 2 ? 24000 : 9000;
            for (std::vector<short>* v : {&p.left, &p.right}) {
                v->push_back(level);
                v->push_back(short(-level));
            }
        }
        Load(p);
    }
};
