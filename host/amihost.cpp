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

namespace {

// Where the time-domain switch goes in a parameter string, as the models read it: blanks, ";"
// comments up to the line's end, and quoted texts, in which parentheses are plain characters.
struct RootEnd {
    size_t close = std::string::npos; // the ")" that closes the first group, when there is one
    int open = 0;                     // groups still open at the text's end
    bool in_quote = false;            // the text ends inside a quoted text
    bool in_comment = false;          // the text ends inside a comment
};

RootEnd root_end(const std::string &params)
{
    RootEnd r;
    for (size_t i = 0; i < params.size(); ++i) {
        const char c = params[i];
        if (r.in_comment)
            r.in_comment = c != '\n';
        else if (r.in_quote)
            r.in_quote = c != '"';
        else if (c == '"')
            r.in_quote = true;
        else if (c == ';')
            r.in_comment = true;
        else if (c == '(')
            ++r.open;
        else if (c == ')' && r.open > 0 && --r.open == 0) {
            r.close = i;
            return r;
        }
    }
    return r;
}

} // namespace

std::string with_getwave(const std::string &params)
{
    static const std::string kSwitch = " (usegetwave 1)";
    const RootEnd r = root_end(params);
    if (r.close != std::string::npos)
        return params.substr(0, r.close) + kSwitch + params.substr(r.close);
    if (r.open == 0)
        return "(model " + params + kSwitch + ")";
    // An unclosed root: the text's open quote, comment and inner groups end first, so that the
    // switch lands in the root, which the models close at the end of the text.
    std::string end = r.in_quote ? "\"" : r.in_comment ? "\n" : "";
    end.append(static_cast<size_t>(r.open - 1), ')');
    return params + end + kSwitch;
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
    // The clock times are never read by the models, but a host passes a valid array, as long as
    // the longest block.
    const size_t longest = std::min(wave->size(), static_cast<size_t>(block));
    std::vector<double> clock_times(longest + 1, 0.0);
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
