/* Engineering numbers, integer reading, shortest decimal forms, checked integer conversion. */
#include "tlspctof.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tlclocale_cxx.h"
#include "tlguard_cxx.h"
#include "tlobj.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"

namespace {

/* Factor of the scale letter at `p`, or 0 when the character is not a scale letter. The factor
   of m and M is decided here, from the text itself: 1e6 when it reads "meg" in any case. */
double scale_factor(const char *p)
{
    switch (*p) {
    case 'c': case 'C': return 1e-2;
    case 'f': case 'F': return 1e-15;
    case 'n': case 'N': return 1e-9;
    case 'm': case 'M': return tlstrncmpci(p, "meg", 3) == 0 ? 1e6 : 1e-3;
    case 'u': case 'U': return 1e-6;
    case 'p': case 'P': return 1e-12;
    case 'x': return 1e6;
    case 'g': case 'G': return 1e9;
    case 'k': case 'K': return 1e3;
    case 'T': return 1e12;
    default: return 0;
    }
}

/* Digits after the decimal point, before any exponent; 0 without a point. */
int64_t fraction_digits(const char *text)
{
    const char *dot = strchr(text, '.');
    if (!dot)
        return 0;
    int64_t n = 0;
    for (const char *p = dot + 1; *p && *p != 'e' && *p != 'E'; p++)
        n++;
    return n;
}

/* x * 10^e, in two steps when one power of ten alone would overflow or underflow. */
double scale10(double x, int64_t e)
{
    if (e > 300 || e < -300) {
        int64_t half = e / 2;
        return x * pow(10.0, (double)half) * pow(10.0, (double)(e - half));
    }
    return x * pow(10.0, (double)e);
}

/* The shortest text that reads back as x (the fewest significant digits, correctly rounded),
   exponent written as "e" and a plain integer. Plain C formatting: the library must carry no
   template with a process-unique symbol, which would keep a model from being unloaded. */
std::string shortest_form(double x)
{
    char buf[64];
    for (int digits = 1; digits <= 17; digits++) {
        tl::snprintf_c(buf, sizeof buf, "%.*g", digits, x);
        if (tl::strtod_c(buf, nullptr) == x)
            break;
    }
    std::string text(buf);
    size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    long k = strtol(text.c_str() + e + 1, nullptr, 10);
    return text.substr(0, e) + "e" + std::to_string(k);
}

std::string stable_form(double x)
{
    char buf[2000];
    tl::snprintf_c(buf, sizeof buf, tlLG12(), x);
    if (!isfinite(x))
        return buf;
    int64_t k = 0;
    char *e = strrchr(buf, 'e');
    if (!e)
        e = strrchr(buf, 'E');
    if (e) {
        k = tlatoi(e + 1);
        if (k != 0)
            x = scale10(x, -k);
    }
    double remembered = 0;
    for (int p = 5; p < 200; p += 5) {
        tl::snprintf_c(buf, sizeof buf, "%.*lg", p, x);
        double v = tlspcatof(buf);
        if (p > 5 && v == remembered && fraction_digits(buf) < p)
            break;
        remembered = v;
    }
    std::string text(buf);
    if (k != 0)
        text += "e" + std::to_string(k);
    return text;
}

} // namespace

double tlspcatof(const char *text)
{
    if (!text)
        return 0;
    double factor = 1;
    for (const char *p = text; *p; p++) {
        double f = scale_factor(p);
        if (f != 0) {
            factor = f;
            break;
        }
    }
    return tl::strtod_c(text, nullptr) * factor;
}

int64_t tlatoi(const char *text)
{
    if (!text)
        return 0;
    long v = strtol(text, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return v;
}

char *tldtoa(double x)
{
    return tl::guarded(static_cast<char *>(nullptr), [&] {
        std::string text = stable_form(x);
        /* The digit search stops when two precisions agree, which can be before the text reads
           back as x itself: then the shortest exact form stands. */
        if (isfinite(x) && tl::strtod_c(text.c_str(), nullptr) != x)
            text = shortest_form(x);
        return tl::dup(text);
    });
}

int64_t tldbl2i64(double x, int64_t lo, int64_t hi, int64_t *out)
{
    if (!isfinite(x))
        return 0;
    double t = trunc(x);
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        return 0;
    int64_t v = (int64_t)t;
    if (v < lo || v > hi)
        return 0;
    if (out)
        *out = v;
    return 1;
}
