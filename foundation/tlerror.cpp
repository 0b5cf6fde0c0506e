/* The process-wide error registry: types, routines, seconds and messages in one parameter
   tree, and the table of registered processes. */
#include "tlerror.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "tlerror_internal.h"
#include "tlmem.h"

namespace {

tlParam *g_registry = nullptr;

int64_t system_clock()
{
    return static_cast<int64_t>(std::time(nullptr));
}

tlerrClockFn g_clock = system_clock;

const char kProcessTable[] = "process_table";

/* New text of the format with its arguments, sized by a first formatting pass. */
char *format_message(const char *format, va_list args)
{
    va_list probe;
    va_copy(probe, args);
    const int n = std::vsnprintf(nullptr, 0, format, probe);
    va_end(probe);
    if (n < 0)
        return nullptr;
    char *text = static_cast<char *>(tlcalloc(static_cast<int64_t>(n) + 1, 1));
    if (!text)
        return nullptr;
    va_list out;
    va_copy(out, args);
    std::vsnprintf(text, static_cast<size_t>(n) + 1, format, out);
    va_end(out);
    return text;
}

/* The sub-parameter of p named `name`, appended when absent; NULL when it cannot be made. */
tlParam *sub(tlParam *p, const char *name)
{
    tlParam *s = tlParamAddSubParamType(p, name);
    return s == p ? nullptr : s;
}

/* The entry of `process` in the process table: the sub-tree whose first item is that object. */
tlTree *process_entry(tlParam *table, void *process)
{
    tlTreeItem *h = nullptr;
    for (tlTree *t = tlTreeFirstTree(table, &h); t; t = tlTreeNextTree(&h))
        if (tlTreeObj(_tlTreeFirst(t)) == process)
            return t;
    return nullptr;
}

/* Appends `item` (an object or a sub-tree made for it) to tree; false, item destroyed, when the
   tree refuses it. */
bool adopt(tlTree *tree, tlTree *item)
{
    tlTreeAppendSubTree(tree, item);
    if (tlObjParent(item) == tree)
        return true;
    tlDestroy(item);
    return false;
}

bool append_obj(tlTree *tree, void *obj)
{
    const int64_t n = tlTreeCount(tree);
    return tlTreeCount(tlTreeAppendObj(tree, obj, nullptr)) == n + 1;
}

} // namespace

tlerrClockFn _tlerr_setclock(tlerrClockFn clock)
{
    tlerrClockFn old = g_clock;
    g_clock = clock ? clock : system_clock;
    return old;
}

tlParam **_tlerr(void)
{
    if (!g_registry)
        g_registry = tlParamMake("gerror");
    return &g_registry;
}

tlParam *tlerr(void)
{
    return *_tlerr();
}

tlParam *_tlerr_type(const char *type)
{
    return tlParamFind1(tlerr(), type);
}

tlParam *tlerr_Abort(void)
{
    return _tlerr_type("ABORT");
}

int64_t tlerr_reg(const char *who, const char *type, const char *format, ...)
{
    tlParam *registry = tlerr();
    if (!who || !registry || !type || !*who || !*type)
        return 0;
    tlParam *typep = sub(registry, type);
    tlParam *routine = typep ? sub(typep, who) : nullptr;
    if (!routine)
        return 0;
    /* Time stamps: the low 32 bits of the epoch seconds. */
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%ld",
                  static_cast<long>(static_cast<uint32_t>(g_clock())));
    tlParam *second = sub(routine, stamp);
    if (!second)
        return 0;
    if (!format)
        return 1;
    va_list args;
    va_start(args, format);
    char *text = format_message(format, args);
    va_end(args);
    if (!text)
        return 0;
    const int64_t n = tlTreeCount(second);
    const bool added = tlTreeCount(tlParamAppendStr(second, text)) == n + 1;
    tlfree(text);
    return added ? 1 : 0;
}

int64_t tlerr_regproc(void *process, const char *name, void *log)
{
    tlParam *registry = tlerr();
    if (!process || !registry)
        return 0;
    tlParam *table = sub(registry, kProcessTable);
    if (!table)
        return 0;
    tlTree *entry = tlTreeMake();
    if (!entry)
        return 0;
    bool ok = append_obj(entry, process);
    if (ok && name) {
        const int64_t n = tlTreeCount(entry);
        ok = tlTreeCount(tlTreeAppendStr(entry, name)) == n + 1;
    }
    if (ok && log) {
        tlParam *logp = tlParamMake("log");
        ok = logp && append_obj(logp, log);
        ok = ok ? adopt(entry, logp) : (tlDestroy(logp), false);
    }
    if (!ok) {
        tlDestroy(entry);
        return 0;
    }
    return adopt(table, entry) ? 1 : 0;
}

void tlerr_clear(void *process)
{
    if (!g_registry)
        return;
    tlParam *table = tlParamFind1(g_registry, kProcessTable);
    if (process) {
        if (table) {
            tlTree *entry = process_entry(table, process);
            if (entry)
                tlTreeDelete(table, entry);
        }
        tlDestroy(g_registry);
        g_registry = nullptr;
        return;
    }
    if (table && tlParamCount(table) > 0)
        return;
    tlDestroy(g_registry);
    g_registry = nullptr;
}
