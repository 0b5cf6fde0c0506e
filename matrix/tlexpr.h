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

/* ---- Evaluation ----
   The real evaluator computes a double; the tree evaluator computes a new tree item (a double,
   a string, or whatever its callbacks return) and adds string operators, "int", "quote" and
   short-circuit "&&" and "||". Both take conditionals: if (c) (x) elseif (c) (y) else (z).
   A message address, when given, is set to NULL on entry and, on failure, to a new message
   (tlfree); a failure stops the evaluation whether or not the address was given. Results are
   the caller's. Nesting deeper than TLEXPR_MAXDEPTH levels fails with a message.
   The text is evaluated whole or not at all: characters the reader would leave unread after
   the expression, a ';' outside double-quoted runs, or unbalanced brackets fail with
   "ExpAbort: Unable to parse expression". An evaluation that fails because memory ran out
   (the tree or a value could not be made) says "ExpAbort: Unable to allocate memory".
   `compiled` 0 re-parses the tree first: it is printed on one line, the print's first and last
   characters (a tree's outer parentheses) become single quotes, and the text is made into a new
   expression tree under the same rule (an item that is not a tree is read as printed; an empty
   print, or one that cannot be read back, fails). */
#define TLEXPR_MAXDEPTH 256

struct tlTreeItem;

/* Name callback of the real evaluator: the value of an unresolved item. `iter` is positioned on
   the item; the callback may advance it over further items of the level it consumes (NULL: all
   the rest). It sets *resolved non-NULL when it produced the value, and may leave a new message
   (tlcalloc text) in *msg, which fails the evaluation. */
typedef double (*tlexpr_realcb)(struct tlTreeItem *item, struct tlTreeItem **iter, void *data,
                                void **resolved, char **msg);
/* Name callback of the tree evaluator and of substitution (msg NULL there): a new free-standing
   item for the unresolved item, or NULL; `iter` as above. */
typedef struct tlTreeItem *(*tlexpr_itemcb)(struct tlTreeItem *item, struct tlTreeItem **iter,
                                            void *data, char **msg);
/* Operator callback of the tree evaluator, for operand pairs that are not both doubles: a new
   free-standing item, or NULL when the operator cannot be applied. Operands stay the caller's. */
typedef struct tlTreeItem *(*tlexpr_opcb)(struct tlTreeItem *left, struct tlTreeItem *right,
                                          const char *opr);

/* Value of the text by the real evaluator without callback; 0 for NULL text; 0 and a message
   when the text cannot be read or evaluated. */
TLAPI double tlevalexprstr(const char *text, char **msg);
/* Value of an expression tree by the real evaluator, names it does not know resolved by cb
   (may be NULL) with data. An item that is not a tree is resolved as one operand. 0 for NULL;
   0 and a message on failure. */
TLAPI double _tlexpreval(void *tree, int64_t compiled, char **msg, tlexpr_realcb cb, void *data);
/* New item: the text evaluated by the tree evaluator without callbacks (unresolved names stay
   strings). NULL for NULL text, for no result, or with a message on failure. */
TLAPI struct tlTreeItem *tlmoretleralevalexprstr(const char *text, char **msg);
/* New item: the tree evaluated by the tree evaluator with the name callback cb and operator
   callback op (either may be NULL). NULL at once when *msg already holds a message (left as it
   is); a copy of a quoted string item or of a double item; NULL for NULL, for no result, or
   with a message on failure. */
TLAPI struct tlTreeItem *_tlmoretleralexpreval(void *tree, int64_t compiled, char **msg,
                                               tlexpr_itemcb cb, void *data, tlexpr_opcb op);
/* 1 when a double item is not 0 (not-a-number counts as true) or a non-NULL item is of another
   kind; 0 for NULL. */
TLAPI int64_t _tlexprtruetest(void *item);
/* Substitutes names in an expression tree, sub-trees included: every item that is not a
   keyword (if, else, elseif), an operator string, a number or a built-in function name goes to
   cb(item, &iter, data, NULL). A replacement takes the item's place and the item is destroyed;
   items the callback consumed by advancing the iterator are deleted. An item left unreplaced is
   appended by pointer (not owned) to the tree at *unresolved, made when NULL, when that address
   is given. Returns the tree (with compiled 0 a new re-parsed tree, the caller's); NULL when
   there is no tree or it cannot be re-parsed. */
TLAPI struct tlTree *_tlexprsubstitute(void *tree, int64_t compiled, tlexpr_itemcb cb, void *data,
                                       struct tlTree **unresolved);

TL_END_DECLS

#endif
