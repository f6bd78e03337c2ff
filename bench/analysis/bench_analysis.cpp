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
//   busy top  10 songs at 86-112 BPM whose loud, even hi-hat, shaker or
//             tambourine plays eighths or sixteenths over kick and snare on
//             the beats (some "recorded"): the beat, not the eighths;
//   offbeat   9 grooves at 80-120 BPM whose offbeats carry the accent
//             (chord stabs, an open hi-hat, shaker or tambourine 6-12 dB
//             over a quiet kick and snare, sixteenths accented on the
//             "and") over the bass on the beats: the beat, not the eighths;
//   swing     6 grooves in swung or shuffled eighths at the same tempi;
//   clicks    12 click tracks at 60-200 BPM in nine sounds (tones, noise,
//             the General MIDI metronome, wood block, side stick, cowbell,
//             claves), some with accents, two "recorded": the clicks;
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
// Music made by others (--sources): the MIDI pieces of openttd-openmsx,
// hydrogen's demo songs, the grooves of MMA's style library, the MIDI
// music of planetblupi-music-midi and the demo songs of LMMS, rendered by
// sources/make_sources.py from their Debian packages with their exact
// tempo, each piece in a development part (what the detector may be tuned
// on) or a held-out part (only measured; all of planetblupi's and LMMS's
// pieces); the BPM figures per source and part, ours beside aubio and
// essentia.js. The peers' answers are kept in DIR/peers.tsv, so a second
// run measures only ours. sources/same_answer.py measures on the same DIR
// whether each piece's copies (other rates, cuts, levels, 20 minutes) show
// the same BPM and question.
//
// usage: bench_analysis [--quick] [--ours-only] [--beat-only] [--keep DIR] [--seed N | --seeds LIST]
//        bench_analysis --sources DIR [--ours-only] [--list]
//   --beat-only   the BPM part only (no key table, no songs made for the key)
//   --keep DIR    renders the corpus into DIR and reuses what is there
//   --seed N      another corpus of the same shape (default 1)
//   --seeds LIST  several corpora in one run ("1-3", "1,4,7"), each in
//                 DIR/seedN, with the beat figures of every seed beside the
//                 peers' at the end
//   --sources DIR the music made by others, rendered into DIR (and reused)
//   --list        with --sources: every piece's line, not only the misses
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

// The beat figures of one corpus: songs within 4 % of their tempo per
// group (and all with a tempo), for us and the two peers.
struct BeatFigures {
    struct Hits {
        int ours = 0, aubio = 0, essentia = 0, count = 0;
        void add(bool a, bool b, bool c) { ours += a, aubio += b, essentia += c, ++count; }
    };
    std::map<QString, Hits> groups;
    Hits all, none;  // all songs with a tempo; songs where no estimate is right
    int questions = 0, fastQuestions = 0;  // all questions; those for a value of 150 or more
    double oursCpu = 0, aubioCpu = 0, essentiaCpu = 0;
};

struct Run {
    QString work;
    bool peers = true, essentia = true;
};

void KeyTable(const std::vector<Song>& songs, const Run& run)
{
    std::map<QString, Tally> ours, floor, essentia;
    int minorRight = 0, majorRight = 0, minorCount = 0, majorCount = 0;
    std::printf("KEY\n%-10s %-22s %-5s %-5s %-5s %-9s  %s\n", "group", "song", "truth", "ours", "floor", "essentia",
                "arrangement");
    for (const Song& s : songs) {
        if (s.tonic < 0 || s.group == "short" || s.group == "tempi" || s.group == "busy top" || s.group == "offbeat" ||
            s.group == "swing")
            continue;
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
        if (run.peers && run.essentia) {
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
}

BeatFigures BpmTable(const std::vector<Song>& songs, const Run& run)
{
    BeatFigures f;
    std::printf("BPM (curve: the tempo curve's own figure; clarity: how far the pulse stands out)\n"
                "%-10s %-24s %6s %8s %6s %8s %9s %6s %5s  %s\n",
                "group", "song", "truth", "shown", "asks", "aubio", "essentia", "curve", "clar", "arrangement");
    for (const Song& s : songs) {
        if (!s.bpmCase) continue;
        const BpmShown mine = DetectOurs(s.wav, run.work);
        const QString shown = mine.choice.known ? QString::number(mine.choice.bpm) : "-";
        const QString asks = mine.choice.ask ? QString("%1?").arg(mine.choice.alternative) : "";
        double aubioBpm = -1, essentiaBpm = -1;
        if (run.peers) {
            const RunResult aubio = RunChild("aubio", {"tempo", s.wav});
            aubioBpm = aubio.ok ? aubio.out.section(' ', 0, 0).toDouble() : 0.0;
            f.aubioCpu += aubio.cpu;
            if (run.essentia) {
                QString input = s.wav;
                if (s.group == "low rate") {
                    input = run.work + "/peer44k.wav";
                    lvtest::Run("sox", {s.wav, "-r", "44100", input});
                }
                const RunResult peer = RunChild("node", {QFileInfo(LV_KEYPEER_SCRIPT).absolutePath() + "/essentia_bpm.js", input});
                essentiaBpm = peer.ok ? peer.out.section(' ', 0, 0).toDouble() : 0.0;
                f.essentiaCpu += peer.cpu;
            }
        }
        f.oursCpu += mine.cpu;
        const double ourValue = mine.choice.known ? mine.choice.bpm : 0.0;
        if (s.bpm > 0) {
            const bool a = BpmHit(ourValue, s.bpm), b = BpmHit(aubioBpm, s.bpm), c = BpmHit(essentiaBpm, s.bpm);
            f.all.add(a, b, c);
            f.groups[s.group].add(a, b, c);
        } else {
            f.none.add(!mine.choice.known, aubioBpm == 0.0, essentiaBpm == 0.0);
        }
        f.questions += mine.choice.ask;
        f.fastQuestions += mine.choice.ask && mine.choice.bpm >= kAskHalfFrom;
        std::printf("%-10s %-24s %6s %8s %6s %8s %9s %6.1f %5.1f  %s\n", s.group.toUtf8().constData(),
                    s.name.toUtf8().constData(), s.bpm > 0 ? QString::number(s.bpm).toUtf8().constData() : "-",
                    shown.toUtf8().constData(), asks.toUtf8().constData(),
                    run.peers ? QString::number(aubioBpm, 'f', 1).toUtf8().constData() : "",
                    run.peers && run.essentia ? QString::number(essentiaBpm, 'f', 1).toUtf8().constData() : "",
                    mine.detail.estimate, mine.detail.level.clarity, s.what.toUtf8().constData());
        std::fflush(stdout);
    }
    std::printf("\nwithin 4 %% (octave included): ours %d/%d, aubio %d/%d, essentia.js %d/%d\n", f.all.ours, f.all.count,
                f.all.aubio, f.all.count, f.all.essentia, f.all.count);
    std::printf("no estimate where none is right: ours %d/%d, aubio %d/%d, essentia.js %d/%d; questions asked: %d "
                "(%d for a value of %d or more)\n",
                f.none.ours, f.none.count, f.none.aubio, f.none.count, f.none.essentia, f.none.count, f.questions,
                f.fastQuestions, kAskHalfFrom);
    std::printf("CPU s: ours %.2f, aubio %.2f, essentia.js %.2f (ours/aubio %s, ours/essentia.js %s)\n\n", f.oursCpu,
                f.aubioCpu, f.essentiaCpu, Ratio(f.oursCpu, f.aubioCpu).toUtf8().constData(),
                Ratio(f.oursCpu, f.essentiaCpu).toUtf8().constData());
    return f;
}

// The beat figures of every corpus side by side with the peers', and how
// many times the peers' hits ours are.
void BeatSummary(const std::vector<std::pair<unsigned, BeatFigures>>& figures)
{
    std::printf("BEAT PER SEED: songs within 4 %% of their tempo (octave included); ratios are ours / peer\n");
    std::printf("%-4s %-30s %7s %7s %11s  %10s %16s\n", "seed", "songs", "ours", "aubio", "essentia.js", "ours/aubio",
                "ours/essentia.js");
    auto line = [](unsigned seed, const QString& what, const BeatFigures::Hits& h) {
        auto of = [&h](int n) { return QString("%1/%2").arg(n).arg(h.count); };
        std::printf("%-4u %-30s %7s %7s %11s  %10s %16s\n", seed, what.toUtf8().constData(),
                    of(h.ours).toUtf8().constData(), of(h.aubio).toUtf8().constData(),
                    of(h.essentia).toUtf8().constData(), Ratio(h.ours, h.aubio).toUtf8().constData(),
                    Ratio(h.ours, h.essentia).toUtf8().constData());
    };
    static const std::pair<const char*, const char*> named[] = {
        {"tempi", "tempo songs 50-200 BPM"}, {"busy top", "busy top (hi-hat, shaker)"},
        {"offbeat", "offbeat accents 80-120 BPM"}, {"swing", "swung eighths 80-120 BPM"},
        {"clicks", "click tracks 60-200 BPM"}, {"low rate", "low sample rates"}};
    for (const auto& [seed, f] : figures) {
        for (const auto& [group, text] : named)
            if (f.groups.count(group)) line(seed, text, f.groups.at(group));
        line(seed, "all with a tempo", f.all);
        line(seed, "no estimate where none is right", f.none);
        std::printf("%-4u %-30s %7d\n", seed, "questions asked", f.questions);
        std::printf("%-4u %-30s %7d\n", seed, "  of them for 150 BPM or more", f.fastQuestions);
    }
    std::printf("\n");
}

// ---- music made by others

struct PeerAnswer {
    double aubio = -1, essentia = -1;
};

std::map<QString, PeerAnswer> ReadPeers(const QString& path)
{
    std::map<QString, PeerAnswer> peers;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return peers;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        if (f.size() >= 3) peers[f[0]] = {f[1].toDouble(), f[2].toDouble()};
    }
    return peers;
}

// The figures of each source's development and held-out parts, ours
// beside the peers'.
int SourcesTable(const QString& dir, const Run& run, bool list)
{
    const QString script = QFileInfo(LV_KEYPEER_SCRIPT).absolutePath() + "/../sources/make_sources.py";
    if (!QFileInfo::exists(dir + "/truth.tsv")) {
        std::printf("rendering the sources into %s ...\n", dir.toUtf8().constData());
        std::fflush(stdout);
        if (lvtest::Run("python3", {script, dir}).exitCode != 0) {
            std::fprintf(stderr, "could not render the sources (%s)\n", script.toUtf8().constData());
            return 1;
        }
    }
    QFile truth(dir + "/truth.tsv");
    if (!truth.open(QIODevice::ReadOnly | QIODevice::Text)) return 1;
    std::map<QString, PeerAnswer> peers = ReadPeers(dir + "/peers.tsv");
    std::map<QString, BeatFigures::Hits> parts;
    std::map<QString, int> questions, fastQuestions;
    double oursCpu = 0;
    std::printf("BPM of music made by others (misses%s; ?: the question's other value)\n%-9s %-8s %-40s %6s %8s %8s %9s\n",
                list ? " and hits" : "", "source", "part", "piece", "truth", "shown", "aubio", "essentia");
    for (const QString& line : QString::fromUtf8(truth.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        if (f.size() < 5) continue;
        const QString wav = dir + "/" + f[0], source = f[1], part = f[2];
        const double bpm = f[3].toDouble();
        const BpmShown mine = DetectOurs(wav, run.work);
        oursCpu += mine.cpu;
        PeerAnswer& peer = peers[f[0]];
        if (run.peers && peer.aubio < 0) {
            const RunResult aubio = RunChild("aubio", {"tempo", wav});
            peer.aubio = aubio.ok ? aubio.out.section(' ', 0, 0).toDouble() : 0.0;
            if (run.essentia) {
                const RunResult e = RunChild("node", {QFileInfo(LV_KEYPEER_SCRIPT).absolutePath() + "/essentia_bpm.js", wav});
                peer.essentia = e.ok ? e.out.section(' ', 0, 0).toDouble() : 0.0;
            }
            QFile out(dir + "/peers.tsv");
            if (out.open(QIODevice::Append | QIODevice::Text))
                out.write(QString("%1\t%2\t%3\n").arg(f[0]).arg(peer.aubio).arg(peer.essentia).toUtf8());
        }
        const double ours = mine.choice.known ? mine.choice.bpm : 0.0;
        const bool a = BpmHit(ours, bpm), b = BpmHit(peer.aubio, bpm), c = BpmHit(peer.essentia, bpm);
        for (const QString& key : {source + "\t" + part, QString("all\t") + part}) {
            parts[key].add(a, b, c);
            questions[key] += mine.choice.ask;
            fastQuestions[key] += mine.choice.ask && mine.choice.bpm >= kAskHalfFrom;
        }
        if (list || !a)
            std::printf("%-9s %-8s %-40s %6.1f %8s %8.1f %9.1f\n", source.toUtf8().constData(), part.toUtf8().constData(),
                        f[0].left(40).toUtf8().constData(), bpm,
                        (QString::number(int(ours)) + (mine.choice.ask ? QString(" %1?").arg(mine.choice.alternative) : ""))
                            .toUtf8()
                            .constData(),
                        peer.aubio, peer.essentia);
        std::fflush(stdout);
    }
    std::printf("\nSOURCES: pieces within 4 %% of their tempo (octave included); ratios are ours / peer\n");
    std::printf("%-9s %-8s %7s %7s %11s  %10s %16s %9s %s\n", "source", "part", "ours", "aubio", "essentia.js", "ours/aubio",
                "ours/essentia.js", "questions", "(for 150 or more)");
    for (const auto& [key, h] : parts) {
        auto of = [&h](int n) { return QString("%1/%2").arg(n).arg(h.count); };
        std::printf("%-9s %-8s %7s %7s %11s  %10s %16s %9d %d\n", key.section('\t', 0, 0).toUtf8().constData(),
                    key.section('\t', 1, 1).toUtf8().constData(), of(h.ours).toUtf8().constData(),
                    of(h.aubio).toUtf8().constData(), of(h.essentia).toUtf8().constData(),
                    Ratio(h.ours, h.aubio).toUtf8().constData(), Ratio(h.ours, h.essentia).toUtf8().constData(),
                    questions[key], fastQuestions[key]);
    }
    std::printf("CPU s: ours %.2f\n", oursCpu);
    return 0;
}

// "3", "1-3" or "1,4,7".
std::vector<unsigned> SeedList(const QString& text)
{
    std::vector<unsigned> seeds;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split('-');
        const unsigned a = range.value(0).toUInt(), b = range.size() > 1 ? range.value(1).toUInt() : a;
        for (unsigned s = a; s >= 1 && s <= b; ++s) seeds.push_back(s);
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool quick = false, oursOnly = false, beatOnly = false, list = false;
    QString keep, sources;
    std::vector<unsigned> seeds{1};
    bool seedFolders = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) quick = true;
        else if (!std::strcmp(argv[i], "--ours-only")) oursOnly = true;
        else if (!std::strcmp(argv[i], "--beat-only")) beatOnly = true;
        else if (!std::strcmp(argv[i], "--list")) list = true;
        else if (!std::strcmp(argv[i], "--sources") && i + 1 < argc) sources = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seeds = {unsigned(std::atoi(argv[++i]))};
        else if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) {
            seeds = SeedList(QString::fromLocal8Bit(argv[++i]));
            seedFolders = true;
        }
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "usage: bench_analysis [--quick] [--ours-only] [--beat-only] [--keep DIR] [--seed N | --seeds LIST]\n");
        return 1;
    }
    QTemporaryDir temp;
    Run run;
    run.work = temp.path();
    run.peers = !oursOnly;
    run.essentia = QFileInfo::exists(QFileInfo(LV_KEYPEER_SCRIPT).absolutePath() + "/node_modules/essentia.js");
    if (run.peers && !run.essentia)
        std::printf("(essentia.js is not installed: run \"npm install\" in bench/analysis/keypeer)\n");
    if (!sources.isEmpty()) return SourcesTable(sources, run, list);

    std::vector<std::pair<unsigned, BeatFigures>> figures;
    QString firstCorpus;
    for (unsigned seed : seeds) {
        const QString base = keep.isEmpty() ? run.work : keep;
        const QString corpusDir = seedFolders ? QString("%1/seed%2").arg(base).arg(seed) : base;
        QDir().mkpath(corpusDir);
        if (firstCorpus.isEmpty()) firstCorpus = corpusDir;
        Corpus corpus(corpusDir, seed);
        const std::vector<Song> songs = corpus.make(quick, !beatOnly);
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
        std::printf("==== corpus seed %u\n", seed);
        if (!beatOnly) KeyTable(songs, run);
        figures.push_back({seed, BpmTable(songs, run)});
        // A corpus made only for this run goes once measured (the first
        // one gives the 4-minute song below).
        if (keep.isEmpty() && corpusDir != firstCorpus) QDir(corpusDir).removeRecursively();
    }
    BeatSummary(figures);

    const QString work = run.work;
    const bool peers = run.peers, essentiaThere = run.essentia;
    const unsigned seed = seeds.front();
    Corpus corpus(firstCorpus, seed);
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
