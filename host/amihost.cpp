#include "amihost.h"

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

} // namespace amihost
