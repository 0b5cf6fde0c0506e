#!/usr/bin/env bash
# scripts/check-headers.sh on a small tree: public headers that compile alone as C and mark every
# function with TLAPI pass, as do the entry points without it in ami/ami.h, and the *_cxx.h,
# *_internal.h and programs' headers are not checked; a header that is not C, one that needs
# another included first, a function without TLAPI (an AMI_* name outside ami/ami.h among them), a
# static function and a test of __cplusplus outside tlexport.h (a comment naming it is none) are
# each named (in any top-level source folder, the models' ami/ among them), and the check fails; a
# tree without public headers fails.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
check=$repo/scripts/check-headers.sh
. "$repo"/tests/scripts/expect_named.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/foundation "$tree"/matrix "$tree"/dsp "$tree"/ami "$tree"/tests "$tree"/host

if out=$("$check" "$tree" 2>&1); then
    echo "a tree without public headers passes: $out"
    exit 1
fi
grep -qF 'none found' <<<"$out" || { echo "no header, not said: $out"; exit 1; }

cp "$repo"/foundation/tlexport.h "$tree"/foundation/
cat >"$tree"/foundation/tlgood.h <<'EOF'
#ifndef TLGOOD_H
#define TLGOOD_H
/* C and C++ alike: the linkage by __cplusplus is tlexport.h's */
#include <stdint.h>
#include "tlexport.h"
TL_BEGIN_DECLS
struct tlgood;
typedef void (*tlgoodFn)(struct tlgood *g);
typedef struct tlgood {
    tlgoodFn visit;
    int64_t n;
} tlgood;
TLAPI tlgood *tlgood_new(int64_t n);
TLAPI void (*tlgood_visitor(tlgood *g))(struct tlgood *);
TLAPI
double tlgood_sum(const tlgood *g);
TL_END_DECLS
#endif
EOF
cat >"$tree"/matrix/tlmod.h <<'EOF'
#include "tlgood.h"
TL_BEGIN_DECLS
TLAPI tlgood *tlmod_make(void);
TL_END_DECLS
EOF
cat >"$tree"/ami/ami.h <<'EOF'
#include "tlexport.h"
TL_BEGIN_DECLS
long AMI_Init(double *impulse_matrix, long row_size, long aggressors, double sample_interval,
              double bit_time, char *AMI_parameters_in, char **AMI_parameters_out,
              void **AMI_memory_handle, char **msg);
long AMI_Close(void *AMI_memory);
TL_END_DECLS
EOF
printf 'namespace tl { int helper(); }\n' >"$tree"/dsp/tlmod_cxx.h
printf 'int tlmod_internal_only(void);\n' >"$tree"/matrix/tlmod_internal.h
printf 'int program_helper(void);\n' >"$tree"/tests/helper.h
printf 'int host_helper(void);\n' >"$tree"/host/helper.h

out=$("$check" "$tree" 2>&1) || { echo "a clean tree fails: $out"; exit 1; }

cat >"$tree"/matrix/tlbad.h <<'EOF'
#include "tlexport.h"
TL_BEGIN_DECLS
struct tlgood;
TLAPI int tlbad_walk(struct tlRBNode **handle);
TL_END_DECLS
EOF
printf 'TLAPI tlgood *tlalone_make(void);\n' >"$tree"/matrix/tlalone.h
printf '#include "tlexport.h"\nnamespace tl { TLAPI int tlcpp(); }\n' >"$tree"/dsp/tlcpp.h
cat >"$tree"/dsp/tlmiss.h <<'EOF'
#include "tlgood.h"
TL_BEGIN_DECLS
TLAPI int tlmiss_marked(void);
int tlmiss_unmarked(tlgood *g);
TLAPI int tlmiss_other(void);
extern double tlmiss_extern(double x);
static inline int tlmiss_inline(int x) { return x + 1; }
TL_END_DECLS
EOF
printf '#include "ami.h"\nlong ami_loose(void);\nlong AMI_Loose(void);\n' >"$tree"/ami/amiloose.h
cat >"$tree"/matrix/tlhidden.h <<'EOF'
#include "tlexport.h"
TL_BEGIN_DECLS
TLAPI int tlhidden_c(void);
#if defined(__cplus\
plus)
int tlhidden_cxx(void);
#endif
TL_END_DECLS
EOF
fails_naming "$check" "$tree" "faulty headers" 9 \
    '(does not compile|without TLAPI|static function|__cplusplus in)' \
    'matrix/tlbad.h: does not compile alone as C11' \
    'matrix/tlalone.h: does not compile alone as C11' \
    'dsp/tlcpp.h: does not compile alone as C11' \
    'dsp/tlmiss.h:4: declared without TLAPI: int tlmiss_unmarked (tlgood *);' \
    'dsp/tlmiss.h:6: declared without TLAPI: double tlmiss_extern (double);' \
    'dsp/tlmiss.h:7: static function in a public header' \
    'ami/amiloose.h:2: declared without TLAPI: long int ami_loose (void);' \
    'ami/amiloose.h:3: declared without TLAPI: long int AMI_Loose (void);' \
    'matrix/tlhidden.h:4: __cplusplus in a public header'
echo ok
