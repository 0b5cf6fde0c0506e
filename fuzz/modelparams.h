// The parameter names the two models read, as the fuzzers offer them.
#pragma once

namespace fuzzparams {

inline const char *const kNames[] = {
    // transmitter
    "fwd", "nffe", "pre", "offsetf", "pulsein", "pulseout", "TapsToFile", "TapsFromFile",
    "qcoeffout", "noautoscale", "UseGetWave", "UseNormCoeffOff", "OptimizePulse", "qffe_dec",
    "lffe_abs", "scalef", "ami_xtalk_mode", "t0", "t1", "t2", "ndfe", "center_wt", "NormPulse",
    "refine_coeff", "ndfeout", "rc", "max_boost", "boost_states", "min_conseq_states",
    // receiver
    "alf", "f0", "fmax", "n", "profile", "full_ifft", "magphout", "impin", "impout", "gain",
    "usegetwave"};

} // namespace fuzzparams
