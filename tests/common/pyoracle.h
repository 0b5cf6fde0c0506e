// Runs a Python program under the interpreter that has numpy/scipy and reads back the numbers
// it prints: the independent oracle of the numeric tests.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace oracle {

// Runs `program` (Python source; numpy is imported as np, scipy as scipy) and returns every
// whitespace-separated number it printed on standard output. Fails the current test on error.
std::vector<double> run(const std::string &program);

// Python literal of a vector of doubles, exact to the last bit (hex floats).
std::string list(const std::vector<double> &v);

// The numbers of one run, handed out in turn to the cases that asked for them.
class Numbers {
public:
    explicit Numbers(std::vector<double> all) : all_(std::move(all)) {}
    // The next n numbers; none when fewer are left (the caller's size check then fails).
    std::vector<double> take(size_t n);
    // How many are not yet handed out (negative when more were asked for than there were).
    long left() const { return static_cast<long>(all_.size()) - static_cast<long>(at_); }

private:
    std::vector<double> all_;
    size_t at_ = 0;
};

// Largest magnitude in v (0 for none): the scale of a tolerance against the oracle.
double peak(const std::vector<double> &v);

} // namespace oracle
