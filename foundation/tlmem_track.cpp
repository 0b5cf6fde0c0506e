/* Tracked allocation: a process-wide table of the blocks from galloc, chained by ascending
   address and searched through a search array. */
#include <stdint.h>

#include "tllsttmpl.h"
#include "tlmem.h"
#include "tlmem_internal.h"

namespace {

struct MemEntry {
    void *addr;
    MemEntry *next;
    MemEntry *prev;
    int64_t size;
};

struct MemTable {
    // first and last are void * because the list routines take void **; total is the sum of size
    // over the linked entries.
    void *first;
    void *last;
    int64_t total;
    int64_t count;
    tlListBinArray *array;
};

MemTable *MemTbl = nullptr;
bool InitMemTbl = false;
int64_t MemLastSize = 0;

MemEntry *entry(void *e) { return static_cast<MemEntry *>(e); }
void *e_next(void *e) { return entry(e)->next; }
void *e_prev(void *e) { return entry(e)->prev; }
void e_putprev(void *e, void *p)
{
    if (e)
        entry(e)->prev = entry(p);
}
void e_putnext(void *e, void *n)
{
    if (e)
        entry(e)->next = entry(n);
}

/* Ascending addresses: positive when a's address is the lower. */
int64_t e_cmp(void *a, void *b)
{
    // Compared as integers, because < on pointers into unrelated blocks has no guaranteed order in
    // C++.
    const uintptr_t x = reinterpret_cast<uintptr_t>(entry(a)->addr);
    const uintptr_t y = reinterpret_cast<uintptr_t>(entry(b)->addr);
    return x == y ? 0 : (x < y ? 1 : -1);
}

void *e_alloc(void *probe, int64_t)
{
    // The probe lives on galloc's stack, so its address and size are copied into a heap entry; the
    // insertion sets the links.
    MemEntry *e = static_cast<MemEntry *>(tlcalloc(1, sizeof(MemEntry)));
    if (e) {
        e->addr = entry(probe)->addr;
        e->size = entry(probe)->size;
    }
    return e;
}

/* The table, made by the first tracked allocation; NULL when it cannot be made. */
MemTable *table()
{
    if (!InitMemTbl) {
        MemTbl = static_cast<MemTable *>(tlcalloc(1, sizeof(MemTable)));
        // Stays false after a failed allocation, so the next galloc tries again.
        InitMemTbl = MemTbl != nullptr;
    }
    return MemTbl;
}

} // namespace

void *galloc(int64_t count, int64_t size)
{
    void *p = tlcalloc(count, size);
    MemTable *t = p ? table() : nullptr;
    if (!t)
        return p;
    // The product has already passed tlcalloc's overflow check. A zero count is tracked as 0
    // bytes.
    MemEntry probe = {p, nullptr, nullptr, count * size};
    int64_t added = 0;
    __tlListTmplAddFindBin(&t->first, &t->last, &probe, &t->count, 0, &added, 0, e_next, e_prev,
                           e_putprev, e_putnext, e_cmp, nullptr, e_alloc, &t->array);
    // added stays 0 when no entry could be made; the block is still returned but left out of
    // total.
    if (added)
        t->total += probe.size;
    return p;
}

void gfree(void *p)
{
    if (!p)
        return;
    if (MemTable *t = MemTbl) {
        MemEntry probe = {p, nullptr, nullptr, 0};
        MemEntry *e = entry(__tlListTmplFind(t->first, &probe, &t->count, nullptr, e_cmp, e_next,
                                             e_prev, 1, &t->array));
        if (e) {
            t->total -= e->size;
            // The find just before left lastfound on e, which the array removal needs. Both counts
            // drop by one together, so an array that is kept still matches, and e is freed last
            // because both calls use it.
            __tlListTmplDelete(&t->first, &t->last, e, &t->count, e_next, e_prev, e_putprev,
                               e_putnext, nullptr, nullptr);
            __tlListTmplDelBinArrayLastFoundItem(&t->array, e);
            tlfree(e);
        }
    }
    tlfree(p);
}

int64_t tlmemsize(void)
{
    return MemTbl ? MemTbl->total : 0;
}

void tlmemreset(void)
{
    MemLastSize = MemTbl ? MemTbl->total : 0;
}

int64_t tlmemnetalloc(void)
{
    // Negative when more has been released than allocated since the mark: mark 100 and 60 held
    // give -40.
    return MemTbl ? MemTbl->total - MemLastSize : 0;
}
