// The project text of a large project (300 loops, 200 markers, 500 chords):
// building the text, writing the file and reading it back; the memory that
// 1,000 undo steps of it hold; and the cost of one slider-driven undo step
// (before-text, change, after-text, shared snapshot) and of applying one
// step's text again. Printed with their ratios to the targets and to the
// unshared texts, all in one run. Then a project of 100,000 markers: its text
// built and read, and its markers put into a chart, against the target of a
// tenth of a second for each, the time a window may pause while it opens.
//
//   bench_project_text [folder]   (default: a temporary folder)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cstdio>
#include <functional>

#include "projecthistory.h"
#include "wavemarkerlist.h"
#include "projecttext.h"
#include "undoscope.h"
#include "undotarget.h"

namespace {

ProjectState largeProject()
{
    ProjectState s;
    s.audioPath = "/home/u/Documents/Lorvane 5/project/Large-Copy000001.wav";
    for (int i = 0; i < 300; ++i) {
        LoopRecord loop;
        loop.label = QString("Loop %1").arg(i);
        loop.start = i * 4.0;
        loop.end = i * 4.0 + 3.5;
        loop.tempo = 8000 + i;
        loop.pitch = i % 24 * 100 - 1200;
        for (int v = 0; v < 64; ++v) loop.preset.values[size_t(v)] = (v + i) % 13 - 6.5;
        loop.preset.name = "Custom";
        s.loops << loop;
    }
    for (int i = 0; i < 200; ++i) s.markers << MarkerRecord{QString("Marker %1").arg(i), i * 6.0 + 0.25};
    static const char* names[] = {"C", "Am7", "D/F#", "G", "Em", "Bb"};
    for (int i = 0; i < 500; ++i) s.chords << ChordEntry(i * 2.4, names[i % 6]);
    s.tags.noTags = false;
    s.tags.title = "Large";
    return s;
}

// A window stand-in: its state is the record, its text the record's text.
class BenchTarget : public CUndoTarget {
public:
    ProjectState state = largeProject();
    QString undoProjectText() override { return BuildProjectText(state); }
    QString undoWorkFile() override { return "/tmp/work.wav"; }
    void undoApplyState(const QString& text, const QString&, const TimelineChange&) override
    {
        state = ReadProjectText(text, ProjectReadMode::Snapshot).state;
    }
    void undoStepRecorded() override {}
};

double bestOf(int runs, const std::function<void()>& work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = qMin(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

long residentKiB()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString path = folder + "/Large.lvp";
    const ProjectState state = largeProject();

    QString text;
    const double build = bestOf(5, [&] { text = BuildProjectText(state); });
    const QByteArray bytes = text.toUtf8();
    const double write = bestOf(5, [&] {
        QSaveFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        f.commit();
    });
    const double rawWrite = bestOf(5, [&] {
        QFile f(path + ".raw");
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    });
    ProjectReading reading;
    const double reopen = bestOf(5, [&] {
        QString read;
        LoadProjectFile(path, &read);
        reading = ReadProjectText(read, ProjectReadMode::File);
    });
    std::printf("project text: %d bytes, %d loops, %d markers, %d chords\n", int(bytes.size()),
                int(reading.state.loops.size()), int(reading.state.markers.size()), int(reading.state.chords.size()));
    std::printf("build %.2f ms | write (atomic) %.2f ms, %.2fx a plain write | reopen (read and parse) %.2f ms\n",
                build, write, write / rawWrite, reopen);

    BenchTarget target;
    QUndoStack stack;
    CProjectHistory history(target, stack);
    history.reset(target.undoProjectText());
    const long before = residentKiB();
    QElapsedTimer steps;
    steps.start();
    for (int i = 0; i < 1000; ++i) {
        CUndoScope change(history);
        target.state.masterTempo = 5000 + i;  // a slider move outside the loops
        change.commit();
    }
    const double stepMs = steps.nsecsElapsed() / 1e6 / 1000;
    const long held = residentKiB() - before;
    const double unshared = 1000.0 * 2 * text.size() * sizeof(QChar) / 1024.0;
    std::printf("1000 undo steps hold %.1f MB (target 100 MB: %.3fx; unshared texts would hold %.0f MB: %.3fx)\n",
                held / 1024.0, held / 1024.0 / 100.0, unshared / 1024.0, held / unshared);
    std::printf("one slider-driven undo step %.2f ms (target 2 ms: %.2fx)\n", stepMs, stepMs / 2.0);
    const double undo = bestOf(5, [&] {
        history.undo();
        history.redo();
    }) / 2;
    std::printf("applying one step's text (undo or redo) %.2f ms (target 2 ms: %.2fx)\n", undo, undo / 2.0);

    ProjectState crowded;
    crowded.audioPath = state.audioPath;
    const int kMarkers = 100000;
    for (int i = 0; i < kMarkers; ++i) crowded.markers << MarkerRecord{i % 7 ? QString("M%1").arg(i) : QString(), i * 0.0024};
    QString crowdedText;
    const double crowdedBuild = bestOf(3, [&] { crowdedText = BuildProjectText(crowded); });
    ProjectReading crowdedReading;
    const double crowdedRead = bestOf(3, [&] { crowdedReading = ReadProjectText(crowdedText, ProjectReadMode::File); });
    int added = 0;
    const double crowdedAdd = bestOf(3, [&] {
        CWaveMarkerList list;
        list.SetSongLength(kMarkers * 0.0024);
        added = list.AddMarkers(crowdedReading.state.markers);
    });
    std::printf("%d markers: build %.1f ms (%.2fx), read %.1f ms (%.2fx), into the chart's store %.1f ms (%.2fx) "
                "of the 100 ms target; %d added\n",
                kMarkers, crowdedBuild, crowdedBuild / 100, crowdedRead, crowdedRead / 100, crowdedAdd,
                crowdedAdd / 100, added);
    return 0;
}
