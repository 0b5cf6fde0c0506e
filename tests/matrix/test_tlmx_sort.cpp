// Sorting rows, inserting columns, appending rows, column extremes, flipping and padding.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "mxfixture.h"
#include "pyoracle.h"
#include "tltree.h"

namespace {

using namespace mxfixture;

// Column 1 holds each row's original number, so after the sort it is the permutation itself and
// can be compared with numpy's stable argsort. With ten possible keys for 300 rows, ties are
// certain, and a sort that reorders equal keys would show up here.
TEST(MatrixSort, StableAgainstArgsort)
{
    // Keys with many ties; column 1 records the original row.
    std::mt19937_64 gen(3);
    std::uniform_int_distribution<int> key(0, 9);
    const int64_t rows = 300;
    std::vector<double> keys, v;
    for (int64_t r = 0; r < rows; ++r) {
        keys.push_back(key(gen) * 0.5);
        v.push_back(keys.back());
        v.push_back(static_cast<double>(r));
    }
    // Both storage kinds go in, but the sorted result must come out as TLMX_LPK either way.
    for (uint32_t kind : {TLMX_LPK, TLMX_TABLE}) {
        Mx m(make_real(rows, 2, v, kind));
        Mx s(tlmx_sort(m.get(), 0));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, TLMX_LPK);
        const std::vector<double> want = oracle::run(
            "print(*np.argsort(np.array(" + oracle::list(keys) + "),kind='stable'))");
        EXPECT_EQ(stored_column(s.get(), 1), want);
    }
    // The worked case: 3, 1, 2, 1 gives 1, 1, 2, 3 with the first 1 first.
    Mx w(make_real(4, 2, {3, 0, 1, 1, 2, 2, 1, 3}));
    Mx ws(tlmx_sort(w.get(), 0));
    EXPECT_EQ(reals(ws.get()), (std::vector<double>{1, 1, 1, 3, 2, 2, 3, 0}));
    // Column 2 is one past the last of the two columns. A bad index gives null, just as a null
    // matrix does.
    EXPECT_EQ(tlmx_sort(w.get(), 2), nullptr);
    EXPECT_EQ(tlmx_sort(w.get(), -1), nullptr);
    EXPECT_EQ(tlmx_sort(nullptr, 0), nullptr);
}

TEST(MatrixSort, ComplexKeysAndOwnCompare)
{
    // The expected order starts with 0+5i, whose magnitude is the largest, so the default order is
    // not by magnitude. Real parts decide first, and the imaginary part then puts 1+1i before
    // 1+2i.
    Mx m(make(3, 1, {{1, 2}, {1, 1}, {0, 5}}, true));
    Mx s(tlmx_sort(m.get(), 0));
    EXPECT_EQ(values(s.get()), (std::vector<cd>{{0, 5}, {1, 1}, {1, 2}}));
    EXPECT_EQ(s->cmplx, 1);
    // Descending by real part through a compare on sort records.
    auto desc = [](void *a, void *b) -> int64_t {
        const tlmxsortrec *x = static_cast<const tlmxsortrec *>(a);
        const tlmxsortrec *y = static_cast<const tlmxsortrec *>(b);
        // Passing y before x reverses the order. A record carries its matrix, row and column
        // rather than the value, so the compare has to fetch both values itself.
        return comparecreal(tlmx_cval(y->m, y->row, y->col), tlmx_cval(x->m, x->row, x->col));
    };
    Mx d(tlmx_sortcmp(m.get(), 0, desc));
    EXPECT_EQ(values(d.get()), (std::vector<cd>{{1, 2}, {1, 1}, {0, 5}})); // ties keep order
}

TEST(MatrixSort, InsertColumns)
{
    Mx a(make_real(2, 2, {1, 2, 3, 4}));
    Mx b(make_real(3, 1, {7, 8, 9})); // row 2 is not used
    struct Case {
        int64_t k;
        std::vector<double> want;
    };
    // k is the column position that b's column takes in the result, limited to 0 .. 2: -5 acts as
    // 0 and 9 as 2. For k = 1, row 0 turns from 1, 2 into 1, 7, 2.
    const Case cases[] = {
        {-5, {7, 1, 2, 8, 3, 4}},
        {0, {7, 1, 2, 8, 3, 4}},
        {1, {1, 7, 2, 3, 8, 4}},
        {2, {1, 2, 7, 3, 4, 8}},
        {9, {1, 2, 7, 3, 4, 8}},
    };
    for (const Case &c : cases) {
        Mx r(tlmx_insert(a.get(), b.get(), c.k));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->rows, 2);
        EXPECT_EQ(reals(r.get()), c.want) << c.k;
    }
    // Rows that b lacks read 0; a real a keeps real parts only.
    Mx tall(make_real(3, 1, {1, 2, 3}));
    // The single row 5+6i lands in a real result, so 6 is dropped, and rows 1 and 2 get 0 in the
    // new column.
    Mx shortc(make(1, 1, {{5, 6}}, true));
    Mx r(tlmx_insert(tall.get(), shortc.get(), 1));
    EXPECT_EQ(r->cmplx, 0);
    EXPECT_EQ(reals(r.get()), (std::vector<double>{1, 5, 2, 0, 3, 0}));
    EXPECT_EQ(tlmx_insert(a.get(), nullptr, 0), nullptr);
}

// Header naming the columns of m.
void name_columns(tlmx *m, std::vector<const char *> names)
{
    // The tree is not destroyed here, so a successful install leaves it to the matrix. The ASSERT
    // below ends only this helper on failure, not the calling test.
    tlTree *h = tlTreeMake();
    for (const char *n : names)
        tlTreeAppendStr(h, n);
    ASSERT_EQ(tlmx_hdrinstall(m, h), 1);
}

std::vector<std::string> names(tlmx *m)
{
    // Copying into std::string lets the names outlive the matrix, which the callers need because
    // they pass temporaries that die at the end of the statement.
    std::vector<std::string> out;
    tlTreeItem *h = nullptr;
    for (const char *s = tlTreeFirstStr(tlmx_hdr(m), &h); s; s = tlTreeNextStr(&h))
        out.emplace_back(s);
    return out;
}

TEST(MatrixSort, InsertMergesCompleteHeaders)
{
    Mx a(make_real(1, 2, {1, 2}));
    Mx b(make_real(1, 1, {7}));
    name_columns(a.get(), {"f", "g"});
    name_columns(b.get(), {"x"});
    using Names = std::vector<std::string>;
    // Header names must follow the same position limits as the columns: -5 puts x in front and 7
    // puts it last.
    EXPECT_EQ(names(Mx(tlmx_insert(a.get(), b.get(), -5)).get()), (Names{"x", "f", "g"}));
    EXPECT_EQ(names(Mx(tlmx_insert(a.get(), b.get(), 0)).get()), (Names{"x", "f", "g"}));
    EXPECT_EQ(names(Mx(tlmx_insert(a.get(), b.get(), 1)).get()), (Names{"f", "x", "g"}));
    EXPECT_EQ(names(Mx(tlmx_insert(a.get(), b.get(), 7)).get()), (Names{"f", "g", "x"}));
    // One header missing: the result has none.
    Mx plain(make_real(1, 1, {7}));
    Mx r(tlmx_insert(a.get(), plain.get(), 1));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(tlmx_hdr(r.get()), nullptr);
    // Padding keeps a complete header; sorting drops it.
    EXPECT_EQ(names(Mx(tlmx_pad(a.get(), 2, 0)).get()), (Names{"f", "g"}));
    EXPECT_EQ(tlmx_hdr(Mx(tlmx_sort(a.get(), 0)).get()), nullptr);
}

TEST(MatrixSort, AppendRows)
{
    Mx a(make_real(2, 2, {1, 2, 3, 4}));
    Mx b(make_real(1, 2, {5, 6}));
    // The last argument picks the side: 0 puts b's rows after a's, 1 puts them before. Differing
    // column counts, as with c below, give null.
    Mx ab(_tlmx_append(a.get(), b.get(), 0));
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->kind, TLMX_TABLE); // grown by writes past the end
    EXPECT_EQ(reals(ab.get()), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    Mx ba(_tlmx_append(a.get(), b.get(), 1));
    EXPECT_EQ(reals(ba.get()), (std::vector<double>{5, 6, 1, 2, 3, 4}));
    Mx c(make_real(1, 3, {1, 2, 3}));
    EXPECT_EQ(_tlmx_append(a.get(), c.get(), 0), nullptr);
}

TEST(MatrixSort, ExtremesKeepFirstOccurrence)
{
    Mx m(make_real(3, 1, {1, -3, 3}));
    // Each result column holds four rows: low value, high value, low row, high row. Without a
    // compare the order is by magnitude, so -3 and 3 tie for the high place and the earlier one,
    // -3 in row 1, wins with its sign kept.
    Mx mag(_tlmx_minmax(m.get(), nullptr));
    EXPECT_EQ(reals(mag.get()), (std::vector<double>{1, -3, 0, 1}));
    Mx re(_tlmx_minmax_real(m.get()));
    EXPECT_EQ(reals(re.get()), (std::vector<double>{-3, 3, 1, 2}));
    Mx one(make_real(1, 1, {4}));
    EXPECT_EQ(reals(Mx(_tlmx_minmax(one.get(), comparecreal)).get()),
              (std::vector<double>{4, 4, 0, 0}));
    // A complex column's extremes keep only real parts.
    Mx c(make(2, 1, {{1, 1}, {0, 5}}, true));
    Mx ce(_tlmx_minmax(c.get(), nullptr));
    EXPECT_EQ(ce->cmplx, 0);
    EXPECT_EQ(reals(ce.get()), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(_tlmx_minmax(nullptr, nullptr), nullptr);

    // Random columns with ties against numpy's first-occurrence argmin/argmax.
    std::mt19937_64 gen(5);
    std::uniform_int_distribution<int> d(-6, 6);
    std::vector<double> v;
    for (int i = 0; i < 40 * 3; ++i)
        v.push_back(d(gen));
    Mx r(make_real(40, 3, v));
    Mx er(_tlmx_minmax_real(r.get()));
    Mx em(_tlmx_minmax(r.get(), comparecmag));
    // The second pass searches abs(a) but prints from a, so signs survive as in the matrix result.
    // Each pass prints 12 numbers in the row order of the result, real order first, which is why
    // got is joined as er and then em.
    const std::vector<double> want = oracle::run(
        "a=np.array(" + oracle::list(v) + ").reshape(40,3)\n"
        "for b in (a, abs(a)):\n"
        "  lo=b.argmin(0); hi=b.argmax(0); k=np.arange(3)\n"
        "  print(*a[lo,k], *a[hi,k], *lo, *hi)\n");
    std::vector<double> got = reals(er.get());
    const std::vector<double> gm = reals(em.get());
    got.insert(got.end(), gm.begin(), gm.end());
    EXPECT_EQ(got, want);
}

TEST(MatrixSort, CompanionAndFlip)
{
    Mx m(make_real(3, 2, {1, 10, 3, 10, 2, 10}));
    // e stays a raw pointer because the matrix keeps it once installed. The refused matrix further
    // down sits in its own Mx instead, since a refusal must leave ownership with the caller.
    tlmx *e = _tlmx_minmax_real(m.get());
    _tlmx_installminmax(m.get(), e);
    EXPECT_EQ(m->minmax, e);
    _tlmx_installminmax(m.get(), e); // already installed: kept
    EXPECT_EQ(m->minmax, e);
    Mx wrong(tlmx_newlpk(4, 5, 0, nullptr));
    _tlmx_installminmax(m.get(), wrong.get()); // column counts differ: refused
    EXPECT_EQ(m->minmax, e);

    // Column 0 mirrored within 1 .. 3; column 1 (one value) kept, not 0/0.
    Mx f(_tlmx_flipminmax(m.get(), comparecreal, -1, nullptr));
    // A mirrored value is low + high - x, here 4 - x, so 1, 3, 2 becomes 3, 1, 2.
    EXPECT_EQ(reals(f.get()), (std::vector<double>{3, 10, 1, 10, 2, 10}));
    // The index 0 names a column to leave alone, where -1 names none. With column 0 skipped and
    // column 1 constant, the whole matrix comes back unchanged.
    Mx skip(_tlmx_flipminmax(m.get(), comparecreal, 0, e));
    EXPECT_EQ(reals(skip.get()), reals(m.get()));
    EXPECT_EQ(_tlmx_flipminmax(nullptr, nullptr, 0, nullptr), nullptr);
}

TEST(MatrixSort, PadLikeNpPad)
{
    Mx m(make_real(3, 2, {1, 4, 2, 5, 3, 6}));
    int fill = 1;
    struct Case {
        int64_t n, front;
        const void *fill;
        int64_t centre;
        const char *numpy; // np.pad arguments for a
    };
    // Without centre, front picks the end, and a non-null fill repeats the edge row instead of
    // adding zeros. With centre set, the edge row is repeated whatever fill is, and n / 2 rows go
    // in front with the rest behind: 3 splits into 1 and 2, and 1 into 0 and 1 even though front
    // is 1.
    const Case cases[] = {
        {2, 0, nullptr, 0, "((0,2),(0,0))"},
        {2, 1, nullptr, 0, "((2,0),(0,0))"},
        {2, 0, &fill, 0, "((0,2),(0,0)),mode='edge'"},
        {2, 1, &fill, 0, "((2,0),(0,0)),mode='edge'"},
        {3, 0, nullptr, 1, "((1,2),(0,0)),mode='edge'"},
        {1, 1, &fill, 1, "((0,1),(0,0)),mode='edge'"},
        {0, 0, nullptr, 0, "((0,0),(0,0))"},
    };
    std::string program = "a=np.array([[1.,4],[2,5],[3,6]])\n";
    for (const Case &c : cases)
        program += "print(*np.pad(a," + std::string(c.numpy) + ").ravel())\n";
    // One Python run answers all the cases in a single flat list. A case takes (3 + n) * 2
    // numbers, and the offset at walks through them in table order, so both loops over cases must
    // keep the same order.
    const std::vector<double> want = oracle::run(program);
    for (uint32_t kind : {TLMX_LPK, TLMX_TABLE}) {
        Mx src(make_real(3, 2, {1, 4, 2, 5, 3, 6}, kind));
        size_t at = 0;
        for (const Case &c : cases) {
            Mx p(_tlmx_pad2(src.get(), c.n, c.front, c.fill, c.centre));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->kind, TLMX_LPK);
            const std::vector<double> got = reals(p.get());
            // This has to stop the test before the iterators below could run past the end of want.
            ASSERT_LE(at + got.size(), want.size());
            EXPECT_EQ(got, std::vector<double>(want.begin() + at, want.begin() + at + got.size()))
                << c.numpy;
            at += got.size();
        }
        EXPECT_EQ(at, want.size());
    }
    Mx z(make(1, 1, {{1, 2}}, true));
    Mx zp(tlmx_pad(z.get(), 1, 1));
    EXPECT_EQ(values(zp.get()), (std::vector<cd>{{0, 0}, {1, 2}}));
    EXPECT_EQ(tlmx_pad(m.get(), -1, 0), nullptr);
    // Adding INT64_MAX to the three existing rows would overflow int64_t, so the count must be
    // refused before the sum is formed.
    EXPECT_EQ(tlmx_pad(m.get(), INT64_MAX, 0), nullptr);
    EXPECT_EQ(tlmx_pad(nullptr, 1, 0), nullptr);
}

} // namespace
