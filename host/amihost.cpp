#include "amihost.h"

#include <algorithm>
#include <cstdlib>
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace amihost {

namespace {
#ifdef _WIN32
void *open_library(const std::string &path, std::string *why)
{
    HMODULE lib = LoadLibraryA(path.c_str());
    if (!lib)
        *why = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void *>(lib);
}

void *entry(void *lib, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

void close_library(void *lib) { FreeLibrary(static_cast<HMODULE>(lib)); }
#else
void *open_library(const std::string &path, std::string *why)
{
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char *text = dlerror();
        *why = text ? text : "cannot load " + path;
    }
    return lib;
}

void *entry(void *lib, const char *name) { return dlsym(lib, name); }

void close_library(void *lib) { dlclose(lib); }
#endif
} // namespace

Model::~Model()
{
    if (lib_)
        close_library(lib_);
}

bool Model::load(const std::string &path)
{
    lib_ = open_library(path, &error_);
    if (!lib_)
        return false;
    init = reinterpret_cast<InitFn>(entry(lib_, "AMI_Init"));
    getwave = reinterpret_cast<GetWaveFn>(entry(lib_, "AMI_GetWave"));
    close = reinterpret_cast<CloseFn>(entry(lib_, "AMI_Close"));
    if (!init || !close) {
        error_ = path + " does not export AMI_Init and AMI_Close";
        return false;
    }
    return true;
}

std::string take_message(char *msg)
{
    if (!msg)
        return {};
    std::string text(msg);
    std::free(msg);
    return text;
}

std::string with_getwave(const std::string &params)
{
    size_t close = params.rfind(')');
    if (close == std::string::npos)
        return "(model " + params + " (usegetwave 1))";
    return params.substr(0, close) + " (usegetwave 1)" + params.substr(close);
}

InitResult init(const Stage &stage, const Link &link, std::vector<double> *impulse, bool getwave)
{
    InitResult r;
    std::string params = getwave ? with_getwave(stage.params) : stage.params;
    char *msg = nullptr;
    char *params_out = nullptr;
    r.rc = stage.model->init(impulse->data(), static_cast<long>(impulse->size()), 0,
                             link.sample_interval(), link.bit_time, params.data(), &params_out,
                             &r.memory, &msg);
    r.msg = take_message(msg);
    return r;
}

long getwave(const Stage &stage, void *memory, std::vector<double> *wave, int64_t block)
{
    // The clock times are never read by the models, but a host passes a valid array.
    std::vector<double> clock_times(static_cast<size_t>(block) + 1, 0.0);
    char *params_out = nullptr;
    for (size_t at = 0; at < wave->size(); at += static_cast<size_t>(block)) {
        const size_t n = std::min(wave->size() - at, static_cast<size_t>(block));
        const long ok = stage.model->getwave(wave->data() + at, static_cast<long>(n),
                                             clock_times.data(), &params_out, memory);
        if (ok != 1)
            return ok;
    }
    return 1;
}

} // namespace amihost
