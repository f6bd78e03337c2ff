// Fits the weights of the BPM's tempo-level stage (kWeights in
// beatdetection/tempolevel.cpp) on rendered corpora.
//
// Every song of the corpora with a tempo goes through the window's
// detection; each candidate level it weighs is labelled right when it lies
// within 4 % of the song's tempo. The fit makes the right level score
// highest among each song's candidates (softmax over the candidates,
// L2-regularised, on standardised features). Printed: for each seed, the
// songs placed within 4 % by the weights fitted on the other seeds (left
// out), and by the weights in use; then the weights fitted on all seeds, in
// the order of kWeights.
//
// usage: fit_tempo_levels --keep DIR [--seeds N] [--lambda L]
//   --keep DIR   corpora in DIR/seed1 .. DIR/seedN, made there and reused
//   --seeds N    how many corpora (default 12)
//   --lambda L   regularisation (default 0.003)
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "analysiscopies.h"
#include "beatdetector.h"
#include "corpus.h"
#include "tempolevel.h"

namespace {

struct Case {
    unsigned seed = 0;
    bool tempoSet = false;  // one of the 24 tempo songs
    std::vector<TempoCandidate> candidates;
    std::vector<bool> right;
};

std::vector<Case> Detect(const QString& folder, unsigned seed)
{
    std::vector<Case> cases;
    Corpus corpus(folder, seed);
    QTemporaryDir temp;
    const std::string key = QFile::encodeName(temp.path() + "/k.wav").toStdString();
    const std::string bpm = QFile::encodeName(temp.path() + "/b.wav").toStdString();
    for (const Song& s : corpus.make(false)) {
        if (s.bpm <= 0) continue;
        if (MakeAnalysisCopies(QFile::encodeName(s.wav).toStdString(), key, bpm, {}, {}) != AnalysisCopyResult::Made)
            continue;
        BeatDetector detector;
        const BeatDetector::Result r = detector.analyseFile(bpm);
        if (!r.finished || r.estimate <= 0) continue;
        Case c;
        c.seed = seed;
        c.tempoSet = s.group == "tempi";
        c.candidates = TempoCandidates(
            r.estimate, {&detector.onsets(), &detector.lowOnsets(), &detector.highOnsets(), detector.onsetRate()});
        for (const TempoCandidate& t : c.candidates) c.right.push_back(std::fabs(t.bpm - s.bpm) <= 0.04 * s.bpm);
        if (std::find(c.right.begin(), c.right.end(), true) != c.right.end()) cases.push_back(c);
    }
    return cases;
}

using Weights = std::vector<double>;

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

    Weights w(d, 0.0);  // on standardised features
    for (int step = 0; step < 1500; ++step) {
        std::vector<double> gradient(d, 0.0);
        double songs = 0.0;
        for (const Case& c : cases) {
            if (c.seed == leftOut) continue;
            std::vector<double> p(c.candidates.size());
            double top = -1e300;
            for (size_t i = 0; i < p.size(); ++i) {
                p[i] = 0.0;
                for (size_t k = 0; k < d; ++k) p[i] += w[k] * c.candidates[i].features[k] / spread[k];
                top = std::max(top, p[i]);
            }
            double all = 0.0, right = 0.0;
            for (size_t i = 0; i < p.size(); ++i) {
                p[i] = std::exp(p[i] - top);
                all += p[i];
                if (c.right[i]) right += p[i];
            }
            for (size_t i = 0; i < p.size(); ++i) {
                const double g = p[i] / all - (c.right[i] ? p[i] / right : 0.0);
                for (size_t k = 0; k < d; ++k) gradient[k] += g * c.candidates[i].features[k] / spread[k];
            }
            songs += 1.0;
        }
        for (size_t k = 0; k < d; ++k) w[k] -= 0.5 * (gradient[k] / std::max(1.0, songs) + lambda * w[k]);
    }
    for (size_t k = 0; k < d; ++k) w[k] /= spread[k];
    return w;
}

struct Hits {
    int all = 0, allCount = 0, tempi = 0, tempiCount = 0;
};

// Songs of the seed whose best scored candidate is right (the weights in
// use where w is empty).
Hits Count(const std::vector<Case>& cases, unsigned seed, const Weights& w)
{
    Hits h;
    for (const Case& c : cases) {
        if (c.seed != seed) continue;
        size_t best = 0;
        for (size_t i = 1; i < c.candidates.size(); ++i) {
            const double a = w.empty() ? c.candidates[i].score : Score(w, c.candidates[i]);
            const double b = w.empty() ? c.candidates[best].score : Score(w, c.candidates[best]);
            if (a > b) best = i;
        }
        ++h.allCount;
        h.all += c.right[best];
        if (c.tempoSet) {
            ++h.tempiCount;
            h.tempi += c.right[best];
        }
    }
    return h;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString keep;
    unsigned seeds = 12;
    double lambda = 0.003;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) seeds = unsigned(std::max(2, std::atoi(argv[++i])));
        else if (!std::strcmp(argv[i], "--lambda") && i + 1 < argc) lambda = std::atof(argv[++i]);
    }
    if (keep.isEmpty()) {
        std::fprintf(stderr, "usage: fit_tempo_levels --keep DIR [--seeds N] [--lambda L]\n");
        return 1;
    }

    // The corpora side by side, a few at a time.
    std::vector<Case> cases;
    const unsigned parallel = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned first = 1; first <= seeds; first += parallel) {
        std::vector<std::future<std::vector<Case>>> running;
        for (unsigned seed = first; seed < first + parallel && seed <= seeds; ++seed) {
            const QString folder = QString("%1/seed%2").arg(keep).arg(seed);
            QDir().mkpath(folder);
            running.push_back(std::async(std::launch::async, Detect, folder, seed));
        }
        for (auto& r : running) {
            const std::vector<Case> some = r.get();
            cases.insert(cases.end(), some.begin(), some.end());
        }
    }

    std::printf("seed   left out: tempo songs  all      in use: tempo songs  all\n");
    Hits out, inUse;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        const Hits a = Count(cases, seed, Fit(cases, seed, lambda)), b = Count(cases, seed, {});
        std::printf("%4u   %13d/%-2d %4d/%-3d      %13d/%-2d %4d/%-3d\n", seed, a.tempi, a.tempiCount, a.all, a.allCount,
                    b.tempi, b.tempiCount, b.all, b.allCount);
        out.tempi += a.tempi, out.tempiCount += a.tempiCount, out.all += a.all, out.allCount += a.allCount;
        inUse.tempi += b.tempi, inUse.tempiCount += b.tempiCount, inUse.all += b.all, inUse.allCount += b.allCount;
    }
    std::printf("total  %13d/%-3d %4d/%-4d     %13d/%-3d %4d/%-4d\n", out.tempi, out.tempiCount, out.all, out.allCount,
                inUse.tempi, inUse.tempiCount, inUse.all, inUse.allCount);
    const Weights w = Fit(cases, 0, lambda);
    std::printf("\nfitted on all seeds (kWeights):\n");
    for (size_t k = 0; k < w.size(); ++k)
        std::printf("  %-18s %8.4f   (in use %8.4f)\n", TempoFeatureNames()[k].c_str(), w[k], TempoFeatureWeights()[k]);
    return 0;
}
