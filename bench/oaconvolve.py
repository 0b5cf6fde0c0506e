"""scipy.signal.oaconvolve on bench_blkflt's response and input, in ns per input sample.

Usage: oaconvolve.py M T REPEATS. The response and the input are the ones bench_blkflt builds:
h[i] = exp(-4 i / M) cos(0.05 i) / M and x[i] = sin(0.37 i) + 0.25 cos(1.3 i), i from 0. Prints
the fastest of REPEATS runs over the whole input (the machine may be busy), measured in CPU time
of this thread like the benchmark's figures.
"""
import sys
import time

import numpy as np
import scipy.signal


def main():
    M, T, repeats = (int(a) for a in sys.argv[1:4])
    i = np.arange(M, dtype=float)
    h = np.exp(-4.0 * i / M) * np.cos(0.05 * i) / M
    t = np.arange(T, dtype=float)
    x = np.sin(0.37 * t) + 0.25 * np.cos(1.3 * t)
    best = float("inf")
    for _ in range(repeats):
        start = time.thread_time()
        y = scipy.signal.oaconvolve(x, h)
        best = min(best, time.thread_time() - start)
        del y
    print(repr(best * 1e9 / T))


if __name__ == "__main__":
    main()
