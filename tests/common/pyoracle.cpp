#include "pyoracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace oracle {

std::vector<double> run(const std::string &program)
{
    char path[] = "/tmp/zorbik_oracle_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        ADD_FAILURE() << "cannot create oracle script";
        return {};
    }
    close(fd);
    {
        std::ofstream f(path);
        f << "import numpy as np\nimport scipy, scipy.signal, scipy.linalg, scipy.fftpack\n"
          << "np.set_printoptions(precision=17, threshold=10**9)\n"
          << program << "\n";
    }
    std::string cmd = std::string(ZORBIK_PYTHON) + " " + path;
    FILE *p = popen(cmd.c_str(), "r");
    std::vector<double> out;
    std::string text;
    if (p) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            text.append(buf, n);
        int rc = pclose(p);
        if (rc != 0)
            ADD_FAILURE() << "oracle failed (" << rc << "):\n" << program;
    } else {
        ADD_FAILURE() << "cannot run " << cmd;
    }
    unlink(path);
    // Brackets, parentheses and commas of printed lists and tuples separate numbers; anything
    // else that is not a whole number (True, "array(", a message) fails the test rather than
    // reading as 0.
    for (char &c : text)
        if (c == '[' || c == ']' || c == ',' || c == '(' || c == ')')
            c = ' ';
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        char *end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (end == w.c_str() || *end != '\0') {
            ADD_FAILURE() << "oracle printed \"" << w << "\", not a number:\n" << program;
            return {};
        }
        out.push_back(v);
    }
    return out;
}

std::string list(const std::vector<double> &v)
{
    std::string s = "[";
    char buf[64];
    for (size_t i = 0; i < v.size(); ++i) {
        std::snprintf(buf, sizeof buf, "float.fromhex('%a')", v[i]);
        if (i)
            s += ",";
        s += buf;
    }
    return s + "]";
}

std::vector<double> Numbers::take(size_t n)
{
    std::vector<double> part;
    if (at_ <= all_.size() && n <= all_.size() - at_)
        part.assign(all_.begin() + static_cast<long>(at_), all_.begin() + static_cast<long>(at_ + n));
    at_ += n;
    return part;
}

double peak(const std::vector<double> &v)
{
    double p = 0.0;
    for (double x : v)
        p = std::max(p, std::fabs(x));
    return p;
}

} // namespace oracle
