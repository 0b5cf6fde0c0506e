// The transmitter's FFE refinement written again in plain Python floats, step by step as the
// search is defined (the same operations in the same order, so the same doubles), on XTEA counter
// generators: key (seed, 0, 0, 0), counter 0, stepped by decipherment. The objective is measured
// over one sample. refine(imp, lffe, taps, k, p) gives the refined taps; `retries` counts the
// exact-tie retries taken. Needs pyxtea::kSource (dec) before it.
#pragma once

namespace pyffenl {

inline const char *const kSource = R"(
M32 = 0xffffffff
class Gen:
    def __init__(self, seed):
        self.key = [seed & M32, 0, 0, 0]
        self.c = [0, 0]
    def next(self):
        self.c = dec(self.c, self.key)
        return float((self.c[1] << 32) | self.c[0]) / 18446744073709551615.0
def peak(x):
    lo, hi = min(x), max(x)
    return lo if abs(lo) > abs(hi) else hi
def filt(x, b, k):
    y = []
    for at in range(len(x)):
        s = 0.0
        for i in range(len(b)):
            if at - i * k < 0:
                break
            s += x[at - i * k] * b[i]
        y.append(s)
    return y
def noise(x, taps, k, p):
    y = filt(x, taps, k)
    d = [abs(v - y[0]) for v in y]
    e = d.index(max(d))
    if p != 1.0:
        d = [a ** p for a in d]
    main, isi = 0.0, 0.0
    for i, a in enumerate(d):
        if i == e:
            main += a
        else:
            isi += a
    return isi / (isi + main)
def limit(L, t):
    t = list(t)
    for i in range(len(t)):
        w, l = t[i], L[i]
        if l < 0 and w >= 0:
            continue
        if abs(w) > abs(l):
            f = abs(l / w)
            t = [a * f for a in t]
    return t
retries = 0
def search(imp, lffe, taps, k, step, p, gen):
    global retries
    s = peak(lffe)
    L = [a / s for a in lffe]
    x0, xe = imp[0], peak(imp)
    x = [(a - x0) / xe for a in imp]
    if gen:
        t = []
        for a in L:
            if a < 0:
                t.append(a + (0.0 - a) * gen.next())
            elif a < 1:
                t.append(-a + 2.0 * a * gen.next())
            else:
                t.append(a)
    else:
        r = 1.0 / s
        t = limit(L, [a * r for a in taps])
    tie = Gen(1)
    best, v = list(t), list(t)
    J = noise(x, t, k, p)
    Jb = J
    for i in range(20):
        for j in range(len(v)):
            keep = v[j]
            v[j] = keep + 1e-6
            J1 = noise(x, v, k, p)
            v[j] = keep
            d = (J1 - J) / ((keep + 1e-6) - keep)
            u = -J / d if d != 0 else 0.0
            if abs(u) > step:
                u = step if u > 0 else -step
            first = True
            while True:
                v[j] = v[j] + u
                J = noise(x, limit(L, v), k, p)
                if abs(Jb) > abs(J):
                    best, Jb = limit(L, v), J
                    break
                if not first or i < 1 or abs(J) != abs(Jb):
                    break
                retries += 1
                v[j] = v[j] - u
                r1, r2 = Gen(int(1e4 * abs(u))).next(), tie.next()
                mag = ((r1 + r2) / 2.0) * step
                u = -mag if u < 0 else mag
                first = False
    return best, Jb
def refine(imp, lffe, taps, k, p):
    s = peak(lffe)
    L = [a / s for a in lffe]
    step = abs(min(L)) / 10.0
    res, Jb = search(imp, L, taps, k, step, p, None)
    G = Gen(0)
    for r in range(2):
        q, Jr = search(imp, L, None, k, step, p, G)
        if abs(Jb) > abs(Jr):
            res, Jb = q, Jr
    return res
)";

} // namespace pyffenl
