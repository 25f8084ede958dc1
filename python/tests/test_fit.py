"""The fit: the result entry of `zavo fit`, from arrays or the host's own
reader; many spectra here, on thread and process pools and on a Dask
cluster, in the order given."""

import contextlib
import json
import math
import pathlib
import pickle
import time
import warnings
from concurrent.futures import ProcessPoolExecutor, ThreadPoolExecutor

import numpy as np
import pytest

import zavo
from conftest import SPECTRA, EXAMPLE, run, without_seconds


@pytest.fixture(scope="module")
def command_line(program, tmp_path_factory):
    """The result file of `zavo fit` on the three spectra, each from the start."""
    out = tmp_path_factory.mktemp("fit") / "result.json"
    r = run(program, "fit", 0, *SPECTRA, "--params", EXAMPLE / "params.json", "--jobs", 3, "--out", out)
    assert r.returncode == 0, r.stderr
    return json.loads(out.read_text(encoding="utf-8"))


@pytest.fixture(scope="module")
def spectra():
    return [zavo.read_spectrum(str(path)) + (str(path),) for path in SPECTRA]


def test_equals_the_command_line_s_result(plugin, command_line, spectra, start):
    f = plugin.function(0)
    assert command_line["function"] == f.name and command_line["weighting"] == "log"
    for (freq, e1, e2, name), expected in zip(spectra, command_line["fits"]):
        got = zavo.fit(f, freq, e1, e2, start, name=name)
        assert without_seconds(got) == without_seconds(expected)
        assert got["converged"] and got["seconds"] >= 0


# Options other than the defaults, as the command line spells them and as
# zavo.fit takes them: each gives the command line's entries, by zavo.fit
# and by fit_many.
NON_DEFAULT = [
    (["--starts", 3], dict(starts=3)),
    (["--starts", 1, "--loss", "soft_l1", "--loss-scale", 0.05], dict(starts=1, loss="soft_l1", loss_scale=0.05)),
    (["--differences", "central", "--threads", 2, "--loss", "cauchy"],
     dict(differences="central", threads=2, loss="cauchy")),
    (["--weight", "modulus", "--max-iterations", 30, "--starts", 2],
     dict(weight="modulus", max_iterations=30, starts=2)),
]


@pytest.mark.parametrize("arguments, options", NON_DEFAULT, ids=lambda v: " ".join(map(str, v)) if isinstance(v, list) else None)
def test_options_give_the_command_line_s_result(program, plugin, spectra, start, tmp_path, arguments, options):
    out = tmp_path / "result.json"
    r = run(program, "fit", 0, *SPECTRA, "--params", EXAMPLE / "params.json", "--jobs", 3, *arguments, "--out", out)
    assert r.returncode in (0, 3), r.stderr
    expected = [without_seconds(e) for e in json.loads(out.read_text(encoding="utf-8"))["fits"]]
    f = plugin.function(0)
    got = [without_seconds(zavo.fit(f, *s[:3], start, name=s[3], **options)) for s in spectra]
    assert got == expected
    assert many(f, spectra, start, **options) == expected
    if "loss" in options:
        assert expected[0]["loss"]["name"] == options["loss"]
    # by default the starts come in waves of 4, 12 and 16 until they agree
    assert expected[0]["starts"]["run"] == options["starts"] if "starts" in options else \
        expected[0]["starts"]["run"] in (4, 16, 32)


@pytest.mark.parametrize("weight", ["log", "proportional", "unit", "modulus"])
@pytest.mark.parametrize("auto", [False, True], ids=["params", "auto"])
def test_function_1_gives_the_command_line_s_result_with_each_weighting(program, plugin, spectra, start, tmp_path,
                                                                         weight, auto):
    # the Dyre term varied beside the circuit of function 0, or chosen by --auto
    dyre = dict(start, τD={"value": 1e-3, "vary": True})
    (tmp_path / "dyre.json").write_text(json.dumps(dyre), encoding="utf-8")
    out = tmp_path / "result.json"
    given = ["--auto"] if auto else ["--params", tmp_path / "dyre.json"]
    r = run(program, "fit", 1, SPECTRA[0], *given, "--weight", weight, "--out", out)
    assert r.returncode in (0, 3), r.stderr
    expected = json.loads(out.read_text(encoding="utf-8"))
    assert expected["weighting"] == weight and expected["fits"][0]["weighting"] == weight
    freq, e1, e2, name = spectra[0]
    got = zavo.fit(1, freq, e1, e2, None if auto else dyre, auto=auto, weight=weight, name=name)
    assert got["weighting"] == weight and got["function"] == {"index": 1, "name": plugin.function(1).name}
    assert without_seconds(got) == without_seconds(expected["fits"][0])


def test_arrays_read_by_numpy_fit_as_the_reader_s(plugin, spectra, start):
    freq, e1, e2 = np.loadtxt(SPECTRA[0], delimiter=",", skiprows=1, unpack=True)
    assert np.array_equal(freq, spectra[0][0]) and np.array_equal(e2, spectra[0][2])
    a = zavo.fit(plugin.function(0), freq, e1, e2, start)
    b = zavo.fit(plugin.function(0), *spectra[0][:3], start)
    assert without_seconds(a) == without_seconds(b) and a["data"] == ""


def test_options_of_the_command(plugin, spectra, start):
    f = plugin.function(0)
    freq, e1, e2, _ = spectra[0]
    short = zavo.fit(f, freq, e1, e2, start, max_iterations=1)
    assert short["converged"] is False
    unit = zavo.fit(f, freq, e1, e2, start, weight="proportional")
    assert unit["converged"] and unit["chi2"] != zavo.fit(f, freq, e1, e2, start)["chi2"]


def test_a_fit_that_does_not_converge_is_warned_of_as_the_program_warns(program, plugin, spectra, start):
    # `zavo fit` says so on stderr and exits with status 3; the entry is returned all the same
    r = run(program, "fit", 0, SPECTRA[0], "--params", EXAMPLE / "params.json", "--max-iterations", 2, "--quiet")
    assert r.returncode == 3
    assert r.stderr == f"zavo: warning: the fit of {SPECTRA[0]} did not converge: the iteration limit (2) was reached\n"
    f = plugin.function(0)
    freq, e1, e2, name = spectra[0]
    with pytest.warns(zavo.ConvergenceWarning) as seen:
        short = zavo.fit(f, freq, e1, e2, start, max_iterations=2, name=name)
    assert [str(w.message) for w in seen] == [r.stderr[len("zavo: warning: "):-1]]
    assert seen[0].filename == __file__ and short["converged"] is False
    with pytest.warns(zavo.ConvergenceWarning, match="^the fit did not converge: the iteration limit"):
        zavo.fit(f, freq, e1, e2, start, max_iterations=2)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert zavo.fit(f, freq, e1, e2, start)["converged"]


@pytest.mark.parametrize("executor", [None, ThreadPoolExecutor, ProcessPoolExecutor])
def test_fit_many_warns_of_each_fit_that_does_not_converge_where_it_is_called(plugin, spectra, start, executor):
    # a process's warnings would be lost on its worker: each is given here, in the order of the spectra
    given = [spectra[0], spectra[1][:3], spectra[2]]
    pool = executor(2) if executor else contextlib.nullcontext()
    with pool, pytest.warns(zavo.ConvergenceWarning) as seen:
        entries = zavo.fit_many(plugin.function(0), given, start, pool if executor else None, max_iterations=2)
    assert [str(w.message) for w in seen] == [
        f"the fit of {spectra[0][3]} did not converge: the iteration limit (2) was reached",
        "the fit did not converge: the iteration limit (2) was reached",
        f"the fit of {spectra[2][3]} did not converge: the iteration limit (2) was reached"]
    assert {w.filename for w in seen} == {__file__} and not any(e["converged"] for e in entries)


@pytest.mark.parametrize("change, error, match", [
    (lambda s, p: (s, dict(p, nonsense=1)), zavo.Error, "nonsense"),
    (lambda s, p: (s, dict(p, R1={"value": 5, "min": 10})), zavo.Error, "R1"),
    (lambda s, p: (s, "R1 = 5"), TypeError, "dict"),
    (lambda s, p: (s, dict(p, R1=np.array([5.0, 6.0]))), TypeError, "type ndarray is not JSON serializable"),
    (lambda s, p: (s, dict(p, R1=np.complex128(5))), TypeError, "type complex128 is not JSON serializable"),
    (lambda s, p: (s, dict(p, R1=np.float32("nan"))), ValueError, "^params: parameter 'R1': the value nan is not a"),
    (lambda s, p: ((s[0][:3], s[1][:3], s[2][:3]), p), zavo.Error, "points"),
    (lambda s, p: ((s[0], s[1], -s[2]), p), zavo.Error, "log"),
    (lambda s, p: ((s[0], s[1], np.where(np.arange(len(s[2])) == 4, -1.0, s[2])), p), zavo.Error,
     r"^point 4: eps'' = -1: the log weighting needs positive values$"),
    (lambda s, p: ((s[0], np.where(s[0] > 1e3, np.nan, s[1]), s[2]), p), ValueError, "finite"),
    (lambda s, p: ((-s[0], s[1], s[2]), p), ValueError, "frequency"),
    (lambda s, p: ((s[0][1:], s[1], s[2]), p), ValueError, "one length"),
    (lambda s, p: ((s[0].astype("datetime64[s]"), s[1], s[2]), p), TypeError, r"^freq: datetime64\[s\] values"),
    (lambda s, p: ((s[0], s[1], None), p), TypeError, "^e2: expected an array of numbers, not None"),
])
def test_bad_input_is_refused_before_the_fit(plugin, spectra, start, change, error, match):
    (freq, e1, e2), params = change(spectra[0][:3], start)
    with pytest.raises(error, match=match):
        zavo.fit(plugin.function(0), freq, e1, e2, params)


def test_a_complex_permittivity_is_refused_not_cut_to_its_real_part(plugin, spectra, start):
    # eps' - j eps'' given as e1 would otherwise be fitted as eps' alone
    freq, e1, e2, _ = spectra[0]
    calls = [
        lambda: zavo.fit(0, freq, e1 - 1j * e2, e2, start),
        lambda: zavo.guess(0, freq, e1 - 1j * e2, e2),
        lambda: zavo.fit_many(0, [(freq, e1 - 1j * e2, e2)], start),
        lambda: zavo.fit_many(0, [(freq, e1 - 1j * e2, e2)], start, executor=ThreadPoolExecutor(1)),
    ]
    for call in calls:
        with pytest.raises(TypeError, match="^e1: complex values where real numbers are expected"):
            call()


@pytest.mark.parametrize("number", [np.float64(500), np.float32(500), np.int64(500), np.array(500.0), np.uint8(250)],
                         ids=lambda n: f"{type(n).__name__} {n.dtype}")
def test_numpy_numbers_in_params_are_the_numbers_they_hold(plugin, spectra, start, tmp_path, number):
    # the example's start with R1 and sigma_dc's setting as NumPy gives them
    given = dict(start, R1=number, σdc={"value": np.int32(1000), "vary": np.bool_(False), "min": np.float32(1)})
    plain = dict(start, R1=number.item(), σdc={"value": 1000, "vary": False, "min": 1.0})
    f = plugin.function(0)
    assert without_seconds(zavo.fit(f, *spectra[0][:3], given, starts=1)) == \
        without_seconds(zavo.fit(f, *spectra[0][:3], plain, starts=1))
    zavo.save_params(tmp_path / "p.json", given)
    assert zavo.load_params(tmp_path / "p.json") == plain


def test_an_infinite_bound_is_no_bound_as_in_lmfit(plugin, spectra, start, tmp_path):
    # lmfit's unbounded sides, -inf and inf, are the parameter file's null
    f = plugin.function(0)
    freq, e1, e2 = spectra[0][:3]
    infinite = dict(start, R1={"value": 500, "min": -math.inf}, C1={"value": 2e-8, "max": np.float32("inf")},
                    σdc={"value": 1000, "vary": False, "min": np.array(-np.inf), "max": math.inf})
    null = dict(start, R1={"value": 500, "min": None}, C1={"value": 2e-8, "max": None},
                σdc={"value": 1000, "vary": False, "min": None, "max": None})
    assert without_seconds(zavo.fit(f, freq, e1, e2, infinite, starts=1)) == \
        without_seconds(zavo.fit(f, freq, e1, e2, null, starts=1))
    assert zavo.guess(f, freq, e1, e2, infinite) == zavo.guess(f, freq, e1, e2, null)
    zavo.save_params(tmp_path / "p.json", infinite)
    assert zavo.load_params(tmp_path / "p.json") == null


@pytest.mark.parametrize("given, message", [
    (math.nan, "the value nan is not a finite number"),
    ({"value": np.float32("inf")}, "the value inf is not a finite number"),
    (10**400, "the value inf is not a finite number"),  # beyond float64: not 'int too large to convert to float'
    ({"value": 500, "min": math.inf}, r"'min' inf is not a bound \(a finite number, or None, -inf for none"),
    ({"value": 500, "max": -math.inf}, r"'max' -inf is not a bound \(a finite number, or None, inf for none"),
    ({"value": 500, "max": np.nan}, "'max' nan is not a bound"),
])
def test_a_number_that_is_not_finite_in_params_is_named(plugin, spectra, start, tmp_path, given, message):
    # JSON holds no such number: it was 'Out of range float values are not JSON compliant', naming none
    params = dict(start, R1=given)
    calls = [lambda: zavo.fit(0, *spectra[0][:3], params), lambda: zavo.guess(0, *spectra[0][:3], params),
             lambda: zavo.save_params(tmp_path / "p.json", params)]
    for call in calls:
        with pytest.raises(ValueError, match=f"^params: parameter 'R1': {message}"):
            call()
    assert not (tmp_path / "p.json").exists()


def test_lmfit_parameters_are_named_with_the_dict_to_give_instead(plugin, spectra, start):
    # a dict of Parameter objects: it was 'Object of type Parameter is not JSON serializable'
    pytest.importorskip("lmfit")
    params = zavo.lmfit_model(0).make_params()
    for call in (zavo.fit, zavo.guess):
        with pytest.raises(TypeError, match=r"^params: parameter 'R1': an lmfit Parameter, where a number or a dict"):
            call(0, *spectra[0][:3], params)
    # the dict it names fits as the parameter file of the same values does
    for name, p in params.items():
        p.set(vary=name in ("R1", "C1"), value={"R1": 500, "C1": 2e-8}.get(name, p.value))
    given = {n: {"value": p.value, "vary": p.vary} for n, p in params.items()}
    plain = {"R1": 500, "C1": 2e-8}
    assert without_seconds(zavo.fit(0, *spectra[0][:3], given)) == without_seconds(zavo.fit(0, *spectra[0][:3], plain))


def test_a_function_by_index_or_name_is_the_package_s(plugin, spectra, start):
    f = plugin.function(0)
    freq, e1, e2 = spectra[0][:3]
    expected = without_seconds(zavo.fit(f, freq, e1, e2, start, starts=1))
    for named in (0, f.name):
        assert without_seconds(zavo.fit(named, freq, e1, e2, start, starts=1)) == expected
    assert zavo.guess(1, freq, e1, e2) == zavo.guess(plugin.function(1), freq, e1, e2)


@pytest.mark.parametrize("function, error, match", [
    (5, zavo.Error, "offers functions 0 to 1"),
    ("no such function", zavo.Error, "no such function"),
    (True, TypeError, "zavo.Function, or the index or name"),
    (0.0, TypeError, "not float"),
    (None, TypeError, "not NoneType"),
])
def test_a_function_that_is_none_of_the_package_s_is_refused(spectra, start, function, error, match):
    with pytest.raises(error, match=match):
        zavo.fit(function, *spectra[0][:3], start)


@pytest.mark.parametrize("options, error, match", [
    (dict(loss="l2"), ValueError, "loss 'l2': expected one of none, huber, soft_l1, cauchy"),
    (dict(differences="backward"), ValueError, "differences 'backward': expected one of forward, central"),
    (dict(starts=0), ValueError, "starts must be a positive integer, or None"),
    (dict(starts=2.5), TypeError, "starts must be an integer or None"),
    (dict(threads=-1), ValueError, "threads must be a positive integer, or None"),
    (dict(threads=True), TypeError, "threads must be an integer or None"),
    (dict(loss_scale=0), ValueError, "loss_scale must be a positive number"),
    (dict(loss_scale=math.inf), ValueError, "loss_scale must be a positive number"),
    (dict(loss_scale=math.nan), ValueError, "loss_scale must be a positive number"),
    (dict(max_iterations=0), ValueError, "max_iterations must be a positive integer"),
    # as starts and threads: an integer, not one truncated or parsed
    (dict(max_iterations=2.7), TypeError, "^max_iterations must be an integer$"),
    (dict(max_iterations="5"), TypeError, "^max_iterations must be an integer$"),
    (dict(max_iterations=True), TypeError, "^max_iterations must be an integer$"),
    # beyond a C int: the range named, not the native signature
    (dict(starts=10**10), ValueError,
     r"^starts must be a positive integer of at most 2\*\*31 - 1 = 2147483647, or None, not 10000000000$"),
    (dict(threads=2**31), ValueError, "^threads must be a positive integer of at most 2.*, or None, not 2147483648$"),
    (dict(max_iterations=10**10), ValueError, "^max_iterations must be a positive integer of at most 2.*647, not 1"),
    (dict(starts=-10**10), ValueError, "^starts must be a positive integer, or None for the default"),
    # a choice of another type: what is wrong, not the native signature
    (dict(weight=None), TypeError, "^weight must be a str naming one of the choices, not NoneType$"),
    (dict(loss=1), TypeError, "^loss must be a str naming one of the choices, not int$"),
    (dict(differences=b"forward"), TypeError, "^differences must be a str naming one of the choices, not bytes$"),
])
def test_bad_options_name_what_is_accepted(plugin, spectra, start, options, error, match):
    with pytest.raises(error, match=match):
        zavo.fit(plugin.function(0), *spectra[0][:3], start, **options)


def test_a_bad_weighting_names_the_choices(plugin, spectra, start):
    with pytest.raises(ValueError, match="log, proportional, unit, modulus"):
        zavo.fit(plugin.function(0), *spectra[0][:3], start, weight="square")


def test_the_reader_s_errors_name_the_file(tmp_path):
    bad = tmp_path / "bad.csv"
    bad.write_text("1,2,3\n2,x,4\n")
    with pytest.raises(zavo.Error, match=r"bad.csv:2"):
        zavo.read_spectrum(str(bad))
    freq, e1, e2 = zavo.read_spectrum(str(SPECTRA[0]), columns=["frequency_hz", "eps_real", "eps_imag"])
    assert freq.size == e1.size == e2.size == 201
    # a path object and columns by number read the same
    again = zavo.read_spectrum(SPECTRA[0], columns=[1, 2, "eps_imag"])
    for a, b in zip(again, (freq, e1, e2)):
        assert a.tobytes() == b.tobytes()
    with pytest.raises(ValueError, match="not empty"):
        zavo.read_spectrum(SPECTRA[0], columns=[1, "", 3])


# the reader's advice names read_spectrum's keyword arguments, not the
# program's options (--columns, --sigma-si), which it names there
@pytest.mark.parametrize("text, options, message", [
    ("f,eps',sigma (S/cm)\n1,2,3\n", dict(sigma_si=True),
     "d.csv:1:3: column 3 ('sigma (S/cm)') is in S/cm, but sigma_si=True reads S/m: leave sigma_si=True out"),
    ("f,eps',sigma (S/cm)\n1,2,3\n", dict(sigma_si=True, columns=[1, 2, 3]),
     "d.csv:1:3: column 3 ('sigma (S/cm)') is in S/cm, but sigma_si=True reads S/m: leave sigma_si=True and "
     "columns out, for the header's names to choose"),
    ("f,eps',sigma\n1,2,3\n", {},
     "d.csv:1:3: column 3 ('sigma') holds a conductivity without a unit: name it (S/m or S/cm) in the header or "
     "a units row, or give sigma_si=True for S/m"),
    ("f,eps',eps''\n1,2,3\n", dict(sigma_si=True),
     "d.csv:1:3: sigma_si=True reads a conductivity, but the header names none, and column 3 ('eps''') holds eps''"),
    ("a,b,c,d\n1,2,3,4\n", {},
     "d.csv:1: the header names no column of frequency among 4 columns: choose the columns with "
     "columns=[F, E1, E2] (numbers from 1 or header names)"),
    ("freq,frequency,eps',eps''\n1,1,2,3\n", {},
     "d.csv:1:2: columns 1 ('freq') and 2 ('frequency') both hold the frequency: choose the columns with "
     "columns=[F, E1, E2] (numbers from 1 or header names)"),
    ("eps',b,c\n1,2,3\n", {},
     "d.csv:1:1: column 1 ('eps'') holds eps', not frequency: choose the columns with columns=[F, E1, E2] "
     "(numbers from 1 or header names)"),
])
def test_the_reader_s_advice_names_the_keyword_arguments(tmp_path, monkeypatch, text, options, message):
    monkeypatch.chdir(tmp_path)
    pathlib.Path("d.csv").write_text(text)
    with pytest.raises(zavo.Error) as raised:
        zavo.read_spectrum("d.csv", **options)
    assert str(raised.value) == message


def test_the_reader_and_the_elements_go_to_a_process_pool(spectra):
    # they were pybind11's functions: 'cannot pickle 'PyCapsule' object', and
    # the elements local functions
    freq = np.logspace(0, 6, 7)
    with ProcessPoolExecutor(2) as pool:
        read = list(pool.map(zavo.read_spectrum, SPECTRA))
        element = pool.submit(zavo.eps_havneg, 5.0, freq, 1e-3, 0.2, 0.8).result()
        drc = pool.submit(zavo.elements()["rho_drc"], 1e5, 1e-10, freq, 0.1, 0.9).result()
    for got, expected in zip(read, spectra):
        assert all(a.tobytes() == b.tobytes() for a, b in zip(got, expected[:3]))
    assert element.tobytes() == zavo.eps_havneg(5.0, freq, 1e-3, 0.2, 0.8).tobytes()
    assert drc.tobytes() == zavo.rho_drc(1e5, 1e-10, freq, 0.1, 0.9).tobytes()


def many(f, spectra, start, executor=None, **options):
    return [without_seconds(r) for r in zavo.fit_many(f, spectra, start, executor=executor, **options)]


@pytest.mark.parametrize("threads, on_executor, expected", [
    ("auto", True, 1),      # as `zavo fit --jobs`: the executor's workers are the parallelism
    ("auto", False, None),  # one after another here, as a series: a thread per core
    (None, True, None),
    (2, False, 2),
])
def test_fit_many_s_threads_per_fit(plugin, spectra, start, monkeypatch, threads, on_executor, expected):
    seen = []
    real = zavo.fit
    monkeypatch.setattr(zavo, "fit", lambda *a, **k: seen.append(k["threads"]) or real(*a, **k))
    f = plugin.function(0)
    options = {} if threads == "auto" else {"threads": threads}
    with ThreadPoolExecutor(1) as pool:
        got = zavo.fit_many(f, spectra[:1], start, executor=pool if on_executor else None, starts=1, **options)
    assert seen == [expected]
    one = zavo.fit(f, *spectra[0][:3], start, starts=1, threads=1, name=spectra[0][3])
    assert without_seconds(got[0]) == without_seconds(one)


def test_fit_many_refuses_other_thread_words(plugin, spectra, start):
    with pytest.raises(ValueError, match="threads 'many': expected 'auto', None or a positive integer"):
        zavo.fit_many(plugin.function(0), spectra[:1], start, threads="many")


@pytest.mark.parametrize("items", [2, 5])
def test_fit_many_refuses_a_spectrum_of_other_items_before_any_fit(plugin, spectra, start, monkeypatch, items):
    fitted = []
    monkeypatch.setattr(zavo, "fit", lambda *a, **k: fitted.append(k["name"]))
    odd = (*spectra[1], "25 degC")[:items]
    with pytest.raises(ValueError, match=rf"^spectrum 1: {items} items, expected \(freq, e1, e2\) or \(freq, e1, e2, "
                                         r"name\)$"):
        zavo.fit_many(plugin.function(0), [spectra[0], odd, spectra[2]], start)
    assert fitted == []


def test_fit_many_on_executors_is_serial_in_order(plugin, command_line, spectra, start):
    f = plugin.function(0)
    serial = many(f, spectra, start)
    assert serial == [without_seconds(e) for e in command_line["fits"]]
    # each spectrum twice, in an order that is neither sorted nor fastest-first
    order = [2, 0, 1, 1, 2, 0]
    shuffled = [spectra[i] for i in order]
    with ThreadPoolExecutor(4) as threads:
        assert many(f, shuffled, start, threads) == [serial[i] for i in order]
    with ProcessPoolExecutor(3) as processes:
        assert many(f, shuffled, start, processes) == [serial[i] for i in order]


class RecordingPool(ThreadPoolExecutor):
    """A thread pool that keeps the futures it hands out."""

    def __init__(self, workers):
        super().__init__(workers)
        self.futures = []

    def submit(self, *args, **kwargs):
        future = super().submit(*args, **kwargs)
        self.futures.append(future)
        return future


# the spectra as letters: g fits, b fails at once (two points), B fails after
# the others have begun; the spectrum whose error is raised, each future cancelled
@pytest.mark.parametrize("workers, kinds, raised, cancelled", [
    # one worker: none of the fits after the failed one starts
    (1, "gbggg", 1, [False, False, True, True, True]),
    (1, "bgg", 0, [False, True, True]),
    # the second fails first, yet the first's error is raised, first in the order of spectra
    (2, "Bbgg", 0, [False, False, True, True]),
])
def test_fit_many_cancels_the_fits_after_a_failed_one(plugin, spectra, start, monkeypatch, workers, kinds, raised,
                                                      cancelled):
    freq, e1, e2, _ = spectra[0]
    given = [(freq, e1, e2, f"{k}{i}") if k == "g" else (freq[:2], e1[:2], e2[:2], f"{k}{i}")
             for i, k in enumerate(kinds)]
    fitted = []
    real = zavo.fit

    def fit(*args, name, **options):
        # every fit a while, so that a failure is seen while the others wait
        fitted.append(name)
        time.sleep(1.0 if name.startswith("B") else 0.2)
        return real(*args, name=name, **options)

    monkeypatch.setattr(zavo, "fit", fit)
    with RecordingPool(workers) as pool:
        with pytest.raises(zavo.Error, match=f"^{given[raised][3]}: 2 data points are fewer than"):
            zavo.fit_many(plugin.function(0), given, start, executor=pool, starts=1)
    assert [f.cancelled() for f in pool.futures] == cancelled
    assert sorted(fitted) == sorted(s[3] for s, c in zip(given, cancelled) if not c)


def test_fit_many_on_a_dask_cluster(plugin, spectra, start):
    distributed = pytest.importorskip("distributed")
    f = plugin.function(0)
    order = [1, 2, 0, 2, 1, 0]
    shuffled = [spectra[i][:3] for i in order]
    serial = many(f, shuffled, start)
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 3
        on_cluster = many(f, shuffled, start, client.get_executor())
        # the work was spread: every worker process imported the module
        loaded = client.run(lambda: __import__("sys").modules.get("zavo._zavo") is not None)
    assert on_cluster == serial
    assert sum(loaded.values()) >= 2


def test_lmfit_model_holds_zavo_s_minimum(plugin, spectra, start):
    # lmfit's weights 1/|eps*| on the complex residual are zavo's `modulus`:
    # from zavo's solution lmfit sees the same chi2 and stays there
    pytest.importorskip("lmfit")
    f = plugin.function(0)
    freq, e1, e2, _ = spectra[0]
    ours = zavo.fit(f, freq, e1, e2, start, weight="modulus")
    assert ours["converged"]
    model = zavo.lmfit_model(f)
    params = model.make_params()
    assert list(params) == f.ascii_names and params["sigmadc"].value == f.defaults[8]
    for name in f.ascii_names:
        params[name].vary = False
    for name, p in ours["parameters"].items():
        ascii_name = f.ascii_names[f.parameter_names.index(name)]
        params[ascii_name].set(value=p["value"], vary=p["vary"])
        entry = start.get(name)
        if isinstance(entry, dict):
            params[ascii_name].set(min=entry.get("min", -math.inf), max=entry.get("max", math.inf))
    data = e1 - 1j * e2
    result = model.fit(data, params, freq=freq, weights=1 / np.abs(data))
    assert result.success
    np.testing.assert_allclose(result.chisqr, ours["chi2"], rtol=1e-9)
    for name, p in ours["parameters"].items():
        ascii_name = f.ascii_names[f.parameter_names.index(name)]
        np.testing.assert_allclose(result.params[ascii_name].value, p["value"], rtol=1e-6)


def test_an_lmfit_model_and_its_result_pickle_and_load_back(plugin, spectra, tmp_path):
    lmfit = pytest.importorskip("lmfit")
    f = plugin.function(0)
    freq, e1, e2, _ = spectra[0]
    model = zavo.lmfit_model(f)
    params = model.make_params()
    for name in params:
        params[name].vary = name in ("R1", "C1")
    data = e1 - 1j * e2
    here = model.fit(data, params, freq=freq, weights=1 / np.abs(data))
    # a process pool takes the model to the fit and brings its ModelResult back
    with ProcessPoolExecutor(1) as pool:
        there = pool.submit(model.fit, data, params, freq=freq, weights=1 / np.abs(data)).result()
    assert there.chisqr == here.chisqr and there.model.param_names == model.param_names == f.ascii_names
    back = pickle.loads(pickle.dumps(here))
    np.testing.assert_array_equal(back.eval(freq=freq), here.best_fit)
    # lmfit's own files, the function given by its name as the docstring says
    lmfit.model.save_model(model, tmp_path / "model.json")
    lmfit.model.save_modelresult(here, tmp_path / "result.json")
    func = zavo.lmfit_model(f).func
    loaded = lmfit.model.load_model(tmp_path / "model.json", funcdefs={func.__name__: func})
    np.testing.assert_array_equal(loaded.eval(params, freq=freq), model.eval(params, freq=freq))
    result = lmfit.model.load_modelresult(tmp_path / "result.json", funcdefs={func.__name__: func})
    assert result.chisqr == here.chisqr
    np.testing.assert_array_equal(result.eval(freq=freq), here.best_fit)
