"""examples/python/fit_n87.py runs, fits the three spectra and draws them."""

import os
import subprocess
import sys

from conftest import SOURCE


def test_fit_n87_draws_the_three_fits(tmp_path):
    out = tmp_path / "n87.png"
    r = subprocess.run([sys.executable, str(SOURCE / "examples" / "python" / "fit_n87.py"), str(out)],
                       capture_output=True, text=True, env={**os.environ, "MPLBACKEND": "Agg"})
    assert r.returncode == 0, r.stderr
    rows = [line for line in r.stdout.splitlines() if line.startswith("n87_")]
    assert [row.split()[0] for row in rows] == ["n87_25C.csv", "n87_55C.csv", "n87_85C.csv"]
    assert not any("not converged" in row for row in rows)
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
