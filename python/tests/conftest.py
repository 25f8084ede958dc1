"""Fixtures: the module as built, the `zavo` program built beside it, the
bundled N87 ferrite spectra."""

import json
import os
import pathlib
import subprocess

import pytest

import zavo

SOURCE = pathlib.Path(os.environ.get("ZAVO_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
EXAMPLE = SOURCE / "examples" / "n87-ferrite"
SPECTRA = [EXAMPLE / f"n87_{t}C.csv" for t in (25, 55, 85)]

# Every element on: R1 = 1e5, C1 = 1e-10, ... tauD = 1e-6 (function 1 takes tauD).
REFERENCE = {
    "R1": 1e5, "C1": 1e-10, "alphadrc1": 0.1, "betadrc1": 0.9, "R2": 1000, "C2": 1e-8,
    "alphadrc2": 0.2, "betadrc2": 1, "sigmadc": 1e-8, "nuc": 1e4, "s": 0.6, "epsinf": 3,
    "Deltaeps1": 5, "alphaHN1": 0.2, "betaHN1": 0.8, "tauHN1": 1e-5, "Deltaeps2": 2,
    "alphaHN2": 0, "betaHN2": 1, "tauHN2": 0.01, "Deltaeps3": 1, "alphaHN3": 0.5,
    "betaHN3": 0.5, "tauHN3": 1,
}


@pytest.fixture(scope="session")
def program():
    path = os.environ.get("ZAVO_PROGRAM")
    if not path:
        pytest.skip("ZAVO_PROGRAM names no zavo program to compare with")
    return path


@pytest.fixture(scope="session")
def plugin():
    return zavo.Plugin()


@pytest.fixture(scope="session")
def start():
    return json.loads((EXAMPLE / "params.json").read_text(encoding="utf-8"))


def run(program, *args, cwd=None):
    """`zavo ARGS...`, its exit status and output."""
    return subprocess.run([program, *map(str, args)], cwd=cwd, capture_output=True, text=True)


# what an entry records of how, from what and with what it ran (the program
# and the module record it each their own way)
RUN_RECORD = {"function", "plugin", "data_sha256", "command_line", "window", "host", "weighting", "python"}


def without_seconds(entry):
    """The entry without the time it took and without the record of its run."""
    return {k: v for k, v in entry.items() if k != "seconds" and k not in RUN_RECORD}
