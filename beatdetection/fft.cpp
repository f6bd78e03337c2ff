// Mixed-radix transform: the length is split into factors, and each factor p
// makes one pass of p-point butterflies over the whole array (self-sorting,
// so no final bit reversal is needed; the result is copied back in place).
#include "fft.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct TwiddleTable {
    int length = 0;
    int sign = 0;
    std::vector<double> cos, sin;
};

struct WorkStorage {
    std::vector<double> re, im, tre, tim;
    // The twiddle factors of the last few lengths and signs (an analysis
    // alternates between a few, as BPM detection does between 64 and 512).
    std::vector<TwiddleTable> tables;
};

constexpr size_t kKeptTables = 4;

const TwiddleTable& Twiddles(WorkStorage& w, int length, int sign)
{
    for (const TwiddleTable& t : w.tables)
        if (t.length == length && t.sign == sign) return t;
    if (w.tables.size() >= kKeptTables) w.tables.erase(w.tables.begin());
    TwiddleTable table;
    table.length = length;
    table.sign = sign;
    table.cos.resize(size_t(length));
    table.sin.resize(size_t(length));
    for (int t = 0; t < length; ++t) {
        const double a = sign * 2.0 * M_PI * double(t) / double(length);
        table.cos[size_t(t)] = std::cos(a);
        table.sin[size_t(t)] = std::sin(a);
    }
    w.tables.push_back(std::move(table));
    return w.tables.back();
}

WorkStorage& Storage()
{
    thread_local WorkStorage storage;
    return storage;
}

void ReleaseStorage()
{
    WorkStorage fresh;
    std::swap(Storage(), fresh);
}

// A 4 for every 16, odd squares (each j as often as j*j divides), then 2 when
// 4 divides the rest, then trial division; the square factors come again at
// the end in reverse order.
std::vector<int> Factorise(int n)
{
    std::vector<int> front, squares;
    while (n % 16 == 0) {
        front.push_back(4);
        n /= 16;
    }
    for (int j = 3; j * j <= n; j += 2) {
        while (n % (j * j) == 0) {
            front.push_back(j);
            n /= j * j;
        }
    }
    squares = front;
    std::vector<int> middle;
    if (n <= 4) {
        if (n > 1) middle.push_back(n);
    } else {
        if (n % 4 == 0) {
            middle.push_back(2);
            n /= 2;
        }
        for (int j = 2; n > 1; j = (j == 2) ? 3 : j + 2) {
            while (n % j == 0) {
                middle.push_back(j);
                n /= j;
            }
            if (j * j > n && n > 1) {
                middle.push_back(n);
                n = 1;
            }
        }
    }
    std::vector<int> all = front;
    all.insert(all.end(), middle.begin(), middle.end());
    for (auto it = squares.rbegin(); it != squares.rend(); ++it) all.push_back(*it);
    return all;
}

// One self-sorting pass: m = product of the factors already done; the input
// holds n/(m*p) groups that become p-point transforms with twiddles. cr/ci is
// the table of e^(sign 2 pi i t / n), t = 0..n-1.
void Pass(int n, int p, int m, const double* cr, const double* ci, const double* xr, const double* xi,
          double* yr, double* yi)
{
    const int l = n / (m * p);
    const int twiddleStep = l;     // n / (m p): the table step of the unit twiddle
    const int rootStep = n / p;    // the table step of the p-th roots of unity
    thread_local std::vector<double> gather;
    gather.resize(2 * size_t(p));
    double* wr = gather.data();
    double* wi = gather.data() + p;
    for (int j = 0; j < l; ++j) {
        for (int k = 0; k < m; ++k) {
            // Gather the p inputs of this butterfly, twiddled.
            for (int q = 0; q < p; ++q) {
                const int src = k + m * (j + l * q);
                const int t = int((long(k) * q * twiddleStep) % n);
                wr[q] = xr[src] * cr[t] - xi[src] * ci[t];
                wi[q] = xr[src] * ci[t] + xi[src] * cr[t];
            }
            if (p == 2) {
                yr[k + m * (2 * j)] = wr[0] + wr[1];
                yi[k + m * (2 * j)] = wi[0] + wi[1];
                yr[k + m * (1 + 2 * j)] = wr[0] - wr[1];
                yi[k + m * (1 + 2 * j)] = wi[0] - wi[1];
                continue;
            }
            for (int r = 0; r < p; ++r) {
                double accr = 0.0, acci = 0.0;
                for (int q = 0; q < p; ++q) {
                    const int t = ((q * r) % p) * rootStep;
                    accr += wr[q] * cr[t] - wi[q] * ci[t];
                    acci += wr[q] * ci[t] + wi[q] * cr[t];
                }
                const int dst = k + m * (r + p * j);
                yr[dst] = accr;
                yi[dst] = acci;
            }
        }
    }
}

}  // namespace

int fftradix(double Re[], double Im[], int nTotal, int nPass, int nSpan, int iSign, int maxFactors,
             int maxPerm)
{
    (void)maxPerm;
    if (nPass < 2) return 0;
    const std::vector<int> factors = Factorise(nPass);
    if (int(factors.size()) > maxFactors) {
        std::fputs("Error: fftradix() - exceeded number of factors\n", stderr);
        std::fputs("Error: fftradix() - insufficient memory.\n", stderr);
        ReleaseStorage();
        return -1;
    }
    WorkStorage& w = Storage();
    try {
        w.re.resize(size_t(nPass));
        w.im.resize(size_t(nPass));
        w.tre.resize(size_t(nPass));
        w.tim.resize(size_t(nPass));
    } catch (...) {
        std::fputs("Error: fftradix() - insufficient memory.\n", stderr);
        ReleaseStorage();
        return -1;
    }
    const TwiddleTable& table = Twiddles(w, nPass, iSign < 0 ? -1 : 1);
    const int stride = nSpan / nPass;  // distance of two points of one transform
    const int step = iSign < 0 ? -iSign : iSign;
    // Every transform of this dimension: start offsets below nSpan's stride, repeated each nSpan.
    for (int block = 0; block < nTotal; block += nSpan) {
        for (int start = 0; start < stride; start += step) {
            for (int i = 0; i < nPass; ++i) {
                w.re[size_t(i)] = Re[block + start + i * stride];
                w.im[size_t(i)] = Im[block + start + i * stride];
            }
            double *xr = w.re.data(), *xi = w.im.data(), *yr = w.tre.data(), *yi = w.tim.data();
            int m = 1;
            for (int p : factors) {
                Pass(nPass, p, m, table.cos.data(), table.sin.data(), xr, xi, yr, yi);
                std::swap(xr, yr);
                std::swap(xi, yi);
                m *= p;
            }
            for (int i = 0; i < nPass; ++i) {
                Re[block + start + i * stride] = xr[i];
                Im[block + start + i * stride] = xi[i];
            }
        }
    }
    return 0;
}

int fftn(int ndim, const int dims[], double Re[], double Im[], int iSign, double scaling)
{
    std::vector<int> d;
    if (ndim == 0) {
        for (int i = 0; dims[i] != 0; ++i) d.push_back(dims[i]);
    } else {
        d.assign(dims, dims + ndim);
    }
    long total = 1;
    for (int n : d) {
        if (n <= 0) {
            std::fputs("Error: fftn() - dimension error\n", stderr);
            ReleaseStorage();
            return -1;
        }
        total *= n;
    }
    int span = 1;
    for (int n : d) {
        span *= n;
        if (fftradix(Re, Im, int(total), n, span, iSign, 11, int(total)) != 0) return -1;
    }
    double divide = 1.0;
    if (scaling < 0.0) divide = double(total);
    else if (scaling > 1.0) divide = scaling;
    if (divide != 1.0) {
        for (long i = 0; i < total; ++i) {
            Re[i] /= divide;
            Im[i] /= divide;
        }
    }
    return 0;
}
