"""Ctrl-C and a signal handler that raises stop a fit within an iteration,
as they stop `zavo fit`, and leave the module as it was."""

import os
import subprocess
import sys
import textwrap

import pytest

from conftest import EXAMPLE

# A fit of a million starts, or the model choice over 100 000 points, would
# run for many minutes: one interrupted within its first second shows the
# stop reached the fit's iterations.
CHILD = textwrap.dedent("""
    import json, os, signal, sys, threading
    import numpy as np
    import zavo
    freq, e1, e2 = zavo.read_spectrum(sys.argv[1] + "/n87_25C.csv")
    params = json.load(open(sys.argv[1] + "/params.json"))
    before = zavo.fit(0, freq, e1, e2, params, starts=1)
    how, options = sys.argv[2], json.loads(sys.argv[3])

    class Alarm(Exception):
        pass

    def alarm(signum, frame):
        raise Alarm()

    if how == "SIGINT":
        threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()
        expected = KeyboardInterrupt
    else:
        signal.signal(signal.SIGALRM, alarm)
        signal.setitimer(signal.ITIMER_REAL, 0.3)
        expected = Alarm
    if options.get("auto"):
        # the spectrum of the start values, its eps' rippled by 1 %
        many = np.logspace(-2, 7, 100000)
        start = {k: v["value"] if isinstance(v, dict) else v for k, v in params.items()}
        m1, m2 = zavo.Plugin().function(0).evaluate(many, start)
        fitted = (many, m1 * (1 + 0.01 * np.sin(many)), m2, None)
    else:
        fitted = (freq, e1, e2, params)
    try:
        zavo.fit(0, *fitted, starts=1000000, threads=1, **options)
    except expected:
        pass
    else:
        sys.exit("the fit ended without the handler's error")
    after = zavo.fit(0, freq, e1, e2, params, starts=1)
    same = {k: v for k, v in after.items() if k != "seconds"} == \\
           {k: v for k, v in before.items() if k != "seconds"}
    print("stopped", same)
""")


@pytest.mark.parametrize("how", ["SIGINT", "SIGALRM"])
@pytest.mark.parametrize("options", ['{}', '{"auto": true}'])
def test_a_signal_stops_a_fit_and_the_next_fit_is_as_before(how, options):
    # the timeout only keeps a fit that does not stop from holding the suite
    # for its many minutes
    r = subprocess.run([sys.executable, "-c", CHILD, str(EXAMPLE), how, options],
                       capture_output=True, text=True, timeout=120, env=os.environ)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == ["stopped", "True"]
