"""Data, result and parameter files read and written as the program does,
and the program's report of a fit entry."""

import json
import math
import numbers
import os
import sys
import tempfile

from . import _zavo
from ._function import function_of


def _json_number(value):
    # json.dumps' default: a NumPy scalar or 0-d array of a bool, an integer
    # or a float is the Python number it holds
    import numpy as np

    if isinstance(value, (np.generic, np.ndarray)) and value.ndim == 0 and value.dtype.kind in "biuf":
        return value.item()
    raise TypeError(f"Object of type {type(value).__name__} is not JSON serializable")


def _real(value):
    # the float a Python or NumPy real number (or 0-d array of one) holds,
    # None for anything else, which the host's reader names itself
    import numpy as np

    if isinstance(value, (bool, np.bool_)):
        return None
    if isinstance(value, numbers.Real):
        try:
            return float(value)
        except OverflowError:
            # an integer beyond float64's range: as a double it is infinite
            return math.inf if value > 0 else -math.inf
    if isinstance(value, np.ndarray) and value.ndim == 0 and value.dtype.kind in "iuf":
        return float(value)
    return None


def _finite(name, member, value):
    # a value or bound of the parameter `name` as the file can hold it: a
    # side at an infinity is no bound on it, which the file writes null, as
    # lmfit's -inf and inf mean none; any other number not finite is refused
    # by name, where JSON could only say it cannot hold it
    x = _real(value)
    if x is None or math.isfinite(x):
        return value
    if (member, x) in (("min", -math.inf), ("max", math.inf)):
        return None
    if member == "value" or member is None:
        raise ValueError(f"params: parameter {name!r}: the value {x} is not a finite number")
    raise ValueError(f"params: parameter {name!r}: '{member}' {x} is not a bound (a finite number, or None, "
                     f"{'-inf' if member == 'min' else 'inf'} for none on that side)")


def _parameter_file(params):
    """``params`` (the parameter-file schema) as the file holds it: a bound
    of -inf (min) or inf (max) is null, no bound on that side; a value or
    bound that is otherwise not finite is a ValueError naming it."""
    out = {}
    for name, given in params.items():
        if isinstance(given, dict):
            given = {k: _finite(name, k, v) if k in ("value", "min", "max") else v for k, v in given.items()}
        elif all(hasattr(given, a) for a in ("value", "vary", "min", "max", "expr")):
            # lmfit's Parameters is a dict of Parameter objects, which JSON
            # could only call not serializable
            raise TypeError(f"params: parameter {name!r}: an lmfit Parameter, where a number or a dict of "
                            '"value", "vary", "min", "max" and "log" is expected, e.g. '
                            '{n: {"value": p.value, "vary": p.vary} for n, p in params.items()} '
                            "(min and max left out keep the bounds the name implies)")
        else:
            given = _finite(name, None, given)
        out[name] = given
    return out


def _native_path(path):
    # the bytes of the file's name, as the system has them: a name that is
    # not UTF-8 comes from os.listdir as a str with lone surrogates, which
    # os.fsencode turns back into its bytes
    return os.fsencode(os.fspath(path))


def _parsed(text, path):
    # the JSON text of a file the host's reader took, read as the program
    # reads it: one leading UTF-8 byte-order mark is no part of the text
    if text.startswith("\ufeff"):
        text = text[1:]
    try:
        return json.loads(text)
    except RecursionError:
        raise _zavo.Error(f"{os.fsdecode(path)}: nested too deeply for Python's JSON reader") from None


def read_spectrum(path, columns=None, sigma_si=False):
    """A data file read as ``zavo fit`` reads it: (freq, e1, e2) as NumPy arrays.

    ``columns`` as ``--columns`` takes them (three numbers from 1 or header
    names, e.g. ``[1, 2, "eps_imag"]``), ``sigma_si`` as ``--sigma-si``.  A
    function of this module, so that it goes to a process pool
    (``pool.map(zavo.read_spectrum, paths)``).
    """
    return _zavo.read_spectrum(path, columns, sigma_si)


def load_results(path):
    """The fit entries of a result file (``zavo fit --out``, :func:`save_results`).

    Each entry is a dict as :func:`zavo.fit` returns it; numbers that are not
    finite stay the strings "inf", "-inf" and "nan" the file holds.  An entry
    is a start for :func:`zavo.fit`, as ``--params`` takes the file.  The
    entry of a file of a series that could not be read or fitted is
    ``{"data", "error"}``, as the program writes it.  A leading UTF-8
    byte-order mark is skipped, as ``--params`` skips it.
    """
    path = _native_path(path)
    return _parsed(_zavo._read_result_file(path), path)["fits"]


def _failed(entry):
    # the entry of a file of a series that could not be read or fitted, as
    # the program writes it: {"data", "error"}, no function, no weighting
    return isinstance(entry, dict) and isinstance(entry.get("error"), str) and "function" not in entry


def _entry(params):
    # a result entry, fitted or failed, where a parameter file may stand
    return isinstance(params, dict) and (isinstance(params.get("parameters"), dict) or _failed(params))


def save_results(path, entries):
    """Writes ``entries`` as a result file laid out as ``zavo fit --out`` lays it out.

    The entries must be fits of one function with one weighting (each records
    them, as entries of ``zavo fit`` and :func:`zavo.fit` do); the failed
    entries of a series (``{"data", "error"}``, which record neither) are
    kept as they are, the file's function and weighting those of the
    others, so that a result file loaded and saved again is the same bytes.
    NumPy scalars (and 0-d arrays) a caller put into an entry are the
    numbers they hold, as :func:`save_params` writes them.  The file appears whole or not at all: it is written beside its
    destination and renamed over it.  ``path`` "-" is standard output, as
    for the program: the text goes to ``sys.stdout`` (so that
    ``contextlib.redirect_stdout`` and notebooks see it); a file named "-"
    is "./-".
    """
    entries = list(entries)
    if not entries:
        raise ValueError("no entries to save")
    heads = set()
    for entry in entries:
        if _failed(entry):
            continue
        if not isinstance(entry, dict) or not isinstance(entry.get("function"), dict) or "weighting" not in entry:
            raise ValueError("an entry records no function and weighting: not an entry of a fit")
        heads.add((entry["function"].get("name"), entry["function"].get("index"), entry["weighting"]))
    if not heads:
        raise ValueError("every entry is a failed fit: no function and weighting to record "
                         "(the program writes no result file then)")
    if len(heads) != 1:
        raise ValueError("the entries are fits of different functions or weightings")
    ((name, index, weighting),) = heads
    document = {"function": name, "function_index": index, "weighting": weighting, "fits": entries}
    _write(_zavo._write_result_file, path,
           json.dumps(document, allow_nan=False, ensure_ascii=False, default=_json_number), stacklevel=2)


def _write(writer, path, text, stacklevel):
    # `writer` (the host's output file) at `path`; "-", the program's
    # standard output, is Python's sys.stdout here: the text is laid out by
    # the same writer, in a scratch directory, and written there.  What the
    # program warns of on stderr (a temporary file it could not remove) is
    # a UserWarning at `stacklevel`, as warnings.warn takes it where this is
    # called
    path = _native_path(path)
    if path != b"-":
        writer(path, text, stacklevel + 1)
        return
    with tempfile.TemporaryDirectory(prefix="zavo-") as scratch:
        laid_out = os.path.join(scratch, "out.json")
        writer(laid_out, text, stacklevel + 1)
        with open(laid_out, encoding="utf-8", newline="") as f:
            text = f.read()
    sys.stdout.write(text)
    sys.stdout.flush()


def load_params(path):
    """A parameter file as a dict, its form checked as ``--params`` checks it
    (a leading UTF-8 byte-order mark skipped, as there).  A result file,
    which ``--params`` takes too, is an Error naming it as one:
    :func:`load_results` reads its entries."""
    path = _native_path(path)
    return _parsed(_zavo._read_parameter_file(path), path)


def save_params(path, params):
    """Writes ``params`` (the parameter-file schema, e.g. from :func:`zavo.guess`)
    as ``--save-start`` writes a parameter file, whole or not at all.

    NumPy scalars (and 0-d arrays) are numbers there, as :func:`zavo.fit`
    takes them, and a ``min`` of -inf or ``max`` of inf is null, no bound
    on that side.  ``path`` "-" is standard output, as for the program: the
    text goes to ``sys.stdout``, as :func:`save_results` writes it.
    """
    if _entry(params):
        raise ValueError("params is a result entry, not a parameter file: save_results writes entries")
    if isinstance(params, dict):
        params = _parameter_file(params)
    text = json.dumps(params, allow_nan=False, ensure_ascii=False, default=_json_number)
    _write(_zavo._write_parameter_file, path, text, stacklevel=2)


def report(entry, function=None):
    """The program's text report of a fit entry: statistics, each varied
    parameter with its error, start, bounds and status, the correlations.

    ``function`` is the :class:`zavo.Function` fitted (or its index or name
    in the package's own plug-in, as :func:`zavo.fit` takes it); by default the
    default plug-in's function of the index the entry records (never a
    plug-in named by the entry: a file read names no code to load), which
    must have the name it records.

    A failed entry of a series (``{"data", "error"}``, a file that could not
    be read or fitted) has no report, as the program prints none for it:
    it raises :class:`zavo.Error` with the entry's error, which names what
    failed and why (``"error" in entry`` tells them apart beforehand).
    """
    if _failed(entry):
        error, data = entry["error"], entry.get("data")
        if isinstance(data, str) and data and not error.startswith(data):
            error = f"{data}: {error}"
        raise _zavo.Error(f"a failed fit has no report: {error}")
    if function is None:
        recorded = entry.get("function") if isinstance(entry, dict) else None
        if not isinstance(recorded, dict) or not isinstance(recorded.get("index"), int):
            raise ValueError("the entry records no function: give function=")
        function = recorded["index"]
    return _zavo._report(function_of(function), json.dumps(entry, allow_nan=False, ensure_ascii=False))
