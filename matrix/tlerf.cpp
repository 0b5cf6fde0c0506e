/* The error function by the erfcc approximation. */
#include "tlerf.h"

#include <cmath>
#include <limits>

// Computes erfc for |x| as t * exp(-z^2 + p), with p a polynomial in t = 1 / (1 + z/2), and
// mirrors negative arguments by 2 - v. At x = 0, t is 1 and p sums to 3e-8, so the result slightly
// exceeds 1.
double tlerfc(double x)
{
    const double z = std::fabs(x);
    const double t = 1.0 / (1.0 + 0.5 * z);
    const double p =
        -1.26551223 +
        t * (1.00002368 +
             t * (0.37409196 +
                  t * (0.09678418 +
                       t * (-0.18628806 +
                            t * (0.27886807 +
                                 t * (-1.13520398 +
                                      t * (1.48851587 + t * (-0.82215223 + t * 0.17087277))))))));
    const double v = t * std::exp(-z * z + p);
    return x >= 0.0 ? v : 2.0 - v;
}

namespace {

double one_minus_erfc(double x) { return 1.0 - tlerfc(x); }

} // namespace

// Applies whichever function it is given; tlerf passes one_minus_erfc.
double _tlerf(double (*f)(double), double x)
{
    return f ? f(x) : std::numeric_limits<double>::quiet_NaN();
}

double tlerf(double x)
{
    return _tlerf(one_minus_erfc, x);
}
