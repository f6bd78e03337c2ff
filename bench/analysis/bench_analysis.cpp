// BPM and key detection on one rendered corpus beside the peers:
//   BPM: this program's detector (reduced copies + estimate) against
//        "aubio tempo"; a hit is within 4 % of the tempo, its double or half.
//   key: the keyfinder program against essentia.js's KeyExtractor; scored
//        1 exact, 0.5 a fifth away, 0.3 relative, 0.2 parallel.
// CPU time in seconds (user + system) of each; a 4-minute song for the
// one-song cost. Usage: bench_analysis [--quick]
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analysiscopies.h"
#include "beatdetector.h"
#include "songmaker.h"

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

struct OurBpm {
    double estimate = 0.0;
    double cpu = 0.0;
};

OurBpm DetectOurs(const QString& wav, const QString& folder)
{
    OurBpm r;
    const double before = CpuSelf();
    const std::string key = QFile::encodeName(folder + "/k.wav").toStdString();
    const std::string bpm = QFile::encodeName(folder + "/b.wav").toStdString();
    if (MakeAnalysisCopies(QFile::encodeName(wav).toStdString(), key, bpm, {}, {}) == AnalysisCopyResult::Made) {
        BeatDetector detector;
        r.estimate = detector.analyseFile(bpm).estimate;
    }
    r.cpu = CpuSelf() - before;
    return r;
}

bool BpmHit(double estimate, double bpm)
{
    for (double f : {1.0, 2.0, 0.5})
        if (std::fabs(estimate - f * bpm) <= 0.04 * f * bpm) return true;
    return false;
}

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

double KeyScore(int tonic, bool minor, int wantTonic, bool wantMinor)
{
    if (tonic == wantTonic && minor == wantMinor) return 1.0;
    if (minor == wantMinor && ((tonic - wantTonic + 12) % 12 == 7 || (wantTonic - tonic + 12) % 12 == 7)) return 0.5;
    const int relative = wantMinor ? (wantTonic + 3) % 12 : (wantTonic + 9) % 12;
    if (minor != wantMinor && tonic == relative) return 0.3;
    if (minor != wantMinor && tonic == wantTonic) return 0.2;
    return 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && !std::strcmp(argv[1], "--quick");
    QTemporaryDir temp;
    const QString dir = temp.path();

    // ---- BPM
    std::vector<double> tempi;
    for (double t = 60; t <= 200; t += quick ? 35 : 10) tempi.push_back(t);
    int oursHits = 0, aubioHits = 0, cases = 0;
    double oursCpu = 0, aubioCpu = 0;
    std::printf("BPM (40 s songs, rendered MIDI and click tracks)\n%-14s %8s %8s %8s\n", "song", "tempo", "ours",
                "aubio");
    for (double bpm : tempi) {
        for (int click = 0; click < 2; ++click) {
            QString wav;
            if (click) {
                wav = dir + QString("/click%1.wav").arg(bpm);
                if (!lvtest::MakeClickTrack(wav, bpm, 40.0)) wav.clear();
            } else {
                lvtest::SongSpec spec;
                spec.bpm = bpm;
                spec.tonic = int(bpm) % 12;
                spec.bars = int(std::ceil(40.0 * bpm / 240.0));
                wav = lvtest::MakeRenderedSong(dir, QString("song%1").arg(bpm), spec);
            }
            if (wav.isEmpty()) {
                std::printf("could not make the %s at %g BPM\n", click ? "click track" : "song", bpm);
                return 1;
            }
            const OurBpm ours = DetectOurs(wav, dir);
            const RunResult aubio = RunChild("aubio", {"tempo", wav});
            const double aubioBpm = aubio.out.section(' ', 0, 0).toDouble();
            ++cases;
            oursHits += BpmHit(ours.estimate, bpm);
            aubioHits += BpmHit(aubioBpm, bpm);
            oursCpu += ours.cpu;
            aubioCpu += aubio.cpu;
            std::printf("%-14s %8.0f %8.1f %8.1f\n", click ? "click track" : "rendered", bpm, ours.estimate, aubioBpm);
        }
    }
    std::printf("hits (4 %%, double/half): ours %d/%d, aubio %d/%d; CPU s: ours %.2f, aubio %.2f (ratio %.2f)\n\n",
                oursHits, cases, aubioHits, cases, oursCpu, aubioCpu, aubioCpu > 0 ? oursCpu / aubioCpu : 0.0);

    // ---- key
    double oursScore = 0, peerScore = 0, oursKeyCpu = 0, peerKeyCpu = 0, peerInner = 0;
    int keys = 0;
    bool peerMissing = false;
    std::printf("key (rendered songs in every key)\n%-6s %-6s %-10s\n", "key", "ours", "essentia");
    for (int minor = 0; minor < 2; ++minor) {
        for (int tonic = 0; tonic < 12; tonic += quick ? 5 : 1) {
            lvtest::SongSpec spec;
            spec.tonic = tonic;
            spec.minor = minor != 0;
            spec.bpm = 90 + 3 * tonic;
            spec.variant = tonic % 3;
            spec.bars = 12;
            const QString wav = lvtest::MakeRenderedSong(dir, QString("key%1_%2").arg(tonic).arg(minor), spec);
            const RunResult ours = RunChild(LV_KEYFINDER, {"--audio_file", wav});
            const RunResult peer = RunChild("node", {LV_KEYPEER_SCRIPT, wav});
            int t = -1;
            bool m = false;
            const QString ourKey = ours.out.section(':', 1);
            if (ParseKey(ourKey, &t, &m)) oursScore += KeyScore(t, m, tonic, spec.minor);
            QString peerKey = "-";
            if (peer.ok) {
                peerKey = peer.out.section(' ', 0, 1);
                if (ParseKey(peerKey, &t, &m)) peerScore += KeyScore(t, m, tonic, spec.minor);
                peerInner += peer.out.section(' ', 2, 2).toDouble() / 1000.0;
            } else {
                peerMissing = true;
            }
            oursKeyCpu += ours.cpu;
            peerKeyCpu += peer.cpu;
            ++keys;
            std::printf("%-6s %-6s %-10s\n", lvtest::KeyName(tonic, spec.minor).toUtf8().constData(),
                        ourKey.toUtf8().constData(), peerKey.toUtf8().constData());
        }
    }
    std::printf("weighted score: ours %.2f/%d, essentia.js %.2f/%d%s\n", oursScore, keys, peerScore, keys,
                peerMissing ? " (essentia.js did not run: npm install in bench/analysis/keypeer)" : "");
    std::printf("CPU s (whole process): ours %.2f, essentia.js %.2f (ratio %.2f); essentia.js extraction alone %.2f\n\n",
                oursKeyCpu, peerKeyCpu, peerKeyCpu > 0 ? oursKeyCpu / peerKeyCpu : 0.0, peerInner);

    // ---- one 4-minute song
    lvtest::SongSpec longSong;
    longSong.bpm = 120;
    longSong.tonic = 7;
    longSong.bars = 120;
    const QString wav = lvtest::MakeRenderedSong(dir, "four_minutes", longSong);
    double before = CpuSelf();
    MakeAnalysisCopies(QFile::encodeName(wav).toStdString(), QFile::encodeName(dir + "/k.wav").toStdString(),
                       QFile::encodeName(dir + "/b.wav").toStdString(), {}, {});
    const double copies = CpuSelf() - before;
    before = CpuSelf();
    BeatDetector detector;
    const double estimate = detector.analyseFile(QFile::encodeName(dir + "/b.wav").toStdString()).estimate;
    const double detect = CpuSelf() - before;
    const RunResult keyCopy = RunChild(LV_KEYFINDER, {"--audio_file", dir + "/k.wav"});
    const RunResult keyFull = RunChild(LV_KEYFINDER, {"--audio_file", wav});
    const RunResult aubio = RunChild("aubio", {"tempo", wav});
    const RunResult peer = RunChild("node", {LV_KEYPEER_SCRIPT, wav});
    std::printf("4-minute song (120 BPM, G major), CPU s:\n"
                "  reduced copies %.3f, BPM detection %.3f (estimate %.1f): BPM in all %.3f; aubio tempo %.3f\n"
                "  key finder on the key copy %.3f (%s), on the full WAV %.3f; essentia.js %.3f (%s)\n",
                copies, detect, estimate, copies + detect, aubio.cpu, keyCopy.cpu,
                keyCopy.out.toUtf8().constData(), keyFull.cpu, peer.cpu, peer.out.toUtf8().constData());
    return 0;
}
