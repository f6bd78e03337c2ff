// A song whose samples count their frames (left +n, right -n, 16-bit), read
// back sample by sample, and the answer to the next modal dialog of a type:
// what the window tests of the edits share.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <functional>
#include <vector>

#include "chordprojectline.h"
#include "mainwindow.h"
#include "soundfile.h"

namespace rampsong {

constexpr int kRate = 22050;
constexpr int kFrames = 26000;  // every frame number fits a 16-bit sample

// A song's samples as integers, channel by channel.
struct Samples {
    std::vector<int> left, right;
    bool operator==(const Samples& o) const { return left == o.left && right == o.right; }
};

inline Samples readSamples(const QString& path)
{
    CSoundFile file;
    Samples s;
    if (!file.openRead(path)) return s;
    std::vector<double> frames(size_t(file.frames() * file.channels()));
    const qint64 got = file.read(frames.data(), file.frames());
    for (qint64 i = 0; i < got; ++i) {
        s.left.push_back(int(std::lround(frames[size_t(i * file.channels())] * 32768.0)));
        if (file.channels() > 1) s.right.push_back(int(std::lround(frames[size_t(i * 2 + 1)] * 32768.0)));
    }
    return s;
}

inline QString makeRamp(const QString& path, int channels)
{
    CSoundFile file;
    EXPECT_TRUE(file.openWrite(path, kRate, channels, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::vector<double> frames;
    for (int i = 0; i < kFrames; ++i) {
        frames.push_back(i / 32768.0);
        if (channels == 2) frames.push_back(-i / 32768.0);
    }
    EXPECT_TRUE(file.write(frames.data(), kFrames));
    return path;
}

// Runs act on the next modal dialog of type D as soon as it shows.
template <class D>
void whenDialog(std::function<void(D*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// Channel modes and the highlight every row uses: 0.2 s to 0.5 s.
constexpr double kStart = 0.2, kEnd = 0.5;
const int kFirst = int(kStart * kRate), kLast = int(kEnd * kRate);

inline std::vector<int> removed(const std::vector<int>& v, bool keepLength)
{
    std::vector<int> out(v.begin(), v.begin() + kFirst);
    out.insert(out.end(), v.begin() + kLast, v.end());
    if (keepLength) out.resize(v.size(), 0);
    return out;
}
inline void scaled(std::vector<int>& v, double gain, int from, int to)
{
    for (int i = from; i < to; ++i) v[size_t(i)] = int(qBound(-32768.0, std::round(v[size_t(i)] * gain), 32767.0));
}

inline void clickButton(QWidget* dialog, const char* name) { dialog->findChild<QPushButton*>(name)->click(); }

// Opens song as a project with these chords (a project's chords count as
// recognised), keeping the window's loops and markers; false on failure.
inline bool openWithChords(MainWindow& w, const QString& song, const QList<ChordEntry>& chords,
                           const QString& projectPath)
{
    QFile f(projectPath);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QStringList lines = w.getProjectData().split('\n');
    for (QString& line : lines)
        if (line.startsWith("audio_file_path ")) line = "audio_file_path \"" + song + "\"";
    f.write((lines.join('\n') + "\n" + ChordsProjectLine(chords)).toUtf8());
    f.close();
    return w.openProject(projectPath) && w.isChordListReady();
}

// "Am@0 G@8" from a chord list.
inline QString chordText(const QList<ChordEntry>& list)
{
    QStringList out;
    for (const ChordEntry& c : list) out << c.name() + "@" + QString::number(c.time());
    return out.join(' ');
}

}  // namespace rampsong
