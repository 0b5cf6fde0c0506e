// Loads an IBIS-AMI model from its shared library and calls its three entry points, as a channel
// simulator does.
#pragma once

#include <string>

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

} // namespace amihost
