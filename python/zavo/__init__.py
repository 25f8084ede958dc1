"""zavo: fit functions for dielectric spectroscopy, from Python.

The native part (``zavo._zavo``) is the reference host's own plug-in loader
and fit engine, so an evaluation here gives the bits of ``zavo eval`` and a
fit the result entry of ``zavo fit``::

    import zavo
    p = zavo.Plugin()                       # the package's plug-in; zavo.Plugin(path) for any
    f = p.function(0)                       # by index or by name
    # (the functions below also take 0 or a name for the package's own: zavo.fit(0, ...))
    e1, e2 = f.evaluate(freq, {"R1": 1e5})  # the others at their defaults
    r = zavo.fit(f, freq, e1, e2, {"R1": 2e5, "C1": 1e-10})   # `zavo fit`'s options and defaults:
    r = zavo.fit(f, freq, e1, e2, params, starts=4, loss="soft_l1", loss_scale=0.05)
    rs = zavo.fit_many(f, spectra, params, executor=pool)     # on a pool one thread a fit, as --jobs
    start = zavo.guess(f, freq, e1, e2)     # `zavo guess`: start values from the data
    r = zavo.fit(f, freq, e1, e2, auto=True)                  # `zavo fit --auto`
    r2 = zavo.fit(f, freq, e1, e2, r)       # a result entry as the next start, as --params result.json
    zavo.save_results("result.json", [r, r2]); entries = zavo.load_results("result.json")
    print(zavo.report(r))                   # the program's report of the fit
    z = zavo.eps_havneg(5.0, freq, 1e-3, 0.2, 0.8)   # the model elements, vectorised
"""

import functools
import hashlib
import json
import numbers
import os
import platform
import sys
import threading

from ._zavo import Error, Function, Plugin, __version__, default_plugin_path
from ._function import function_of
from ._files import (_entry, _failed, _json_number, _parameter_file, load_params, load_results, read_spectrum, report,
                     save_params, save_results)
from ._many import fit_many
from ._lmfit import lmfit_model
from ._warnings import ConvergenceWarning
from . import _warnings

__all__ = [
    "ConvergenceWarning",
    "Error",
    "Function",
    "Plugin",
    "default_plugin_path",
    "elements",
    "eps_dyre",
    "eps_havneg",
    "fit",
    "fit_many",
    "guess",
    "lmfit_model",
    "load_params",
    "load_results",
    "read_spectrum",
    "report",
    "rho_drc",
    "save_params",
    "save_results",
    "sigma_bulk",
]

_ELEMENTS = {
    "eps_havneg": "eps_havneg(delta_eps, f, tau, alpha, beta): the Havriliak-Negami term",
    "rho_drc": "rho_drc(r, c, f, alpha, beta): the distributed RC impedance, Ohm cm",
    "sigma_bulk": "sigma_bulk(sigma_dc, s, nu_c, f): the bulk conductivity with universal response, S/cm",
    "eps_dyre": "eps_dyre(tau, sigma_dc, omega): Dyre's hopping term (takes omega, not f)",
}


def elements(plugin=None):
    """The plug-in's four model elements as NumPy-vectorised functions.

    Returns a dict name -> function; each broadcasts its arguments and returns
    complex128, computed by the plug-in's own exported element.
    """
    plugin = plugin if plugin is not None else Plugin()
    return {name: _Element(plugin, name) for name in _ELEMENTS}


_default_elements = None


def __getattr__(name):
    # zavo.eps_havneg and the others: the default plug-in's, loaded on first use
    global _default_elements
    if name in _ELEMENTS:
        if _default_elements is None:
            _default_elements = elements()
        return _default_elements[name]
    raise AttributeError(f"module 'zavo' has no attribute '{name}'")


class _Element:
    """A model element of a plug-in; it pickles as the plug-in and the
    element's name, so that it goes to a process pool as a Function does."""

    def __init__(self, plugin, name):
        self._plugin, self._fn = plugin, plugin._element(name)
        self.__name__ = self.__qualname__ = name
        self.__doc__ = _ELEMENTS[name]

    def __call__(self, *args):
        return self._fn(*args)

    def __reduce__(self):
        return _Element, (self._plugin, self.__name__)

    def __repr__(self):
        return f"<zavo element {self.__name__} of {self._plugin.path}>"


def fit(function, freq, e1, e2, params=None, *, weight="log", max_iterations=200, starts=None, threads=None,
        differences="forward", loss="none", loss_scale=1.0, fmin=None, fmax=None, auto=False, name=""):
    """Fits eps' and eps'' of one spectrum as ``zavo fit`` does.

    ``function`` is a :class:`zavo.Function`, or the index or name of one of
    the package's own plug-in's functions, as ``zavo fit 0`` names it.
    ``params`` follows the parameter-file schema: a dict mapping a parameter
    name (UTF-8, its ASCII spelling, any letter case) to a start value or to
    ``{"value", "vary", "min", "max", "log"}`` (numbers Python's or NumPy
    scalars and 0-d arrays, flags bools); parameters not named are fixed
    at their defaults, and each has the bounds its name implies unless
    ``min``/``max`` replace them (None, or as in lmfit -inf for ``min``
    and inf for ``max``, removes that side).  A result entry (what this
    returns, or one of :func:`load_results`) is a start too, as ``--params
    result.json``: its fitted values with its vary flags and bounds, and
    one start unless ``starts`` says otherwise.  Returns one entry of the
    result file as a dict (``data`` is ``name``, bytes and paths as
    os.fsdecode spells them; None is no name, ""), each varied parameter
    with its ``status`` (free, at a bound, undetermined).  A ``name`` that
    is not UTF-8 text (a file name from ``os.listdir`` whose bytes are not
    UTF-8 holds lone surrogates) is a ValueError: the result file is UTF-8,
    and no other name is recorded in place of the one given.

    What ``zavo fit`` warns of on stderr is warned of through the warnings
    module: a fit that did not converge (``converged`` false, the reason in
    ``solver_message``; the program's exit status 3) with
    :class:`zavo.ConvergenceWarning`, and a result entry as ``params`` with
    a weighting, loss or window other than its own (its chi2 is then not
    this fit's) with ``UserWarning``.

    The options are the command's, with its defaults, so that the defaults
    give the entry ``zavo fit`` writes:

    - ``weight``: ``--weight`` (log, proportional, unit, modulus);
    - ``max_iterations``: ``--max-iterations``, per local fit;
    - ``starts``: ``--starts``, local fits from the start values and
      quasi-random starts around them; None: 1 with up to three varied
      parameters, else up to 32, in waves of 4, 12 and 16 until the starts
      agree on the lowest chi2;
    - ``threads``: ``--threads``, threads of this fit; None: one per core
      (the result is the same for every count);
    - ``differences``: ``--differences`` (forward, central);
    - ``loss``, ``loss_scale``: ``--loss`` (none, huber, soft_l1, cauchy)
      and ``--loss-scale``;
    - ``fmin``, ``fmax``: ``--fmin``, ``--fmax``, the frequency window of
      the points fitted (Hz; None: unbounded);
    - ``auto``: ``--auto``, the elements and start values from the data
      (candidate models fitted, one chosen by BIC; the entry's ``auto``
      lists them); ``params``, optional then, overrides what it names.

    ``max_iterations``, ``starts`` and ``threads`` are integers (Python's
    or NumPy's, not bools) from 1 to 2**31 - 1, as the command's are.

    The entry records how it was made as the program's do (``function``,
    ``plugin``, ``data_sha256``, ``command_line``, ``window``, ``host``,
    ``weighting``), and ``plugin`` the plug-in file's SHA-256 (``sha256``)
    as well: ``data_sha256`` is the SHA-256 of the arrays' bytes
    (freq, e1 and e2 as float64, one after the other), ``command_line`` the
    Python process's, ``host`` this module; ``python`` adds the call, its
    options and where the data came from ("from Python arrays").
    """
    function = function_of(function)
    max_iterations = _count(max_iterations, "max_iterations", optional=False)
    starts, threads = _count(starts, "starts"), _count(threads, "threads")
    text = _zavo_fit(function, freq, e1, e2, params, weight=weight, max_iterations=max_iterations, starts=starts,
                     threads=threads, differences=differences, loss=loss, loss_scale=loss_scale, fmin=fmin, fmax=fmax,
                     auto=auto, name=name)
    # the options as the fit took them
    options = dict(weight=weight, max_iterations=max_iterations, starts=starts, threads=threads,
                   differences=differences, loss=loss, loss_scale=float(loss_scale),
                   fmin=None if fmin is None else float(fmin), fmax=None if fmax is None else float(fmax),
                   auto=bool(auto))
    entry = json.loads(text)["fits"][0]
    entry["plugin"]["sha256"] = _file_sha256(entry["plugin"]["path"])
    entry["python"] = {"version": platform.python_version(), "call": "zavo.fit", "options": options,
                       "data": "from Python arrays"}
    # what the program warns of on stderr; fit_many warns of its fits itself,
    # where it was called, not on the executor's workers
    if not getattr(_warnings_held, "held", False):
        _warn_of(entry, params, options, stacklevel=2)
    return entry


# fit_many's tasks, on whatever worker they run: their warnings are held
# back, for fit_many to give where it was called
_warnings_held = threading.local()


def _warn_of(entry, params, options, stacklevel):
    # `stacklevel` as warnings.warn takes it where this is called
    if not options["auto"] and _entry(params) and not _failed(params):
        _warnings.warn_of_settings_not_taken(params, options, stacklevel + 1)
    _warnings.warn_if_unconverged(entry, stacklevel + 1)


def _file_sha256(path):
    # the plug-in's file as it is now: hashed again only when it changes
    s = os.stat(path)
    return _sha256_of(path, s.st_mtime_ns, s.st_size, s.st_ino)


@functools.lru_cache(maxsize=8)
def _sha256_of(path, mtime_ns, size, inode):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def guess(function, freq, e1, e2, params=None):
    """Start values from the data, as ``zavo guess --save-start`` writes them.

    The estimates of the spectrum (estimate.h of the host: the conductivity
    plateau, the conduction-free loss and its peaks, eps_inf, the electrode
    step) suggest the model's elements; returns that model's start values
    and bounds as a parameter file (a dict), which :func:`fit` and
    :func:`save_params` take.  ``params`` (a parameter file) overrides what
    it names.  ``function`` is taken as :func:`fit` takes it.
    """
    from . import _zavo

    return json.loads(_zavo._guess(function_of(function), freq, e1, e2, _params_text(params, True)))


def _zavo_fit(function, freq, e1, e2, params, *, weight, max_iterations, starts, threads, differences, loss,
              loss_scale, fmin, fmax, auto, name):
    from . import _zavo

    # the counts as _count checked them
    return _zavo._fit(function, freq, e1, e2, _params_text(params, auto), _choice(weight, "weight"), max_iterations,
                      starts, threads, _choice(differences, "differences"), _choice(loss, "loss"),
                      float(loss_scale), _data_name(name), _bound(fmin, 0.0, "fmin"),
                      _bound(fmax, float("inf"), "fmax"), bool(auto), [sys.executable, *sys.argv])


def _choice(value, what):
    # a name the native part checks against its list, with its message; any
    # other type would get pybind11's argument error with the whole signature
    if not isinstance(value, str):
        raise TypeError(f"{what} must be a str naming one of the choices, not {type(value).__name__}")
    return value


def _params_text(params, optional):
    # a parameter file, or a result entry wrapped as the result file the
    # host reads its start from (a series' failed entry too, which the
    # reader refuses as --params refuses it); NumPy scalars are the numbers
    # they hold, and infinite bounds of a parameter file no bounds
    if params is None and optional:
        params = {}
    if not isinstance(params, dict):
        raise TypeError("params must be a dict in the parameter-file schema, or a result entry")
    # beside the estimates (`optional`: guess, fit's auto) a result entry,
    # which names every parameter, would leave none to them; the host's
    # reader would call it a result file
    if optional and _entry(params):
        raise Error("params: a result entry, not a parameter dict of settings to keep beside the estimates (a "
                    "result entry starts a fit of the model it holds: zavo.fit without auto=True)")
    if _entry(params):
        params = {"fits": [params]}
    else:
        params = _parameter_file(params)
    return json.dumps(params, allow_nan=False, default=_json_number)


def _data_name(name):
    # the entry's `data`: None is no name; the result file is UTF-8, so a
    # name that is not text, as os.listdir gives for a file name that is
    # not UTF-8 (its bytes as lone surrogates), is refused, not replaced
    if name is None:
        return ""
    # a file name of bytes (os.listdir(b".")) or a path is the name it spells
    name = os.fsdecode(name) if isinstance(name, (bytes, os.PathLike)) else str(name)
    try:
        name.encode("utf-8")
    except UnicodeEncodeError as e:
        raise ValueError(f"name {name!r} cannot be written as UTF-8 (a lone surrogate at {e.start}, as os.listdir "
                         "gives for a file name that is not UTF-8): decode its bytes first, e.g. "
                         "os.fsencode(name).decode('utf-8', 'replace')") from None
    return name


def _bound(value, default, what):
    if value is None:
        return default
    value = float(value)
    if not value > 0 or value == float("inf"):
        raise ValueError(f"{what} must be a positive, finite frequency in Hz, or None")
    return value


_INT_MAX = 2**31 - 1


def _count(value, what, optional=True):
    # an integer the native part takes as a C int (or None, where that is
    # the default); one below 1 the native part refuses with its message,
    # which says what None means: it is passed as 0, which any C int holds
    if value is None and optional:
        return None
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{what} must be an integer" + (" or None" if optional else ""))
    value = int(value)
    if value > _INT_MAX:
        raise ValueError(f"{what} must be a positive integer of at most 2**31 - 1 = {_INT_MAX}"
                         + (", or None" if optional else "") + f", not {value}")
    return max(value, 0)
