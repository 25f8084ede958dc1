#!/usr/bin/python3
"""The fit of `zavo fit` side by side with scipy's least_squares (trf) and lmfit.

The peers call the built library through ctypes and fit the same residuals
(log10 eps', log10 eps''), in the same coordinates (ln of R, C, tau, sigma,
Delta eps; the others as they are), from the same starts within the same
bounds.  Problems:

  n87      the bundled N87 spectra at 25, 55 and 85 C with their parameter file;
  hn14     14 parameters: two overlapping HN relaxations, eps_inf, sigma_dc and
           one electrode DRC, 91 points, 1 % noise, 20 seeded starts (--seeds)
           each off by a factor 3 up or down per parameter;
  series   2000 spectra of 201 points, 2 parameters varied: `zavo fit --jobs N`
           against a multiprocessing pool of N lmfit workers;
  memory   (asked for only) the peak RSS of such series of 200, 2000 and 20000
           spectra;
  automemory (asked for only) the peak RSS of `zavo fit --auto` over series of
           200 and 2000 spectra of 31 points, each on its own and continued.

Needs ZAVO_BENCH_PACKAGES of scripts/lib.sh (python3-scipy, python3-lmfit, time).
Run after building the default preset (bench/fit_peers.py --help):

    bench/fit_peers.py [--build DIR] [--rounds N] [--problems n87,hn14,series,memory,automemory] [--seeds N]

Prints one table per problem; timings are medians of interleaved rounds.
"""

import argparse
import ctypes
import json
import multiprocessing
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
N87 = ROOT / "examples" / "n87-ferrite"
SAME = 1e-5  # a fit reached the lowest chi2 within this relative margin

# the library's structures, as the module's tests lay them out
sys.path.insert(0, str(ROOT / "python" / "tests"))
from plugin_abi import FitCalculation, FitFunctionInfo  # noqa: E402


# --- the library through ctypes -------------------------------------------

class Library:
    def __init__(self, path):
        self.lib = ctypes.CDLL(str(path))
        self.lib.fitfunc_get_info.argtypes = [ctypes.POINTER(FitFunctionInfo)]
        self.lib.fitfunc_calculate.argtypes = [ctypes.POINTER(FitCalculation)]

    def describe(self, index):
        info = FitFunctionInfo()
        info.index = index
        assert self.lib.fitfunc_get_info(ctypes.byref(info)) == 0
        names = [info.parameter_names[i].decode() for i in range(info.parameter_count)]
        defaults = [info.parameter_defaults[i] for i in range(info.parameter_count)]
        return names, defaults

    def calculate(self, index, freq, params, out):
        calc = FitCalculation()
        calc.index = index
        calc.point_count = len(freq)
        calc.x_values = freq.ctypes.data_as(ctypes.POINTER(ctypes.c_double))
        calc.y_values = out.ctypes.data_as(ctypes.POINTER(ctypes.c_double))
        calc.parameters = params.ctypes.data_as(ctypes.POINTER(ctypes.c_double))
        return self.lib.fitfunc_calculate(ctypes.byref(calc))


ASCII = {"α": "alpha", "β": "beta", "σ": "sigma", "ν": "nu", "ε": "eps", "∞": "inf",
         "Δ": "Delta", "τ": "tau"}


def ascii_name(name):
    return "".join(ASCII.get(c, c) for c in name)


def positive_by_nature(name):
    return name.startswith(("R", "C", "tau", "sigma", "nu", "Delta"))


# --- a problem: data, start, bounds, in the coordinates of the fit ---------

class Problem:
    """Residuals log10 m - log10 d of function `index` over `varied`
    ({ascii name: (start, lower, upper)}), the others at `fixed` or their
    defaults."""

    def __init__(self, lib, index, freq, e1, e2, varied, fixed):
        self.lib, self.index = lib, index
        self.freq = np.ascontiguousarray(freq, dtype=float)
        self.data = np.log10(np.column_stack([e1, e2]).ravel())
        names, defaults = lib.describe(index)
        self.ascii = [ascii_name(n) for n in names]
        self.values = np.array(defaults, dtype=float)
        for name, v in fixed.items():
            self.values[self.ascii.index(name)] = v
        self.varied = list(varied)
        self.pos = [self.ascii.index(n) for n in self.varied]
        self.log = [positive_by_nature(n) for n in self.varied]
        self.lower = np.array([self._q(k, varied[n][1]) if varied[n][1] is not None else -np.inf
                               for k, n in enumerate(self.varied)])
        self.upper = np.array([self._q(k, varied[n][2]) if varied[n][2] is not None else np.inf
                               for k, n in enumerate(self.varied)])
        self.bounds = {n: varied[n][1:] for n in self.varied}
        self.out = np.empty(2 * len(self.freq))
        self.evaluations = 0

    def _q(self, k, v):
        if not self.log[k]:
            return v
        return np.log(v) if v > 0 else -np.inf

    def start(self, values):
        return np.clip([self._q(k, values[n]) for k, n in enumerate(self.varied)], self.lower, self.upper)

    def residuals(self, q):
        self.evaluations += 1
        p = self.values.copy()
        for k, at in enumerate(self.pos):
            p[at] = np.exp(min(q[k], 700.0)) if self.log[k] else q[k]
        if self.lib.calculate(self.index, self.freq, p, self.out) != 0:
            return np.full(len(self.out), 10.0)
        with np.errstate(all="ignore"):
            r = np.log10(self.out) - self.data
        # a model the data cannot be compared with: a large finite penalty
        return np.where(np.isfinite(r), r, 10.0)


def scipy_fit(problem, q0):
    from scipy.optimize import least_squares
    problem.evaluations = 0
    t = time.perf_counter()
    r = least_squares(problem.residuals, q0, bounds=(problem.lower, problem.upper), method="trf")
    seconds = time.perf_counter() - t
    chi2 = float(np.sum(problem.residuals(r.x) ** 2))
    return {"chi2": chi2, "converged": bool(r.status > 0), "evaluations": problem.evaluations - 1,
            "seconds": seconds}


def lmfit_fit(problem, q0, keep=False):
    import lmfit
    params = lmfit.Parameters()
    for k, n in enumerate(problem.varied):
        params.add(f"p{k}", value=q0[k],
                   min=problem.lower[k] if np.isfinite(problem.lower[k]) else -np.inf,
                   max=problem.upper[k] if np.isfinite(problem.upper[k]) else np.inf)
    keys = [f"p{k}" for k in range(len(problem.varied))]
    problem.evaluations = 0
    t = time.perf_counter()
    r = lmfit.minimize(lambda p: problem.residuals(np.array([p[k].value for k in keys])), params,
                       method="leastsq")
    seconds = time.perf_counter() - t
    q = np.array([r.params[k].value for k in keys])
    chi2 = float(np.sum(problem.residuals(q) ** 2))
    out = {"chi2": chi2, "converged": bool(r.success), "evaluations": problem.evaluations - 1,
           "seconds": seconds}
    if keep:
        # what a user keeps of each fit, in the cheapest form that holds it:
        # its statistics and each parameter's value, standard error and
        # correlations (Parameters.dumps, lmfit's own round trip, costs 1 ms a
        # fit more); and, asked for, lmfit's report
        out.update(redchi=r.redchi, aic=r.aic, bic=r.bic, message=r.message,
                   params={k: {"value": v.value, "stderr": v.stderr, "correl": v.correl}
                           for k, v in r.params.items()})
        if keep == "report":
            out["report"] = lmfit.fit_report(r)
    return out


# --- zavo fit as a user runs it ---------------------------------------------

def write_spectrum(path, freq, e1, e2):
    with open(path, "w") as f:
        f.write("frequency_hz,eps_real,eps_imag\n")
        for row in zip(freq, e1, e2):
            f.write("%.17g,%.17g,%.17g\n" % row)


def parameter_file(path, problem, start, fixed):
    entries = {}
    for n in problem.varied:
        lo, hi = problem.bounds[n]
        e = {"value": float(start[n])}
        if lo is not None:
            e["min"] = lo
        if hi is not None:
            e["max"] = hi
        entries[n] = e
    for n, v in fixed.items():
        entries[n] = {"value": v, "vary": False}
    with open(path, "w") as f:
        json.dump(entries, f)


def zavo_fit(zavo, workdir, index, data, params, extra=()):
    out = workdir / "result.json"
    if out.exists():
        out.unlink()
    t = time.perf_counter()
    p = subprocess.run([str(zavo), "fit", str(index), *map(str, data), "--params", str(params),
                        "--out", str(out), *extra], capture_output=True, text=True)
    seconds = time.perf_counter() - t
    if p.returncode not in (0, 3):
        raise RuntimeError(f"zavo fit failed ({p.returncode}): {p.stderr}")
    fits = json.loads(out.read_text())["fits"]
    return [{"chi2": f["chi2"], "converged": f["converged"], "evaluations": f["evaluations"],
             "local_evaluations": f["starts"]["best_evaluations"], "seconds": seconds,
             "reached": f["starts"]["reached_best"], "starts": f["starts"]["run"]} for f in fits]


# --- the problems -------------------------------------------------------------

def n87(lib, zavo, rounds, workdir):
    with open(N87 / "params.json") as f:
        settings = json.load(f)
    varied, fixed, start = {}, {}, {}
    for name, s in settings.items():
        a = ascii_name(name)
        if isinstance(s, dict) and s.get("vary", True) is False:
            fixed[a] = s["value"]
            continue
        v = s if not isinstance(s, dict) else s["value"]
        lo = s.get("min") if isinstance(s, dict) else None
        hi = s.get("max") if isinstance(s, dict) else None
        varied[a] = (v, lo, hi)
        start[a] = v
    print("## N87 with examples/n87-ferrite/params.json (8 parameters varied)\n")
    print("| spectrum | who | chi2 | converged | evaluations (one local fit) | seconds | time / scipy |")
    print("|---|---|---|---|---|---|---|")
    for t in (25, 55, 85):
        path = N87 / f"n87_{t}C.csv"
        d = np.loadtxt(path, delimiter=",", skiprows=1)
        problem = Problem(lib, 0, d[:, 0], d[:, 1], d[:, 2], varied, fixed)
        q0 = problem.start(start)
        times = {k: [] for k in ("scipy", "lmfit", "zavo1", "zavo")}
        last = {}
        for _ in range(rounds):
            last["scipy"] = scipy_fit(problem, q0)
            last["lmfit"] = lmfit_fit(problem, q0)
            last["zavo1"] = zavo_fit(zavo, workdir, 0, [path], N87 / "params.json", ["--starts", "1"])[0]
            last["zavo"] = zavo_fit(zavo, workdir, 0, [path], N87 / "params.json")[0]
            for k in times:
                times[k].append(last[k]["seconds"])
        base = statistics.median(times["scipy"])
        for k, label in (("scipy", "scipy trf"), ("lmfit", "lmfit leastsq"),
                         ("zavo1", "zavo --starts 1"), ("zavo", "zavo (default)")):
            r = last[k]
            ev = str(r["evaluations"])
            if "local_evaluations" in r:
                ev = f"{r['evaluations']} ({r['local_evaluations']}), {r['starts']} starts"
            med = statistics.median(times[k])
            print(f"| {t} °C | {label} | {r['chi2']:.9g} | {r['converged']} | {ev} | {med:.4f} | {med / base:.2f} |")
    print()


HN14_TRUTH = {"R1": 1e11, "C1": 1e-10, "alphadrc1": 0.1, "betadrc1": 0.8, "sigmadc": 1e-10,
              "epsinf": 3.0, "Deltaeps1": 10.0, "alphaHN1": 0.2, "betaHN1": 0.6, "tauHN1": 1e-4,
              "Deltaeps2": 5.0, "alphaHN2": 0.1, "betaHN2": 0.8, "tauHN2": 1e-3}


def hn14_bounds(name):
    if name.startswith("alpha"):
        return 0.0, 0.95
    if name.startswith("beta"):
        return 0.05, 1.0
    if name == "epsinf":
        return 1.0, 100.0
    return None, None


def hn14(lib, zavo, rounds, workdir, count=20, verbose=False):
    freq = np.logspace(-2, 7, 91)
    names, defaults = lib.describe(0)
    truth = np.array(defaults, dtype=float)
    asc = [ascii_name(n) for n in names]
    for n, v in HN14_TRUTH.items():
        truth[asc.index(n)] = v
    out = np.empty(2 * len(freq))
    lib.calculate(0, freq, truth, out)
    rng = np.random.default_rng(14)
    e1 = out[0::2] * (1 + 0.01 * rng.standard_normal(len(freq)))
    e2 = out[1::2] * (1 + 0.01 * rng.standard_normal(len(freq)))
    data = workdir / "hn14.csv"
    write_spectrum(data, freq, e1, e2)
    varied = {n: (v, *hn14_bounds(n)) for n, v in HN14_TRUTH.items()}
    problem = Problem(lib, 0, freq, e1, e2, varied, {})
    results = {k: [] for k in ("scipy", "lmfit", "zavo1", "zavo")}
    for s in range(count):
        r = np.random.default_rng(1000 + s)
        start = {}
        for n, v in HN14_TRUTH.items():
            lo, hi = hn14_bounds(n)
            x = v * (3.0 if r.random() < 0.5 else 1 / 3.0)
            start[n] = min(max(x, lo if lo is not None else x), hi if hi is not None else x)
        q0 = problem.start(start)
        params = workdir / f"hn14-start{s}.json"
        parameter_file(params, problem, start, {})
        results["scipy"].append(scipy_fit(problem, q0))
        results["lmfit"].append(lmfit_fit(problem, q0))
        results["zavo1"].append(zavo_fit(zavo, workdir, 0, [data], params, ["--starts", "1"])[0])
        results["zavo"].append(zavo_fit(zavo, workdir, 0, [data], params)[0])
        if verbose:
            print(s, " ".join(f"{k}={results[k][-1]['chi2']:.6g}{'c' if results[k][-1]['converged'] else 'u'}"
                              for k in results), file=sys.stderr)
    best = min(r["chi2"] for rs in results.values() for r in rs)
    print(f"## 14 parameters, {count} starts off by x3 or /3 (lowest chi2 {best:.9g})\n")
    print("| who | reached lowest chi2 (1e-5) | converged | converged > 1 % above lowest |"
          " median evaluations (one local fit) | median seconds |")
    print("|---|---|---|---|---|---|")
    for k, label in (("scipy", "scipy trf"), ("lmfit", "lmfit leastsq"),
                     ("zavo1", "zavo --starts 1"), ("zavo", "zavo (default)")):
        rs = results[k]
        reached = sum(r["chi2"] <= best * (1 + SAME) for r in rs)
        conv = sum(bool(r["converged"]) for r in rs)
        false = sum(bool(r["converged"]) and r["chi2"] > best * 1.01 for r in rs)
        ev = statistics.median(r["evaluations"] for r in rs)
        if "local_evaluations" in rs[0]:
            ev = f"{ev:.0f} ({statistics.median(r['local_evaluations'] for r in rs):.0f})"
        sec = statistics.median(r["seconds"] for r in rs)
        if "starts" in rs[0]:
            label += f" ({statistics.median(r['starts'] for r in rs):.0f} starts)"
        print(f"| {label} | {reached} of {count} | {conv} | {false} | {ev} | {sec:.4f} |")
    print()


# --- the series: one process of zavo against a pool of lmfit workers --------

SERIES_FIXED = {"sigmadc": 1e-10, "epsinf": 3.0, "alphaHN1": 0.2, "betaHN1": 0.8}
SERIES_START = {"Deltaeps1": 4.0, "tauHN1": 1e-5}


def series_worker_init(library):
    global WORKER_LIB
    WORKER_LIB = Library(library)


def series_worker(path, keep=False):
    d = np.loadtxt(path, delimiter=",", skiprows=1)
    varied = {n: (v, None, None) for n, v in SERIES_START.items()}
    problem = Problem(WORKER_LIB, 0, d[:, 0], d[:, 1], d[:, 2], varied, SERIES_FIXED)
    r = lmfit_fit(problem, problem.start(SERIES_START), keep)
    if keep:
        return str(path), r
    return r["chi2"], r["evaluations"]


def series_worker_keeping(path):
    return series_worker(path, keep=True)


def series_worker_reporting(path):
    return series_worker(path, keep="report")


def series_pool_keeping(pool, files, out, reports):
    """The pool as a user who keeps the results runs it, as `zavo fit --out`
    does: every fit's statistics and parameters in one JSON file (compact,
    json's C encoder), written to a temporary and renamed; with `reports`,
    as `zavo fit` prints them without --quiet, each fit's lmfit report
    printed (here into /dev/null)."""
    fits = []
    worker = series_worker_reporting if reports else series_worker_keeping
    with open(os.devnull, "w") as printed:
        for path, r in pool.map(worker, files, chunksize=8):
            if reports:
                printed.write(r.pop("report") + "\n")
            fits.append({"data": pathlib.Path(path).name, **r})
    tmp = out.with_name(out.name + ".tmp")
    with open(tmp, "w") as f:
        f.write(json.dumps({"fits": fits}))
    os.replace(tmp, out)


def series_files(lib, sdir, spectra, points=201):
    """`spectra` files of the series in `sdir` and its parameter file."""
    freq = np.logspace(-2, 7, points)
    names, defaults = lib.describe(0)
    asc = [ascii_name(n) for n in names]
    rng = np.random.default_rng(2000)
    files = []
    sdir.mkdir(exist_ok=True)
    out = np.empty(2 * len(freq))
    for i in range(spectra):
        p = np.array(defaults, dtype=float)
        for n, v in SERIES_FIXED.items():
            p[asc.index(n)] = v
        p[asc.index("Deltaeps1")] = 5.0 * (1 + 0.2 * rng.random())
        p[asc.index("tauHN1")] = 10 ** rng.uniform(-6, -3)
        lib.calculate(0, freq, p, out)
        path = sdir / f"s{i:05d}.csv"
        write_spectrum(path, freq, out[0::2] * (1 + 0.01 * rng.standard_normal(len(freq))),
                       out[1::2] * (1 + 0.01 * rng.standard_normal(len(freq))))
        files.append(path)
    params = sdir / "series.json"
    entries = {n: v for n, v in SERIES_START.items()}
    entries.update({n: {"value": v, "vary": False} for n, v in SERIES_FIXED.items()})
    params.write_text(json.dumps(entries))
    return files, params


def series(lib, library, zavo, rounds, workdir, spectra=2000, jobs=None):
    jobs = jobs or os.cpu_count()
    files, params = series_files(lib, workdir / "series", spectra)
    zt, lt, kt, zavo_stats, lm_stats = {}, [], {}, {}, None
    # the files named as a shell's glob names them, from their directory;
    # the last two variants write no result file, as the plain lmfit pool
    # keeps only chi2 and evaluations (2000 files make a result file of
    # 12.5 MB), the last printing its reports as a plain `zavo fit --jobs N`
    # does (set against the plain pool, which prints none); the others are
    # also set against the pool that keeps its results
    sdir, names = files[0].parent, [f.name for f in files]
    out = workdir / "series-out.json"
    variants = {"default": ["--out", str(out)], "starts1": ["--starts", "1", "--out", str(out)],
                "no reports": ["--out", str(out), "--quiet"], "no result file": ["--quiet"],
                "reports, no result file": []}
    with multiprocessing.Pool(jobs, initializer=series_worker_init, initargs=(str(library),)) as pool:
        pool.map(series_worker, files[:jobs])  # warm: every worker has imported lmfit
        for _ in range(rounds):
            t = time.perf_counter()
            got = pool.map(series_worker, files, chunksize=8)
            lt.append(time.perf_counter() - t)
            lm_stats = got
            for reports in (True, False):
                t = time.perf_counter()
                series_pool_keeping(pool, files, workdir / "series-lmfit.json", reports)
                kt.setdefault(reports, []).append(time.perf_counter() - t)
            for name, extra in variants.items():
                t = time.perf_counter()
                p = subprocess.run(["/usr/bin/time", "-f", "%M", str(zavo), "fit", "0", *names,
                                    "--params", params.name, "--jobs", str(jobs), *extra],
                                   cwd=sdir, capture_output=True, text=True)
                zt.setdefault(name, []).append(time.perf_counter() - t)
                if p.returncode not in (0, 3):
                    raise RuntimeError(p.stderr)
                rss = int(p.stderr.strip().splitlines()[-1])
                if "--out" not in extra:
                    zavo_stats[name] = (None, None, rss, None)
                    continue
                fits = json.loads(out.read_text())["fits"]
                zavo_stats[name] = ([f["chi2"] for f in fits], [f["evaluations"] for f in fits], rss,
                                    sum(f["converged"] for f in fits))
    ls = spectra / statistics.median(lt)
    ks = {reports: spectra / statistics.median(t) for reports, t in kt.items()}
    print(f"## Series: {spectra} spectra of 201 points, 2 parameters varied, {jobs} jobs\n")
    print("The last column sets each run against the pool doing the same: a run that"
          " writes its results against the pool that writes its own (statistics and"
          " each parameter's value, error and correlations, one file), with lmfit's"
          " report of each fit where zavo prints its reports; one that writes none"
          " against the pool that keeps only chi2 and the evaluations.\n")
    print("| who | spectra/s | / lmfit | median evaluations | median chi2 | converged | peak RSS KB |"
          " / lmfit alike |")
    print("|---|---|---|---|---|---|---|---|")
    for name, extra in variants.items():
        zs = spectra / statistics.median(zt[name])
        chi2, ev, rss, conv = zavo_stats[name]
        shown = " ".join([f"--jobs {jobs}"] + [a for a in extra if a != str(out)])
        if chi2 is None:
            print(f"| zavo fit {shown} ({name}) | {zs:.0f} | {zs / ls:.2f} | | | | {rss} |"
                  f" {zs / ls:.2f} |")
            continue
        print(f"| zavo fit {shown} | {zs:.0f} | {zs / ls:.2f} | {statistics.median(ev):.0f} |"
              f" {statistics.median(chi2):.6g} | {conv} | {rss} |"
              f" {zs / ks['--quiet' not in extra]:.2f} |")
    print(f"| lmfit pool of {jobs} | {ls:.0f} | 1.00 | {statistics.median(e for _, e in lm_stats):.0f} |"
          f" {statistics.median(c for c, _ in lm_stats):.6g} | | | |")
    for reports, label in ((True, "its results and reports"), (False, "its results")):
        print(f"| lmfit pool of {jobs}, keeping {label} | {ks[reports]:.0f} | {ks[reports] / ls:.2f} |"
              " | | | | |")
    print()


# --- memory: the peak of one series against its length ----------------------

def peak_of_fit(zavo, sdir, args):
    """The peak RSS (KB) and wall seconds of `zavo fit 0 ARGS` in `sdir`,
    its output into /dev/null."""
    with open(os.devnull, "w") as devnull:
        p = subprocess.run(["/usr/bin/time", "-f", "%M %e", str(zavo), "fit", "0", *args],
                           cwd=sdir, stdout=devnull, stderr=subprocess.PIPE, text=True)
    if p.returncode not in (0, 3):
        raise RuntimeError(p.stderr)
    return p.stderr.strip().splitlines()[-1].split()


def memory(lib, zavo, workdir, counts=(200, 2000, 20000), jobs=None):
    """Peak RSS of `zavo fit --jobs N` over series of each length, every
    entry made and printed (--json into /dev/null: a result file of 20000
    entries is 125 MB, which would time the disk)."""
    jobs = jobs or os.cpu_count()
    sdir = workdir / "memory"
    files, params = series_files(lib, sdir, max(counts))
    print(f"## Memory: series of 201-point spectra, 2 parameters varied, {jobs} jobs\n")
    print("| spectra | peak RSS KB | seconds |")
    print("|---|---|---|")
    for n in counts:
        names = [f.name for f in files[:n]]
        rss, seconds = peak_of_fit(zavo, sdir, [*names, "--params", params.name,
                                                "--jobs", str(jobs), "--json"])
        print(f"| {n} | {rss} | {seconds} |")
    print()


def auto_memory(lib, zavo, workdir, counts=(200, 2000), jobs=None):
    """Peak RSS of `zavo fit --auto --jobs N` (and with --continue) over
    series of each length of small spectra, every entry made and printed
    (--json into /dev/null)."""
    jobs = jobs or os.cpu_count()
    sdir = workdir / "automemory"
    files, _ = series_files(lib, sdir, max(counts), points=31)
    print(f"## Memory of --auto: series of 31-point spectra, {jobs} jobs\n")
    print("| spectra | way | peak RSS KB | seconds |")
    print("|---|---|---|---|")
    for n in counts:
        names = [f.name for f in files[:n]]
        for way, extra in (("each on its own", []), ("--continue", ["--continue"])):
            rss, seconds = peak_of_fit(zavo, sdir, [*names, "--auto", "--jobs", str(jobs),
                                                    "--json", *extra])
            print(f"| {n} | {way} | {rss} | {seconds} |")
    print()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=str(ROOT / "build" / "default"))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--problems", default="n87,hn14,series")
    ap.add_argument("--spectra", type=int, default=2000)
    ap.add_argument("--jobs", type=int, default=None)
    ap.add_argument("--seeds", type=int, default=20, help="user starts of the 14-parameter problem")
    ap.add_argument("--verbose", action="store_true", help="each start's chi2 on stderr")
    ap.add_argument("--keep", help="write the problems' files into this directory and keep them")
    args = ap.parse_args()
    build = pathlib.Path(args.build)
    library = build / "src" / "libzavo.so"
    zavo = build / "host" / "zavo"
    lib = Library(library)
    workdir = pathlib.Path(args.keep or tempfile.mkdtemp(prefix="zavo-fit-peers-"))
    workdir.mkdir(parents=True, exist_ok=True)
    try:
        problems = args.problems.split(",")
        if "n87" in problems:
            n87(lib, zavo, args.rounds, workdir)
        if "hn14" in problems:
            hn14(lib, zavo, args.rounds, workdir, count=args.seeds, verbose=args.verbose)
        if "series" in problems:
            series(lib, library, zavo, max(1, args.rounds // 2), workdir, args.spectra, args.jobs)
        if "memory" in problems:
            memory(lib, zavo, workdir, jobs=args.jobs)
        if "automemory" in problems:
            auto_memory(lib, zavo, workdir, jobs=args.jobs)
    finally:
        if not args.keep:
            shutil.rmtree(workdir)


if __name__ == "__main__":
    sys.exit(main())
