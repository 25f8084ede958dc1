"""examples/python/fit_n87.py runs, fits the three spectra and draws them."""

import os
import subprocess
import sys

import pytest

from conftest import SOURCE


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
