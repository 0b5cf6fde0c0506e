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

// The parameter string as the models read it (foundation's parameter reader): blanks separate
// tokens; a ";" starts a comment that is cut out of the token up to the line's end; a quoted run
// goes into the token whole, parentheses and comment characters included, without its quotes; a
// parenthesis ends a token and opens or closes a group.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct Token {
    std::string text;          // what the reader makes of it; empty: no item
    size_t begin = 0, end = 0; // where it lies in the parameter string
    bool open_quote = false;   // the string ends inside its quoted run
    bool open_comment = false; // the string ends inside its comment
};

Token read_token(const std::string &s, size_t i)
{
    Token t;
    t.begin = i;
    while (i < s.size() && !is_blank(s[i]) && s[i] != '(' && s[i] != ')') {
        const char c = s[i++];
        if (c == ';') {
            while (i < s.size() && s[i] != '\n')
                ++i;
            t.open_comment = i == s.size();
            i += t.open_comment ? 0 : 1;
        } else if (c == '"') {
            while (i < s.size() && s[i] != '"')
                t.text.push_back(s[i++]);
            t.open_quote = i == s.size();
            i += t.open_quote ? 0 : 1;
        } else {
            t.text.push_back(c);
        }
    }
    t.end = i;
    return t;
}

// The models' name of the time-domain switch, compared as they compare names: ASCII letters
// without regard to case.
bool is_switch_name(const std::string &name)
{
    static const char kName[] = "usegetwave";
    if (name.size() != sizeof kName - 1)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a')
                                                        : name[i];
        if (c != kName[i])
            return false;
    }
    return true;
}

// A time-domain switch among the root's own parameters (those the models look it up in).
struct Switch {
    Token name;
    Token value; // its first value, when has_value
    bool has_value = false;
};

// The root group of a parameter string: where it closes and the switches it holds.
struct Root {
    bool found = false;               // the string's first character after blanks opens a group
    size_t close = std::string::npos; // the ")" that closes it, when there is one
    int open = 0;                     // groups still open at the string's end
    bool open_quote = false;          // the string ends inside a quoted run
    bool open_comment = false;        // the string ends inside a comment
    std::vector<Switch> switches;
};

Root read_root(const std::string &s)
{
    Root r;
    size_t i = s.find_first_not_of(" \t\n\r");
    if (i == std::string::npos || s[i] != '(')
        return r;
    r.found = true;
    r.open = 1;
    ++i;
    // The group being read at depth 2: a parameter of the root when its first item is a name.
    enum class Next { name, value, rest } next = Next::rest;
    Switch sw;
    bool in_switch = false;
    while (i < s.size()) {
        const char c = s[i];
        if (is_blank(c)) {
            ++i;
        } else if (c == '(') {
            ++i;
            if (++r.open == 2) {
                next = Next::name;
                in_switch = false;
            } else if (r.open == 3 && next == Next::name) {
                next = Next::rest; // a group first: no name, no parameter
            }
        } else if (c == ')') {
            if (r.open == 2 && in_switch)
                r.switches.push_back(sw);
            in_switch = in_switch && r.open > 2;
            if (--r.open == 0) {
                r.close = i;
                return r;
            }
            ++i;
        } else {
            const Token t = read_token(s, i);
            i = t.end;
            r.open_quote = t.open_quote;
            r.open_comment = t.open_comment;
            if (t.text.empty() || r.open != 2)
                continue;
            if (next == Next::name) {
                in_switch = is_switch_name(t.text);
                sw = Switch{t, {}, false};
                next = Next::value;
            } else if (next == Next::value) {
                sw.value = t;
                sw.has_value = true;
                next = Next::rest;
            }
        }
    }
    if (in_switch)
        r.switches.push_back(sw);
    return r;
}

} // namespace

std::string with_getwave(const std::string &given)
{
    static const std::string kSwitch = " (usegetwave 1)";
    const std::string params = given.c_str(); // a model reads up to the first NUL
    const Root r = read_root(params);
    if (!r.found)
        return "(model " + params + kSwitch + ")";
    if (!r.switches.empty()) {
        // Each switch the root holds is set to 1, from the last, so that the earlier ones keep
        // their places: its first value replaced, or a value given after its name.
        std::string out = params;
        for (auto sw = r.switches.rbegin(); sw != r.switches.rend(); ++sw) {
            if (sw->has_value)
                out.replace(sw->value.begin, sw->value.end - sw->value.begin, "1");
            else
                out.replace(sw->name.begin, sw->name.end - sw->name.begin, sw->name.text + " 1");
        }
        return out;
    }
    if (r.close != std::string::npos)
        return params.substr(0, r.close) + kSwitch + params.substr(r.close);
    // An unclosed root: the string's open quote, comment and inner groups end first, so that the
    // switch lands in the root, which the models close at the end of the string.
    std::string end = r.open_quote ? "\"" : r.open_comment ? "\n" : "";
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
