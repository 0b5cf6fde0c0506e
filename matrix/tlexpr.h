/* tlexpr: infix expressions such as 2*(x+1)^2 or if (a>=1) (3) else (4), turned into parameter
   trees of operand and operator items; and the number test that tells a number from a word
   (also the data-row test of the numeric table reader).

   Operator characters are "-+/^*%&!=|><"; the last six, "&!=|><", are the logic characters.
   An operator string is a text of operator characters whose first character is not a logic
   character or whose second one is: "+", "*", "==", ">=", "&&", "<<" are operator strings, a
   lone "&", "|", "!", "=", ">" or "<" is not.

   Precedence from tightest to loosest: ^; * / %; + -; the comparisons; && and || (one level).
   Operators of one level apply left to right (2^3^2 is 64). */
#ifndef TLEXPR_H
#define TLEXPR_H

#include <stdint.h>
#include "tlexport.h"

TL_BEGIN_DECLS

struct tlTree;

/* 1 when the text counts as a number: optional blanks and one sign, a digit, then any
   characters except blank, tab, '_' and ':', at most one 'e'/'E' (after a digit, followed by a
   digit or a sign and a digit) and at most one '.' (after a digit, followed by a digit or an
   'e'/'E'); the last non-blank character is only checked as the one following an 'e', a sign
   or a '.'. So 12, 1., 1e, 1e+5, 1k, 10MHz, 12abc and 3x4 are numbers; .5, 1e+, 1.e5, 1..2,
   1 2, 1_000, 12:30 and e5 are not. 0 for NULL. */
TLAPI int64_t _tlexprisdigitstr(const char *text);

/* New expression tree of the text (destroy with tlDestroy): operand and operator tokens in text
   order, one sub-tree per parenthesised group (a function's argument is the sub-tree after its
   name), double-quoted runs as string items without their quotes. NULL for NULL text, an
   unmatched double quote, or a text the tree reader makes nothing of. */
TLAPI struct tlTree *_tlmakeexprtree(const char *text);

/* The expression language has no unary not: the tree is left as it is. */
TLAPI void treecheckunarynot(struct tlTree *tree);

/* ---- Module-internal (not exported) ---- */

/* The operator characters, "-+/^*%&!=|><". */
extern const char tlexpr_oprchars[];
/* 1 when c is an operator character (logic: one of the last six). */
int64_t _tlexprisoprchar(int64_t c);
int64_t _tlexprislogicchar(int64_t c);
/* 1 when the text is an operator string (see above). */
int64_t _tlexprisoprstr(const char *text);
/* Relative precedence of operators starting with a and b: positive when a binds tighter,
   negative when b does, 0 when both are of one level. */
int64_t oprprec(int64_t a, int64_t b);
/* New text (tlfree) that the tree reader turns into the expression tree: the text delimited and
   wrapped in one pair of parentheses, e.g. "x*2+sin(y)" -> "(x * 2 + sin(y))". NULL for NULL
   text or an unmatched double quote. */
char *_tlexprdelimit(const char *text);

TL_END_DECLS

#endif
