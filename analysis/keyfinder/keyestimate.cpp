// Correlating the profile with the 24 rotated key profiles.
#include "keyestimate.h"

#include <cmath>

namespace {

// How well each pitch class fits the key, tonic first (Temperley's profiles
// from a corpus of textbook excerpts; the minor one carries both the lowered
// sixth and the raised seventh).
const double kMajorProfile[12] = {5.0, 2.0, 3.5, 2.0, 4.5, 4.0, 2.0, 4.5, 2.0, 3.5, 1.5, 4.0};
const double kMinorProfile[12] = {5.0, 2.0, 3.5, 4.5, 2.0, 4.0, 2.0, 4.5, 3.5, 2.0, 1.5, 4.0};

double Correlation(const Chroma& chroma, const double* profile, int tonic)
{
    double meanC = 0.0, meanP = 0.0;
    for (int i = 0; i < 12; ++i) {
        meanC += chroma[size_t(i)] / 12.0;
        meanP += profile[i] / 12.0;
    }
    double num = 0.0, dc = 0.0, dp = 0.0;
    for (int i = 0; i < 12; ++i) {
        const double c = chroma[size_t((i + tonic) % 12)] - meanC;
        const double p = profile[i] - meanP;
        num += c * p;
        dc += c * c;
        dp += p * p;
    }
    return dc > 0.0 && dp > 0.0 ? num / std::sqrt(dc * dp) : 0.0;
}

}  // namespace

KeyEstimate EstimateKey(const Chroma& chroma)
{
    KeyEstimate best;
    double bestScore = -2.0;
    double total = 0.0;
    for (double v : chroma) total += v;
    if (!(total > 0.0)) return best;
    for (int tonic = 0; tonic < 12; ++tonic) {
        for (int minor = 0; minor < 2; ++minor) {
            const double score = Correlation(chroma, minor ? kMinorProfile : kMajorProfile, tonic);
            if (score > bestScore) {
                bestScore = score;
                best.found = true;
                best.tonic = tonic;
                best.minor = minor != 0;
            }
        }
    }
    return best;
}

std::string KeyName(const KeyEstimate& key)
{
    static const char* names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    return std::string(names[key.tonic]) + (key.minor ? "m" : "");
}
