// The scikit-rf preamble of the network-parameter oracles: Debian's skrf 0.15.4 needs numpy's
// removed aliases, and its import notice must not reach the numbers the oracle reads.
#pragma once

namespace skrforacle {

inline const char *preamble()
{
    return "np.complex = complex; np.float = float; np.int = int\n"
           "import contextlib, io\n"
           "with contextlib.redirect_stdout(io.StringIO()):\n"
           "    import skrf\n"
           "    import skrf.network\n";
}

} // namespace skrforacle
