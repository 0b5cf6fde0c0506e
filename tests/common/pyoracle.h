// Runs a Python program under the interpreter that has numpy/scipy and reads back the numbers
// it prints: the independent oracle of the numeric tests.
#pragma once

#include <string>
#include <vector>

namespace oracle {

// Runs `program` (Python source; numpy is imported as np, scipy as scipy) and returns every
// whitespace-separated number it printed on standard output. Fails the current test on error.
std::vector<double> run(const std::string &program);

// Python literal of a vector of doubles, exact to the last bit (hex floats).
std::string list(const std::vector<double> &v);

} // namespace oracle
