// Fits the weights of the BPM's octave check (kToHalf and kToDouble in
// beatdetection/tempolevel.cpp).
//
// Every song with a tempo goes through the window's detection up to the
// level chosen before the check; the check's inputs for moving that level
// to its half and to its double (OctaveCheckInputs) are labelled 1 where
// the other octave is the song's tempo (within 4 %), 0 where the level
// already is, and left out otherwise. An L2-regularised logistic
// regression on standardised inputs is fitted for each direction on the
// corpora of the fitted seeds, the development parts of the music made by
// others and the songs the tests hold the detector to; the held-out seeds
// and parts are only counted. Printed: per set, the songs shown within 4 %
// before the check, with the fitted weights and with the weights in use,
// and the songs each moves away from their tempo; then the fitted weights
// in the order of kToHalf and kToDouble (bias first).
//
// usage: fit_octave_check --keep DIR [--seeds LIST] [--check LIST] [--sources DIR] [--rows FILE]
//                         [--c C] [--move P] [--jobs J]
//   --keep DIR     corpora in DIR/seedN, made there and reused (as fit_tempo_levels)
//   --seeds LIST   the corpora fitted on ("1-4", "1,3"; default 1-4)
//   --check LIST   corpora only counted (default 13-16)
//   --sources DIR  the music made by others (bench_analysis --sources)
//   --rows FILE    songs the tests hold the detector to: path, a tab, the tempo
//   --c C          inverse regularisation strength (default 0.3)
//   --move P       the probability above which the beat moves (default 0.8)
//   --jobs J       songs analysed side by side (default 6)
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "analysiscopies.h"
#include "beatdetector.h"
#include "corpus.h"
#include "tempolevel.h"

namespace {

bool Near(double a, double b) { return std::fabs(a - b) <= 0.04 * b; }

struct Item {
    QString wav;
    std::string set;  // "corpus", "rows", or a source's name
    bool fitted = false;
    double bpm = 0.0;
};

struct Pair {
    double other = 0.0;
    int label = -1;  // 1: the other octave is right, 0: the shown level is, -1: neither
    std::vector<double> inputs;
};

struct Analysed {
    const Item* item = nullptr;
    double shown = 0.0;    // before the check (0: no beat)
    double checked = 0.0;  // with the check in use
    std::vector<Pair> pairs;
};

Analysed Analyse(const Item& item)
{
    Analysed song;
    song.item = &item;
    QTemporaryDir temp;
    const std::string key = QFile::encodeName(temp.path() + "/k.wav").toStdString();
    const std::string bpm = QFile::encodeName(temp.path() + "/b.wav").toStdString();
    if (MakeAnalysisCopies(QFile::encodeName(item.wav).toStdString(), key, bpm, {}, {}) != AnalysisCopyResult::Made)
        return song;
    BeatDetector detector;
    const BeatDetector::Result r = detector.analyseFile(bpm);
    if (!r.finished || !(r.estimate > 0)) return song;
    const OnsetTracks tracks{&detector.onsets(), &detector.lowOnsets(), &detector.highOnsets(), detector.onsetRate()};
    const TempoLevel before = PickTempoLevel(TempoCandidates(r.estimate, tracks));
    const TempoLevel after = ChooseTempoLevel(r.estimate, tracks);
    song.shown = before.beat ? before.bpm : 0.0;
    song.checked = after.beat ? after.bpm : 0.0;
    if (!before.beat) return song;
    for (double other : {before.bpm / 2.0, before.bpm * 2.0}) {
        if (other < 40.0 || other > 240.0) continue;
        Pair p;
        p.other = other;
        p.label = Near(other, item.bpm) ? 1 : Near(before.bpm, item.bpm) ? 0 : -1;
        p.inputs = OctaveCheckInputs(tracks, before.bpm, other);
        if (!p.inputs.empty()) song.pairs.push_back(p);
    }
    return song;
}

std::vector<unsigned> Seeds(const char* list)
{
    std::vector<unsigned> out;
    for (const QString& part : QString(list).split(',', Qt::SkipEmptyParts)) {
        const QStringList range = part.split('-');
        const unsigned a = range[0].toUInt(), b = range.size() > 1 ? range[1].toUInt() : a;
        for (unsigned s = a; s <= b && s > 0; ++s) out.push_back(s);
    }
    return out;
}

using Weights = std::vector<double>;  // bias first, then one per input

double Odds(const Weights& w, const std::vector<double>& x)
{
    double z = w[0];
    for (size_t i = 0; i < x.size(); ++i) z += w[i + 1] * x[i];
    return z;
}

// The weights on raw inputs for one direction (toDouble: the other level
// is the double), fitted on standardised inputs by gradient descent on the
// mean log-loss plus |w|^2 / (2 C n).
Weights Fit(const std::vector<Analysed>& songs, bool toDouble, double c)
{
    std::vector<const Pair*> pairs;
    for (const Analysed& s : songs)
        if (s.item->fitted)
            for (const Pair& p : s.pairs)
                if (p.label >= 0 && (p.other > s.shown) == toDouble) pairs.push_back(&p);
    if (pairs.empty()) return {};
    const size_t d = pairs.front()->inputs.size(), n = pairs.size();
    std::vector<double> mean(d, 0.0), spread(d, 0.0);
    for (const Pair* p : pairs)
        for (size_t k = 0; k < d; ++k) mean[k] += p->inputs[k] / double(n);
    for (const Pair* p : pairs)
        for (size_t k = 0; k < d; ++k) spread[k] += (p->inputs[k] - mean[k]) * (p->inputs[k] - mean[k]) / double(n);
    for (double& s : spread) s = std::sqrt(s) + 1e-9;
    std::vector<double> w(d, 0.0);
    double bias = 0.0;
    const double lambda = 1.0 / (c * double(n));
    for (int step = 0; step < 40000; ++step) {
        std::vector<double> g(d, 0.0);
        double gb = 0.0;
        for (const Pair* p : pairs) {
            double z = bias;
            for (size_t k = 0; k < d; ++k) z += w[k] * (p->inputs[k] - mean[k]) / spread[k];
            const double e = 1.0 / (1.0 + std::exp(-std::clamp(z, -30.0, 30.0))) - double(p->label);
            for (size_t k = 0; k < d; ++k) g[k] += e * (p->inputs[k] - mean[k]) / spread[k];
            gb += e;
        }
        for (size_t k = 0; k < d; ++k) w[k] -= 1.0 * (g[k] / double(n) + lambda * w[k]);
        bias -= 1.0 * gb / double(n);
    }
    Weights raw{bias};
    for (size_t k = 0; k < d; ++k) {
        raw[0] -= w[k] * mean[k] / spread[k];
        raw.push_back(w[k] / spread[k]);
    }
    return raw;
}

// The level a pair of weights shows for a song (its level before the
// check, or the octave whose odds pass move).
double Checked(const Analysed& s, const Weights& half, const Weights& twice, double move)
{
    double best = move, to = s.shown;
    for (const Pair& p : s.pairs) {
        const Weights& w = p.other > s.shown ? twice : half;
        if (w.empty()) continue;
        const double z = Odds(w, p.inputs);
        if (z > best) best = z, to = p.other;
    }
    return to;
}

void Report(const std::vector<Analysed>& songs, const Weights& half, const Weights& twice, double move)
{
    struct Count {
        int songs = 0, before = 0, fitted = 0, inUse = 0, lostFitted = 0, lostInUse = 0;
    };
    std::map<std::string, Count> counts;
    for (const Analysed& s : songs) {
        Count& c = counts[s.item->set + (s.item->fitted ? " (fitted)" : " (held out)")];
        const double fitted = s.shown > 0.0 ? Checked(s, half, twice, move) : 0.0;
        const bool wasRight = s.shown > 0.0 && Near(s.shown, s.item->bpm);
        ++c.songs;
        c.before += wasRight;
        c.fitted += fitted > 0.0 && Near(fitted, s.item->bpm);
        c.inUse += s.checked > 0.0 && Near(s.checked, s.item->bpm);
        c.lostFitted += wasRight && !Near(fitted, s.item->bpm);
        c.lostInUse += wasRight && !(s.checked > 0.0 && Near(s.checked, s.item->bpm));
    }
    std::printf("%-24s %6s %8s %8s %8s %12s %12s\n", "set", "songs", "before", "fitted", "in use", "lost fitted",
                "lost in use");
    for (const auto& [name, c] : counts)
        std::printf("%-24s %6d %8d %8d %8d %12d %12d\n", name.c_str(), c.songs, c.before, c.fitted, c.inUse,
                    c.lostFitted, c.lostInUse);
}

void PrintWeights(const char* name, const Weights& w)
{
    std::printf("constexpr std::array<double, kOctaveInputs + 1> %s = {", name);
    for (size_t i = 0; i < w.size(); ++i) std::printf("%s%s%.6g", i ? "," : "", i % 11 == 0 ? "\n    " : " ", w[i]);
    std::printf("};\n");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString keep, sources, rows;
    std::vector<unsigned> fitted = Seeds("1-4"), check = Seeds("13-16");
    double c = 0.3, move = 0.8;
    unsigned jobs = 6;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) fitted = Seeds(argv[++i]);
        else if (!std::strcmp(argv[i], "--check") && i + 1 < argc) check = Seeds(argv[++i]);
        else if (!std::strcmp(argv[i], "--sources") && i + 1 < argc) sources = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) rows = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--c") && i + 1 < argc) c = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--move") && i + 1 < argc) move = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--jobs") && i + 1 < argc) jobs = unsigned(std::max(1, std::atoi(argv[++i])));
        else {
            std::fprintf(stderr, "usage: fit_octave_check --keep DIR [--seeds LIST] [--check LIST] [--sources DIR] "
                                 "[--rows FILE] [--c C] [--move P] [--jobs J]\n");
            return 2;
        }
    }
    if (keep.isEmpty() || !(c > 0.0) || !(move > 0.0 && move < 1.0)) {
        std::fprintf(stderr, "fit_octave_check: --keep DIR is needed; C above 0, the move between 0 and 1\n");
        return 2;
    }
    std::vector<Item> items;
    for (const auto& [list, isFitted] : {std::make_pair(fitted, true), std::make_pair(check, false)})
        for (unsigned seed : list) {
            const QString folder = QString("%1/seed%2").arg(keep).arg(seed);
            QDir().mkpath(folder);
            Corpus corpus(folder, seed);
            for (const ::Song& s : corpus.make(false, false))
                if (s.bpm > 0) items.push_back({s.wav, "corpus", isFitted, s.bpm});
        }
    if (!sources.isEmpty()) {
        QFile truth(sources + "/truth.tsv");
        if (!truth.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "no %s/truth.tsv: render the sources with bench_analysis --sources first\n",
                         sources.toUtf8().constData());
            return 1;
        }
        for (const QString& line : QString::fromUtf8(truth.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            if (f.size() >= 4) items.push_back({sources + "/" + f[0], f[1].toStdString(), f[2] == "dev", f[3].toDouble()});
        }
    }
    if (!rows.isEmpty()) {
        QFile list(rows);
        if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read %s\n", rows.toUtf8().constData());
            return 1;
        }
        for (const QString& line : QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            if (f.size() >= 2) items.push_back({f[0], "rows", true, f[1].toDouble()});
        }
    }
    std::vector<Analysed> songs(items.size());
    std::atomic<size_t> next{0};
    std::vector<std::future<void>> running;
    for (unsigned j = 0; j < jobs; ++j)
        running.push_back(std::async(std::launch::async, [&] {
            for (size_t k; (k = next++) < items.size();) songs[k] = Analyse(items[k]);
        }));
    for (auto& r : running) r.get();

    const Weights half = Fit(songs, false, c), twice = Fit(songs, true, c);
    const double z = std::log(move / (1.0 - move));
    std::printf("octave check: C %g, moved above odds of %g (log-odds %.4f)\n", c, move / (1.0 - move), z);
    Report(songs, half, twice, z);
    PrintWeights("kToHalf", half);
    PrintWeights("kToDouble", twice);
    return 0;
}
