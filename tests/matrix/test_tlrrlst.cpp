/*
 * Exercises tlrrlist, a ring of n records of m doubles that is full of zero records from the
 * start, so an add replaces the oldest record. The contents are read back by cursor in both
 * directions, by index from the oldest, as a matrix and as one contiguous view, and these must
 * agree. The first or last call sets the caller's cursor, and next or prev then moves it until
 * they return null. Small worked cases and refused input come first; the last test replays random
 * adds against a deque.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlrrlst.h"
#include "tlrrlst_cxx.h"

namespace {

using Ring = tl::owned<tlrrlist>;

/* Records from the oldest to the newest, first double of each, by forward iteration. */
std::vector<double> forward(tlrrlist *list)
{
    std::vector<double> out;
    int64_t cur = -1;
    // The cursor lives in the caller, so the list itself keeps no iteration state. next returns
    // null after the newest record instead of going round again.
    for (double *r = tlrrlist_first(list, &cur); r; r = tlrrlist_next(list, &cur))
        out.push_back(*r);
    return out;
}

/* The same, gathered by backward iteration and reversed. */
std::vector<double> backward(tlrrlist *list)
{
    std::vector<double> out;
    int64_t cur = -1;
    // Records arrive newest first; inserting at the front restores the oldest-first order, so the
    // result compares directly with forward.
    for (double *r = tlrrlist_last(list, &cur); r; r = tlrrlist_prev(list, &cur))
        out.insert(out.begin(), *r);
    return out;
}

TEST(RingList, WorkedSequence)
{
    // Three slots take four adds: 1 goes into slot 0 and is overwritten by 4. The slots then hold
    // 4, 2, 3, while reading from the oldest gives 2, 3, 4.
    Ring list(tlrrlist_new(3, 1));
    for (double v : {1.0, 2.0, 3.0, 4.0})
        tlrrlist_add(list.get(), &v);
    EXPECT_EQ(forward(list.get()), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(backward(list.get()), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(*tlrrlist_find(list.get(), 0), 2);
    EXPECT_EQ(*tlrrlist_find(list.get(), 2), 4);
    EXPECT_EQ(*tlrrlist_find(list.get(), 3), 2); /* index n wraps to the oldest */
    EXPECT_EQ(tlrrlist_find(list.get(), 4), nullptr);
    EXPECT_EQ(tlrrlist_find(list.get(), -1), nullptr);
    EXPECT_EQ(tlrrlist_listsize(list.get()), 3);
    EXPECT_EQ(tlrrlist_arraysize(list.get()), 1);
}

TEST(RingList, StartsZeroFilledAndFull)
{
    // There is no empty state. Iteration yields four records before anything has been added, and a
    // caller cannot tell them from added zeros.
    Ring list(tlrrlist_new(4, 1));
    EXPECT_EQ(forward(list.get()), (std::vector<double>{0, 0, 0, 0}));
    int64_t size = 0;
    EXPECT_NE(_tlrrlist_pvtvector(list.get(), &size), nullptr);
    EXPECT_EQ(size, 4);
}

TEST(RingList, OneRecord)
{
    Ring list(tlrrlist_new(1, 1));
    double v = 7;
    tlrrlist_add(list.get(), &v);
    int64_t cur = -1;
    double *r = tlrrlist_first(list.get(), &cur);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*r, 7);
    EXPECT_EQ(tlrrlist_next(list.get(), &cur), nullptr);
    // With one slot the oldest and the newest record are the same, so last must return the pointer
    // that first gave.
    EXPECT_EQ(tlrrlist_last(list.get(), &cur), r);
    EXPECT_EQ(tlrrlist_prev(list.get(), &cur), nullptr);
    // Running off the end leaves the cursor on the last valid record, here offset 0.
    EXPECT_EQ(cur, 0);
}

TEST(RingList, WideRecordsAndMatrix)
{
    Ring list(tlrrlist_new(3, 2));
    double recs[4][2] = {{1, 10}, {2, 20}, {3, 30}, {4, 40}};
    tlrrlist_add(list.get(), recs[0]);
    // wpos counts doubles, not records: one add of width 2 moves it from 0 to 2.
    EXPECT_EQ(list->wpos, 2);
    // The add of recs[2] fills the last slot and the write position wraps, so recs[3] replaces
    // recs[0].
    for (int i = 1; i < 4; ++i)
        tlrrlist_add(list.get(), recs[i]);
    double *oldest = tlrrlist_find(list.get(), 0);
    EXPECT_EQ(oldest[0], 2);
    EXPECT_EQ(oldest[1], 20);
    tl::owned<tlmx> m(tlrrlist_2mx(list.get()));
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(tlmx_rowsize(m.get()), 3);
    ASSERT_EQ(tlmx_colsize(m.get()), 2);
    // Matrix rows run from the oldest record, which is recs[1], hence the shift by one.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(tlmx_val(m.get(), r, c), recs[r + 1][c]);
    /* The private vector is in slot order: slot 0 holds the fourth add. */
    double *data = _tlrrlist_pvtvector(list.get(), nullptr);
    EXPECT_EQ(data[0], 4);
    EXPECT_EQ(data[1], 40);
}

TEST(RingList, RefusesBadSizesAndNulls)
{
    EXPECT_EQ(tlrrlist_new(0, 1), nullptr);
    EXPECT_EQ(tlrrlist_new(1, 0), nullptr);
    EXPECT_EQ(tlrrlist_new(-3, 2), nullptr);
    EXPECT_EQ(tlrrlist_new(INT64_MAX / 2, 3), nullptr); /* n*m overflows */
    // The product 2^60 fits in 64 bits, but at 8 bytes a double the size is 2^63 bytes, one more
    // than INT64_MAX. Checking n*m alone would miss this.
    EXPECT_EQ(tlrrlist_new(int64_t{1} << 40, int64_t{1} << 20), nullptr);
    int64_t cur = 5;
    double v = 1;
    tlrrlist_add(nullptr, &v);
    EXPECT_EQ(tlrrlist_first(nullptr, &cur), nullptr);
    EXPECT_EQ(tlrrlist_last(nullptr, &cur), nullptr);
    EXPECT_EQ(tlrrlist_next(nullptr, &cur), nullptr);
    EXPECT_EQ(tlrrlist_prev(nullptr, &cur), nullptr);
    // None of the refused calls may write through the cursor, so it still holds the 5 set above.
    EXPECT_EQ(cur, 5);
    EXPECT_EQ(tlrrlist_find(nullptr, 0), nullptr);
    EXPECT_EQ(_tlrrlist_pvtvector(nullptr, &cur), nullptr);
    EXPECT_EQ(tlrrlist_listsize(nullptr), 0);
    EXPECT_EQ(tlrrlist_arraysize(nullptr), 0);
    EXPECT_EQ(tlrrlist_2mx(nullptr), nullptr);
    Ring list(tlrrlist_new(2, 2));
    EXPECT_EQ(tlrrlist_first(list.get(), nullptr), nullptr);
    tlrrlist_add(list.get(), nullptr);
    /* A cursor that names no record is refused, not followed out of the array. */
    for (int64_t bad : {int64_t{-2}, int64_t{1}, int64_t{4}, int64_t{1000}}) {
        // Cursors are offsets in doubles, so this 2 by 2 list has valid ones only at 0 and 2. The
        // value 1 falls inside a record, 4 is one past the array, and -2 is a multiple of the
        // width but negative.
        cur = bad;
        EXPECT_EQ(tlrrlist_next(list.get(), &cur), nullptr);
        EXPECT_EQ(tlrrlist_prev(list.get(), &cur), nullptr);
        EXPECT_EQ(cur, bad);
    }
}

/* Random single and bulk adds against a deque of the last n records, across many wrap-arounds. */
TEST(RingList, MatchesDequeModelAcrossWrapArounds)
{
    // A fixed seed makes a failing sequence repeat on the next run.
    std::mt19937_64 rng(11);
    for (int64_t n : {1, 2, 3, 5, 8}) {
        for (int64_t m : {1, 3}) {
            Ring list(tlrrlist_new(n, m));
            // The model starts with n zero records, as a new ring does, and each pop is paired
            // with a push, so its length stays n.
            std::deque<std::vector<double>> model(n, std::vector<double>(m, 0.0));
            double next = 1;
            for (int step = 0; step < 200; ++step) {
                // Counts run from 0 to 2n + 1, so a bulk add may be empty, partial, or longer than
                // two full turns. For n = 3 that is 0 to 7 records.
                int64_t count = static_cast<int64_t>(rng() % (2 * n + 2));
                std::vector<double> batch;
                for (int64_t r = 0; r < count; ++r) {
                    std::vector<double> rec;
                    for (int64_t j = 0; j < m; ++j)
                        rec.push_back(next++);
                    batch.insert(batch.end(), rec.begin(), rec.end());
                    model.pop_front();
                    model.push_back(rec);
                }
                // The same batch goes in at once or record by record, and both ways must leave the
                // same contents. After an overlong bulk add only the last n records remain.
                if (rng() % 2) {
                    tlrrlist_addn(list.get(), batch.data(), count);
                } else {
                    for (int64_t r = 0; r < count; ++r)
                        tlrrlist_add(list.get(), batch.data() + r * m);
                }
                // The write position stays inside the array and on a record boundary. Off the
                // boundary, the next add would straddle two records.
                ASSERT_GE(list->wpos, 0);
                ASSERT_LT(list->wpos, n * m);
                ASSERT_EQ(list->wpos % m, 0);
                std::vector<double> firsts;
                for (int64_t i = 0; i < n; ++i) {
                    double *rec = tlrrlist_find(list.get(), i);
                    ASSERT_NE(rec, nullptr);
                    for (int64_t j = 0; j < m; ++j)
                        ASSERT_EQ(rec[j], model[i][j]) << "n=" << n << " m=" << m << " i=" << i;
                    firsts.push_back(model[i][0]);
                }
                ASSERT_EQ(forward(list.get()), firsts);
                ASSERT_EQ(backward(list.get()), firsts);
                /* All records side by side from the oldest, across the wrap. */
                const double *view = tlrrlist_view(list.get());
                // Record i starts at i * m whichever slot it occupies. Later steps go on adding
                // after this call, so taking a view must leave the ring in working order.
                for (int64_t i = 0; i < n; ++i)
                    for (int64_t j = 0; j < m; ++j)
                        ASSERT_EQ(view[i * m + j], model[i][j]);
            }
        }
    }
}

} // namespace
