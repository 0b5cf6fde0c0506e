#include "amihost.h"

#include <cstdlib>
#include <dlfcn.h>

namespace amihost {

Model::~Model()
{
    if (lib_)
        dlclose(lib_);
}

bool Model::load(const std::string &path)
{
    lib_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib_) {
        const char *why = dlerror();
        error_ = why ? why : "cannot load " + path;
        return false;
    }
    init = reinterpret_cast<InitFn>(dlsym(lib_, "AMI_Init"));
    getwave = reinterpret_cast<GetWaveFn>(dlsym(lib_, "AMI_GetWave"));
    close = reinterpret_cast<CloseFn>(dlsym(lib_, "AMI_Close"));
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
