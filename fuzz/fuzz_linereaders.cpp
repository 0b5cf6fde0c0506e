// Arbitrary bytes through every token and line reader, the splitters, the netlist line
// utilities and the engineering-number reader: nothing may crash, hang or read out of bounds,
// and the plain line reader must give back every byte that is not a line end.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "tllist.h"
#include "tlmem.h"
#include "tlobj_cxx.h"
#include "tlspctof.h"
#include "tlstrm.h"
#include "tlstrm_cxx.h"

namespace {

tlstrm *stream_of(const uint8_t *data, size_t size)
{
    tlstrm *s = tlstrmMake(nullptr);
    tl::strm_append(s, reinterpret_cast<const char *>(data), (int64_t)size);
    return s;
}

void drain(int64_t (*reader)(tlstrm *, char **), tlstrm *s, size_t size)
{
    tlstrm_rewind(s);
    for (size_t calls = 0;; calls++) {
        if (calls > size + 1)
            abort();  // every call consumes input or reports the end
        char *text = nullptr;
        int64_t code = reader(s, &text);
        tlfree(text);
        if (code == -1)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tl::owned<tlstrm> s(stream_of(data, size));

    std::string joined;
    for (int64_t last = 0; last != -1;) {
        tl::owned<tlstrm> line(
            _tlstrmgettokenstrm(s.get(), &last, "\n\r", nullptr, nullptr, nullptr, nullptr));
        if (line)
            joined.append(line->buf, (size_t)line->len - 1);
    }
    std::string expect;
    for (size_t i = 0; i < size; i++)
        if (data[i] != '\n' && data[i] != '\r')
            expect.push_back((char)data[i]);
    if (joined != expect)
        abort();

    drain(tlstrmgettoken, s.get(), size);
    drain(tlstrmgetspcline, s.get(), size);
    drain(tlstrmgethspcline, s.get(), size);
    drain(tlstrmgetnonemptyhspcline, s.get(), size);

    // The general reader with sets taken from the first bytes.
    if (size >= 10) {
        std::string sets(reinterpret_cast<const char *>(data), 10);
        std::string d = sets.substr(0, 2), c = sets.substr(2, 2), cl = sets.substr(4, 2),
                    cm = sets.substr(6, 2), q = sets.substr(8, 2);
        tlstrm_rewind(s.get());
        for (int64_t last = 0, calls = 0; last != -1; calls++) {
            if ((size_t)calls > size + 1)
                abort();
            char *t = _tlstrmgettoken(s.get(), &last, d.c_str(), c.c_str(), cl.c_str(),
                                      cm.c_str(), q.c_str());
            tlfree(t);
        }
    }

    std::string text(reinterpret_cast<const char *>(data), size);
    tlDestroy(tlstrmtokenslistquote(text.c_str(), nullptr, "\"'"));
    tlDestroy(tlstrmtokenslist(text.data(), " ,="));
    tlstrm_rewind(s.get());
    tlDestroy(_tlstrmstripcommentfromcontinuationchar(s.get(), nullptr, nullptr));
    tlstrm_rewind(s.get());
    tlDestroy(_tlstrm2contcharbrokenlinestrm(s.get(), "+", 1 + (int64_t)(size % 13), "*", "$",
                                             nullptr));

    std::string numtext(reinterpret_cast<const char *>(data), size);
    double x = tlspcatof(numtext.c_str());
    tlfree(tldtoa(x));
    int64_t n;
    tldbl2i64(x, -1000, 1000, &n);
    return 0;
}
