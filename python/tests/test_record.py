"""What an entry records of how it was made, and the round trips of lmfit's
users: result and parameter files written and read back as the program
does, an entry as the next fit's start, the program's report of an entry."""

import contextlib
import errno
import hashlib
import io
import json
import os
import pathlib
import pickle
import select
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np
import pytest

import zavo
from conftest import EXAMPLE, SPECTRA, run, without_seconds


@pytest.fixture(scope="module")
def command_line(program, tmp_path_factory):
    """`zavo fit` on the 25 degC spectrum: the result file's path and text, the report it printed."""
    out = tmp_path_factory.mktemp("record") / "result.json"
    r = run(program, "fit", 0, SPECTRA[0], "--params", EXAMPLE / "params.json", "--out", out)
    assert r.returncode == 0, r.stderr
    return out, out.read_text(encoding="utf-8"), r.stdout


@pytest.fixture(scope="module")
def spectrum():
    return zavo.read_spectrum(str(SPECTRA[0]))


def test_an_entry_records_how_it_was_made(plugin, command_line, spectrum, start):
    expected = json.loads(command_line[1])["fits"][0]
    f = plugin.function(0)
    # NumPy scalars recorded as the numbers they stand for
    got = zavo.fit(f, *spectrum, start, starts=np.int64(2), fmin=np.float32(1e3))
    json.dumps(got, allow_nan=False)
    # every member the program records, and the module's own
    assert set(expected) - {"seconds"} <= set(got) and set(got) - set(expected) == {"python"}
    assert got["function"] == expected["function"] == {"index": 0, "name": f.name}
    with open(plugin.path, "rb") as library:
        digest = hashlib.sha256(library.read()).hexdigest()
    assert got["plugin"] == {"path": os.path.realpath(plugin.path), "package": "zavo",
                             "function_version": f.version, "sha256": digest}
    assert got["plugin"]["function_version"] == expected["plugin"]["function_version"]
    # the checksum of the arrays fitted, as documented
    freq, e1, e2 = spectrum
    assert got["data_sha256"] == hashlib.sha256(np.concatenate([freq, e1, e2]).astype("<f8").tobytes()).hexdigest()
    assert got["data_sha256"] != zavo.fit(f, freq, e1, e2 * (1 + 1e-15), start, starts=1)["data_sha256"]
    assert got["command_line"] == [sys.executable, *sys.argv]
    assert got["window"] == {"fmin": 1e3, "fmax": "inf"} and expected["window"] == {"fmin": 0.0, "fmax": "inf"}
    assert got["host"] == {"program": "zavo Python module", "version": zavo.__version__} != expected["host"]
    assert expected["host"] == {"program": "zavo", "version": zavo.__version__}
    assert got["weighting"] == "log" and got["points"] < expected["points"]
    assert got["python"]["call"] == "zavo.fit" and got["python"]["data"] == "from Python arrays"
    assert got["python"]["options"] == dict(weight="log", max_iterations=200, starts=2, threads=None,
                                            differences="forward", loss="none", loss_scale=1.0,
                                            fmin=1e3, fmax=None, auto=False)


def test_the_window_fits_what_the_program_fits(program, plugin, spectrum, start, tmp_path):
    out = tmp_path / "window.json"
    r = run(program, "fit", 0, SPECTRA[0], "--params", EXAMPLE / "params.json", "--fmin", 30, "--fmax", 3e5,
            "--out", out)
    assert r.returncode == 0, r.stderr
    expected = json.loads(out.read_text(encoding="utf-8"))["fits"][0]
    got = zavo.fit(plugin.function(0), *spectrum, start, fmin=30, fmax=3e5, name=str(SPECTRA[0]))
    assert without_seconds(got) == without_seconds(expected)
    assert got["window"] == expected["window"] == {"fmin": 30.0, "fmax": 3e5}


@pytest.mark.parametrize("name, data", [
    ("", ""),
    (None, ""),  # no name, not "None"
    ("n87 25 °C", "n87 25 °C"),
    (pathlib.PurePosixPath("spectra/n87.csv"), "spectra/n87.csv"),
    (b"spectra/n87 25 \xc2\xb0C.csv", "spectra/n87 25 °C.csv"),  # as os.listdir(b".") names it, not "b'spectra/...'"
])
def test_the_data_name_recorded(plugin, spectrum, start, name, data):
    assert zavo.fit(plugin.function(0), *spectrum, start, starts=1, name=name)["data"] == data


def test_a_name_that_cannot_be_utf_8_is_refused(plugin, spectrum, start):
    # a file name of bytes that are not UTF-8, as os.listdir gives it
    name = os.fsdecode(b"n87_\xff.csv")
    with pytest.raises(ValueError, match=r"^name 'n87_\\udcff.csv' cannot be written as UTF-8 \(a lone surrogate at 4"):
        zavo.fit(plugin.function(0), *spectrum, start, starts=1, name=name)
    with pytest.raises(ValueError, match="cannot be written as UTF-8"):
        zavo.fit_many(plugin.function(0), [(*spectrum, name)], start, starts=1)
    with pytest.raises(ValueError, match=r"^name 'n87_\\udcff.csv' cannot be written as UTF-8"):
        zavo.fit(plugin.function(0), *spectrum, start, starts=1, name=b"n87_\xff.csv")


@pytest.mark.parametrize("window, error, match", [
    (dict(fmin=0), ValueError, "fmin must be a positive, finite frequency"),
    (dict(fmax=float("inf")), ValueError, "fmax must be a positive, finite frequency"),
    (dict(fmin=1e4, fmax=1e3), ValueError, "fmin is above fmax"),
    # the window's sides as they were given, not the program's --fmin and --fmax
    (dict(fmin=1e9), zavo.Error, r"^no point at or above fmin=1e\+09 Hz$"),
    (dict(fmax=1e-3), zavo.Error, r"^no point at or below fmax=0\.001 Hz$"),
    (dict(fmin=2e7, fmax=3e7), zavo.Error, r"^no point between fmin=2e\+07 Hz and fmax=3e\+07 Hz$"),
])
def test_a_bad_window_is_refused(plugin, spectrum, start, window, error, match):
    with pytest.raises(error, match=match):
        zavo.fit(plugin.function(0), *spectrum, start, **window)


def test_an_entry_starts_the_next_fit_as_the_result_file_does(program, plugin, command_line, spectrum, tmp_path):
    path, text, _ = command_line
    out = tmp_path / "again.json"
    r = run(program, "fit", 0, SPECTRA[0], "--params", path, "--out", out)
    assert r.returncode == 0, r.stderr
    again = json.loads(out.read_text(encoding="utf-8"))["fits"][0]
    (entry,) = zavo.load_results(path)
    got = zavo.fit(plugin.function(0), *spectrum, entry, name=str(SPECTRA[0]))
    assert without_seconds(got) == without_seconds(again)
    # one start from the fitted values: at once at the same chi2
    assert got["starts"]["run"] == 1 and got["converged"] and got["iterations"] <= 10
    assert got["chi2"] == pytest.approx(entry["chi2"], rel=1e-9)
    for name, p in entry["parameters"].items():
        assert (got["parameters"][name]["start"], got["parameters"][name]["vary"]) == (p["value"], p["vary"])
    # as --params result.json --starts 3
    assert zavo.fit(plugin.function(0), *spectrum, entry, starts=3)["starts"]["run"] == 3
    with pytest.raises(zavo.Error, match="a fit of DRC-DRC-.*, not of"):
        zavo.fit(plugin.function(1), *spectrum, entry)


# options other than the entry's (fitted with the defaults): the program warns
# on stderr, the module through warnings, both naming what the entry was fitted with
@pytest.mark.parametrize("arguments, options, then, now", [
    (["--weight", "proportional"], dict(weight="proportional"), "weight='log'", "weight='proportional'"),
    (["--loss", "huber", "--loss-scale", 0.5], dict(loss="huber", loss_scale=0.5), "no loss",
     "loss='huber', loss_scale=0.5"),
    (["--fmin", 30, "--fmax", 3e5], dict(fmin=30, fmax=3e5), "fmin=None, fmax=None", "fmin=30, fmax=300000"),
    (["--starts", 2, "--max-iterations", 50], dict(starts=2, max_iterations=50), None, None),
])
def test_an_entry_refitted_with_other_options_is_warned_of(program, plugin, command_line, spectrum, tmp_path,
                                                           arguments, options, then, now):
    path, _, _ = command_line
    r = run(program, "fit", 0, SPECTRA[0], "--params", path, *arguments, "--quiet")
    assert r.returncode == 0 and ("was fitted with" in r.stderr) == (then is not None), r.stderr
    (entry,) = zavo.load_results(path)
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        zavo.fit(plugin.function(0), *spectrum, entry, **options)
        zavo.fit_many(plugin.function(0), [spectrum, spectrum], entry, **options)
    expected = [] if then is None else [
        f"params: the result entry was fitted with {then}; this fit is with {now} "
        "(a result entry gives the start values, not these options)"] * 2
    assert [str(w.message) for w in seen] == expected and {w.filename for w in seen} <= {__file__}


def test_results_written_as_the_program_writes_them(command_line, tmp_path):
    path, text, _ = command_line
    entries = zavo.load_results(path)
    assert entries == json.loads(text)["fits"]
    copy = tmp_path / "copy.json"
    zavo.save_results(copy, entries)
    assert copy.read_text(encoding="utf-8") == text
    # two entries, a string path, and the file read back
    zavo.save_results(str(copy), entries * 2)
    assert zavo.load_results(copy) == entries * 2
    assert sorted(os.listdir(tmp_path)) == ["copy.json"]


def test_an_entry_from_python_round_trips(plugin, spectrum, start, tmp_path):
    r = zavo.fit(plugin.function(0), *spectrum, start, starts=1)
    zavo.save_results(tmp_path / "r.json", [r])
    (back,) = zavo.load_results(tmp_path / "r.json")
    assert back == r


@pytest.fixture(scope="module")
def series_with_a_failure(program, tmp_path_factory):
    """`zavo fit` on a series whose second file has too few points: the result file, its bytes."""
    directory = tmp_path_factory.mktemp("failure")
    bad = directory / "bad.csv"
    bad.write_text("frequency_hz,eps_real,eps_imag\n100,0,1\n200,0,1\n", encoding="utf-8")
    out = directory / "series.json"
    r = run(program, "fit", 0, SPECTRA[0], bad, SPECTRA[1], "--params", EXAMPLE / "params.json", "--out", out)
    assert r.returncode == 1 and "bad.csv" in r.stderr
    return out, out.read_bytes()


def test_a_series_with_a_failed_file_round_trips(series_with_a_failure, tmp_path):
    path, data = series_with_a_failure
    entries = zavo.load_results(path)
    assert [sorted(e) for e in entries if "error" in e] == [["data", "error"]]
    copy = tmp_path / "copy.json"
    zavo.save_results(copy, entries)
    assert copy.read_bytes() == data


def test_a_failed_entry_s_report_is_its_error(series_with_a_failure):
    good, failed, other = zavo.load_results(series_with_a_failure[0])
    with pytest.raises(zavo.Error, match=r"^a failed fit has no report: .*bad\.csv: 2 data points are fewer "
                                         r"than the 8 varied parameters$"):
        zavo.report(failed)
    assert zavo.report(good).startswith("== ") and zavo.report(other).startswith("== ")


def test_a_failed_entry_is_no_start(program, plugin, series_with_a_failure, spectrum):
    # refused as --params refuses it, not read as a parameter file naming "data"
    path = series_with_a_failure[0]
    r = run(program, "fit", 0, SPECTRA[0], "--params", path, "--entry", 1)
    assert r.returncode == 1 and "fit entry 1 is a failed fit" in r.stderr
    failed = zavo.load_results(path)[1]
    with pytest.raises(zavo.Error, match="^params: fit entry 0 is a failed fit$"):
        zavo.fit(plugin.function(0), *spectrum, failed)


BAD_RESULTS = [
    ([], ValueError, "no entries"),
    ([{"data": "x"}], ValueError, "records no function"),
    ([{"data": "x", "error": "x: no such file"}], ValueError, "every entry is a failed fit"),
    (lambda e: [e, dict(e, weighting="unit")], ValueError, "different functions or weightings"),
    (lambda e: [dict(e, chi2=float("nan"))], ValueError, "Out of range float"),
]


@pytest.mark.parametrize("entries, error, match", BAD_RESULTS)
def test_a_refused_save_leaves_the_file_as_it_was(command_line, tmp_path, entries, error, match):
    path, text, _ = command_line
    target = tmp_path / "result.json"
    target.write_text(text, encoding="utf-8")
    if callable(entries):
        entries = entries(zavo.load_results(path)[0])
    with pytest.raises(error, match=match):
        zavo.save_results(target, entries)
    assert target.read_text(encoding="utf-8") == text and os.listdir(tmp_path) == ["result.json"]


def test_files_that_are_not_what_is_asked_for(command_line, tmp_path):
    path, _, _ = command_line
    with pytest.raises(zavo.Error, match="params.json: not a result file"):
        zavo.load_results(EXAMPLE / "params.json")
    with pytest.raises(zavo.Error, match="missing.json"):
        zavo.load_results(tmp_path / "missing.json")
    # a result file, which --params takes too, is named as one, not read as
    # parameters named "function", "fits" or "data"
    with pytest.raises(zavo.Error, match="^.*result.json: a result file, not a parameter file"):
        zavo.load_params(path)
    (entry,) = zavo.load_results(path)
    with pytest.raises(zavo.Error, match="^params: a result file, not a parameter file"):
        zavo.save_params(tmp_path / "p.json", {"fits": [entry]})
    with pytest.raises(ValueError, match="^params is a result entry, not a parameter file: save_results"):
        zavo.save_params(tmp_path / "p.json", entry)
    with pytest.raises(zavo.Error):
        zavo.save_params(tmp_path / "p.json", {"R1": "five"})
    with pytest.raises(zavo.Error):
        zavo.save_results(tmp_path / "no" / "such" / "dir.json", zavo.load_results(path))
    assert os.listdir(tmp_path) == []


@pytest.fixture(params=["load_params", "load_results"])
def loaded_file(request, command_line):
    """A loader and a file of its kind: the example's parameter file, the program's result file."""
    if request.param == "load_params":
        return zavo.load_params, EXAMPLE / "params.json"
    return zavo.load_results, command_line[0]


def test_a_byte_order_mark_is_read_as_the_program_reads_it(program, loaded_file, tmp_path):
    load, source = loaded_file
    for marks, read in ((1, True), (2, False)):
        marked = tmp_path / f"marked{marks}.json"
        marked.write_bytes(b"\xef\xbb\xbf" * marks + source.read_bytes())
        # the program's --params takes the file with one mark, not with two
        r = run(program, "fit", 0, SPECTRA[0], "--params", marked, "--starts", 1)
        assert (r.returncode == 0) == read, r.stderr
        if read:
            assert load(marked) == load(source)
        else:
            with pytest.raises(zavo.Error, match=f"marked{marks}.json"):
                load(marked)


def test_a_file_nested_too_deeply_is_an_error_naming_it(loaded_file, tmp_path):
    load, _ = loaded_file
    deep = tmp_path / "deep.json"
    deep.write_text('{"fits": [' + "[" * 100000 + "]" * 100000 + "]}", encoding="utf-8")
    with pytest.raises(zavo.Error, match="deep.json"):
        load(deep)


def test_parameter_files_round_trip(start, tmp_path):
    assert zavo.load_params(EXAMPLE / "params.json") == start
    zavo.save_params(tmp_path / "p.json", start)
    assert zavo.load_params(tmp_path / "p.json") == start
    text = (tmp_path / "p.json").read_text(encoding="utf-8")
    assert text == json.dumps(start, indent=2, ensure_ascii=False) + "\n"


@pytest.mark.parametrize("number", [np.int64(25), np.float32(25.5), np.bool_(True), np.array(3)],
                         ids=lambda n: f"{type(n).__name__} {n.dtype}")
def test_numpy_numbers_put_into_an_entry_are_saved_as_numbers(command_line, tmp_path, number):
    # the entry's metadata as a caller adds it: it was 'Object of type int64 is not JSON serializable'
    (entry,) = zavo.load_results(command_line[0])
    zavo.save_results(tmp_path / "r.json", [dict(entry, temperature=number)])
    (back,) = zavo.load_results(tmp_path / "r.json")
    assert back == dict(entry, temperature=number.item()) and type(back["temperature"]) is type(number.item())


def test_a_file_name_that_is_not_utf_8_reads_and_writes(command_line, start, tmp_path):
    # as os.listdir gives such a name: its bytes, or a str with surrogates
    entries = zavo.load_results(command_line[0])
    for save, load, content in ((zavo.save_results, zavo.load_results, entries),
                                (zavo.save_params, zavo.load_params, start)):
        raw = os.fsencode(tmp_path) + b"/r\xff.json"
        save(os.fsdecode(raw), content)
        assert load(raw) == load(os.fsdecode(raw)) == content
        # a message naming it keeps the rest of the name
        with pytest.raises(zavo.Error, match="missing\ufffd.json: cannot read"):
            load(os.fsdecode(os.fsencode(tmp_path) + b"/missing\xff.json"))


# a file the system will not give: the OSError of its errno, as open's, and a zavo.Error as before
@pytest.mark.parametrize("call, oserror, errno_name, name, message", [
    (lambda d, r: zavo.read_spectrum(d / "missing.csv"), FileNotFoundError, "ENOENT", "missing.csv",
     "missing.csv: cannot read: No such file or directory"),
    (lambda d, r: zavo.load_results(d / "missing.json"), FileNotFoundError, "ENOENT", "missing.json",
     "missing.json: cannot read: No such file or directory"),
    (lambda d, r: zavo.load_params(d), IsADirectoryError, "EISDIR", "", ": is a directory, not a file"),
    (lambda d, r: zavo.save_results(d / "no" / "r.json", r), FileNotFoundError, "ENOENT", "no/r.json",
     "no/r.json: cannot create the output: No such file or directory"),
    (lambda d, r: zavo.save_params(d, {}), IsADirectoryError, "EISDIR", "", ": is a directory"),
])
def test_a_file_the_system_refuses_is_an_oserror(command_line, tmp_path, call, oserror, errno_name, name, message):
    entries = zavo.load_results(command_line[0])
    with pytest.raises(oserror) as raised:
        call(tmp_path, entries)
    e = raised.value
    path = os.path.join(tmp_path, name) if name else str(tmp_path)
    assert isinstance(e, zavo.Error) and str(e) == os.fspath(tmp_path) + ("/" if name else "") + message
    assert (e.errno, e.strerror, e.filename) == (getattr(errno, errno_name), os.strerror(e.errno), path)
    back = pickle.loads(pickle.dumps(e))
    assert (type(back), str(back), back.errno, back.filename) == (type(e), str(e), e.errno, e.filename)


# The child writes a FIFO, through a temporary file in its TMPDIR, more than
# the pipe holds; once it has written the first of it, the parent makes
# TMPDIR read-only and closes its end unread: the write fails, and the
# temporary file can no longer be removed.  Root may remove it all the
# same: under root (as in CI) the child runs as nobody.
LEFT_BEHIND = """
import json, sys, warnings, zavo
big = "x" * (8 << 20)
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    try:
        if sys.argv[2] == "save_results":
            zavo.save_results(sys.argv[1], [{"function": {"name": "f", "index": 0}, "weighting": "log", "data": big}])
        else:
            zavo.save_params(sys.argv[1], {big: 1.0})
        error = None
    except zavo.Error as e:
        error = str(e)
print(json.dumps({"error": error, "warnings": [[w.category.__name__, str(w.message), w.filename] for w in caught]}))
"""


@pytest.mark.parametrize("save", ["save_results", "save_params"])
def test_a_temporary_file_that_cannot_be_removed_is_warned_of(save):
    as_nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if os.geteuid() == 0 else []
    if subprocess.run([*as_nobody, sys.executable, "-c", "import zavo"], capture_output=True).returncode != 0:
        pytest.skip("the module cannot be imported as nobody here")
    top = tempfile.mkdtemp(prefix="zavo-left-")
    try:
        os.chmod(top, 0o777)
        scratch, fifo, script = (os.path.join(top, n) for n in ("tmp", "out.fifo", "left.py"))
        os.mkdir(scratch)
        os.chmod(scratch, 0o777)
        os.mkfifo(fifo)
        os.chmod(fifo, 0o666)
        pathlib.Path(script).write_text(LEFT_BEHIND)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        child = subprocess.Popen([*as_nobody, sys.executable, script, fifo, save], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True, env={**os.environ, "TMPDIR": scratch})
        try:
            ready = select.poll()
            ready.register(reader, select.POLLIN)
            # no hang where the child never writes
            deadline = time.monotonic() + 60
            while not ready.poll(100):
                assert child.poll() is None and time.monotonic() < deadline, "the child wrote nothing"
            os.chmod(scratch, 0o555)
        finally:
            os.close(reader)
        out, err = child.communicate(timeout=60)
        assert child.returncode == 0, err
        got = json.loads(out)
        left = os.listdir(scratch)
        assert len(left) == 1 and left[0].startswith("zavo-output-")
        assert got == {"error": f"{fifo}: cannot write the output: Broken pipe",
                       "warnings": [["UserWarning", f"{scratch}/{left[0]} is left, half-written: cannot remove it: "
                                     "Permission denied", script]]}
        assert "zavo: warning" not in err
    finally:
        if os.path.isdir(os.path.join(top, "tmp")):
            os.chmod(os.path.join(top, "tmp"), 0o755)
        shutil.rmtree(top)


@pytest.mark.parametrize("save", [zavo.save_results, zavo.save_params])
def test_a_dash_is_sys_stdout(command_line, start, tmp_path, monkeypatch, capfd, save):
    content = zavo.load_results(command_line[0]) if save is zavo.save_results else start
    save(tmp_path / "file.json", content)
    monkeypatch.chdir(tmp_path)
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        save("-", content)
    # the file's text, where Python's standard output goes, and nothing past it to descriptor 1
    assert printed.getvalue() == (tmp_path / "file.json").read_text(encoding="utf-8")
    assert capfd.readouterr().out == "" and os.listdir(tmp_path) == ["file.json"]


def test_the_report_is_the_program_s(plugin, command_line, spectrum, start):
    path, _, printed = command_line
    (entry,) = zavo.load_results(path)
    assert zavo.report(entry) + "\n" == printed
    assert zavo.report(entry, plugin.function(0)) + "\n" == printed == zavo.report(entry, 0) + "\n"
    # the plug-in a file names is never loaded: the default one's function, its name checked
    with pytest.raises(zavo.Error, match="not of"):
        zavo.report(dict(entry, plugin=dict(entry["plugin"], path="/nonexistent/lib.so"),
                         function={"index": 1, "name": entry["function"]["name"]}))
    # a fit from Python: its name, its statistics, each varied parameter
    r = zavo.fit(plugin.function(0), *spectrum, start, starts=1, name="n87")
    text = zavo.report(r)
    assert text.startswith("== n87: DRC-DRC-(3HN|1UDR), converged\n")
    assert f"χ² = {r['chi2']:.6g}, reduced χ² = {r['reduced_chi2']:.6g}" in text
    for name, p in r["parameters"].items():
        assert (f"   {name}:" in text) == p["vary"]
    assert zavo.report(dict(r, data="")).startswith("== DRC-DRC-(3HN|1UDR), converged\n")


def test_an_auto_entry_s_report_is_the_program_s(program, plugin, spectrum, tmp_path):
    # the chosen candidate here was fitted on after its first iterations:
    # its init column is the candidate's start, in the entry as in the report
    out = tmp_path / "auto.json"
    r = run(program, "fit", 0, SPECTRA[0], "--auto", "--out", out)
    assert r.returncode == 0, r.stderr
    printed, table = r.stdout.split("   candidates", 1)
    (entry,) = zavo.load_results(out)
    assert zavo.report(entry) == printed and table.startswith(" (chosen")
    ours = zavo.fit(plugin.function(0), *spectrum, auto=True, name=str(SPECTRA[0]))
    assert [p.get("start") for p in ours["parameters"].values()] == [p.get("start") for p in entry["parameters"].values()]


@pytest.mark.parametrize("change, match", [
    (lambda e: {k: v for k, v in e.items() if k != "chi2"}, "chi2 is missing"),
    (lambda e: dict(e, points="many"), "points: expected a whole number"),
    (lambda e: dict(e, points=-5), "points: -5 is out of range"),
    (lambda e: dict(e, iterations=1.5), "iterations: expected a whole number"),
    (lambda e: dict(e, iterations=2 ** 40), "iterations: 1099511627776 is out of range"),
    (lambda e: dict(e, parameters=dict(e["parameters"], R1=dict(e["parameters"]["R1"], log=1))),
     "parameters.R1.log: wrong type"),
    (lambda e: dict(e, parameters={k: v for k, v in e["parameters"].items() if k != "R1"}), "parameters.R1 is missing"),
    (lambda e: dict(e, parameters=dict(e["parameters"], R1=dict(e["parameters"]["R1"], status="lost"))),
     "unknown status 'lost'"),
    (lambda e: dict(e, function={"index": 1, "name": "other"}), "a fit of other, not of"),
])
def test_a_broken_entry_is_named_in_the_report_s_error(plugin, command_line, change, match):
    (entry,) = zavo.load_results(command_line[0])
    with pytest.raises(zavo.Error, match=match):
        zavo.report(change(entry), plugin.function(0))
    with pytest.raises(ValueError, match="records no function"):
        zavo.report({k: v for k, v in entry.items() if k != "function"})
