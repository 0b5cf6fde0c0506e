// zorbik_contract: makes the bad host calls of a receiver or a transmitter against a built model
// and reports each one; exits 1 when any of them does not fail cleanly.
#include <cstdio>
#include <string>

#include "badinput.h"

int main(int argc, char **argv)
{
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "rx" && kind != "tx") {
        std::fprintf(stderr, "usage: zorbik_contract rx|tx MODEL\n");
        return 2;
    }
    amihost::Model model;
    if (!model.load(argv[2])) {
        std::fprintf(stderr, "zorbik_contract: %s\n", model.error().c_str());
        return 1;
    }
    const amihost::Link link;
    int failed = 0;
    auto report = [&](const std::string &name, const std::string &wrong) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s %s%s%s\n", wrong.empty() ? "ok  " : "FAIL", name.c_str(),
                     wrong.empty() ? "" : ": ", wrong.c_str());
        failed += !wrong.empty();
    };
    for (const amihost::BadInput &c : amihost::bad_inputs(kind, link))
        report(c.name, amihost::check_bad_input(model, c, link));
    report("calls without an instance", amihost::check_calls_without_instance(model));
    std::fprintf(stderr, "%d of the bad host calls did not fail cleanly\n", failed);
    return failed ? 1 : 0;
}
