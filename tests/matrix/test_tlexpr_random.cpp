// The real evaluator against Python on random expression trees: numbers with scale suffixes,
// + - * / ^ %, comparisons, && and ||, built-in functions and conditionals, printed with only
// the parentheses the language's precedence needs and evaluated by Python from the tree.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pyoracle.h"
#include "tlexpr.h"
#include "tlmem.h"

namespace {

// An expression as text of the language and as a Python call on the oracle's helpers, with the
// precedence level of its outermost operator (6 for operands that never need parentheses).
struct Expr {
    std::string text, py;
    int prec;
};

int level_of(const std::string &op)
{
    if (op == "^")
        return 5;
    if (op == "*" || op == "/" || op == "%")
        return 4;
    if (op == "+" || op == "-")
        return 3;
    if (op == "&&" || op == "||")
        return 1;
    return 2; // comparisons
}

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    Expr expr(int depth)
    {
        const int kind = depth <= 0 ? 0 : pick(10);
        if (kind <= 2)
            return number();
        if (kind == 3)
            return call(depth);
        if (kind == 4)
            return conditional(depth);
        return binary(depth);
    }

private:
    std::mt19937 rng_;

    int pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

    Expr number()
    {
        // "meg" is no number to the number test (its "e" follows a letter)
        static const char *const suffixes[] = {"k", "m", "u", "n", "g", "p", "K", "G", "x"};
        std::string mant = std::to_string(pick(3) ? pick(20) : pick(100000));
        if (pick(3) == 0)
            mant += "." + std::to_string(pick(1000));
        if (pick(6) == 0)
            mant += std::string("e") + (pick(2) ? "-" : "") + std::to_string(pick(12));
        std::string suffix = pick(4) == 0 ? suffixes[pick(9)] : "";
        if (pick(5) == 0)
            mant = "-" + mant;
        return {mant + suffix, "N('" + mant + "','" + suffix + "')", 6};
    }

    Expr call(int depth)
    {
        static const char *const names[] = {"abs",  "acos", "asin", "atan", "acosh", "asinh",
                                            "atanh", "cos",  "sin",  "tan",  "cosh",  "sinh",
                                            "tanh", "exp",  "ln",   "log",  "sqrt"};
        std::string name = names[pick(17)];
        const std::string lower = name;
        if (pick(3) == 0)
            for (char &c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Expr a = expr(depth - 1);
        return {name + "(" + a.text + ")", "F('" + lower + "'," + a.py + ")", 6};
    }

    Expr conditional(int depth)
    {
        Expr c = expr(depth - 1), x = expr(depth - 1), y = expr(depth - 1);
        if (pick(2)) {
            Expr c2 = expr(depth - 1), z = expr(depth - 1);
            return {"(if (" + c.text + ") (" + x.text + ") elseif (" + c2.text + ") (" + z.text +
                        ") else (" + y.text + "))",
                    "IF(" + c.py + "," + x.py + ",IF(" + c2.py + "," + z.py + "," + y.py + "))", 6};
        }
        return {"(if (" + c.text + ") (" + x.text + ") else (" + y.text + "))",
                "IF(" + c.py + "," + x.py + "," + y.py + ")", 6};
    }

    Expr binary(int depth)
    {
        static const char *const ops[] = {"+",  "-",  "*",  "/",  "^",  "%",  ">=", "<=",
                                          "==", "!=", ">>", "<<", "&&", "||", "+",  "*"};
        const std::string op = ops[pick(16)];
        const int p = level_of(op);
        Expr l = expr(depth - 1);
        Expr r = expr(depth - 1);
        if (op == "^" && pick(3)) { // mostly small powers, so that not every power overflows
            const std::string k = std::to_string(pick(4));
            r = {k, "N('" + k + "','')", 6};
        }
        // left-associative: the left operand needs parentheses only when it binds more loosely,
        // the right one also at the same level
        const std::string lt = l.prec < p ? "(" + l.text + ")" : l.text;
        const std::string rt = r.prec <= p ? "(" + r.text + ")" : r.text;
        return {lt + op + rt, "B('" + op + "'," + l.py + "," + r.py + ")", p};
    }
};

// The oracle's helpers. Built-in results and powers are perturbed by a relative 1e-11 in the
// checking passes: a case whose value moves by more than 1e-7 under that perturbation sits on a
// discontinuity (a comparison, a truncation) or cancels badly, and a last-bit difference between
// two maths libraries could change it, so it is not compared.
const char kHelpers[] = R"(
import math, random
import numpy as np
np.seterr(all='ignore')
SUF = {"": 1.0, "k": 1e3, "K": 1e3, "m": 1e-3, "u": 1e-6, "n": 1e-9, "g": 1e9, "G": 1e9,
       "p": 1e-12, "x": 1e6}
rnd = None
def pert(v):
    return v if rnd is None else v * (1 + rnd.choice((-1e-11, 1e-11)))
def N(t, s):
    return np.float64(float(t)) * SUF[s]
FN = {'abs': np.abs, 'acos': np.arccos, 'asin': np.arcsin, 'atan': np.arctan,
      'acosh': np.arccosh, 'asinh': np.arcsinh, 'atanh': np.arctanh, 'cos': np.cos,
      'sin': np.sin, 'tan': np.tan, 'cosh': np.cosh, 'sinh': np.sinh, 'tanh': np.tanh,
      'exp': np.exp, 'ln': np.log, 'log': np.log10, 'sqrt': np.sqrt}
def F(name, x):
    return pert(FN[name](np.float64(x)))
def i32(v):
    if not np.isfinite(v):
        return None
    t = int(np.trunc(v))
    return t if -2**31 <= t < 2**31 else None
def B(op, a, b):
    a = np.float64(a); b = np.float64(b)
    if op == '+': return a + b
    if op == '-': return a - b
    if op == '*': return a * b
    if op == '/': return a / b
    if op == '^': return pert(np.power(a, b))
    if op == '%':
        x, y = i32(a), i32(b)
        if x is None or y is None or y == 0 or (x == -2**31 and y == -1):
            return np.float64('nan')
        return np.float64(math.fmod(x, y))
    r = {'>=': a >= b, '<=': a <= b, '==': a == b, '!=': a != b, '>>': a > b, '<<': a < b,
         '&&': a > 0 and b > 0, '||': a > 0 or b > 0}[op]
    return np.float64(1.0 if r else 0.0)
def IF(c, x, y):
    return x if np.trunc(c) != 0 else y
def near(u, v):
    if np.isnan(u) or np.isnan(v):
        return np.isnan(u) and np.isnan(v)
    if np.isinf(u) or np.isinf(v):
        return u == v
    return abs(u - v) <= 1e-7 * max(1.0, abs(u))
def check(f):
    global rnd
    rnd = None
    v = f()
    stable = True
    for seed in range(4):
        rnd = random.Random(seed)
        stable = stable and near(v, f())
    print(repr(float(v)), 1 if stable else 0)
)";

bool close_enough(double got, double want)
{
    if (std::isnan(want) || std::isnan(got))
        return std::isnan(want) && std::isnan(got);
    if (std::isinf(want) || std::isinf(got))
        return got == want;
    return std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want));
}

TEST(TlexprEvalRandom, AgreesWithPythonOnRandomTrees)
{
    Generator gen(20261217);
    std::vector<Expr> cases;
    std::string program = kHelpers;
    for (int i = 0; i < 600; ++i) {
        cases.push_back(gen.expr(1 + i % 5));
        program += "check(lambda: " + cases.back().py + ")\n";
    }
    const std::vector<double> ref = oracle::run(program);
    ASSERT_EQ(ref.size(), 2 * cases.size());

    // Once in the C locale and once under a decimal comma: the values must not change.
    std::vector<const char *> locales{"C"};
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            locales.push_back(name);
            break;
        }
    size_t compared = 0;
    for (const char *loc : locales) {
        std::setlocale(LC_NUMERIC, loc);
        for (size_t i = 0; i < cases.size(); ++i) {
            char *msg = nullptr;
            const double v = tlevalexprstr(cases[i].text.c_str(), &msg);
            EXPECT_EQ(msg, nullptr) << cases[i].text << ": " << msg;
            tlfree(msg);
            if (ref[2 * i + 1] == 0)
                continue;
            ++compared;
            EXPECT_TRUE(close_enough(v, ref[2 * i]))
                << loc << ": " << cases[i].text << " = " << v << ", Python " << ref[2 * i];
        }
    }
    std::setlocale(LC_NUMERIC, "C");
    std::printf("%zu %zu\n", compared, locales.size());
    EXPECT_GT(compared, cases.size() * locales.size() * 3 / 4); // most cases are well conditioned
}

} // namespace
