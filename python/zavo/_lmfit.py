"""An lmfit Model over a function of the plug-in."""

import inspect

import numpy as np

from ._function import function_of


def lmfit_model(function, **kwargs):
    """An ``lmfit.Model`` of ``function``: ``model(freq, **params)``.

    The model returns the complex permittivity ``e1 - 1j * e2`` at ``freq``,
    evaluated by the plug-in; fit it to data ``e1 - 1j * e2``.  Its
    parameters carry the ASCII spellings of the descriptor's names
    (``R1``, ``alphadrc1``, ``sigmadc``, ...), with the descriptor's defaults
    as their values.  ``kwargs`` go to ``lmfit.Model``; ``function`` is
    taken as :func:`zavo.fit` takes it.
    """
    import lmfit

    function = function_of(function)

    names = list(function.ascii_names)

    def permittivity(freq, **values):
        e1, e2 = function.evaluate(np.asarray(freq, dtype=float), values)
        return e1 - 1j * e2

    permittivity.__name__ = "".join(c if c.isalnum() else "_" for c in function.name)
    # lmfit reads the parameters off the signature: one per descriptor entry
    keyword = inspect.Parameter.POSITIONAL_OR_KEYWORD
    permittivity.__signature__ = inspect.Signature(
        [inspect.Parameter("freq", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
        + [inspect.Parameter(n, keyword, default=d) for n, d in zip(names, function.defaults)])
    model = lmfit.Model(permittivity, independent_vars=["freq"], **kwargs)
    for name, default in zip(names, function.defaults):
        model.set_param_hint(name, value=default)
    return model
