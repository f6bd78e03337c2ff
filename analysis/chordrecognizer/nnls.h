// Non-negative least squares in single precision: for a column-major matrix A
// (m rows, n columns, leading dimension mda) and a vector b, finds x >= 0 that
// minimises |A x - b| with the Lawson-Hanson active-set method. A and b are
// overwritten; the solver allocates nothing.
#pragma once

namespace chordrec {

enum NnlsMode { NnlsSolved = 1, NnlsBadDimensions = 2, NnlsTooManyIterations = 3 };

// mode: NnlsSolved; NnlsBadDimensions when m or n is not positive (nothing is
// touched); NnlsTooManyIterations after 3n passes (x holds the last iterate).
// w (n) receives the dual vector, zz (m) and index (n) are work space.
int SolveNnls(float* a, int mda, int m, int n, float* b, float* x, float* rnorm, float* w,
              float* zz, int* index, int* mode);

// Householder transformation. mode 1 builds it from the pivot element lpivot
// and elements l1..m of u (stride iue) and applies it to c; mode 2 applies one
// built before. ncv vectors of c are transformed, element stride ice and
// vector stride icv. Indices count from 1.
void NnlsHouseholder(int mode, int lpivot, int l1, int m, float* u, int iue, float* up, float* c,
                     int ice, int icv, int ncv);

// Givens rotation that zeroes b against a: cosine, sine and sqrt(a^2 + b^2).
void NnlsGivens(float a, float b, float* cosine, float* sine, float* sigma);

}  // namespace chordrec
