#!/usr/bin/python3
"""The circuit's closed forms in NumPy, vectorised over the frequencies.

A peer for the benchmarks, timed inside Python: prints one line per case,
"numpy fn<index> <vector> <points> <ns per point>".  The parameter vectors
and the log-spaced grid (1e-2 to 1e7 Hz) are those of bench/workload.h.
"""

import argparse
import pathlib
import re
import time

import numpy as np

EPS0 = 8.854187817e-14


def c_table(path, name):
    """The numbers of the C array `name` defined in the file at `path`."""
    text = pathlib.Path(path).read_text()
    body = re.search(name + r"\[\d+\]\s*=\s*\{([^}]*)\}", text).group(1)
    body = re.sub(r"/\*.*?\*/", "", body, flags=re.S)  # comments
    return [float(x) for x in body.split(",") if x.strip()]


# the tests' reference vector
REFERENCE = c_table(pathlib.Path(__file__).resolve().parent.parent / "tests" / "reference.h",
                    "kReferenceParameters")
# no integer exponent 1 - alpha or beta: NumPy's integer powers gain nothing
NONINT = list(REFERENCE)
NONINT[7], NONINT[17], NONINT[18] = 0.97, 0.03, 0.97
VECTORS = {"reference": REFERENCE, "nonint": NONINT}


def hn(de, w, tau, a, b):
    if tau == 0:
        return 0.0
    return de / (1 + (1j * w * tau) ** (1 - a)) ** b


def drc(r, c, w, a, b):
    return r / (1 + (1j * w * r * c) ** (1 - a)) ** b


def udr(sdc, s, nuc, f):
    if s == 0 or nuc == 0:
        return sdc
    return sdc * (1 + (f / nuc) ** s * (1 + 1j * np.tan(s * np.pi / 2)))


def dyre(tau, sdc, w):
    if tau == 0:
        return 0.0
    iwt = 1j * w * tau
    return (sdc * iwt / np.log(1 + iwt) - sdc) / (1j * w * EPS0)


def evaluate(index, p, f):
    w = 2 * np.pi * f
    e = p[11] + hn(p[12], w, p[15], p[13], p[14]) + hn(p[16], w, p[19], p[17], p[18]) \
        + hn(p[20], w, p[23], p[21], p[22])
    if index == 1:
        e = e + dyre(p[24], p[8], w)
    iwe0 = 1j * w * EPS0
    rho = 1 / (udr(p[8], p[10], p[9], f) + iwe0 * e)
    t = rho + drc(p[0], p[1], w, p[2], p[3]) + drc(p[4], p[5], w, p[6], p[7])
    eps = 1 / (iwe0 * t)
    out = np.empty(2 * f.size)
    out[0::2] = eps.real
    out[1::2] = -eps.imag
    return out


def ns_per_point(index, p, n, budget):
    f = np.logspace(-2, 7, n)
    evaluate(index, p, f)
    best = float("inf")
    spent = 0.0
    while spent < budget:
        reps = max(1, int(2e5 // n))
        t0 = time.perf_counter()
        for _ in range(reps):
            evaluate(index, p, f)
        dt = time.perf_counter() - t0
        spent += dt
        best = min(best, dt / reps)
    return best / n * 1e9


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--vector", choices=sorted(VECTORS), default="nonint")
    ap.add_argument("--points", type=int, nargs="+", default=[100, 100000])
    ap.add_argument("--budget", type=float, default=0.5, help="seconds per case")
    args = ap.parse_args()
    p = VECTORS[args.vector]
    with np.errstate(all="ignore"):
        for n in args.points:
            for index in (0, 1):
                print(f"numpy fn{index} {args.vector} {n} {ns_per_point(index, p, n, args.budget):.1f}",
                      flush=True)


if __name__ == "__main__":
    main()
