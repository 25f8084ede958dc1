"""zavo: fit functions for dielectric spectroscopy, from Python.

The native part (``zavo._zavo``) is the reference host's own plug-in loader
and fit engine, so an evaluation here gives the bits of ``zavo eval`` and a
fit the result entry of ``zavo fit``::

    import zavo
    p = zavo.Plugin()                       # the package's plug-in; zavo.Plugin(path) for any
    f = p.function(0)                       # by index or by name
    e1, e2 = f.evaluate(freq, {"R1": 1e5})  # the others at their defaults
    r = zavo.fit(f, freq, e1, e2, {"R1": 2e5, "C1": 1e-10})   # `zavo fit`'s options and defaults:
    r = zavo.fit(f, freq, e1, e2, params, starts=4, loss="soft_l1", loss_scale=0.05)
    rs = zavo.fit_many(f, spectra, params, executor=pool)     # on a pool one thread a fit, as --jobs
    z = zavo.eps_havneg(5.0, freq, 1e-3, 0.2, 0.8)   # the model elements, vectorised
"""

import json
import numbers

from ._zavo import Error, Function, Plugin, __version__, default_plugin_path, read_spectrum
from ._many import fit_many
from ._lmfit import lmfit_model

__all__ = [
    "Error",
    "Function",
    "Plugin",
    "default_plugin_path",
    "elements",
    "eps_dyre",
    "eps_havneg",
    "fit",
    "fit_many",
    "lmfit_model",
    "read_spectrum",
    "rho_drc",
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
    out = {}
    for name, doc in _ELEMENTS.items():
        fn = plugin._element(name)
        out[name] = _documented(fn, name, doc)
    return out


_default_elements = None


def __getattr__(name):
    # zavo.eps_havneg and the others: the default plug-in's, loaded on first use
    global _default_elements
    if name in _ELEMENTS:
        if _default_elements is None:
            _default_elements = elements()
        return _default_elements[name]
    raise AttributeError(f"module 'zavo' has no attribute '{name}'")


def _documented(fn, name, doc):
    def element(*args):
        return fn(*args)

    element.__name__ = name
    element.__doc__ = doc
    return element


def fit(function, freq, e1, e2, params, *, weight="log", max_iterations=200, starts=None, threads=None,
        differences="forward", loss="none", loss_scale=1.0, name=""):
    """Fits eps' and eps'' of one spectrum as ``zavo fit`` does.

    ``params`` follows the parameter-file schema: a dict mapping a parameter
    name (UTF-8, its ASCII spelling, any letter case) to a start value or to
    ``{"value", "vary", "min", "max", "log"}``; parameters not named are fixed
    at their defaults, and each has the bounds its name implies unless
    ``min``/``max`` replace them.  Returns one entry of the result file as a
    dict (``data`` is ``name``), each varied parameter with its ``status``
    (free, at a bound, undetermined).

    The options are the command's, with its defaults, so that the defaults
    give the entry ``zavo fit`` writes:

    - ``weight``: ``--weight`` (log, proportional, unit, modulus);
    - ``max_iterations``: ``--max-iterations``, per local fit;
    - ``starts``: ``--starts``, local fits from the start values and
      quasi-random starts around them; None: 1 with up to three varied
      parameters, else 16;
    - ``threads``: ``--threads``, threads of this fit; None: one per core
      (the result is the same for every count);
    - ``differences``: ``--differences`` (forward, central);
    - ``loss``, ``loss_scale``: ``--loss`` (none, huber, soft_l1, cauchy)
      and ``--loss-scale``.
    """
    text = _zavo_fit(function, freq, e1, e2, params, weight, max_iterations, starts, threads, differences, loss,
                     loss_scale, name)
    return json.loads(text)["fits"][0]


def _zavo_fit(function, freq, e1, e2, params, weight, max_iterations, starts, threads, differences, loss,
              loss_scale, name):
    from . import _zavo

    if not isinstance(params, dict):
        raise TypeError("params must be a dict in the parameter-file schema")
    return _zavo._fit(function, freq, e1, e2, json.dumps(params, allow_nan=False), weight, int(max_iterations),
                      _count(starts, "starts"), _count(threads, "threads"), differences, loss, float(loss_scale),
                      str(name))


def _count(value, what):
    # None (the default) or an integer; the native part checks the range
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{what} must be an integer or None")
    return int(value)
