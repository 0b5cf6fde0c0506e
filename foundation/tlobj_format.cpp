/* The process-wide print format of doubles, "%lg" until tlsetLG12 changes it. */
#include <stdio.h>
#include <string.h>

#include "tlclocale_cxx.h"
#include "tlobj.h"
#include "tlspctof.h"

namespace {
char lg12_format[200] = "%lg";
}

char *tlLG12(void)
{
    return lg12_format;
}

void tlsetLG12(int64_t n, int64_t *digits)
{
    if (digits) {
        const char *dot = strchr(lg12_format, '.');
        if (!dot) {
            *digits = 6;
        } else {
            char number[sizeof lg12_format] = {0};
            size_t k = 0;
            // Copies the text between the dot and the l: "%.12lg" gives "12". The bound on k
            // leaves the last byte zero, which ends the text.
            for (const char *p = dot + 1; *p && *p != 'l' && k + 1 < sizeof number; p++)
                number[k++] = *p;
            *digits = tlatoi(number);
        }
    }
    // The precision was read above, so *digits holds the value in force before this change.
    if (n > 6)
        tl::snprintf_c(lg12_format, sizeof lg12_format, "%%.%ldlg", (long)n);
}
