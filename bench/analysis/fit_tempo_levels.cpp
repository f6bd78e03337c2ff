// Fits the weights of the BPM's tempo-level stage (kWeights in
// beatdetection/tempolevel.cpp) on rendered corpora.
//
// Every song of the corpora with a tempo goes through the window's
// detection; each candidate level it weighs is labelled right when it lies
// within 4 % of the song's tempo. The fit makes the right level score
// highest among each song's candidates (softmax over the candidates,
// L2-regularised, on standardised features). Printed: for each seed, the
// songs the window's choice places within 4 % (the tempo songs, the busy
// tops, the offbeat-accented and swung grooves, the click tracks and all
// songs with a tempo) and the questions it
// asks, with the weights fitted on the other seeds (left out) and with the
// weights in use; with --check, the same for seeds never used in the fit;
// then the weights of the half of a fast level (HalfOfAFastLevel) and the
// weights fitted on all fitted seeds, in the order of kWeights.
//
// usage: fit_tempo_levels --keep DIR [--seeds N] [--check M] [--check-from K] [--jobs J] [--lambda L]
//                         [--cases FILE] [--discard] [--beat-only] [--undecided U] [--counted C]
//                         [--half-shown S] [--half-offered O]
//                         [--misses] [--drop FEATURE,...] [--fix FEATURE,...|used] [--set FEATURE=W,...] [--skip GROUP,...]
//                         [--weigh GROUP=W,...] [--sources DIR] [--in-sample] [--near-used]
//                         [--rows FILE]
//        fit_tempo_levels --show FILE
//   --keep DIR   corpora in DIR/seed1 .. DIR/seedN, made there and reused
//   --seeds N    how many corpora to fit on (default 12)
//   --check M    M more corpora (seeds N+1 .. N+M), held out of the fit
//   --check-from K  the held-out corpora start at seed K (K .. K+M-1)
//   --jobs J     corpora made and analysed side by side (default 3)
//   --lambda L   regularisation (default 0.003)
//   --cases FILE the detected candidates kept in FILE: read from it when it
//                is there (the corpora are not analysed again), else written
//   --discard    each corpus removed once analysed (a few GB less on disk)
//   --beat-only  the corpora without the 48 songs made for the key (about
//                half the rendering)
//   --undecided U, --counted C, --half-shown S, --half-offered O  the
//                octave rule counted with (OctaveRule in tempolevel.h; its
//                defaults where not given)
//   --misses     names each song the fitted weights miss
//   --drop F,..  fits without these features (their weights stay 0)
//   --fix F,..   these features keep their weights in use ("used": all
//                that have one), the others are fitted around them
//   --set F=W,.. these features held at weight W, the others fitted around them
//   --near-used  the fit starts at the weights in use and the regularisation
//                pulls towards them instead of towards 0 (a refit that keeps
//                what they get right)
//   --in-sample  each seed counted with the weights fitted on all seeds (one
//                fit instead of one per seed left out: quicker)
//   --skip G,..  fits without the songs of these groups (still counted)
//   --weigh G=W,.. a song of group G counts W times in the fit (default 1)
//   --sources DIR  the music made by others rendered in DIR (bench_analysis
//                --sources): development parts fitted on, held-out parts
//                counted (kept beside --cases FILE as FILE.sources)
//   --rows FILE  songs the tests hold the detector to (one line each: the
//                path, a tab, the tempo), fitted on beside the corpora
//                (kept beside --cases FILE as FILE.rows); a test run with
//                LV_TEST_HOME set leaves the songs it made in that folder
//   --show FILE  one song's candidate levels, best first, with what their
//                scores are made of (each feature times its weight)
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysiscopies.h"
#include "beatdetector.h"
#include "corpus.h"
#include "tempolevel.h"

namespace {

bool gKeySongs = true;  // false: the corpora without the songs made for the key

struct Case {
    unsigned seed = 0;
    QString group;  // the corpus's group ("tempi": the 24 tempo songs)
    double bpm = 0.0;
    std::vector<TempoCandidate> candidates;
    std::vector<bool> right;
};

// One song through the window's detection (false: it could not be read).
bool DetectSong(const QString& wav, const QString& work, Case* c)
{
    const std::string key = QFile::encodeName(work + "/k.wav").toStdString();
    const std::string bpm = QFile::encodeName(work + "/b.wav").toStdString();
    if (MakeAnalysisCopies(QFile::encodeName(wav).toStdString(), key, bpm, {}, {}) != AnalysisCopyResult::Made)
        return false;
    BeatDetector detector;
    const BeatDetector::Result r = detector.analyseFile(bpm);
    // A song without an estimate has no candidates: a miss in the counts.
    if (r.finished && r.estimate > 0)
        c->candidates = TempoCandidates(
            r.estimate, {&detector.onsets(), &detector.lowOnsets(), &detector.highOnsets(), detector.onsetRate()});
    for (const TempoCandidate& t : c->candidates) c->right.push_back(std::fabs(t.bpm - c->bpm) <= 0.04 * c->bpm);
    return true;
}

std::vector<Case> Detect(const QString& folder, unsigned seed)
{
    std::vector<Case> cases;
    Corpus corpus(folder, seed);
    QTemporaryDir temp;
    for (const Song& s : corpus.make(false, gKeySongs)) {
        if (s.bpm <= 0) continue;
        Case c;
        c.seed = seed;
        c.group = s.group;
        c.bpm = s.bpm;
        if (DetectSong(s.wav, temp.path(), &c)) cases.push_back(c);
    }
    return cases;
}

// The music made by others (bench_analysis --sources; rendered there by
// sources/make_sources.py): each source's development part counts as
// seed kSourceSeed + its number and is fitted on; its held-out part as
// kHeldOutSeed + its number, only counted.
const char* const kSources[] = {"openmsx", "hydrogen", "mma"};
constexpr unsigned kSourceSeed = 100, kHeldOutSeed = 200;

std::vector<Case> DetectSources(const QString& dir)
{
    std::vector<Case> cases;
    QFile truth(dir + "/truth.tsv");
    if (!truth.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "no %s/truth.tsv: render the sources with bench_analysis --sources first\n",
                     dir.toUtf8().constData());
        return cases;
    }
    QTemporaryDir temp;
    for (const QString& line : QString::fromUtf8(truth.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        if (f.size() < 5) continue;
        const auto* at = std::find_if(std::begin(kSources), std::end(kSources), [&](const char* n) { return f[1] == n; });
        if (at == std::end(kSources)) continue;
        Case c;
        c.seed = (f[2] == "dev" ? kSourceSeed : kHeldOutSeed) + unsigned(at - std::begin(kSources));
        c.group = f[1];
        c.bpm = f[3].toDouble();
        if (DetectSong(dir + "/" + f[0], temp.path(), &c)) cases.push_back(c);
    }
    return cases;
}

// Songs a test holds the detector to (FILE: one line per song, its path
// and tempo), fitted on as seed kRowSeed of the group "rows".
constexpr unsigned kRowSeed = 300;
std::vector<Case> DetectRows(const QString& file)
{
    std::vector<Case> cases;
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", file.toUtf8().constData());
        return cases;
    }
    QTemporaryDir temp;
    for (const QString& line : QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        if (f.size() < 2) continue;
        Case c;
        c.seed = kRowSeed;
        c.group = "rows";
        c.bpm = f[1].toDouble();
        if (DetectSong(f[0], temp.path(), &c)) cases.push_back(c);
    }
    return cases;
}

// The detected cases kept in a text file, to try other fits and rules on
// the same features: one line per case (seed, group, tempo, candidates),
// one per candidate (bpm, right, features).
void SaveCases(const QString& path, const std::vector<Case>& cases)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    QTextStream out(&f);
    out.setRealNumberPrecision(10);
    for (const Case& c : cases) {
        out << "case\t" << c.seed << '\t' << c.group << '\t' << c.bpm << '\t' << c.candidates.size() << '\n';
        for (size_t i = 0; i < c.candidates.size(); ++i) {
            out << c.candidates[i].bpm << '\t' << int(c.right[i]) + 2 * int(c.candidates[i].rivalOnly);
            for (double v : c.candidates[i].features) out << '\t' << v;
            out << '\n';
        }
    }
}

bool LoadCases(const QString& path, std::vector<Case>* cases)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    const size_t d = TempoFeatureNames().size();
    while (!f.atEnd()) {
        const QStringList head = QString::fromUtf8(f.readLine()).trimmed().split('\t');
        if (head.size() != 5 || head[0] != "case") return false;
        Case c;
        c.seed = head[1].toUInt();
        c.group = head[2];
        c.bpm = head[3].toDouble();
        for (int i = 0, n = head[4].toInt(); i < n; ++i) {
            const QStringList row = QString::fromUtf8(f.readLine()).trimmed().split('\t');
            if (size_t(row.size()) != d + 2) return false;
            TempoCandidate t;
            t.bpm = row[0].toDouble();
            for (size_t k = 0; k < d; ++k) t.features.push_back(row[int(k) + 2].toDouble());
            c.candidates.push_back(t);
            t.rivalOnly = row[1].toInt() & 2;
            c.right.push_back(row[1].toInt() & 1);
        }
        cases->push_back(c);
    }
    return true;
}

// The corpora of these seeds side by side, a few at a time.
std::vector<Case> DetectAll(const QString& keep, const std::vector<unsigned>& seeds, unsigned jobs, bool discard)
{
    std::vector<Case> all;
    for (size_t first = 0; first < seeds.size(); first += jobs) {
        std::vector<std::future<std::vector<Case>>> running;
        const size_t end = std::min(seeds.size(), first + jobs);
        for (size_t i = first; i < end; ++i) {
            const QString folder = QString("%1/seed%2").arg(keep).arg(seeds[i]);
            QDir().mkpath(folder);
            running.push_back(std::async(std::launch::async, Detect, folder, seeds[i]));
        }
        for (auto& r : running) {
            const std::vector<Case> some = r.get();
            all.insert(all.end(), some.begin(), some.end());
        }
        if (discard)
            for (size_t i = first; i < end; ++i) QDir(QString("%1/seed%2").arg(keep).arg(seeds[i])).removeRecursively();
    }
    return all;
}

using Weights = std::vector<double>;

std::set<std::string> gDropped;  // features left out of the fit (weight 0)
std::set<std::string> gFixed;    // features held at their weights in use
std::set<std::string> gSkipped;  // groups of songs left out of the fit (still counted)
std::map<std::string, double> gWeights;  // how much a song of a group counts in the fit (1 where not named)
std::map<std::string, double> gSet;      // features held at a weight of their own
bool gNearUsed = false;  // the fit starts at the weights in use and is pulled back to them, not to 0

double Score(const Weights& w, const TempoCandidate& t)
{
    double s = 0.0;
    for (size_t k = 0; k < w.size(); ++k) s += w[k] * t.features[k];
    return s;
}

// Weights on the raw features, fitted on every case but those of seed
// leftOut (0: none left out).
Weights Fit(const std::vector<Case>& cases, unsigned leftOut, double lambda)
{
    const size_t d = TempoFeatureNames().size();
    std::vector<double> mean(d, 0.0), spread(d, 0.0);
    size_t n = 0;
    for (const Case& c : cases)
        for (const TempoCandidate& t : c.candidates) {
            for (size_t k = 0; k < d; ++k) mean[k] += t.features[k];
            ++n;
        }
    for (double& m : mean) m /= double(std::max<size_t>(1, n));
    for (const Case& c : cases)
        for (const TempoCandidate& t : c.candidates)
            for (size_t k = 0; k < d; ++k) spread[k] += (t.features[k] - mean[k]) * (t.features[k] - mean[k]);
    for (double& s : spread) s = std::sqrt(s / double(std::max<size_t>(1, n))) + 1e-9;

    Weights w(d, 0.0), home(d, 0.0);  // on standardised features; home: where the regularisation pulls
    for (size_t k = 0; k < d; ++k) {
        if (gNearUsed) home[k] = TempoFeatureWeights()[k] * spread[k];
        w[k] = home[k];
        if (gFixed.count(TempoFeatureNames()[k])) w[k] = TempoFeatureWeights()[k] * spread[k];
        else if (gSet.count(TempoFeatureNames()[k])) w[k] = gSet.at(TempoFeatureNames()[k]) * spread[k];
    }
    for (int step = 0; step < 1500; ++step) {
        std::vector<double> gradient(d, 0.0);
        double songs = 0.0;
        for (const Case& c : cases) {
            // Only songs with a right candidate teach anything.
            bool learnable = false;
            for (size_t i = 0; i < c.right.size(); ++i) learnable |= c.right[i] && !c.candidates[i].rivalOnly;
            if (c.seed == leftOut || gSkipped.count(c.group.toStdString()) || !learnable) continue;
            std::vector<double> p(c.candidates.size());
            double top = -1e300;
            for (size_t i = 0; i < p.size(); ++i) {
                p[i] = 0.0;
                for (size_t k = 0; k < d; ++k) p[i] += w[k] * c.candidates[i].features[k] / spread[k];
                if (!c.candidates[i].rivalOnly) top = std::max(top, p[i]);
            }
            double all = 0.0, right = 0.0;
            for (size_t i = 0; i < p.size(); ++i) {
                p[i] = c.candidates[i].rivalOnly ? 0.0 : std::exp(p[i] - top);
                all += p[i];
                if (c.right[i]) right += p[i];
            }
            const double weight = gWeights.count(c.group.toStdString()) ? gWeights.at(c.group.toStdString()) : 1.0;
            for (size_t i = 0; i < p.size(); ++i) {
                const double g = weight * (p[i] / all - (c.right[i] ? p[i] / right : 0.0));
                for (size_t k = 0; k < d; ++k) gradient[k] += g * c.candidates[i].features[k] / spread[k];
            }
            songs += weight;
        }
        for (size_t k = 0; k < d; ++k)
            if (!gDropped.count(TempoFeatureNames()[k]) && !gFixed.count(TempoFeatureNames()[k]) &&
                !gSet.count(TempoFeatureNames()[k]))
                w[k] -= 0.5 * (gradient[k] / std::max(1.0, songs) + lambda * (w[k] - home[k]));
    }
    for (size_t k = 0; k < d; ++k) w[k] /= spread[k];
    return w;
}

// The groups reported on their own, then all songs with a tempo.
const char* const kGroups[] = {"tempi", "busy top", "offbeat", "swing", "clicks"};
constexpr size_t kGroupCount = sizeof(kGroups) / sizeof(kGroups[0]);

struct Hits {
    int hits[kGroupCount + 1] = {};
    int count[kGroupCount + 1] = {};
    int asked = 0;
    void add(const Hits& o)
    {
        for (size_t g = 0; g <= kGroupCount; ++g) hits[g] += o.hits[g], count[g] += o.count[g];
        asked += o.asked;
    }
    QString text() const
    {
        QString t;
        for (size_t g = 0; g <= kGroupCount; ++g) t += QString(" %1/%2").arg(hits[g], 3).arg(count[g], -3);
        return t + QString(" %1").arg(asked, 4);
    }
};

// Songs of the seed shown within 4 % of their tempo by the window's choice
// among the candidates scored with w (the weights in use where w is empty).
OctaveRule gRule;
bool gMisses = false;  // print the songs missed with fitted weights

Hits Count(const std::vector<Case>& cases, unsigned seed, const Weights& w)
{
    Hits h;
    for (const Case& c : cases) {
        if (c.seed != seed) continue;
        std::vector<TempoCandidate> scored = c.candidates;
        for (TempoCandidate& t : scored) t.score = Score(w.empty() ? TempoFeatureWeights() : w, t);
        const TempoLevel level = PickTempoLevel(scored, gRule);
        const bool hit = std::fabs(level.bpm - c.bpm) <= 0.04 * c.bpm;
        if (gMisses && !hit && !w.empty())
            std::printf("     miss: seed %u %-8s %6.1f shown %6.1f%s\n", c.seed, c.group.toUtf8().constData(), c.bpm,
                        level.bpm, level.close ? QString(" (asks %1)").arg(level.alternative, 0, 'f', 1).toUtf8().constData() : "");
        for (size_t g = 0; g < kGroupCount; ++g)
            if (c.group == kGroups[g]) h.hits[g] += hit, ++h.count[g];
        h.hits[kGroupCount] += hit, ++h.count[kGroupCount];
        h.asked += level.close;
    }
    return h;
}

// The weights of HalfOfAFastLevel in tempolevel.cpp (kHalfBias,
// kHalfThrice, kHalfLow, kHalfTempo), fitted by logistic regression on the
// cases of the fitted seeds whose best level, scored with the weights in
// use, is fastLevel BPM or more and has a half among the candidates, where
// the song's tempo is one of the two: how much more the onsets repeat at
// three of the half's pulses, how much more the bass repeats at its
// period, and log2 of its tempo over 100.
std::vector<double> FitHalfOfAFastLevel(const std::vector<Case>& cases)
{
    const std::vector<std::string>& names = TempoFeatureNames();
    const size_t thrice = size_t(std::find(names.begin(), names.end(), "RepeatsThrice") - names.begin());
    const size_t low = size_t(std::find(names.begin(), names.end(), "LowRepeats") - names.begin());
    std::vector<std::array<double, 3>> x;
    std::vector<double> y;
    for (const Case& c : cases) {
        const TempoCandidate* best = nullptr;
        double top = -1e300;
        for (const TempoCandidate& t : c.candidates) {
            const double s = Score(TempoFeatureWeights(), t);
            if (!t.rivalOnly && s > top) top = s, best = &t;
        }
        if (!best || best->bpm < gRule.fastLevel) continue;
        for (const TempoCandidate& half : c.candidates) {
            if (std::fabs(half.bpm - best->bpm / 2.0) > 0.04 * best->bpm / 2.0) continue;
            const bool isHalf = std::fabs(c.bpm - half.bpm) <= 0.04 * c.bpm, isBest = std::fabs(c.bpm - best->bpm) <= 0.04 * c.bpm;
            if (isHalf != isBest) {
                x.push_back({half.features[thrice] - best->features[thrice], half.features[low] - best->features[low],
                             std::log2(half.bpm / 100.0)});
                y.push_back(isHalf);
            }
            break;
        }
    }
    if (x.empty()) return {};
    std::array<double, 3> mean{}, spread{};
    for (const auto& v : x)
        for (size_t k = 0; k < 3; ++k) mean[k] += v[k] / double(x.size());
    for (const auto& v : x)
        for (size_t k = 0; k < 3; ++k) spread[k] += (v[k] - mean[k]) * (v[k] - mean[k]) / double(x.size());
    for (double& s : spread) s = std::sqrt(s) + 1e-9;
    std::array<double, 3> w{};
    double bias = 0.0;
    for (int step = 0; step < 3000; ++step) {
        std::array<double, 3> g{};
        double gb = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            double z = bias;
            for (size_t k = 0; k < 3; ++k) z += w[k] * (x[i][k] - mean[k]) / spread[k];
            const double e = 1.0 / (1.0 + std::exp(-std::clamp(z, -30.0, 30.0))) - y[i];
            for (size_t k = 0; k < 3; ++k) g[k] += e * (x[i][k] - mean[k]) / spread[k];
            gb += e;
        }
        for (size_t k = 0; k < 3; ++k) w[k] -= 0.5 * (g[k] / double(x.size()) + 0.01 * w[k]);
        bias -= 0.5 * gb / double(x.size());
    }
    std::vector<double> raw{bias};
    for (size_t k = 0; k < 3; ++k) {
        raw[0] -= w[k] * mean[k] / spread[k];
        raw.push_back(w[k] / spread[k]);
    }
    return raw;
}

// What the window's detection weighs for one song.
int Show(const QString& file)
{
    QTemporaryDir temp;
    const std::string key = QFile::encodeName(temp.path() + "/k.wav").toStdString();
    const std::string bpm = QFile::encodeName(temp.path() + "/b.wav").toStdString();
    if (MakeAnalysisCopies(QFile::encodeName(file).toStdString(), key, bpm, {}, {}) != AnalysisCopyResult::Made) {
        std::fprintf(stderr, "cannot read %s\n", file.toUtf8().constData());
        return 2;
    }
    BeatDetector detector;
    const BeatDetector::Result r = detector.analyseFile(bpm);
    const OnsetTracks tracks{&detector.onsets(), &detector.lowOnsets(), &detector.highOnsets(), detector.onsetRate()};
    const TempoLevel level = ChooseTempoLevel(r.estimate, tracks);
    std::printf("curve %.1f; beat %s %.1f, rival %.1f%s, clarity %.1f\n", r.estimate, level.beat ? "yes" : "no",
                level.bpm, level.alternative, level.close ? " (asked)" : "", level.clarity);
    std::vector<TempoCandidate> candidates = TempoCandidates(r.estimate, tracks);
    std::sort(candidates.begin(), candidates.end(),
              [](const TempoCandidate& a, const TempoCandidate& b) { return a.score > b.score; });
    const std::vector<std::string>& names = TempoFeatureNames();
    const std::vector<double>& w = TempoFeatureWeights();
    std::printf("%7s %7s", "bpm", "score");
    for (const std::string& n : names) std::printf(" %6.6s", n.c_str());
    std::printf("\n");
    for (const TempoCandidate& c : candidates) {
        std::printf("%7.1f %7.2f", c.bpm, c.score);
        for (size_t k = 0; k < names.size(); ++k) std::printf(" %6.2f", w[k] * c.features[k]);
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString keep, kept, sources, rows;
    unsigned seeds = 12, check = 0, checkFrom = 0, jobs = 3;
    double lambda = 0.003;
    bool discard = false, leftOut = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) seeds = unsigned(std::max(0, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--check") && i + 1 < argc) check = unsigned(std::max(0, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--check-from") && i + 1 < argc) checkFrom = unsigned(std::max(1, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--jobs") && i + 1 < argc) jobs = unsigned(std::max(1, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--lambda") && i + 1 < argc) lambda = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--misses")) gMisses = true;
        else if (!std::strcmp(argv[i], "--discard")) discard = true;
        else if (!std::strcmp(argv[i], "--in-sample")) leftOut = false;
        else if (!std::strcmp(argv[i], "--near-used")) gNearUsed = true;
        else if (!std::strcmp(argv[i], "--beat-only")) gKeySongs = false;
        else if (!std::strcmp(argv[i], "--weigh") && i + 1 < argc)
            for (const QString& pair : QString(argv[++i]).split(','))
                gWeights[pair.section('=', 0, 0).toStdString()] = pair.section('=', 1).toDouble();
        else if (!std::strcmp(argv[i], "--set") && i + 1 < argc)
            for (const QString& pair : QString(argv[++i]).split(','))
                gSet[pair.section('=', 0, 0).toStdString()] = pair.section('=', 1).toDouble();
        else if (!std::strcmp(argv[i], "--skip") && i + 1 < argc)
            for (const QString& name : QString(argv[++i]).split(',')) gSkipped.insert(name.toStdString());
        else if (!std::strcmp(argv[i], "--fix") && i + 1 < argc)
            for (const QString& name : QString(argv[++i]).split(',')) {
                if (name != "used") gFixed.insert(name.toStdString());
                else
                    for (size_t k = 0; k < TempoFeatureNames().size(); ++k)
                        if (TempoFeatureWeights()[k] != 0.0) gFixed.insert(TempoFeatureNames()[k]);
            }
        else if (!std::strcmp(argv[i], "--drop") && i + 1 < argc)
            for (const QString& name : QString(argv[++i]).split(',')) gDropped.insert(name.toStdString());
        else if (!std::strcmp(argv[i], "--cases") && i + 1 < argc) kept = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--sources") && i + 1 < argc) sources = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) rows = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--undecided") && i + 1 < argc) gRule.undecided = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--counted") && i + 1 < argc) gRule.counted = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--half-shown") && i + 1 < argc) gRule.halfShown = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--half-offered") && i + 1 < argc) gRule.halfOffered = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--show") && i + 1 < argc) return Show(QString::fromLocal8Bit(argv[++i]));
    }
    if (keep.isEmpty()) {
        std::fprintf(stderr, "usage: fit_tempo_levels --keep DIR [--seeds N] [--check M] [--jobs J] [--lambda L]\n"
                             "                        [--cases FILE] [--discard] [--beat-only] [--undecided U] [--counted C]\n"
                             "                        [--half-shown S] [--half-offered O]\n"
                             "                        [--misses] [--drop FEATURE,...] [--fix FEATURE,...|used] [--set FEATURE=W,...]\n"
                             "                        [--skip GROUP,...] [--weigh GROUP=W,...] [--in-sample] [--near-used] [--sources DIR] [--rows FILE]\n"
                             "       fit_tempo_levels --show FILE\n");
        return 1;
    }

    std::vector<Case> all, cases, checks;
    if (checkFrom == 0) checkFrom = seeds + 1;
    std::vector<unsigned> wanted;
    for (unsigned seed = 1; seed <= seeds; ++seed) wanted.push_back(seed);
    for (unsigned seed = checkFrom; seed < checkFrom + check; ++seed) wanted.push_back(seed);
    const unsigned last = checkFrom + check - 1;
    // The cases kept in file when it is there, else detected (and kept
    // there when it is named).
    const auto cached = [](const QString& file, const std::function<std::vector<Case>()>& detect) {
        std::vector<Case> found;
        if (file.isEmpty() || !LoadCases(file, &found)) {
            found = detect();
            if (!file.isEmpty()) SaveCases(file, found);
        }
        return found;
    };
    all = cached(kept, [&] { return DetectAll(keep, wanted, jobs, discard); });
    for (const Case& c : all)
        if (c.seed <= seeds) cases.push_back(c);
        else if (c.seed >= checkFrom && c.seed <= last) checks.push_back(c);
    const auto beside = [&](const char* suffix) { return kept.isEmpty() ? QString() : kept + suffix; };
    if (!sources.isEmpty())
        for (const Case& c : cached(beside(".sources"), [&] { return DetectSources(sources); }))
            (c.seed < kHeldOutSeed ? cases : checks).push_back(c);
    if (!rows.isEmpty())
        for (const Case& c : cached(beside(".rows"), [&] { return DetectRows(rows); })) cases.push_back(c);

    QString head;
    for (const char* g : kGroups) head += QString(" %1").arg(g, -7);
    head += " all     asked";
    std::printf("seed  %s:%s   |   in use:%s\n", leftOut ? "left out of the fit" : "fitted on all seeds", head.toUtf8().constData(),
                head.toUtf8().constData());
    Hits out, inUse;
    const Weights w = Fit(cases, 0, lambda);
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        const Hits a = Count(cases, seed, leftOut ? Fit(cases, seed, lambda) : w), b = Count(cases, seed, {});
        std::printf("%4u %s   | %s\n", seed, a.text().toUtf8().constData(), b.text().toUtf8().constData());
        out.add(a);
        inUse.add(b);
    }
    std::printf("all  %s   | %s\n", out.text().toUtf8().constData(), inUse.text().toUtf8().constData());
    if (!sources.isEmpty()) {
        // Each source's parts: with the weights fitted on every fitted case
        // (its own development part included), and with the weights in use.
        std::printf("\nmusic made by others (source part: fitted | in use), all songs with a tempo and asked:\n");
        for (unsigned base : {kSourceSeed, kHeldOutSeed})
            for (size_t i = 0; i < std::size(kSources); ++i) {
                const unsigned seed = base + unsigned(i);
                const std::vector<Case>& from = base == kSourceSeed ? cases : checks;
                const Hits a = Count(from, seed, w), b = Count(from, seed, {});
                std::printf("  %-8s %-7s %4d/%-3d %3d | %4d/%-3d %3d\n", kSources[i], base == kSourceSeed ? "dev" : "heldout",
                            a.hits[kGroupCount], a.count[kGroupCount], a.asked, b.hits[kGroupCount], b.count[kGroupCount],
                            b.asked);
            }
    }
    if (!rows.isEmpty()) {
        const Hits a = Count(cases, kRowSeed, w), b = Count(cases, kRowSeed, {});
        std::printf("\nsongs of the tests (fitted | in use): %d/%d %d | %d/%d %d\n", a.hits[kGroupCount], a.count[kGroupCount],
                    a.asked, b.hits[kGroupCount], b.count[kGroupCount], b.asked);
    }
    if (check > 0) {
        std::printf("\nheld out (never in the fit), with the weights fitted on seeds 1-%u:\n", seeds);
        Hits held, heldInUse;
        for (unsigned seed = checkFrom; seed <= last; ++seed) {
            const Hits a = Count(checks, seed, w), b = Count(checks, seed, {});
            std::printf("%4u %s   | %s\n", seed, a.text().toUtf8().constData(), b.text().toUtf8().constData());
            held.add(a);
            heldInUse.add(b);
        }
        std::printf("all  %s   | %s\n", held.text().toUtf8().constData(), heldInUse.text().toUtf8().constData());
    }
    const std::vector<double> half = FitHalfOfAFastLevel(cases);
    if (!half.empty())
        std::printf("\nhalf of a fast level, fitted on seeds 1-%u (kHalfBias, kHalfThrice, kHalfLow, kHalfTempo):\n"
                    "  %.3f, %.3f, %.3f, %.3f\n",
                    seeds, half[0], half[1], half[2], half[3]);
    std::printf("\nfitted on seeds 1-%u (kWeights):\n", seeds);
    for (size_t k = 0; k < w.size(); ++k)
        std::printf("  %-18s %8.4f   (in use %8.4f)\n", TempoFeatureNames()[k].c_str(), w[k], TempoFeatureWeights()[k]);
    std::printf("  {");
    for (size_t k = 0; k < w.size(); ++k) std::printf("%s%.4f", k ? ", " : "", w[k]);
    std::printf("}\n");
    return 0;
}
