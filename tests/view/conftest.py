"""The `zavo view` program as its user and the page run it: the server
started as a process of its own, its URL read from the first line of its
standard output, stopped with a signal.

ZAVO_PROGRAM names the built `zavo` (default: build/default/host/zavo)."""

import json
import os
import pathlib
import signal
import subprocess
import urllib.parse

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLE = ROOT / "examples" / "n87-ferrite"


def program():
    return os.environ.get("ZAVO_PROGRAM", str(ROOT / "build" / "default" / "host" / "zavo"))


def run(args, cwd, check=True):
    """Runs `zavo ARGS` to completion in `cwd`."""
    result = subprocess.run([program(), *args], cwd=cwd, capture_output=True, text=True, timeout=120)
    if check and result.returncode not in (0, 3):
        raise AssertionError(f"zavo {' '.join(args)}: exit {result.returncode}: {result.stderr}")
    return result


class Server:
    """A running `zavo view ... --no-browser`."""

    def __init__(self, args, cwd):
        self.process = subprocess.Popen([program(), "view", *args, "--no-browser"], cwd=cwd,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.url = self.process.stdout.readline().strip()
        if not self.url:
            self.process.wait(timeout=10)
            raise AssertionError("zavo view printed no URL: " + self.process.stderr.read())
        parts = urllib.parse.urlsplit(self.url)
        self.port = parts.port
        self.token = urllib.parse.parse_qs(parts.query)["token"][0]

    def stop(self, sig=signal.SIGTERM):
        """Sends `sig`; returns the exit status."""
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=15)
        finally:
            self.process.stdout.close()
            self.process.stderr.close()


@pytest.fixture
def workdir(tmp_path):
    """A directory holding the bundled N87 spectra and parameter file."""
    for name in ("n87_25C.csv", "n87_55C.csv", "params.json"):
        (tmp_path / name).write_bytes((EXAMPLE / name).read_bytes())
    return tmp_path


@pytest.fixture
def server(workdir):
    """`zavo view 0` on the 25 and 55 °C spectra with the bundled parameter file."""
    s = Server(["0", "n87_25C.csv", "n87_55C.csv", "--params", "params.json"], workdir)
    yield s
    assert s.stop() == 0


def cli_fit(workdir, data, params):
    """The result entry `zavo fit` writes for one data file."""
    run(["fit", "0", data, "--params", params, "--out", "cli-result.json"], workdir)
    entry = json.loads((workdir / "cli-result.json").read_text())["fits"][0]
    (workdir / "cli-result.json").unlink()
    return entry
