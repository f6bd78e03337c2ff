// The building blocks of the time-stretch library against independent
// references: transforms, filters, tables, input cache, resampler, band processor.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "stretchband.h"
#include "stretchfft.h"
#include "stretchfilters.h"
#include "stretchinputcache.h"
#include "stretchresampler.h"
#include "stretchtables.h"
#include "stretchtestutil.h"

using namespace stretchtest;

namespace {

std::vector<std::complex<double>> NaiveDft(const std::vector<float>& interleaved, int sign)
{
    const size_t n = interleaved.size() / 2;
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> s = 0;
        for (size_t t = 0; t < n; ++t) {
            double a = sign * 2 * M_PI * double(k) * double(t) / double(n);
            s += std::complex<double>(interleaved[2 * t], interleaved[2 * t + 1]) * std::polar(1.0, a);
        }
        out[k] = s;
    }
    return out;
}

}  // namespace

TEST(StretchParts, CosineTableSizes)
{
    StretchFftContext ctx;
    std::vector<float> table(4096);
    EXPECT_EQ(StretchMakeCosineTable(&ctx, 8, table.data()), 1);
    EXPECT_EQ(StretchMakeCosineTable(&ctx, 3000, table.data()), 1);
    EXPECT_EQ(StretchMakeCosineTable(&ctx, 4096, table.data()), 0);
    EXPECT_EQ(ctx.log2Size, 12);
    EXPECT_FLOAT_EQ(table[0], 1.0f);
    EXPECT_NEAR(table[1024], 0.0f, 1e-7);
    EXPECT_NEAR(table[512], std::sqrt(0.5), 1e-7);
    EXPECT_FALSE(StretchFftResize(&ctx, 3000));
    EXPECT_TRUE(StretchFftResize(&ctx, 1 << 20));
    StretchFftFree(&ctx);
}

// Forward and inverse transforms agree with a direct DFT, and undo each other.
TEST(StretchParts, TransformsMatchDirectDft)
{
    for (int lg : {4, 5, 6, 11, 12}) {
        const int n = 1 << lg;
        StretchFftContext ctx;
        ASSERT_TRUE(StretchFftResize(&ctx, n));
        std::vector<float> x = Noise(2 * n, 100 + lg);
        std::vector<float> y = x;
        StretchFftForward(y.data(), ctx.log2Size, 1, ctx.cosineTable);
        auto ref = NaiveDft(x, -1);
        double worst = 0;
        for (int k = 0; k < n; ++k)
            worst = std::max(worst, std::abs(std::complex<double>(y[2 * k], y[2 * k + 1]) - ref[k]));
        EXPECT_LT(worst, 1e-4 * n) << n;
        StretchFftInverse(y.data(), ctx.log2Size, 1, ctx.cosineTable);
        for (int i = 0; i < 2 * n; ++i) ASSERT_NEAR(y[i], x[i], 1e-5) << n;
        StretchFftFree(&ctx);
    }
}

// The paired band filter equals filtering each signal on its own with the
// half-spectrum convention (mask, mirrored; Nyquist bin dropped).
TEST(StretchParts, PairedFilterMatchesSeparateFiltering)
{
  for (int n : {1024, 2048}) {
    StretchFftContext ctx;
    ASSERT_TRUE(StretchFftResize(&ctx, n));
    std::vector<float> mask(n / 2);
    for (int k = 0; k < n / 2; ++k) mask[k] = (k > 40 && k < 200) ? 1.0f : (k == 40 ? 0.5f : 0.0f);
    std::vector<float> a = Noise(n, 1), b = Noise(n, 2), permuted(n);
    std::vector<float> re = a, im = b;
    StretchFftPermuteMask(&ctx, mask.data(), permuted.data());
    StretchFftFilterPair(&ctx, permuted.data(), re.data(), im.data());
    for (int which = 0; which < 2; ++which) {
        const std::vector<float>& x = which ? b : a;
        std::vector<float> c(2 * n);
        for (int i = 0; i < n; ++i) c[2 * i] = x[i];
        auto X = NaiveDft(c, -1);
        for (int i = 0; i < n; i += 37) {
            std::complex<double> s = 0;
            for (int k = 0; k < n; ++k) {
                const int bin = k <= n / 2 ? k : n - k;
                const double g = bin == n / 2 ? 0.0 : mask[bin];
                s += g * X[k] * std::polar(1.0, 2 * M_PI * double(k) * i / n);
            }
            EXPECT_NEAR((which ? im : re)[i], s.real() / n, 1e-4) << n;
        }
    }
    StretchFftFree(&ctx);
  }
}

// Skipping the blocks that only meet masked-out bins gives the same values as
// the full transforms, bit for bit (an exact zero may change its sign): narrow,
// wide, edge and empty masks, on a zero-padded short block and on a full one.
TEST(StretchParts, PrunedFilterEqualsFullFilter)
{
    const int n = 4096;
    StretchFftContext ctx;
    ASSERT_TRUE(StretchFftResize(&ctx, n));
    struct Band {
        int lo, hi;
    };
    const Band bands[] = {{0, 32}, {30, 56}, {53, 66}, {858, 2048}, {2000, 2048}, {0, 0}, {0, 2048}};
    for (int filled : {512, 4096}) {
        for (const Band& band : bands) {
            std::vector<float> mask(n / 2, 0.0f), permuted(n);
            for (int k = band.lo; k < band.hi; ++k) mask[k] = k == band.lo ? 0.25f : 1.0f;
            StretchFftPermuteMask(&ctx, mask.data(), permuted.data());
            std::vector<int> live(n + 1);
            StretchFftMaskLive(&ctx, permuted.data(), live.data());
            std::vector<float> re(n, 0.0f), im(n, 0.0f);
            const std::vector<float> a = Noise(filled, 5), b = Noise(filled, 6);
            std::copy(a.begin(), a.end(), re.begin());
            std::copy(b.begin(), b.end(), im.begin());
            std::vector<float> fullRe = re, fullIm = im;
            StretchFftFilterPair(&ctx, permuted.data(), fullRe.data(), fullIm.data());
            StretchFftFilterPair(&ctx, permuted.data(), re.data(), im.data(), live.data());
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(re[i], fullRe[i]) << band.lo << "-" << band.hi << " filled " << filled << " at " << i;
                ASSERT_EQ(im[i], fullIm[i]) << band.lo << "-" << band.hi << " filled " << filled << " at " << i;
            }
        }
    }
    StretchFftFree(&ctx);
}

// The split-form transforms of the formant warp: the forward one gives the
// spectrum of the windowed, zero-padded pair (bins where StretchFftReverse puts
// them); the inverse, given only a band's bins, gives the same samples as the
// interleaved inverse, bit for bit (an exact zero may change its sign), also
// where it skips the blocks outside the band and the half it is not asked for.
TEST(StretchParts, SplitTransformsMatchInterleaved)
{
    struct Band {
        int lo, hi;
    };
    const Band bands[] = {{0, 33}, {67, 80}, {120, 172}, {858, 1024}, {0, 0}};
    for (int n : {1024, 4096}) {
        StretchFftContext ctx;
        ASSERT_TRUE(StretchFftResize(&ctx, n));
        const int* rev = StretchFftReverse(&ctx);
        for (int used : {n / 2, n}) {
            const std::vector<float> a = Noise(used, 7), b = Noise(used, 8), w = Noise(used, 9);
            std::vector<float> re(n), im(n), z(2 * n, 0.0f);
            StretchFftForwardPair(&ctx, a.data(), b.data(), w.data(), used, re.data(), im.data());
            for (int i = 0; i < used; ++i) {
                z[2 * i] = a[i] * w[i];
                z[2 * i + 1] = b[i] * w[i];
            }
            StretchFftForward(z.data(), ctx.log2Size, 1, ctx.cosineTable);
            for (int k = 0; k < n; ++k) {
                ASSERT_NEAR(re[rev[k]], z[2 * k], 1e-5 * n) << n << " used " << used << " bin " << k;
                ASSERT_NEAR(im[rev[k]], z[2 * k + 1], 1e-5 * n) << n << " used " << used << " bin " << k;
            }
            for (const Band& band : bands) {
                if (band.hi > n / 2) continue;
                std::vector<float> mask(n / 2, 0.0f), permuted(n);
                for (int k = band.lo; k < band.hi; ++k) mask[k] = 1.0f;
                StretchFftPermuteMask(&ctx, mask.data(), permuted.data());
                std::vector<int> live(n + 1);
                StretchFftMaskLive(&ctx, permuted.data(), live.data());
                std::vector<float> bins(2 * n, 0.0f), sr(n, 0.0f), si(n, 0.0f);
                const std::vector<float> spectrum = Noise(2 * n, 10);
                for (int k = 0; k < n; ++k) {
                    if (permuted[rev[k]] == 0.0f) continue;
                    bins[2 * k] = sr[rev[k]] = spectrum[2 * k];
                    bins[2 * k + 1] = si[rev[k]] = spectrum[2 * k + 1];
                }
                std::vector<float> y0(used), y1(used);
                StretchFftInversePair(&ctx, sr.data(), si.data(), live.data(), used, y0.data(), y1.data());
                StretchFftInverse(bins.data(), ctx.log2Size, 1, ctx.cosineTable);
                for (int i = 0; i < used; ++i) {
                    ASSERT_EQ(y0[i], bins[2 * i]) << n << " band " << band.lo << " used " << used << " at " << i;
                    ASSERT_EQ(y1[i], bins[2 * i + 1]) << n << " band " << band.lo << " used " << used << " at " << i;
                }
            }
        }
        StretchFftFree(&ctx);
    }
}

// The filter with complex weights (a band filter reading a fraction of a sample
// later): each signal comes out as its own filtered and shifted spectrum says,
// and the spectrum it hands back is the joint one before the weights.
TEST(StretchParts, FilterWithComplexWeightsShiftsAndHandsBackItsSpectrum)
{
    for (int n : {1024, 4096}) {
        for (double shift : {0.0, 0.37, 0.91}) {
            StretchFftContext ctx;
            ASSERT_TRUE(StretchFftResize(&ctx, n));
            const int* rev = StretchFftReverse(&ctx);
            std::vector<float> wr(n, 0.0f), wi(n, 0.0f);
            auto mask = [&](int k) { return (k > 40 && k < 200) ? 1.0 : (k == 40 ? 0.5 : 0.0); };
            for (int k = 0; k < n / 2; ++k) {
                const double g = mask(k), t = 2 * M_PI * k * shift / n;
                wr[rev[k]] = static_cast<float>(g * std::cos(t));
                wi[rev[k]] = static_cast<float>(g * std::sin(t));
                if (k > 0) {
                    wr[rev[n - k]] = static_cast<float>(g * std::cos(t));
                    wi[rev[n - k]] = static_cast<float>(-g * std::sin(t));
                }
            }
            std::vector<float> a = Noise(n, 1), b = Noise(n, 2), re = a, im = b, sr(n), si(n);
            StretchFilterExtras extras;
            extras.weightsIm = wi.data();
            extras.spectrumRe = sr.data();
            extras.spectrumIm = si.data();
            StretchFftFilterPair(&ctx, wr.data(), re.data(), im.data(), nullptr, 0, &extras);
            std::vector<float> z(2 * n);
            for (int i = 0; i < n; ++i) z[2 * i] = a[i], z[2 * i + 1] = b[i];
            const auto Z = NaiveDft(z, -1);
            for (int k = 0; k < n; k += 7) {
                ASSERT_NEAR(sr[rev[k]], Z[k].real(), 2e-3 * std::sqrt(n)) << n << " bin " << k;
                ASSERT_NEAR(si[rev[k]], Z[k].imag(), 2e-3 * std::sqrt(n)) << n << " bin " << k;
            }
            for (int which = 0; which < 2; ++which) {
                const std::vector<float>& x = which ? b : a;
                std::vector<float> c(2 * n);
                for (int i = 0; i < n; ++i) c[2 * i] = x[i];
                const auto X = NaiveDft(c, -1);
                for (int i = 0; i < n; i += 37) {
                    std::complex<double> sum = 0;
                    for (int k = 0; k < n; ++k) {
                        const int bin = k <= n / 2 ? k : n - k;
                        const double g = bin == n / 2 ? 0.0 : mask(bin);
                        // Read `shift` later: the band's content at i + shift
                        // (bins above n/2 are the negative frequencies).
                        const double freq = k <= n / 2 ? k : k - n;
                        sum += g * X[k] * std::polar(1.0, 2 * M_PI * freq * (i + shift) / n);
                    }
                    EXPECT_NEAR((which ? im : re)[i], sum.real() / n, 1e-4) << n << " shift " << shift;
                }
            }
            StretchFftFree(&ctx);
        }
    }
}

TEST(StretchParts, FiltersAndEstimators)
{
    // Decimation by four takes every fourth sample exactly.
    std::vector<float> src = Noise(4096, 9), dst(1024);
    StretchDecimate(src.data(), dst.data(), 4096, 1024);
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(dst[i], src[4 * i]);

    // The zero-phase low-pass keeps a constant; a cutoff above Nyquist is lowered.
    std::vector<float> dc(2000, 0.5f);
    StretchLowpass(dc.data(), 2000, 1000, 0.7f, 44100, 1);
    for (int i = 300; i < 1700; ++i) ASSERT_NEAR(dc[i], 0.5f, 1e-4);
    std::vector<float> n1 = Noise(3000, 4), n2 = n1;
    StretchLowpass(n1.data(), 3000, 30000, 0.7f, 44100, 0);
    StretchLowpass(n2.data(), 3000, 22040, 0.7f, 44100, 0);
    EXPECT_EQ(n1, n2);

    // Autocorrelation period estimate: 100 samples found; 40 is below the search
    // start and comes out as its double.
    for (auto [period, expected] : {std::pair<double, double>{100, 100}, {40, 80}}) {
        std::vector<float> x(2048, 0.0f), r(2048 / 8 + 1);
        for (int i = 0; i < 1024; ++i) x[i] = static_cast<float>(std::sin(2 * M_PI * i / period));
        EXPECT_NEAR(StretchPitchEstimate(2048, x.data(), r.data()), expected, 1.5) << period;
    }
    std::vector<float> silent(2048, 0.0f), r(257);
    EXPECT_EQ(StretchPitchEstimate(2048, silent.data(), r.data()), 0.0f);
}

TEST(StretchParts, FormantShiftByOneKeepsMagnitudes)
{
    const int n = 2048;
    std::vector<float> spec(2 * n), copy;
    std::vector<float> noise = Noise(2 * n, 5);
    for (int k = 0; k < n / 2; ++k) {
        spec[2 * k] = noise[2 * k];
        spec[2 * k + 1] = noise[2 * k + 1];
    }
    copy = spec;
    std::vector<float> scratch(3 * n);
    StretchFormantShift(spec.data(), n, 1.0f, 1.0f, {scratch.data(), scratch.data() + n, scratch.data() + 2 * n});
    for (int k = 0; k < n / 2; ++k) {
        float m0 = std::hypot(copy[2 * k], copy[2 * k + 1]), m1 = std::hypot(spec[2 * k], spec[2 * k + 1]);
        ASSERT_NEAR(m1, m0, 1e-3 + 0.01 * m0) << k;
    }
}

TEST(StretchParts, TablesAreFixed)
{
    int8_t a[kStretchNoiseSize], b[kStretchNoiseSize];
    StretchMakeNoiseTable(a);
    StretchMakeNoiseTable(b);
    double mean = 0;
    for (int i = 0; i < kStretchNoiseSize; ++i) {
        ASSERT_EQ(a[i], b[i]);
        ASSERT_GE(a[i], 0);
        ASSERT_LE(a[i], 16);
        mean += a[i];
    }
    EXPECT_NEAR(mean / kStretchNoiseSize, 7.5, 0.6);
    const float* w = StretchWelchTable();
    EXPECT_FLOAT_EQ(w[2048], 1.0f);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    float semis[kStretchSemitoneCount];
    StretchMakeSemitoneTable(semis);
    EXPECT_FLOAT_EQ(semis[0], 13.75f);
    EXPECT_NEAR(semis[60], 440.0f, 1e-3);
    // The fast arctangent stays within 0.005 rad of the true one in all quadrants.
    for (double a = -3.1; a < 3.1; a += 0.05)
        ASSERT_NEAR(StretchFastAtan2(std::sin(a), std::cos(a)), a, 0.006) << a;
}

// The cache reads ahead, serves overlapping reads without the callback, gives
// zeros before the start and after the end, and keeps absolute positions
// right across compactions and far jumps.
TEST(StretchParts, InputCache)
{
    Source src;
    std::vector<float> ramp(200000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
    src.data = Planar{ramp};
    StretchInputCache cache;
    ASSERT_EQ(cache.Init(1, 44100), 0);
    cache.SetCallback(&Source::Callback);
    EXPECT_EQ(cache.Length(), 65536);
    std::vector<float> buf(70000);
    float* p[1] = {buf.data()};

    EXPECT_EQ(cache.Read(p, 4096, 0, &src), 4096);
    EXPECT_EQ(src.calls, 1);
    EXPECT_EQ(src.position, 8192u);  // 4096 missing plus 4096 read-ahead
    EXPECT_EQ(cache.Read(p, 4096, 2048, &src), 4096);
    EXPECT_EQ(src.calls, 1);
    EXPECT_EQ(buf[0], 2048.0f);
    EXPECT_EQ(cache.FramesAhead(), 2048);

    // Before the start of the input: zeros, then the input.
    EXPECT_GT(cache.Read(p, 100, -40, &src), 0);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(buf[i], 0.0f);
    for (int i = 40; i < 100; ++i) ASSERT_EQ(buf[i], float(i - 40));

    // A far jump reads through the stream; positions stay absolute.
    EXPECT_GT(cache.Read(p, 1000, 150000, &src), 0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(buf[i], float(150000 + i));
    // Behind the kept window: zeros rather than wrong frames.
    cache.Read(p, 10, 0, &src);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(buf[i], 0.0f);

    // Across the end: a partial count, zeros after; wholly past the end: 0.
    EXPECT_EQ(cache.Read(p, 1000, 199900, &src), 100);
    EXPECT_EQ(buf[99], 199999.0f);
    EXPECT_EQ(buf[100], 0.0f);
    EXPECT_EQ(cache.Read(p, 1000, 200000, &src), 0);
    EXPECT_TRUE(cache.Ended());
    EXPECT_EQ(cache.EndFrame(), 200000);
    const int callsAtEnd = src.calls;
    cache.Read(p, 1000, 201000, &src);
    EXPECT_EQ(src.calls, callsAtEnd);

    cache.Rewind();
    src.position = 0;
    src.endReported = false;
    EXPECT_EQ(cache.Read(p, 10, 5, &src), 10);
    EXPECT_EQ(buf[0], 5.0f);
    EXPECT_EQ(cache.Read(nullptr, 10, 0, &src), -1);
    EXPECT_EQ(cache.Read(p, 0, 0, &src), 0);
}

TEST(StretchParts, Resampler)
{
    StretchResampler coarse(300);
    coarse.SetRatio(1, 1);
    EXPECT_EQ(coarse.DesignLength(), 411);
    EXPECT_EQ(coarse.Taps(), 4);
    // The fine one keeps the highs: a 16 kHz tone moved by +-3 semitones keeps
    // its level within 0.1 dB (a transposition and its way back lose nothing).
    for (double ratio : {std::pow(2.0, 3 / 12.0), std::pow(2.0, -3 / 12.0)}) {
        const std::vector<float> high = Sine(16000 / std::max(ratio, 1.0), 0.5, 44100);
        std::vector<float> moved(3 * high.size());
        StretchResampler r(303);
        r.SetRatio(ratio, 1.0);
        int n = 0;
        r.Process(high.data(), moved.data(), static_cast<int>(high.size()), &n, 0);
        const double db = 20 * std::log10(Rms(moved.data() + 1000, n - 2000) / (0.5 / std::sqrt(2.0)));
        EXPECT_NEAR(db, 0.0, 0.1) << "ratio " << ratio << " taps " << r.Taps();
    }

    std::vector<float> in = Sine(1000, 0.5, 44100), out(3 * in.size());
    int produced = 0;
    for (double ratio : {2.0, 0.5, 1.3}) {
        StretchResampler r(303);
        r.SetRatio(ratio, 1.0);
        r.Process(in.data(), out.data(), static_cast<int>(in.size()), &produced, 0);
        EXPECT_NEAR(produced, in.size() / ratio, 2) << ratio;
        // The tone keeps its level and moves by the ratio.
        const double rms = Rms(out.data() + 1000, produced - 2000);
        EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.02) << ratio;
        EXPECT_NEAR(Cents(MeasurePitch(out.data() + 1000, 8192, 44100, 1000 * ratio), 1000 * ratio), 0, 1) << ratio;
    }
    // With a cap, at most cap - 1 outputs are counted.
    StretchResampler capped(303);
    capped.SetRatio(1, 4);
    capped.Process(in.data(), out.data(), 100, &produced, 50);
    EXPECT_EQ(produced, 49);
}

// A band processor in phase-vocoder mode: silence stays silent, a tone's peak
// and frequency are found, and the resynthesis keeps the tone.
TEST(StretchParts, BandProcessor)
{
    const float rate = 44100;
    const int N = 4096;
    StretchBand band(rate, N);
    ASSERT_EQ(band.Init(), 0);
    EXPECT_EQ(band.Init(), -1);
    std::vector<float> silence(N, 0.0f), out(N);
    EXPECT_EQ(band.Analyze(silence.data(), 0), 1.0f);
    band.Synthesize(1.0, 1.0, out.data(), 683, &band);
    for (int i = 0; i < 683; ++i) ASSERT_EQ(out[i], 0.0f);

    band.Reset(true, true);
    const double hz = 100 * rate / N;  // centred on bin 100
    std::vector<float> x = Sine(hz, 1.0, rate);
    band.Analyze(x.data(), 0);
    const float period = band.Analyze(x.data() + 683, 683);
    EXPECT_NEAR(period, rate / hz, 0.05);
    bool found = false;
    for (int i = 0; i < band.PeakCount(); ++i) {
        if (band.Peaks()[i] == 100) {
            found = true;
            EXPECT_NEAR(band.Frequencies()[100], hz, 0.1);
            EXPECT_LE(band.RegionStarts()[i], 99);
            EXPECT_GE(band.RegionStarts()[i + 1], 101);
        }
    }
    EXPECT_TRUE(found);
    // Pitch 2: bins from N/4 up are silent in the resynthesis.
    std::vector<float> high = Sine(12000, 1.0, rate);
    StretchBand b2(rate, N);
    ASSERT_EQ(b2.Init(), 0);
    double energy = 0;
    for (int k = 0; k < 8; ++k) {
        b2.Analyze(high.data() + 683 * k, k ? 683 : 0);
        b2.Synthesize(1.0, 2.0, out.data(), 683, &b2);
        if (k > 5) energy += Rms(out.data(), 683);
    }
    EXPECT_LT(energy, 1e-3);
}
