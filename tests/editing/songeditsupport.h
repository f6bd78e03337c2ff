// What the window tests of the song's edits share: songs whose samples count
// their frames, reading a song back as integers, the song's markers and loop,
// and answering the next modal dialog of a type as soon as it shows.
#pragma once

#include "../mainwindow/windowfixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "chordprojectline.h"
#include "insertsilencedlg.h"
#include "interactionwithqml.h"
#include "looprecord.h"
#include "peakspersecond.h"
#include "soundfile.h"
#include "waveaxis.h"
#include "wavectrl.h"

namespace songedit {

// A song's samples as integers (16-bit scale), channel by channel.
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

// frames frames whose left sample is first + i and right sample -(first + i)
// (16-bit scale), at rate, in the given libsndfile format.
inline QString makeRamp(const QString& path, int channels, int rate, int frames, int first = 0,
                        int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16)
{
    CSoundFile file;
    EXPECT_TRUE(file.openWrite(path, rate, channels, format));
    std::vector<double> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back((first + i) / 32768.0);
        if (channels == 2) samples.push_back(-(first + i) / 32768.0);
    }
    EXPECT_TRUE(file.write(samples.data(), frames));
    return path;
}

using lvwin::whenDialog;

inline void clickButton(QWidget* dialog, const char* name) { dialog->findChild<QPushButton*>(name)->click(); }

// A click on a radio button's round indicator, where a person aims.
inline void clickRadio(QRadioButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect indicator = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

// Answers the Insert Silence dialog as a person does: the amount typed in,
// the place clicked ("rbBeginning", "rbEnd", ...), then OK.
inline void answerInsertSilence(const char* amount, const char* place)
{
    whenDialog<CInsertSilenceDlg>([amount, place](CInsertSilenceDlg* d) {
        auto* field = d->findChild<QLineEdit*>("lbAmountOfSilence");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, amount);
        clickRadio(d->findChild<QRadioButton*>(place));
        QTest::mouseClick(d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
}

// Opens the song in the test window with markers and one loop.
inline void openWithMarkersAndLoop(const QString& path, const std::vector<double>& markers,
                                   std::pair<double, double> loopRange)
{
    MainWindow& w = lvwin::window();
    ASSERT_TRUE(w.openSongFile(path, false));
    ASSERT_TRUE(lvwin::waitForAnalyses());
    CWaveCtrl* chart = w.getChart();
    for (double m : markers) chart->AddMarker("m", m, false);
    LoopRecord loop;
    loop.start = loopRange.first;
    loop.end = loopRange.second;
    loop.tempo = 10000;
    chart->AddLoopRecord(loop, false);
}

inline std::vector<double> markers()
{
    std::vector<double> out;
    for (int i = 0; i < lvwin::window().getChart()->GetMarkerCount(); ++i)
        out.push_back(lvwin::window().getChart()->GetMarkerPosition(i));
    return out;
}

inline std::pair<double, double> firstLoop()
{
    LoopRecord* loop = lvwin::window().getChart()->GetLoop(0);
    return loop ? std::make_pair(loop->start, loop->end) : std::make_pair(-1.0, -1.0);
}

inline void expectNear(const std::vector<double>& got, const std::vector<double>& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << what << " " << i;
}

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

// The chart's view in seconds.
inline std::pair<double, double> chartView()
{
    const CWaveAxis* axis = lvwin::window().getChart()->GetAxis(1);
    return {axis->GetMin() / PeaksPerSecond, axis->GetMax() / PeaksPerSecond};
}

// A field of a row of the panel's model ("zoom": its value and its range),
// where the panel keeps what its controls show.
inline QVariant panelRow(const QString& row, const char* field)
{
    InteractionWithQML* host = lvwin::window().getQmlHost();
    auto* model = host && host->rootObject ? host->rootObject->findChild<QAbstractItemModel*>("rootModel") : nullptr;
    if (!model) return {};
    int nameRole = -1, fieldRole = -1;
    const auto roles = model->roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        if (it.value() == "name") nameRole = it.key();
        if (it.value() == field) fieldRole = it.key();
    }
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->index(i, 0).data(nameRole).toString() == row) return model->index(i, 0).data(fieldRole);
    return {};
}

// The chart, the bound of its loops and markers, and the panel's total time
// and zoom range follow the song that plays; a whole view shows all of it.
inline void expectChartFollowsTheSong(const char* when)
{
    MainWindow& w = lvwin::window();
    const double length = w.getEngine()->GetLengthSeconds();
    EXPECT_DOUBLE_EQ(w.getChart()->GetSongLength(), length) << when;
    EXPECT_NEAR(chartView().first, 0.0, 1e-3) << when;
    EXPECT_NEAR(chartView().second, length, 1e-3) << when;
    EXPECT_EQ(lvwin::panelParam("time2").toString(), MainWindow::formatTime(length)) << when;
    EXPECT_NEAR(panelRow("zoom", "max").toDouble(), length, 0.01) << when;
}

}  // namespace songedit
