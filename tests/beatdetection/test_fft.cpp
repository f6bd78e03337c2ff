// The transform against a plain DFT for lengths with every kind of factor,
// scaling, the inverse, two dimensions and the refused dimension.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "fft.h"

namespace {

void NaiveDft(const std::vector<double>& re, const std::vector<double>& im, int sign, std::vector<double>& outRe,
              std::vector<double>& outIm)
{
    const size_t n = re.size();
    outRe.assign(n, 0.0);
    outIm.assign(n, 0.0);
    for (size_t k = 0; k < n; ++k)
        for (size_t t = 0; t < n; ++t) {
            const double a = sign * 2.0 * M_PI * double(k * t % n) / double(n);
            outRe[k] += re[t] * std::cos(a) - im[t] * std::sin(a);
            outIm[k] += re[t] * std::sin(a) + im[t] * std::cos(a);
        }
}

class FftLengths : public ::testing::TestWithParam<int> {};

TEST_P(FftLengths, MatchesThePlainTransformBothWays)
{
    const int n = GetParam();
    std::mt19937 random{static_cast<unsigned>(n)};
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        re[size_t(i)] = value(random);
        im[size_t(i)] = value(random);
    }
    for (int sign : {1, -1}) {
        std::vector<double> r = re, i = im, wantRe, wantIm;
        NaiveDft(re, im, sign, wantRe, wantIm);
        const int dims[1] = {n};
        ASSERT_EQ(fftn(1, dims, r.data(), i.data(), sign, 0), 0);
        for (int k = 0; k < n; ++k) {
            EXPECT_NEAR(r[size_t(k)], wantRe[size_t(k)], 1e-9) << "n " << n << " bin " << k;
            EXPECT_NEAR(i[size_t(k)], wantIm[size_t(k)], 1e-9) << "n " << n << " bin " << k;
        }
        // Back with the other sign and scaled by the length: the input again.
        ASSERT_EQ(fftn(1, dims, r.data(), i.data(), -sign, -1), 0);
        for (int k = 0; k < n; ++k) EXPECT_NEAR(r[size_t(k)], re[size_t(k)], 1e-12);
    }
}

// 64 and 960 are the lengths of the BPM analysis; the others cover single
// factors, odd squares, large primes and the key finder's 8192.
INSTANTIATE_TEST_SUITE_P(Lengths, FftLengths,
                         ::testing::Values(1, 2, 3, 4, 5, 7, 9, 16, 25, 45, 64, 97, 121, 360, 960, 1024, 2310));

TEST(Fft, TwoDimensionsAndScalingAndRefusedDimension)
{
    // A single 1 at (row 1, column 1) of a 4 x 6 array: every point has magnitude 1/24 after scaling.
    std::vector<double> re(24, 0.0), im(24, 0.0);
    re[1 + 4 * 1] = 1.0;
    const int dims[] = {4, 6, 0};
    ASSERT_EQ(fftn(0, dims, re.data(), im.data(), 1, -1), 0);
    for (int i = 0; i < 24; ++i) EXPECT_NEAR(std::hypot(re[size_t(i)], im[size_t(i)]), 1.0 / 24, 1e-12);

    std::vector<double> one{2.0, 4.0};
    std::vector<double> zero{0.0, 0.0};
    const int two[1] = {2};
    ASSERT_EQ(fftn(1, two, one.data(), zero.data(), 1, 2.0), 0);  // divided by 2
    EXPECT_DOUBLE_EQ(one[0], 3.0);
    EXPECT_DOUBLE_EQ(one[1], -1.0);

    const int bad[1] = {0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(fftn(1, bad, one.data(), zero.data(), 1, 0), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: fftn() - dimension error\n");
}

}  // namespace
