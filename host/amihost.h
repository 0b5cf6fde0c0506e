// Loads an IBIS-AMI model from its shared library and calls its three entry points, as a channel
// simulator does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "channel.h"

namespace amihost {

using InitFn = long (*)(double *impulse_matrix, long row_size, long aggressors,
                        double sample_interval, double bit_time, char *params_in,
                        char **params_out, void **memory_handle, char **msg);
using GetWaveFn = long (*)(double *wave, long wave_size, double *clock_times, char **params_out,
                           void *memory);
using CloseFn = long (*)(void *memory);

// One loaded model. Each instance loads the library privately (RTLD_LOCAL), so two models, or a
// model and the host's own libraries, never resolve symbols against each other.
class Model {
public:
    Model() = default;
    ~Model();
    Model(const Model &) = delete;
    Model &operator=(const Model &) = delete;

    // Loads `path` and resolves AMI_Init and AMI_Close (required) and AMI_GetWave (optional).
    // On failure returns false and leaves the reason in error().
    bool load(const std::string &path);
    const std::string &error() const { return error_; }

    InitFn init = nullptr;
    GetWaveFn getwave = nullptr;
    CloseFn close = nullptr;

private:
    void *lib_ = nullptr;
    std::string error_;
};

// Takes over a message text that AMI_Init placed in msg (a C allocation the model does not keep).
std::string take_message(char *msg);

// A model of the link with its parameter string.
struct Stage {
    const Model *model = nullptr;
    std::string params;
};

// What AMI_Init returned and left in msg; the instance in time-domain mode.
struct InitResult {
    long rc = 0;
    std::string msg;
    void *memory = nullptr;
};

// The parameter string with the time-domain switch on, read as the models read it (their switch
// `usegetwave`, the transmitter's `UseGetWave`, is one name: both look their parameters up
// without regard to case, among the root group's own parameters, and read a parameter's first
// value). Every such switch of the root gets 1 as its first value (in place of the one it has, or
// after its name when it has none), since a model never reads a second switch after it; a root
// without one gets "(usegetwave 1)" added, also when the text leaves the root (or a quote,
// comment or inner group) unclosed. A text that does not start with a group becomes the root's
// content.
std::string with_getwave(const std::string &params);

// AMI_Init of the stage on an impulse column of the link (no aggressors). Statistical mode
// equalises the column in place; with `getwave` the time-domain switch is added and the instance
// comes back in `memory` (the caller closes it).
InitResult init(const Stage &stage, const Link &link, std::vector<double> *impulse, bool getwave);

// AMI_GetWave over the wave in place, cut into blocks of `block` samples: 1, or the first result
// that is not 1 (no block is passed after it).
long getwave(const Stage &stage, void *memory, std::vector<double> *wave, int64_t block);

} // namespace amihost
