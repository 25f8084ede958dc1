"""Start values from the data: `zavo guess` and `zavo fit --auto` from
Python, the same as the command line's."""

import json

import pytest

import zavo
from conftest import SPECTRA, run, without_seconds

# a parameter file's settings are kept: sigma_dc fixed where the example fixes it
FIXED = {"sigmadc": {"value": 1e3, "vary": False}}


@pytest.mark.parametrize("function, spectrum, params", [
    (0, 0, None),
    (0, 2, None),
    (1, 1, None),
    (0, 0, FIXED),
])
def test_guess_gives_the_start_zavo_guess_saves(program, plugin, tmp_path, function, spectrum, params):
    out = tmp_path / "start.json"
    extra = []
    if params is not None:
        (tmp_path / "params.json").write_text(json.dumps(params))
        extra = ["--params", tmp_path / "params.json"]
    r = run(program, "guess", function, SPECTRA[spectrum], *extra, "--save-start", out)
    assert r.returncode == 0, r.stderr
    got = zavo.guess(plugin.function(function), *zavo.read_spectrum(str(SPECTRA[spectrum])), params)
    assert got == json.loads(out.read_text(encoding="utf-8"))
    # written by the module as the program writes it
    zavo.save_params(tmp_path / "again.json", got)
    assert (tmp_path / "again.json").read_bytes() == out.read_bytes()
    if params is not None:
        assert (got["σdc"]["value"], got["σdc"]["vary"]) == (1e3, False)
    # a start fit() takes
    assert any(p["vary"] for p in got.values())


@pytest.mark.parametrize("spectrum, params", [(0, None), (2, FIXED)])
def test_auto_fits_as_zavo_fit_auto(program, plugin, tmp_path, spectrum, params):
    out = tmp_path / "auto.json"
    extra = []
    if params is not None:
        (tmp_path / "params.json").write_text(json.dumps(params))
        extra = ["--params", tmp_path / "params.json"]
    r = run(program, "fit", 0, SPECTRA[spectrum], "--auto", *extra, "--out", out)
    assert r.returncode == 0, r.stderr
    (expected,) = json.loads(out.read_text(encoding="utf-8"))["fits"]
    freq, e1, e2 = zavo.read_spectrum(str(SPECTRA[spectrum]))
    got = zavo.fit(plugin.function(0), freq, e1, e2, params, auto=True, name=str(SPECTRA[spectrum]))
    assert without_seconds(got) == without_seconds(expected)
    assert got["auto"]["candidates"][got["auto"]["chosen"]]["chi2"] == got["chi2"]
    assert got["python"]["options"]["auto"] is True
    if params is not None:
        assert got["parameters"]["σdc"]["value"] == 1e3 and not got["parameters"]["σdc"]["vary"]
    # fit_many passes it on
    (many,) = zavo.fit_many(plugin.function(0), [(freq, e1, e2, str(SPECTRA[spectrum]))], params, auto=True)
    assert without_seconds(many) == without_seconds(expected)


def test_without_auto_params_are_required(plugin):
    with pytest.raises(TypeError, match="params must be a dict"):
        zavo.fit(plugin.function(0), *zavo.read_spectrum(str(SPECTRA[0])))


def test_a_result_entry_is_no_setting_of_the_estimates(plugin, start):
    f = plugin.function(0)
    freq, e1, e2 = zavo.read_spectrum(str(SPECTRA[0]))
    entry = zavo.fit(f, freq, e1, e2, start, starts=1)
    for call in (lambda: zavo.guess(f, freq, e1, e2, entry), lambda: zavo.fit(f, freq, e1, e2, entry, auto=True)):
        # what was given is named, an entry, not the result file the program's --params names
        with pytest.raises(zavo.Error, match=r"^params: a result entry, not a parameter dict of settings to keep "
                           r"beside the estimates \(a result entry starts a fit of the model it holds: zavo\.fit "
                           r"without auto=True\)$"):
            call()


@pytest.mark.parametrize("name, message", [
    ("", "1 point is too few for any candidate model"),
    ("one", "one: 1 point is too few for any candidate model"),
])
def test_too_few_points_for_any_model_are_named_once(plugin, name, message):
    freq, e1, e2 = zavo.read_spectrum(str(SPECTRA[0]))
    with pytest.raises(zavo.Error, match="^" + message):
        zavo.fit(plugin.function(0), freq[:1], e1[:1], e2[:1], auto=True, name=name)


def test_numbers_are_no_spectrum(plugin):
    # as fit refuses them (guess took them for a spectrum of one point)
    with pytest.raises(ValueError, match="one-dimensional"):
        zavo.guess(plugin.function(0), 1e3, 2.0, 1.0)


def test_a_start_outside_the_bounds_of_its_name_is_refused_by_guess_as_by_fit(plugin):
    # tau 0 is no start within (0, inf): guess gave it back as a start fit refuses;
    # the error names the parameter file's line (fit called it "point 0" of the arrays)
    f = plugin.function(0)
    freq, e1, e2 = zavo.read_spectrum(str(SPECTRA[0]))
    for call in (lambda: zavo.guess(f, freq, e1, e2, {"tauHN1": 0}),
                 lambda: zavo.fit(f, freq, e1, e2, {"tauHN1": 0}, auto=True),
                 lambda: zavo.fit(f, freq, e1, e2, {"sigmadc": 1e3, "tauHN1": 0})):
        with pytest.raises(zavo.Error, match=r"^params:\d+:\d+: parameter 'tauHN1': start value 0 is outside its "
                                             r"bounds \(0, inf\)"):
            call()
