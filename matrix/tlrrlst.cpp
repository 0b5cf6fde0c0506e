/*
 * Keeps a circular array of equal-sized records in which one number, wpos, fixes the age of every
 * record. Adds write at that position in both halves of the array and only then advance it, so the
 * halves stay identical. The readers start from the same position: cursor walks and lookups wrap
 * around inside the first half, while the view runs on into the mirror instead.
 */
#include "tlrrlst.h"

#include <cstring>

#include "tlmem.h"
#include "tlmx.h"
#include "tlobj_cxx.h"
#include "tlrrlst_cxx.h"

namespace {

// Runs as the object's destructor, handed to new_obj below; the array goes first because its
// pointer is stored in the object.
void destroy_ring(void *obj)
{
    auto *list = static_cast<tlrrlist *>(obj);
    tlfree(list->data);
    tlfree(list);
}

/* A cursor names a record when it lies inside the array on a record boundary. */
bool valid_cursor(const tlrrlist *list, int64_t pos)
{
    return pos >= 0 && pos < list->capacity && pos % list->recsize == 0;
}

/* The oldest record's position: the write position (kept below the capacity by every add). */
int64_t oldest_pos(const tlrrlist *list)
{
    return list->wpos >= list->capacity ? 0 : list->wpos;
}

/* One record back from pos, circularly. */
int64_t before(const tlrrlist *list, int64_t pos)
{
    pos -= list->recsize;
    // With 3 records of 2 doubles, position 0 steps to -2 and so wraps to 4, the last slot.
    return pos < 0 ? list->capacity - list->recsize : pos;
}

/* One record on from pos, circularly. */
int64_t after(const tlrrlist *list, int64_t pos)
{
    pos += list->recsize;
    return pos >= list->capacity ? 0 : pos;
}

} // namespace

tlrrlist *tlrrlist_new(int64_t n, int64_t m)
{
    // Dividing instead of multiplying keeps the test itself from overflowing, and the 2 leaves
    // room for the mirror: 2 * n * m fits in an int64_t afterwards.
    if (n <= 0 || m <= 0 || n > INT64_MAX / 2 / m)
        return nullptr;
    auto *list = tl::new_obj<tlrrlist>(destroy_ring);
    if (!list)
        return nullptr;
    list->data = static_cast<double *>(tlcalloc(2 * n * m, sizeof(double))); /* and its mirror */
    if (!list->data) {
        tlfree(list);
        return nullptr;
    }
    list->capacity = n * m;
    list->recsize = m;
    return list;
}

void tlrrlist_add(tlrrlist *list, const double *record)
{
    if (!list || !record)
        return;
    /* One record fills one whole slot and its mirror: no wrap-around, no copy call per sample. */
    const int64_t pos = oldest_pos(list), m = list->recsize, cap = list->capacity;
    for (int64_t j = 0; j < m; ++j)
        list->data[pos + j] = list->data[cap + pos + j] = record[j];
    list->wpos = pos + m >= cap ? 0 : pos + m;
}

void tlrrlist_addn(tlrrlist *list, const double *records, int64_t count)
{
    if (!list || !records || count <= 0)
        return;
    const int64_t cap = list->capacity, m = list->recsize, n = cap / m;
    int64_t pos = oldest_pos(list);
    /* Only the last n records survive; the ones before them would be overwritten in turn. */
    if (count > n) {
        // With 3 records of 2 doubles, pos 4 and count 5, two records are skipped and pos becomes
        // (4 + 2 * 2) % 6 = 2, the slot where single adds would have put the third. Reducing skip
        // by n first keeps the product below the capacity.
        int64_t skip = count - n;
        records += skip * m;
        pos = (pos + (skip % n) * m) % cap;
        count = n;
    }
    const int64_t total = count * m;
    // The part that fits before the end of a half; the rest goes to its start. Capacity 6, pos 4
    // and 4 doubles give 2 and 2.
    const int64_t head = cap - pos < total ? cap - pos : total;
    for (double *half : {list->data, list->data + cap}) {
        // memcpy requires that records does not overlap the ring's own array.
        std::memcpy(half + pos, records, sizeof(double) * head);
        std::memcpy(half, records + head, sizeof(double) * (total - head));
    }
    pos += total;
    // At most one capacity was written, so a single subtraction brings pos back into range.
    list->wpos = pos >= cap ? pos - cap : pos;
}

const double *tlrrlist_view(const tlrrlist *list)
{
    // From position 4 of capacity 6 the view covers 4 to 9: the last slot, then the mirror of 0 to
    // 3.
    return list ? list->data + oldest_pos(list) : nullptr;
}

double *tlrrlist_first(tlrrlist *list, int64_t *cursor)
{
    if (!list || !cursor)
        return nullptr;
    *cursor = oldest_pos(list);
    return list->data + *cursor;
}

double *tlrrlist_next(tlrrlist *list, int64_t *cursor)
{
    if (!list || !cursor || !valid_cursor(list, *cursor))
        return nullptr;
    int64_t pos = after(list, *cursor);
    // Coming round to the oldest record ends the walk, and the cursor stays on the newest, so
    // another call gives NULL again. An add between calls moves this stopping point.
    if (pos == oldest_pos(list))
        return nullptr;
    *cursor = pos;
    return list->data + pos;
}

double *tlrrlist_last(tlrrlist *list, int64_t *cursor)
{
    if (!list || !cursor)
        return nullptr;
    *cursor = before(list, oldest_pos(list));
    return list->data + *cursor;
}

double *tlrrlist_prev(tlrrlist *list, int64_t *cursor)
{
    if (!list || !cursor || !valid_cursor(list, *cursor) || *cursor == oldest_pos(list))
        return nullptr;
    *cursor = before(list, *cursor);
    return list->data + *cursor;
}

double *tlrrlist_find(tlrrlist *list, int64_t i)
{
    if (!list || i < 0 || i > list->capacity / list->recsize)
        return nullptr;
    // With 3 records of 2 doubles and the oldest at 4, i = 1 gives 6, which wraps to 0, and i = 3
    // gives 4 again.
    int64_t pos = oldest_pos(list) + (i % (list->capacity / list->recsize)) * list->recsize;
    return list->data + (pos >= list->capacity ? pos - list->capacity : pos);
}

double *_tlrrlist_pvtvector(tlrrlist *list, int64_t *size)
{
    if (!list)
        return nullptr;
    if (size)
        *size = list->capacity;
    return list->data;
}

int64_t tlrrlist_listsize(tlrrlist *list)
{
    return list ? list->capacity / list->recsize : 0;
}

int64_t tlrrlist_arraysize(tlrrlist *list)
{
    return list ? list->recsize : 0;
}

tlmx *tlrrlist_2mx(tlrrlist *list)
{
    if (!list)
        return nullptr;
    const int64_t n = tlrrlist_listsize(list), m = list->recsize;
    tlmx *mx = tlmx_newlpk(n, m, 0, nullptr);
    if (!mx)
        return nullptr;
    int64_t pos = oldest_pos(list);
    for (int64_t r = 0; r < n; ++r, pos = after(list, pos))
        for (int64_t c = 0; c < m; ++c)
            tlmx_installr(mx, r, c, list->data[pos + c]);
    return mx;
}
