// Expression evaluators, the file cipher, the simulator listings, the Touchstone reader, the
// network-parameter conversions and the xy-curve tables with each of their allocations failing
// in turn: every run ends in a clean failure or in the full result, never in a result with
// something missing, and nothing leaks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tlcrypt.h"
#include "tlexpr.h"
#include "tlmem_fault.h"
#include "tlmx.h"
#include "tlobj.h"
#include "tlobj_cxx.h"
#include "tlparam.h"
#include "tlstrm.h"
#include "tltree.h"
#include "tlxyc.h"

namespace {

using faults::each_allocation_fails;
using faults::unarmed;
using Mx = tl::owned<tlmx>;
using Strm = tl::owned<tlstrm>;

// Everything a table holds, in one text: size, form, every element and the printed column
// header and data descriptors.
std::string snapshot(tlmx *m)
{
    if (!m)
        return "none";
    std::string out = std::to_string(tlmx_rowsize(m)) + "x" + std::to_string(tlmx_colsize(m)) +
                      (tlmx_IsCmplx(m) ? "c" : "r");
    char buf[64];
    for (int64_t r = 0; r < tlmx_rowsize(m); ++r)
        for (int64_t c = 0; c < tlmx_colsize(m); ++c) {
            const tlcmplx z = tlmx_cval(m, r, c);
            std::snprintf(buf, sizeof buf, " %.17g,%.17g", z.re, z.im);
            out += buf;
        }
    for (tlTree *t : {tlmx_hdr(m), tlmx_datadescriptors(m)}) {
        char *p = t ? tlTreePrint_nopp(t) : nullptr;
        out += std::string(" | ") + (p ? p : "-");
        tlfree(p);
    }
    return out;
}

// A tree (or any item) as printed on one line.
std::string printed(void *item)
{
    char *p = item ? tlTreePrint_nopp(item) : nullptr;
    std::string out = p ? p : "none";
    tlfree(p);
    return out;
}

// Runs make() with each allocation failing in turn: a run gives none or exactly the result of
// a run without failures (compared through show, which runs unarmed).
template <class Make, class Show>
void none_or_whole(const std::string &what, Make make, Show show)
{
    const std::string whole = show(make());
    ASSERT_NE(whole, "none") << what;
    each_allocation_fails(what, [&] {
        auto r = make();
        if (!r)
            return false;
        EXPECT_EQ(unarmed([&] { return show(r); }), whole) << what;
        return true;
    });
}

// A failed evaluation's message: the shortage, or none when that text itself could not be made.
void expect_shortage_message(const char *msg, const char *what)
{
    if (msg) {
        EXPECT_STREQ(msg, "ExpAbort: Unable to allocate memory") << what;
    }
}

TEST(AllocationFailure, ExpressionEvaluators)
{
    const char *text = "if (2 >= 1) (sqrt(16) + 2^3 * (1 - 0.5) + abs(-1e0)) else (0)";
    // The real evaluator: the value with no message, or 0 with the shortage's message (when one
    // could be made), whether the tree or the value could not be made.
    struct RealCase { const char *text; double value; };
    for (const RealCase &c : {RealCase{text, 9.0}, RealCase{"1+2*3", 7.0}}) {
        each_allocation_fails(std::string("real evaluator ") + c.text, [&] {
            char *msg = nullptr;
            const double v = tlevalexprstr(c.text, &msg);
            const bool ok = msg == nullptr && v == c.value;
            EXPECT_TRUE(ok || v == 0.0) << v;
            expect_shortage_message(msg, c.text);
            tlfree(msg);
            return ok;
        });
        tl::owned<tlTree> tree(_tlmakeexprtree(c.text));
        ASSERT_TRUE(tree);
        each_allocation_fails(std::string("real evaluator, re-parsed ") + c.text, [&] {
            char *msg = nullptr;
            const double v = _tlexpreval(tree.get(), 0, &msg, nullptr, nullptr);
            const bool ok = msg == nullptr && v == c.value;
            EXPECT_TRUE(ok || v == 0.0) << v;
            expect_shortage_message(msg, c.text);
            tlfree(msg);
            return ok;
        });
    }
    tl::owned<tlTree> tree(_tlmakeexprtree(text));
    ASSERT_TRUE(tree);
    // The tree evaluator: a double item of the value, a string concatenation, or none.
    for (const char *t : {text, "\"ab\" + \"cd\" - \"b\" == \"acd\""}) {
        none_or_whole(std::string("tree evaluator ") + t, [&] {
            char *msg = nullptr;
            tl::owned<tlTreeItem> v(tlmoretleralevalexprstr(t, &msg));
            if (!v)
                expect_shortage_message(msg, t);
            tlfree(msg);
            return v;
        }, [](const tl::owned<tlTreeItem> &v) { return printed(v.get()); });
        none_or_whole(std::string("tree evaluator, re-parsed ") + t, [&] {
            tl::owned<tlTree> parsed(unarmed([&] { return _tlmakeexprtree(t); }));
            char *msg = nullptr;
            tl::owned<tlTreeItem> v(_tlmoretleralexpreval(parsed.get(), 0, &msg, nullptr,
                                                          nullptr, nullptr));
            if (!v)
                expect_shortage_message(msg, t);
            tlfree(msg);
            return v;
        }, [](const tl::owned<tlTreeItem> &v) { return printed(v.get()); });
    }
    none_or_whole("substitution, re-parsed", [&] {
        tlTree *unresolved = nullptr;
        tl::owned<tlTree> s(_tlexprsubstitute(tree.get(), 0, nullptr, nullptr, &unresolved));
        tlDestroy(unresolved);
        return s;
    }, [](const tl::owned<tlTree> &s) { return printed(s.get()); });
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, FileCipher)
{
    const std::string plain = "line one\r\nline two\n" + std::string(40, 'x');
    Strm src(tlstrmStr2Strm(plain.c_str()));
    auto bytes = [](const Strm &s) {
        return s ? std::string(s->buf, s->buf + s->len) : std::string("none");
    };
    none_or_whole("XTEA passes", [&] {
        tlstrm_rewind(src.get());
        return Strm(tlcrypt(src.get(), "a key of some length", 1));
    }, bytes);
    none_or_whole("file with a key", [&] {
        return Strm(tlstrmpubpvtalphacrypt(src.get(), "secret"));
    }, bytes);
    none_or_whole("file with a derived key, carriage returns dropped", [&] {
        return Strm(tlstrmglobcrypt_ctrlR(src.get()));
    }, bytes);
    Strm keyed(tlstrmpubpvtalphacrypt(src.get(), "secret"));
    Strm derived(tlstrmglobcrypt(src.get()));
    ASSERT_TRUE(keyed && derived);
    none_or_whole("reading a file with its key", [&] {
        tlstrm_rewind(keyed.get());
        char *msg = nullptr;
        Strm out(tlstrmpubpvtalphadcrypt(keyed.get(), "secret", &msg));
        tlfree(msg);
        return out;
    }, bytes);
    none_or_whole("reading a file with a derived key", [&] {
        tlstrm_rewind(derived.get());
        return Strm(tlstrmglobdcrypt(derived.get()));
    }, bytes);
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, SimulatorListingsAreNeverReadAsTables)
{
    // Each listing also reads as a table (its "0 0" and data lines are data rows): a run that
    // could not finish recognising it must give none, not that table, and never a header short
    // of a name.
    const char *texts[] = {
        "A!Time!Node!Potential!NodeName!\nS!0!1!1!v out!\nS!0!2!2!in!\n0 0\n"
        "S!1e-9!1!0.5!v out!\nS!1e-9!2!0.25!in!\n",
        "* HSPICE run\nx\ntime voltage\n out\n0 1\n1n 0.5\ny\nx\ntime voltage\n in\n"
        "0 2\n1n 0.25\ny\nx\nvolt voltage voltage\n a b\n0 3 4\n1n 5 6\ny\n",
    };
    for (const char *text : texts)
        none_or_whole(text, [&] { return Mx(tlmx_readstr(text, 0)); },
                      [](const Mx &m) { return snapshot(m.get()); });
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, TouchstoneReader)
{
    const char *texts[] = {
        "! two ports\n# MHz S MA R 50\n1 0.9 10 0.1 20\n0.1 30 0.8 40\n"
        "2 0.8 15 0.2 25\n0.2 35 0.7 45\n",
        "# GHz S RI R 50 75\n1 1 2 3 4 5 6\n7 8 9 10 11 12\n13 14 15 16 17 18\n",
        "* deck\ndatapoints sparam\ndataunit = GHz\nR = 50\nf = 1\n0.5 0.1\nf = 2\n0.4 0.2\nend\n",
        "freq re im\n## MHz S DB R 50\n1 -3 45\n2 -6 90\n",
    };
    for (const char *text : texts)
        for (int64_t dc : {0, 1}) {
            Strm s(tlstrmStr2Strm(text));
            none_or_whole(std::string("read, dc ") + std::to_string(dc) + ": " + text,
                          [&] { return Mx(tlmx_readristrm(s.get(), dc)); },
                          [](const Mx &m) { return snapshot(m.get()); });
        }
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, NetworkParameterConversions)
{
    Strm s(tlstrmStr2Strm("# GHz S RI R 50 75\n1 0.1 0.2 0.3 0.1 0.3 0.1 0.2 -0.1\n"
                          "2 0.2 0.1 0.1 0.3 0.1 0.3 0.1 -0.2\n"));
    Mx two(tlmx_readristrm(s.get(), 0));
    ASSERT_TRUE(two);
    Mx a(tlmx_newlpk(2, 1, 0, nullptr));
    tlmx_installr(a.get(), 0, 0, 1.0);
    tlmx_installr(a.get(), 1, 0, 1.0);
    auto show = [](const Mx &m) { return snapshot(m.get()); };
    none_or_whole("to Y", [&] { return Mx(tlmx_fmx2y(two.get())); }, show);
    none_or_whole("zero diagonal", [&] { return Mx(tlmx_fmxsetzerodiag(two.get())); }, show);
    none_or_whole("cascade", [&] { return Mx(tlmx_fmxcascade(two.get(), two.get())); }, show);
    none_or_whole("N to M ports", [&] { return Mx(tlmx_fmxn2m(two.get(), a.get())); }, show);
    none_or_whole("matrix at a frequency", [&] { return Mx(tlmx_fmxrow2mx(two.get(), 0, 1.5e9)); },
                  show);
    Mx s1(tlmx_fmxrow2mx(two.get(), 0, 1.5e9));
    Mx z0(tlmx_newlpk(2, 2, 0, nullptr));
    tlmx_installr(z0.get(), 0, 0, 50.0);
    tlmx_installr(z0.get(), 1, 1, 75.0);
    ASSERT_TRUE(s1 && z0);
    none_or_whole("S to Z", [&] { return Mx(s2z(s1.get(), z0.get())); }, show);
    none_or_whole("S to Y", [&] { return Mx(_tlmx_s2y(s1.get(), z0.get())); }, show);
    Mx z(s2z(s1.get(), z0.get()));
    ASSERT_TRUE(z);
    none_or_whole("Z to S", [&] { return Mx(z2s(z.get(), z0.get())); }, show);
    none_or_whole("Y to S", [&] { return Mx(y2s(z.get(), z0.get())); }, show);
    EXPECT_TRUE(faults::no_leak());
}

TEST(AllocationFailure, XyCurveTables)
{
    Strm s(tlstrmStr2Strm("f a b\n## Hz S RI R 50\n0 1 2\n1 3 4\n1 5 6\n2 7 8\n3 9 10\n"));
    Mx table(tlmx_readstrm(s.get(), 0));
    ASSERT_TRUE(table);
    auto show = [](const tl::owned<tlTree> &t) {
        if (!t)
            return std::string("none");
        // The curves' points, then the extension.
        std::string out = printed(t.get());
        tlTreeItem *h = nullptr;
        char buf[64];
        for (tlxyc *c = _tlxyctbl_first(t.get(), &h); c; c = _tlxyctbl_next(&h)) {
            tlRBNode *ph = nullptr;
            out += " |";
            for (tlxycpair *p = _tlxycfirst(c, &ph); p; p = _tlxycnext(&ph)) {
                std::snprintf(buf, sizeof buf, " %g:%g", p->x.re, p->y.re);
                out += buf;
            }
        }
        return out + " | " + printed(tlObjFindDataXt(t.get(), 1));
    };
    none_or_whole("read", [&] { return tl::owned<tlTree>(tlxyc_tblreadmx(table.get())); }, show);
    tl::owned<tlTree> xy(tlxyc_tblreadmx(table.get()));
    ASSERT_TRUE(xy);
    none_or_whole("write", [&] { return Mx(tlxyc_tblwritemx(xy.get(), 0, 1)); },
                  [](const Mx &m) { return snapshot(m.get()); });
    EXPECT_TRUE(faults::no_leak());
}

} // namespace
