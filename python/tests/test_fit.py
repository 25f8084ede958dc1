"""The fit: the result entry of `zavo fit`, from arrays or the host's own
reader; many spectra here, on thread and process pools and on a Dask
cluster, in the order given."""

import json
import math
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


@pytest.mark.parametrize("change, error, match", [
    (lambda s, p: (s, dict(p, nonsense=1)), zavo.Error, "nonsense"),
    (lambda s, p: (s, dict(p, R1={"value": 5, "min": 10})), zavo.Error, "R1"),
    (lambda s, p: (s, "R1 = 5"), TypeError, "dict"),
    (lambda s, p: ((s[0][:3], s[1][:3], s[2][:3]), p), zavo.Error, "points"),
    (lambda s, p: ((s[0], s[1], -s[2]), p), zavo.Error, "log"),
    (lambda s, p: ((s[0], np.where(s[0] > 1e3, np.nan, s[1]), s[2]), p), ValueError, "finite"),
    (lambda s, p: ((-s[0], s[1], s[2]), p), ValueError, "frequency"),
    (lambda s, p: ((s[0][1:], s[1], s[2]), p), ValueError, "one length"),
])
def test_bad_input_is_refused_before_the_fit(plugin, spectra, start, change, error, match):
    (freq, e1, e2), params = change(spectra[0][:3], start)
    with pytest.raises(error, match=match):
        zavo.fit(plugin.function(0), freq, e1, e2, params)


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


def many(f, spectra, start, executor=None):
    return [without_seconds(r) for r in zavo.fit_many(f, spectra, start, executor=executor)]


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
