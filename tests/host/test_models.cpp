// What holds for every model the build made, whatever it computes: it exports its entry points
// and the library's C names and nothing else, and a host can unload it again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "amihost.h"
#include "channel.h"

namespace {

struct BuiltModel {
    const char *name;
    const char *path;
    const char *dir; // its source folder
};

const BuiltModel kModels[] = {
#include "models.inc"
};

void PrintTo(const BuiltModel &m, std::ostream *os) { *os << m.path; }

class ModelLibrary : public testing::TestWithParam<BuiltModel> {};

std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The header without comments and preprocessor lines.
std::string declarations(std::string text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "/*") == 0) {
            size_t e = text.find("*/", i + 2);
            i = e == std::string::npos ? text.size() : e + 2;
        } else if (text.compare(i, 2, "//") == 0 ||
                   (text[i] == '#' && (i == 0 || text[i - 1] == '\n'))) {
            size_t e = text.find('\n', i);
            i = e == std::string::npos ? text.size() : e;
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The names that the headers of the library, of the models' shared module (ami/, the entry
// points) and of the model declare with the export macro: in "TLAPI type *name(args);" the
// identifier before the first parenthesis, or the label of "TLAPI type *name(args)
// __asm__("label");" (a C name that C++ cannot spell).
std::set<std::string> declared_exports(const std::string &model_dir)
{
    std::set<std::string> names;
    for (const std::string folder : {"foundation", "matrix", "dsp", "ami", model_dir.c_str()}) {
        for (const auto &entry :
             std::filesystem::directory_iterator(std::string(ZORBIK_SOURCE_DIR) + "/" + folder)) {
            if (entry.path().extension() != ".h")
                continue;
            std::string text = declarations(read_file(entry.path()));
            for (size_t at = text.find("TLAPI"); at != std::string::npos;
                 at = text.find("TLAPI", at + 5)) {
                if ((at > 0 && ident_char(text[at - 1])) || ident_char(text[at + 5]))
                    continue;
                size_t paren = text.find('(', at);
                if (paren == std::string::npos)
                    break;
                size_t end = paren;
                while (end > at && std::isspace(static_cast<unsigned char>(text[end - 1])))
                    --end;
                size_t begin = end;
                while (begin > at && ident_char(text[begin - 1]))
                    --begin;
                const size_t semi = text.find(';', paren);
                const size_t label = text.find("__asm__(\"", paren);
                if (label != std::string::npos && label < semi) {
                    const size_t from = label + 9;
                    names.insert(text.substr(from, text.find('"', from) - from));
                    continue;
                }
                names.insert(text.substr(begin, end - begin));
            }
        }
    }
    return names;
}

// The library's dynamic symbols that it defines, as nm lists them.
std::set<std::string> exported(const char *path)
{
    std::set<std::string> names;
    std::string cmd = std::string("nm -D --defined-only '") + path + "'";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return names;
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream fields(line);
        std::string value, type, name;
        if (fields >> value >> type >> name)
            names.insert(name);
    }
    pclose(p);
    return names;
}

// Exactly the C names that the headers declare with the export macro (the entry points among
// them): nothing of the C++ runtime, the numeric archives or the linker, and nothing missing.
TEST_P(ModelLibrary, ExportsExactlyTheDeclaredCNames)
{
    const std::set<std::string> declared = declared_exports(GetParam().dir);
    const std::set<std::string> symbols = exported(GetParam().path);
    ASSERT_FALSE(symbols.empty());
    for (const std::string &s : symbols)
        EXPECT_TRUE(declared.count(s)) << "exported but not the library's: " << s;
    for (const std::string &d : declared)
        EXPECT_TRUE(symbols.count(d)) << "declared for export but not exported: " << d;
}

// Runs the model's entry points in both modes; false when AMI_Init fails.
bool run(amihost::InitFn init, amihost::GetWaveFn getwave, amihost::CloseFn close)
{
    const amihost::Link link;
    const std::vector<double> channel = amihost::lossy_channel(link, 512);
    for (std::string params : {"(model)", "(model (usegetwave 1))"}) {
        std::vector<double> impulse = channel;
        void *memory = nullptr;
        char *msg = nullptr;
        long rc = init(impulse.data(), 512, 0, link.sample_interval(), link.bit_time,
                       params.data(), nullptr, &memory, &msg);
        amihost::take_message(msg);
        if (rc != 1)
            return false;
        if (memory && getwave) {
            std::vector<double> wave(3000, 0.25);
            getwave(wave.data(), 1000, nullptr, nullptr, memory);
            getwave(wave.data() + 1000, 2000, nullptr, nullptr, memory);
        }
        if (memory && close)
            close(memory);
    }
    return true;
}

// Loads the model, runs it in both modes (when it has AMI_Init), unloads it, and exits with 0
// when nothing of it is mapped any more (1 when it still is, 2 when it would not load, 3 when it
// would not run). The normal exit lets a leak checker see what the model left behind.
[[noreturn]] void load_run_unload(const char *path)
{
    std::error_code ec;
    const std::string real = std::filesystem::canonical(path, ec).string();
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        _exit(2);
    auto init = reinterpret_cast<amihost::InitFn>(dlsym(lib, "AMI_Init"));
    auto getwave = reinterpret_cast<amihost::GetWaveFn>(dlsym(lib, "AMI_GetWave"));
    auto close = reinterpret_cast<amihost::CloseFn>(dlsym(lib, "AMI_Close"));
    if (init && !run(init, getwave, close))
        _exit(3);
    dlclose(lib);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(real) != std::string::npos)
            _exit(1);
    std::exit(0);
}

TEST_P(ModelLibrary, UnloadsWithDlclose)
{
    // A fresh process, in which nothing has loaded the model yet.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(load_run_unload(GetParam().path), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

INSTANTIATE_TEST_SUITE_P(Built, ModelLibrary, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<BuiltModel> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
