// Complex fast Fourier transform over separate arrays of real and imaginary
// parts, in place, for any length (mixed radix: 4, 2, 3, 5 and general odd
// factors). Plain C++; the work storage belongs to the calling thread, so
// several analyses may transform at the same time.
#pragma once

// Transforms ndim dimensions (with ndim 0 the dimension list ends with a 0).
// iSign: the sign of the exponent (its magnitude is the index step, normally
// 1). scaling: 0 or 1 none, negative divides by the number of points, another
// positive value divides by that value. Returns 0, or -1 after an error (the
// message goes to the standard error stream).
int fftn(int ndim, const int dims[], double Re[], double Im[], int iSign, double scaling);

// One dimension of length nPass inside an array of nTotal points, with the
// points of one transform nSpan apart (nSpan = nPass for the first
// dimension). Returns 0, or -1 when the length has more factors than
// maxFactors or the work storage cannot be had.
int fftradix(double Re[], double Im[], int nTotal, int nPass, int nSpan, int iSign, int maxFactors,
             int maxPerm);
