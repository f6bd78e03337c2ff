// The plain chromagram and the profile correlation.
#include "keyfloor.h"

#include <array>
#include <cmath>
#include <vector>

#include "fft.h"
#include "reducedreader.h"

// Finds the key by correlating the whole song's chromagram with the major and minor profiles at
// each of the 12 tonics; empty when the file cannot be opened.
QString PlainKrumhanslKey(const std::string& path)
{
    static const double major[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
    static const double minor[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
    static const char* names[] = {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
    CReducedReader reader;
    if (!reader.open(path)) return QString();
    std::vector<float> x;
    while (reader.next(x)) {
    }
    const int n = 4096, rate = reader.rate();
    std::array<double, 12> chroma{};
    std::vector<double> re(n), im(n);
    const int dims[1] = {n};
    // Hann-windowed frames of 4096 samples, each starting half a frame after the last; a song
    // shorter than one frame leaves chroma all zero, so every r is -2 and the key stays empty.
    for (size_t start = 0; start + n <= x.size(); start += n / 2) {
        for (int i = 0; i < n; ++i) {
            re[size_t(i)] = x[start + size_t(i)] * (0.5 - 0.5 * std::cos(2 * M_PI * i / n));
            im[size_t(i)] = 0;
        }
        fftn(1, dims, re.data(), im.data(), -1, 0);
        for (int k = 1; k < n / 2; ++k) {
            const double f = double(k) * rate / n;
            if (f < 60 || f > 5000) continue;
            // Bin frequency to MIDI note, then pitch class; e.g. bin 10 at 44100 Hz is 107.7 Hz,
            // note 44.6 rounds to 45, and 45 % 12 = 9 gives A.
            const int pc = (int(std::lround(69 + 12 * std::log2(f / 440.0))) % 12 + 12) % 12;
            chroma[size_t(pc)] += std::hypot(re[size_t(k)], im[size_t(k)]);
        }
    }
    double best = -2;
    QString key;
    for (int tonic = 0; tonic < 12; ++tonic) {
        for (int m = 0; m < 2; ++m) {
            const double* p = m ? minor : major;
            double mc = 0, mp = 0;
            for (int i = 0; i < 12; ++i) {
                // Rotating chroma by the tonic lines that pitch class up with profile entry 0.
                mc += chroma[size_t((i + tonic) % 12)] / 12;
                mp += p[i] / 12;
            }
            double num = 0, dc = 0, dp = 0;
            for (int i = 0; i < 12; ++i) {
                const double c = chroma[size_t((i + tonic) % 12)] - mc, q = p[i] - mp;
                num += c * q;
                dc += c * c;
                dp += q * q;
            }
            const double r = dc > 0 ? num / std::sqrt(dc * dp) : -2;
            // Strictly greater, so a tie keeps the earlier tonic, and major before minor.
            if (r > best) {
                best = r;
                key = QString(names[tonic]) + (m ? "m" : "");
            }
        }
    }
    return key;
}
