"""Evaluation: the bits of `zavo eval`, the parameter forms, the shapes, the
four model elements against the library's own exports."""

import ctypes
import json
import os
import subprocess
import sys
import textwrap
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import zavo
from conftest import REFERENCE, SPECTRA, run
from plugin_abi import FitCalculation


def bits(a):
    return np.ascontiguousarray(a, dtype=np.float64).view(np.uint64)


def same_bits(a, b):
    # the CSV writes every NaN as "nan", so NaNs match by class only
    a, b = np.asarray(a), np.asarray(b)
    both_nan = np.isnan(a) & np.isnan(b)
    return bool(np.all(both_nan | (bits(a) == bits(b))))


def zavo_eval(program, tmp_path, index, params, freq="1e-2:1e7:91", result=None):
    if result is None:
        (tmp_path / "p.json").write_text(json.dumps(params), encoding="utf-8")
    r = run(program, "eval", index, "--params", result or tmp_path / "p.json", "--freq", freq)
    assert r.returncode == 0, r.stderr
    rows = [line.split(",") for line in r.stdout.splitlines()[1:]]
    return np.array([[float(x) for x in row] for row in rows])


PARAMETER_SETS = {
    "reference": REFERENCE,
    "defaults": {},
    # a relaxation time of 0, an element near the overflow threshold
    "extreme": {**REFERENCE, "tauHN1": 0.0, "R2": 1e308, "C2": 1e308},
}


@pytest.mark.parametrize("index", [0, 1])
@pytest.mark.parametrize("name", PARAMETER_SETS)
def test_bit_identical_to_zavo_eval(plugin, program, tmp_path, index, name):
    params = dict(PARAMETER_SETS[name], **({"tauD": 1e-6} if index == 1 else {}))
    table = zavo_eval(program, tmp_path, index, params)
    e1, e2 = plugin.function(index).evaluate(table[:, 0], params)
    assert same_bits(e1, table[:, 1]) and same_bits(e2, table[:, 2])


def test_a_result_entry_evaluates_as_zavo_eval_evaluates_its_file(plugin, program, start, tmp_path):
    # as fit's params: an entry of zavo.fit or load_results is its fitted
    # values (it was "'DRC-DRC-(3HN|1UDR)' has no parameter 'data'")
    freq, e1, e2 = zavo.read_spectrum(SPECTRA[0])
    entry = zavo.fit(0, freq, e1, e2, start, starts=1)
    zavo.save_results(tmp_path / "result.json", [entry])
    (loaded,) = zavo.load_results(tmp_path / "result.json")
    table = zavo_eval(program, tmp_path, 0, None, result=tmp_path / "result.json")
    for given in (entry, loaded):
        got = plugin.function(0).evaluate(table[:, 0], given)
        assert same_bits(got[0], table[:, 1]) and same_bits(got[1], table[:, 2])
    assert same_bits(plugin.function(0).parameter_vector(entry), [p["value"] for p in entry["parameters"].values()])
    with pytest.raises(zavo.Error, match=r"^params: fit entry 0 is a fit of DRC-DRC-\(3HN\|1UDR\), not of"):
        plugin.function(1).evaluate(freq, entry)
    with pytest.raises(zavo.Error, match="^params: fit entry 0 is a failed fit"):
        plugin.function(0).evaluate(freq, {"data": "t.csv", "error": "t.csv: cannot read"})


def test_dict_names_in_any_spelling_and_sequences_agree(plugin):
    f = plugin.function(0)
    freq = np.logspace(-2, 7, 50)
    by_ascii = f.evaluate(freq, REFERENCE)
    by_utf8 = f.evaluate(freq, {f.parameter_names[f.ascii_names.index(k)]: v for k, v in REFERENCE.items()})
    by_case = f.evaluate(freq, {k.upper(): v for k, v in REFERENCE.items()})
    by_sequence = f.evaluate(freq, [REFERENCE.get(n, d) for n, d in zip(f.ascii_names, f.defaults)])
    for other in (by_utf8, by_case, by_sequence):
        assert same_bits(other[0], by_ascii[0]) and same_bits(other[1], by_ascii[1])
    # parameters not named are at their defaults
    assert same_bits(f.evaluate(freq, {})[0], f.evaluate(freq, f.defaults)[0])


def test_keeps_the_shape_of_the_frequencies(plugin):
    f = plugin.function(0)
    freq = np.logspace(-2, 7, 12).reshape(3, 4)
    e1, e2 = f.evaluate(freq, REFERENCE)
    flat = f.evaluate(freq.ravel(), REFERENCE)
    assert e1.shape == e2.shape == (3, 4)
    assert same_bits(e1.ravel(), flat[0]) and same_bits(e2.ravel(), flat[1])
    assert [a.size for a in f.evaluate(np.array([]), REFERENCE)] == [0, 0]
    # lists and integers are taken as doubles
    assert same_bits(f.evaluate([1, 10], REFERENCE)[0], f.evaluate(np.array([1.0, 10.0]), REFERENCE)[0])


@pytest.mark.parametrize("params, error, match", [
    ({"nonsense": 1}, KeyError, "no parameter 'nonsense'"),
    ([1, 2, 3], ValueError, "takes 24 parameters, 3 given"),
    ({"R1": 1, "r1": 2}, ValueError, "parameter 'r1': named twice: it is R1"),
    ({"R1": "x"}, TypeError, "parameter 'R1': expected a number, or an object with its \"value\", not str"),
    ({"R1": {"vary": True}}, TypeError, "parameter 'R1': expected a number.*not dict"),
    ("R1", TypeError, "params: expected a dict of parameter values or a sequence of 24 numbers, not str"),
    (np.ones((2, 24)), TypeError, "not ndarray"),
])
def test_bad_parameters(plugin, params, error, match):
    with pytest.raises(error, match=match):
        plugin.function(0).evaluate([1.0], params)


@pytest.mark.parametrize("freq, match", [
    # NumPy's cast would keep the real parts, or the count of days or seconds
    (np.array([1.0, 1e3]) + 1j, "complex values"),
    (np.array(["2024-01-01"], dtype="datetime64[D]"), r"datetime64\[D\] values are not numbers"),
    (np.array([1, 10], dtype="timedelta64[s]"), r"timedelta64\[s\] values are not numbers"),
    # which NumPy casts to NaN
    (None, "expected an array of numbers, not None"),
])
def test_values_that_are_no_real_numbers_are_refused(plugin, freq, match):
    with pytest.raises(TypeError, match="^freq: " + match):
        plugin.function(0).evaluate(freq, REFERENCE)
    with pytest.raises(TypeError, match="^argument 2: " + match):
        zavo.eps_havneg(5.0, freq, 1e-3, 0.2, 0.8)


def test_a_parameter_file_s_entries_give_their_values(plugin, start):
    # the dict zavo.fit takes: each entry an object with its "value"
    f = plugin.function(0)
    values = {k: v["value"] if isinstance(v, dict) else v for k, v in start.items()}
    assert same_bits(f.evaluate([1.0, 1e3], start)[1], f.evaluate([1.0, 1e3], values)[1])


def test_threads_get_the_bits_of_one_thread(plugin):
    # the evaluation runs without the GIL; the plug-in is reentrant
    f = plugin.function(1)
    freq = np.logspace(-2, 7, 2000)
    params = dict(REFERENCE, tauD=1e-6)
    alone = f.evaluate(freq, params)
    with ThreadPoolExecutor(6) as pool:
        for e1, e2 in pool.map(lambda _: f.evaluate(freq, params), range(24)):
            assert same_bits(e1, alone[0]) and same_bits(e2, alone[1])


@pytest.mark.parametrize("call", ["evaluate", "element"])
def test_python_threads_run_while_an_evaluation_runs(plugin, call):
    # a thread that gives up the GIL at every step counts its steps: while an
    # evaluation that holds the GIL runs it takes none, only a few before and
    # after; one that releases it (as the elements did not) leaves it thousands
    freq = np.logspace(-2, 7, 3_000_000)
    evaluate = {"evaluate": lambda: plugin.function(0).evaluate(freq, REFERENCE),
                "element": lambda: zavo.elements(plugin)["eps_havneg"](5.0, freq, 1e-3, 0.2, 0.8)}[call]
    steps, stop = [0], threading.Event()

    def count():
        while not stop.is_set():
            steps[0] += 1
            time.sleep(0)

    counter = threading.Thread(target=count)
    counter.start()
    try:
        before = steps[0]
        evaluate()
        during = steps[0] - before
    finally:
        stop.set()
        counter.join()
    assert during > 1000, during


def test_special_frequencies_give_the_library_s_bits(plugin):
    # zavo eval takes positive finite frequencies only; the library is asked directly
    lib = ctypes.CDLL(plugin.path)
    freq = np.array([0.0, -0.0, -1.0, 5e-324, 1e-300, 1e300, np.inf, -np.inf, np.nan, 1e3])
    for f in plugin.functions:
        values = f.parameter_vector(dict(REFERENCE, **({"tauD": 1e-6} if f.index == 1 else {})))
        out = np.full(2 * freq.size, 7.0)
        pointer = lambda a: a.ctypes.data_as(ctypes.POINTER(ctypes.c_double))
        calc = FitCalculation(index=f.index, point_count=freq.size, x_values=pointer(freq),
                              y_values=pointer(out), parameters=pointer(values))
        assert lib.fitfunc_calculate(ctypes.byref(calc)) == 0
        e1, e2 = f.evaluate(freq, values)
        assert bits(e1).tolist() == bits(out[0::2]).tolist() and bits(e2).tolist() == bits(out[1::2]).tolist()
        assert not np.all(np.isfinite(e1)), "the special frequencies reach the special-value rules"


def test_an_element_keeps_its_plugin_loaded(plugin):
    # the module's own elements and those of a Plugin let go: the library was
    # unloaded under them, and the first call was a segmentation fault
    code = textwrap.dedent("""
        import gc, zavo
        el = zavo.elements(zavo.Plugin())
        gc.collect()
        print(repr(zavo.eps_havneg(5.0, 1e3, 1e-3, 0.2, 0.8)), repr(el["sigma_bulk"](1e-8, 0.6, 1e4, [1e3])))
    """)
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=os.environ)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split(" ", 1) == [repr(zavo.elements(plugin)["eps_havneg"](5.0, 1e3, 1e-3, 0.2, 0.8)),
                                      repr(zavo.elements(plugin)["sigma_bulk"](1e-8, 0.6, 1e4, [1e3])) + "\n"]


@pytest.mark.parametrize("args, error, match", [
    ((5.0, 1e3, 1e-3), TypeError, r"^eps_havneg\(\) takes 5 positional arguments but 3 were given$"),
    ((5.0, 1e3, 1e-3, 0.2, 0.8, 1.0), TypeError, r"^eps_havneg\(\) takes 5 positional arguments but 6 were given$"),
    # was RuntimeError 'pybind11::vectorize: incompatible size/dimension of inputs!'
    ((5.0, [1e3, 1e4], [1e-3, 1, 2], 0.2, 0.8), ValueError,
     r"^shape mismatch: objects cannot be broadcast to a single shape"),
    (("a", 1e3, 1e-3, 0.2, 0.8), ValueError, "^could not convert string to float: 'a'$"),
    ((5.0, 1e3 + 1j, 1e-3, 0.2, 0.8), TypeError, "^argument 2: complex values where real numbers are expected"),
])
def test_an_element_s_bad_arguments_are_named_as_python_names_them(plugin, args, error, match):
    with pytest.raises(error, match=match):
        zavo.elements(plugin)["eps_havneg"](*args)


def test_elements_are_the_exports_vectorised(plugin):
    lib = ctypes.CDLL(plugin.path)

    class Complex(ctypes.Structure):
        _fields_ = [("re", ctypes.c_double), ("im", ctypes.c_double)]

    elements = zavo.elements(plugin)
    f = np.array([0.0, 1e-3, 1.0, 1e3, 1e9, np.inf, np.nan])
    cases = {
        "eps_havneg": (5.0, f, 1e-3, 0.2, 0.8),
        "rho_drc": (1e5, 1e-10, f, 0.1, 0.9),
        "sigma_bulk": (1e-8, 0.6, 1e4, f),
        "eps_dyre": (1e-6, 1e-8, 2 * np.pi * f),
    }
    for name, args in cases.items():
        got = elements[name](*args)
        assert got.dtype == np.complex128 and got.shape == f.shape
        fn = getattr(lib, name)
        fn.restype, fn.argtypes = Complex, [ctypes.c_double] * len(args)
        for k in range(f.size):
            z = fn(*[float(a[k]) if np.ndim(a) else float(a) for a in args])
            assert same_bits([got[k].real, got[k].imag], [z.re, z.im]), (name, k)
    # the module's own are the default plug-in's
    assert same_bits(zavo.rho_drc(*cases["rho_drc"]).view(float), elements["rho_drc"](*cases["rho_drc"]).view(float))
    # broadcasting: a grid of relaxation times against frequencies
    grid = elements["eps_havneg"](1.0, f[1:5][None, :], np.array([1e-6, 1e-3, 1.0])[:, None], 0.0, 1.0)
    assert grid.shape == (3, 4)
