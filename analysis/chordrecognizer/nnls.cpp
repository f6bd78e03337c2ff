// Lawson-Hanson non-negative least squares, Householder and Givens steps.
// The routines keep the 1-based indexing of the classic formulation through
// small accessors; all arithmetic is in float.
#include "nnls.h"

#include <cmath>

namespace chordrec {

namespace {

float Sqrt(float v) { return float(std::sqrt(double(v))); }

// Returns the magnitude of magnitude with the sign of sign; a zero sign counts as positive, so
// WithSign(-3, 0) is 3.
float WithSign(float magnitude, float sign) { return sign >= 0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

// The dot product of two contiguous float vectors, summed in eight
// interleaved partial sums so the loop runs in vector registers.
float Dot(const float* a, const float* b, int count)
{
    // Elements are summed in eight interleaved partial sums that are folded at the end, so the
    // result can differ from a plain left-to-right sum in the last bits. With count 10, elements 0
    // to 7 go into the partials and the tail loop adds elements 8 and 9.
    float partial[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int k = 0; k < 8; ++k)
            partial[k] += a[i + k] * b[i + k];
    float sum = ((partial[0] + partial[4]) + (partial[1] + partial[5])) +
                ((partial[2] + partial[6]) + (partial[3] + partial[7]));
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

void ApplyGivens(float cosine, float sine, float* x, float* y)
{
    // The old x is kept in xr because the new y still needs it; the pair is multiplied by the
    // rotation [c s; -s c].
    const float xr = cosine * *x + sine * *y;
    *y = -sine * *x + cosine * *y;
    *x = xr;
}

}  // namespace

void NnlsGivens(float a, float b, float* cosine, float* sine, float* sigma)
{
    // Dividing by the larger magnitude keeps a*a + b*b from overflowing. Example a = 3, b = 4: xr
    // = 0.75, yr = 1.25, sine = 0.8, cosine = 0.6, sigma = 5. When both are zero, sigma is 0 with
    // cosine 0 and sine 1.
    if (std::fabs(a) > std::fabs(b)) {
        const float xr = b / a;
        const float yr = Sqrt(1.0f + xr * xr);
        *cosine = WithSign(1.0f / yr, a);
        *sine = *cosine * xr;
        *sigma = std::fabs(a) * yr;
    } else if (b != 0.0f) {
        const float xr = a / b;
        const float yr = Sqrt(1.0f + xr * xr);
        *sine = WithSign(1.0f / yr, b);
        *cosine = *sine * xr;
        *sigma = std::fabs(b) * yr;
    } else {
        *sigma = 0.0f;
        *cosine = 0.0f;
        *sine = 1.0f;
    }
}

void NnlsHouseholder(int mode, int lpivot, int l1, int m, float* u, int iue, float* up, float* c,
                     int ice, int icv, int ncv)
{
    // U(j) is element j of u, counted from 1 with stride iue.
    auto U = [&](int j) -> float& { return u[(j - 1) * iue]; };
    // Nothing is done unless 1 <= lpivot < l1 <= m.
    if (0 >= lpivot || lpivot >= l1 || l1 > m)
        return;
    float cl = std::fabs(U(lpivot));
    if (mode != 2) {
        for (int j = l1; j <= m; ++j)
            if (std::fabs(U(j)) > cl)
                cl = std::fabs(U(j));
        // An all-zero vector gives no transformation; u and up are left as they are.
        if (cl <= 0)
            return;
        // Squaring the values scaled by 1 / the largest magnitude keeps the sum from overflowing
        // or underflowing; cl then becomes the Euclidean norm.
        const float clinv = 1.0f / cl;
        float sm = (U(lpivot) * clinv) * (U(lpivot) * clinv);
        for (int j = l1; j <= m; ++j)
            sm += (U(j) * clinv) * (U(j) * clinv);
        cl = cl * Sqrt(sm);
        // The new pivot gets the sign opposite to the old one, so up = U(lpivot) - cl adds two
        // magnitudes instead of cancelling them.
        if (U(lpivot) > 0)
            cl = -cl;
        *up = U(lpivot) - cl;
        U(lpivot) = cl;
    } else if (cl <= 0) {
        return;
    }
    if (ncv <= 0)
        return;
    // After a mode-1 build, up and the new pivot have opposite signs, so b is negative; a value
    // that is not negative returns without changing c.
    float b = *up * U(lpivot);
    if (b >= 0)
        return;
    b = 1.0f / b;
    // c is addressed from 1 like the vectors above.
    auto C = [&](int i) -> float& { return c[i - 1]; };
    // i2 starts one vector stride early so that the first increment lands on the pivot element of
    // vector 1; incr is the offset from there to element l1.
    int i2 = 1 - icv + ice * (lpivot - 1);
    const int incr = ice * (l1 - lpivot);
    const bool contiguous = ice == 1 && iue == 1;
    for (int j = 1; j <= ncv; ++j) {
        i2 += icv;
        int i3 = i2 + incr;
        int i4 = i3;
        // Each vector gets c += (u'c / b) u, with up standing in for u at the pivot; sm collects
        // u'c, pivot term first.
        float sm = C(i2) * *up;
        if (contiguous) {
            // The common case: both vectors are columns of the matrix.
            float* cv = &C(i3);
            const float* uv = &U(l1);
            const int count = m - l1 + 1;
            sm += Dot(cv, uv, count);
            // A zero product means this vector is left unchanged.
            if (sm == 0)
                continue;
            sm *= b;
            C(i2) += sm * *up;
            for (int i = 0; i < count; ++i)
                cv[i] += sm * uv[i];
            continue;
        }
        for (int i = l1; i <= m; ++i) {
            sm += C(i3) * U(i);
            i3 += ice;
        }
        if (sm == 0)
            continue;
        sm *= b;
        C(i2) += sm * *up;
        for (int i = l1; i <= m; ++i) {
            C(i4) += sm * U(i);
            i4 += ice;
        }
    }
}

int SolveNnls(float* a, int mda, int m, int n, float* b, float* x, float* rnorm, float* w,
              float* zz, int* index, int* mode)
{
    constexpr float kFactor = 0.01f;
    *mode = NnlsSolved;
    if (m <= 0 || n <= 0) {
        *mode = NnlsBadDimensions;
        return 0;
    }
    // 1-based views of the arrays.
    auto A = [&](int row, int col) -> float& { return a[(row - 1) + size_t(col - 1) * mda]; };
    auto col = [&](int c) { return a + size_t(c - 1) * mda; };
    auto B = [&](int i) -> float& { return b[i - 1]; };
    auto X = [&](int i) -> float& { return x[i - 1]; };
    auto W = [&](int i) -> float& { return w[i - 1]; };
    auto ZZ = [&](int i) -> float& { return zz[i - 1]; };
    auto INDEX = [&](int i) -> int& { return index[i - 1]; };

    int iter = 0;
    const int itmax = 3 * n;
    // INDEX is a permutation of the columns: positions 1 to iz1 - 1 hold set P in triangular
    // order, and positions iz1 to iz2 hold set Z. nsetp stays at iz1 - 1 and npp1 at nsetp + 1.
    for (int i = 1; i <= n; ++i) {
        X(i) = 0;
        INDEX(i) = i;
    }
    int iz2 = n, iz1 = 1, nsetp = 0, npp1 = 1;
    float up = 0;
    // jj is shared with solveTriangular, which uses it to carry the column of the component solved
    // in the step before.
    int jj = 0;

    // Solves the triangular system of the columns in set P into zz.
    auto solveTriangular = [&]() {
        for (int l = 1; l <= nsetp; ++l) {
            // Back substitution runs from the last P position upwards. Before jj moves to the
            // column at ip, ZZ(ip + 1) and jj's column are subtracted from the rows above.
            const int ip = nsetp + 1 - l;
            if (l != 1)
                for (int ii = 1; ii <= ip; ++ii)
                    ZZ(ii) -= A(ii, jj) * ZZ(ip + 1);
            jj = INDEX(ip);
            ZZ(ip) /= A(ip, jj);
        }
    };

    bool finished = false;
    while (!finished) {
        // Main loop: stop when every coefficient is in the solution or m
        // columns have been triangularised.
        if (iz1 > iz2 || nsetp >= m)
            break;
        for (int iz = iz1; iz <= iz2; ++iz) {
            const int j = INDEX(iz);
            // The dual is A'(b - Ax), taken only over the rows below the triangular part. It is 0
            // once all m rows are triangular.
            W(j) = npp1 <= m ? Dot(&A(npp1, j), &B(npp1), m - npp1 + 1) : 0.0f;
        }
        // Choose the column with the largest positive dual value.
        int iz = 0, j = 0;
        // Candidates are tried in order of decreasing dual value: a rejected column has W set to
        // 0. When no positive value is left, the optimality conditions hold and the solve ends.
        for (;;) {
            float wmax = 0;
            int izmax = 0;
            for (int k = iz1; k <= iz2; ++k) {
                const int jk = INDEX(k);
                if (W(jk) > wmax) {
                    wmax = W(jk);
                    izmax = k;
                }
            }
            if (wmax <= 0) {
                finished = true;
                break;
            }
            iz = izmax;
            j = INDEX(iz);
            // The mode-1 build overwrites the pivot with the negated norm, so the pivot is kept
            // for a rejection.
            const float asave = A(npp1, j);
            NnlsHouseholder(1, npp1, npp1 + 1, m, col(j), 1, &up, nullptr, 1, 1, 0);
            float unorm = 0;
            for (int l = 1; l <= nsetp; ++l)
                unorm += A(l, j) * A(l, j);
            unorm = Sqrt(unorm);
            // Adding 1% of the new diagonal to the norm of the column's triangular rows must
            // change that norm in float. If it does not, the column is too nearly dependent on set
            // P and is rejected.
            if ((unorm + std::fabs(A(npp1, j)) * kFactor) - unorm > 0) {
                for (int l = 1; l <= m; ++l)
                    ZZ(l) = B(l);
                // The transformation is applied to a copy of b in zz, so a rejected column leaves
                // b untouched.
                NnlsHouseholder(2, npp1, npp1 + 1, m, col(j), 1, &up, zz, 1, 1, 1);
                // The new coefficient, taken alone, must be positive for the column to join P.
                const float ztest = ZZ(npp1) / A(npp1, j);
                if (ztest > 0)
                    break;
            }
            // Column rejected: restore it and try the next dual value.
            A(npp1, j) = asave;
            W(j) = 0;
        }
        if (finished)
            break;

        // Move column j from set Z to set P.
        for (int l = 1; l <= m; ++l)
            B(l) = ZZ(l);
        // Position iz is swapped with iz1, so j becomes the last member of P.
        INDEX(iz) = INDEX(iz1);
        INDEX(iz1) = j;
        ++iz1;
        nsetp = npp1;
        ++npp1;
        // Each remaining Z column is transformed as one vector (ncv 1).
        for (int jz = iz1; jz <= iz2; ++jz)
            NnlsHouseholder(2, nsetp, npp1, m, col(j), 1, &up, col(INDEX(jz)), 1, mda, 1);
        // These entries held the Householder vector; in the triangular factor they are zero.
        for (int l = npp1; l <= m; ++l)
            A(l, j) = 0;
        W(j) = 0;
        solveTriangular();

        // Secondary loop: keep the coefficients of set P feasible.
        for (;;) {
            if (++iter > itmax) {
                *mode = NnlsTooManyIterations;
                finished = true;
                break;
            }
            // 2 lies above any step t computed below, so alpha still 2 afterwards means every P
            // coefficient of zz is positive.
            float alpha = 2;
            for (int ip = 1; ip <= nsetp; ++ip) {
                const int l = INDEX(ip);
                if (ZZ(ip) <= 0) {
                    // t is the fraction of the way from x to zz where this coefficient reaches
                    // zero. Example X = 0.3, ZZ = -0.1: t = -0.3 / -0.4 = 0.75.
                    const float t = -X(l) / (ZZ(ip) - X(l));
                    if (alpha > t) {
                        alpha = t;
                        jj = ip;
                    }
                }
            }
            if (alpha == 2) {
                for (int ip = 1; ip <= nsetp; ++ip)
                    X(INDEX(ip)) = ZZ(ip);
                break;
            }
            // x moves the fraction alpha towards zz, which brings coefficient INDEX(jj) to zero.
            for (int ip = 1; ip <= nsetp; ++ip) {
                const int l = INDEX(ip);
                X(l) = X(l) + alpha * (ZZ(ip) - X(l));
            }
            // Move coefficient INDEX(jj) and any other that became
            // non-positive from set P back to set Z.
            int i = INDEX(jj);
            for (;;) {
                X(i) = 0;
                // Removing position jj shifts the later P columns down by one. Each Givens
                // rotation restores the triangular form of rows jc - 1 and jc and is applied to
                // every other column and to b.
                if (jj != nsetp) {
                    ++jj;
                    for (int jc = jj; jc <= nsetp; ++jc) {
                        const int ii = INDEX(jc);
                        INDEX(jc - 1) = ii;
                        float cc, ss;
                        // sigma is stored straight into the new diagonal element.
                        NnlsGivens(A(jc - 1, ii), A(jc, ii), &cc, &ss, &A(jc - 1, ii));
                        A(jc, ii) = 0;
                        for (int l = 1; l <= n; ++l)
                            if (l != ii)
                                ApplyGivens(cc, ss, &A(jc - 1, l), &A(jc, l));
                        ApplyGivens(cc, ss, &B(jc - 1), &B(jc));
                    }
                }
                // P loses its last position, and the removed coefficient becomes the first member
                // of Z.
                npp1 = nsetp;
                --nsetp;
                --iz1;
                INDEX(iz1) = i;
                int infeasible = 0;
                // Rounding can leave further P coefficients at or below zero; each one found is
                // removed in turn.
                for (jj = 1; jj <= nsetp; ++jj) {
                    if (X(INDEX(jj)) <= 0) {
                        infeasible = jj;
                        break;
                    }
                }
                if (!infeasible)
                    break;
                i = INDEX(jj);
            }
            for (int l = 1; l <= m; ++l)
                ZZ(l) = B(l);
            solveTriangular();
        }
    }

    float sm = 0;
    // The residual is the part of the transformed b below the triangular rows. With all m rows
    // triangular, it is 0 and the dual is cleared.
    if (npp1 <= m) {
        for (int i = npp1; i <= m; ++i)
            sm += B(i) * B(i);
    } else {
        for (int j = 1; j <= n; ++j)
            W(j) = 0;
    }
    *rnorm = Sqrt(sm);
    // The return value is 0 on every path; the outcome is in mode.
    return 0;
}

}  // namespace chordrec
