// Key and BPM detection on one rendered corpus beside the peers, in one run.
//
// The corpus (made here with FluidSynth, the General MIDI sound font and
// sox; the truth is known exactly):
//   keys      24 songs, one in each key, full arrangements (chords, bass,
//             melody, mostly drums), 60-180 BPM, 30-80 s;
//   recorded  24 more, one in each key, through sox chains that stand in
//             for recordings (room, tape a quarter tone flat, radio, live
//             hall 30 cents sharp, with noise);
//   tempi     24 songs at 50-200 BPM (half of them 50-104), with and without
//             drums, 30-120 s, some "recorded";
//   short     songs of 10-28 s: no estimate is the right answer;
//   low rate  renders at 8000, 11025, 16000 and 22050 Hz;
//   no beat   faint noise and a pure 440 Hz sine: no estimate.
// Key: this program's keyfinder beside essentia.js's KeyExtractor and a
// plain Krumhansl-Kessler profile over a plain chromagram (the floor);
// scored 1 exact, 0.5 a fifth away, 0.3 relative, 0.2 parallel.
// BPM: what the window shows (the value, or "-" for none, and whether it
// asks) beside "aubio tempo" and essentia.js's RhythmExtractor2013; a hit
// is within 4 % of the tempo, octave included; where the truth is "none",
// a hit is no value. CPU (user + system) of each, and for a 4-minute song,
// as ratios.
//
// usage: bench_analysis [--quick] [--ours-only] [--keep DIR] [--seed N]
//   --keep DIR  renders the corpus into DIR and reuses what is there
//   --seed N    another corpus of the same shape (default 1)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "analysiscopies.h"
#include "arrangement.h"
#include "beatdetector.h"
#include "corpus.h"
#include "bpmdecision.h"
#include "keyfloor.h"
#include "songmaker.h"
#include "testsupport.h"

namespace {

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double CpuSelf()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

double CpuChildren()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

struct RunResult {
    QString out;
    double cpu = 0.0;
    bool ok = false;
};

RunResult RunChild(const QString& program, const QStringList& args)
{
    RunResult r;
    const double before = CpuChildren();
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) return r;
    p.waitForFinished(600000);
    r.cpu = CpuChildren() - before;
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

// ---- BPM

struct BpmShown {
    BpmChoice choice;
    BeatDetector::Result detail;
    double cpu = 0.0;
};

// What the window shows: the reduced copies, the detection, the choice.
BpmShown DetectOurs(const QString& wav, const QString& folder)
{
    BpmShown r;
    const double before = CpuSelf();
    const std::string key = QFile::encodeName(folder + "/k.wav").toStdString();
    const std::string bpm = QFile::encodeName(folder + "/b.wav").toStdString();
    if (MakeAnalysisCopies(QFile::encodeName(wav).toStdString(), key, bpm, {}, {}) == AnalysisCopyResult::Made) {
        BeatDetector detector;
        r.detail = detector.analyseFile(bpm);
        r.choice = ChooseBpm(r.detail);
    }
    r.cpu = CpuSelf() - before;
    return r;
}

bool BpmHit(double estimate, double bpm)
{
    if (bpm <= 0) return estimate <= 0;
    return std::fabs(estimate - bpm) <= 0.04 * bpm;
}

// ---- key

// "Abm" or essentia's "G# minor" as tonic 0..11 and mode; false when unreadable.
bool ParseKey(const QString& text, int* tonic, bool* minor)
{
    static const QStringList names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    static const QStringList flats{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    QString t = text.trimmed();
    QString root;
    if (t.contains(' ')) {
        const QStringList parts = t.split(' ');
        root = parts[0];
        *minor = parts.value(1) == "minor";
    } else {
        *minor = t.endsWith('m');
        root = *minor ? t.chopped(1) : t;
    }
    int i = names.indexOf(root);
    if (i < 0) i = flats.indexOf(root);
    *tonic = i;
    return i >= 0;
}

double KeyScore(const QString& text, int wantTonic, bool wantMinor)
{
    int tonic = -1;
    bool minor = false;
    if (!ParseKey(text, &tonic, &minor)) return 0.0;
    if (tonic == wantTonic && minor == wantMinor) return 1.0;
    if (minor == wantMinor && ((tonic - wantTonic + 12) % 12 == 7 || (wantTonic - tonic + 12) % 12 == 7)) return 0.5;
    const int relative = wantMinor ? (wantTonic + 3) % 12 : (wantTonic + 9) % 12;
    if (minor != wantMinor && tonic == relative) return 0.3;
    if (minor != wantMinor && tonic == wantTonic) return 0.2;
    return 0.0;
}

struct Tally {
    double score = 0;
    int count = 0;
    double cpu = 0;
    void add(double s, double c)
    {
        score += s;
        ++count;
        cpu += c;
    }
};

QString Ratio(double ours, double peer) { return peer > 0 ? QString::number(ours / peer, 'f', 2) : "-"; }

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool quick = false, oursOnly = false;
    QString keep;
    unsigned seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) quick = true;
        else if (!std::strcmp(argv[i], "--ours-only")) oursOnly = true;
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = unsigned(std::atoi(argv[++i]));
    }
    QTemporaryDir temp;
    const QString work = temp.path();
    const QString corpusDir = keep.isEmpty() ? work : keep;
    QDir().mkpath(corpusDir);
    const bool peers = !oursOnly;
    const bool essentiaThere = QFileInfo::exists(QFileInfo(LV_KEYPEER_SCRIPT).absolutePath() + "/node_modules/essentia.js");
    if (peers && !essentiaThere)
        std::printf("(essentia.js is not installed: run \"npm install\" in bench/analysis/keypeer)\n");

    Corpus corpus(corpusDir, seed);
    const std::vector<Song> songs = corpus.make(quick);
    if (!keep.isEmpty()) {
        // The truth beside a kept corpus: file, key (or -), tempo (0: none), what.
        QFile list(corpusDir + "/truth.txt");
        if (list.open(QIODevice::WriteOnly | QIODevice::Text)) {
            for (const Song& s : songs)
                list.write(QString("%1\t%2\t%3\t%4\n")
                               .arg(QFileInfo(s.wav).fileName(), s.tonic >= 0 ? lvtest::KeyName(s.tonic, s.minor) : "-")
                               .arg(s.bpm)
                               .arg(s.what)
                               .toUtf8());
        }
    }

    // ---- key
    std::map<QString, Tally> ours, floor, essentia;
    int minorRight = 0, majorRight = 0, minorCount = 0, majorCount = 0;
    std::printf("KEY\n%-10s %-22s %-5s %-5s %-5s %-9s  %s\n", "group", "song", "truth", "ours", "floor", "essentia",
                "arrangement");
    for (const Song& s : songs) {
        if (s.tonic < 0 || s.group == "short" || s.group == "tempi") continue;
        const QString truth = lvtest::KeyName(s.tonic, s.minor);
        const RunResult mine = RunChild(LV_KEYFINDER, {"--audio_file", s.wav});
        const QString ourKey = mine.out.section(':', 1);
        ours[s.group].add(KeyScore(ourKey, s.tonic, s.minor), mine.cpu);
        (s.minor ? minorCount : majorCount) += 1;
        if (KeyScore(ourKey, s.tonic, s.minor) == 1.0) (s.minor ? minorRight : majorRight) += 1;
        const double before = CpuSelf();
        const QString floorKey = PlainKrumhanslKey(QFile::encodeName(s.wav).toStdString());
        floor[s.group].add(KeyScore(floorKey, s.tonic, s.minor), CpuSelf() - before);
        QString peerKey = "-";
        if (peers && essentiaThere) {
            const RunResult peer = RunChild("node", {LV_KEYPEER_SCRIPT, s.wav});
            if (peer.ok) peerKey = peer.out.section(' ', 0, 1);
            essentia[s.group].add(KeyScore(peerKey, s.tonic, s.minor), peer.cpu);
        }
        std::printf("%-10s %-22s %-5s %-5s %-5s %-9s  %s\n", s.group.toUtf8().constData(), s.name.toUtf8().constData(),
                    truth.toUtf8().constData(), ourKey.toUtf8().constData(), floorKey.toUtf8().constData(),
                    peerKey.toUtf8().constData(), s.what.toUtf8().constData());
        std::fflush(stdout);
    }
    std::printf("\nweighted key score (mean per song)   ours   floor  essentia.js\n");
    for (const auto& [group, t] : ours) {
        std::printf("  %-10s (%2d songs)             %5.3f  %5.3f  %s\n", group.toUtf8().constData(), t.count,
                    t.score / t.count, floor[group].score / std::max(1, floor[group].count),
                    essentia.count(group) ? QString::number(essentia[group].score / essentia[group].count, 'f', 3)
                                                .toUtf8()
                                                .constData()
                                          : "-");
    }
    std::printf("  exact: major %d/%d, minor %d/%d\n\n", majorRight, majorCount, minorRight, minorCount);

    // ---- BPM
    int hits = 0, cases = 0, aubioHits = 0, essentiaHits = 0, questions = 0, noneRight = 0, noneCases = 0;
    int aubioNone = 0, essentiaNone = 0;
    double oursCpu = 0, aubioCpu = 0, essentiaCpu = 0;
    std::printf("BPM (curve: the tempo curve's own figure; clarity: how far the pulse stands out)\n"
                "%-10s %-24s %6s %8s %6s %8s %9s %6s %5s  %s\n",
                "group", "song", "truth", "shown", "asks", "aubio", "essentia", "curve", "clar", "arrangement");
    for (const Song& s : songs) {
        if (!s.bpmCase) continue;
        const BpmShown mine = DetectOurs(s.wav, work);
        const QString shown = mine.choice.known ? QString::number(mine.choice.bpm) : "-";
        const QString asks = mine.choice.ask ? QString("%1?").arg(mine.choice.alternative) : "";
        double aubioBpm = -1, essentiaBpm = -1;
        if (peers) {
            const RunResult aubio = RunChild("aubio", {"tempo", s.wav});
            aubioBpm = aubio.ok ? aubio.out.section(' ', 0, 0).toDouble() : 0.0;
            aubioCpu += aubio.cpu;
            if (essentiaThere) {
                QString input = s.wav;
                if (s.group == "low rate") {
                    input = work + "/peer44k.wav";
                    lvtest::Run("sox", {s.wav, "-r", "44100", input});
                }
                const RunResult peer = RunChild("node", {QFileInfo(LV_KEYPEER_SCRIPT).absolutePath() + "/essentia_bpm.js", input});
                essentiaBpm = peer.ok ? peer.out.section(' ', 0, 0).toDouble() : 0.0;
                essentiaCpu += peer.cpu;
            }
        }
        oursCpu += mine.cpu;
        const double ourValue = mine.choice.known ? mine.choice.bpm : 0.0;
        if (s.bpm > 0) {
            ++cases;
            hits += BpmHit(ourValue, s.bpm);
            aubioHits += BpmHit(aubioBpm, s.bpm);
            essentiaHits += BpmHit(essentiaBpm, s.bpm);
        } else {
            ++noneCases;
            noneRight += !mine.choice.known;
            aubioNone += aubioBpm == 0.0;
            essentiaNone += essentiaBpm == 0.0;
        }
        questions += mine.choice.ask;
        std::printf("%-10s %-24s %6s %8s %6s %8s %9s %6.1f %5.1f  %s\n", s.group.toUtf8().constData(),
                    s.name.toUtf8().constData(), s.bpm > 0 ? QString::number(s.bpm).toUtf8().constData() : "-",
                    shown.toUtf8().constData(), asks.toUtf8().constData(),
                    peers ? QString::number(aubioBpm, 'f', 1).toUtf8().constData() : "",
                    peers && essentiaThere ? QString::number(essentiaBpm, 'f', 1).toUtf8().constData() : "",
                    mine.detail.estimate, mine.detail.level.clarity, s.what.toUtf8().constData());
        std::fflush(stdout);
    }
    std::printf("\nwithin 4 %% (octave included): ours %d/%d, aubio %d/%d, essentia.js %d/%d\n", hits, cases, aubioHits,
                cases, essentiaHits, cases);
    std::printf("no estimate where none is right: ours %d/%d, aubio %d/%d, essentia.js %d/%d; questions asked: %d\n",
                noneRight, noneCases, aubioNone, noneCases, essentiaNone, noneCases, questions);
    std::printf("CPU s: ours %.2f, aubio %.2f, essentia.js %.2f (ours/aubio %s, ours/essentia.js %s)\n\n", oursCpu,
                aubioCpu, essentiaCpu, Ratio(oursCpu, aubioCpu).toUtf8().constData(),
                Ratio(oursCpu, essentiaCpu).toUtf8().constData());

    // ---- one 4-minute song
    lvtest::ArrangementSpec longSong;
    longSong.bpm = 120;
    longSong.tonic = 7;
    longSong.seconds = 236;
    longSong.seed = seed * 1000 + 900;
    QString what;
    const QString wav = corpus.arranged("four_minutes", longSong, 44100, &what);
    double before = CpuSelf();
    MakeAnalysisCopies(QFile::encodeName(wav).toStdString(), QFile::encodeName(work + "/k.wav").toStdString(),
                       QFile::encodeName(work + "/b.wav").toStdString(), {}, {});
    const double copies = CpuSelf() - before;
    before = CpuSelf();
    BeatDetector detector;
    const BpmChoice choice = ChooseBpm(detector.analyseFile(QFile::encodeName(work + "/b.wav").toStdString()));
    const double detect = CpuSelf() - before;
    const RunResult keyCopy = RunChild(LV_KEYFINDER, {"--audio_file", work + "/k.wav"});
    std::printf("4-minute song (120 BPM, G major; %s), CPU s:\n", what.toUtf8().constData());
    std::printf("  BPM: reduced copies %.3f + detection %.3f = %.3f (shows %d)\n", copies, detect, copies + detect,
                choice.bpm);
    std::printf("  key: key finder on the key copy %.3f (%s)\n", keyCopy.cpu, keyCopy.out.toUtf8().constData());
    if (peers) {
        const RunResult aubio = RunChild("aubio", {"tempo", wav});
        std::printf("  aubio tempo %.3f (%s): ours/aubio %s\n", aubio.cpu, aubio.out.toUtf8().constData(),
                    Ratio(copies + detect, aubio.cpu).toUtf8().constData());
        if (essentiaThere) {
            const QString folder = QFileInfo(LV_KEYPEER_SCRIPT).absolutePath();
            const RunResult key = RunChild("node", {LV_KEYPEER_SCRIPT, wav});
            const RunResult rhythm = RunChild("node", {folder + "/essentia_bpm.js", wav});
            std::printf("  essentia.js KeyExtractor %.3f (%s): ours/essentia.js %s\n", key.cpu,
                        key.out.toUtf8().constData(), Ratio(keyCopy.cpu, key.cpu).toUtf8().constData());
            std::printf("  essentia.js RhythmExtractor2013 %.3f (%s): ours/essentia.js %s\n", rhythm.cpu,
                        rhythm.out.toUtf8().constData(), Ratio(copies + detect, rhythm.cpu).toUtf8().constData());
        }
    }
    return 0;
}
