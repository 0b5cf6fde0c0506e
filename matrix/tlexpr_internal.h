/* Private helpers shared by the expression module's files (tlexpr*.cpp): the operator texts,
   the failure state, nesting guard, built-in functions, double operators, operator items and
   iteration after a callback. Not part of the library's interface. */
#ifndef TLEXPR_INTERNAL_H
#define TLEXPR_INTERNAL_H

#include "tlexpr.h"
#include "tlmem.h"
#include "tlmem_cxx.h"
#include "tltree.h"

/* Operator characters and strings, precedence and delimiting of the reader. */
TL_BEGIN_DECLS

/* The operator characters, "-+/^*%&!=|><". */
extern const char tlexpr_oprchars[];
/* 1 when c is an operator character (logic: one of the last six). */
int64_t _tlexprisoprchar(int64_t c);
int64_t _tlexprislogicchar(int64_t c);
/* 1 when the text is an operator string (as tlexpr.h defines it). */
int64_t _tlexprisoprstr(const char *text);
/* Relative precedence of operators starting with a and b: positive when a binds tighter,
   negative when b does, 0 when both are of one level. */
int64_t oprprec(int64_t a, int64_t b);
/* New text (tlfree) that the tree reader turns into the expression tree: the text delimited and
   wrapped in one pair of parentheses, e.g. "x*2+sin(y)" -> "(x * 2 + sin(y))". NULL for NULL
   text or an unmatched double quote. */
char *_tlexprdelimit(const char *text);

TL_END_DECLS

namespace tlexpr {

/* Failure state of one evaluation: the message being built (handed to the caller or freed at
   the end), and whether a failure occurred (also when no message could be made). */
struct Status {
    char *msg = nullptr;
    bool failed = false;
    int64_t depth = 0;
    /* Memory shortages met before the evaluation: one met during it fails the evaluation, since
       a value that could not be made would otherwise read as no value. */
    int64_t shortages = tlmem_shortages();

    bool failed_now() const { return failed || msg || tlmem_shortages() != shortages; }
    /* Records a failure; the first message stays, a later one is freed. */
    void fail(char *text);
    /* Records that the expression tree could not be made: kMsgCannotParse, or kMsgNoMemory
       (through hand_over) when memory ran short meanwhile. */
    void fail_parse();
    /* Appends the formatted text to the message (arg fills its one %s). */
    void append(const char *format, const char *arg);
    /* Gives the message to the caller's address (kMsgNoMemory when memory ran short and there
       is none), or frees it without one. */
    void hand_over(char **msgp);
};

/* Counts one level of nesting for its lifetime; ok() is false, with a message, past
   TLEXPR_MAXDEPTH. */
class Nesting {
public:
    explicit Nesting(Status &st);
    ~Nesting() { --st_.depth; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;
    bool ok() const { return ok_; }

private:
    Status &st_;
    bool ok_;
};

/* The built-in function of one real argument called name (any case), or NULL. */
using RealFn = double (*)(double);
RealFn builtin(const char *name);

/* a op b for the double operators, by the operator's first character (see tlexpr.h). */
double apply(double a, const char *op, double b);
/* v truncated toward zero when it fits a 32-bit integer, else not a number. */
double trunc_i32(double v);

/* An operator item as the real evaluator classifies it: an operator string that is not a sign
   followed by more characters. */
bool is_operator(tlTreeItem *item);
/* First character of the item's text, 0 without text. */
int64_t opchar(tlTreeItem *item);
/* The item after the operand at `it` (and after its argument sub-tree when a name is followed
   by one): where the next operator stands. */
tlTreeItem *after_operand(tlTreeItem *it);

/* The last item a callback on `item` consumed, leaving the iterator at `iter`: iter when it is
   item or follows it in the level, the level's last item when iter is NULL (it ran past the
   end), item itself when iter lies anywhere else. */
tlTreeItem *last_consumed(tlTreeItem *item, tlTreeItem *iter);

/* 1 when the tree reader takes in the whole text as one expression: brackets balanced outside
   double-quoted runs, no ';' there (it would start a comment) and no byte 0xFF (it ends the
   reader's input). */
bool whole_text(const char *text);
/* New expression tree of a text that is whole as above; NULL otherwise or when
   _tlmakeexprtree gives none. What the evaluators' entry points parse with. */
tlTree *whole_tree(const char *text);
/* New expression tree re-parsed from the item's print (see tlexpr.h), or NULL. */
tlTree *reparse(void *item);

/* Message texts. */
extern const char kMsgCannotParse[];
extern const char kMsgNoMemory[];
extern const char kMsgUnresolvedObj[];
extern const char kMsgCannotResolve[];
extern const char kMsgConditional[];
extern const char kMsgElse[];

/* 1 when the item's text is "if" in any case (kw "if"), likewise for "elseif" and "else". */
bool is_keyword(tlTreeItem *item, const char *kw);

} // namespace tlexpr

#endif
