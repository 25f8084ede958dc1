"""An lmfit Model over a function of the plug-in."""

import inspect

import numpy as np

from ._function import function_of


class Permittivity:
    """The model function of :func:`lmfit_model`: ``e1 - 1j * e2`` of a
    :class:`zavo.Function` at ``freq``, its parameters keywords named by
    the descriptor's ASCII spellings, with its defaults.

    It pickles as the Function does (its plug-in's path and index), so the
    Model, a fit's ModelResult and a process pool's tasks pickle with it.
    """

    def __init__(self, function):
        self.function = function
        # lmfit takes the model's name and parameters from these: one
        # parameter per descriptor entry, after the independent freq
        self.__name__ = "".join(c if c.isalnum() else "_" for c in function.name)
        keyword = inspect.Parameter.POSITIONAL_OR_KEYWORD
        self.__signature__ = inspect.Signature(
            [inspect.Parameter("freq", keyword)]
            + [inspect.Parameter(n, keyword, default=d) for n, d in zip(function.ascii_names, function.defaults)])

    def __call__(self, freq, **values):
        e1, e2 = self.function.evaluate(freq, values)
        return e1 - 1j * e2

    def __reduce__(self):
        return Permittivity, (self.function,)

    def __repr__(self):
        return f"Permittivity({self.function!r})"


def lmfit_model(function, **kwargs):
    """An ``lmfit.Model`` of ``function``: ``model(freq, **params)``.

    The model returns the complex permittivity ``e1 - 1j * e2`` at ``freq``,
    evaluated by the plug-in; fit it to data ``e1 - 1j * e2``.  Its
    parameters carry the ASCII spellings of the descriptor's names
    (``R1``, ``alphadrc1``, ``sigmadc``, ...), with the descriptor's defaults
    as their values.  ``kwargs`` go to ``lmfit.Model``; ``function`` is
    taken as :func:`zavo.fit` takes it.

    The model's function (``model.func``) is a picklable callable holding
    the :class:`zavo.Function`, which pickles as its plug-in's path and
    index: the Model and a fit's ModelResult pickle (``pickle``, process
    pools) and load where that plug-in file is.  lmfit's ``save_model`` and
    ``save_modelresult`` record only the function's name (without dill), so
    loading one back takes the function by that name, from a model of the
    same function made where it is loaded::

        lmfit.model.save_model(zavo.lmfit_model(f), "model.json")
        func = zavo.lmfit_model(f).func
        model = lmfit.model.load_model("model.json", funcdefs={func.__name__: func})
        # load_modelresult(path, funcdefs={func.__name__: func}) the same way
    """
    import lmfit

    function = function_of(function)
    model = lmfit.Model(Permittivity(function), independent_vars=["freq"], **kwargs)
    for name, default in zip(function.ascii_names, function.defaults):
        model.set_param_hint(name, value=default)
    return model
