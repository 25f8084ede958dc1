"""The examples: examples/python/fit_n87.py runs, fits the three spectra and
draws them; the results examples/README.md shows are those the program fits."""

import json
import math
import os
import pathlib
import re
import subprocess
import sys

import pytest

from conftest import EXAMPLE, SOURCE, SPECTRA, run


def run_example(*args):
    return subprocess.run([sys.executable, str(SOURCE / "examples" / "python" / "fit_n87.py"), *map(str, args)],
                          capture_output=True, text=True, env={**os.environ, "MPLBACKEND": "Agg"})


def test_fit_n87_draws_the_three_fits(tmp_path):
    out = tmp_path / "n87.png"
    r = run_example(out)
    assert r.returncode == 0, r.stderr
    rows = [line for line in r.stdout.splitlines() if line.startswith("n87_")]
    assert [row.split()[0] for row in rows] == ["n87_25C.csv", "n87_55C.csv", "n87_85C.csv"]
    assert not any("not converged" in row for row in rows)
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


@pytest.mark.parametrize("args, message", [
    (["--jobs", "0"], "--jobs must be at least 1, not 0"),
    (["no/such/dir/n87.png"], "no/such/dir/n87.png: its directory does not exist"),
    (["{tmp}/n87"], "{tmp}/n87: the suffix names the figure's format, one of .eps, "),
    (["{tmp}/n87.txt"], "{tmp}/n87.txt: the suffix names the figure's format, one of .eps, "),
])
def test_fit_n87_refuses_what_it_cannot_do_before_fitting(tmp_path, args, message):
    r = run_example(*(a.format(tmp=tmp_path) for a in args))
    assert r.returncode == 2 and message.format(tmp=tmp_path) in r.stderr and "Traceback" not in r.stderr, r.stderr
    assert r.stdout == "" and list(tmp_path.iterdir()) == []


SUPERSCRIPT = str.maketrans("⁰¹²³⁴⁵⁶⁷⁸⁹⁻", "0123456789-")


def documented_results():
    """The rows of the table in examples/README.md as written: file, rms log10
    residual, reduced chi2's mantissa and exponent, evaluations."""
    text = (SOURCE / "examples" / "README.md").read_text(encoding="utf-8")
    return re.findall(r"^\| (n87_\d+C\.csv) \| ([0-9.]+) \| ([0-9.]+)·10([⁻⁰¹²³⁴⁵⁶⁷⁸⁹]+) \| (\d+) \|$", text, re.M)


def test_the_documented_results_are_those_of_the_series_scripts_demo_fits(program, tmp_path):
    rows = documented_results()
    assert [row[0] for row in rows] == [p.name for p in SPECTRA]
    r = run(program, "fit", "0", *SPECTRA, "--params", EXAMPLE / "params.json", "--out", tmp_path / "series.json",
            "--quiet")
    assert r.returncode == 0, r.stderr
    fits = json.loads((tmp_path / "series.json").read_text(encoding="utf-8"))["fits"]
    for (name, rms, mantissa, exponent, evaluations), fit in zip(rows, fits, strict=True):
        decimals = len(rms.split(".")[1])
        digits = len(mantissa.split(".")[1]) if "." in mantissa else 0
        got_mantissa, got_exponent = f"{fit['reduced_chi2']:.{digits}e}".split("e")
        assert pathlib.Path(fit["data"]).name == name
        assert (rms, mantissa, int(exponent.translate(SUPERSCRIPT)), int(evaluations)) == (
            f"{math.sqrt(fit['chi2'] / (2 * fit['points'])):.{decimals}f}", got_mantissa, int(got_exponent),
            fit["evaluations"]), name
