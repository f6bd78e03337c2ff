// Non-negative least squares: the degenerate cases and random non-negative
// mixtures, which it must recover.
#include <gtest/gtest.h>

#include "nnls.h"

#include <cmath>
#include <random>
#include <vector>

using namespace chordrec;

namespace {

// Holds the outputs of one solve; rnorm starts at −1 and mode at 0, so outputs the solver never
// writes stay visible.
struct Fit {
    std::vector<float> x, w;
    float rnorm = -1;
    int mode = 0;
};

// a is column-major, m rows by n columns, with column c starting at c·m; every buffer has at least
// one element and the leading dimension is max(m, 1), so bad sizes still pass valid pointers, and
// x starts at −1 so a solve that writes nothing is visible.
Fit Solve(std::vector<float> a, int m, int n, std::vector<float> b)
{
    Fit f;
    f.x.assign(std::max(n, 1), -1.0f);
    f.w.assign(std::max(n, 1), 0.0f);
    std::vector<float> zz(std::max(m, 1));
    std::vector<int> index(std::max(n, 1));
    SolveNnls(a.data(), std::max(m, 1), m, n, b.data(), f.x.data(), &f.rnorm, f.w.data(), zz.data(), index.data(),
              &f.mode);
    return f;
}

}  // namespace

TEST(Nnls, BadDimensionsTouchNothing)
{
    // The cases are no rows, no columns, and a negative row count.
    for (auto mn : {std::pair<int, int>{0, 3}, {3, 0}, {-1, 2}}) {
        const Fit f = Solve(std::vector<float>(9, 1.0f), mn.first, mn.second, std::vector<float>(3, 1.0f));
        EXPECT_EQ(f.mode, NnlsBadDimensions);
        EXPECT_EQ(f.x[0], -1.0f);
    }
}

TEST(Nnls, ProportionalAndOpposedColumns)
{
    const std::vector<float> column = {1, 2, 3, 4};
    struct Row { float factor; float x; float rnorm; };
    const float norm = std::sqrt(1 + 4 + 9 + 16.0f);
    // b is a multiple of the single column: factors 2.5 and 0.5 give x equal to the factor and no
    // residual, while −1.5 gives x = 0 and a residual of 1.5·√30 ≈ 8.22, the whole length of b.
    for (const Row r : {Row{2.5f, 2.5f, 0}, Row{0.5f, 0.5f, 0}, Row{-1.5f, 0, 1.5f * norm}}) {
        std::vector<float> b;
        for (float v : column)
            b.push_back(v * r.factor);
        const Fit f = Solve(column, 4, 1, b);
        EXPECT_EQ(f.mode, NnlsSolved);
        EXPECT_NEAR(f.x[0], r.x, 1e-5) << r.factor;
        EXPECT_NEAR(f.rnorm, r.rnorm, 1e-4) << r.factor;
    }
}

TEST(Nnls, RecoversRandomNonNegativeMixtures)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial) {
        // n runs from 5 to 24 over the 20 trials.
        const int m = 256, n = 5 + trial % 30;
        std::vector<float> a(size_t(m) * n);
        for (float& v : a)
            v = unit(rng) < 0.3f ? unit(rng) : 0.0f;  // sparse, like note profiles
        // The extra 1 sits at row 7c mod 256, which differs for each column because 7 and 256
        // share no factor.
        for (int c = 0; c < n; ++c)
            a[size_t(c) * m + (c * 7) % m] += 1.0f;  // keeps the columns independent
        std::vector<float> truth(n);
        // About 40% of the true weights are zero; the rest fall in [0, 3).
        for (float& v : truth)
            v = unit(rng) < 0.4f ? 0.0f : 3 * unit(rng);
        std::vector<float> b(m, 0.0f);
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < m; ++r)
                b[r] += a[size_t(c) * m + r] * truth[c];
        const Fit f = Solve(a, m, n, b);
        ASSERT_EQ(f.mode, NnlsSolved) << trial;
        for (int c = 0; c < n; ++c) {
            EXPECT_GE(f.x[c], 0.0f);
            EXPECT_NEAR(f.x[c], truth[c], 1e-3f) << "trial " << trial << " column " << c;
        }
        // b is an exact mixture of the columns, so the residual must be near zero.
        EXPECT_LT(f.rnorm, 1e-3f) << trial;
    }
}

TEST(Nnls, GivensRotation)
{
    struct Row { float a, b, c, s, sigma; };
    // sigma is the length of (a, b), with c = a/sigma and s = b/sigma; (−4, 3) gives −0.8, 0.6, 5,
    // and (0, 0) gives c 0, s 1, sigma 0.
    const Row rows[] = {{0, 0, 0, 1, 0}, {3, 4, 0.6f, 0.8f, 5}, {-4, 3, -0.8f, 0.6f, 5}, {0, 2, 0, 1, 2}};
    for (const Row& r : rows) {
        float c, s, sigma;
        NnlsGivens(r.a, r.b, &c, &s, &sigma);
        EXPECT_NEAR(c, r.c, 1e-6) << r.a << "," << r.b;
        EXPECT_NEAR(s, r.s, 1e-6) << r.a << "," << r.b;
        EXPECT_NEAR(sigma, r.sigma, 1e-5) << r.a << "," << r.b;
    }
}
